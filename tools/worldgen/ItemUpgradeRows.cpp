/*
 * Fills the upgrade, random-option, option-card and reward tables, writing fields by byte offset
 * into zeroed rows. The upgrade keys and the ring's set name come from the same constants that
 * AddItemUpgradeItems puts on the items, which is what joins an item to its rows here. Each table
 * is built completely and then written once; the reward table also takes in the rows of the KQ
 * scene.
 */
#include "tools/worldgen/ItemUpgradeRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/KQSceneWorld.h"

namespace worldgen {

namespace {

// A rate row {grade, destroy, down, fail, factor}; with the required level
// 0 its threshold is destroy + down + fail - 120.
template <class Row>
Row UpgradeRateRow(uint32_t grade, uint16_t destroy, uint16_t down, uint16_t fail) {
    Row r{};
    SetU32(r, 0, grade);
    SetU16(r, 4, destroy);
    SetU16(r, 6, down);
    SetU16(r, 8, fail);
    SetU16(r, 10, 0);
    return r;
}

// One row per level from 0 to 11, pushed in level order because a row's position stands for its
// level. Level 11 gets 100 + 100 + 919 - 120 = 999 as its threshold, the others 0 - 120 = -120.
template <class Row>
std::vector<Row> GradeOneRates() {
    std::vector<Row> rows;
    for (uint8_t level = 0; level < 12; ++level)
        rows.push_back(level == upgradesample::kNeverLevel ? UpgradeRateRow<Row>(1, 100, 100, 919)
                                                           : UpgradeRateRow<Row>(1, 0, 0, 0));
    return rows;
}

} // namespace

void WriteItemUpgradeTables(TableOut& out) {
    namespace us = upgradesample;
    std::vector<ItemUpgrade> upgradeRates = GradeOneRates<ItemUpgrade>();
    // Has to follow the twelve grade-1 rows directly, since a row is found by position: grade 6 at
    // level 0 is row (6 - 1) x 12 = 60.
    AppendGradeSixRates(upgradeRates);
    Write<ItemUpgrade>(out, upgradeRates);
    Write<AccUpgrade>(out, GradeOneRates<AccUpgrade>());
    Write<BRAccUpGrade>(out, GradeOneRates<BRAccUpGrade>());

    // What a level is worth: stat code 0, ten points a level.
    std::vector<UpGradeInfo> infos;
    for (uint16_t key : {us::kSwordKey, us::kRingKey}) {
        UpGradeInfo r{};
        SetU16(r, 0, key);
        SetU32(r, 34, 0);
        // Thirteen values cover levels 0 to the limit of 12; the last one, 120, lies at offset 60.
        for (int l = 0; l < 13; ++l) SetU16(r, size_t(36 + 2 * l), uint16_t(10 * l));
        infos.push_back(r);
    }
    Write<UpGradeInfo>(out, infos);
    BRAccUpgradeInfo br{};
    SetU16(br, 0, us::kBraceletKey);
    // The bracelet row holds 21 values, levels 0 to 20, at five points a level, so it ends with
    // 100 at offset 78.
    for (int l = 0; l < 21; ++l) SetU16(br, size_t(38 + 2 * l), uint16_t(5 * l));
    Write<BRAccUpgradeInfo>(out, {br});

    // The ring's accessory steps: option kinds 1 and 2, a gain and a loss row each.
    std::vector<AccUpGradeInfo> steps;
    for (uint32_t kind : {1u, 2u})
        for (uint8_t direction : {uint8_t(1), uint8_t(0)}) {
            AccUpGradeInfo r{};
            SetU16(r, 0, us::kRingKey);
            SetU32(r, 34, kind);
            SetU8(r, 38, direction);
            // Twelve steps of three 16-bit values, six bytes apart: step 0 holds 1, 2 and 20, step
            // 11 holds 12, 13 and 240. The gain and loss rows of a kind differ only in the
            // direction byte.
            for (int i = 0; i < 12; ++i) {
                SetU16(r, size_t(40 + 6 * i), uint16_t(1 + i));
                SetU16(r, size_t(42 + 6 * i), uint16_t(2 + i));
                SetU16(r, size_t(44 + 6 * i), uint16_t(20 * (i + 1)));
            }
            steps.push_back(r);
        }
    Write<AccUpGradeInfo>(out, steps);

    // The ring's random options: one or two of kinds 1 and 2.
    std::vector<RandomOptionCount> counts;
    for (uint16_t c : {uint16_t(1), uint16_t(2)}) {
        RandomOptionCount r{};
        SetName(r, 0, 32, us::kRingSet);
        SetU16(r, 33, c);
        SetU16(r, 35, 500);
        counts.push_back(r);
    }
    Write<RandomOptionCount>(out, counts);
    std::vector<RandomOption> options;
    for (uint32_t kind : {1u, 2u}) {
        RandomOption r{};
        SetName(r, 0, 32, us::kRingSet);
        SetU32(r, 33, kind);
        SetU32(r, 37, 1);
        SetU32(r, 41, 10);
        SetU32(r, 45, 1000);
        options.push_back(r);
    }
    Write<RandomOption>(out, options);

    // Option card stack 1: one or two options (bucket 0 or 1, step 1), kinds 3 and 5.
    std::vector<ItemOptions> stack;
    // The stack's first row carries the bucket weights, 500 each, and leaves the kind at 0; the
    // card rows after it set a kind and leave the weights at 0.
    ItemOptions def{};
    SetU16(def, 0, us::kOptionStack);
    SetU8(def, 6, 1);
    SetU16(def, 7, 500);
    SetU16(def, 9, 500);
    stack.push_back(def);
    for (uint32_t kind : {3u, 5u}) {
        ItemOptions card{};
        SetU16(card, 0, us::kOptionStack);
        SetU32(card, 2, kind);
        stack.push_back(card);
    }
    Write<ItemOptions>(out, stack);

    // Rewards: 1 makes an IronSword, 2 gives an amount.
    OrvelReward sword{};
    SetU16(sword, 0, 1);
    SetU8(sword, 2, 1);
    SetName(sword, 3, 33, "IronSword");
    SetU32(sword, 36, 1);
    // Links the sword reward to the option card stack written above, so both use the same
    // constant.
    SetU16(sword, 60, us::kOptionStack);
    OrvelReward amount{};
    SetU16(amount, 0, 2);
    SetU8(amount, 2, 2);
    SetU32(amount, 36, 100);
    std::vector<OrvelReward> rewards = {sword, amount};
    for (const OrvelReward& r : kqscene::OrvelRewardRows()) rewards.push_back(r);
    Write<OrvelReward>(out, rewards);
}

} // namespace worldgen
