/*
 * Checks the doors and named areas that come with a map's block information. Each test writes a
 * base bitmap, adds a door or area file, loads them together through mbi_TryLoad and then queries
 * cells or points. Doors change the movement bitmap in place, so what mbi_DoorAction leaves behind
 * depends on the load and on earlier actions. Areas are found by name and asked whether a point is
 * inside. A refused file returns a fatal text and leaves a line in the tree's log.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MapTestSupport.h"

using MapBlock::MapBlockInformation;
using MapFileWriter::Area;
using MapFileWriter::BlockBitmap;
using MapFileWriter::Door;
using map_test::DataTree;

namespace {

// Cell (cx, cy)'s middle point in units.
uint32_t Mid(uint32_t c) { return uint32_t(c * 6.25 + 3); }

bool CellBlocked(const MapBlockInformation& info, uint32_t cx, uint32_t cy) { return info.mbi_IsCellBlocked(cx, cy); }

} // namespace

TEST(MapDoors, DoorsStartClosedThenOpenAndClose) {
    DataTree tree;
    BlockBitmap bmp(4, 8);  // 32 x 8 cells
    bmp.SetCell(9, 2);      // something blocked inside the door's rectangle
    tree.WriteBlock("D", ".orbd", bmp.File());
    // Door over cells x 8..15, y 2..3; its open image keeps cell (15, 3) blocked.
    Door gate = MapFileWriter::SolidDoor("Gate", 8, 2, 15, 3);
    // The image has one byte per row, 8 cells wide, so byte 1 is row 3 and its top bit is cell 8 +
    // 7.
    gate.open[1] = 0x80;
    tree.WriteBlock("D", ".sbi", MapFileWriter::DoorFile({gate}));

    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("D", &w, &h), nullptr) << tree.AssertLog();
    ASSERT_EQ(info.mbi_Doors().mda_Count(), 1u);
    // Loading closes every door.
    for (uint32_t cx = 8; cx <= 15; ++cx) {
        EXPECT_TRUE(CellBlocked(info, cx, 2));
        EXPECT_TRUE(CellBlocked(info, cx, 3));
    }
    EXPECT_FALSE(CellBlocked(info, 7, 2));
    EXPECT_FALSE(CellBlocked(info, 16, 3));

    // Opening overwrites the rectangle with the open image, whatever was blocked before.
    ASSERT_TRUE(info.mbi_DoorAction(Name8("Gate"), 1));
    EXPECT_FALSE(CellBlocked(info, 9, 2));
    // The same question asked in units: Mid gives 78 and 21, which fall in cell 12 (12.48) and
    // cell 3 (3.36).
    EXPECT_FALSE(info.mbi_IsMoveBlock(Mid(12), Mid(3)));
    EXPECT_TRUE(CellBlocked(info, 15, 3));

    // Closing ORs the closed image in again.
    ASSERT_TRUE(info.mbi_DoorAction(Name8("Gate"), 0));
    EXPECT_TRUE(CellBlocked(info, 9, 2));
    EXPECT_TRUE(CellBlocked(info, 12, 3));
    EXPECT_FALSE(info.mbi_DoorAction(Name8("Nope"), 1));
}

TEST(MapDoors, ClosingAfterOpeningKeepsBitsTheOpenImageSet) {
    DataTree tree;
    tree.WriteBlock("D", ".orbd", BlockBitmap(2, 2).File());
    Door d;
    d.name = "Half";
    d.x0 = 0, d.y0 = 0, d.x1 = 7, d.y1 = 0;
    // The two images share no bits, so each step shows in the byte: loading gives 0x0F, opening
    // overwrites it with 0xF0, and closing ORs 0x0F in to make 0xFF.
    d.closed = {0x0F};
    d.open = {0xF0};
    tree.WriteBlock("D", ".sbi", MapFileWriter::DoorFile({d}));
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("D", &w, &h), nullptr);
    EXPECT_EQ(info.mbi_MoveBlockBytes()[0], 0x0F);
    info.mbi_DoorAction(Name8("Half"), 1);
    EXPECT_EQ(info.mbi_MoveBlockBytes()[0], 0xF0);
    // Action 2 closes the door as well; the test above uses 0 for that.
    info.mbi_DoorAction(Name8("Half"), 2);
    EXPECT_EQ(info.mbi_MoveBlockBytes()[0], 0xFF);
}

TEST(MapDoors, DoorsPastTheMapAreClipped) {
    DataTree tree;
    tree.WriteBlock("D", ".orbd", BlockBitmap(2, 2).File());  // 16 x 2 cells
    // Starts in the last byte of the row and reaches one byte past it; its last
    // row lies above the map.
    Door d = MapFileWriter::SolidDoor("Edge", 8, 1, 23, 2);
    tree.WriteBlock("D", ".sbi", MapFileWriter::DoorFile({d}));
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("D", &w, &h), nullptr) << tree.AssertLog();
    EXPECT_TRUE(CellBlocked(info, 15, 1));
    EXPECT_FALSE(CellBlocked(info, 7, 1));
    EXPECT_FALSE(CellBlocked(info, 8, 0));
    info.mbi_DoorAction(Name8("Edge"), 1);
    EXPECT_FALSE(CellBlocked(info, 15, 1));
    EXPECT_NE(tree.AssertLog().find("MapBlock::MapDoorBlockElement::mdbe_DoorAction : Null block[2]"),
              std::string::npos);
}

TEST(MapDoors, BrokenDoorFilesAreRefused) {
    Door good = MapFileWriter::SolidDoor("G", 0, 0, 7, 1);
    Door unaligned = MapFileWriter::SolidDoor("U", 0, 0, 7, 1);
    unaligned.x1 = 6;
    Door reversed = MapFileWriter::SolidDoor("R", 0, 0, 7, 1);
    reversed.x0 = 8;
    // The first door's record starts at byte 4. The door is 8 cells by 2 rows, so each of its
    // images takes 2 bytes.
    std::string wrongLength = MapFileWriter::DoorFile({good});
    wrongLength[4 + 48] = 3;  // image size 3 instead of 2
    std::string farOffset = MapFileWriter::DoorFile({good});
    farOffset[4 + 52] = 1;  // the open image would end past the image block
    std::string truncated = MapFileWriter::DoorFile({good});
    truncated.pop_back();
    std::vector<Door> many(32, good);

    struct Case {
        const char* what;
        std::string sbi;
        const char* line;
        const char* fatal;
    } cases[] = {
        {"too many", MapFileWriter::DoorFile(many), "MapBlock::MapDoorArray::mda_Load : Too many doors[32]",
         "MapBlock::MapDoorArray::mda_Load"},
        {"alignment", MapFileWriter::DoorFile({unaligned}),
         "MapBlock::MapDoorBlockElement::mdbe_Load : Byte alignment error[7]",
         "MapBlock::MapDoorBlockElement::mdbe_Load"},
        {"reversed", MapFileWriter::DoorFile({reversed}), "Reversed rectangle",
         "MapBlock::MapDoorBlockElement::mdbe_Load"},
        {"length", wrongLength, "MapBlock::MapDoorBlockElement::mdbe_Load : Length error[3]",
         "MapBlock::MapDoorBlockElement::mdbe_Load"},
        {"offset", farOffset, "Door image outside the image block", "MapBlock::MapDoorArray::mda_Load"},
        {"truncated", truncated, "MapBlock::MapDoorArray::mda_Load : Buffer size wrong",
         "MapBlock::MapDoorArray::mda_Load"},
    };
    for (const Case& c : cases) {
        DataTree tree;
        tree.WriteBlock("D", ".orbd", BlockBitmap(2, 2).File());
        tree.WriteBlock("D", ".sbi", c.sbi);
        MapBlockInformation info;
        uint32_t w, h;
        const char* stop = info.mbi_TryLoad("D", &w, &h);
        ASSERT_NE(stop, nullptr) << c.what;
        EXPECT_STREQ(stop, c.fatal) << c.what;
        EXPECT_NE(tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << tree.AssertLog();
    }
}

TEST(MapAreas, CircleAndRotatedRectangleEdges) {
    DataTree tree;
    tree.WriteBlock("A", ".orbd", BlockBitmap(2, 2).File());
    // A circle is given by centre and radius, a rectangle by centre, half width, half height and
    // an angle in degrees.
    Area circle{"Ring", 0, {0, 0, 10}};
    Area rect{"Box", 1, {0, 0, 5, 2, 90}};
    Area flat{"Flat", 1, {100, 100, 5, 2, 0}};
    Area again{"Ring", 0, {500, 500, 1}};
    // File order matters: the second Ring sits at (500, 500), and the lookup by name has to return
    // the earlier one.
    tree.WriteBlock("A", ".aid", MapFileWriter::AreaFile({circle, rect, flat, again}));
    MapBlockInformation info;
    uint32_t w, h;
    ASSERT_EQ(info.mbi_TryLoad("A", &w, &h), nullptr) << tree.AssertLog();
    const auto& areas = info.mbi_Areas();
    ASSERT_EQ(areas.mac_Count(), 4);

    const auto* ring = areas.mac_Find(Name8("Ring"));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring, areas.mac_At(0));  // the first of two areas of the same name
    // Point (6, 7) has squared distance 36 + 49 = 85, below 100, while (6, 8) gives exactly 100
    // and falls outside.
    EXPECT_TRUE(ring->ae_IsInside(6, 7));
    EXPECT_FALSE(ring->ae_IsInside(6, 8));  // on the circle: outside
    EXPECT_FALSE(ring->ae_IsInside(10, 0));

    const auto* box = areas.mac_Find(Name8("Box"));
    ASSERT_NE(box, nullptr);
    // At 90 degrees the half sizes swap, so Box reaches 2 units in x and 5 in y each way. Without
    // the turn both answers would be reversed.
    EXPECT_TRUE(box->ae_IsInside(1, 4));
    EXPECT_FALSE(box->ae_IsInside(4, 1));

    const auto* f = areas.mac_Find(Name8("Flat"));
    // Flat spans x 95 to 105 and y 98 to 102. Unlike the circle, its border belongs to it.
    EXPECT_TRUE(f->ae_IsInside(105, 102));  // corner: edges are inside
    EXPECT_FALSE(f->ae_IsInside(105.5f, 100));
    EXPECT_FALSE(f->ae_IsInside(100, 102.5f));
    EXPECT_EQ(areas.mac_Find(Name8("None")), nullptr);
}

TEST(MapAreas, CountsAndKindsAreChecked) {
    {
        DataTree tree;
        tree.WriteBlock("A", ".orbd", BlockBitmap(2, 2).File());
        // Indexes 0 to 255 are kept, so Last is the final area kept and Dropped the first one
        // lost. Too many areas only shorten the list and the load still succeeds, whereas too many
        // doors stop it.
        std::vector<Area> many(300, Area{"Spot", 0, {1, 1, 1}});
        many[255].name = "Last";
        many[256].name = "Dropped";
        tree.WriteBlock("A", ".aid", MapFileWriter::AreaFile(many));
        MapBlockInformation info;
        uint32_t w, h;
        ASSERT_EQ(info.mbi_TryLoad("A", &w, &h), nullptr);
        EXPECT_EQ(info.mbi_Areas().mac_Count(), 256);
        EXPECT_NE(info.mbi_Areas().mac_Find(Name8("Last")), nullptr);
        EXPECT_EQ(info.mbi_Areas().mac_Find(Name8("Dropped")), nullptr);
        EXPECT_NE(tree.AssertLog().find("Too many areas, the first 256 are kept[300]"), std::string::npos);
    }
    struct Case {
        const char* what;
        std::string aid;
        const char* line;
    };
    // The only area loses its last two bytes, so it cannot be read whole.
    std::string shortFile = MapFileWriter::AreaFile({Area{"A", 1, {1, 1, 1, 1, 1}}});
    shortFile.resize(shortFile.size() - 2);
    // Kind 2 is refused because circles are 0 and rectangles 1. The last case claims five areas in
    // a file that holds one, so area 0 reads and area 1 is the first to fail.
    Case cases[] = {
        {"kind", MapFileWriter::AreaFile({Area{"Odd", 2, {1, 1, 1}}}), "Unknown area kind[2]"},
        {"short", shortFile, "Error in read area[0]"},
        {"count beyond the file", MapFileWriter::AreaFile({Area{"A", 0, {1, 1, 1}}}).replace(0, 1, "\x05"),
         "Error in read area[1]"},
    };
    for (const Case& c : cases) {
        DataTree tree;
        tree.WriteBlock("A", ".orbd", BlockBitmap(2, 2).File());
        tree.WriteBlock("A", ".aid", c.aid);
        MapBlockInformation info;
        uint32_t w, h;
        // All three cases return the same fatal text, so only the log line tells them apart.
        EXPECT_STREQ(info.mbi_TryLoad("A", &w, &h), "MapBlock::MapBlockInformation::mbi_Load - aid") << c.what;
        EXPECT_NE(tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << tree.AssertLog();
    }
}
