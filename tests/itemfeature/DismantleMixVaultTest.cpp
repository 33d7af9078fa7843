// Dismantling's yields and product portions, the mix table's names, and the
// mystery vault's post-load checks and draws, over the sample item table
// (HPPotion stacks to 99, Arrow to 999, IronSword is a weapon).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "itemfeature/ItemDismantle.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/ItemMix.h"
#include "itemfeature/MysteryVault.h"
#include "itemfeature/UsedItemEffect.h"

namespace {

using namespace item_dismantle;

// Runs dismantling, item mixing and the mystery vault by direct calls, with no player or packet
// involved. The dismantle tests hand built rows and cell layouts to the functions and compare
// codes and portions. The mix and vault tests write rows with a table writer and load them through
// the global tables, so the step after loading gives the verdict. Names are resolved through the
// global item box, which therefore has to be loaded before vault rows or mix products are tried.
// The draw tests skip loading and pass rows, scripted rolls and item ids straight to the draw.
TEST(DismantleYield, EachGroupAndGradeHasItsColumn) {
    ItemDismantle row{};
    // Every column holds 100 plus its own index, so a yield read back tells which column was read.
    // Five grades make a group: a weapon of grade 2 is column 15 + 1 = 16 and yields 116.
    for (uint32_t k = 0; k < 25; ++k) {
        const uint32_t v = 100 + k;
        // The columns start at byte 2 of the row, and a byte copy puts them there without needing
        // any alignment.
        std::memcpy(row.raw + 2 + 4 * k, &v, 4);
    }
    struct Case {
        int32_t itemClass;
        uint32_t grade, yield;
    } const cases[] = {
        {6, 1, 100}, {6, 5, 104},  // armour
        {8, 1, 105}, {7, 1, 110},  // boots, shields
        {5, 2, 116},               // a weapon of grade 2
        {4, 5, 124},               // amulets, the last column
        {38, 1, 0},  {9, 1, 0},    // a bracelet and furniture have none
        {5, 0, 0},   {5, 6, 0},    // grades outside 1-5
    };
    for (const Case& c : cases) EXPECT_EQ(DismantleYield(row, c.itemClass, c.grade), c.yield) << c.itemClass << "/" << c.grade;
    // The level byte: jewels at 8, weapons and armour at 0; a bracelet
    // passes this step (it is refused by its item class later).
    EXPECT_EQ(UpgradeLevelByte(38), 8);
    EXPECT_EQ(UpgradeLevelByte(4), 8);
    EXPECT_EQ(UpgradeLevelByte(7), 0);
    // Zero is a real position, so a class with no level byte has to answer -1 instead.
    EXPECT_EQ(UpgradeLevelByte(9), -1);
}

// Turns a layout string into cells, the character's position being the slot number. One digit per
// stack limits the counts to 0-9, which is why the cases use small stack limits.
std::vector<ProductCellView> Cells(const std::string& layout) {
    // '.' empty, 'x' another item, 'L' locked empty, a digit a product stack of that count.
    std::vector<ProductCellView> cells;
    for (char c : layout) {
        ProductCellView v;
        v.locked = c == 'L';
        // A locked cell is marked empty as well, so a placement that looked at emptiness alone
        // would put a portion into it and fail the "L.x" case.
        v.empty = c == '.' || c == 'L';
        v.holdsProduct = c >= '0' && c <= '9';
        v.lot = v.holdsProduct ? uint32_t(c - '0') : 0;
        cells.push_back(v);
    }
    return cells;
}

// The four fields of a portion that the cases compare. The defaulted comparison lets whole vectors
// be checked at once, the order of the portions included.
struct Placed {
    uint16_t slot;
    uint32_t added;
    bool isNew;
    uint32_t newLot;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> Of(const std::vector<ProductPortion>& portions) {
    std::vector<Placed> out;
    for (const ProductPortion& p : portions) out.push_back({p.slot, p.added, p.isNew, p.newLot});
    return out;
}

// Full portions take empty cells first, and the remainder then looks for a stack it fits on whole.
// With ".5..", 25 by 10 puts 10 into slots 0 and 2, and the last 5 brings the stack in slot 1 to
// 10. A stack of 6 would reach 11, so there the 5 opens a new cell. When only part of the yield
// has room, nothing is placed.
TEST(DismantlePortions, WholePortionsGoOntoStacksOnlyWhenTheyFit) {
    struct Case {
        const char* what;
        std::string cells;
        uint32_t yield, greatest;
        uint16_t code;
        std::vector<Placed> placed;
    } const cases[] = {
        {"25 by 10", "....", 25, 10, kDone, {{0, 10, true, 10}, {1, 10, true, 10}, {2, 5, true, 5}}},
        {"the rest tops up a stack of 5", ".5..", 25, 10, kDone, {{0, 10, true, 10}, {2, 10, true, 10}, {1, 5, false, 10}}},
        {"a stack of 6 cannot take 5", "6...", 5, 10, kDone, {{1, 5, true, 5}}},
        {"the stack takes the rest", "1x..", 4, 3, kDone, {{2, 3, true, 3}, {0, 1, false, 2}}},
        {"locked cells are passed", "L.x", 3, 10, kDone, {{1, 3, true, 3}}},
        {"no room", "xxL", 3, 10, kNoRoom, {}},
        {"room for part only", "x.x", 25, 10, kNoRoom, {}},
        {"a product that stacks to nothing", "....", 3, 0, kNoProduct, {}},
    };
    for (const Case& c : cases) {
        std::vector<ProductPortion> out;
        EXPECT_EQ(PlacePortions(Cells(c.cells), c.yield, c.greatest, &out), c.code) << c.what;
        EXPECT_EQ(Of(out), c.placed) << c.what;
    }
}

TEST(DismantlePortions, AYieldBeyondSixtyFourPortionsIsRefusedWhole) {
    // A hundred free cells have room for 65 portions of one, so the refusal below can come only
    // from the limit on portions.
    const std::vector<ProductCellView> cells(100);
    std::vector<ProductPortion> out;
    EXPECT_EQ(PlacePortions(cells, 64, 1, &out), kDone);
    EXPECT_EQ(out.size(), 64u);
    // The vector still holds the 64 portions of the call before, so finding it empty afterwards
    // shows that a refusal clears it.
    EXPECT_EQ(PlacePortions(cells, 65, 1, &out), kNoRoom);
    EXPECT_TRUE(out.empty());
}

// The item name is the key and the product name the answer, so a product cannot be looked up. A
// repeated key is found when the index is built, after the bytes themselves have loaded.
TEST(ItemMixTable, ARepeatedNameFailsAndLookupsGoByName) {
    auto load = [](const std::vector<std::pair<const char*, const char*>>& rows) {
        BinaryTableWriter out = BinaryTableWriter::For<ItemMix>();
        for (const auto& [item, product] : rows) {
            ItemMix r{};
            // The row starts zeroed and 31 characters at most go into each 32-byte name, so a
            // terminator remains. The item's name is at byte 0 and the product's at byte 32.
            std::strncpy(reinterpret_cast<char*>(r.raw), item, 31);
            std::strncpy(reinterpret_cast<char*>(r.raw + 32), product, 31);
            out.btw_AddRow(r);
        }
        const std::vector<uint8_t> bytes = out.btw_Bytes();
        EXPECT_TRUE(gItemMixData.dr_LoadBytes("ItemMix.orv", bytes.data(), bytes.size()));
        return ItemMixData_Build();
    };
    ASSERT_TRUE(load({{"IronSword", "TrainingSword"}, {"SilverRing", "GoldRing"}}));
    EXPECT_STREQ(ItemMixData_Find("SilverRing"), "GoldRing");
    EXPECT_EQ(ItemMixData_Find("TrainingSword"), nullptr);
    EXPECT_EQ(ItemMixData_Find(nullptr), nullptr);
    EXPECT_FALSE(load({{"IronSword", "TrainingSword"}, {"IronSword", "GoldRing"}}));
    // The first of the two rows is not found either: a failed build leaves no half-filled index
    // behind.
    EXPECT_EQ(ItemMixData_Find("IronSword"), nullptr);
    // The table is global, so it is freed and the index built again over nothing; otherwise later
    // tests could still find these names.
    gItemMixData.dr_Free();
    ItemMixData_Build();
}

// A capsule product would come from the capsule maker, which consumes
// nothing of the mix: it is refused, as are unknown products.
TEST(ItemMixProduct, ACapsuleOrAnUnknownProductIsNotMade) {
    databox_test::TestWorld world;
    ASSERT_TRUE(world.Write());
    // A null return means the box loaded. The products below are looked up in it by name, so it
    // comes before the mix table.
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
    BinaryTableWriter out = BinaryTableWriter::For<ItemMix>();
    for (const auto& [item, product] : {std::pair{"IronSword", "LuckyCapsule"}, std::pair{"SilverRing", "NoSuchThing"}}) {
        ItemMix r{};
        std::strncpy(reinterpret_cast<char*>(r.raw), item, 31);
        std::strncpy(reinterpret_cast<char*>(r.raw + 32), product, 31);
        out.btw_AddRow(r);
    }
    const std::vector<uint8_t> bytes = out.btw_Bytes();
    ASSERT_TRUE(gItemMixData.dr_LoadBytes("ItemMix.orv", bytes.data(), bytes.size()));
    ASSERT_TRUE(ItemMixData_Build());
    ItemRecord made;
    // The two codes keep the cases apart: a product that exists but may not be made gives
    // kCannotMake, a product name that resolves to nothing gives kBadItem. An item without a mix
    // row, such as HPPotion, gives kBadItem too.
    EXPECT_EQ(item_mix::MakeMixProduct(g_ItemDataBox.idb_IndexFromName("IronSword"), &made), item_mix::kCannotMake);
    EXPECT_EQ(item_mix::MakeMixProduct(g_ItemDataBox.idb_IndexFromName("SilverRing"), &made), item_mix::kBadItem);
    EXPECT_EQ(item_mix::MakeMixProduct(g_ItemDataBox.idb_IndexFromName("HPPotion"), &made), item_mix::kBadItem);
    gItemMixData.dr_Free();
    ItemMixData_Build();
}

// Builds one vault row. Rates count in thousandths, "-" as the item makes a blank row, and group 0
// marks a row that stands alone instead of sharing its group's 1000.
MysteryVaultServer VaultRow(const char* box, const char* item, uint8_t lot, uint16_t rate, uint8_t group,
                            uint32_t classType = 6) {
    MysteryVaultServer r{};
    std::strncpy(r.GroupItemID, box, 31);
    r.ClassType = classType;
    std::strncpy(r.MakeItemID, item, 31);
    r.Lot = lot;
    r.Rate = rate;
    r.RateGroup = group;
    return r;
}

// Gives the vault tests a loaded item box and an effect list of matching size before any vault row
// is loaded. Load sends rows through a real file in the test world and returns the table's own
// verdict.
class VaultTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        // The list is sized by the item box's entry count, so this has to follow the load above.
        UseEffect::g_UsedItemEffect.uie_Reset(g_ItemDataBox.idb_GetEntryCount());
    }
    bool Load(const std::vector<MysteryVaultServer>& rows) {
        BinaryTableWriter out = BinaryTableWriter::For<MysteryVaultServer>();
        for (const MysteryVaultServer& r : rows) out.btw_AddRow(r);
        const std::string path = world.Path("MysteryVaultServer.orv");
        // The write is expected to succeed in every case, so a false result from Load speaks for
        // the table's checks and not for the file.
        EXPECT_TRUE(out.btw_Write(path));
        return MysteryVaultTable::Load(path.c_str());
    }
    databox_test::TestWorld world;
};

// Rates are summed within a group and a shortage is noticed when another group begins. So 600 +
// 400 loads, 999 followed by a group 0 row fails, and 900 + 101 = 1001 is over. A last group of 10
// has no successor and loads.
TEST_F(VaultTable, TheLoadChecksGroupsItemsAndLots) {
    struct Case {
        const char* what;
        std::vector<MysteryVaultServer> rows;
        const char* line;  // null: loads
    } const cases[] = {
        {"a full group and a single row",
         {VaultRow("TreasureChest", "HPPotion", 3, 600, 1), VaultRow("TreasureChest", "-", 0, 400, 1),
          VaultRow("TreasureChest", "Arrow", 5, 0, 0)},
         nullptr},
        {"a group short of 1000 before another", {VaultRow("TreasureChest", "HPPotion", 3, 999, 1),
                                                  VaultRow("TreasureChest", "Arrow", 5, 10, 0)},
         "Group Rate Shortage"},
        {"the last group is not checked", {VaultRow("TreasureChest", "HPPotion", 3, 10, 2)}, nullptr},
        {"a group over 1000", {VaultRow("TreasureChest", "HPPotion", 3, 900, 1), VaultRow("TreasureChest", "-", 0, 101, 1)},
         "Group Rate Over"},
        {"more than the item stacks", {VaultRow("TreasureChest", "HPPotion", 100, 10, 0)}, "Maxlot Over"},
        {"an unknown item", {VaultRow("TreasureChest", "NoSuchThing", 1, 10, 0)}, "Invalid Make ItemId"},
        {"an unknown box", {VaultRow("NoSuchBox", "HPPotion", 1, 10, 0)}, "Invalid Group ItemId"},
    };
    for (const Case& c : cases) {
        // The log grows from case to case. Only the text added by this load is searched, or a line
        // from an earlier case could satisfy a later one.
        const size_t before = world.FailureLog().size();
        EXPECT_EQ(Load(c.rows), c.line == nullptr) << c.what;
        const std::string lines = world.FailureLog().substr(before);
        if (c.line != nullptr) {
            EXPECT_NE(lines.find(c.line), std::string::npos) << c.what << "\n" << lines;
        }
    }
}

TEST_F(VaultTable, EveryBoxIsUsableAndOnlyItemRowsAreOutcomes) {
    ASSERT_TRUE(Load({VaultRow("TreasureChest", "HPPotion", 3, 600, 1), VaultRow("TreasureChest", "-", 0, 400, 1),
                      VaultRow("ChestCard", "-", 0, 500, 0)}));
    const uint16_t chest = g_ItemDataBox.idb_IndexFromName("TreasureChest");
    const uint16_t card = g_ItemDataBox.idb_IndexFromName("ChestCard");
    const MysteryVaultTable* table = MysteryVaultTable::GetTable();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->mvt_Outcomes(chest), nullptr);
    // The blank row of 400 counts towards the group's 1000 but is not kept as an outcome, which
    // leaves HPPotion alone.
    EXPECT_EQ(table->mvt_Outcomes(chest)->size(), 1u);
    EXPECT_EQ(table->mvt_Outcomes(card), nullptr);  // all blank: opens to 1828
    // Both boxes get the same effect object, so a box can be used even when it has no outcome to
    // give.
    EXPECT_EQ(UseEffect::g_UsedItemEffect.uie_GetEntry(chest).effect, &UseEffect::MysteryBolt());
    EXPECT_EQ(UseEffect::g_UsedItemEffect.uie_GetEntry(card).effect, &UseEffect::MysteryBolt());
    EXPECT_FALSE(MysteryVaultTable::IsCheckClassType(7, 1));
    EXPECT_NE(world.FailureLog().find("MysteryVaultTable::IsCheckClassType Not Define Type"), std::string::npos);
}

// Draws on scripted rolls; a row of id 0 is one whose class does not pass.
std::vector<uint16_t> Draw(const std::vector<MysteryVaultServer>& rows, std::deque<uint32_t> rolls,
                           const std::vector<uint16_t>& ids, size_t* rollsLeft = nullptr) {
    std::vector<const MysteryVaultServer*> pointers;
    for (const MysteryVaultServer& r : rows) pointers.push_back(&r);
    // Hands out the scripted rolls in order. Once they run out it answers 999, the top roll,
    // instead of reading from an empty queue.
    auto roll = [&] {
        if (rolls.empty()) return uint32_t(999);
        const uint32_t r = rolls.front();
        rolls.pop_front();
        return r;
    };
    auto yields = [&](const MysteryVaultServer& row) {
        // The row's index is recovered from its address, which works because the pointers passed
        // to the draw refer to the elements of rows itself.
        const uint16_t id = ids[size_t(&row - rows.data())];
        return id == 0 ? ItemDataBox::kNoItem : id;
    };
    std::vector<uint16_t> out;
    for (const MysteryBoltTable::VaultResult& r : MysteryBoltTable::DrawOutcomes(pointers, roll, yields))
        out.push_back(r.itemID);
    if (rollsLeft != nullptr) *rollsLeft = rolls.size();
    return out;
}

// A roll is compared with the running sum of its group and wins when it is not above it. For 700
// and 300 the sums are 700 and 1000, so 700 gives the first row and 701 the second. The same
// comparison lets a single row of rate 0 win on a roll of 0. If the row that was hit has no item
// for the class, the group gives nothing and does not pass on to its next row.
TEST(VaultDraw, GroupsGiveAtMostOneAndSingleRowsTheirOwnChance) {
    const std::vector<MysteryVaultServer> full = {VaultRow("B", "A", 1, 700, 1), VaultRow("B", "B", 1, 300, 1)};
    struct Case {
        const char* what;
        const std::vector<MysteryVaultServer>* rows;
        std::vector<uint16_t> ids;
        std::deque<uint32_t> rolls;
        std::vector<uint16_t> drawn;
    };
    const std::vector<MysteryVaultServer> sixHundred = {VaultRow("B", "A", 1, 600, 1)};  // the blank 400 is not indexed
    const std::vector<MysteryVaultServer> single = {VaultRow("B", "A", 1, 0, 0), VaultRow("B", "B", 1, 499, 0)};
    const Case cases[] = {
        {"a full group, low roll", &full, {1, 2}, {0}, {1}},
        {"a full group, at the first sum", &full, {1, 2}, {700}, {1}},
        {"a full group, past it", &full, {1, 2}, {701}, {2}},
        {"a full group, top roll", &full, {1, 2}, {999}, {2}},
        {"600 beside a blank: 600 yields", &sixHundred, {1}, {600}, {1}},
        {"600 beside a blank: 601 does not", &sixHundred, {1}, {601}, {}},
        {"rate 0 on a roll of 0", &single, {1, 2}, {0, 999}, {1}},
        {"each single row rolls", &single, {1, 2}, {1, 499}, {2}},
        {"another line's row closes its group", &full, {0, 2}, {100}, {}},
    };
    for (const Case& c : cases) {
        size_t left = 0;
        EXPECT_EQ(Draw(*c.rows, c.rolls, c.ids, &left), c.drawn) << c.what;
        EXPECT_EQ(left, 0u) << c.what << ": fewer rolls than scripted";
    }
}

TEST(VaultDraw, AGroupRollsOnceAndTheNextGroupRollsAgain) {
    const std::vector<MysteryVaultServer> rows = {VaultRow("B", "A", 1, 500, 1), VaultRow("B", "B", 1, 500, 1),
                                                  VaultRow("B", "C", 1, 1000, 2)};
    size_t left = 0;
    // 800 is past the first sum of 500 and within 1000, so the second row wins; 5 then serves
    // group 2, and 7 stays unused.
    EXPECT_EQ(Draw(rows, {800, 5, 7}, {1, 2, 3}, &left), (std::vector<uint16_t>{2, 3}));
    EXPECT_EQ(left, 1u);  // two rolls: one per group
}

} // namespace
