#pragma once
// The sample world's costume charge: SaberCharge100 (ItemInfo kind 1, a
// kind-27 charged row of 100) refills CostumeSaber, whose kind-28 row makes
// 500 its full charge. Their charged rows are among the charged rows.
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace costumecharge {
constexpr uint16_t kChargeItem = 297;  // SaberCharge100
constexpr uint16_t kSaberFull = 500, kChargeAdds = 100;
constexpr uint16_t kSaberEffect = 40, kChargeEffect = 41;  // their charged row ids
} // namespace costumecharge

template <class World>
void AddCostumeChargeItems(World& w) {
    using namespace costumecharge;
    w.AddItem(kChargeItem, "SaberCharge100", "Etc");
    uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
    const uint32_t chargeItem = 1, maxLot = 10;
    std::memcpy(raw + ItemInfoField::kKind, &chargeItem, 4);
    std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
}

} // namespace worldgen
