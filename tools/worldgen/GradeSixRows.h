#pragma once
// The sample world's grade-6 upgrade (12/109): StarBlade (a weapon of
// grade 6, limit 12) and its source StarStone (grade 6, levels 0-20). The
// rate rows of grade 6 sit at (6 - 1) x 12 + level in ItemUpgrade.orv
// after filler rows for grades 2 to 5; with a failure weight of 0 every
// draw but 0 succeeds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace gradesix {
constexpr uint16_t kBlade = 95, kStone = 96;
constexpr uint32_t kGrade = 6;
constexpr uint8_t kLimit = 12;
} // namespace gradesix

template <class World>
void AddGradeSixItems(World& w) {
    namespace g6 = gradesix;
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        if (id != g6::kBlade && id != g6::kStone) continue;
        std::memcpy(raw + ItemInfoField::kUpgradeGrade, &g6::kGrade, 4);
        raw[ItemInfoField::kUpgradeLimit] = id == g6::kBlade ? g6::kLimit : 0;
        if (id == g6::kStone) raw[ItemInfoField::kUpgradeTop] = 20;
    }
}

// Rows of grades 2 to 6 after the twelve of grade 1: {grade, destroy, down,
// fail, factor}, all weights 0.
template <class Row>
void AppendGradeSixRates(std::vector<Row>& rows) {
    for (uint32_t grade = 2; grade <= gradesix::kGrade; ++grade)
        for (int level = 0; level < 12; ++level) {
            Row r{};
            std::memcpy(reinterpret_cast<uint8_t*>(&r), &grade, 4);
            rows.push_back(r);
        }
}

} // namespace worldgen
