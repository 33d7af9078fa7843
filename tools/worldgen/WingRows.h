#pragma once
// The sample world's wings: SilverWings (one saved place, a menu and a
// portal cast with "UseSilverWings"), GoddessWing (the sparrow wing, slots
// of places), MemoryFeather (adds a slot) and WingStone01_1 (pays a flight).
// Rou lets places be saved. FreeStatusReloadAll and SkillReloadbundleAll
// are the stat and empower reset items.
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace resetsample {
constexpr uint16_t kStatReset = 4, kEmpowReset = 5;  // FreeStatusReloadAll, SkillReloadbundleAll
} // namespace resetsample

namespace wingsample {
constexpr uint16_t kSilverWing = 2, kSparrowWing = 20, kFeather = 21, kWingStone = 22;
constexpr uint16_t kSilverWingSkill = 29200;  // "UseSilverWings"
constexpr uint32_t kWingClass = 13;           // the counted slot form
constexpr const char* kSaveMap = "Rou";
} // namespace wingsample

template <class World>
void AddWingItems(World& w) {
    using namespace wingsample;
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        if (id == resetsample::kStatReset || id == resetsample::kEmpowReset) {
            const uint32_t consumable = 1, resets = 5;
            std::memcpy(raw + ItemInfoField::kType, &consumable, 4);
            std::memcpy(raw + ItemInfoField::kMaxLot, &resets, 4);
            continue;
        }
        if (id != kSilverWing && id != kSparrowWing && id != kFeather && id != kWingStone) continue;
        const bool wing = id == kSilverWing || id == kSparrowWing;
        const uint32_t itemClass = wing ? kWingClass : 0, maxLot = wing ? 1 : 20, consumable = 1;
        const char* skill = id == kSilverWing ? "UseSilverWings" : id == kFeather ? "UseSkill" : "-";
        std::memcpy(raw + ItemInfoField::kItemClass, &itemClass, 4);
        std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
        if (id == kSparrowWing) continue;
        std::memcpy(raw + ItemInfoField::kType, &consumable, 4);
        std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
        std::memcpy(raw + ItemInfoField::kUseSkillName, skill, std::strlen(skill));
    }
}

} // namespace worldgen
