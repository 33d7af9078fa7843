/*
 * Finds a walkable path between two points of a map. mn_PathFind first moves a blocked start into
 * the open, then pa_Analyze casts a line from each end; if nothing is in the way, start and goal
 * are the whole path. Otherwise mn_Search runs over a grid between the two points where the lines
 * stopped. It starts on the goal's side, so that the chain nm_MakePath reads back comes out in
 * walking order. Grid, waiting list and chain are reused, so a navigator handles one search at a
 * time.
 */
#include "world/Navigator.h"

#include <algorithm>
#include <cmath>

#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"

namespace Navigator {

MapNavigator g_MapNavigator;

namespace {

constexpr int32_t kUnreachable = 9999999;
constexpr int32_t kBoundSlack = 30;
constexpr int32_t kExitRadius = 49;
constexpr int32_t kMakePathLimit = 1000;

int32_t Distance(int64_t dx, int64_t dy) {
    if (g_DirectDistanceTable.ddt_IsReady() && dx >= INT32_MIN && dx <= INT32_MAX && dy >= INT32_MIN &&
        dy <= INT32_MAX) {
        uint32_t d = g_DirectDistanceTable.ddt_Distance(int32_t(dx), int32_t(dy));
        return d > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(d);
    }
    double d = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
    return d >= double(INT32_MAX) ? INT32_MAX : int32_t(d);
}

bool MapBlocked(const FieldMap& map, uint32_t x, uint32_t y) {
    return map.fm_BlockInfoCall(x, y, &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

} // namespace

// --- VirtualMap ---

bool VirtualMap::vm_IsBlocked(int32_t x, int32_t y) const {
    if (vm_Map == nullptr) return true;
    // A negative coordinate becomes a huge one: outside, hence blocked.
    return MapBlocked(*vm_Map, uint32_t(x), uint32_t(y));
}

// Halves the line until a piece is shorter than 5 units, testing each midpoint but not the two
// ends. From (0,0) to (8,0) only (4,0) is tested, since both halves then have length 4.
bool VirtualMap::vm_IsStreight(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
    int64_t dx = int64_t(ax) - bx, dy = int64_t(ay) - by;
    if (dx > -5 && dx < 5 && dy > -5 && dy < 5 && dx * dx + dy * dy < 25) return true;
    // Halves computed wide so that far points cannot wrap; truncated toward zero.
    int32_t mx = int32_t((int64_t(ax) + bx) / 2), my = int32_t((int64_t(ay) + by) / 2);
    if (vm_IsBlocked(mx, my)) return false;
    return vm_IsStreight(ax, ay, mx, my) && vm_IsStreight(mx, my, bx, by);
}

void VirtualMap::vm_FindBlock(PathPoint* out, int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
    *out = {ax, ay, 0};
    if (vm_Map == nullptr) return;
    LocationRecord a{ax, ay}, b{bx, by}, last{ax, ay};
    uint32_t limit = uint32_t(Distance(int64_t(bx) - ax, int64_t(by) - ay));
    vm_Map->fm_FindBlockLocation(a, limit, b, &last, &MapBlocked);
    *out = {last.x, last.y, 0};
}

// --- PathFindBuffer ---

void PathFindBuffer::pfb_Allocate() {
    if (cells_.empty()) cells_.assign(size_t(2 * n_ + 1) * size_t(2 * n_ + 1), PathCell{});
}

void PathFindBuffer::pfb_StampAll(int32_t stamp) {
    for (PathCell& c : cells_) c.stamp = stamp;
}

// --- WaitingList ---

namespace {
// Heap order: the entry that must come out first compares greatest.
bool Later(const WaitingList::Entry& a, const WaitingList::Entry& b) {
    // The smallest key comes out first; of two entries with the same key, the one pushed last
    // does.
    if (a.key != b.key) return a.key > b.key;
    return a.serial < b.serial;
}
} // namespace

void WaitingList::wl_Push(int32_t i, int32_t j, int32_t key) {
    heap_.push_back({i, j, key, serial_++});
    std::push_heap(heap_.begin(), heap_.end(), Later);
}

bool WaitingList::wl_Pop(int32_t* i, int32_t* j) {
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    *i = heap_.back().i;
    *j = heap_.back().j;
    heap_.pop_back();
    return true;
}

// Opens the cell's eight neighbours and returns the cell's own estimate, which mn_Search holds
// against its bound. The key is only the distance left to the target, not the cost so far, so the
// path found need not be the shortest.
int32_t WaitingList::wl_StoreNeighbor(const Search& s, int32_t i, int32_t j) {
    static constexpr int32_t kNeighbours[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1},
                                                   {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    PathCell* c = (*s.buffer)(i, j);
    if (c == nullptr) return kUnreachable;
    for (const auto& d : kNeighbours) {
        int32_t ni = i + d[0], nj = j + d[1];
        PathCell* n = (*s.buffer)(ni, nj);
        if (n == nullptr) continue;
        int32_t x = s.originX + ni * s.step, y = s.originY + nj * s.step;
        if (!s.map->vm_IsBlocked(x, y)) {
            if (n->stamp == s.generation) {
                // A neighbour already reached may offer this cell a shorter way back: with costs 3
                // and 6 the cell drops to 4 and takes that neighbour as parent. The origin has
                // cost 0 and so keeps itself as parent, which nm_MakePath relies on to stop.
                if (n->cost + 1 < c->cost) {
                    c->cost = n->cost + 1;
                    c->parentI = ni;
                    c->parentJ = nj;
                }
            } else {
                n->stamp = s.generation;
                n->cost = c->cost + 1;
                n->parentI = i;
                n->parentJ = j;
                n->estimate = Distance(int64_t(s.targetI) - ni, int64_t(s.targetJ) - nj);
                wl_Push(ni, nj, n->estimate);
            }
        } else if (ni == s.targetI && nj == s.targetJ) {
            // The target lies on the obstacle: end next to it.
            n->parentI = i;
            n->parentJ = j;
            wl_Push(ni, nj, 0);
        }
    }
    return c->estimate;
}

// --- PathAnalyzer ---

void PathAnalyzer::pa_Analyze(const VirtualMap& map, const PathPoint& start, const PathPoint& goal, Path* rough) {
    rough->push_back(start);
    PathPoint p1;
    map.vm_FindBlock(&p1, start.x, start.y, goal.x, goal.y);
    // Two points in rough mean an open line, four an obstacle; mn_PathFind tells the cases apart
    // by that count.
    if (!(p1 == goal)) {
        PathPoint p2;
        map.vm_FindBlock(&p2, goal.x, goal.y, start.x, start.y);
        rough->push_back(p1);
        rough->push_back(p2);
    }
    rough->push_back(goal);
}

// --- MapNavigator ---

MapNavigator::MapNavigator(int32_t reach, int32_t step) : buffer_(reach), step_(step) {}

// Tries growing distances up to 49 units in eight directions, the four axis points before the
// diagonals. x and y change only on success.
bool MapNavigator::mn_ExitFromBlock(const VirtualMap& map, int32_t* x, int32_t* y) const {
    const int64_t x0 = *x, y0 = *y;
    for (int64_t r = 1; r <= kExitRadius; ++r) {
        const int64_t tries[8][2] = {{x0 + r, y0},     {x0 - r, y0},     {x0, y0 + r},     {x0, y0 - r},
                                     {x0 + r, y0 + r}, {x0 - r, y0 + r}, {x0 + r, y0 - r}, {x0 - r, y0 - r}};
        for (const auto& t : tries) {
            if (t[0] < INT32_MIN || t[0] > INT32_MAX || t[1] < INT32_MIN || t[1] > INT32_MAX) continue;
            if (!map.vm_IsBlocked(int32_t(t[0]), int32_t(t[1]))) {
                *x = int32_t(t[0]);
                *y = int32_t(t[1]);
                return true;
            }
        }
    }
    return false;
}

// Returns the number of points or -1. out must come in empty, because the search branch appends to
// it and treats its first entry as the start; after -1 it may already hold a point.
int32_t MapNavigator::mn_PathFind(const VirtualMap& map, int32_t sx, int32_t sy, int32_t gx, int32_t gy, Path* out) {
    visited_ = 0;
    const PathPoint requested{sx, sy, 0};
    if (map.vm_IsBlocked(sx, sy) && !mn_ExitFromBlock(map, &sx, &sy)) return -1;
    const PathPoint s{sx, sy, 0}, g{gx, gy, 0};

    static Path rough;
    if (rough.capacity() < 1024) rough.reserve(1024);
    rough.clear();
    PathAnalyzer::pa_Analyze(map, s, g, &rough);

    if (rough.size() == 2) {
        out->assign(rough.begin(), rough.end());
        return 2;
    }
    const PathPoint p1 = rough[1], p2 = rough[2];
    if (!(s == p1)) out->push_back(s);
    if (mn_Search(map, p2, p1, out) == -1) return -1;
    out->push_back(g);

    // Point 1 becomes the farthest point seen in a straight line from the start.
    int32_t lo = int32_t(out->size()) - 1, hi = 1;
    // hi is the farthest point known to be in sight, or 1; lo is out of sight or the goal, which
    // is never tried. With 9 points and 1 to 5 in sight, mid runs 4, 6, 5 and hi ends at 5.
    while (hi < lo - 1) {
        int32_t mid = (hi + lo) / 2;
        const PathPoint& p0 = (*out)[0];
        if ((*out)[size_t(hi)] == (*out)[size_t(mid)] ||
            map.vm_IsStreight(p0.x, p0.y, (*out)[size_t(mid)].x, (*out)[size_t(mid)].y))
            hi = mid;
        else
            lo = mid;
    }
    (*out)[0] = requested;
    if (hi > 1) (*out)[1] = (*out)[size_t(hi)];
    return int32_t(out->size());
}

int32_t MapNavigator::mn_Search(const VirtualMap& map, const PathPoint& origin, const PathPoint& target, Path* out) {
    buffer_.pfb_Allocate();
    visited_ = 0;
    const int32_t reach = buffer_.pfb_Reach();
    // Cell offsets in 64 bits: far-apart points must not wrap into the grid.
    const int64_t qi64 = (int64_t(target.x) - origin.x) / step_;
    const int64_t qj64 = (int64_t(target.y) - origin.y) / step_;
    // The division rounds the target toward the origin: with a step of 10, an origin x of 100 and
    // a target x of 47, the cell is -5 and stands for x 50. Beyond the reach there is no cell to
    // search.
    if (qi64 < -reach || qi64 > reach || qj64 < -reach || qj64 > reach) return -1;
    const int32_t qi = int32_t(qi64), qj = int32_t(qj64);

    const int32_t toTarget = Distance(qi, qj);
    int32_t bound = toTarget > INT32_MAX - kBoundSlack ? kBoundSlack : toTarget + kBoundSlack;

    // A new number makes the stamps of earlier searches stale, so the grid needs no clearing. It
    // is never negative, so the -1 of pfb_StampAll cannot match it.
    generation_ = int32_t((uint32_t(generation_) + 1) & 0x7FFFFFFFu);
    if (generation_ == 0) {
        // The counter came round: stamps of searches 2^31 ago must not look
        // like this search's, so every cell is unvisited again.
        buffer_.pfb_StampAll(-1);
    }
    waiting_.wl_Clear();

    PathCell* o = buffer_(0, 0);
    o->parentI = 0;
    o->parentJ = 0;
    o->cost = 0;
    o->estimate = toTarget;
    o->stamp = generation_;

    const WaitingList::Search s{&buffer_, &map, generation_, qi, qj, step_, origin.x, origin.y};
    int32_t e = waiting_.wl_StoreNeighbor(s, 0, 0);
    if (e > bound) return -1;
    for (;;) {
        int32_t i = 0, j = 0;
        if (!waiting_.wl_Pop(&i, &j)) return -1;
        ++visited_;
        if (i == qi && j == qj) return nm_MakePath(qi, qj, origin, kMakePathLimit, out);
        int32_t next = waiting_.wl_StoreNeighbor(s, i, j);
        // Only a rising estimate, a step away from the target, is checked. It can also tighten the
        // bound to 30 cells above itself: a rise from 12 to 13 lowers a bound of 70 to 43, and a
        // later rise to 44 ends the search.
        if (next > e) {
            if (next > bound) return -1;
            if (next + kBoundSlack < bound) bound = next + kBoundSlack;
        }
        e = next;
    }
}

// Follows the parents from the target to the origin, which is its own parent. The origin is in the
// chain when the loop stops there and is added once more, so it comes out twice. A limit of 1000
// allows at most 1002 entries.
int32_t MapNavigator::nm_MakePath(int32_t qi, int32_t qj, const PathPoint& origin, int32_t limit, Path* out) {
    chain_.clear();
    chain_.emplace_back(qi, qj);
    int32_t i = qi, j = qj;
    for (int32_t k = 0; k < limit; ++k) {
        PathCell* c = buffer_(i, j);
        if (c == nullptr) return -1;
        if (c->parentI == i && c->parentJ == j) break;
        i = c->parentI;
        j = c->parentJ;
        chain_.emplace_back(i, j);
    }
    if (buffer_(i, j) == nullptr) return -1;
    chain_.emplace_back(i, j);
    for (const auto& [ci, cj] : chain_)
        out->push_back({int32_t(int64_t(origin.x) + int64_t(ci) * step_), int32_t(int64_t(origin.y) + int64_t(cj) * step_), 0});
    return int32_t(chain_.size());
}

} // namespace Navigator
