/*
 * Checks the name tree through its public calls: storing, finding, overwriting, freeing and reuse.
 * A name that was not stored must answer -1, even when it is a prefix of a stored one. Each test
 * builds its own tree, so no state passes between them.
 */
#include "foundation/BTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(BTree, CaseSensitiveAndPrefixesAreAbsent) {
    BTree tree;
    ASSERT_TRUE(tree.bt_Insert("Apple", 3));
    EXPECT_EQ(tree.bt_Find("Apple"), 3);
    EXPECT_EQ(tree.bt_Find("App"), -1);
    EXPECT_EQ(tree.bt_Find("apple"), -1);
    EXPECT_EQ(tree.bt_Find("Apples"), -1);
    EXPECT_EQ(tree.bt_Find(nullptr), -1);
}

TEST(BTree, SecondInsertOverwrites) {
    BTree tree;
    tree.bt_Insert("Apple", 3);
    // The second write goes through bt_Store, so both calls must reach the same name: 7 replaces
    // 3.
    tree.bt_Store("Apple", 7);
    EXPECT_EQ(tree.bt_Find("Apple"), 7);
}

TEST(BTree, EmptyNameIsTheRoot) {
    BTree tree;
    EXPECT_EQ(tree.bt_Find(""), -1);
    tree.bt_Insert("A", 1);
    // Storing "A" starts from the root but must not give the root a value of its own.
    EXPECT_EQ(tree.bt_Find(""), -1);
    tree.bt_Insert("", 42);
    EXPECT_EQ(tree.bt_Find(""), 42);
    EXPECT_EQ(tree.bt_Find("A"), 1);
}

TEST(BTree, HighBytesAreOrdinaryIndices) {
    BTree tree;
    // Where char is signed these bytes are negative, so they must be converted to unsigned before
    // they can index a child table.
    const char name[] = "\xB0\xA1\xFF\x81";
    tree.bt_Insert(name, 5);
    EXPECT_EQ(tree.bt_Find(name), 5);
    EXPECT_EQ(tree.bt_Find("\xB0\xA1\xFF"), -1);
}

TEST(BTree, FindNameReadsOnlyTheRecord) {
    struct Name3 {
        char bytes[12];
    };
    BTree tree;
    tree.bt_Insert("Rou", 1);
    tree.bt_Insert("TwelveLetter", 2);
    tree.bt_Insert("", 9);
    Name3 rec{};
    std::memcpy(rec.bytes, "Rou", 3);
    EXPECT_EQ(tree.bt_FindName(rec), 1);
    std::memcpy(rec.bytes, "TwelveLetter", 12); // full, no terminator
    EXPECT_EQ(tree.bt_FindName(rec), 2);
    // A record of zeros reads as the empty name, so it finds the root's 9.
    std::memset(rec.bytes, 0, sizeof rec.bytes);
    EXPECT_EQ(tree.bt_FindName(rec), 9);
    rec.bytes[0] = 'X';
    EXPECT_EQ(tree.bt_FindName(rec), -1);
}

TEST(BTree, FreeDropsEveryNameAndTheTreeIsReusable) {
    BTree tree;
    for (int i = 0; i < 200; ++i)
        tree.bt_Insert(("name" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(tree.bt_Find("name150"), 150);
    tree.bt_Free();
    EXPECT_EQ(tree.bt_Find("name150"), -1);
    tree.bt_Insert("name150", 1);
    EXPECT_EQ(tree.bt_Find("name150"), 1);
    tree.bt_Init();
    EXPECT_EQ(tree.bt_Find("name150"), -1);
}

// A node's first children are listed and its later ones tabled: every name
// stays found across the change, and bytes never stored stay absent.
TEST(BTree, NodesOfFewAndOfManyChildrenFindTheSameNames) {
    BTree tree;
    std::vector<std::string> names;
    // Odd bytes only, 255 down to 1: "k" gets 128 children and 256 names are stored. The even
    // bytes stay free for the absence check below.
    for (int b = 255; b >= 1; b -= 2) {
        names.push_back(std::string("k") + char(b));
        names.push_back(std::string("k") + char(b) + "tail");
    }
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(tree.bt_Insert(names[i].c_str(), int32_t(i)));
        // Everything stored so far, before and after the node's change.
        for (size_t j = 0; j <= i; j += 7) ASSERT_EQ(tree.bt_Find(names[j].c_str()), int32_t(j)) << i << " " << j;
    }
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(tree.bt_Find(names[i].c_str()), int32_t(i)) << i;
    for (int b = 254; b >= 2; b -= 2) EXPECT_EQ(tree.bt_Find((std::string("k") + char(b)).c_str()), -1) << b;
    EXPECT_EQ(tree.bt_Find("k"), -1);
    // The tails hang below "k", so the same bytes looked up from the root must find nothing.
    EXPECT_EQ(tree.bt_Find("\xFFtail"), -1);
    // Three children only: a listed node.
    BTree small;
    small.bt_Insert("ab", 1);
    small.bt_Insert("ac", 2);
    small.bt_Insert("ad", 3);
    EXPECT_EQ(small.bt_Find("ac"), 2);
    EXPECT_EQ(small.bt_Find("ae"), -1);
}

} // namespace
