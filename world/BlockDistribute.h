#pragma once
// The block distribution of a map: a quad tree whose leaves (patches of about
// 50 to 100 units) say whether their middle is walkable, so that a random
// walkable point can be drawn fairly without scanning the map.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Names.h"
#include "world/WorldLoad.h"

namespace MapBlock {
class MapBlockInformation;
}

namespace BlockDistribute {

class BlockingDistribute {
public:
    static constexpr uint32_t kMaxBound = 60000;

    // x runs from the first x bound down to the second, y from the first y
    // bound up to the second.
    // In this order a node is 48 bytes, not 56 (the trees are most of a
    // map's memory touched at load).
    uint16_t bd_X1 = 0, bd_X2 = 0, bd_Y1 = 0, bd_Y2 = 0;
    BlockingDistribute* bd_Child[4] = {};
    // 32 bits: a large, mostly open map has more than 65,535 walkable leaves.
    uint32_t bd_Walkable = 0;
    uint16_t bd_ChildCount = 0;
    uint8_t bd_InUse = 0;

    // A random walkable point (the middle of a walkable leaf); false, leaving
    // the point alone, when no leaf is walkable.
    bool bd_RandomPoint(uint32_t* x, uint32_t* y) const;

    // The draw of the descent, 0..999 (tests replace it); null restores the
    // game's generator.
    using Draw = uint32_t (*)();
    static void bd_SetDraw(Draw draw);
};

static_assert(sizeof(BlockingDistribute) <= 48, "a block distribution node grew");

class BlockDistributeManager {
public:
    static constexpr int kMaxEntry = 64;

    // The map name's entry, taken on its first request with the given bounds
    // (the checks and lines of the load); its tree is built on first need
    // (bdm_Root). Every call first closes all doors of the block information.
    // -1 with the fatal text in stop when the load must stop.
    int bdm_TryReserve(const char* mapName, MapBlock::MapBlockInformation& info, uint32_t x1, uint32_t x2,
                       uint32_t y1, uint32_t y2, WorldLoadStop* stop);
    // The entry's tree, built from the block information on the first call.
    // The caller hands the bitmap as it was at load (doors closed): the block
    // information builds before its first door opens.
    BlockingDistribute* bdm_Root(int entry, const MapBlock::MapBlockInformation& info);

    // Reserve and build at once (tests, benchmarks).
    BlockingDistribute* bdm_TryFind(const char* mapName, MapBlock::MapBlockInformation& info, uint32_t x1,
                                    uint32_t x2, uint32_t y1, uint32_t y2, WorldLoadStop* stop) {
        int entry = bdm_TryReserve(mapName, info, x1, x2, y1, y2, stop);
        return entry < 0 ? nullptr : bdm_Root(entry, info);
    }
    BlockingDistribute* bdm_Find(const char* mapName, MapBlock::MapBlockInformation& info, uint32_t x1, uint32_t x2,
                                 uint32_t y1, uint32_t y2) {
        WorldLoadStop stop = nullptr;
        BlockingDistribute* root = bdm_TryFind(mapName, info, x1, x2, y1, y2, &stop);
        WorldStopOnFailure(stop);
        return root;
    }
    // Forgets every tree and node (tests).
    void bdm_Clear();
    size_t bdm_NodeCount() const { return bdm_Nodes.na_Size(); }

private:
    // The nodes of every tree, in the order built, in blocks that never move:
    // a subtree found unwalkable is the tail of the arena and is cut off
    // whole, so a node costs no allocation of its own.
    // Blocks of 2 MiB in huge pages where the kernel gives them: a large
    // map's tree faults a few pages, not a thousand.
    class NodeArena {
    public:
        NodeArena() = default;
        NodeArena(const NodeArena&) = delete;
        NodeArena& operator=(const NodeArena&) = delete;
        ~NodeArena() { na_Clear(); }
        BlockingDistribute& na_Push();
        size_t na_Size() const { return used_; }
        void na_TruncateTo(size_t size);
        void na_Clear();

    private:
        static constexpr size_t kBlockBytes = size_t(2) << 20;
        static constexpr size_t kBlock = kBlockBytes / sizeof(BlockingDistribute);
        std::vector<void*> blocks_;
        size_t used_ = 0;
    };

    BlockingDistribute* Build(const MapBlock::MapBlockInformation& info, uint16_t x1, uint16_t x2, uint16_t y1,
                              uint16_t y2);

    struct Entry {
        Name3 name;
        uint16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        BlockingDistribute* root = nullptr;  // null until first needed
    };
    Entry bdm_Entries[kMaxEntry];
    int bdm_Used = 0;
    NodeArena bdm_Nodes;
};

extern BlockDistributeManager g_BlockDistributeManager;

} // namespace BlockDistribute
