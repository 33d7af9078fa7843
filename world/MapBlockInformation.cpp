/*
 * Loads the block bitmaps, areas and doors of a map from its files and answers from them whether a
 * cell stops movement or attacks. The box loads a map when its name is first asked for, owns the
 * result and hands the same object to later callers. A load runs in a fixed order, because the
 * overlay must be checked against the block file's size and merged into it before the distribution
 * is reserved. The point queries turn coordinates into cells and test one bit. Loading and
 * clearing advance the shared generation count, which ends the life of answers kept elsewhere.
 */
#include "world/MapBlockInformation.h"

#include <cstring>
#include <new>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "world/BlockDistribute.h"

namespace MapBlock {

MapBlockInformationBox g_MapBlockInformationBox;

namespace {

constexpr char kLoadFatal[] = "MapBlock::MapBlockInformation::mbi_Load";
constexpr char kOverlayFatal[] = "MapBlock::MapBlockInformation::mbi_Load - orob";

// Closes the file on each way out of a load step. A failed open leaves f null, which is how the
// loader tells an absent optional file.
struct File {
    FILE* f = nullptr;
    explicit File(const char* path) : f(fopen(path, "rb")) {}
    ~File() {
        if (f) fclose(f);
    }
};

// Reads X, Y and the X x Y bytes of a block file; null when read, else the
// failure line is written and the fatal text answered.
const char* ReadBitmap(FILE* f, uint32_t* x, uint32_t* y, std::unique_ptr<uint8_t[]>* bytes, const char* fatal) {
    if (fread(x, 4, 1, f) != 1) {
        g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Error in read X size", 0);
        return fatal;
    }
    if (fread(y, 4, 1, f) != 1) {
        g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Error in read Y size", 0);
        return fatal;
    }
    // Multiplied in 64 bits so that the limit test sees the true size: 65536 by 65536 would wrap
    // to 0 in 32 bits and pass.
    uint64_t n = uint64_t(*x) * *y;
    if (n > MapBlockInformation::kMaxBitmapBytes) {
        g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Error in alloc mamory", int(*x), int(*y));
        return fatal;
    }
    // Not zeroed: every byte is read below or the load stops.
    bytes->reset(new (std::nothrow) uint8_t[n ? size_t(n) : 1]);
    if (!*bytes) {
        g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Error in alloc mamory", int(*x), int(*y));
        return fatal;
    }
    if (n && fread(bytes->get(), 1, size_t(n), f) != size_t(n)) {
        g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Error in read Block information", 0);
        return fatal;
    }
    return nullptr;
}

} // namespace

// Answers null on success, else the fatal text of the step that stopped. A stopped load leaves the
// object partly filled, so it has to be discarded, as mbib_TryLoad does.
WorldLoadStop MapBlockInformation::mbi_TryLoad(const char* baseName, uint32_t* width, uint32_t* height) {
    mbi_BlockDataChanged();
    FUNCTION_TRACE("MapBlock::MapBlockInformation::mbi_Load");
    char path[512];

    // 1. The attack-block overlay, optional.
    uint32_t ox = 0, oy = 0;
    WorldDataPath(path, sizeof path, "BlockInfo/%s.orob", baseName);
    {
        File overlay(path);
        // With no overlay file mbi_AttackBlock stays null, and mbi_IsAttackBlock then reports no
        // block inside the map.
        if (overlay.f) {
            if (const char* stop = ReadBitmap(overlay.f, &ox, &oy, &mbi_AttackBlock, kOverlayFatal)) return stop;
        }
    }

    // 2. The block file, required.
    WorldDataPath(path, sizeof path, "BlockInfo/%s.orbd", baseName);
    {
        File block(path);
        if (!block.f) {
            g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Map block information not found", baseName);
            return kLoadFatal;
        }
        if (const char* stop = ReadBitmap(block.f, &mbi_X, &mbi_Y, &mbi_MoveBlock, kLoadFatal)) return stop;
    }
    // An overlay of another size would be OR-ed past one of the two bitmaps.
    if (mbi_AttackBlock && (ox != mbi_X || oy != mbi_Y)) {
        g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Overlay size differs from the block file", int(ox),
                               int(oy));
        return kOverlayFatal;
    }

    // 3. Sizes.
    mbi_CellX = mbi_X * 8;
    mbi_CellY = mbi_Y;
    mbi_RowBytes = mbi_X;
    // A byte spans 8 cells of 6.25 units, thus 50 units: X = 100 gives 800 cells and a width of
    // 5000, and Y = 800 gives a height of 5000. Fractions are cut off, so Y = 1 gives 6.
    mbi_MapWidth = uint32_t(uint64_t(mbi_X) * 5000 / 100);
    mbi_MapHeight = uint32_t(uint64_t(mbi_Y) * 625 / 100);
    if (width) *width = mbi_MapWidth;
    if (height) *height = mbi_MapHeight;

    // 4. The overlay blocks movement too.
    if (mbi_AttackBlock) {
        size_t n = size_t(mbi_X) * mbi_Y;
        for (size_t i = 0; i < n; ++i) mbi_MoveBlock[i] = uint8_t(mbi_MoveBlock[i] | mbi_AttackBlock[i]);
    }

    // 5. Areas, optional.
    WorldDataPath(path, sizeof path, "BlockInfo/%s.aid", baseName);
    {
        File areas(path);
        // A nonzero answer from aid_Read means failure here.
        if (areas.f && mbi_AreaInfo.aid_Read(areas.f, baseName)) {
            g_Assert.ac_AssertFail("MapBlockInformation::mbi_Load : Error in area file", baseName);
            return "MapBlock::MapBlockInformation::mbi_Load - aid";
        }
    }

    // 6. Doors, optional.
    WorldDataPath(path, sizeof path, "BlockInfo/%s.sbi", baseName);
    {
        File doors(path);
        if (doors.f) {
            if (const char* stop = mbi_DoorArray.mda_Read(doors.f)) return stop;
        }
    }

    // 7. The block distribution's entry (it closes every door first). The
    // tree spans the map's own width on x and height on y; it is built on
    // first need, most maps never drawing a random point.
    WorldLoadStop stop = nullptr;
    mbi_Distribute = nullptr;
    // A reservation can fail in two ways, by a stop text or by a negative entry, and both end the
    // load.
    mbi_DistributeEntry = BlockDistribute::g_BlockDistributeManager.bdm_TryReserve(
        baseName, *this, mbi_MapWidth, 0, 0, mbi_MapHeight, &stop);
    if (stop) return stop;
    if (mbi_DistributeEntry < 0) {
        g_Assert.ac_AssertFail("MapBlock::MapBlockInformation::mbi_Load : BlockDist fail", baseName);
        return kLoadFatal;
    }
    return nullptr;
}

// Builds the tree on first use and keeps the pointer, which is mutable so that const callers can
// trigger the build. Without a reserved entry the answer is null.
BlockDistribute::BlockingDistribute* MapBlockInformation::mbi_Distribution() const {
    if (!mbi_Distribute && mbi_DistributeEntry >= 0)
        mbi_Distribute = BlockDistribute::g_BlockDistributeManager.bdm_Root(mbi_DistributeEntry, *this);
    return mbi_Distribute;
}

// Cells outside the map, and all cells before a bitmap is loaded, count as blocked. With 100 bytes
// per row, cell (13, 2) is byte 2 * 100 + 1 = 201, bit 5; the lowest bit is the cell with the
// smallest x.
bool MapBlockInformation::mbi_IsCellBlocked(uint32_t cx, uint32_t cy) const {
    if (cx >= mbi_CellX || cy >= mbi_CellY || !mbi_MoveBlock) return true;
    return (mbi_MoveBlock[size_t(cy) * mbi_RowBytes + cx / 8] >> (cx % 8) & 1) != 0;
}

bool MapBlockInformation::mbi_IsMoveBlock(uint32_t x, uint32_t y) const {
    return mbi_IsCellBlocked(mbi_CellOf(x), mbi_CellOf(y));
}

bool MapBlockInformation::mbi_IsAttackBlock(uint32_t x, uint32_t y) const {
    uint32_t cx = mbi_CellOf(x), cy = mbi_CellOf(y);
    // Tested before the overlay, so a point outside the map is blocked even where no overlay
    // exists.
    if (cx >= mbi_CellX || cy >= mbi_CellY) return true;
    if (!mbi_AttackBlock) return false;
    return (mbi_AttackBlock[size_t(cy) * mbi_RowBytes + cx / 8] >> (cx % 8) & 1) != 0;
}

bool MapBlockInformation::mbi_OccupCellCheck(uint32_t x, uint32_t y, int32_t r) const {
    if (r < 0) return false;
    // Signed 64-bit cells let the square reach below 0 at the map's edge without wrapping. Cells
    // outside are skipped, and r = 1 looks at up to 9 cells, stopping at the first free one.
    int64_t cx = mbi_CellOf(x), cy = mbi_CellOf(y);
    for (int64_t j = -r; j <= r; ++j) {
        int64_t ty = cy + j;
        if (ty < 0 || ty >= int64_t(mbi_CellY)) continue;
        for (int64_t i = -r; i <= r; ++i) {
            int64_t tx = cx + i;
            if (tx < 0 || tx >= int64_t(mbi_CellX)) continue;
            if (!mbi_IsCellBlocked(uint32_t(tx), uint32_t(ty))) return true;
        }
    }
    return false;
}

bool MapBlockInformation::mbi_DoorAction(const Name8& doorName, int action) {
    return mbi_DoorArray.mda_DoorAction(*this, doorName, action);
}

MapBlockInformation* MapBlockInformationBox::mbib_Find(const Name3& mapName) const {
    for (int i = 0; i < mbib_Used; ++i)
        if (mbib_Entries[i].name == mapName) return mbib_Entries[i].info.get();
    return nullptr;
}

// Entries are keyed by the map's own name but read from the base name's files, so copies of one
// base map each get their own bitmap and doors.
MapBlockInformation* MapBlockInformationBox::mbib_TryLoad(const Name3& mapName, const uint8_t* fieldRow,
                                                          uint32_t* width, uint32_t* height, WorldLoadStop* stop) {
    FUNCTION_TRACE("MapBlock::MapBlockInformationBox::mbib_Load");
    *stop = nullptr;
    for (int i = 0; i < mbib_Used; ++i) {
        Entry& e = mbib_Entries[i];
        if (e.name == mapName) {
            if (width) *width = e.width;
            if (height) *height = e.height;
            return e.info.get();
        }
    }
    if (mbib_Used >= kMaxEntry) {
        g_Assert.ac_AssertFail("MapBlockInformationBox::mbib_Load : Too many block info", mbib_Used + 1);
        *stop = "MapBlock::MapBlockInformationBox::mbib_Load";
        return nullptr;
    }
    char base[13] = {};
    if (fieldRow) std::memcpy(base, fieldRow, 12);
    // The slot counts only once mbib_Used is raised, so after a failed load the next request uses
    // it again.
    Entry& e = mbib_Entries[mbib_Used];
    e.info = std::make_unique<MapBlockInformation>();
    *stop = e.info->mbi_TryLoad(base, &e.width, &e.height);
    if (*stop) {
        e.info.reset();
        return nullptr;
    }
    e.name = mapName;
    ++mbib_Used;
    if (width) *width = e.width;
    if (height) *height = e.height;
    return e.info.get();
}

// Pointers handed out by mbib_TryLoad and mbib_Find dangle after this call.
void MapBlockInformationBox::mbib_Clear() {
    mbi_BlockDataChanged();
    for (int i = 0; i < mbib_Used; ++i) {
        mbib_Entries[i].info.reset();
        mbib_Entries[i].name.fn_Clear();
    }
    mbib_Used = 0;
}

} // namespace MapBlock
