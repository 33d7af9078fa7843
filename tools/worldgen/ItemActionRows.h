#pragma once
// The sample world's item actions: a blade whose action heals its owner on
// a hit (rate 999, cool time 1550 ms, group 1) and whose second action gives
// him a point of SP with a ten-minute cool time (long enough to outlast a
// relog), a two-piece set with actions
// for counts 1 and 2, an action of the buff state, an enchant stone whose
// action gives a point of SP on a hit, and an HP range condition (below 20 %).
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"

namespace worldgen {

struct TableOut;

namespace itemactionsample {
constexpr uint16_t kHealBlade = 350;  // weapon, one hand
constexpr uint16_t kSetHelm = 351;    // "SampleSet", hat
constexpr uint16_t kSetBoots = 352;   // "SampleSet", boots
constexpr uint16_t kActionGem = 353;  // an enchant stone with an action
constexpr uint16_t kPlainBlade = 354; // the blade's twin without actions
constexpr const char* kSetName = "SampleSet";
// Actions.
constexpr uint16_t kHealOnHit = 1, kSetOne = 2, kSetTwo = 3, kBuffAction = 4, kSPOnHit = 5, kGemAction = 6;
constexpr uint32_t kSPCoolMs = 600000;
constexpr uint16_t kSPGroup = 5;
constexpr uint32_t kHealCoolMs = 1550;
constexpr uint16_t kHealGroup = 1;
constexpr uint16_t kHealAmount = 50;
// Equip types of the sample equip table (tools/worldgen/EquipItems.h).
constexpr uint32_t kOneHand = 1, kHat = 7, kBoots = 9;
} // namespace itemactionsample

template <class World>
void AddItemActionItems(World& w) {
    using namespace itemactionsample;
    struct Item {
        uint16_t id;
        const char* name;
        const char* sort;
        uint32_t itemClass, equipType;
        const char* set;
    };
    const Item items[] = {
        {kHealBlade, "HealBlade", "Weapon", 5, kOneHand, "-"},
        {kSetHelm, "SampleSetHelm", "Etc", 6, kHat, kSetName},
        {kSetBoots, "SampleSetBoots", "Etc", 8, kBoots, kSetName},
        {kActionGem, "ActionGem", "Etc", 34, 0, "-"},
        {kPlainBlade, "PlainBlade", "Weapon", 5, kOneHand, "-"},
    };
    for (const Item& i : items) {
        // The blade swings with the short sword's weapon row (key 1).
        w.AddItem(i.id, i.name, i.sort, 0, i.itemClass == 5 ? 1 : 0, i.itemClass);
        const uint32_t one = 1;
        uint8_t* info = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        std::memcpy(reinterpret_cast<uint8_t*>(&w.itemInfoServer.back()) + ItemInfoServerField::kEquipType,
                    &i.equipType, 4);
        std::memcpy(info + ItemInfoField::kMaxLot, &one, 4);
        std::memset(info + ItemInfoField::kSetName, 0, ItemInfoField::kSetNameWidth);
        std::memcpy(info + ItemInfoField::kSetName, i.set, std::strlen(i.set));
        if (i.itemClass == 5) {
            const uint16_t swingMs = 1000;  // a weapon's swing needs a speed
            std::memcpy(info + ItemInfoField::kWeaponSpeed, &swingMs, 2);
        }
    }
}

// The seven item-action tables.
void WriteItemActionTables(TableOut& out);

} // namespace worldgen
