#include "world/ScanGrid.h"

#include <algorithm>

#include "world/FieldMapBase.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"

using OrvelObjectClass::OrvelObject;
using SlantedCoordList::CoordedNode;

namespace {
// Entries a cell makes room for when it first holds one.
constexpr size_t kScanGridCellFirstRoom = 8;
} // namespace

void ScanGrid::sg_Init(uint32_t width, uint32_t height) {
    sg_Clear();
    shift_ = kBaseShift;
    const uint64_t side = std::max<uint64_t>({width, height, 1});
    while ((side >> shift_) >= kMaxCellsPerAxis)
        ++shift_;
    columns_ = uint32_t(((uint64_t(width) + (uint64_t(1) << shift_) - 1) >> shift_));
    rows_ = uint32_t(((uint64_t(height) + (uint64_t(1) << shift_) - 1) >> shift_));
    columns_ = std::max<uint32_t>(columns_, 1);
    rows_ = std::max<uint32_t>(rows_, 1);
    cells_.assign(size_t(columns_) * rows_, {});
    points_.assign(cells_.size(), {});
    players_.assign(cells_.size(), 0);
    exact_ = true;
}

void ScanGrid::sg_Clear() {
    for (std::vector<Entry>& cell : cells_) {
        for (Entry& e : cell) {
            CoordedNode& link = e.object->so_YLink();
            if (link.cn_Grid == this)
                link.cn_Grid = nullptr;
        }
        cell.clear();
    }
    for (std::vector<Point>& points : points_)
        points.clear();
    std::fill(players_.begin(), players_.end(), 0u);
    count_ = 0;
    ++changes_;
}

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

void ScanGrid::Shift(uint32_t cell, uint32_t to, uint32_t from) {
    std::vector<Entry>& entries = cells_[cell];
    entries[to] = entries[from];
    points_[cell][to] = points_[cell][from];
    CoordedNode& moved = entries[to].object->so_YLink();
    if (moved.cn_Grid == this)
        moved.cn_GridIndex = to;
}

// Players stay at the front of their cell, so that a broadcast reads them alone.
void ScanGrid::Insert(CoordedNode& yLink, OrvelObject* object, uint32_t cell) {
    std::vector<Entry>& entries = cells_[cell];
    const Entry entry{object->so_GetLocationX(), object->so_GetLocationY(), object, object->so_OwnHandle(),
                      object->so_ObjectType(), object->so_BriefSightClass()};
    yLink.cn_Grid = this;
    yLink.cn_GridCell = cell;
    uint32_t at = uint32_t(entries.size());
    if (entries.size() == entries.capacity()) {
        // Room for a crowded cell from the first entry on: objects walking in
        // and out must not grow it by one, two and four in the round.
        const size_t room = std::max<size_t>(kScanGridCellFirstRoom, entries.capacity() * 2);
        entries.reserve(room);
        points_[cell].reserve(room);
    }
    entries.push_back(entry);
    points_[cell].push_back({entry.x, entry.y});
    if (entry.kind == ObjectKind::Player) {
        const uint32_t first = players_[cell]++;
        if (first != at) {
            Shift(cell, at, first);
            entries[first] = entry;
            points_[cell][first] = {entry.x, entry.y};
            at = first;
        }
    }
    yLink.cn_GridIndex = at;
    ++count_;
    changes_ += &yLink != exempt_;
}

// The link's entry is at its slot (checked before the slot is used).
static bool HoldsAt(const std::vector<ScanGrid::Entry>& entries, uint32_t i, const CoordedNode& yLink) {
    return i < entries.size() && &entries[i].object->so_YLink() == &yLink;
}

void ScanGrid::Erase(CoordedNode& yLink) {
    const uint32_t cell = yLink.cn_GridCell;
    std::vector<Entry>& entries = cells_[cell];
    uint32_t i = yLink.cn_GridIndex;
    if (HoldsAt(entries, i, yLink)) {
        // A player's place goes to the last player, whose place goes to the
        // last entry.
        if (i < players_[cell]) {
            const uint32_t lastPlayer = --players_[cell];
            if (i != lastPlayer)
                Shift(cell, i, lastPlayer);
            i = lastPlayer;
        }
        if (i + 1 != entries.size())
            Shift(cell, i, uint32_t(entries.size() - 1));
        entries.pop_back();
        points_[cell].pop_back();
        --count_;
        changes_ += &yLink != exempt_;
    }
    yLink.cn_Grid = nullptr;
}

void ScanGrid::sg_Place(CoordedNode& yLink) {
    if (cells_.empty())
        return;
    OrvelObject* owner = yLink.cn_Owner();
    if (owner == nullptr)
        return;
    OrvelObject* listed = owner->so_ListedObject();
    if (listed == nullptr)
        return; // an end sentinel: no scan meets it
    if (listed != owner) {
        exact_ = false;
        return;
    }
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
    std::vector<Entry>& entries = grid->cells_[yLink.cn_GridCell];
    if (cell == yLink.cn_GridCell && HoldsAt(entries, yLink.cn_GridIndex, yLink)) {
        Entry& e = entries[yLink.cn_GridIndex];
        e.x = x;
        e.y = y;
        grid->points_[yLink.cn_GridCell][yLink.cn_GridIndex] = {x, y};
        grid->changes_ += &yLink != grid->exempt_;
        return;
    }
    grid->Erase(yLink);
    grid->Insert(yLink, object, cell);
}

namespace SlantedCoordList {
void CoordedNode::LeaveGrid() { ScanGrid::sg_Remove(*this); }
} // namespace SlantedCoordList
