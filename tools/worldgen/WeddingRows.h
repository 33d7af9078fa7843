#pragma once
// The sample world's wedding items: the proposal item and the instant-divorce
// item used from the inventory at once (consumable, no use skill, one to a
// cell), the invitations stacking to 15, and the ring the completion makes,
// worn as a ring (slot 15 or 16).
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace wedding {
constexpr uint32_t kConsumable = 1;  // the type column
constexpr uint32_t kInvitationStack = 15;
constexpr uint32_t kRingClass = 4, kRingEquipType = 4;
} // namespace wedding

template <class World>
void AddWeddingItems(World& w) {
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        const char* name = reinterpret_cast<const char*>(raw + ItemInfoField::kIndexName);
        const size_t width = ItemInfoField::kIndexNameWidth;
        uint32_t maxLot = 0;
        bool used = false;
        if (strncmp(name, "ProposeRing", width) == 0 || strncmp(name, "InstantDivorce", width) == 0)
            used = true, maxLot = 1;
        else if (strncmp(name, "InvitationCard", width) == 0)
            maxLot = wedding::kInvitationStack;
        else if (strncmp(name, "MiniWedding01_1", width) == 0) {
            maxLot = 1;
            std::memcpy(raw + ItemInfoField::kItemClass, &wedding::kRingClass, 4);
            std::memcpy(reinterpret_cast<uint8_t*>(&w.itemInfoServer[i]) + ItemInfoServerField::kEquipType,
                        &wedding::kRingEquipType, 4);
        }
        else
            continue;
        if (used) {
            std::memcpy(raw + ItemInfoField::kType, &wedding::kConsumable, 4);
            std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
            raw[ItemInfoField::kUseSkillName] = '-';
        }
        std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
    }
}

} // namespace worldgen
