/*
 * Builds small 8-bit pictures byte by byte and checks how the loader turns them into a grid of
 * area values. Bitmap lays out a valid file, and the tests load it unchanged or alter fields with
 * Put16 and Put32 to reach a particular check. A load ends in one of three ways: true, false with
 * stop set for a malformed picture, or false with stop still null when the pixel data runs out.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MapTestSupport.h"
#include "world/BmpDataInfo.h"

using map_test::DataTree;

namespace {

// Writes the low byte first, as BMP files store numbers, whatever the machine's own order. Nothing
// is appended, so the string must already reach past at + 1.
void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i) & 0xFF);
}

// An 8-bit picture whose colour entry i has red i; pixels are the colour indexes.
std::string Bitmap(int32_t width, int32_t height, const std::vector<std::vector<uint8_t>>& rows) {
    // Rows are padded to a multiple of four bytes: width 3 gives (3 + 3) & ~3 = 4.
    size_t stride = (size_t(width) + 3) & ~size_t(3);
    std::string s(14 + 40 + 1024 + stride * rows.size(), '\0');
    Put16(s, 0, 0x4D42);
    Put32(s, 2, uint32_t(s.size()));
    Put32(s, 10, 14 + 40 + 1024);
    Put32(s, 14, 40);
    Put32(s, 18, uint32_t(width));
    Put32(s, 22, uint32_t(height));
    Put16(s, 26, 1);
    Put16(s, 28, 8);
    // A colour entry is blue, green, red and an unused byte, hence the + 2 for red.
    for (int i = 0; i < 256; ++i) s[54 + i * 4 + 2] = char(i);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t j = 0; j < rows[r].size(); ++j) s[54 + 1024 + r * stride + j] = char(rows[r][j]);
    return s;
}

} // namespace

TEST(AreaBitmap, RowsAreMirroredAndRedBecomesTheValue) {
    DataTree tree;
    tree.Write("AreaBMP/Fan.bmp", Bitmap(3, 2, {{201, 200, 3}, {2, 0, 0}}));
    BmpDataInfo info;
    WorldLoadStop stop = nullptr;
    ASSERT_TRUE(info.bdi_TryLoadBmpFile("Fan", &stop)) << tree.AssertLog();
    EXPECT_EQ(stop, nullptr);
    EXPECT_EQ(info.bdi_Rows, 2);
    EXPECT_EQ(info.bdi_Columns, 3);
    // The centre is half the size, rounded down: 2 / 2 = 1 and 3 / 2 = 1.
    EXPECT_EQ(info.bdi_CenterRow, 1);
    EXPECT_EQ(info.bdi_CenterColumn, 1);
    // The file's pixel 0 of each row is stored at column 2.
    EXPECT_EQ(info.bdi_At(0, 2), 100);  // red 201
    // Red is halved and rounded down, so 201 and 200 both give 100, and 3 and 2 both give 1.
    EXPECT_EQ(info.bdi_At(0, 1), 100);  // red 200
    EXPECT_EQ(info.bdi_At(0, 0), 1);    // red 3
    EXPECT_EQ(info.bdi_At(1, 2), 1);    // red 2
    // Cells of value 1: (0, 0) and (1, 2); the farthest from (1, 1) lies sqrt(2) away.
    EXPECT_EQ(info.bdi_Radius, 1);
    // A position outside the 2 by 3 grid answers 0.
    EXPECT_EQ(info.bdi_At(5, 5), 0);
}

TEST(AreaBitmap, MalformedPicturesStopTheLoad) {
    std::string good = Bitmap(4, 1, {{1, 1, 1, 1}});
    struct Case {
        const char* what;
        std::string file;
        const char* line;
    };
    std::string badType = good, badSize = good, reserved = good, compressed = good, oneBit = good, tooWide = good,
                topDown = good, noColours = good.substr(0, 54 + 100);
    badType[0] = 'X';
    Put32(badSize, 2, 12);
    Put16(reserved, 6, 1);
    Put32(compressed, 30, 1);
    Put16(oneBit, 28, 1);
    Put32(tooWide, 18, 8001);
    Put32(topDown, 22, uint32_t(-1));
    // The stated size is set to the shortened 154 bytes, so the size check passes and the load
    // gets as far as the cut colour table.
    Put32(noColours, 2, uint32_t(noColours.size()));
    // An empty file string means that no file is written. The info case states size 0x14 = 20 for
    // its 20 bytes, again to get past the size check; the explicit length 4 keeps the zero bytes
    // in the string.
    Case cases[] = {
        {"missing", "", "SBmpDataInfo::bdi_LoadBmpFile : BMP file name error"},
        {"header", "BM", "BmpDataInfo::bdi_LoadBmpFile : BMP file header info error"},
        {"type", badType, "BMP file - \"BM\" error"},
        {"size", badSize, "BMP file - File Size Error"},
        {"reserved", reserved, "BMP file - Reserved Error"},
        {"info", good.substr(0, 20).replace(2, 4, std::string("\x14\0\0\0", 4)), "BMP file info error"},
        {"compression", compressed, "BMP file - biCompression Error"},
        {"one bit", oneBit, "BMP file bit error - biBitCount [1]"},
        {"too wide", tooWide, "BMP file size error [8001/1]"},
        {"top-down", topDown, "BMP file size error [4/-1]"},
        {"colours", noColours, "BMP file - RGBQuad Error"},
    };
    for (const Case& c : cases) {
        DataTree tree;
        if (!c.file.empty()) tree.Write("AreaBMP/P.bmp", c.file);
        BmpDataInfo info;
        WorldLoadStop stop = nullptr;
        EXPECT_FALSE(info.bdi_TryLoadBmpFile("P", &stop)) << c.what;
        EXPECT_STREQ(stop, "BmpDataInfo::bdi_LoadBmpFile") << c.what;
        EXPECT_NE(tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << tree.AssertLog();
    }
}

TEST(AreaBitmap, AShortPixelRowAnswersFalseWithoutStopping) {
    DataTree tree;
    std::string s = Bitmap(4, 2, {{1, 1, 1, 1}, {1, 1, 1, 1}});
    // Width 4 needs no padding, so the two bytes cut off are real pixels of the second row. The
    // size field is then corrected, since a wrong size would set stop.
    s.resize(s.size() - 2);
    Put32(s, 2, uint32_t(s.size()));
    tree.Write("AreaBMP/Cut.bmp", s);
    BmpDataInfo info;
    WorldLoadStop stop = nullptr;
    EXPECT_FALSE(info.bdi_TryLoadBmpFile("Cut", &stop));
    EXPECT_EQ(stop, nullptr);
}
