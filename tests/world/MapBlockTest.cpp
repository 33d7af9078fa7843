/*
 * Checks how block files become cell queries, and a bit array on its own. Most tests write bitmaps
 * into a data tree, load them with mbi_TryLoad and ask about points; a null return means success,
 * otherwise it is the fatal text and the tree's log holds the detail. The base bitmap stops
 * movement, while the optional overlay stops both movement and attacks. The box test counts the
 * entries of a global box, so it needs that box to be empty when it starts.
 */
#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "world/BitArray.h"

using MapBlock::MapBlockInformation;
using MapFileWriter::BlockBitmap;
using map_test::DataTree;

namespace {

uint32_t Neg(int v) { return uint32_t(v); }

} // namespace

// A cell is 6.25 units wide and the result is rounded down: 12 / 6.25 is 1.92, cell 1, and 13 /
// 6.25 is 2.08, cell 2.
TEST(MapBlockCells, CellOfACoordinate) {
    EXPECT_EQ(MapBlock::mbi_CellOf(6), 0u);
    EXPECT_EQ(MapBlock::mbi_CellOf(7), 1u);
    EXPECT_EQ(MapBlock::mbi_CellOf(12), 1u);
    EXPECT_EQ(MapBlock::mbi_CellOf(13), 2u);
    // Negative coordinates land far outside, also those that would wrap back
    // into the map in 32-bit arithmetic.
    EXPECT_EQ(MapBlock::mbi_CellOf(Neg(-1)), 687194767u);
    // In 32 bits, 0xE0000001 times 16 wraps to 16, and 16 / 100 would give cell 0, inside the map.
    // The full result is 601295421.
    EXPECT_GT(MapBlock::mbi_CellOf(0xE0000001u), 1000000u);
}

TEST(MapBlockCells, SmallMapSizesBitsAndEdges) {
    DataTree tree;
    // Two bytes per row and three rows make 16 by 3 cells. The size in units is rounded down: 16 *
    // 6.25 is 100, and 3 * 6.25 is 18.75, so 18. Byte 5 is the second byte of row 2, and its bit 1
    // is cell 8 + 1.
    BlockBitmap bmp(2, 3);
    bmp.Bytes()[5] = 0x02;  // cell (9, 2)
    tree.WriteBlock("Tiny", ".orbd", bmp.File());

    MapBlockInformation info;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(info.mbi_TryLoad("Tiny", &w, &h), nullptr) << tree.AssertLog();
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 18u);
    EXPECT_EQ(info.mbi_CellsPerRow(), 16u);
    EXPECT_EQ(info.mbi_Rows(), 3u);

    EXPECT_TRUE(info.mbi_IsMoveBlock(57, 13));   // cell (9, 2)
    EXPECT_FALSE(info.mbi_IsMoveBlock(50, 13));  // cell (8, 2)
    EXPECT_FALSE(info.mbi_IsMoveBlock(57, 12));  // cell (9, 1)

    struct Case {
        uint32_t x, y;
        bool blocked;
    } cases[] = {
        {99, 17, false},  // last cell of the map
        {100, 17, true},  // cell 16: past the right edge
        {99, 19, true},   // row 3: past the top
        {100, 18, true},
        {Neg(-1), 0, true},
        {0, Neg(-1), true},
        {0xE0000001u, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info.mbi_IsMoveBlock(c.x, c.y), c.blocked) << c.x << "," << c.y;
        // Without an overlay the attack test is blocked only outside the map.
        EXPECT_EQ(info.mbi_IsAttackBlock(c.x, c.y), c.blocked) << c.x << "," << c.y;
    }
    EXPECT_FALSE(info.mbi_IsAttackBlock(57, 13));
}

TEST(MapBlockCells, OverlayBlocksAttacksAndMovement) {
    DataTree tree;
    BlockBitmap block(2, 3), overlay(2, 3);
    // Only the overlay has a cell set, so the blocked move below comes from the overlay and not
    // from the base bitmap.
    overlay.SetCell(3, 1);
    tree.WriteBlock("Ov", ".orbd", block.File());
    tree.WriteBlock("Ov", ".orob", overlay.File());
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("Ov", &w, &h), nullptr);
    EXPECT_TRUE(info.mbi_HasOverlay());
    EXPECT_TRUE(info.mbi_IsAttackBlock(20, 7));  // cell (3, 1)
    EXPECT_TRUE(info.mbi_IsMoveBlock(20, 7));
    EXPECT_FALSE(info.mbi_IsAttackBlock(26, 7));
}

TEST(MapBlockCells, OccupiedCellCheck) {
    DataTree tree;
    BlockBitmap bmp(2, 3);
    bmp.BlockAll();
    bmp.SetCell(5, 1, false);
    tree.WriteBlock("Occ", ".orbd", bmp.File());
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("Occ", &w, &h), nullptr);
    // The third argument is a reach in cells, and the check succeeds when a free cell lies within
    // it. From cell (6, 1), reach 1 finds the one free cell (5, 1); from (0, 0), reach 3 stops at
    // column 3 and reach 5 gets there. A negative reach fails even on the free cell.
    uint32_t x5 = 32, y1 = 7;  // cell (5, 1)
    EXPECT_TRUE(info.mbi_OccupCellCheck(x5, y1, 0));
    EXPECT_FALSE(info.mbi_OccupCellCheck(x5 + 7, y1, 0));  // cell (6, 1)
    EXPECT_TRUE(info.mbi_OccupCellCheck(x5 + 7, y1, 1));
    EXPECT_FALSE(info.mbi_OccupCellCheck(x5, y1, -1));
    // Reaching past the map's edges counts only the cells inside.
    EXPECT_FALSE(info.mbi_OccupCellCheck(0, 0, 3));
    EXPECT_TRUE(info.mbi_OccupCellCheck(0, 0, 5));
}

TEST(MapBlockFiles, BrokenBlockFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        std::string orbd;
        std::string orob;
        const char* line;
        const char* fatal;
    };
    // A file is an 8-byte header, X then Y, followed by the bitmap. Ten bytes therefore leave 2 of
    // the 6 bitmap bytes, and six bytes cut Y in half. An empty string in a case means that file
    // is not written.
    BlockBitmap ok(2, 3), other(3, 3);
    std::string shortFile = ok.File().substr(0, 10);
    Case cases[] = {
        {"missing", "", "", "Map block information not found", "MapBlock::MapBlockInformation::mbi_Load"},
        {"no Y", ok.File().substr(0, 6), "", "Error in read Y size", "MapBlock::MapBlockInformation::mbi_Load"},
        {"short", shortFile, "", "Error in read Block information", "MapBlock::MapBlockInformation::mbi_Load"},
        {"huge", std::string("\xff\xff\x00\x00\xff\xff\x00\x00", 8), "", "Error in alloc mamory",
         "MapBlock::MapBlockInformation::mbi_Load"},
        {"short overlay", ok.File(), shortFile, "Error in read Block information",
         "MapBlock::MapBlockInformation::mbi_Load - orob"},
        {"overlay size", ok.File(), other.File(), "Overlay size differs",
         "MapBlock::MapBlockInformation::mbi_Load - orob"},
    };
    for (const Case& c : cases) {
        DataTree tree;
        if (!c.orbd.empty()) tree.WriteBlock("M", ".orbd", c.orbd);
        if (!c.orob.empty()) tree.WriteBlock("M", ".orob", c.orob);
        MapBlockInformation info;
        uint32_t w, h;
        const char* stop = info.mbi_TryLoad("M", &w, &h);
        ASSERT_NE(stop, nullptr) << c.what;
        EXPECT_STREQ(stop, c.fatal) << c.what;
        EXPECT_NE(tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << tree.AssertLog();
    }
}

TEST(MapBlockBox, OneEntryPerMapNameAndAtMostAsManyAsTheMapList) {
    DataTree tree;
    tree.WriteBlock("Base", ".orbd", BlockBitmap(2, 3).File());
    // The row names the files to read, while the box keys its entries on the map name.
    uint8_t row[12] = {'B', 'a', 's', 'e'};
    auto& box = MapBlock::g_MapBlockInformationBox;
    uint32_t w = 0, h = 0;
    WorldLoadStop stop = nullptr;
    MapBlockInformation* a = box.mbib_TryLoad(Name3("Base01"), row, &w, &h, &stop);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(w, 100u);
    MapBlockInformation* again = box.mbib_TryLoad(Name3("Base01"), row, &w, &h, &stop);
    EXPECT_EQ(a, again);
    MapBlockInformation* b = box.mbib_TryLoad(Name3("Base02"), row, &w, &h, &stop);
    EXPECT_NE(a, b);  // copies of a range read the same files into their own block information
    EXPECT_EQ(box.mbib_Count(), 2);
    // Two entries exist already, so counting from 2 fills the box exactly and the next name is
    // refused.
    for (int i = 2; i < MapBlock::MapBlockInformationBox::kMaxEntry; ++i) {
        std::string name = "B" + std::to_string(i);
        ASSERT_NE(box.mbib_TryLoad(Name3(name.c_str()), row, &w, &h, &stop), nullptr) << i;
    }
    EXPECT_EQ(box.mbib_TryLoad(Name3("OneTooMany"), row, &w, &h, &stop), nullptr);
    EXPECT_STREQ(stop, "MapBlock::MapBlockInformationBox::mbib_Load");
    EXPECT_NE(tree.AssertLog().find("MapBlockInformationBox::mbib_Load : Too many block info[513]"), std::string::npos);
}

TEST(BitArrayTest, BitsAndBounds) {
    BitArray bits;
    ASSERT_TRUE(bits.ba_Init(10));
    EXPECT_EQ(bits.ba_ByteCount(), 2);
    // Whole bytes are compared below, so the bits are cleared first. Bit 9 is bit 1 of byte 1,
    // which gives 0x02.
    bits.ba_ClearAll();
    bits.ba_Set(0);
    bits.ba_Set(9);
    EXPECT_EQ(bits.ba_Raw()[0], 0x01);
    EXPECT_EQ(bits.ba_Raw()[1], 0x02);
    EXPECT_TRUE(bits.ba_IsSet(9));
    EXPECT_FALSE(bits.ba_IsSet(8));
    bits.ba_Set(10);  // past n: ignored
    EXPECT_FALSE(bits.ba_IsSet(10));
    EXPECT_FALSE(bits.ba_IsSet(0xFFFF));
    bits.ba_Clear(9);
    EXPECT_FALSE(bits.ba_IsSet(9));
    EXPECT_FALSE(bits.ba_Init(-1));
    bits.ba_Free();
    EXPECT_FALSE(bits.ba_IsSet(0));
}
