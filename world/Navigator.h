#pragma once
// Path finding for monsters that chase, back off or leave a crowd. A request
// first tries the straight line; only when a wall stands in the way does it
// search a detour on a grid of 8-unit cells between the last free points
// before the wall, seen from either end. One global navigator, main thread
// only, one search at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

class FieldMap;

namespace Navigator {

struct PathPoint {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t flag = 0;
    bool operator==(const PathPoint& o) const { return x == o.x && y == o.y; }
};
using Path = std::vector<PathPoint>;

// The blocked-point tests the path finder needs, over one map's block data.
// A map without block data is blocked everywhere.
class VirtualMap {
public:
    VirtualMap() = default;
    explicit VirtualMap(const FieldMap* map) : vm_Map(map) {}

    void vm_SetMap(const FieldMap* map) { vm_Map = map; }
    const FieldMap* vm_GetMap() const { return vm_Map; }

    bool vm_IsBlocked(int32_t x, int32_t y) const;
    // Whether the straight segment is free, by bisection.
    bool vm_IsStreight(int32_t ax, int32_t ay, int32_t bx, int32_t by) const;
    // The last free point walking from a towards b (b itself when the
    // segment is free).
    void vm_FindBlock(PathPoint* out, int32_t ax, int32_t ay, int32_t bx, int32_t by) const;

private:
    const FieldMap* vm_Map = nullptr;
};

struct PathCell {
    int32_t stamp = -1; // generation of the search that reached the cell
    int32_t parentI = 0;
    int32_t parentJ = 0;
    int32_t estimate = 0; // distance to the target cell
    int32_t cost = 0;     // steps from the origin cell
};

// The square grid of cells (i, j), -n <= i, j <= n, row by row.
class PathFindBuffer {
public:
    // The cells are allocated on first use (about a million of them).
    explicit PathFindBuffer(int32_t n) : n_(n) {}
    void pfb_Allocate();
    bool pfb_IsAllocated() const { return !cells_.empty(); }
    PathCell* operator()(int32_t i, int32_t j) {
        if (i < -n_ || i > n_ || j < -n_ || j > n_) return nullptr;
        return &cells_[size_t(j + n_) + size_t(i + n_) * size_t(2 * n_ + 1)];
    }
    int32_t pfb_Reach() const { return n_; }
    void pfb_StampAll(int32_t stamp);

private:
    std::vector<PathCell> cells_;
    int32_t n_;
};

// The open list: smallest key first, and among equal keys the newest first.
class WaitingList {
public:
    struct Entry {
        int32_t i, j, key;
        uint32_t serial; // order of arrival, newest wins a tie
    };
    // What storing the neighbours of a cell needs to know of the search.
    struct Search {
        PathFindBuffer* buffer;
        const VirtualMap* map;
        int32_t generation;
        int32_t targetI, targetJ;
        int32_t step;
        int32_t originX, originY;
    };

    void wl_Clear() {
        heap_.clear();
        serial_ = 0;
    }
    void wl_Push(int32_t i, int32_t j, int32_t key);
    bool wl_Pop(int32_t* i, int32_t* j);
    size_t wl_Size() const { return heap_.size(); }
    // Stamps and pushes the free neighbours of cell (i, j) that this search
    // has not reached; answers the cell's own estimate.
    int32_t wl_StoreNeighbor(const Search& s, int32_t i, int32_t j);

private:
    std::vector<Entry> heap_;
    uint32_t serial_ = 0;
};

class MapNavigator {
public:
    MapNavigator(int32_t reach = 500, int32_t step = 8);

    // The number of points of the path from start to goal (the out path must
    // be empty), or -1 when none was found. Point 1 is the farthest point
    // reachable in a straight line from the start.
    int32_t mn_PathFind(const VirtualMap& map, int32_t sx, int32_t sy, int32_t gx, int32_t gy, Path* out);

    // Tests: the generation counter, so that a wrap can be reached quickly.
    int32_t mn_Generation() const { return generation_; }
    void mn_SetGeneration(int32_t g) { generation_ = g; }
    // Cells the last search stamped, for benchmarks.
    uint32_t mn_LastVisited() const { return visited_; }

private:
    bool mn_ExitFromBlock(const VirtualMap& map, int32_t* x, int32_t* y) const;
    int32_t mn_Search(const VirtualMap& map, const PathPoint& origin, const PathPoint& target, Path* out);
    int32_t nm_MakePath(int32_t qi, int32_t qj, const PathPoint& origin, int32_t limit, Path* out);

    int32_t generation_ = 0;
    PathFindBuffer buffer_;
    int32_t step_;
    WaitingList waiting_;
    std::vector<std::pair<int32_t, int32_t>> chain_;
    uint32_t visited_ = 0;
};

// Builds the rough path: start, and when the straight line is blocked the
// last free points from either side, then the goal (2 or 4 points).
struct PathAnalyzer {
    static void pa_Analyze(const VirtualMap& map, const PathPoint& start, const PathPoint& goal, Path* rough);
};

extern MapNavigator g_MapNavigator;

} // namespace Navigator
