/*
 * Keeps a map's objects sorted into square cells so that a scan can read neighbours from packed
 * arrays. A row stores its cells back to back, with starts_ marking where they begin and players_
 * how many leading entries are players. An object's y link remembers its grid, cell and index
 * within the cell, and Insert, Erase and Shift must keep that slot in step with the arrays.
 * sg_Init has to come first, as sg_Place ignores links while there are no rows.
 */
#include "world/ScanGrid.h"

#include <algorithm>

#include "world/FieldMapBase.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"

using OrvelObjectClass::OrvelObject;
using SlantedCoordList::CoordedNode;

namespace {
// Entries a row makes room for when it first holds one: objects walking in
// and out must not grow it by one, two and four in the round.
constexpr size_t kScanGridRowFirstRoom = 64;
} // namespace

void ScanGrid::sg_Init(uint32_t width, uint32_t height) {
    // Runs before the resize, while the old rows still lead to the links that must be released.
    sg_Clear();
    shift_ = kBaseShift;
    const uint64_t side = std::max<uint64_t>({width, height, 1});
    // Doubles the cell side until the longer axis fits: 70000 >> 8 is 273, so the shift becomes 9
    // and the rounded-up count is 137 cells.
    while ((side >> shift_) >= kMaxCellsPerAxis)
        ++shift_;
    columns_ = uint32_t(((uint64_t(width) + (uint64_t(1) << shift_) - 1) >> shift_));
    rows_ = uint32_t(((uint64_t(height) + (uint64_t(1) << shift_) - 1) >> shift_));
    columns_ = std::max<uint32_t>(columns_, 1);
    rows_ = std::max<uint32_t>(rows_, 1);
    lines_.clear();
    lines_.resize(rows_);
    starts_.assign(size_t(columns_ + 1) * rows_, 0u);
    players_.assign(size_t(columns_) * rows_, 0u);
    exact_ = true;
}

// Reads the link of every listed object, so these must still exist. The rows themselves stay,
// leaving the grid ready for new entries.
void ScanGrid::sg_Clear() {
    for (Line& line : lines_) {
        for (Entry& e : line.entries) {
            CoordedNode& link = e.object->so_YLink();
            if (link.cn_Grid == this)
                link.cn_Grid = nullptr;
        }
        line.entries.clear();
        line.points.clear();
    }
    std::fill(starts_.begin(), starts_.end(), 0u);
    std::fill(players_.begin(), players_.end(), 0u);
    count_ = 0;
    ++changes_;
}

// The signed shift rounds down, so x = -1 gives cell -1, which the clamp brings to the edge cell
// 0.
uint32_t ScanGrid::CellOf(int32_t x, int32_t y) const {
    int64_t cx = std::clamp<int64_t>(int64_t(x) >> shift_, 0, int64_t(columns_) - 1);
    int64_t cy = std::clamp<int64_t>(int64_t(y) >> shift_, 0, int64_t(rows_) - 1);
    return uint32_t(cy) * columns_ + uint32_t(cx);
}

ScanGrid::CellRect ScanGrid::sg_Cover(int64_t px, int64_t py, uint64_t r) const {
    // Wide arithmetic: the whole-map range must neither wrap nor overflow.
    const int64_t rr = int64_t(std::min<uint64_t>(r, uint64_t(1) << 40));
    auto clampCell = [this](int64_t v, uint32_t n) {
        return uint32_t(std::clamp<int64_t>(v >> shift_, 0, int64_t(n) - 1));
    };
    return {clampCell(px - rr, columns_), clampCell(py - rr, rows_), clampCell(px + rr, columns_),
            clampCell(py + rr, rows_)};
}

// Copies without clearing `from`; the caller then overwrites or drops that place.
void ScanGrid::Shift(uint32_t cell, uint32_t to, uint32_t from) {
    const uint32_t cy = cell / columns_, cx = cell % columns_;
    Line& line = lines_[cy];
    const uint32_t base = Starts(cy)[cx];
    line.entries[base + to] = line.entries[base + from];
    line.points[base + to] = line.points[base + from];
    CoordedNode& moved = line.entries[base + to].object->so_YLink();
    if (moved.cn_Grid == this)
        moved.cn_GridIndex = to;
}

// Players stay at the front of their cell, so that a broadcast reads them
// alone. A link's index counts from its cell's start, so the entries of the
// row's later cells move along without telling their links.
void ScanGrid::Insert(CoordedNode& yLink, OrvelObject* object, uint32_t cell) {
    const uint32_t cy = cell / columns_, cx = cell % columns_;
    Line& line = lines_[cy];
    uint32_t* starts = Starts(cy);
    const uint32_t end = starts[cx + 1];
    const Entry entry{object, object->so_OwnHandle(), object->so_ObjectType(), object->so_BriefSightClass()};
    const Point point{object->so_GetLocationX(), object->so_GetLocationY()};
    yLink.cn_Grid = this;
    yLink.cn_GridCell = cell;
    // Both arrays grow together, so testing the capacity of points is enough.
    if (line.points.size() == line.points.capacity()) {
        const size_t room = std::max<size_t>(kScanGridRowFirstRoom, line.points.capacity() * 2);
        line.points.reserve(room);
        line.entries.reserve(room);
    }
    line.points.insert(line.points.begin() + end, point);
    line.entries.insert(line.entries.begin() + end, entry);
    for (uint32_t c = cx + 1; c <= columns_; ++c)
        ++starts[c];
    uint32_t at = end - starts[cx];
    // A player swaps in at the end of the player run. With two players and two others (P P A B),
    // the new one lands at 4, A moves there and the player takes 2: P P N B A.
    if (entry.kind == ObjectKind::Player) {
        const uint32_t first = players_[cell]++;
        if (first != at) {
            Shift(cell, at, first);
            line.entries[starts[cx] + first] = entry;
            line.points[starts[cx] + first] = point;
            at = first;
        }
    }
    yLink.cn_GridIndex = at;
    ++count_;
    // Adds 1, or 0 for the exempt link.
    changes_ += &yLink != exempt_;
}

void ScanGrid::Erase(CoordedNode& yLink) {
    const uint32_t cell = yLink.cn_GridCell;
    const uint32_t cy = cell / columns_, cx = cell % columns_;
    Line& line = lines_[cy];
    uint32_t* starts = Starts(cy);
    const uint32_t n = starts[cx + 1] - starts[cx];
    uint32_t i = yLink.cn_GridIndex;
    // The link's entry is at its slot (checked before the slot is used).
    if (i < n && &line.entries[starts[cx] + i].object->so_YLink() == &yLink) {
        // A player's place goes to the last player, whose place goes to the
        // last entry.
        if (i < players_[cell]) {
            // Two moves keep the players in front without a gap. Removing index 0 from P0 P1 P2 A
            // B puts P2 at 0 and B at 2, and the last place is dropped: P2 P1 B A.
            const uint32_t lastPlayer = --players_[cell];
            if (i != lastPlayer)
                Shift(cell, i, lastPlayer);
            i = lastPlayer;
        }
        if (i + 1 != n)
            Shift(cell, i, n - 1);
        const uint32_t last = starts[cx + 1] - 1;
        line.points.erase(line.points.begin() + last);
        line.entries.erase(line.entries.begin() + last);
        for (uint32_t c = cx + 1; c <= columns_; ++c)
            --starts[c];
        --count_;
        changes_ += &yLink != exempt_;
    }
    yLink.cn_Grid = nullptr;
}

void ScanGrid::sg_Place(CoordedNode& yLink) {
    if (lines_.empty())
        return;
    OrvelObject* owner = yLink.cn_Owner();
    if (owner == nullptr)
        return;
    OrvelObject* listed = owner->so_ListedObject();
    if (listed == nullptr)
        return; // an end sentinel: no scan meets it
    // One such link makes the whole grid inexact until the next sg_Init; sg_Clear does not restore
    // it.
    if (listed != owner) {
        exact_ = false;
        return;
    }
    // The link has a single slot, so an earlier entry, in this grid or another, must go before
    // Insert overwrites it.
    if (yLink.cn_Grid != nullptr)
        sg_Remove(yLink);
    Insert(yLink, owner, CellOf(owner->so_GetLocationX(), owner->so_GetLocationY()));
}

void ScanGrid::sg_Remove(CoordedNode& yLink) {
    if (yLink.cn_Grid != nullptr)
        yLink.cn_Grid->Erase(yLink);
}

void ScanGrid::sg_Move(CoordedNode& yLink) {
    ScanGrid* grid = yLink.cn_Grid;
    if (grid == nullptr)
        return;
    OrvelObject* object = yLink.cn_Owner();
    const int32_t x = object->so_GetLocationX();
    const int32_t y = object->so_GetLocationY();
    const uint32_t cell = grid->CellOf(x, y);
    // Within the same cell only the point is rewritten; order, starts and the link's slot stay
    // valid. A slot that does not match falls through to the full reinsertion.
    if (cell == yLink.cn_GridCell) {
        const uint32_t cy = cell / grid->columns_, cx = cell % grid->columns_;
        const uint32_t* starts = grid->Starts(cy);
        const uint32_t i = starts[cx] + yLink.cn_GridIndex;
        Line& line = grid->lines_[cy];
        if (i < starts[cx + 1] && &line.entries[i].object->so_YLink() == &yLink) {
            line.points[i] = {x, y};
            grid->changes_ += &yLink != grid->exempt_;
            return;
        }
    }
    // Erase needs the old cell and index that Insert replaces, and it nulls cn_Grid, hence the
    // local `grid`.
    grid->Erase(yLink);
    grid->Insert(yLink, object, cell);
}

namespace SlantedCoordList {
// Does nothing for a node that is in no grid.
void CoordedNode::LeaveGrid() { ScanGrid::sg_Remove(*this); }
} // namespace SlantedCoordList
