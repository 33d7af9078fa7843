// The mover tables and the ride-item upgrade tables: links, gaps, load
// errors, the rate check and the rare-item draw with fixed numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"
#include "mob/MoverDataBox.h"
#include "mob/MoverUpgradeDataBox.h"
#include "support/LogFiles.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace {

using table_test::Bytes;
using table_test::Put;

// Rows are built by byte offset, not by field name, so a change to the row's layout must be
// followed here. Offset 46 is what the first test reads back as walkSpeed 60, and offset 50 holds
// the seat count.
MoverMain Main(uint32_t id, const char* name, uint8_t seats) {
    return Bytes<MoverMain>().U32(0, id).Text(4, name).U32(36, 3000).U32(40, 5000).U16(44, 150).U16(46, 60).U8(50, seats)
        .row;
}
// The level is a single byte at 32, so the hit points start at the odd offset 33 with no padding
// between them.
MoverAbility Ability(const char* name, uint8_t level, uint32_t hp) {
    return Bytes<MoverAbility>().Text(0, name).U8(32, level).U32(33, hp).Text(61, "-").U32(93, 70).row;
}
// The figures 300, 1000, 6000 and 40 are the ones MoverSeatsTest gives its hunger row as feed,
// maximum, interval and decrease.
MoverHG Hunger(const char* name, const char* food) {
    return Bytes<MoverHG>().Text(0, name).Text(32, food).U16(64, 300).U16(66, 1000).U16(70, 6000).U16(72, 40).row;
}
RareMoverEachRate Each(const char* item, uint16_t weight) {
    return Bytes<RareMoverEachRate>().Text(0, item).U16(32, weight).row;
}
// A state of "-" means none: the grade test expects it to load as kNoAbstate.
MoverUpgradeEffect Effect(uint16_t speed, const char* state = "-") {
    return Bytes<MoverUpgradeEffect>().U16(0, speed).U16(6, 100).Text(42, state).row;
}
// Sets only the leading 16-bit value, which is all that the rate and sub-rate rows need here.
template <class Row>
Row U16Row(uint16_t v) {
    return Bytes<Row>().U16(0, v).row;
}

// Neither Put nor the mover and upgrade loaders are given a path, so the constructor makes the
// folders and changes the current directory before a test writes or loads a table.
class MoverData : public ::testing::Test {
protected:
    MoverData() {
        std::filesystem::create_directories(dir.path() / "9Data" / "Orvel");
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        std::filesystem::current_path(dir.path() / "ZoneServer");
    }
    // Loads the global item box with the names that the mover and upgrade rows refer to, so a test
    // calls it before loading rows that name an item. A failed ASSERT here leaves only this
    // helper; the test itself goes on.
    void Items() {
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        w.AddItem(160, "CartTicket", "Etc");
        w.AddItem(161, "Hay", "Etc");
        w.AddItem(162, "Gem", "Etc");
        const std::filesystem::path root = dir.path() / "Items";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(w.Write(root));
        // The loader answers null on success and the fault's text otherwise. It is handed the
        // folder with a closing slash.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad((root.string() + "/").c_str()), nullptr);
    }
    // Writes all five mover tables on each call, the unused ones empty, so rows of an earlier case
    // cannot remain in the next one.
    void Movers(const std::vector<MoverMain>& main, const std::vector<MoverAbility>& ability,
                const std::vector<MoverHG>& hunger = {}) {
        Put(main), Put(ability), Put(hunger), Put(std::vector<MoverItem>{}), Put(std::vector<MoverUseSkill>{});
    }
    // Grades and effects are counted apart so that a test can make the two tables disagree. Three
    // of each give sub-rates 0, 50, 100 and speed bonuses 0, 10, 20.
    void Upgrades(const std::vector<RareMoverEachRate>& each, size_t grades, size_t effects) {
        Put(std::vector<RareMoverRate>{U16Row<RareMoverRate>(100), U16Row<RareMoverRate>(300)});
        Put(each);
        std::vector<RareMoverSubRate> sub;
        for (size_t g = 0; g < grades; ++g) sub.push_back(U16Row<RareMoverSubRate>(uint16_t(50 * g)));
        Put(sub);
        std::vector<MoverUpgradeEffect> e;
        for (size_t g = 0; g < effects; ++g) e.push_back(Effect(uint16_t(10 * g)));
        Put(e);
    }
    bool Logged(const std::string& line) { return zone_test::AllLogText().find(line) != std::string::npos; }

    // Declared before the two boxes, so it exists when the constructor's body runs and is
    // destroyed after them.
    zone_test::ScopedTempDir dir;
    MoverDataBox movers;
    MoverUpgradeDataBox upgrades;
};

TEST_F(MoverData, AnIdGapLeavesAnEntryWithoutRows) {
    Movers({Main(2, "Cart", 4), Main(5, "Boat", 10)}, {Ability("Boat", 12, 4000)});
    ASSERT_EQ(movers.mvdb_TryLoad(), nullptr);
    // The table is indexed by mover id, so its size is the highest id plus one: ids 2 and 5 give
    // entries 0 to 5. Id 3 lies inside and has an entry with null rows, while -1 and 6 lie outside
    // and have no entry at all.
    EXPECT_EQ(movers.mvdb_EntryCount(), 6u);
    const mover::Entry* gap = movers.mvdb_GetMover(3);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->main, nullptr);
    const mover::Entry* boat = movers.mvdb_GetMover(5);
    ASSERT_NE(boat->main, nullptr);
    EXPECT_EQ(boat->main->seats, 10);
    EXPECT_EQ(boat->main->walkSpeed, 60);
    ASSERT_NE(boat->ability, nullptr);
    EXPECT_EQ(boat->ability->hp, 4000u);
    // An ability row is optional: only the boat was given one, and the cart still loads.
    EXPECT_EQ(movers.mvdb_GetMover(2)->ability, nullptr);
    EXPECT_EQ(movers.mvdb_GetMover(-1), nullptr);
    EXPECT_EQ(movers.mvdb_GetMover(6), nullptr);
    EXPECT_EQ(movers.mvdb_GetMoverMain(nullptr), nullptr);
    EXPECT_EQ(movers.mvdb_GetMoverMain("CartTicket"), nullptr);
    EXPECT_EQ(movers.mvdb_RideKindOfItem(0xFFFF), mover::kRideNone);
    MoverDataBox unloaded;
    EXPECT_EQ(unloaded.mvdb_GetMover(0), nullptr);
}

TEST_F(MoverData, ABrokenMoverTableNamesItsFault) {
    // Hay has to be a known item, so that the last case is about the missing skill and not about
    // the food's name.
    Items();
    struct Case {
        const char* line;
        std::vector<MoverMain> main;
        std::vector<MoverAbility> ability;
        std::vector<MoverHG> hunger;
    } cases[] = {
        {"Data duplicate in MoveMain.orv", {Main(2, "Cart", 4), Main(2, "Boat", 4)}, {}, {}},
        {"Data duplicate in MoverAbility.orv invalid mover", {Main(2, "Cart", 4)}, {Ability("Ship", 1, 1)}, {}},
        {"Data duplicate in MoverAbility.orv not null", {Main(2, "Cart", 4)},
         {Ability("Cart", 1, 1), Ability("Cart", 2, 2)}, {}},
        // Link data never names more than ten seats.
        {"MoverMain Data defblock", {Main(2, "Cart", 11)}, {}, {}},
        // Food needs its use skill, which these tables do not have.
        {"Food skill null", {Main(2, "Cart", 4)}, {}, {Hunger("Cart", "Hay")}},
    };
    // One box is loaded again for each case. A failed load returns the same text that it logs and
    // leaves no entries behind, not even for rows that were good.
    for (const Case& c : cases) {
        Movers(c.main, c.ability, c.hunger);
        EXPECT_STREQ(movers.mvdb_TryLoad(), c.line);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_EQ(movers.mvdb_EntryCount(), 0u) << c.line;
    }
}

TEST_F(MoverData, TheRateCheckTakesTheLastRowPastTheEnd) {
    Items();
    Upgrades({Each("Hay", 3), Each("Gem", 7)}, 3, 3);
    ASSERT_TRUE(upgrades.mudb_Load());
    // Grades count from 0, so three sub-rate rows make 2 the highest.
    EXPECT_EQ(upgrades.mudb_GetMaxGrade(), 2);
    // R mod 1000 + 1 against the rate: 100 passes a draw of 99, not of 100.
    EXPECT_TRUE(upgrades.mudb_RareCheckDraw(0, 0, 99.5e-11));
    // The half in each draw keeps the scaled value away from a whole number, so floating-point
    // rounding cannot change the integer taken from it: 100.5 is cut to 100, and 100 + 1 is above
    // the rate of 100.
    EXPECT_FALSE(upgrades.mudb_RareCheckDraw(0, 0, 100.5e-11));
    // Index 9 is past the two rows: the last (300) serves; grade 2 adds 100.
    EXPECT_TRUE(upgrades.mudb_RareCheckDraw(9, 0, 299.5e-11));
    EXPECT_FALSE(upgrades.mudb_RareCheckDraw(9, 0, 300.5e-11));
    EXPECT_TRUE(upgrades.mudb_RareCheckDraw(9, 2, 399.5e-11));
    EXPECT_TRUE(upgrades.mudb_RareCheckDraw(9, 7, 299.5e-11));  // no sub-rate row: 0
    ASSERT_NE(upgrades.mudb_GetGradeEffect(2), nullptr);
    EXPECT_EQ(upgrades.mudb_GetGradeEffect(2)->speedBonus, 20);
    EXPECT_EQ(upgrades.mudb_GetGradeEffect(2)->abstateIndex, mover::kNoAbstate);
    // Unlike the rate lookup, which falls back to its last row, an effect past the end has no
    // substitute and gives null.
    EXPECT_EQ(upgrades.mudb_GetGradeEffect(3), nullptr);
}

// The weights are added up in row order and the draw is reduced by their total. Hay covers 0 to 2
// and Gem covers 3 to 9, so a draw of 19 becomes 19 mod 10 = 9 and gives Gem.
TEST_F(MoverData, TheRareItemIsTheFirstWhoseWeightExceedsTheDraw) {
    Items();
    Upgrades({Each("Hay", 3), Each("Gem", 7)}, 1, 1);
    ASSERT_TRUE(upgrades.mudb_Load());
    EXPECT_EQ(upgrades.mudb_TotalWeight(), 10u);
    EXPECT_EQ(upgrades.mudb_RandomItemDraw(0.5e-11), 161);   // a = 0
    EXPECT_EQ(upgrades.mudb_RandomItemDraw(2.5e-11), 161);   // a = 2
    EXPECT_EQ(upgrades.mudb_RandomItemDraw(3.5e-11), 162);   // a = 3
    EXPECT_EQ(upgrades.mudb_RandomItemDraw(19.5e-11), 162);  // a = 9
    EXPECT_TRUE(upgrades.mudb_IsEachRateItem(162));
    // Item 160 exists in the item box but has no row in the rate table, so being a known item is
    // not enough.
    EXPECT_FALSE(upgrades.mudb_IsEachRateItem(160));
    EXPECT_FALSE(upgrades.mudb_IsEachRateItem(0xFFFF));
}

TEST_F(MoverData, UpgradeTablesThatCannotServeStopTheStart) {
    Items();
    struct Case {
        const char* line;
        std::vector<RareMoverEachRate> each;
        size_t grades, effects;
    } cases[] = {
        {"RareMoverSubRate Need Default Grade", {}, 0, 0},
        {"Grade is Not Match.(RareMoverSubRate.orv and MoverUpgradeEffect.orv)", {}, 2, 1},
        {"RareMoverEachRate Invalid Item Index", {Each("Nothing", 1)}, 1, 1},
        // The draw takes a remainder by the total weight.
        {"RareMoverEachRate.orv : total weight 0", {Each("Hay", 0), Each("Gem", 0)}, 1, 1},
    };
    for (const Case& c : cases) {
        Upgrades(c.each, c.grades, c.effects);
        EXPECT_FALSE(upgrades.mudb_Load()) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
        // After a failed load a draw still has a defined answer, the no-item value 0xFFFF.
        EXPECT_EQ(upgrades.mudb_RandomItem(), 0xFFFF) << c.line;
    }
    // No listed items at all is a world without rare items.
    Upgrades({}, 1, 1);
    EXPECT_TRUE(upgrades.mudb_Load());
    // An empty list also has a total weight of 0, yet it loads, unlike listed rows that all weigh
    // 0. The draw then has to answer 0xFFFF without taking a remainder.
    EXPECT_EQ(upgrades.mudb_RandomItemDraw(0.7), 0xFFFF);
}

} // namespace
