#pragma once
// Items of every kind in the sample world (ids 40-99, left free by the
// special items below 40 and the ordinary ones from 100; 60 stays a gap):
// stacks of each lot width, gear, a minimon, containers, a horse and its
// food, a pet and the rest of the kinds, with their maximum lots.
#include <cstdint>

#include "foundation/DataBoxFields.h"

namespace worldgen {

struct ItemKindRow {
    uint16_t id;
    const char* name;
    const char* sort;
    uint32_t itemClass;
    uint32_t maxLot;
};

inline constexpr ItemKindRow kItemKindRows[] = {
    {40, "HPPotion", "Potion", 0, 99},         // ByteLot
    {41, "Arrow", "Etc", 1, 999},              // WordLot
    {42, "GoldBar", "Etc", 2, 100000},         // DwrdLot
    {43, "QuestLeaf", "Etc", 3, 50},           // QuestLot
    {44, "SilverRing", "Etc", 4, 1},           // Amulet (rings and necklaces)
    {45, "IronSword", "Weapon", 5, 1},         // Weapon
    {46, "LeatherArmor", "Etc", 6, 1},         // Armor
    {47, "WoodShield", "Etc", 7, 1},           // Shield
    {48, "LeatherBoots", "Etc", 8, 1},         // Boot
    {49, "WoodChair", "Etc", 9, 1},            // Furniture
    {50, "MiniMonPanda", "Etc", 10, 1},        // Decoration: a minimon
    {51, "KnightGuardAura", "Etc", 11, 1},     // SkillScroll: named for the skill it teaches
    {52, "RecallRou", "Etc", 12, 20},          // RecallScroll
    {53, "BindStone", "Etc", 13, 1},           // BindItem
    {54, "UpStone", "Etc", 14, 255},           // UpSource: a lot above the byte cut to 255
    {55, "TreasureChest", "Etc", 15, 1},       // ItemChest
    {56, "TitleLicenceSlayer", "Etc", 16, 1},  // WeaponTitlaLicence
    {57, "KQFlag", "Etc", 17, 1},              // KingdomQuestItem
    {58, "HouseSkinBlue", "Etc", 18, 1},       // MiniHouseSkin
    {59, "RedGem", "Etc", 19, 10},             // UpgradeRedGem
    {61, "BlueGem", "Etc", 20, 10},            // UpgradeBlueGem
    {62, "KQStepToken", "Etc", 21, 100},       // KQStep
    {63, "HorseFood", "Etc", 22, 50},          // Feed
    {64, "BrownHorse", "Etc", 23, 1},          // Riding
    {65, "MoneyBag", "Etc", 24, 5000},         // Amount
    {66, "GoldGem", "Etc", 25, 10},            // UpgradeGoldGem
    {67, "CostumeBlade", "Weapon", 26, 1},     // CostumWeapon
    {68, "ActionDance", "Etc", 27, 1},         // ActionItem
    {69, "GambleCoin", "Etc", 28, 1},          // GBCoin
    {70, "LuckyCapsule", "Etc", 29, 1},        // Capsule
    {71, "ClosedCard", "Etc", 30, 1},          // CardCollect_Close
    {72, "OpenCard", "Etc", 31, 1},            // CardCollect
    {73, "PlainToken", "Etc", 32, 1},          // the default kind
    {74, "Pebble", "Etc", 33, 200},            // NoEffect
    {75, "EnchantDust", "Etc", 34, 300},       // Enchant: cut to 255
    {76, "ActiveSkillBook", "Etc", 35, 20},    // ActiveSkill
    {77, "PetPuppy", "Etc", 36, 1},            // Pet
    {78, "CostumeBuckler", "Etc", 37, 1},      // CostumShield
    {79, "IronBracelet", "Etc", 38, 1},        // Bracelet
    {80, "BrokenItem", "Etc", 39, 1},          // an unknown class: the default kind, logged
    {95, "StarBlade", "Weapon", 5, 1},         // a grade-6 weapon (tools/worldgen/GradeSixRows.h)
    {96, "StarStone", "Etc", 14, 255},         // its grade-6 upgrade source
};

template <class World>
void AddItemKindRows(World& w) {
    for (const ItemKindRow& r : kItemKindRows) {
        w.AddItem(r.id, r.name, r.sort, 0, 0, r.itemClass);
        uint8_t* p = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        for (int i = 0; i < 4; ++i) p[ItemInfoField::kMaxLot + i] = uint8_t(r.maxLot >> (8 * i));
    }
}

} // namespace worldgen
