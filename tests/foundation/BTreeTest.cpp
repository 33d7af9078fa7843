#include "foundation/BTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    tree.bt_Store("Apple", 7);
    EXPECT_EQ(tree.bt_Find("Apple"), 7);
}

TEST(BTree, EmptyNameIsTheRoot) {
    BTree tree;
    EXPECT_EQ(tree.bt_Find(""), -1);
    tree.bt_Insert("A", 1);
    EXPECT_EQ(tree.bt_Find(""), -1);
    tree.bt_Insert("", 42);
    EXPECT_EQ(tree.bt_Find(""), 42);
    EXPECT_EQ(tree.bt_Find("A"), 1);
}

TEST(BTree, HighBytesAreOrdinaryIndices) {
    BTree tree;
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

} // namespace
