// The player's pet under a fixed clock: the cast and its cancel, the item as
// a toggle, the database answers that must match the record, naming, mind
// and stress in thousandths, the pet that follows a link, the pet whose
// master left, and short packets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "mob/PetSystem.h"
#include "mob/PupDataBox.h"
#include "server/ClientSession.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "world/MoveFixture.h"
#include "world/OrvelPet.h"
#include "world/PacketBuild.h"

namespace {

using table_test::Bytes;
using table_test::Put;

using OrvelObjectClass::OrvelPet;
using OrvelObjectClass::OrvelPlayer;

// The item use's one answer as the item subsystem sends it, with the item
// the use road holds.
constexpr uint16_t kItemInUse = 4321;
// Sends the answer 12/22 with the code, the item in use and the box type: 2 + 2 + 1 = 5 body
// bytes. The helper UseResult relies on that layout.
struct UseAnswers : item::ObjectOps {
    void so_ply_ItemUseResultPacket(OrvelObjectClass::OrvelObject& self, uint16_t code, uint8_t boxType) override {
        PacketBuilder<16> packet;
        PacketBuild b(packet, 12, 22);
        b.u16(code).u16(kItemInUse).u8(boxType);
        if (b.pb_Finish()) static_cast<OrvelPlayer&>(self).so_SendProtocol(packet);
    }
};

// A session without a socket. It parses nothing and reports each write as done, and the tests read
// the packets from the player's output batch instead.
class PetSystemConnected : public ClientSession {
public:
    void zbs_Parsing(OrvelPlayer*, uint16_t) override {}
    int zbs_Write(const void*, uint32_t) override { return 1; }
};

// The inventory as the pet system sees it: pet items by slot, the locks
// held by index, the saves.
struct FakeItems : pets::PetItems {
    std::map<uint16_t, pets::PetItemView> slots;
    std::map<uint16_t, uint16_t> locks;  // index -> slot
    // The index the next lock will get. Asking for it does not use it up; it moves on when a lock
    // is taken.
    uint16_t next = 40;
    int saves = 0, cellsSent = 0;
    bool closedLayer = false;
    // An empty slot is a successful read of a blank view, so the caller has to look at the view's
    // flags and not at the returned value to notice it.
    bool pi_Read(pets::Player&, uint16_t slot, pets::PetItemView* out) override {
        auto it = slots.find(slot);
        *out = it != slots.end() ? it->second : pets::PetItemView{};
        return true;
    }
    uint16_t pi_LockIndex(pets::Player&) override { return next; }
    bool pi_Lock(pets::Player&, uint16_t index, uint16_t slot) override {
        locks[index] = slot;
        ++next;
        return true;
    }
    void pi_Free(pets::Player&, uint16_t index) override { locks.erase(index); }
    void pi_SetRegist(pets::Player&, uint16_t slot, int32_t regist) override { slots[slot].regist = regist; }
    void pi_SetName(pets::Player&, uint16_t slot, const char* name) override {
        // The whole field is zeroed first, because copying sixteen characters writes no
        // terminator. The zero left behind the name is what ends it when it is read back as a
        // string.
        std::memset(slots[slot].name, 0, sizeof slots[slot].name);
        std::strncpy(slots[slot].name, name, 16);
    }
    void pi_Save(pets::Player&, uint16_t) override { ++saves; }
    void pi_SendCell(pets::Player&, uint16_t) override { ++cellsSent; }
    bool pi_InClosedLayer(pets::Player&) override { return closedLayer; }
};

// Places the pet on the fixture's map (the monster placing is not under test).
struct PlacingOps : mob::ObjectOps {
    FieldMap* map = nullptr;
    int refuse = 0;
    // A result of 0 means the pet stands on the map and any other value is a refusal. Map, place,
    // mode and hit points are set before the pet is linked into the map, and it is marked last.
    int spt_Regenerate(OrvelObjectClass::OrvelObject& self, const mob::PetPlace& place) override {
        if (refuse) return refuse;
        self.so_SetFieldMap(map);
        *self.so_GetLocation() = {place.x, place.y};
        static_cast<OrvelPet&>(self).so_SetMode(1);
        static_cast<OrvelPet&>(self).so_SetHP(1);
        map->fmb_LinkObject(&self);
        self.so_SetMarked(true);
        return 0;
    }
};

struct CharOps : move_test::TestPlayerOps {
    // A character number made from the handle differs from player to player and is never the
    // handle itself, so mixing up the two shows in a test.
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override { return 1000u + self.so_OwnHandle(); }
};

// A complete pet item: the cell, the record and the attribute are all present. Class 36 is what
// the cast takes as a pet item, and the index name decides which pet comes out of it. A register
// number of -1 means the database has not created the pet yet.
pets::PetItemView PetItem(const char* index, int32_t regist, const char* name) {
    pets::PetItemView v;
    v.cell = v.record = v.attribute = true;
    v.itemClass = 36;
    v.itemId = 160;
    std::strncpy(v.indexName, index, 32);
    v.regist = regist;
    std::strncpy(v.name, name, 16);
    return v;
}

class PetSystem : public move_test::MoveFixture {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "9Data" / "Orvel");
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        std::filesystem::current_path(dir.path() / "ZoneServer");
        // A pet row joins three things: the id, the pet's name, which the server table uses as its
        // key, and the name of the item that calls it. The cast starts from the item name, so
        // KittenBox leads to pet 7.
        auto main = [](uint32_t id, const char* pet, const char* item) {
            return Bytes<PupMain>().U32(0, id).Text(4, pet).Text(36, item).U16(68, 300).row;
        };
        auto server = [](const char* pet) {
            return Bytes<PupServer>().Text(0, pet).U8(32, 40).U8(33, 60).U8(34, 5).U8(35, 10).row;
        };
        // The arguments are the mind type, the kind of event, what it changes (1 mind, 0 stress),
        // whether it subtracts, and the amount in thousandths. The row with kind 4, type 0, minus
        // 1 and 15000 thus takes 15 points of stress away.
        auto factor = [](uint32_t mindType, uint32_t kind, uint32_t type, uint8_t minus, uint32_t value) {
            return Bytes<PupFactorCondition>().U32(0, mindType).U32(4, kind).U32(8, type).U8(12, minus).U32(13, value).row;
        };
        Put(std::vector<PupMain>{main(7, "Kitten", "KittenBox"), main(8, "Puppy", "PuppyBox")});
        Put(std::vector<PupServer>{server("Kitten"), server("Puppy")});
        // The two mind types cover 0 to 49 and 50 to 100 without a gap. A pet loaded with mind 55
        // is of type 1, the type the factor rows below are written for.
        Put(std::vector<PupMind>{Bytes<PupMind>().U32(0, 0).U8(4, 0).U8(5, 49).row,
                                 Bytes<PupMind>().U32(0, 1).U8(4, 50).U8(5, 100).row});
        Put(std::vector<PupPriority>{Bytes<PupPriority>().U32(0, 4).U8(4, 1).row});
        Put(std::vector<PupCase>{Bytes<PupCase>().U32(0, 1).U32(4, 0).U8(8, 0).row});
        Put(std::vector<PupCaseDesc>{
            Bytes<PupCaseDesc>().U32(0, 4).U32(4, 1).Text(8, "-").U32(40, 3).Text(44, "-").Text(80, "-").row});
        Put(std::vector<PupFactorCondition>{factor(1, 3, 1, 0, 500), factor(1, 4, 0, 1, 15000),
                                            factor(1, 16, 1, 0, 90000)});
        pup::Limits limits;
        // With these limits mind stops at 100 and stress at 20 points. The cast takes 2000 ms, the
        // time the helper Summon lets pass.
        limits.minMind = 0, limits.maxMind = 100, limits.minStress = 0, limits.maxStress = 20;
        limits.castingTime = 2000, limits.coolTime = 5000;
        ASSERT_TRUE(g_PupDataBox.pupdb_LoadWith(limits)) << zone_test::AllLogText();

        // The map has to exist before the placing operations are given a pointer to it a few lines
        // down.
        SetUpMap(MapFileWriter::BlockBitmap::ForSize(2000, 2000));
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &chars);
        // Puts in the player's pet operations that the tests fetch through mob::ObjectOps::Of.
        // TearDown takes them out by clearing the player's entry.
        pets::InstallPetSystem();
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &useAnswers);
        placing.map = map->map.get();
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, &placing);
        pets::PetItems::Install(&items);
        // Pet records outlive a test unless they are dropped, and a new player could then meet the
        // record of an earlier one.
        pets::ForgetAll();
        master = Add(1000, 1000);
        watcher = Add(1100, 1000);
        items.slots[3] = PetItem("KittenBox", 55, "");
        items.slots[4] = PetItem("PuppyBox", 56, "Rex");
    }
    void TearDown() override {
        // Frees pets that a test has left standing. The handle must still lead to the very pet in
        // the record, because after an unsummon, or in the test that changes the handle, it may
        // name another object that must not be freed here.
        for (OrvelPlayer* p : players)
            if (const pets::PetRecord* r = pets::FindRecord(*p))
                if (r->info.pet != nullptr && g_OrvelObjectManager.som_GetObject(r->info.petHandle) == r->info.pet) {
                    r->info.pet->so_Unmark(0, false, 0);
                    g_OrvelObjectManager.som_FreeObject(r->info.petHandle, 0, 0);
                }
        // The sessions belong to the fixture and go away with it, so the players are turned back
        // to the placeholder first.
        for (OrvelPlayer* p : players) p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        pets::ForgetAll();
        pets::PetItems::Install(nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        MoveFixture::TearDown();
    }
    OrvelPlayer* Add(int32_t x, int32_t y) {
        OrvelPlayer* p = AddPlayer(x, y);
        // The player keeps a plain pointer to its session. Holding the sessions by unique_ptr
        // keeps that pointer valid when the vector grows.
        sessions.push_back(std::make_unique<PetSystemConnected>());
        sessions.back()->zbs_SetState(ZoneBaseSession::kConnected);
        p->so_ply_SetClientSession(sessions.back().get());
        return p;
    }
    pets::PetSummonInfo& Info(OrvelPlayer* p) { return pets::RecordOf(*p)->info; }
    // Returns the code of the last item-use answer, or 0 when there is none of at least five
    // bytes.
    uint16_t UseResult(OrvelPlayer* p) {
        const std::string body = move_test::LastBody(*p, MakeCommandWord(12, 22));
        if (body.size() < 5) return 0;
        return uint16_t(uint8_t(body[0]) | uint8_t(body[1]) << 8);
    }
    // Empties all batches, so that a later look for a packet cannot find one from an earlier step.
    void Clear() {
        for (OrvelPlayer* p : players) p->sp_OutputBatch().pcb_Clear();
    }
    // Cast from the slot and let the cast end.
    void Summon(OrvelPlayer* p, uint16_t slot) {
        // A failed assertion in here leaves this helper only and not the test that called it.
        ASSERT_TRUE(pets::sp_PetSystem_Cast(*p, slot));
        // Exactly the casting time: the routine ends the cast when the time is reached and need
        // not be past it.
        clock.clock.AdvanceMs(2000);
        pets::sp_PetSystem_Routine(*p);
        ASSERT_NE(Info(p).pet, nullptr);
    }
    template <class T>
    void Deliver(void (*handler)(const NETCOMMAND*, int), const T& body) {
        handler(reinterpret_cast<const NETCOMMAND*>(&body), int(sizeof body));
    }
    template <class T>
    void DeliverFrom(void (*handler)(pets::Player&, const NETCOMMAND*, int), OrvelPlayer* p, const T& body,
                     int extra = 0) {
        handler(*p, reinterpret_cast<const NETCOMMAND*>(&body), int(sizeof body) + extra);
    }
    // Builds the database's load answer for a player's pet. The register number and the name have
    // to agree with the record for it to be accepted. Mind and stress come in whole points, and
    // the record keeps them as 55000 and 7000 thousandths.
    pets::LoadInfoDbAck Loaded(OrvelPlayer* p, int32_t regist, const char* name, uint16_t result = pets::kLoadInfoOk) {
        pets::LoadInfoDbAck a{};
        a.command = MakeCommandWord(53, 12);
        a.result = result;
        a.player = p->so_OwnHandle();
        a.regist = regist;
        std::strncpy(a.name, name, 16);
        a.mind = 55;
        a.stress = 7;
        return a;
    }

    zone_test::ScopedTempDir dir;
    CharOps chars;
    PlacingOps placing;
    FakeItems items;
    UseAnswers useAnswers;
    std::vector<std::unique_ptr<PetSystemConnected>> sessions;
    OrvelPlayer* master = nullptr;
    OrvelPlayer* watcher = nullptr;
};

TEST_F(PetSystem, TheCastLocksTheItemAndAMoveCancelsIt) {
    ASSERT_TRUE(pets::sp_PetSystem_Cast(*master, 3));
    EXPECT_EQ(UseResult(master), pets::kUseDone);
    const std::string used = move_test::LastBody(*master, MakeCommandWord(12, 22));
    ASSERT_EQ(used.size(), 5u);
    EXPECT_EQ(uint16_t(uint8_t(used[2]) | uint8_t(used[3]) << 8), kItemInUse) << "the item in use, not the cell";
    EXPECT_EQ(uint8_t(used[4]), pets::kUseKind);
    EXPECT_EQ(move_test::LastBody(*master, MakeCommandWord(8, 71)), std::string("\xD0\x07", 2));  // 2000 ms
    EXPECT_EQ(Info(master).state, pets::kCasting);
    // Has to end the test on failure, since the next line reads the first lock.
    ASSERT_EQ(items.locks.size(), 1u);
    EXPECT_EQ(items.locks.begin()->second, 3);
    // Before the cast end the routine waits.
    clock.clock.AdvanceMs(1900);
    // 1900 of the 2000 ms have passed, so the routine must leave the cast alone.
    pets::sp_PetSystem_Routine(*master);
    EXPECT_EQ(Info(master).pet, nullptr);
    // A walk request while casting: the world asks the player's pet operations.
    Clear();
    mob::ObjectOps& ops = mob::ObjectOps::Of(*master);
    // The state 1 is a running cast, as the world sees it when it decides about the walk.
    ASSERT_EQ(ops.sp_GetPetState(*master), 1);
    ops.sp_PetSystem_CancelCasting(*master);
    EXPECT_TRUE(items.locks.empty());
    EXPECT_TRUE(move_test::Has(*master, 8, 72));
    EXPECT_EQ(Info(master).state, pets::kNone);
    clock.clock.AdvanceMs(1000);
    // 2900 ms after the start the cast would long have ended. That no pet appears shows the cancel
    // also dropped the waiting end and not just the lock.
    pets::sp_PetSystem_Routine(*master);
    EXPECT_EQ(Info(master).pet, nullptr);
}

TEST_F(PetSystem, ThePetItemIsAToggleAndAnotherPetItemIsRefused) {
    Summon(master, 3);
    EXPECT_TRUE(items.locks.empty());  // freed when the pet stood
    EXPECT_EQ(Info(master).state, pets::kSummoning);
    EXPECT_EQ(items.slots[3].regist, 55);
    // The pet already stands on the map, but the record stays in kSummoning until the database has
    // sent its mind, stress and name.
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    EXPECT_EQ(Info(master).state, pets::kSummoned);
    EXPECT_EQ(Info(master).mind, 55000u);

    Clear();
    // Slot 4 holds the item of another pet. While the kitten is out it neither replaces her nor
    // puts her away; that is left to the item that called her.
    EXPECT_FALSE(pets::sp_PetSystem_Cast(*master, 4));
    EXPECT_EQ(UseResult(master), pets::kUseInvalid);
    // Pointer and handle are kept from before, as the record gives the pet up when it is put away.
    OrvelPet* pet = Info(master).pet;
    const uint16_t handle = Info(master).petHandle;
    EXPECT_TRUE(pets::sp_PetSystem_Cast(*master, 3));
    EXPECT_EQ(UseResult(master), pets::kUseDone);
    EXPECT_EQ(Info(master).state, pets::kNone);
    // Compared with the old pointer and not with null, because the freed handle may belong to
    // something else by now.
    EXPECT_NE(g_OrvelObjectManager.som_GetObject(handle), static_cast<OrvelObjectClass::OrvelObject*>(pet));
}

TEST_F(PetSystem, TentsAndEmotionsStartTheReactionTimerOfASummonedPetOnly) {
    mob::ObjectOps& ops = mob::ObjectOps::Of(*master);
    ops.sp_PetSystem_StartTimer(*master, 2);
    EXPECT_EQ(Info(master).reactionEnd, 0u) << "no pet out";
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    ASSERT_EQ(Info(master).state, pets::kSummoned);
    const uint32_t start = ServerTick::Now();
    ops.sp_PetSystem_StartTimer(*master, 2);
    EXPECT_EQ(Info(master).reactionEnd, start + pets::kReactionTicks);
    EXPECT_EQ(Info(master).reactionRow, 2);
    // A second start replaces the row and the end time of the first. The row -1 means no table
    // row, which is also the value after the timer has run out.
    ops.sp_PetSystem_StartTimer(*master, -1);  // a tent starts it anew
    EXPECT_EQ(Info(master).reactionRow, -1);
    // The reaction lasts 60 seconds, or 600 ticks. 59900 ms is one tick short, and the further 100
    // ms reach the end exactly.
    clock.clock.AdvanceMs(59900);
    pets::sp_PetSystem_Routine(*master);
    EXPECT_NE(Info(master).reactionEnd, 0u);
    clock.clock.AdvanceMs(100);
    pets::sp_PetSystem_Routine(*master);
    EXPECT_EQ(Info(master).reactionEnd, 0u);
    EXPECT_EQ(Info(master).reactionRow, -1);
}

TEST_F(PetSystem, CastRefusals) {
    items.slots[5] = PetItem("KittenBox", 55, "");
    // The index name is still that of a real pet's box, so the class alone makes this item unfit.
    items.slots[5].itemClass = 23;
    items.slots[6] = PetItem("NoSuchBox", 55, "");
    struct Case {
        const char* what;
        uint16_t slot;
        bool closed;
        uint16_t code;
    } cases[] = {
        {"an empty cell", 9, false, pets::kUseEmpty},
        {"not a pet item", 5, false, pets::kUseInvalid},
        {"an item of no pet", 6, false, pets::kUseInvalid},
        {"a closed sub-layer", 3, true, pets::kUseNotNow},
    };
    // A refused cast sends its code and leaves no trace: no state and no locked slot. The last row
    // uses the good item in slot 3, so its refusal comes from the closed layer alone.
    for (const Case& c : cases) {
        items.closedLayer = c.closed;
        Clear();
        EXPECT_FALSE(pets::sp_PetSystem_Cast(*master, c.slot)) << c.what;
        EXPECT_EQ(UseResult(master), c.code) << c.what;
        EXPECT_EQ(Info(master).state, pets::kNone) << c.what;
        EXPECT_TRUE(items.locks.empty()) << c.what;
    }
}

TEST_F(PetSystem, DatabaseAnswersApplyOnlyToTheRecordTheyMatch) {
    Summon(master, 3);
    // Another register number, another name, another player: dropped.
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 99, ""));
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, "Other"));
    Deliver(&pets::OnLoadInfoDbAck, Loaded(watcher, 55, ""));
    // The result 1 is a failure. With the wrong register number it is dropped like a wrong
    // success, or a late answer for another pet would take this one away.
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 99, "", 1));
    EXPECT_EQ(Info(master).state, pets::kSummoning);
    EXPECT_NE(Info(master).pet, nullptr);
    // A creation answer for a pet that already has its number: ignored.
    pets::CreateDbAck created{MakeCommandWord(53, 14), pets::kCreateOk, master->so_OwnHandle(), 77};
    Deliver(&pets::OnCreateDbAck, created);
    EXPECT_EQ(Info(master).regist, 55);
    // The failure of the matching load answer takes the pet away.
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, "", 1));
    EXPECT_EQ(Info(master).state, pets::kNone);
    EXPECT_EQ(Info(master).pet, nullptr);
}

TEST_F(PetSystem, NamingFlagsForNewUnnamedNamedAndLinkedPets) {
    // Gives the body of the last name question 53/5, or an empty string when none was sent.
    auto asked = [&](OrvelPlayer* p) { return move_test::LastBody(*p, MakeCommandWord(53, 5)); };
    // A new pet: created, then loaded, then asked with the new-pet flag.
    items.slots[3].regist = -1;
    Summon(master, 3);
    // A register number of -1 sends the record by way of kCreating instead of kSummoning: the
    // number has to be made before anything can be loaded under it.
    EXPECT_EQ(Info(master).state, pets::kCreating);
    pets::CreateDbAck created{MakeCommandWord(53, 14), pets::kCreateOk, master->so_OwnHandle(), 77};
    Deliver(&pets::OnCreateDbAck, created);
    EXPECT_EQ(Info(master).state, pets::kCreated);
    EXPECT_EQ(items.slots[3].regist, 77);
    // The new number reaches three holders: the item, the pet on the map and the record. The item
    // is saved at once, so the number is kept with it.
    EXPECT_EQ(Info(master).pet->spt_RegistNumber(), 77);
    EXPECT_EQ(items.saves, 1);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 77, ""));
    EXPECT_EQ(Info(master).state, pets::kSummonedNew);
    // The question is sent by the routine and not by the load answer, so it has to run once before
    // the packet is there.
    pets::sp_PetSystem_Routine(*master);
    ASSERT_EQ(asked(master).size(), 7u);
    EXPECT_EQ(asked(master)[6], 1);
    EXPECT_EQ(Info(master).naming, pets::kNamingAsked);

    // An existing unnamed pet is asked with flag 0; a named one is not asked.
    struct Case {
        const char* what;
        const char* name;
        bool asked;
    } cases[] = {{"unnamed", "", true}, {"named", "Rex", false}};
    for (const Case& c : cases) {
        // A new player for each case, since naming is kept in the record of the one who summons.
        // The fake inventory has one set of slots for all players, so slot 3 is filled again as
        // well.
        OrvelPlayer* p = Add(1200, 1200);
        items.slots[3] = PetItem("KittenBox", 55, c.name);
        Summon(p, 3);
        Deliver(&pets::OnLoadInfoDbAck, Loaded(p, 55, c.name));
        EXPECT_EQ(Info(p).state, pets::kSummoned) << c.what;
        pets::sp_PetSystem_Routine(*p);
        EXPECT_EQ(!asked(p).empty(), c.asked) << c.what;
        if (c.asked) {
            EXPECT_EQ(asked(p)[6], 0) << c.what;
        }
        EXPECT_EQ(Info(p).naming, c.asked ? pets::kNamingAsked : pets::kNamingDone) << c.what;
    }
}

TEST_F(PetSystem, ANameOfFourToSixteenCharactersReachesTheDatabaseAndComesBack) {
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    pets::sp_PetSystem_Routine(*master);
    const uint16_t pet = Info(master).petHandle;
    // The agreement names the pet's handle.
    DeliverFrom(&pets::OnAskNewNameAck, master, pets::AskNewNameAck{MakeCommandWord(53, 6), pets::kWillName, 0x1234});
    EXPECT_EQ(Info(master).naming, pets::kNamingAsked);
    // The answer before carried a handle that is not the pet's and changed nothing. With the right
    // handle the record moves on to kNamingAgreed, which comes before a name request.
    DeliverFrom(&pets::OnAskNewNameAck, master, pets::AskNewNameAck{MakeCommandWord(53, 6), pets::kWillName, pet});
    EXPECT_EQ(Info(master).naming, pets::kNamingAgreed);

    // A name request with one more character behind it. The name has no terminator inside its
    // sixteen bytes, so a seventeenth character can only show up as data past the request.
    struct Named {
        pets::SetNameReq req;
        char tail;
    };
    auto name = [&](const char* text, char tail = 0) {
        Named n{};
        n.req.command = MakeCommandWord(53, 7);
        n.req.pet = pet;
        // Copies at most sixteen characters and writes no terminator. A shorter name ends at the
        // zeros of the cleared struct, and a full one ends with the field.
        std::memcpy(n.req.name, text, std::min<size_t>(16, std::strlen(text)));
        n.tail = tail;
        return n;
    };
    // Three characters, and seventeen (the name runs past its field).
    DeliverFrom(&pets::OnSetNameReq, master, name("Tom").req);
    Named seventeen = name("Abcdefghijklmnop", 'q');
    // Passed directly and with the length of the larger struct, so the handler gets to see the
    // extra character.
    pets::OnSetNameReq(*master, reinterpret_cast<const NETCOMMAND*>(&seventeen), int(sizeof seventeen));
    EXPECT_EQ(Info(master).name[0], 0);
    EXPECT_EQ(items.slots[3].name[0], 0);
    // Sixteen characters fill the field and are taken.
    DeliverFrom(&pets::OnSetNameReq, master, name("Abcdefghijklmnop").req);
    EXPECT_EQ(std::string(items.slots[3].name), "Abcdefghijklmnop");
    // The item has the new name already, but the naming counts as done only when the database
    // confirms it.
    EXPECT_EQ(Info(master).naming, pets::kNamingAgreed);

    Clear();
    pets::SetNameDbAck done{MakeCommandWord(53, 4), pets::kSetNameOk, master->so_OwnHandle()};
    Deliver(&pets::OnSetNameDbAck, done);
    EXPECT_EQ(Info(master).naming, pets::kNamingDone);
    const std::string ack = move_test::LastBody(*master, MakeCommandWord(53, 8));
    ASSERT_EQ(ack.size(), 6u);
    EXPECT_EQ(uint16_t(uint8_t(ack[0]) | uint8_t(ack[1]) << 8), pets::kNamedOrCancelled);
    // The acknowledgement gives the pet's id from the table, 7 for the kitten, and not its handle.
    EXPECT_EQ(ack[2], 7);  // pet id
    EXPECT_EQ(items.cellsSent, 1);
    // A second answer finds no request waiting.
    Deliver(&pets::OnSetNameDbAck, done);
    // The first answer ended the wait, so the repeated one must not send the cell again.
    EXPECT_EQ(items.cellsSent, 1);
}

TEST_F(PetSystem, MindAndStressMoveInThousandthsAndStopAtTheirBounds) {
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));  // mind 55, stress 7
    pets::sp_PetSystem_AddFactor(*master, 3);  // +500 mind
    // A factor is only collected here. The record's mind changes when the tendency is applied.
    EXPECT_EQ(Info(master).pendingMind, 500);
    pets::sp_PetSystem_AddFactor(*master, 4);  // -15 stress, past 0
    pets::sp_PetSystem_AddFactor(*master, 2);  // no row: nothing
    pets::sp_PetSystem_ApplyTendency(*master);
    EXPECT_EQ(Info(master).mind, 55500u);
    // 7000 - 15000 would be negative. Stress is held at its lower bound of 0 and does not wrap
    // around.
    EXPECT_EQ(Info(master).stress, 0u);
    EXPECT_EQ(Info(master).pendingMind, 0);
    pets::sp_PetSystem_AddFactor(*master, 16);  // +90 mind, past 100
    pets::sp_PetSystem_ApplyTendency(*master);
    // 55500 + 90000 = 145500 is cut to the upper bound, 100 points in thousandths.
    EXPECT_EQ(Info(master).mind, 100000u);
}

TEST_F(PetSystem, ThePetComesBackAfterALinkOnlyWithItsCheckValue) {
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    const uint32_t charNo = pets::RecordOf(*master)->charNo;
    // Marking fills the link block from the pet that is out: the flag, the item's cell 3 and the
    // register number 55. It must come before the unsummon, while there is still a pet to
    // describe.
    mob::ObjectOps::Of(*master).sp_MarkPetResummon(*master, pets::ResummonCheck(charNo));
    pets::PetRecord* r = pets::RecordOf(*master);
    EXPECT_EQ(r->link.flag, 1);
    EXPECT_EQ(r->link.summonedCell, 3);
    EXPECT_EQ(r->link.regist, 55);
    // The pet left with its master; in the next zone the block arrives.
    pets::so_PetSystem_Unsummon(*master);
    struct Case {
        const char* what;
        uint64_t check;
        bool back;
    } cases[] = {{"another character's value", pets::ResummonCheck(charNo + 1), false},
                 {"its own value", pets::ResummonCheck(charNo), true}};
    for (const Case& c : cases) {
        // The block as it arrives in the next zone: the flag set, the check value, then cell 3,
        // pet 7 and register number 55. The two rounds differ in the check value alone.
        pets::LinkResummonCmd cmd{MakeCommandWord(53, 18), charNo, 1, c.check, 3, 7, 55};
        Deliver(&pets::OnLinkResummonCmd, cmd);
        // The login uses the block up. Its flag is 0 afterwards whether the check value fitted or
        // not, so a block serves one login.
        pets::PetLogin(*master);
        EXPECT_EQ(r->link.flag, 0) << c.what;
        EXPECT_EQ(r->info.state, c.back ? pets::kLinkResummon : pets::kNone) << c.what;
    }
    Clear();
    // No cast runs after a link: from kLinkResummon a single call of the routine puts the pet out.
    pets::sp_PetSystem_Routine(*master);
    ASSERT_NE(r->info.pet, nullptr);
    EXPECT_EQ(r->info.naming, pets::kNamingDone);
    EXPECT_FALSE(move_test::Has(*master, 8, 72));
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    EXPECT_EQ(r->info.state, pets::kSummoned);
    pets::sp_PetSystem_Routine(*master);
    // The loaded name is empty, which after an ordinary summon would bring the name question. A
    // pet back from a link starts with its naming done, so it is not asked again.
    EXPECT_FALSE(move_test::Has(*master, 53, 5));
}

// The link only marks the block; the character save carries the tendency to
// the database and the block to the world manager, each once.
TEST_F(PetSystem, TheCharacterSaveCarriesTheTendencyAndTheResummonBlock) {
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));  // mind 55, stress 7
    // Left pending on purpose, without applying it, to see that the save does this itself.
    pets::sp_PetSystem_AddFactor(*master, 16);                 // +90 mind, past 100
    mob::ObjectOps& ops = mob::ObjectOps::Of(*master);
    const uint32_t charNo = pets::RecordOf(*master)->charNo;
    {
        zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
        ops.sp_RideAndPetSave2DB(*master);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u);
        // The size is checked before the bytes are copied into the struct, so the copy cannot read
        // past the frame.
        ASSERT_EQ(sent[0].size(), sizeof(pets::SetTendencyDbReq));
        pets::SetTendencyDbReq req;
        std::memcpy(&req, sent[0].data(), sizeof req);
        EXPECT_EQ(uint16_t(req.command), MakeCommandWord(53, 1));
        EXPECT_EQ(uint16_t(req.player), master->so_OwnHandle());
        EXPECT_EQ(int32_t(req.regist), 55);
        // The save applies the pending 90 points and sends whole points: 55000 + 90000 is cut to
        // 100000, which goes out as 100.
        EXPECT_EQ(int(req.mind), 100);
        EXPECT_EQ(int(req.stress), 7);
        EXPECT_EQ(Info(master).pendingMind, 0);
    }
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    ops.sp_MarkPetResummon(*master, pets::ResummonCheck(charNo));
    EXPECT_TRUE(wm.Sent().empty());
    ops.sp_RideAndPetSave2World(*master);
    const std::vector<std::string> sent = wm.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), sizeof(pets::LinkResummonCmd));
    pets::LinkResummonCmd block;
    std::memcpy(&block, sent[0].data(), sizeof block);
    // The block leaves for the world manager as 16/51, while the same layout reaches the next zone
    // as 53/18.
    EXPECT_EQ(uint16_t(block.command), MakeCommandWord(16, 51));
    EXPECT_EQ(uint32_t(block.charNo), charNo);
    EXPECT_EQ(int(block.flag), 1);
    EXPECT_EQ(uint64_t(block.check), pets::ResummonCheck(charNo));
    EXPECT_EQ(int32_t(block.regist), 55);
    // While a cast runs the block is not sent.
    pets::so_PetSystem_Unsummon(*master);
    ASSERT_TRUE(pets::sp_PetSystem_Cast(*master, 3));
    ops.sp_RideAndPetSave2World(*master);
    EXPECT_TRUE(wm.Sent().empty());
}

TEST_F(PetSystem, APetWhoseMasterLeftTheMapIsRemoved) {
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    OrvelPet* pet = Info(master).pet;
    const uint16_t handle = Info(master).petHandle;
    EXPECT_EQ(pets::spt_GetMaster(*pet), master);
    EXPECT_TRUE(pets::spt_MasterCheck(*pet));
    // The master lookup answers null as soon as the master is leaving, though he still exists and
    // still has his record.
    master->so_SetMode(7);  // leaving
    EXPECT_EQ(pets::spt_GetMaster(*pet), nullptr);
    // Back to mode 1, so that the lost map is the one thing wrong in the next check.
    master->so_SetMode(1);
    master->so_SetFieldMap(nullptr);
    // This check also acts: on finding the master gone it removes the pet and resets his record.
    // The pet pointer must not be used after it, so the test goes on with the handle.
    EXPECT_FALSE(pets::spt_MasterCheck(*pet));
    master->so_SetFieldMap(map->map.get());
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(handle), nullptr);
    EXPECT_EQ(Info(master).state, pets::kNone);
}

TEST_F(PetSystem, UnsummonThatFindsAnotherObjectStops) {
    Summon(master, 3);
    Deliver(&pets::OnLoadInfoDbAck, Loaded(master, 55, ""));
    OrvelPet* pet = Info(master).pet;
    // The record's handle names the watcher now.
    Info(master).petHandle = watcher->so_OwnHandle();
    Clear();
    // The unsummon compares what the handle leads to with what it expects. On a mismatch it
    // reports 53/17 and frees nothing, but the record is still set back to kNone.
    EXPECT_FALSE(pets::so_PetSystem_Unsummon(*master));
    const std::string fail = move_test::LastBody(*master, MakeCommandWord(53, 17));
    ASSERT_EQ(fail.size(), 2u);
    EXPECT_EQ(uint16_t(uint8_t(fail[0]) | uint8_t(fail[1]) << 8), pets::kNotAPet);
    EXPECT_EQ(Info(master).state, pets::kNone);
    // Neither the watcher nor the pet was taken off.
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(watcher->so_OwnHandle()), watcher);
    EXPECT_EQ(watcher->so_GetFieldMap(), map->map.get());
    // The pet is still on the map and the record no longer leads to it, so TearDown would not find
    // it. The test takes it off and frees it itself.
    pet->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(pet->so_OwnHandle(), 0, 0);
}

TEST_F(PetSystem, ShortPacketsAreDropped) {
    Summon(master, 3);
    const uint8_t zeros[32] = {};
    const auto* packet = reinterpret_cast<const NETCOMMAND*>(zeros);
    // The numbers are the full sizes of the packets, and each handler gets every length below its
    // own. For the resummon block that is 2 + 4 + 1 + 8 + 2 + 4 + 4 = 25.
    for (int n = 0; n < 28; ++n) {
        if (n < 6) pets::OnSetNameDbAck(packet, n);
        if (n < 28) pets::OnLoadInfoDbAck(packet, n);
        if (n < 10) pets::OnCreateDbAck(packet, n);
        if (n < 25) pets::OnLinkResummonCmd(packet, n);
        if (n < 6) pets::OnAskNewNameAck(*master, packet, n);
        if (n < 20) pets::OnSetNameReq(*master, packet, n);
        if (n < 4) pets::OnSetNameCancelReq(*master, packet, n);
    }
    // Here the length is right but there is no data, which has to be dropped in the same way.
    pets::OnLoadInfoDbAck(nullptr, 28);
    // The summoned pet still waits for its load answer, so none of the short packets was taken for
    // one.
    EXPECT_EQ(Info(master).state, pets::kSummoning);
}

} // namespace

namespace {

TEST_F(PetSystem, ItemCreationFindsThePetOfAnItemAndStartsItsItemUnregistered) {
    EXPECT_EQ(pets::PetIdOfItemName("KittenBox"), 7);
    EXPECT_EQ(pets::PetIdOfItemName("PuppyBox"), 8);
    EXPECT_EQ(pets::PetIdOfItemName("Kitten"), -1);  // a pet's name is no item's
    EXPECT_EQ(pets::PetIdOfItemName(nullptr), -1);
    uint8_t attr[26];
    // A filler other than 0 and -1, so the values checked below must have been written by the
    // call.
    std::memset(attr, 0x5A, sizeof attr);
    // The number -1 in the first four bytes is what later makes the first summon ask the database
    // for a new pet. Byte 25 is the last of the 26, so the check also covers the end of the
    // attribute.
    pets::FillNewPetItem(attr, sizeof attr);
    int32_t regist = 0;
    std::memcpy(&regist, attr, 4);
    EXPECT_EQ(regist, -1);
    EXPECT_EQ(attr[8], 0);   // no name
    EXPECT_EQ(attr[25], 0);  // not summoned
}

} // namespace
