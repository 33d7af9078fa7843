#pragma once
// The block data of one map: where objects may stand (move-block bitmap),
// where attacks are blocked (overlay), its named areas, its doors and its
// block distribution. Read from "BlockInfo/<base name>.orbd", ".orob", ".aid"
// and ".sbi" below the data root.
#include <cstdint>
#include <memory>

#include "foundation/Names.h"
#include "world/AreaInfoData.h"
#include "world/MapDoorArray.h"
#include "world/WorldLoad.h"

namespace BlockDistribute {
class BlockingDistribute;
}

namespace MapBlock {

// A block cell is 6.25 units square. Coordinates are taken as unsigned 32-bit
// values and multiplied in 64 bits, so a negative coordinate lands far outside
// the map and never wraps back into it.
inline uint32_t mbi_CellOf(uint32_t coordinate) { return uint32_t(uint64_t(coordinate) * 8 / 50); }

// Moves on whenever a block answer of some map may change (block data loaded
// or written, a map's block data set, a map gone): an answer kept for a map
// and a point holds while it stands still.
inline uint32_t g_BlockGeneration = 0;
inline void mbi_BlockDataChanged() { ++g_BlockGeneration; }

class MapBlockInformation {
public:
    // Largest block bitmap accepted (bytes); larger files are refused as an
    // allocation failure.
    static constexpr uint64_t kMaxBitmapBytes = 64u << 20;

    MapBlockInformation() = default;
    MapBlockInformation(const MapBlockInformation&) = delete;
    MapBlockInformation& operator=(const MapBlockInformation&) = delete;

    // Reads the four files of the base name and closes every door; the block
    // distribution is only reserved, built on its first need.
    WorldLoadStop mbi_TryLoad(const char* baseName, uint32_t* width, uint32_t* height);
    void mbi_Load(const char* baseName, uint32_t* width, uint32_t* height) {
        WorldStopOnFailure(mbi_TryLoad(baseName, width, height));
    }

    // True when the point's cell lies outside the map or is blocked.
    bool mbi_IsMoveBlock(uint32_t x, uint32_t y) const;
    // Outside: true; no overlay: false; else the overlay bit.
    bool mbi_IsAttackBlock(uint32_t x, uint32_t y) const;
    // True when some cell within r cells of the point's cell (a square) lies
    // inside the map and is not move-blocked; false for r < 0.
    bool mbi_OccupCellCheck(uint32_t x, uint32_t y, int32_t r) const;
    // 1 opens the first door of that name, any other value closes it; false
    // when no door has the name.
    bool mbi_DoorAction(const Name8& doorName, int action);

    bool mbi_IsCellBlocked(uint32_t cx, uint32_t cy) const;

    uint32_t mbi_Width() const { return mbi_MapWidth; }
    uint32_t mbi_Height() const { return mbi_MapHeight; }
    uint32_t mbi_CellsPerRow() const { return mbi_CellX; }
    uint32_t mbi_Rows() const { return mbi_CellY; }
    uint32_t mbi_BytesPerRow() const { return mbi_RowBytes; }
    uint32_t mbi_SizeX() const { return mbi_X; }
    uint32_t mbi_SizeY() const { return mbi_Y; }
    bool mbi_HasOverlay() const { return mbi_AttackBlock != nullptr; }
    // For writing (the doors).
    uint8_t* mbi_MoveBlockRow(uint32_t y) {
        mbi_BlockDataChanged();
        return mbi_MoveBlock.get() + size_t(y) * mbi_RowBytes;
    }
    const uint8_t* mbi_MoveBlockBytes() const { return mbi_MoveBlock.get(); }

    const AreaInfoData& mbi_Areas() const { return mbi_AreaInfo; }
    MapDoorArray& mbi_Doors() { return mbi_DoorArray; }
    // The random-point tree of the bitmap as loaded (doors closed), built on
    // the first call or before the first door opens, whichever comes first.
    BlockDistribute::BlockingDistribute* mbi_Distribution() const;

private:
    uint32_t mbi_MapWidth = 0, mbi_MapHeight = 0;
    uint32_t mbi_CellX = 0, mbi_CellY = 0, mbi_RowBytes = 0;
    std::unique_ptr<uint8_t[]> mbi_MoveBlock;
    std::unique_ptr<uint8_t[]> mbi_AttackBlock;
    uint32_t mbi_X = 0, mbi_Y = 0;
    AreaInfoData mbi_AreaInfo;
    int mbi_DistributeEntry = -1;
    mutable BlockDistribute::BlockingDistribute* mbi_Distribute = nullptr;
    MapDoorArray mbi_DoorArray;
};

// The block information of every map of the zone, found by the map's own name.
class MapBlockInformationBox {
public:
    static constexpr int kMaxEntry = 512;  // as many as the map list holds

    // The block information of the map, loaded on first request from the files
    // of the field row's base name (its first 12 bytes).
    MapBlockInformation* mbib_TryLoad(const Name3& mapName, const uint8_t* fieldRow, uint32_t* width,
                                      uint32_t* height, WorldLoadStop* stop);
    MapBlockInformation* mbib_Load(const Name3& mapName, const uint8_t* fieldRow, uint32_t* width, uint32_t* height) {
        WorldLoadStop stop = nullptr;
        MapBlockInformation* info = mbib_TryLoad(mapName, fieldRow, width, height, &stop);
        WorldStopOnFailure(stop);
        return info;
    }
    MapBlockInformation* mbib_Find(const Name3& mapName) const;
    int mbib_Count() const { return mbib_Used; }
    // Forgets every entry (tests).
    void mbib_Clear();

private:
    struct Entry {
        Name3 name;
        uint32_t width = 0, height = 0;
        std::unique_ptr<MapBlockInformation> info;
    };
    Entry mbib_Entries[kMaxEntry];
    int mbib_Used = 0;
};

extern MapBlockInformationBox g_MapBlockInformationBox;

} // namespace MapBlock
