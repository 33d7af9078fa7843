#pragma once
// The stat-reset item and the class-change item of the sample world, and
// the skill book whose buy price a class exchange refunds.
#include <cstdint>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace statitems {
constexpr uint16_t kFreeStatReset = 130;
constexpr uint16_t kClassChange = 131;
constexpr uint32_t kMaxLot = 99;
} // namespace statitems

template <class World>
void AddStatClassItems(World& w) {
    auto stack = [&](uint16_t id, const char* name) {
        w.AddItem(id, name, "Etc");
        uint8_t* p = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        for (int i = 0; i < 4; ++i) p[ItemInfoField::kMaxLot + i] = uint8_t(statitems::kMaxLot >> (8 * i));
    };
    stack(statitems::kFreeStatReset, "FreeStatusReloadOne");
    stack(statitems::kClassChange, "ClassChange");
}

} // namespace worldgen
