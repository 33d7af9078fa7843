// Treasure containers and capsule rewards over the sample item table: the
// container file's stops (a bad total, a lowest above the highest, the 33rd
// card), the content walk, the count and upgrade ranges; the capsule draw's
// running sums, its rates of 0 and the gap past its last sum; the capsule's
// minute of expiry; and the bounds of the database's chest and capsule
// answers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/PackedDate.h"
#include "itemfeature/CLCReward.h"
#include "itemfeature/ChestOpen.h"
#include "itemfeature/ContainerMake.h"
#include "itemfeature/MagicContainer.h"
#include "itemfeature/UsedItemEffect.h"
#include "tools/worldgen/ChestRows.h"

namespace {

namespace cs = worldgen::chestsample;

// The type row, the name row and the values written by Container() have to keep the same column
// order, six tab-separated fields each.
const std::string kContainerHead =
    "#table\tContainer\n#columntype\tword\tword\tstring[32]\tword\tword\tstring[32]\n"
    "#columnname\tNumber\tContentIndex\tItemID\tLowest\tHighest\tDummyCard\n";
// Eight columns, in the order that Content() writes them.
const std::string kContentHead =
    "#table\tContent\n#columntype\tdwrd\tword\tstring[32]\tword\tbyte\tbyte\tdwrd\tword\n"
    "#columnname\tNumber\tIndex\tItemName\tLot\tLowUpgrade\tHighUpgrade\tRate\tCheck\n";

// Writes one container record. The index ties it to the content rows carrying the same index, and
// a card of "-" stands for no card.
std::string Container(int index, const char* chest, int lowest, int highest, const char* card) {
    return "#record\t0\t" + std::to_string(index) + "\t" + chest + "\t" + std::to_string(lowest) + "\t" +
           std::to_string(highest) + "\t" + card + "\n";
}
// Writes one content record with a lot of 1 and no upgrade range. The last column has to repeat
// the first, so it defaults to the number; passing a check value is how a test breaks that rule.
std::string Content(int number, int index, const char* item, uint32_t rate, int check = -1) {
    return "#record\t" + std::to_string(number) + "\t" + std::to_string(index) + "\t" + item + "\t1\t0\t0\t" +
           std::to_string(rate) + "\t" + std::to_string(check < 0 ? number : check) + "\n";
}

// Feeds container tables written as text through the script reader into a MagicContainer. The item
// table is loaded first because chests, cards and contents are given by item name.
class ChestTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        // Resets the use registry for the loaded item count, so it has to follow the item load and
        // come before a container registers its chest and card.
        UseEffect::g_UsedItemEffect.uie_Reset(g_ItemDataBox.idb_GetEntryCount());
    }
    // Joins both tables into one script, reads it and applies it. False can mean a script that
    // would not parse as well as a refused record, so a test that cares about the reason looks at
    // the failure log.
    bool Apply(const std::string& containers, const std::string& contents) {
        const std::string text = kContainerHead + containers + kContentHead + contents + "#end\n";
        // The script object is shared by repeated calls, so the previous text has to go first.
        doc.ss_Clear();
        if (!doc.ss_ReadBytes("TreasureReward.txt", text.data(), text.size())) return false;
        return mc.mc_Apply(doc);
    }
    databox_test::TestWorld world;
    OrvelScript doc;
    MagicContainer mc;
};

TEST_F(ChestTables, AContainerRegistersTheChestAndItsCard) {
    // The three rates add up to exactly 1,000,000, which the load demands of each container.
    ASSERT_TRUE(Apply(Container(0, "TreasureChest", 2, 4, "ChestCard"),
                      Content(1, 0, "HPPotion", 500000) + Content(2, 0, "Arrow", 300000) +
                          Content(3, 0, "IronSword", 200000)))
        << world.FailureLog();
    const MagicContainer::Container* c = mc.mc_Find(cs::kChest);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->contents.size(), 3u);
    // The card leads to its chest, but the chest is no card itself and gives kNone.
    EXPECT_EQ(mc.mc_CardTarget(cs::kCard), cs::kChest);
    EXPECT_EQ(mc.mc_CardTarget(cs::kChest), MagicContainer::kNone);
    EXPECT_EQ(UseEffect::g_UsedItemEffect.uie_GetEntry(cs::kChest).effect, &UseEffect::Chest());
    EXPECT_EQ(UseEffect::g_UsedItemEffect.uie_GetEntry(cs::kCard).effect, &UseEffect::SkillDummy2Real());
}

TEST_F(ChestTables, BadRecordsStopTheLoad) {
    struct Case {
        const char* what;
        std::string containers, contents;
        bool loads;
    };
    // A valid set of contents, so that a case using it can fail only on its container line.
    const std::string three = Content(1, 0, "HPPotion", 500000) + Content(2, 0, "Arrow", 300000) +
                              Content(3, 0, "IronSword", 200000);
    // The short total is 500,000 + 299,999 = 799,999. The row with index 1 adds nothing to
    // container 0, whose total stays right. Loads that succeed come after refused ones on the same
    // object, so a failure must not block the next load.
    const Case cases[] = {
        {"rates to a million", Container(0, "TreasureChest", 2, 4, "-"), three, true},
        {"a total short of a million", Container(0, "TreasureChest", 2, 4, "-"),
         Content(1, 0, "HPPotion", 500000) + Content(2, 0, "Arrow", 299999), false},
        {"another index's rows are not its own", Container(0, "TreasureChest", 2, 4, "-"),
         three + Content(4, 1, "Arrow", 5), true},
        {"a check number unlike the first column", Container(0, "TreasureChest", 2, 4, "-"),
         Content(1, 0, "HPPotion", 1000000, 9), false},
        {"an unknown content", Container(0, "TreasureChest", 2, 4, "-"), Content(1, 0, "NoSuchThing", 1000000), false},
        {"an unknown chest", Container(0, "NoSuchChest", 2, 4, "-"), three, false},
        {"an unknown card", Container(0, "TreasureChest", 2, 4, "NoSuchCard"), three, false},
        {"highest 8", Container(0, "TreasureChest", 2, 8, "-"), three, false},
        {"highest 7", Container(0, "TreasureChest", 2, 7, "-"), three, true},
        {"lowest above highest", Container(0, "TreasureChest", 4, 2, "-"), three, false},
        {"no container", "", three, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(c.containers, c.contents), c.loads) << c.what;
}

// Each of the 33 containers has one content row with the full rate of 1,000,000, so nothing but
// the number of cards can stop the load. Only two different cards take turns, which shows that the
// limit counts entries and not distinct items.
TEST_F(ChestTables, TheThirtyThirdCardStops) {
    std::string containers, contents;
    for (int i = 0; i < 33; ++i) {
        containers += Container(i, "TreasureChest", 1, 1, i % 2 ? "ChestCard" : "Pebble");
        contents += Content(i + 1, i, "HPPotion", 1000000);
    }
    EXPECT_FALSE(Apply(containers, contents));
    // Apply() returns the same false for other failures, so the message is checked too.
    EXPECT_NE(world.FailureLog().find("Too many item map"), std::string::npos) << world.FailureLog();
}

TEST(ChestDraws, ContentsByRateCountsAndUpgrades) {
    MagicContainer::Container c;
    for (uint32_t rate : {500000u, 300000u, 200000u}) c.contents.push_back({0, 1, 0, 0, rate});
    // The running sums are 500,000, 800,000 and 1,000,000, and the first sum not below the draw
    // wins: 500,000 still picks content 0 and 500,001 picks content 1.
    const std::pair<uint32_t, int> draws[] = {{0, 0}, {500000, 0}, {500001, 1}, {800000, 1}, {800001, 2}, {999999, 2}};
    for (const auto& [draw, pick] : draws) EXPECT_EQ(MagicContainer::mc_PickContent(c, draw), pick) << draw;
    // Without the last content the sums end at 800,000, so a draw of 900,000 finds nothing and
    // gives -1.
    c.contents.pop_back();
    EXPECT_EQ(MagicContainer::mc_PickContent(c, 900000), -1);

    std::set<int> counts, upgrades;
    // Many draws are collected so that every possible value turns up and the sets show the exact
    // ranges.
    for (int i = 0; i < 2000; ++i) {
        counts.insert(container_make::ContentCount(2, 4));
        upgrades.insert(container_make::ContentUpgrade(3, 6));
    }
    // The count takes in both ends, while the upgrade below leaves out its upper end: 3 to 6 gives
    // 3, 4 and 5.
    EXPECT_EQ(counts, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(upgrades, (std::set<int>{3, 4, 5}));
    // An empty or reversed range gives the lower value back instead of drawing from it.
    EXPECT_EQ(container_make::ContentUpgrade(7, 7), 7);
    EXPECT_EQ(container_make::ContentUpgrade(7, 2), 7);
}

// Packs a group row into 9 bytes: capsule at 0, group at 4 and rate at 5. The rate is not aligned
// there, hence the memcpy.
std::vector<uint8_t> GroupRow(uint32_t capsule, uint8_t group, uint32_t rate) {
    std::vector<uint8_t> r(9);
    std::memcpy(r.data(), &capsule, 4);
    r[4] = group;
    std::memcpy(r.data() + 5, &rate, 4);
    return r;
}
// Packs a reward row into 34 bytes, with the group at 0 and the item name from byte 1. The zero
// fill terminates the name, which has to stay short of byte 33.
std::vector<uint8_t> RewardRow(uint8_t group, const char* item) {
    std::vector<uint8_t> r(34, 0);
    r[0] = group;
    std::memcpy(r.data() + 1, item, std::strlen(item));
    r[33] = 1;
    return r;
}

// A group's rate is a weight within its own capsule, turned into a share of a million and rounded
// down. Capsule 70 has three equal rows of 333,333, so its sums are 333,333, 666,666 and 999,999.
TEST(CapsuleRewards, RunningSumsZeroRatesAndTheGapPastTheLastSum) {
    std::vector<std::vector<uint8_t>> groups = {GroupRow(70, 1, 1), GroupRow(70, 2, 1), GroupRow(70, 3, 1),
                                                GroupRow(71, 4, 0), GroupRow(72, 5, 1), GroupRow(72, 5, 1),
                                                GroupRow(72, 5, 1), GroupRow(72, 5, 1), GroupRow(72, 5, 1),
                                                GroupRow(72, 6, 1), GroupRow(73, 7, 5)};
    std::vector<std::vector<uint8_t>> rewards = {RewardRow(1, "HPPotion"), RewardRow(3, "Arrow"), RewardRow(3, "Pebble")};
    // These pointers look into the vectors above, which must not change before the build has run.
    std::vector<const uint8_t*> g, r;
    for (const auto& x : groups) g.push_back(x.data());
    for (const auto& x : rewards) r.push_back(x.data());
    CLCReward c;
    c.clcr_Build(g, r);
    struct Case {
        uint32_t capsule, draw;
        int row;
    };
    // Row numbers count through the whole group list: capsule 70 has rows 0 to 2, 71 has row 3, 72
    // has rows 4 to 9 and 73 has row 10. Six equal shares of 166,666 end at 999,996, so the last
    // three draws of the million fall past the sum and go to row 9.
    const Case cases[] = {
        {70, 0, 0}, {70, 333333, 0}, {70, 333334, 1}, {70, 666666, 1}, {70, 999999, 2},
        {71, 5, -1},       // rates of 0: nothing to divide by
        {72, 999996, 9},   // six rows of 333... reach 999,996
        {72, 999999, 9},   // past it: the capsule's own last row, not capsule 73's
        {74, 1, -1},       // no row of its own
    };
    for (const Case& k : cases) EXPECT_EQ(c.clcr_PickRow(k.capsule, k.draw), k.row) << k.capsule << " " << k.draw;
    ASSERT_NE(c.clcr_Row(2), nullptr);
    // Row 2 is group 3, which two reward rows name; they keep the order in which they were given.
    EXPECT_EQ(c.clcr_Row(2)->rewards.size(), 2u);
    EXPECT_EQ(c.clcr_Row(2)->rewards[1].itemName, "Pebble");
    // A capsule whose rates are all 0 yields no reward, so a caller has to expect null.
    EXPECT_EQ(c.clcr_GetReward(71), nullptr);
}

// 1792 is the answer while the capsule may be used and 1830 the one once it has expired; the
// expiry minute itself still counts as usable.
TEST(CapsuleExpiry, UsableWithinItsOwnMinute) {
    const uint32_t expiry = PackedDateTime::pdt_Make(15, 6, 1, 10, 30).pdt_Value;
    EXPECT_EQ(chest_open::CapsuleDateCheck(expiry, PackedDateTime::pdt_Make(15, 6, 1, 10, 30).pdt_Value), 1792);
    // The day, hour and minute here are all higher than the expiry's, yet the date is earlier, so
    // the month has to weigh more than they do.
    EXPECT_EQ(chest_open::CapsuleDateCheck(expiry, PackedDateTime::pdt_Make(15, 5, 31, 23, 59).pdt_Value), 1792);
    EXPECT_EQ(chest_open::CapsuleDateCheck(expiry, PackedDateTime::pdt_Make(15, 6, 1, 10, 31).pdt_Value), 1830);
    // An expiry of 0 is refused, not taken as unlimited.
    EXPECT_EQ(chest_open::CapsuleDateCheck(0, PackedDateTime::pdt_Make(15, 6, 1, 10, 0).pdt_Value), 1830);
}

// 13/110 and 13/163 as the database might send them.
class ChestAnswers : public ChestTables {
protected:
    // The 21-byte head of a chest answer, with the number of records in its last byte.
    static std::string Head110(uint8_t count) {
        std::string b(21, '\0');
        b[20] = char(count);
        return b;
    }
    // Builds one record: a length byte, two zero bytes, the 8-byte key, the 2-byte item id and the
    // form. The length leaves itself out, so it is 12 plus the form, or 13 for a potion; passing a
    // length makes the record lie about its size.
    static std::string Record(uint16_t id, const std::string& form, int length = -1) {
        std::string r;
        r.push_back(char(length < 0 ? 12 + form.size() : size_t(length)));
        r += std::string(2, '\0') + std::string(8, '\x11');
        r.push_back(char(id & 0xFF));
        r.push_back(char(id >> 8));
        return r + form;
    }
    // Passes the real size of the body along, which is the bound that the reader has to hold
    // counts and lengths against.
    static bool Read(const std::string& b, std::vector<chest_open::ChestContent>* out) {
        return chest_open::ReadChestContents(reinterpret_cast<const NETCOMMAND*>(b.data()), int(b.size()), out);
    }
};

TEST_F(ChestAnswers, CountsAndLengthsStayInsideTheBody) {
    std::vector<chest_open::ChestContent> out;
    // One form byte is enough for a potion, whereas the arrow further down needs two.
    const std::string potion = Record(cs::kPotion, std::string(1, '\x05'));
    EXPECT_TRUE(Read(Head110(2) + potion + potion, &out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].item.ir_ItemID, cs::kPotion);
    struct Case {
        const char* what;
        std::string body;
    };
    // The false length of 40 claims more than the 13 bytes that follow, and 8 is below the 12 that
    // every record needs. The nine potions are complete records with a matching count, so only the
    // limit on contents can refuse them.
    const Case bad[] = {
        {"a count past the body", Head110(3) + potion + potion},
        {"a length past the body", Head110(1) + Record(cs::kPotion, "\x05", 40)},
        {"a length too short for the key and id", Head110(1) + Record(cs::kPotion, "", 8)},
        {"a form shorter than its kind", Head110(1) + Record(cs::kArrow, "\x05")},
        {"an unknown item", Head110(1) + Record(0x7FFF, "\x05")},
        {"more contents than a chest can name", Head110(9) + potion + potion + potion + potion + potion + potion +
                                                     potion + potion + potion},
    };
    for (const Case& c : bad) EXPECT_FALSE(Read(c.body, &out)) << c.what;

    // A capsule answer is a 20-byte head followed by the item. With the head alone there is
    // nothing to read.
    std::string capsule(20, '\0');
    ItemRecord inner;
    EXPECT_FALSE(chest_open::ReadCapsuleItem(reinterpret_cast<const NETCOMMAND*>(capsule.data()), 20, &inner));
    // Adds the key, the item id and only the first of the arrow's two form bytes, 31 bytes in all.
    // The id is given as a character list because its high byte is zero and would end a plain
    // literal.
    capsule += std::string(8, '\x22') + std::string{char(cs::kArrow), 0} + std::string("\x0a", 1);
    EXPECT_FALSE(chest_open::ReadCapsuleItem(reinterpret_cast<const NETCOMMAND*>(capsule.data()), int(capsule.size()), &inner));
    // The 32nd byte completes the form, and the same answer is now accepted.
    capsule.push_back('\0');
    ASSERT_TRUE(chest_open::ReadCapsuleItem(reinterpret_cast<const NETCOMMAND*>(capsule.data()), int(capsule.size()), &inner));
    EXPECT_EQ(inner.ir_ItemID, cs::kArrow);
}

} // namespace
