#pragma once
// The range scans' index of a map: a uniform grid of square cells, each a
// compact run of the objects standing in it with the point they stand on.
// A scan reads the cells its circle touches, contiguous entries with no
// call per candidate, instead of walking the map's x and y bands through the
// coordinate-sorted lists. A grid row keeps its cells' points in one array,
// cell after cell, so a strip of a row is one contiguous read. The lists stay the order of record: the grid
// holds exactly the listed objects of the map's y list and is kept current
// where that list changes (placement, removal, move, rebuild), through the
// y link's grid slot. docs/area-scans.md.
#include <cstdint>
#include <span>
#include <vector>

#include "world/ObjectHandle.h"

namespace OrvelObjectClass {
class OrvelObject;
}
namespace SlantedCoordList {
class CoordedNode;
}

class ScanGrid {
public:
    // What a scan reads of a candidate without touching the object; its
    // point is kept apart (Point), entry for entry.
    struct Entry {
        OrvelObjectClass::OrvelObject* object;
        ObjectHandle handle;
        uint8_t kind;
        // The object's brief sight class (how far it is shown), fixed per kind.
        uint8_t sight;
    };

    // A cell side of 256 units (larger on huge maps, so that no axis has
    // more than kMaxCellsPerAxis cells): a step of a moving object reads the
    // cells along its view circle's edge, where objects enter and leave
    // sight, so that ring is one narrow cell wide.
    static constexpr int kBaseShift = 8;
    static constexpr uint32_t kMaxCellsPerAxis = 256;

    ScanGrid() = default;
    // Leaves the links alone: the map empties the grid while its objects
    // still exist (they may be gone when a map ends at exit).
    ~ScanGrid() = default;
    ScanGrid(const ScanGrid&) = delete;
    ScanGrid& operator=(const ScanGrid&) = delete;

    // Sizes the grid for a map (and empties it).
    void sg_Init(uint32_t width, uint32_t height);
    // Forgets every entry, releasing their links.
    void sg_Clear();
    bool sg_IsReady() const { return !lines_.empty(); }
    // False once a link stood for an object other than its owner (no kind
    // does that today): scans then walk the lists.
    bool sg_IsExact() const { return exact_; }

    // The object of a y link entering the list (no-op for a link standing
    // for no object, such as an end sentinel).
    void sg_Place(SlantedCoordList::CoordedNode& yLink);
    // The y link left its list.
    static void sg_Remove(SlantedCoordList::CoordedNode& yLink);
    // The object of the y link stands on a new point.
    static void sg_Move(SlantedCoordList::CoordedNode& yLink);

    // Cells [x0, x1] x [y0, y1] that a circle of radius r about (px, py)
    // touches, clamped to the grid (an object off the map is kept in the
    // edge cell, and a circle off the map reads that edge).
    struct CellRect {
        uint32_t x0, y0, x1, y1;
    };
    CellRect sg_Cover(int64_t px, int64_t py, uint64_t r) const;
    // The points a scan tests (8 bytes each); it reads an entry only for a
    // point it keeps.
    struct Point {
        int32_t x;
        int32_t y;
    };
    // A cell's entries, its players first: [0, sg_Players) are the players.
    std::span<const Entry> sg_Cell(uint32_t cx, uint32_t cy) const {
        const uint32_t* s = Starts(cy) + cx;
        return {lines_[cy].entries.data() + s[0], s[1] - s[0]};
    }
    // The same cell's points, entry for entry.
    std::span<const Point> sg_Points(uint32_t cx, uint32_t cy) const {
        const uint32_t* s = Starts(cy) + cx;
        return {lines_[cy].points.data() + s[0], s[1] - s[0]};
    }
    uint32_t sg_Players(uint32_t cx, uint32_t cy) const { return players_[cy * columns_ + cx]; }
    // The points a cell covers, inclusive. Only an inner cell (not on the
    // grid's edge) holds nothing outside them: an edge cell also keeps the
    // objects standing off the map beyond it.
    CellRect sg_CellBox(uint32_t cx, uint32_t cy) const {
        return {cx << shift_, cy << shift_, ((cx + 1) << shift_) - 1, ((cy + 1) << shift_) - 1};
    }
    bool sg_IsInner(uint32_t cx, uint32_t cy) const {
        return cx > 0 && cy > 0 && cx + 1 < columns_ && cy + 1 < rows_;
    }
    uint32_t sg_Columns() const { return columns_; }
    uint32_t sg_Rows() const { return rows_; }
    // Entries held, for the tests and the consistency check.
    uint32_t sg_Count() const { return count_; }
    // Counts every change of an entry (a move counts once, or twice when it
    // changes cell): what a step read stays current while this holds still.
    uint64_t sg_Changes() const { return changes_; }
    // Changes of this link's entry are not counted (a step's own mover while
    // it moves; null: all are).
    void sg_Exempt(const SlantedCoordList::CoordedNode* link) { exempt_ = link; }

private:
    // A row's cells: cell cx of row cy holds [Starts(cy)[cx], Starts(cy)[cx + 1])
    // of the row's arrays.
    struct Line {
        std::vector<Point> points;
        std::vector<Entry> entries;  // parallel to points
    };
    const uint32_t* Starts(uint32_t cy) const { return starts_.data() + size_t(cy) * (columns_ + 1); }
    uint32_t* Starts(uint32_t cy) { return starts_.data() + size_t(cy) * (columns_ + 1); }
    uint32_t CellOf(int32_t x, int32_t y) const;
    void Insert(SlantedCoordList::CoordedNode& yLink, OrvelObjectClass::OrvelObject* object, uint32_t cell);
    void Erase(SlantedCoordList::CoordedNode& yLink);
    // Moves the entry at `from` to `to` (places in the cell), telling its link.
    void Shift(uint32_t cell, uint32_t to, uint32_t from);

    int shift_ = kBaseShift;
    uint32_t columns_ = 0;
    uint32_t rows_ = 0;
    uint32_t count_ = 0;
    uint64_t changes_ = 0;
    const SlantedCoordList::CoordedNode* exempt_ = nullptr;
    bool exact_ = true;
    std::vector<Line> lines_;         // per row
    std::vector<uint32_t> starts_;    // per row, columns_ + 1
    std::vector<uint32_t> players_;   // per cell
};
