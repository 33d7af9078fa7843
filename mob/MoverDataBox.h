#pragma once
// The movers: what a mover is (MoverMain), its abilities, its hunger, the
// ride item that summons it and its skills, one entry per mover id, with the
// mover and ride-item names indexed. Loaded once at start, then read.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BTree.h"
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

namespace mover {

constexpr int kTextWidth = 32;
constexpr uint8_t kMaxSeats = 10;
constexpr uint8_t kRideMover = 2;   // ride states: 0 horse, 2 mover, 3 none
constexpr uint8_t kRideNone = 3;

struct Text {
    char s[kTextWidth + 1] = {};
};

struct MainRow {
    uint32_t id = 0;
    Text name;
    uint32_t castMs = 0, coolMs = 0;
    uint16_t runSpeed = 0, walkSpeed = 0, term = 0;
    uint8_t seats = 0;
};
struct AbilityRow {
    Text name;
    uint8_t level = 0;
    uint32_t hp = 0;
    const uint8_t* parameters = nullptr;  // 24 bytes of the raw row
    Text resist;
    uint32_t ability = 0;
};
struct HungerRow {
    Text name, food;
    uint16_t feed = 0, maxHunger = 0, intervalMs = 0, decrease = 0;
    uint16_t foodItem = 0xFFFF;  // the food's item id
};
struct ItemRow {
    Text name, item;
    uint16_t itemId = 0xFFFF;
};

struct Entry {
    const MainRow* main = nullptr;
    const AbilityRow* ability = nullptr;
    const HungerRow* hunger = nullptr;
    const ItemRow* item = nullptr;
    std::vector<const MoverUseSkill*> skills;
};

// Decoders of the raw rows (tests and the world generator share them).
MainRow DecodeMain(const MoverMain& row);
AbilityRow DecodeAbility(const MoverAbility& row);
HungerRow DecodeHunger(const MoverHG& row);
ItemRow DecodeItem(const MoverItem& row);

} // namespace mover

class MoverDataBox {
public:
    // Any error is logged and stops the server ("MoverDataBox::mvdb_Load").
    void mvdb_Load();
    // The same, answering the error line instead (null when loaded).
    const char* mvdb_TryLoad();

    // Null for -1, past the largest id, or before loading.
    const mover::Entry* mvdb_GetMover(int64_t id) const;
    // The entry of the mover the ride item summons; null for none.
    const mover::Entry* mvdb_GetMoverMain(const char* rideItemName) const;
    // 2 when the item is a mover's ride item, 3 otherwise.
    uint8_t mvdb_RideKindOfItem(uint16_t itemId) const;
    // The food and ride items with their use skills, for the item-use side.
    const std::vector<uint16_t>& mvdb_FoodItems() const { return foodItems_; }
    const std::vector<uint16_t>& mvdb_RideItems() const { return rideItems_; }
    uint16_t mvdb_FoodSkill() const { return foodSkill_; }
    uint16_t mvdb_RideSkill() const { return rideSkill_; }
    size_t mvdb_EntryCount() const { return entries_.size(); }

private:
    const char* Link();
    void Clear();

    BinaryDataBox<MoverMain> mainFile_;
    BinaryDataBox<MoverAbility> abilityFile_;
    BinaryDataBox<MoverHG> hgFile_;
    BinaryDataBox<MoverItem> itemFile_;
    BinaryDataBox<MoverUseSkill> useSkillFile_;

    std::vector<mover::MainRow> main_;
    std::vector<mover::AbilityRow> ability_;
    std::vector<mover::HungerRow> hunger_;
    std::vector<mover::ItemRow> item_;
    std::vector<mover::Entry> entries_;
    BTree moverNames_;   // mover index name -> id
    BTree itemNames_;    // ride item index name -> mover id
    std::vector<uint16_t> foodItems_, rideItems_;
    uint16_t foodSkill_ = 0xFFFF, rideSkill_ = 0xFFFF;
};

extern MoverDataBox g_MoverDataBox;
