#pragma once
// The item record every box, lock record and item packet carries, its
// registration number and the cell location word that names a box and slot.
#include <cstdint>
#include <cstring>
#include <ctime>

#include "foundation/TableCatalogue.h"

// 8-byte registration number, 16-bit item id (0xFFFF: empty), then the
// attribute bytes laid out by the item's kind. Copied whole.
struct ZONE_PACKED ItemRecord {
    static constexpr int kAttributeBytes = 101;
    static constexpr uint16_t kNoItem = 0xFFFF;
    static constexpr uint64_t kNoRegNo = ~uint64_t(0);

    uint64_t ir_RegNo = kNoRegNo;  // two little-endian words, the first the low one
    uint16_t ir_ItemID = kNoItem;
    uint8_t ir_Attr[kAttributeBytes] = {};

    // The empty item: all-ones number, zero attributes, id 0xFFFF.
    void ir_Clear() {
        ir_RegNo = kNoRegNo;
        ir_ItemID = kNoItem;
        std::memset(ir_Attr, 0, sizeof ir_Attr);
    }
    bool ir_IsEmpty() const { return ir_ItemID == kNoItem; }
    uint32_t ir_RegWord(int i) const { return uint32_t(ir_RegNo >> (i ? 32 : 0)); }
};
static_assert(sizeof(ItemRecord) == 111, "the item record is 111 bytes");

// The shared empty item (boxes answer it for slots outside their capacity).
extern const ItemRecord g_EmptyItemRecord;

// Box types of the cell location word.
struct ItemBoxType {
    enum : uint8_t {
        GuildAcademyReward = 0,
        Reward = 2,
        Furniture = 3,
        GuildStorage = 4,
        AccountStorage = 6,
        QuestItem = 7,
        Equipment = 8,
        Inventory = 9,
        ChestContents = 10,
        MiniHouse = 12,
        Furniture13 = 13,
        Furniture14 = 14,
        ActionItem = 15,
        Furniture16 = 16,
        NoCell = 17,  // locks that hold no cell: money, fame, coins, sales
    };
    static constexpr uint8_t kCount = 64;  // the word's 6 bits
    static bool IsFurniture(uint8_t type) { return type == Furniture || type == 13 || type == 14 || type == 16; }
};

// Box type in the top 6 bits, slot in the low 10.
struct ItemCellLocation {
    static constexpr uint16_t kSlotMask = 0x3FF;
    static constexpr uint16_t kNoCell = 0x4400;         // box 17, slot 0
    static constexpr uint16_t kChestContents = 0x2800;  // box 10, slot 0

    static constexpr uint16_t icl_Make(uint8_t boxType, uint16_t slot) {
        return uint16_t((boxType & 0x3F) << 10 | (slot & kSlotMask));
    }
    static constexpr uint8_t icl_Box(uint16_t word) { return uint8_t(word >> 10); }
    static constexpr uint16_t icl_Slot(uint16_t word) { return uint16_t(word & kSlotMask); }
};

// Creation types of a registration number (the low 4 bits reach it).
struct ItemCreation {
    enum : uint8_t {
        Operator = 0,
        Bought = 1,
        Reward = 2,
        Dropped = 3,
        Split = 4,
        MiniHouse = 5,
        Treasure = 6,
        Costume = 7,
        Produced = 8,
        ChargedWithdraw = 9,
        ScriptReward = 11,
    };
};

// Writes a new registration number and the item id into the record; the
// attributes are left as they are. Numbers never repeat within the process:
// 256 numbers share one stamped second (told apart by the counter's low 8
// bits); the next number takes the following second's stamp, and the stamp
// never goes back when the clock does. The year field is 5 bits of
// (year - 16), so it wraps after 2031; stored numbers rely on that layout.
void MakeItemRegNo(ItemRecord& record, uint16_t itemID, uint32_t creationType, uint32_t zoneNumber,
                   uint32_t worldNumber);

// The number's fields, for logs and tests.
struct ItemRegNoFields {
    uint32_t creationType, zone, counter, second, minute, hour, day, month, year5, world;
};
ItemRegNoFields ItemRegNo_Split(uint64_t regNo);
// The process's number state back to its start (tests).
void ItemRegNo_Reset();
