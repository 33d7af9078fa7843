/*
 * Pins a quest's fields to byte offsets so that raw file bytes can be read through names. One-byte
 * packing and spelled-out pad members keep the compiler from moving anything, and the static
 * asserts at the end stop the build when a checked size or offset shifts. Start conditions come
 * first, then end conditions, then the reactions and rewards, and last the lengths of the texts.
 * The arrays have fixed lengths, so a reader tells used entries by their Use bytes or, for
 * reactions, by UsedThenCount. No byte order is converted, so the numbers read right on a
 * little-endian host.
 */
#pragma once
// The fixed part of one quest in "QuestData.orv" (680 bytes, packed,
// little-endian), read as it lies in the file. Every reader of a quest's
// conditions, goals, reactions and rewards goes through these names.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct QUEST_DATA {
    // One byte wide like ThenEntry::ThenType, so the raw byte compares with these names directly.
    // Nothing here checks that a byte from the file is one of the three.
    enum QUEST_ACTION_TYPE_THEN : uint8_t {
        QUEST_ACTION_THEN_DROP_ITEM = 1,
        QUEST_ACTION_THEN_DO_SCENARIO = 2,
        QUEST_ACTION_THEN_MOB_REGEN = 3,
    };
    // Reward entry uses.
    enum : uint8_t { QRU_NONE = 0, QRU_PERIMARY = 1, QRU_SELECTABLE = 2 };
    // Quest kinds the rules single out.
    enum : uint8_t { kTypeMarkFirst = 3, kTypeRaid = 8, kTypeReset = 10 };
    // These lengths are part of the file format: 5 * 8, 5 * 6, 10 * 32 and 12 * 12 bytes. Changing
    // one moves the fields behind its array and breaks the asserts below.
    static constexpr int kActionCount = 5;
    static constexpr int kEndItemCount = 5;
    static constexpr int kThenCount = 10;
    static constexpr int kRewardCount = 12;

    struct ActionEntry {
        uint8_t Use;
        uint8_t pad1;
        uint16_t TargetID;
        uint8_t Kind;
        uint8_t Count;
        uint8_t SpeciesColumn;
        uint8_t pad7;
    };
    // One item may stand in several entries: GetSuccessItemCount adds up Quantity over the entries
    // whose Use is 1 and whose ItemID matches.
    struct EndItemEntry {
        uint8_t Use;
        uint8_t pad1;
        uint16_t ItemID;
        uint16_t Quantity;
    };
    struct ThenEntry {
        uint8_t Use;
        uint8_t pad1[3];
        uint16_t MobID;
        uint8_t pad6[2];
        uint8_t ThenType;
        uint8_t pad9[3];
        // For a drop reaction this is the id of the item to drop; ThenType decides how it is read.
        uint16_t ThenID;
        uint8_t pad14[2];
        // A drop passes when a draw below 1,000,000 is less than Rate: 250000 passes for draws 0
        // to 249999, a quarter of them, and 1000000 or more passes for each draw.
        uint32_t Rate;
        uint32_t DropMin;
        uint32_t DropMax;
        uint8_t SpeciesColumn;
        uint8_t pad29[3];
    };
    struct RewardEntry {
        uint8_t RewardUse;
        uint8_t RewardType;
        uint8_t pad2[2];
        // Amount for experience, money and fame; for an item its id (low 16
        // bits) and quantity (high 16); for a title its type and level bytes.
        uint32_t RewardValue;
        uint8_t pad8[4];
        // The accessors split RewardValue without looking at RewardType, so the caller must check
        // the type first. As an item, 0x0003012C is id 300 (0x012C) with a quantity of 3.
        uint16_t ItemID() const { return uint16_t(RewardValue); }
        uint16_t ItemLot() const { return uint16_t(RewardValue >> 16); }
        // As a title, 0x0205 is type 5 and level 2; the upper 16 bits are ignored.
        uint8_t TitleType() const { return uint8_t(RewardValue); }
        uint8_t TitleLevel() const { return uint8_t(RewardValue >> 8); }
    };

    uint32_t TotalSize;  // in memory: 680 plus the three text lengths
    uint16_t ID;
    // A pad's number is its byte offset in its own struct: this one covers bytes 6 to 16, which
    // puts Type at 17.
    uint8_t pad6[11];
    uint8_t Type;
    uint8_t IsRepeat;
    uint8_t ResetKind;
    uint8_t pad20[5];
    uint8_t StartWithoutNPC;
    uint8_t StartLevelCheck;
    uint8_t StartLevelMin;
    uint8_t StartLevelMax;
    uint8_t StartNPCCheck;
    uint16_t StartNPC;
    uint8_t StartItemCheck;
    uint8_t pad33;
    uint16_t StartItem;
    uint16_t StartItemLot;
    uint8_t StartLocationCheck;
    uint8_t pad39;
    uint16_t StartMap;
    uint8_t pad42[2];
    int32_t StartX;
    int32_t StartY;
    int32_t StartRange;
    uint8_t PrevQuestCheck;
    uint8_t pad57;
    uint16_t PrevQuest;
    uint8_t StartRaceCheck;
    uint8_t StartRace;
    uint8_t StartClassCheck;
    uint8_t StartClass;
    uint8_t StartGenderCheck;
    uint8_t StartGender;
    uint8_t PeriodCheck;
    uint8_t PeriodKind;
    uint8_t pad68[4];
    int64_t PeriodBegin;
    int64_t PeriodEnd;
    uint8_t EndWithoutNPC;
    // QuestLevelHook reads this field and EndLevel as raw bytes 89 and 90 instead of by name. The
    // offset asserts do not list the two, so its constants must be changed by hand if they move.
    uint8_t EndLevelCheck;
    uint8_t EndLevel;
    uint8_t pad91;
    ActionEntry Action[kActionCount];
    EndItemEntry EndItem[kEndItemCount];
    uint8_t EndLocationCheck;
    uint8_t pad163;
    uint16_t EndMap;
    uint8_t pad166[2];
    int32_t EndX;
    int32_t EndY;
    int32_t EndRange;
    uint8_t EndScenarioCheck;
    uint8_t pad181;
    uint16_t EndScenario;
    uint8_t EndRaceCheck;
    uint8_t EndRace;
    uint8_t EndClassCheck;
    uint8_t EndClass;
    uint8_t TimeLimitCheck;
    uint8_t pad189;
    uint16_t TimeLimit;
    uint8_t ThenCount;
    uint8_t pad193[3];
    ThenEntry Then[kThenCount];
    RewardEntry Reward[kRewardCount];
    // With 16 bits for each length, TotalSize can reach at most 680 + 3 * 65535 = 197285.
    uint16_t StartScriptLength;
    uint16_t EndScriptLength;
    uint16_t DoingScriptLength;
    uint8_t pad666[2];
    // Raw bytes instead of pointers: a native pointer would make the size of the struct depend on
    // the platform, and the 680 bytes have to match the file.
    uint8_t TextAddresses[12];  // in memory: where the three texts are kept

    // The used reactions: a count above the ten entries reads the ten.
    int UsedThenCount() const { return ThenCount > kThenCount ? kThenCount : ThenCount; }
};

#pragma pack(pop)

static_assert(sizeof(QUEST_DATA::ActionEntry) == 8);
static_assert(sizeof(QUEST_DATA::EndItemEntry) == 6);
static_assert(sizeof(QUEST_DATA::ThenEntry) == 32);
static_assert(sizeof(QUEST_DATA::RewardEntry) == 12);
static_assert(sizeof(QUEST_DATA) == 680);
// The offsets catch what the total size cannot, such as two changes that cancel each other out.
static_assert(offsetof(QUEST_DATA, ID) == 4 && offsetof(QUEST_DATA, Type) == 17 &&
              offsetof(QUEST_DATA, StartWithoutNPC) == 25 && offsetof(QUEST_DATA, StartNPC) == 30 &&
              offsetof(QUEST_DATA, StartItem) == 34 && offsetof(QUEST_DATA, StartMap) == 40 &&
              offsetof(QUEST_DATA, StartX) == 44 && offsetof(QUEST_DATA, PrevQuestCheck) == 56 &&
              offsetof(QUEST_DATA, PrevQuest) == 58 && offsetof(QUEST_DATA, StartRaceCheck) == 60 &&
              offsetof(QUEST_DATA, PeriodCheck) == 66 && offsetof(QUEST_DATA, PeriodBegin) == 72 &&
              offsetof(QUEST_DATA, EndWithoutNPC) == 88 && offsetof(QUEST_DATA, Action) == 92 &&
              offsetof(QUEST_DATA, EndItem) == 132 && offsetof(QUEST_DATA, EndLocationCheck) == 162 &&
              offsetof(QUEST_DATA, EndMap) == 164 && offsetof(QUEST_DATA, EndX) == 168 &&
              offsetof(QUEST_DATA, EndScenarioCheck) == 180 && offsetof(QUEST_DATA, EndScenario) == 182 &&
              offsetof(QUEST_DATA, EndRaceCheck) == 184 && offsetof(QUEST_DATA, TimeLimitCheck) == 188 &&
              offsetof(QUEST_DATA, TimeLimit) == 190 && offsetof(QUEST_DATA, ThenCount) == 192 &&
              offsetof(QUEST_DATA, Then) == 196 && offsetof(QUEST_DATA, Reward) == 516 &&
              offsetof(QUEST_DATA, StartScriptLength) == 660 && offsetof(QUEST_DATA, EndScriptLength) == 662 &&
              offsetof(QUEST_DATA, DoingScriptLength) == 664 && offsetof(QUEST_DATA, TextAddresses) == 668,
              "QUEST_DATA field offsets");
static_assert(offsetof(QUEST_DATA::ThenEntry, MobID) == 4 && offsetof(QUEST_DATA::ThenEntry, ThenType) == 8 &&
              offsetof(QUEST_DATA::ThenEntry, ThenID) == 12 && offsetof(QUEST_DATA::ThenEntry, Rate) == 16 &&
              offsetof(QUEST_DATA::ThenEntry, SpeciesColumn) == 28);
static_assert(offsetof(QUEST_DATA::ActionEntry, TargetID) == 2 && offsetof(QUEST_DATA::ActionEntry, Kind) == 4 &&
              offsetof(QUEST_DATA::ActionEntry, SpeciesColumn) == 6);
