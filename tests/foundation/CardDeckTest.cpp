/*
 * Checks a deck of numbers kept in a list with reusable slots: growth, removal and shuffling.
 * Shuffles are predicted by seeding crt::srand again and repeating the draws, so the tests depend
 * on how many numbers the deck draws.
 */
#include "foundation/CardDeck.h"
#include "foundation/RandomCrt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<uint32_t> Cards(CardDeck& deck) {
    std::vector<uint32_t> out;
    deck.l_ForEach([&](uint32_t* c, List<uint32_t>*, ListHandle) { out.push_back(*c); return true; });
    return out;
}

TEST(CardDeck, StartsWithFiveSlotsAndGrowsByFive) {
    CardDeck deck;
    EXPECT_EQ(deck.l_Capacity(), 5);
    for (uint32_t v = 0; v < 5; ++v)
        ASSERT_TRUE(deck.cd_AddBack(v));
    EXPECT_EQ(deck.l_Capacity(), 5);
    ASSERT_TRUE(deck.cd_AddBack(5));
    EXPECT_EQ(deck.l_Capacity(), 10);
    ASSERT_TRUE(deck.cd_AddFront(100));
    EXPECT_EQ(Cards(deck), (std::vector<uint32_t>{100, 0, 1, 2, 3, 4, 5}));
    // The added slots are taken in order.
    ListHandle h;
    // A handle names a slot, not a position: 5 was added sixth and sits in slot 5, while 100 came
    // seventh and has slot 6 although it is first in order.
    EXPECT_EQ(deck.GetAt(6, &h), deck.l_GetByHandle(5));
    EXPECT_EQ(deck.GetAt(0, &h), deck.l_GetByHandle(6));
}

TEST(CardDeck, PopFirstAndEraser) {
    CardDeck deck;
    deck.cd_AddBack(1);
    deck.cd_AddBack(2);
    deck.cd_AddFront(0);
    uint32_t c = 99;
    ASSERT_TRUE(deck.l_PopFirst(&c));
    EXPECT_EQ(c, 0u);
    ListEraser<CardDeck::Card> eraser(&deck);
    deck.l_Iterate(eraser);
    EXPECT_EQ(deck.l_Count(), 0);
    // The preset 99 shows that a failed pop leaves the output untouched.
    c = 99;
    EXPECT_FALSE(deck.l_PopFirst(&c));
    EXPECT_EQ(c, 99u);
}

TEST(CardDeck, ShuffleOfEmptyDeckIsSafeAndDrawsNothing) {
    CardDeck deck;
    crt::srand(5);
    const int next = crt::rand();
    crt::srand(5);
    // One draw inside either shuffle would move the sequence on, and the rand() below would no
    // longer equal next.
    deck.cd_Shuffle(50);
    deck.cd_Shuffle(-1);
    EXPECT_EQ(crt::rand(), next);
    EXPECT_EQ(deck.l_Count(), 0);
}

TEST(CardDeck, ShuffleSwapsPositionsDrawnByTheFifteenBitSource) {
    CardDeck deck;
    for (uint32_t v = 0; v < 12; ++v)
        deck.cd_AddBack(v);
    crt::srand(77);
    std::vector<uint32_t> expected = Cards(deck);
    for (int i = 0; i < 30; ++i) {
        // Each round uses two draws, even when both give the same position and the swap changes
        // nothing.
        const int d = crt::rand() % 12;
        const int e = crt::rand() % 12;
        std::swap(expected[d], expected[e]);
    }
    crt::srand(77);
    deck.cd_Shuffle(30);
    EXPECT_EQ(Cards(deck), expected);
    // Sorting shows that no card was lost or doubled, whatever the order.
    std::vector<uint32_t> sorted = Cards(deck);
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t v = 0; v < 12; ++v)
        EXPECT_EQ(sorted[v], v);
}

} // namespace
