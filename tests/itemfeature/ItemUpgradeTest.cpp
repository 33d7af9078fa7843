// The upgrade roll on scripted draws over the sample items (IronSword and
// UpStone, grade 1; two grade-6 items of the test's own), the accessory
// option step of an amulet, the option card stacks and the reward lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemRecord.h"
#include "itemfeature/AccUpGradeDataBox.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/ItemOptionsData.h"
#include "itemfeature/ItemRandomOption.h"
#include "itemfeature/OrvelReward.h"
#include "itemfeature/UpgradeDataBox.h"
#include "tools/worldgen/ItemUpgradeRows.h"

namespace {

namespace us = worldgen::upgradesample;

constexpr uint16_t kHighSword = 300, kHighStone = 301, kHighStoneType4 = 302;
constexpr uint8_t kGrade6 = 6;

void Put(uint8_t* row, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) row[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Rate {
    uint16_t destroy, down, fail, factor;
};

// Draws in order; 999 once the script is spent (and that is reported).
struct Script {
    std::deque<uint32_t> draws;
    bool overrun = false;
    static uint32_t Next(void* self) {
        Script& s = *static_cast<Script*>(self);
        if (s.draws.empty()) return s.overrun = true, 999;
        const uint32_t d = s.draws.front();
        s.draws.pop_front();
        return d;
    }
};

class UpgradeRoll : public ::testing::Test {
protected:
    void SetUp() override {
        auto& world = w.world;
        world.AddItem(kHighSword, "HighSword", "Weapon", 0, 0, 5);
        uint8_t* sword = reinterpret_cast<uint8_t*>(&world.itemInfo.back());
        sword[ItemInfoField::kUpgradeLimit] = 12;
        Put(sword, ItemInfoField::kUpgradeGrade, kGrade6, 4);
        for (uint16_t id : {kHighStone, kHighStoneType4}) {
            world.AddItem(id, id == kHighStone ? "HighStone" : "HighStoneB", "Etc", 0, 0, 14);
            uint8_t* stone = reinterpret_cast<uint8_t*>(&world.itemInfo.back());
            Put(stone, ItemInfoField::kMaxLot, 10, 4);
            Put(stone, ItemInfoField::kUpgradeGrade, kGrade6, 4);
            Put(stone, ItemInfoField::kGrade, id == kHighStoneType4 ? 4 : 0, 4);
            stone[ItemInfoField::kUpgradeTop] = 20;
        }
        // UpStone may also give two levels.
        for (auto& info : world.itemInfo) {
            uint8_t* raw = reinterpret_cast<uint8_t*>(&info);
            if (uint16_t(raw[0] | raw[1] << 8) == us::kUpStone) Put(raw, ItemInfoField::kUpgradeLucky, 300, 2);
        }
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
    }
    void TearDown() override { gItemUpgrade.dr_Free(); }

    // The rate rows: grade 1 level l at l, grade 6 level l at 60 + l.
    void Rates(const Rate& grade1, const Rate& grade6) {
        BinaryTableWriter out = BinaryTableWriter::For<ItemUpgrade>();
        for (int i = 0; i < 72; ++i) {
            const Rate& r = i < 12 ? grade1 : grade6;
            ItemUpgrade row{};
            Put(row.raw, 4, r.destroy, 2), Put(row.raw, 6, r.down, 2), Put(row.raw, 8, r.fail, 2);
            Put(row.raw, 10, r.factor, 2);
            out.btw_AddRow(row);
        }
        const std::vector<uint8_t> bytes = out.btw_Bytes();
        ASSERT_TRUE(gItemUpgrade.dr_LoadBytes("ItemUpgrade.orv", bytes.data(), bytes.size()));
    }
    static ItemRecord Item(uint16_t id, uint8_t level = 0, uint8_t fails = 0) {
        ItemRecord r;
        r.ir_Clear();
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        r.ir_Attr[0] = level, r.ir_Attr[2] = fails;
        return r;
    }
    uint8_t Roll(const ItemRecord& target, uint16_t source, std::vector<uint32_t> draws, uint16_t gem1 = 0,
                 uint16_t gem2 = 0) {
        const ItemRecord s = Item(source), g1 = Item(gem1), g2 = Item(gem2);
        UpgradeParts parts;
        parts.target = &target;
        parts.source = &s;
        parts.gems[0] = gem1 != 0 ? &g1 : nullptr;
        parts.gems[1] = gem2 != 0 ? &g2 : nullptr;
        Script script{{draws.begin(), draws.end()}};
        const uint8_t result = Item_Upgrade(parts, &Script::Next, &script);
        EXPECT_FALSE(script.overrun) << "more draws than scripted";
        EXPECT_TRUE(script.draws.empty()) << "fewer draws than scripted";
        return result;
    }
    databox_test::TestWorld w;
};

TEST_F(UpgradeRoll, OutcomesOfGradeOneOnScriptedDraws) {
    // S = 1119, T = 999 with level 0 required: every first draw fails; the
    // failures split 89 / 89 / the rest per mille.
    ASSERT_NO_FATAL_FAILURE(Rates({100, 100, 919, 0}, {0, 0, 0, 0}));
    const ItemRecord sword0 = Item(us::kSword), sword5 = Item(us::kSword, 5);
    struct Case {
        const char* what;
        const ItemRecord* target;
        std::vector<uint32_t> draws;
        uint16_t gem1, gem2;
        uint8_t result;
    } const cases[] = {
        {"destroyed", &sword5, {999, 88}, 0, 0, kUpgradeBreak},
        {"gem 1 saves it", &sword5, {999, 88, 499}, us::kRedGem, 0, kUpgradeFail},
        {"gem 1 fails to", &sword5, {999, 88, 500}, us::kRedGem, 0, kUpgradeBreak},
        {"a level lost", &sword5, {999, 89}, 0, 0, kUpgradeDown},
        {"none to lose at 0", &sword0, {999, 100}, 0, 0, kUpgradeFail},
        {"gem 2 keeps it", &sword5, {999, 100, 10}, 0, us::kBlueGem, kUpgradeFail},
        {"plain", &sword5, {999, 178}, 0, 0, kUpgradeFail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Roll(*c.target, us::kUpStone, c.draws, c.gem1, c.gem2), c.result) << c.what;
}

TEST_F(UpgradeRoll, TwoLevelsOnlyWithRoomAndFailuresWeighMoreWithBothGems) {
    ASSERT_NO_FATAL_FAILURE(Rates({0, 0, 0, 0}, {0, 0, 0, 0}));
    // UpStone's two-level chance is 300.
    EXPECT_EQ(Roll(Item(us::kSword, 10), us::kUpStone, {0, 299}), kUpgradeTwo);
    EXPECT_EQ(Roll(Item(us::kSword, 10), us::kUpStone, {0, 300}), kUpgradeOne);
    EXPECT_EQ(Roll(Item(us::kSword, 11), us::kUpStone, {0, 0}), kUpgradeOne);  // 13 > 12
    EXPECT_EQ(Roll(Item(us::kSword, 12), us::kUpStone, {}), kUpgradeAtLimit);

    // T = 1000 - 120 - 10 F: 3 failures give 850; with both gems they weigh
    // 3 * 2.5 = 7 (W / 10), giving 810.
    ASSERT_NO_FATAL_FAILURE(Rates({0, 0, 1000, 10}, {0, 0, 0, 0}));
    EXPECT_EQ(Roll(Item(us::kSword, 1, 3), us::kUpStone, {830, 999}), kUpgradeFail);
    EXPECT_EQ(Roll(Item(us::kSword, 1, 3), us::kUpStone, {830, 999}, us::kRedGem, us::kBlueGem), kUpgradeOne);
}

TEST_F(UpgradeRoll, GradeSixWithAGradeSixSourceUsesTheFailWeightOnly) {
    ASSERT_NO_FATAL_FAILURE(Rates({0, 0, 0, 0}, {300, 300, 400, 50}));
    // T = C = 400, no destruction, no two levels, failures and level ignored.
    EXPECT_EQ(Roll(Item(kHighSword, 3, 9), kHighStone, {401}), kUpgradeOne);
    // Failure: destroy 0, down 300 unscaled.
    EXPECT_EQ(Roll(Item(kHighSword, 3), kHighStone, {400, 299}), kUpgradeDown);
    EXPECT_EQ(Roll(Item(kHighSword, 3), kHighStone, {400, 300}), kUpgradeFail);
    // A source of grade type 4 never loses a level.
    EXPECT_EQ(Roll(Item(kHighSword, 3), kHighStoneType4, {400, 0}), kUpgradeFail);
}

TEST_F(UpgradeRoll, RefusalsBeforeAnyDraw) {
    ASSERT_NO_FATAL_FAILURE(Rates({0, 0, 0, 0}, {0, 0, 0, 0}));
    // A grade-1 gem on a grade-6 item; a grade-6 source on a grade-1 item.
    EXPECT_EQ(Roll(Item(kHighSword), kHighStone, {}, us::kRedGem), kUpgradeBadGem1);
    EXPECT_EQ(Roll(Item(kHighSword), kHighStone, {}, 0, us::kRedGem), kUpgradeBadGem2);
    EXPECT_EQ(Roll(Item(us::kSword), kHighStone, {}), kUpgradeBadSource);
    // A gem used as the source; an item without a limit.
    EXPECT_EQ(Roll(Item(us::kSword), us::kRedGem, {}), kUpgradeBadSource);
    EXPECT_EQ(Roll(Item(us::kUpStone), us::kUpStone, {}), kUpgradeCannot);
    // A position past the rate table refuses rather than reading past it.
    gItemUpgrade.dr_Free();
    EXPECT_EQ(Roll(Item(us::kSword), us::kUpStone, {}), kUpgradeCannot);
}

TEST(UpgradeLevels, TheKindDecidesWhereLevelAndFailuresLive) {
    databox_test::TestWorld w;
    ASSERT_TRUE(w.Write());
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
    ItemRecord ring;
    ring.ir_Clear();
    ring.ir_ItemID = us::kRing;
    std::memset(ring.ir_Attr, 0, sizeof ring.ir_Attr);
    EXPECT_EQ(Item_AdjUpgradeLevel(ring, 2), 2);
    EXPECT_EQ(ring.ir_Attr[8], 2);
    EXPECT_EQ(Item_AdjUpgradeLevel(ring, -3), 255);  // wraps
    EXPECT_EQ(Item_AdjFailCount(ring, 4, false), 4);
    EXPECT_EQ(Item_AdjFailCount(ring, 1, true), 1);
    EXPECT_EQ(ring.ir_Attr[10], 1);
    ItemRecord stone = ring;
    stone.ir_ItemID = us::kUpStone;
    EXPECT_EQ(Item_AdjUpgradeLevel(stone, 1), 0);
}

// --- the amulet's accessory steps ---

AccUpGradeInfo StepRow(uint16_t key, uint32_t kind, bool gain, uint16_t smallest, uint16_t largest, uint16_t cap) {
    AccUpGradeInfo r{};
    Put(r.raw, 0, key, 2);
    Put(r.raw, 34, kind, 4);
    r.raw[38] = gain ? 1 : 0;
    for (int i = 0; i < 12; ++i) {
        Put(r.raw, size_t(40 + 6 * i), smallest, 2);
        Put(r.raw, size_t(42 + 6 * i), largest, 2);
        Put(r.raw, size_t(44 + 6 * i), cap, 2);
    }
    return r;
}

class AccessorySteps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
        // The ring's set: one option of kind 1.
        std::vector<uint8_t> count(37, 0), option(49, 0);
        std::memcpy(count.data(), us::kRingSet, std::strlen(us::kRingSet));
        Put(count.data(), 33, 1, 2), Put(count.data(), 35, 1000, 2);
        std::memcpy(option.data(), us::kRingSet, std::strlen(us::kRingSet));
        Put(option.data(), 33, 1, 4), Put(option.data(), 37, 1, 4), Put(option.data(), 41, 1, 4);
        Put(option.data(), 45, 1000, 4);
        ASSERT_EQ(ItemRandomOption::g_RandomOptionTable.rot_LoadRows({count.data()}, {option.data()}), nullptr);
    }
    void TearDown() override { ItemRandomOption::g_RandomOptionTable.rot_Clear(); }
    static ItemRecord Ring() {
        ItemRecord r;
        r.ir_Clear();
        r.ir_ItemID = us::kRing;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        r.ir_Attr[AccOptions::kHeader] = 1;
        r.ir_Attr[37] = 1;  // an empty random-option block
        return r;
    }
    databox_test::TestWorld w;
    AccUpGradeDataBox box;
};

TEST_F(AccessorySteps, AGainOfTwoDoublesTheStepBeforeTheCap) {
    // A fixed change of 7 (largest = smallest gives 7 or 8), capped at 15.
    ASSERT_TRUE(box.augdb_Build({StepRow(us::kRingKey, 1, true, 7, 7, 15), StepRow(us::kRingKey, 1, false, 3, 3, 15)}));
    ItemRecord ring = Ring();
    uint8_t out[3] = {};
    ASSERT_TRUE(box.augdb_StepOption(ring, out, 1, 1));
    const uint16_t one = AccOptions::Get(ring, 1);
    EXPECT_TRUE(one == 7 || one == 8) << one;
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1] | out[2] << 8, one);
    ASSERT_TRUE(box.augdb_StepOption(ring, out, 2, 3));
    EXPECT_EQ(AccOptions::Get(ring, 1), 15);  // one + 14 or 16, capped
    // A loss steps down; at level 0 the options are reset.
    ASSERT_TRUE(box.augdb_StepOption(ring, out, -1, 2));
    EXPECT_LE(AccOptions::Get(ring, 1), 12);
    ASSERT_TRUE(box.augdb_StepOption(ring, out, -1, 0));
    EXPECT_EQ(AccOptions::Get(ring, 1), 0);
    EXPECT_EQ(ring.ir_Attr[AccOptions::kHeader], 1);
}

TEST_F(AccessorySteps, ALossWithEveryOptionAtZeroChangesNothing) {
    ASSERT_TRUE(box.augdb_Build({StepRow(us::kRingKey, 1, false, 3, 3, 15)}));
    ItemRecord ring = Ring();
    const ItemRecord before = ring;
    uint8_t out[3] = {9, 9, 9};
    EXPECT_FALSE(box.augdb_StepOption(ring, out, -1, 4));
    EXPECT_EQ(std::memcmp(ring.ir_Attr, before.ir_Attr, sizeof ring.ir_Attr), 0);
    // An item that is no amulet never takes part.
    ItemRecord sword = ring;
    sword.ir_ItemID = us::kSword;
    EXPECT_FALSE(box.augdb_StepOption(sword, out, 1, 1));
}

TEST(AccessoryOptionBlock, RecordsUpdateAppendAndCloseTheirGap) {
    ItemRecord r;
    std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
    AccOptions::Reset(r);
    for (uint8_t k = 1; k <= 9; ++k) AccOptions::Set(r, k, uint16_t(10 * k));
    EXPECT_EQ(r.ir_Attr[AccOptions::kHeader], 8 * 2 | 1);  // the ninth finds no room
    EXPECT_EQ(AccOptions::Get(r, 9), 0);
    AccOptions::Set(r, 3, 0);
    EXPECT_EQ(r.ir_Attr[AccOptions::kHeader], 7 * 2 | 1);
    EXPECT_EQ(AccOptions::Get(r, 4), 40);
    EXPECT_EQ(AccOptions::Get(r, 8), 80);
    EXPECT_EQ(r.ir_Attr[AccOptions::kHeader + 1 + 3 * 7], 0);  // the freed record is cleared
}

// --- option card stacks ---

ItemOptions Definition(uint16_t stack, uint8_t step, std::vector<uint16_t> weights) {
    ItemOptions r{};
    Put(r.raw, 0, stack, 2);
    r.raw[6] = step;
    for (size_t i = 0; i < weights.size(); ++i) Put(r.raw, 7 + 2 * i, weights[i], 2);
    return r;
}
ItemOptions Card(uint16_t stack, uint32_t kind) {
    ItemOptions r{};
    Put(r.raw, 0, stack, 2);
    Put(r.raw, 2, kind, 4);
    return r;
}

TEST(OptionCardStacks, CountsValuesAndKindsComeFromTheStack) {
    ItemOptionsData::OptionCardStack stacks;
    ASSERT_TRUE(stacks.ocs_Build({Definition(1, 1, {112, 111, 111, 111, 111, 111, 111, 111, 111}), Card(1, 4),
                                  Definition(2, 10, {0, 0, 1000}), Card(2, 6), Card(2, 7)}));
    for (int i = 0; i < 50; ++i) {
        uint8_t block[25] = {1};
        ASSERT_TRUE(stacks.ocs_make(1, block));
        const int n = block[0] >> 1;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 8);  // never past the block's 8 records
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(block[1 + 3 * k], 4);  // a single card: every option of its kind
            EXPECT_GE(block[2 + 3 * k], 1);
            EXPECT_LE(block[2 + 3 * k], 9);
        }
    }
    // Step 10 with all weight in bucket 2: values 20-29 (a draw of 0 still
    // takes the weightless bucket 0), at most 8 options, the two cards
    // dealt in turn.
    uint8_t block[25] = {1};
    ASSERT_TRUE(stacks.ocs_make(2, block));
    const int n = block[0] >> 1;
    ASSERT_LE(n, 8);
    int high = 0;
    for (int k = 0; k < n; ++k) {
        const int v = block[2 + 3 * k];
        EXPECT_TRUE(v <= 9 || (v >= 20 && v <= 29)) << v;
        high += v >= 20 ? 1 : 0;
        if (k + 1 < n) { EXPECT_NE(block[1 + 3 * k], block[1 + 3 * (k + 1)]); }
    }
    EXPECT_GT(high, 0);
    // An undefined stack leaves the block empty, keeping its flag bit.
    uint8_t none[25] = {7};
    EXPECT_FALSE(stacks.ocs_make(3, none));
    EXPECT_EQ(none[0], 1);
    EXPECT_FALSE(stacks.ocs_make(600, none));
}

TEST(OptionCardStacks, BadRowsStopTheBuild) {
    ItemOptionsData::OptionCardStack stacks;
    EXPECT_FALSE(stacks.ocs_Build({Card(5, 3)}));                              // a card before its definition
    EXPECT_FALSE(stacks.ocs_Build({Definition(5, 1, {1000}), Definition(5, 1, {1000})}));  // twice
    EXPECT_FALSE(stacks.ocs_Build({Definition(500, 1, {1000})}));             // past the 500 stacks
}

TEST(Rewards, TheFirstRowOfAnIdOrNone) {
    BinaryTableWriter out = BinaryTableWriter::For<OrvelReward>();
    for (uint16_t id : {uint16_t(4), uint16_t(7), uint16_t(4)}) {
        OrvelReward r{};
        Put(r.raw, 0, id, 2);
        Put(r.raw, 36, out.btw_RowCount(), 4);
        out.btw_AddRow(r);
    }
    const std::vector<uint8_t> bytes = out.btw_Bytes();
    ASSERT_TRUE(g_OrvelReward.dr_LoadBytes("OrvelReward.orv", bytes.data(), bytes.size()));
    const OrvelReward* four = RewardData::rd_Find(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->raw[36], 0);
    EXPECT_EQ(RewardData::rd_Find(5), nullptr);
    g_OrvelReward.dr_Free();
}

} // namespace
