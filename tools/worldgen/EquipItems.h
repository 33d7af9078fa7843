#pragma once
// The sample world's equipment (ids 170-199) and its equip types: one- and
// two-handed weapons, a shield, rings, a robe that takes up three more
// slots, the pieces it pushes off, a bind-when-worn blade, a helm for level
// 30 and a minimon. Tests reach them by these names. Header only, so the
// item tests build the same rows.
#include <cstdint>
#include <cstring>
#include <vector>

#include "item/EquipEnumChanger.h"
#include "item/ItemTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace worldgen {

namespace equipsample {
// Equip types (rows of "ItemServerEquipTypeInfo.orv").
constexpr uint32_t kOneHand = 1;    // slot 12 or 13
constexpr uint32_t kTwoHand = 2;    // slot 12, also takes up 11
constexpr uint32_t kOffHand = 3;    // slot 11
constexpr uint32_t kRing = 4;       // slot 15 or 16
constexpr uint32_t kRightRing = 5;  // slot 16 only
constexpr uint32_t kRobe = 6;       // slot 7, also takes up 8, 9 and 19
constexpr uint32_t kHat = 7;        // slot 8
constexpr uint32_t kGloves = 8;     // slot 9
constexpr uint32_t kBoots = 9;      // slot 19
constexpr uint32_t kMinimon = 10;   // slot 25 or 28

constexpr uint16_t kSword = 170;       // weapon, one hand, upgrade shown
constexpr uint16_t kGreatSword = 171;  // weapon, two hands (pair flag)
constexpr uint16_t kShield = 172;
constexpr uint16_t kRingItem = 173;
constexpr uint16_t kRightRingItem = 174;
constexpr uint16_t kRobeItem = 175;
constexpr uint16_t kHatItem = 176;
constexpr uint16_t kGlovesItem = 177;
constexpr uint16_t kBootsItem = 178;
constexpr uint16_t kBindBlade = 179;  // binds when worn (belong type 1)
constexpr uint16_t kHighHelm = 180;   // level 30, slot 8
constexpr uint16_t kMinimonItem = 181;
constexpr uint32_t kHighHelmLevel = 30;
} // namespace equipsample

struct TextTable;
// "Neutralization" of "World/MiscDataTable.txt": the mage's fire bolt strips
// the weapon (slot 12) of the player it hits, always (EquipItems.cpp).
TextTable StripTable();

// The rows of the equip types, type 0 (nowhere) first; the items with
// their classes, equip types, use class 1 (every class), levels, pair flags
// and belong types.

namespace equipdetail {

using namespace equipsample;

struct TypeRow {
    uint32_t type;
    std::vector<int> wear;  // byte 1
    std::vector<int> take;  // byte 2
};

inline ItemServerEquipTypeInfo Row(const TypeRow& t) {
    ItemServerEquipTypeInfo row{};
    std::memcpy(row.raw, &t.type, 4);
    for (int s : t.wear) row.raw[EquipEnumChanger::eec_GetColumn(s)] = 1;
    for (int s : t.take) row.raw[EquipEnumChanger::eec_GetColumn(s)] = 2;
    return row;
}

} // namespace equipdetail

inline std::vector<ItemServerEquipTypeInfo> EquipTypeRows() {
    using namespace equipdetail;
    const TypeRow types[] = {
        {0, {}, {}},
        {kOneHand, {12, 13}, {}},
        {kTwoHand, {12}, {11}},
        {kOffHand, {11}, {}},
        {kRing, {15, 16}, {}},
        {kRightRing, {16}, {}},
        {kRobe, {7}, {8, 9, 19}},
        {kHat, {8}, {}},
        {kGloves, {9}, {}},
        {kBoots, {19}, {}},
        {kMinimon, {25, 28}, {}},
    };
    std::vector<ItemServerEquipTypeInfo> rows;
    for (const TypeRow& t : types) rows.push_back(Row(t));
    return rows;
}

inline void AddEquipItems(DataBoxWorld& w) {
    using namespace equipsample;
    struct Item {
        uint16_t id;
        const char* name;
        const char* sort;
        uint32_t itemClass;
        uint32_t equipType;
        uint8_t pair;
        uint32_t level;
        uint32_t belong;
    };
    const Item items[] = {
        {kSword, "EquipSword", "Weapon", 5, kOneHand, 0, 0, 0},
        {kGreatSword, "EquipGreatSword", "Weapon", 5, kTwoHand, 1, 0, 0},
        {kShield, "EquipShield", "Etc", 7, kOffHand, 0, 0, 0},
        {kRingItem, "EquipRing", "Etc", 4, kRing, 0, 0, 0},
        {kRightRingItem, "EquipRightRing", "Etc", 4, kRightRing, 0, 0, 0},
        {kRobeItem, "EquipRobe", "Etc", 6, kRobe, 0, 0, 0},
        {kHatItem, "EquipHat", "Etc", 6, kHat, 0, 0, 0},
        {kGlovesItem, "EquipGloves", "Etc", 6, kGloves, 0, 0, 0},
        {kBootsItem, "EquipBoots", "Etc", 8, kBoots, 0, 0, 0},
        {kBindBlade, "EquipBindBlade", "Weapon", 5, kOneHand, 0, 0, 1},
        {kHighHelm, "EquipHighHelm", "Etc", 6, kHat, 0, kHighHelmLevel, 0},
        {kMinimonItem, "EquipMinimon", "Etc", 10, kMinimon, 0, 0, 0},
    };
    for (const Item& i : items) {
        w.AddItem(i.id, i.name, i.sort, 0, 0, i.itemClass);
        SetU32(w.itemInfoServer.back(), ItemInfoServerField::kEquipType, i.equipType);
        SetU8(w.itemInfo.back(), 122, i.pair);
        SetU32(w.itemInfo.back(), 127, i.level);
        SetU32(w.itemInfo.back(), ItemInfoField::kMaxLot, 1);
        item_rules::SetItemRules(w, i.id, i.belong, 1, "", "");
    }
    // Attack and defence: the sword adds WC, the shield AC; both keep every rate at 1000.
    struct Gear {
        uint16_t id;
        uint16_t wcMin, wcMax, ac;
    };
    for (const Gear& g : {Gear{kSword, 12, 18, 0}, Gear{kShield, 0, 0, 9}}) {
        for (size_t k = 0; k < w.itemInfo.size(); ++k) {
            ItemInfo& info = w.itemInfo[k];
            if (DataBoxField::U16(&info, ItemInfoField::kID) != g.id) continue;
            SetU16(info, ItemInfoField::kWCmin, g.wcMin);
            SetU16(info, ItemInfoField::kWCmax, g.wcMax);
            SetU16(info, ItemInfoField::kAC, g.ac);
            for (size_t rate : {ItemInfoField::kWCRate, ItemInfoField::kMARate, ItemInfoField::kACRate,
                                ItemInfoField::kMRRate})
                SetU16(info, rate, 1000);
        }
    }
}


} // namespace worldgen
