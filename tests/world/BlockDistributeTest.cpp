/*
 * Checks the tree of walkable areas built from a map's block bitmap, and the manager that keeps
 * such trees. The tests write bitmap files into a DataTree, load them through mbi_TryLoad, then
 * take the root from mbi_Distribution and examine its counts, its nodes or the points that
 * bd_RandomPoint picks. The tree comes into being at the first mbi_Distribution call and not at
 * the load, so a node count means something only after that call. The manager and the draw source
 * are global, so a test that replaces the draws has to put them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MapTestSupport.h"

using BlockDistribute::BlockingDistribute;
using MapBlock::MapBlockInformation;
using MapFileWriter::BlockBitmap;
using map_test::DataTree;

namespace {

// ScriptedDraw is a plain function without arguments, so the script and the read position have to
// live outside it.
std::vector<uint32_t> g_draws;
size_t g_drawAt = 0;
// Hands out the scripted values in order and 0 from then on. The position stops at the script's
// size, so 10 after a script of ten values means that all ten were taken.
uint32_t ScriptedDraw() { return g_drawAt < g_draws.size() ? g_draws[g_drawAt++] : 0; }

// Installs a script for the length of a scope. The destructor passes a null pointer to bd_SetDraw,
// so later code does not draw from a used-up script. Two of these must not overlap: they would
// fill the same globals, and the first to be destroyed would remove the draw function for both.
struct ScriptedDraws {
    explicit ScriptedDraws(std::vector<uint32_t> draws) {
        g_draws = std::move(draws);
        g_drawAt = 0;
        BlockingDistribute::bd_SetDraw(ScriptedDraw);
    }
    ~ScriptedDraws() { BlockingDistribute::bd_SetDraw(nullptr); }
};

} // namespace

TEST(BlockDistributeTree, OnlyTheLowerLeftLeafIsWalkable) {
    DataTree tree;
    BlockBitmap bmp = BlockBitmap::ForSize(150, 150);
    // Block everything first, then clear the square with the final argument false. In the other
    // order nothing would stay walkable.
    bmp.BlockAll();
    bmp.BlockRect(0, 0, 75, 75, false);
    tree.WriteBlock("Sq", ".orbd", bmp.File());
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("Sq", &w, &h), nullptr);
    ASSERT_EQ(w, 150u);
    ASSERT_EQ(h, 150u);
    const BlockingDistribute* root = info.mbi_Distribution();
    ASSERT_NE(root, nullptr);
    // Three of the four quarters are fully blocked, so one child is left. The 1 in bd_Walkable
    // counts walkable leaves, not map units.
    EXPECT_EQ(root->bd_ChildCount, 1);
    EXPECT_EQ(root->bd_Walkable, 1u);
    // Pruned nodes left the node list: the root and one leaf remain.
    EXPECT_EQ(BlockDistribute::g_BlockDistributeManager.bdm_NodeCount(), 2u);
    // Whatever is drawn, the single child is the answer, and a leaf answers with its middle: 75 /
    // 2 = 37 in whole numbers.
    for (int i = 0; i < 20; ++i) {
        uint32_t x = 0, y = 0;
        ASSERT_TRUE(root->bd_RandomPoint(&x, &y));
        EXPECT_EQ(x, 37u);
        EXPECT_EQ(y, 37u);
    }
}

// Each of the three walkable leaves has a third of the weight, 333 in 1000 with the fraction
// dropped. Together they cover the draws 0 to 998, so 999 hits none of them.
TEST(BlockDistributeTree, DrawsPastEveryWeightFallBackToTheFirstChild) {
    DataTree tree;
    BlockBitmap bmp = BlockBitmap::ForSize(150, 150);
    bmp.BlockRect(0, 0, 75, 75);  // three walkable leaves of four
    tree.WriteBlock("Sq", ".orbd", bmp.File());
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("Sq", &w, &h), nullptr);
    const BlockingDistribute* root = info.mbi_Distribution();
    ASSERT_EQ(root->bd_Walkable, 3u);
    uint32_t x, y;
    {
        // After ten misses the pick takes the first child that is not null. The blocked quarter
        // has no child, so this is the quarter beside it, with its middle at (75 + 150) / 2 = 112
        // and 75 / 2 = 37.
        ScriptedDraws draws(std::vector<uint32_t>(10, 999));
        ASSERT_TRUE(root->bd_RandomPoint(&x, &y));
        EXPECT_EQ(g_drawAt, 10u);
        EXPECT_EQ(x, 112u);  // first present child: x 150..75, y 0..75
        EXPECT_EQ(y, 37u);
    }
    {
        // A miss costs one attempt and the next draw counts afresh. The first child takes 0 to 332
        // and the second 333 to 665, so 333 + 332 = 665 is the last value that still picks the
        // second.
        ScriptedDraws draws({999, 333 + 332});  // the second draw picks the second present child
        ASSERT_TRUE(root->bd_RandomPoint(&x, &y));
        EXPECT_EQ(x, 112u);
        EXPECT_EQ(y, 112u);
    }
}

TEST(BlockDistributeTree, NonSquareMapsUseTheirOwnWidthAndHeight) {
    DataTree tree;
    BlockBitmap bmp = BlockBitmap::ForSize(1000, 300);
    bmp.BlockRect(0, 0, 1000, 300);
    // The upper edges are exclusive: x 800 to 999 and y 200 to 299 are open, which is what the
    // checks below ask for. A tree that used one side length for both axes would not match this
    // corner.
    bmp.BlockRect(800, 200, 1000, 300, false);  // only the far corner is walkable
    tree.WriteBlock("Wide", ".orbd", bmp.File());
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("Wide", &w, &h), nullptr);
    EXPECT_EQ(w, 1000u);
    EXPECT_EQ(h, 300u);
    const BlockingDistribute* root = info.mbi_Distribution();
    // Without a walkable leaf bd_RandomPoint returns false, so the loop below needs at least one.
    ASSERT_GT(root->bd_Walkable, 0u);
    for (int i = 0; i < 200; ++i) {
        uint32_t x, y;
        ASSERT_TRUE(root->bd_RandomPoint(&x, &y));
        EXPECT_GE(x, 800u);
        EXPECT_LT(x, 1000u);
        EXPECT_GE(y, 200u);
        EXPECT_LT(y, 300u);
        EXPECT_FALSE(info.mbi_IsMoveBlock(x, y));
    }
}

// A fully blocked map still loads and still has a root; it is the pick that fails. The 7 and 9 are
// markers which show that a failed pick leaves the caller's variables alone.
TEST(BlockDistributeTree, AFullyBlockedMapGivesNoPoint) {
    DataTree tree;
    BlockBitmap bmp = BlockBitmap::ForSize(400, 400);
    bmp.BlockAll();
    tree.WriteBlock("Wall", ".orbd", bmp.File());
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("Wall", &w, &h), nullptr);
    uint32_t x = 7, y = 9;
    EXPECT_FALSE(info.mbi_Distribution()->bd_RandomPoint(&x, &y));
    EXPECT_EQ(x, 7u);
    EXPECT_EQ(y, 9u);
}

TEST(BlockDistributeTree, CopiesShareOneTreeAndTheManagerHoldsSixtyFour) {
    DataTree tree;
    auto& manager = BlockDistribute::g_BlockDistributeManager;
    MapBlockInformation info;
    tree.WriteBlock("M", ".orbd", BlockBitmap(2, 16).File());
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("M", &w, &h), nullptr);
    WorldLoadStop stop = nullptr;
    // The name is the key: asking for "M" gives the very root that the map holds, so this call
    // does not use up a second place.
    EXPECT_EQ(manager.bdm_TryFind("M", info, w, 0, 0, h, &stop), info.mbi_Distribution());
    // "M" is the first entry and M1 to M63 add 63 more, which fills the 64 places. The next new
    // name gets null, and stop receives the name of the function that gave up.
    for (int i = 1; i < BlockDistribute::BlockDistributeManager::kMaxEntry; ++i) {
        std::string name = "M" + std::to_string(i);
        ASSERT_NE(manager.bdm_TryFind(name.c_str(), info, w, 0, 0, h, &stop), nullptr) << i;
    }
    EXPECT_EQ(manager.bdm_TryFind("M64", info, w, 0, 0, h, &stop), nullptr);
    EXPECT_STREQ(stop, "BlockDistribute::BlockDistributeManager::bdm_Find");
    EXPECT_NE(tree.AssertLog().find("Too many BlockDistribute[M64]"), std::string::npos);
}

// One step of the bitmap's first argument spans 50 map units, so 1200 * 50 = 60000. The bounds are
// checked during the load although the tree is built later, so mbi_TryLoad itself returns the
// stop.
TEST(BlockDistributeTree, BoundsOfSixtyThousandStopTheLoad) {
    DataTree tree;
    tree.WriteBlock("Big", ".orbd", BlockBitmap(1200, 1).File());  // 60000 units wide
    MapBlockInformation info;
    uint32_t w, h;
    EXPECT_STREQ(info.mbi_TryLoad("Big", &w, &h), "BlockDistribute::BlockingDistribute::BlockingDistribute");
    EXPECT_NE(tree.AssertLog().find("Too small size[60000]"), std::string::npos);
}

namespace {
// The nodes reachable from n; every inner node's count is its children's sum
// and no kept child is unwalkable.
size_t CheckedNodes(const BlockingDistribute* n) {
    // Starts at 1 for n itself. The checks are EXPECT and not ASSERT because gtest's fatal macros
    // return without a value, which does not compile in a function that returns size_t.
    size_t nodes = 1;
    uint32_t sum = 0;
    int children = 0;
    for (const BlockingDistribute* c : n->bd_Child) {
        if (c == nullptr) continue;
        EXPECT_GT(c->bd_Walkable, 0u);
        nodes += CheckedNodes(c);
        sum += c->bd_Walkable;
        ++children;
    }
    EXPECT_EQ(children, n->bd_ChildCount);
    // A leaf has no children to add up and its count stands for itself, so the sum is compared for
    // inner nodes only.
    if (children > 0) { EXPECT_EQ(sum, n->bd_Walkable); }
    return nodes;
}
} // namespace

TEST(BlockDistributeTree, BlockedAreasLeaveNoNodesAndAnEarlierTreeStaysWhole) {
    DataTree tree;
    BlockBitmap lake = BlockBitmap::ForSize(1600, 1600);
    lake.BlockRect(0, 0, 800, 800);
    lake.BlockRect(1000, 1200, 1300, 1500);
    tree.WriteBlock("Lake", ".orbd", lake.File());
    BlockBitmap half = BlockBitmap::ForSize(800, 800);
    half.BlockRect(400, 0, 800, 800);
    tree.WriteBlock("Half", ".orbd", half.File());
    MapBlockInformation first, second;
    uint32_t w, h;
    ASSERT_EQ(first.mbi_TryLoad("Lake", &w, &h), nullptr);
    const BlockingDistribute* a = first.mbi_Distribution();
    // Taken while the first tree is the only one. The mbi_Distribution call has to come before it,
    // since loading alone builds no nodes.
    const size_t firstNodes = BlockDistribute::g_BlockDistributeManager.bdm_NodeCount();
    ASSERT_EQ(second.mbi_TryLoad("Half", &w, &h), nullptr);
    const BlockingDistribute* b = second.mbi_Distribution();
    EXPECT_EQ(CheckedNodes(a), firstNodes);
    // The manager's total must be exactly what can be reached from the two roots. Pruned nodes
    // left in its list, or a first tree damaged by building the second, would make the numbers
    // differ.
    EXPECT_EQ(CheckedNodes(a) + CheckedNodes(b), BlockDistribute::g_BlockDistributeManager.bdm_NodeCount());
    for (int i = 0; i < 300; ++i) {
        uint32_t x = 0, y = 0;
        ASSERT_TRUE(a->bd_RandomPoint(&x, &y));
        EXPECT_FALSE(first.mbi_IsMoveBlock(x, y)) << x << "," << y;
        ASSERT_TRUE(b->bd_RandomPoint(&x, &y));
        EXPECT_FALSE(second.mbi_IsMoveBlock(x, y)) << x << "," << y;
        EXPECT_LT(x, 400u);
    }
}

namespace {
// Compares by value and slot by slot, so equal children in different slots make the trees differ.
// Two null pointers match each other, and a null matches nothing else.
bool SameTree(const BlockingDistribute* a, const BlockingDistribute* b) {
    if (!a || !b) return a == b;
    if (a->bd_X1 != b->bd_X1 || a->bd_X2 != b->bd_X2 || a->bd_Y1 != b->bd_Y1 || a->bd_Y2 != b->bd_Y2 ||
        a->bd_Walkable != b->bd_Walkable || a->bd_ChildCount != b->bd_ChildCount || a->bd_InUse != b->bd_InUse)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!SameTree(a->bd_Child[i], b->bd_Child[i])) return false;
    return true;
}
} // namespace

// Gate is asked for its tree after its doors have moved, Eager directly after loading, and Opened
// has no door file at all. The late tree must equal the eager one and differ from the opened one.
TEST(BlockDistributeTree, BuiltOnFirstNeedItSeesTheMapAsLoadedWithItsDoorsClosed) {
    DataTree tree;
    // A side of 1600 is 256 cells of 6.25 units. The door spans cells 0 to 255 across and 16 to 31
    // in y, so when closed it blocks the full width from y 100 to 200.
    const BlockBitmap open = BlockBitmap::ForSize(1600, 1600);
    // Closed, the door blocks a band through the leaves' middles at y 125 and 175.
    const std::string doors = MapFileWriter::DoorFile({MapFileWriter::SolidDoor("Band", 0, 16, 255, 31)});
    for (const char* base : {"Gate", "Eager"}) {
        tree.WriteBlock(base, ".orbd", open.File());
        tree.WriteBlock(base, ".sbi", doors);
    }
    tree.WriteBlock("Opened", ".orbd", open.File());
    auto& manager = BlockDistribute::g_BlockDistributeManager;
    uint32_t w, h;

    // Two maps of one base name share an entry; loading builds nothing.
    MapBlockInformation first, second;
    ASSERT_EQ(first.mbi_TryLoad("Gate", &w, &h), nullptr);
    ASSERT_EQ(second.mbi_TryLoad("Gate", &w, &h), nullptr);
    EXPECT_EQ(manager.bdm_NodeCount(), 0u);

    // The second map's door opens (and closes, and opens) before any tree is asked for;
    // the first map's opens too.
    ASSERT_TRUE(second.mbi_DoorAction(Name8("Band"), 1));
    ASSERT_TRUE(second.mbi_DoorAction(Name8("Band"), 0));
    ASSERT_TRUE(second.mbi_DoorAction(Name8("Band"), 1));
    ASSERT_TRUE(first.mbi_DoorAction(Name8("Band"), 1));
    // The live map is open here, so a tree built from the current block state would take in the
    // band and fail the comparison below.
    EXPECT_FALSE(first.mbi_IsMoveBlock(825, 125));

    MapBlockInformation eager, opened;
    ASSERT_EQ(eager.mbi_TryLoad("Eager", &w, &h), nullptr);
    const BlockingDistribute* reference = eager.mbi_Distribution();
    ASSERT_EQ(opened.mbi_TryLoad("Opened", &w, &h), nullptr);
    // The band matters: the tree of the opened bitmap differs.
    ASSERT_FALSE(SameTree(reference, opened.mbi_Distribution()));

    // This request builds the tree for the entry Gate; the second map then gets the same pointer.
    const BlockingDistribute* lazy = first.mbi_Distribution();
    EXPECT_EQ(lazy, second.mbi_Distribution());
    EXPECT_TRUE(SameTree(reference, lazy));
    for (int i = 0; i < 200; ++i) {
        uint32_t x = 0, y = 0;
        ASSERT_TRUE(lazy->bd_RandomPoint(&x, &y));
        EXPECT_TRUE(y < 100 || y > 200) << y;
    }
    // Built once: later door actions leave it.
    const size_t nodes = manager.bdm_NodeCount();
    ASSERT_TRUE(first.mbi_DoorAction(Name8("Band"), 0));
    ASSERT_TRUE(first.mbi_DoorAction(Name8("Band"), 1));
    EXPECT_EQ(first.mbi_Distribution(), lazy);
    EXPECT_EQ(manager.bdm_NodeCount(), nodes);
}
