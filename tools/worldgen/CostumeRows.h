#pragma once
// The sample world's costume weapon that a client can wear: worn in the off
// hand (slot 11), its charge the first word of its attributes. Header only.
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace worldgen {

namespace costumesample {
constexpr uint16_t kSaber = 300;  // "CostumeSaber", item class 26
constexpr uint32_t kCostumeWeaponClass = 26;
} // namespace costumesample

inline void AddCostumeItems(DataBoxWorld& w) {
    using namespace costumesample;
    w.AddItem(kSaber, "CostumeSaber", "Weapon", 0, 0, kCostumeWeaponClass);
    SetU32(w.itemInfoServer.back(), ItemInfoServerField::kEquipType, equipsample::kOffHand);
    SetU32(w.itemInfo.back(), ItemInfoField::kMaxLot, 1);
    item_rules::SetItemRules(w, kSaber, 0, 1, "", "");
}

} // namespace worldgen
