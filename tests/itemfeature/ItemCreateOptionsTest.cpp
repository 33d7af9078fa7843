// What new items take from the item-use tables: the random-option sets
// (their load checks and the roll) and the forced upgrade of dropped items.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "itemfeature/ItemRandomOption.h"
#include "itemfeature/UpgradeDataBox.h"
#include "tools/worldgen/DropTables.h"

namespace {

using namespace ItemRandomOption;
namespace drops = worldgen::drops;

// One possible number of options for a set. The weights of a set's rows must add up to 1000.
struct CountRow {
    std::string set;
    uint16_t count, weight;
};
// One value range of one kind in a set, with both ends included. Here the weights must add up to
// 1000 for each kind within the set, not for the set as a whole.
struct OptionRow {
    std::string set;
    uint32_t kind;
    int32_t lowest, highest;
    uint32_t weight;
};

// Writes the lowest byte first: 400 in two bytes becomes 0x90, 0x01. The row must already be long
// enough, as the index is not checked.
void Put(std::vector<uint8_t>& row, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) row[at + size_t(i)] = uint8_t(v >> (8 * i));
}

class NewItemOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is fixed: the drop data joins the world before it is written, and the item
        // data is loaded from what was written. A null return from the load means success.
        drops::AddDropMonsters(w.world);
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
    }
    void TearDown() override {
        // The option table and the hooks are global, so both are emptied to keep one test's sets
        // out of the next.
        g_RandomOptionTable.rot_Clear();
        ItemCreate::TheHooks() = {};
    }
    // Builds raw rows and loads them; null means they were accepted. The bytes stay in rows_ until
    // the next Load or the end of the fixture.
    DataBoxStop Load(const std::vector<CountRow>& counts, const std::vector<OptionRow>& options) {
        rows_.clear();
        std::vector<const uint8_t*> c, o;
        for (const CountRow& r : counts) {
            // 33 bytes of name, then count and weight of two bytes each, make 37. The zero fill
            // also ends the name, which is copied without its terminator.
            std::vector<uint8_t> row(37, 0);
            std::memcpy(row.data(), r.set.c_str(), r.set.size());
            Put(row, 33, r.count, 2);
            Put(row, 35, r.weight, 2);
            rows_.push_back(row);
        }
        for (const OptionRow& r : options) {
            // The same 33 bytes of name and four fields of four bytes make 49. Negative bounds go
            // through uint32_t and keep their bit pattern.
            std::vector<uint8_t> row(49, 0);
            std::memcpy(row.data(), r.set.c_str(), r.set.size());
            Put(row, 33, r.kind, 4);
            Put(row, 37, uint32_t(r.lowest), 4);
            Put(row, 41, uint32_t(r.highest), 4);
            Put(row, 45, r.weight, 4);
            rows_.push_back(row);
        }
        // The count rows were pushed first, so the first counts.size() entries are theirs and the
        // rest are option rows.
        for (size_t i = 0; i < counts.size(); ++i) c.push_back(rows_[i].data());
        for (size_t i = counts.size(); i < rows_.size(); ++i) o.push_back(rows_[i].data());
        return g_RandomOptionTable.rot_LoadRows(c, o);
    }
    static const SetRecord* Lookup(const char* name) {
        // The key has a fixed width and must be zero beyond the name, or a short name would not
        // match its stored form. An unknown name gives null.
        uint8_t key[kNameWidth] = {};
        std::memcpy(key, name, std::strlen(name));
        return g_RandomOptionTable[key];
    }

    databox_test::TestWorld w;
    std::vector<std::vector<uint8_t>> rows_;
};

TEST_F(NewItemOptions, SetsWhoseWeightsDoNotMakeAThousandStopTheServer) {
    struct Case {
        const char* what;
        std::vector<CountRow> counts;
        std::vector<OptionRow> options;
        bool stops;
    };
    // In the sound set the counts give 400 + 600, kind 1 has 1000 and kind 2 has 300 + 700. The
    // bad cases miss the sum by one on either side, or name a set that has no counts.
    const Case cases[] = {
        {"sound", {{"A", 1, 400}, {"A", 2, 600}}, {{"A", 1, 1, 5, 1000}, {"A", 2, 1, 2, 300}, {"A", 2, 3, 4, 700}}, false},
        {"counts of 999", {{"A", 1, 999}}, {{"A", 1, 1, 5, 1000}}, true},
        {"ranges of 1001", {{"A", 1, 1000}}, {{"A", 1, 1, 5, 1000}, {"A", 1, 6, 7, 1}}, true},
        {"ranges of a set without counts", {{"A", 1, 1000}}, {{"B", 1, 1, 5, 1000}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataBoxStop stop = Load(c.counts, c.options);
        EXPECT_EQ(stop != nullptr, c.stops);
        if (stop != nullptr) { EXPECT_STREQ(stop, "ItemRandomOption::RandomOptionTable::rot_Load"); }
    }
    // Counts of 1 and 3 are accepted although the set has a single kind; largest is the highest
    // count, not the number of kinds.
    ASSERT_EQ(Load({{"A", 1, 400}, {"A", 3, 600}}, {{"A", 1, 1, 5, 1000}}), nullptr);
    const SetRecord* a = Lookup("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->largest, 3);
    EXPECT_EQ(Lookup("AB"), nullptr);  // whole names only
}

TEST_F(NewItemOptions, ARollGivesDistinctKindsWithinTheirRangesAndNeverOverfillsTheBlock) {
    std::vector<OptionRow> options;
    // Each kind has two ranges that no other kind shares: kind 3 gives 30 to 35 or 1003. A value
    // therefore shows whether it was rolled for its own kind.
    for (uint32_t k = 1; k <= 12; ++k) {
        options.push_back({"Many", k, int32_t(10 * k), int32_t(10 * k + 5), 500});
        options.push_back({"Many", k, int32_t(1000 + k), int32_t(1000 + k), 500});
    }
    options.push_back({"Two", 7, 3, 3, 1000});
    // The range crosses zero to cover negative values.
    options.push_back({"Two", 9, -2, 2, 1000});
    // A single count with the full weight of 1000 fixes the number asked for, so only kinds and
    // values are left to chance.
    ASSERT_EQ(Load({{"Many", 10, 1000}, {"Two", 5, 1000}, {"Three", 3, 1000}}, options), nullptr);
    struct Case {
        const char* set;
        int count;
    };
    // Ten asked of twelve kinds: the block holds eight. Five of two kinds: two.
    const Case cases[] = {{"Many", 8}, {"Two", 2}};
    for (const Case& c : cases) {
        for (int roll = 0; roll < 20; ++roll) {
            // Eight records of three bytes after the head byte take 25 bytes. The rest keeps 0xEE,
            // so a write past the last record shows.
            uint8_t block[40];
            std::memset(block, 0xEE, sizeof block);
            g_RandomOptionTable.rot_FillOption(block, Lookup(c.set));
            // The head byte holds the count shifted left by one with the lowest bit set: 17 for
            // eight records, 5 for two.
            ASSERT_EQ(block[0], uint8_t(c.count * 2 | 1)) << c.set;
            std::set<int> kinds;
            for (int i = 0; i < c.count; ++i) {
                const int kind = block[1 + 3 * i];
                // The low byte comes first. The cast to int16_t brings the sign back: 0xFE, 0xFF
                // reads as -2.
                const int16_t value = int16_t(block[2 + 3 * i] | block[3 + 3 * i] << 8);
                kinds.insert(kind);
                if (std::string(c.set) == "Many")
                    EXPECT_TRUE((value >= 10 * kind && value <= 10 * kind + 5) || value == 1000 + kind) << value;
                else
                    EXPECT_TRUE(kind == 7 ? value == 3 : (kind == 9 && value >= -2 && value <= 2)) << kind;
            }
            // The set drops repeats, so its size equals the count only if no kind came twice.
            EXPECT_EQ(int(kinds.size()), c.count);
            EXPECT_EQ(block[1 + 3 * c.count], 0xEE) << "past the records";
        }
    }
    // A set without kinds, or none at all: an empty block.
    uint8_t block[25] = {9};
    g_RandomOptionTable.rot_FillOption(block, Lookup("Three"));
    EXPECT_EQ(block[0], 1);
    // Set back to 9, so the 1 from the call before cannot pass for the result of this one.
    block[0] = 9;
    g_RandomOptionTable.rot_FillOption(block, nullptr);
    EXPECT_EQ(block[0], 1);
}

TEST_F(NewItemOptions, ANewItemRollsTheSetItsServerRowNames) {
    // One count, one kind and a range of 20 to 20 leave nothing to chance: the block must read 3
    // (one record), 4, 20.
    ASSERT_EQ(Load({{drops::kBladeOptions, 1, 1000}}, {{drops::kBladeOptions, 4, 20, 20, 1000}}), nullptr);
    // ApplyRandomOptions reaches the roll through this hook, so it must be set before the item is
    // made.
    ItemCreate::TheHooks().rollRandomOption = &RollNewItemOptions;
    ItemRecord blade;
    blade.ir_Clear();
    blade.ir_ItemID = drops::kBlade;
    ItemCreate::ApplyRandomOptions(blade);
    const uint8_t* block = ItemAttributeClassContainer::Get()[drops::kBlade].iac_GetRandomOption(blade);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[1], 4);
    EXPECT_EQ(block[2], 20);
    // An unknown set leaves the block alone.
    uint8_t other[25] = {5};
    const uint8_t unknown[32] = {'N', 'o', 'n', 'e'};
    EXPECT_FALSE(RollNewItemOptions(unknown, other));
    EXPECT_EQ(other[0], 5);
}

TEST_F(NewItemOptions, AForcedUpgradeRaisesOnlyUpgradableItemsBelowTheirLimit) {
    struct Case {
        uint16_t item;
        uint8_t before, level;
        bool raised;
        uint8_t after;
    };
    // The limit itself may be reached, but an item already there is refused. An item without an
    // upgrade kind or with a limit of 0 is refused from level 0 on.
    const Case cases[] = {
        {drops::kBlade, 0, 4, true, 4},
        {drops::kBlade, 0, drops::kBladeUpgradeLimit, true, drops::kBladeUpgradeLimit},
        {drops::kBlade, drops::kBladeUpgradeLimit, 1, false, drops::kBladeUpgradeLimit},  // at its limit
        {drops::kHerb, 0, 3, false, 0},                                                     // no upgrade kind
        {drops::kBossGem, 0, 3, false, 0},                                                  // limit 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ItemRecord r;
        r.ir_Clear();
        r.ir_ItemID = c.item;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[c.item];
        // The starting level is written straight into the first attribute byte; the one case that
        // needs it is the blade at its limit.
        if (c.before != 0) r.ir_Attr[0] = c.before;
        // On success byte 0 takes the level asked for and byte 2 the level reached. Byte 1 is the
        // caller's, and 0x77 shows that it stays untouched.
        uint8_t result[8] = {0, 0x77};
        EXPECT_EQ(Item_ForcedUpgrade(r, c.level, result), c.raised);
        EXPECT_EQ(kind.iac_GetUpgradeLevel(r), c.after);
        if (c.raised) {
            EXPECT_EQ(result[0], c.level);
            EXPECT_EQ(result[1], 0x77);  // the caller's byte
            EXPECT_EQ(result[2], c.after);
        }
    }
}

} // namespace
