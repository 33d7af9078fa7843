// Item groups: decks filed from the item server rows, dealt by name with a
// class mask; the limits of the group table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomCrt.h"
#include "item/ItemAttribute.h"
#include "item/ItemGroupClassifier.h"
#include "item/UseClassTypeInfo.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace {

using databox_test::TestWorld;

constexpr uint32_t kFighter = 1u << 1, kArcher = 1u << 11;

class ItemGroups : public ::testing::Test {
protected:
    // The order is fixed: the rules go into the world before it is written, the use-class rows are
    // put beside it, and the groups are filed last because they come from the loaded item rows.
    void SetUp() override {
        worldgen::AddItemRules(w.world);
        // A group of one: the potion of the special names that comes first.
        worldgen::item_rules::SetItemRules(w.world, 110, 0, 1, "Extenders", "");
        ASSERT_TRUE(w.Write());
        ASSERT_TRUE(worldgen::DataBoxWorld::Put(std::filesystem::path(w.Root()), worldgen::item_rules::UseClassRows()));
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
        ASSERT_TRUE(g_UseClassTypeInfo.ucti_TryLoad(w.Path("UseClassTypeInfo.orv").c_str()));
        ASSERT_EQ(groups.igc_TryLoad(), nullptr);
    }
    TestWorld w;
    ItemGroupClassifier groups;
};

TEST_F(ItemGroups, GroupsAreFiledFromBothColumns) {
    // Swords, Weapons, Bows, Extenders.
    EXPECT_EQ(groups.igc_GroupCount(), 4u);
    // Forty draws give each of the four members a chance to turn up; comparing whole sets catches
    // a missing member as well as a foreign one.
    std::set<uint16_t> weapons;
    for (int i = 0; i < 40; ++i) weapons.insert(groups.igc_Getitem("Weapons", kFighter | kArcher));
    EXPECT_EQ(weapons, (std::set<uint16_t>{101, 102, 104, 105}));
}

TEST_F(ItemGroups, DealsOnlyWhatTheClassMaskMayUse) {
    for (int i = 0; i < 20; ++i) {
        uint16_t id = groups.igc_Getitem("Weapons", kArcher);
        EXPECT_TRUE(id == 102 || id == 105) << id;
    }
    // No member matches: 0xFFFF after one round; the deck keeps its cards.
    const CardDeck* swords = groups.igc_Deck(0);
    ASSERT_NE(swords, nullptr);
    // The count is taken before the failed deal, so cards looked at and rejected must be back in
    // the deck afterwards.
    const int cards = swords->l_Count();
    EXPECT_EQ(groups.igc_Getitem("Swords", kArcher), 0xFFFF);
    EXPECT_EQ(swords->l_Count(), cards);
    // A group of one always deals it.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(groups.igc_Getitem("Extenders", kFighter), 110);
}

TEST_F(ItemGroups, AnIndexNameIsItsItemWhateverTheMaskAndUnknownNamesAreNone) {
    EXPECT_EQ(groups.igc_Getitem("ShortSword", 0), 101);
    EXPECT_EQ(groups.igc_Getitem("NoSuchGroup", kFighter), 0xFFFF);
    EXPECT_EQ(groups.igc_Getitem(nullptr, kFighter), 0xFFFF);
    // Unknown and null names are ordinary misses and leave no log line.
    EXPECT_EQ(w.FailureLog().find("ItemGroupClassifier"), std::string::npos) << w.FailureLog();
}

TEST_F(ItemGroups, TheThousandAndFirstGroupStopsTheLoad) {
    ItemGroupClassifier many;
    // The same item goes into a thousand groups, which is allowed; the limit counts group names,
    // not items.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(many.igc_Store(101, ("G" + std::to_string(i)).c_str()), nullptr) << i;
    EXPECT_EQ(many.igc_Store(101, "G5"), nullptr);  // an existing group still takes items
    EXPECT_STREQ(many.igc_Store(101, "OneTooMany"), "ItemGroupClassifier::igc_Store");
    EXPECT_NE(w.FailureLog().find("ItemGroupClassifier::igc_Load : Too many groups[1000]"), std::string::npos);
    // The table is full here, so the null answers and the unchanged 1000 show that a name starting
    // with a dash and an empty name file no group.
    EXPECT_EQ(many.igc_Store(101, "-dash"), nullptr);
    EXPECT_EQ(many.igc_Store(101, ""), nullptr);
    EXPECT_EQ(many.igc_GroupCount(), 1000u);
}

TEST_F(ItemGroups, OnlyARealEndDateIsAChargedItemInUse) {
    const ItemAttributeClass& action = ItemAttributeClassContainer::Get()[68];
    struct Case {
        uint32_t date;
        bool charged;
    } cases[] = {{0, false}, {0x76BBECFF, false}, {0x00010A1A, true}, {0x000000FE, true}};
    for (const Case& c : cases) {
        ItemInventoryCell cell;
        ItemRecord r;
        r.ir_RegNo = 1;
        r.ir_ItemID = 68;
        // The date lies little-endian in the first four bytes: 0x00010A1A becomes 1A 0A 01 00.
        // Zero and 0x76BBECFF both count as no end date.
        for (int i = 0; i < 4; ++i) r.ir_Attr[i] = uint8_t(c.date >> (8 * i));
        cell.iic_Store(r);
        EXPECT_EQ(ItemGroupClassifier::igc_ChargedDuringUse(action, cell), c.charged) << std::hex << c.date;
    }
    // A kind without an end date never is.
    ItemInventoryCell arrow;
    ItemRecord r;
    r.ir_ItemID = 41;
    // A nonzero byte where a dated kind has its date; the arrow's kind, not the bytes, decides.
    r.ir_Attr[0] = 26;
    arrow.iic_Store(r);
    EXPECT_FALSE(ItemGroupClassifier::igc_ChargedDuringUse(*arrow.iic_Kind, arrow));
}

} // namespace
