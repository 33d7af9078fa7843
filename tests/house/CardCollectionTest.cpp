// The card collection's rules without a server: the tables' lookups, the
// reward condition over the album's classes, the album's and bookmarks'
// changes, the world manager's records and the draw of a closed card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "house/CardCollection.h"
#include "house/CardOpen.h"
#include "house/CollectCardTables.h"

namespace {

using namespace CardCollection;

// A name of N or more characters fills the array without a closing zero; a shorter one is padded
// with zeros.
template <size_t N>
void Name(char (&to)[N], const char* name) {
    std::memset(to, 0, N);
    std::strncpy(to, name, N);
}

// The default group 1 is the one that the first "Slime" row of the tests leads to.
card::CollectCard Card(uint16_t id, const char* item, uint32_t cardClass, uint32_t group = 1) {
    card::CollectCard c{};
    c.cardID = id;
    Name(c.itemIndex, item);
    c.cardClass = cardClass;
    c.mobGroup = group;
    return c;
}

card::CollectCardMobGroup Group(const char* mob, uint32_t group) {
    card::CollectCardMobGroup g{};
    Name(g.mobIndex, mob);
    g.mobGroup = group;
    return g;
}

// Only the condition varies between rewards; the id and the prize are the same for all.
card::CollectCardReward Reward(uint32_t kind, uint16_t required) {
    card::CollectCardReward r{};
    r.rewardID = 1;
    r.conditionKind = kind;
    r.required = required;
    Name(r.itemIndex, "Prize");
    return r;
}

class CardTablesTest : public testing::Test {
protected:
    // The tables are global, so they are emptied here to keep rows from reaching the next test.
    void TearDown() override { g_CollectCardTables.cct_Set({}, {}, {}, {}, {}, {}); }
    // Cards 1..4 of classes 0..3, 7 of class 4, a gap at 5 and 6.
    static void Standard() {
        g_CollectCardTables.cct_Set(
            {Card(1, "CardA", 0), Card(2, "CardB", 1), Card(3, "CardC", 2), Card(4, "CardD", 3), Card(7, "CardE", 4)},
            {Group("Slime", 1), Group("Slime", 2), Group("Wolf", 3)}, {}, {}, {Reward(0, 1)}, {});
    }
    // Value and star are the same for every card, so albums built here differ in their card ids
    // alone.
    static CardCollectionAlbum AlbumOf(std::vector<uint16_t> cards) {
        CardCollectionAlbum a;
        for (uint16_t c : cards) a.cca_Regist(c, 100, 1);
        return a;
    }
};

TEST_F(CardTablesTest, LookupsFindTheFirstMatchAndLeaveGapsEmpty) {
    Standard();
    // Card 7 is the fifth row: the lookup goes by id, not by position.
    EXPECT_EQ(g_CollectCardTables.cct_Card(7)->cardClass, 4u);
    for (uint16_t gap : {0, 5, 6, 8, 0xFFFF}) EXPECT_EQ(g_CollectCardTables.cct_Card(gap), nullptr) << gap;
    EXPECT_EQ(g_CollectCardTables.cct_CardByItemIndex("CardC")->cardID, 3);
    EXPECT_EQ(g_CollectCardTables.cct_CardByItemIndex("Card"), nullptr);
    EXPECT_EQ(g_CollectCardTables.cct_MobGroup("Slime")->mobGroup, 1u);  // the first of two rows
    EXPECT_EQ(g_CollectCardTables.cct_MobGroup("Bat"), nullptr);
    // The cursor must start at 0; cct_NextCardOfGroup keeps its place in it between calls and ends
    // the walk with null.
    size_t pos = 0;
    std::vector<uint16_t> ofGroup;
    while (const card::CollectCard* c = g_CollectCardTables.cct_NextCardOfGroup(1, &pos)) ofGroup.push_back(c->cardID);
    EXPECT_EQ(ofGroup, (std::vector<uint16_t>{1, 2, 3, 4, 7}));
}

TEST_F(CardTablesTest, RewardConditionCountsTheAlbumByClass) {
    Standard();
    struct Case {
        uint32_t kind;
        uint16_t required;
        std::vector<uint16_t> album;
        bool met;
    } cases[] = {
        {0, 4, {1, 2, 3, 4}, true},  // every class counts for kind 0
        {0, 5, {1, 2, 3, 4, 7}, false},  // class 4 counts nowhere
        {0, 1, {9}, false},              // a card without a row neither
        {1, 1, {3}, false},              // class 2 only: no class-0 card
        {3, 1, {3}, true},
        {4, 1, {4}, true},
        {5, 100, {}, true},              // an unknown kind always holds
    };
    // Kinds 1, 3 and 4 count the class one below the kind. Card 3 has class 2, so it meets kind 3
    // but not kind 1.
    for (const Case& c : cases) {
        const CardCollectionAlbum album = AlbumOf(c.album);
        EXPECT_EQ(album.cca_IsRewardCondition(Reward(c.kind, c.required)), c.met) << c.kind << "/" << c.required;
    }
}

TEST(CardAlbum, ASecondCardOfAKindReplacesItsEntry) {
    CardCollectionAlbum album;
    album.cca_Regist(5, 100, 1);
    album.cca_Regist(6, 200, 2);
    // Card 5 keeps its place at index 0 and takes the new value and star; no third entry appears.
    album.cca_Regist(5, 300, 3);
    ASSERT_EQ(album.entries.size(), 2u);
    EXPECT_EQ(album.entries[0].value, 300u);
    EXPECT_EQ(album.entries[0].star, 3);
}

// A mark is a slot and a card id, and the id 0xFFFF clears the slot. Slots 1, 2, 3 become 2, 3, so
// an entry's index is not its slot number.
TEST(CardBookmarks, SetReplaceAndClearASlot) {
    CardCollectionBookmark marks;
    marks.ccb_Regist({1, 10});
    marks.ccb_Regist({2, 20});
    marks.ccb_Regist({3, 30});
    marks.ccb_Regist({2, 25});
    marks.ccb_Regist({1, 0xFFFF});  // the rest move up
    ASSERT_EQ(marks.entries.size(), 2u);
    EXPECT_EQ(marks.entries[0].slot, 2);
    EXPECT_EQ(marks.entries[0].cardID, 25);
    EXPECT_EQ(marks.entries[1].slot, 3);
}

TEST(CardRecords, EntriesMustLieInsideTheRecord) {
    // Head (8), character number, count, then 11-byte entries.
    std::vector<uint8_t> record(kRecordHead + 2 * 11, 0);
    // The count starts two bytes before the first entry.
    record[kRecordHead - 2] = 2;
    record[kRecordHead + 8] = 7;  // the first entry's card id
    CardCollectionAlbum album;
    ASSERT_TRUE(album.cca_Load(record.data(), int(record.size())));
    ASSERT_EQ(album.entries.size(), 2u);
    EXPECT_EQ(album.entries[0].cardID, 7);
    // Three entries need 33 bytes and the record holds 22. The failed load also drops the two
    // entries read before, so a caller is left with an empty album and not the old one.
    record[kRecordHead - 2] = 3;  // a count past the record keeps nothing
    EXPECT_FALSE(album.cca_Load(record.data(), int(record.size())));
    EXPECT_TRUE(album.entries.empty());
    // One byte short of the head is refused as well.
    EXPECT_FALSE(album.cca_Load(record.data(), kRecordHead - 1));
}

class CardDrawTest : public testing::Test {
protected:
    void TearDown() override { g_CollectCardTables.cct_Set({}, {}, {}, {}, {}, {}); }
};

TEST_F(CardDrawTest, CardsAreDrawnInProportionToTheirWeights) {
    // Group 1 holds weights 1, 1 and 2, a total of 4. Card 9 belongs to group 2, and its weight of
    // 60000 would swamp the others if the total were taken over all cards. The class 0 star row
    // gives star 4.
    g_CollectCardTables.cct_Set({Card(1, "A", 0), Card(2, "B", 0), Card(9, "Other", 0, 2), Card(3, "C", 0)},
                                {Group("Slime", 1)}, {{1, 1}, {2, 1}, {3, 2}, {9, 60000}},
                                {{0, 4, 1}, {1, 9, 1}}, {}, {});
    int counts[4] = {};
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        // The draw writes the card id at byte 4, the star at 6 and the group at 7. The two-byte
        // values are copied out with memcpy because offset 7 is odd.
        uint8_t attr[9] = {};
        ASSERT_TRUE(CardOpen::CardDraw("Slime", attr));
        uint16_t card = 0, group = 0;
        std::memcpy(&card, attr + 4, 2);
        std::memcpy(&group, attr + 7, 2);
        // This must stop the test and not just report, since the id is used as an index into the
        // four counters below.
        ASSERT_TRUE(card >= 1 && card <= 3) << card;  // card 9 is of another group
        EXPECT_EQ(group, 1);
        EXPECT_EQ(attr[6], 4);
        ++counts[card];
    }
    // Card 3 has 2 of 4 parts, so about 2000 draws, and card 1 about 1000. The margin of 200 is
    // more than six standard deviations for independent draws, so chance hardly ever fails the
    // test.
    EXPECT_NEAR(counts[3], kDraws / 2, kDraws / 20);
    EXPECT_NEAR(counts[1], kDraws / 4, kDraws / 20);
}

TEST_F(CardDrawTest, NoGroupNoCardOrNoStarDrawsFalse) {
    // One buffer serves all four calls. A failed draw may still have written to it, as the 0xFFFF
    // card after "Bat" shows, so the return value decides whether the content counts.
    uint8_t attr[9] = {};
    g_CollectCardTables.cct_Set({Card(1, "A", 0), Card(2, "B", 1, 2)}, {Group("Slime", 1), Group("Wolf", 2), Group("Bat", 3)},
                                {{1, 5}, {2, 5}}, {{0, 1, 5}}, {}, {});
    EXPECT_FALSE(CardOpen::CardDraw("Orc", attr));  // no group row
    EXPECT_FALSE(CardOpen::CardDraw("Bat", attr));  // a group without cards
    uint16_t card = 0;
    std::memcpy(&card, attr + 4, 2);
    EXPECT_EQ(card, 0xFFFF);
    // Group 2 does have card 2, so this draw gets as far as the star and fails there.
    EXPECT_FALSE(CardOpen::CardDraw("Wolf", attr));  // class 1 has no star rows
    EXPECT_EQ(attr[6], 0);
    EXPECT_TRUE(CardOpen::CardDraw("Slime", attr));
}

} // namespace
