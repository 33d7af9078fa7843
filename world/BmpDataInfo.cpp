/*
 * Reads an uncompressed 8-bit BMP and turns it into a grid of small numbers, from which the centre
 * and radius follow. The checks run in file order: file header, info header, side limits, colour
 * table. Only after all of them pass are the object's fields set and the pixels read. A failed
 * check logs its own text and hands back a fatal stop, while a missing buffer or a short pixel row
 * returns false with the stop still null. The radius pass reads the finished grid, so it has to
 * come last.
 */
#include "world/BmpDataInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

namespace {

constexpr char kFatal[] = "BmpDataInfo::bdi_LoadBmpFile";

// Bytes are joined low byte first, whatever the host's byte order: 0x42 0x4D ("BM") gives 0x4D42.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Closes the file on every return path of the loader; the test is needed because fopen may have
// returned null.
struct File {
    FILE* f;
    explicit File(const char* path) : f(fopen(path, "rb")) {}
    ~File() {
        if (f) fclose(f);
    }
};

// Callers write "*stop = Fail(...), false": the comma stores the stop first and then yields the
// false that is returned.
WorldLoadStop Fail(const char* message) {
    g_Assert.ac_AssertFail(message, 0);
    return kFatal;
}

} // namespace

bool BmpDataInfo::bdi_TryLoadBmpFile(const char* fileName, WorldLoadStop* stop) {
    FUNCTION_TRACE("BmpDataInfo::bdi_LoadBmpFile");
    *stop = nullptr;
    // "../9Data/%sAreaBMP/%s.bmp" with "Orvel/": the area bitmaps lie below the data root.
    char path[512];
    WorldDataPath(path, sizeof path, "AreaBMP/%s.bmp", fileName);
    File file(path);
    if (!file.f) return *stop = Fail("SBmpDataInfo::bdi_LoadBmpFile : BMP file name error"), false;
    FILE* f = file.f;

    uint8_t header[14];
    if (fread(header, sizeof header, 1, f) != 1)
        return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file header info error"), false;
    if (U16(header) != 0x4D42) return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file - \"BM\" error"), false;
    // The length is measured by seeking to the end. The position must then go back to byte 14,
    // because the info header is read from wherever the file stands.
    long here = ftell(f);
    fseek(f, 0, SEEK_END);
    long length = ftell(f);
    fseek(f, here, SEEK_SET);
    if (length < 0 || U32(header + 2) != uint32_t(length))
        return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file - File Size Error"), false;
    if (U16(header + 6) != 0 || U16(header + 8) != 0)
        return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file - Reserved Error"), false;
    uint32_t pixelOffset = U32(header + 10);

    uint8_t info[40];
    if (fread(info, sizeof info, 1, f) != 1)
        return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file info error"), false;
    // Read as signed, so a top-down picture's height comes out negative and falls to the size
    // check below.
    int32_t width = int32_t(U32(info + 4));
    int32_t height = int32_t(U32(info + 8));
    uint16_t bits = U16(info + 14);
    uint32_t compression = U32(info + 16);
    if (compression != 0) return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file - biCompression Error"), false;
    // One-bit pictures carry no colour table the grid could be read through.
    if (bits != 8) {
        g_Assert.ac_AssertFail("BmpDataInfo::bdi_LoadBmpFile : BMP file bit error - biBitCount ", int(bits));
        *stop = kFatal;
        return false;
    }
    // Negative sizes (top-down pictures) and empty pictures make no grid.
    if (width > kMaxSide || height > kMaxSide || width < 1 || height < 1) {
        g_Assert.ac_AssertFail("BmpDataInfo::bdi_LoadBmpFile : BMP file size error ", int(width), int(height));
        *stop = kFatal;
        return false;
    }
    // Each entry is blue, green, red, reserved, so the red of entry k is at k * 4 + 2. All 256
    // entries are read, so no pixel byte can index past the table.
    uint8_t colours[256 * 4];
    if (fread(colours, sizeof colours, 1, f) != 1)
        return *stop = Fail("BmpDataInfo::bdi_LoadBmpFile : BMP file - RGBQuad Error"), false;

    bdi_Rows = height;
    bdi_Columns = width;
    bdi_CenterRow = height / 2;
    bdi_CenterColumn = width / 2;
    bdi_Radius = 0;
    bdi_Grid.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]());
    if (!bdi_Grid) return false;

    // BMP rows are padded to a multiple of four bytes: width 5 gives (5 + 3) & ~3 = 8.
    size_t stride = (size_t(width) + 3) & ~size_t(3);
    std::vector<uint8_t> row(stride);
    if (fseek(f, long(pixelOffset), SEEK_SET) != 0) return false;
    for (int32_t i = 0; i < height; ++i) {
        if (fread(row.data(), 1, stride, f) != stride) return false;
        for (int32_t j = 0; j < width; ++j) {
            uint8_t red = colours[row[size_t(j)] * 4 + 2];
            // Columns are mirrored: file column 0 lands in the last grid column. Rows keep the
            // file's order. Red above 200 becomes 100 and the rest is halved, so 3 gives 1 and 200
            // gives 100.
            bdi_Grid[size_t(i) * size_t(width) + size_t(width - 1 - j)] = red > 200 ? 100 : uint8_t(red / 2);
        }
    }
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            // Only cells of exactly 1 (red 2 or 3) count for the radius. The distance is cut to a
            // whole number: offsets 2 and 2 give 2.83, stored as 2. Without such a cell the radius
            // stays 0.
            if (bdi_Grid[size_t(i) * size_t(width) + size_t(j)] != 1) continue;
            double di = double(bdi_CenterRow - i), dj = double(bdi_CenterColumn - j);
            int32_t d = int32_t(std::sqrt(di * di + dj * dj));
            if (d > bdi_Radius) bdi_Radius = d;
        }
    }
    return true;
}
