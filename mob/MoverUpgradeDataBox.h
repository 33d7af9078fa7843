#pragma once
// Rare upgrades of ride items (horses and movers alike): the success rates,
// the items a rare upgrade may give, and the effect of each upgrade grade.
// Loaded once at start, then read.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

namespace AbnormalStateDictionary {
struct AbStateEntry;
}

namespace mover {

constexpr uint16_t kNoAbstate = 792;

struct GradeEffect {
    const MoverUpgradeEffect* row = nullptr;
    uint16_t speedBonus = 0, recovery1 = 0, recovery2 = 0;
    uint16_t castReduction = 0, coolReduction = 0;  // per mille
    uint16_t abstateIndex = kNoAbstate;  // the get-off state
    const AbnormalStateDictionary::AbStateEntry* abstate = nullptr;
    uint8_t strength = 0;
};

struct EachRateItem {
    uint16_t itemId = 0xFFFF;
    uint32_t cumulative = 0;
};

} // namespace mover

class MoverUpgradeDataBox {
public:
    // False after the error line; the stage then stops the server.
    bool mudb_Load();

    // The rate of the index (the last row past the end) plus the grade's
    // additional rate is at least R mod 1000 + 1.
    bool mudb_RareCheck(uint32_t rateIndex, uint32_t grade) const;
    bool mudb_RareCheckDraw(uint32_t rateIndex, uint32_t grade, double x) const;
    int32_t mudb_GetMaxGrade() const { return maxGrade_; }
    const mover::GradeEffect* mudb_GetGradeEffect(uint32_t grade) const;
    // The first item whose cumulative weight exceeds the draw; 0xFFFF none.
    uint16_t mudb_RandomItem() const;
    uint16_t mudb_RandomItemDraw(double x) const;
    bool mudb_IsEachRateItem(uint16_t itemId) const;
    uint32_t mudb_TotalWeight() const { return totalWeight_; }

private:
    void Clear();

    BinaryDataBox<RareMoverRate> rate_;
    BinaryDataBox<RareMoverEachRate> eachRate_;
    BinaryDataBox<RareMoverSubRate> subRate_;
    BinaryDataBox<MoverUpgradeEffect> effect_;

    int32_t maxGrade_ = -1;
    std::vector<mover::GradeEffect> grades_;
    std::vector<mover::EachRateItem> items_;
    uint32_t totalWeight_ = 0;
};

extern MoverUpgradeDataBox g_MoverUpgradeDataBox;
