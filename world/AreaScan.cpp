// The four area scans of the world object and their strategies: the normal
// walks over the map's coordinate-sorted lists, and the mini-house map's
// scans over the occupants of the scanner's house.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/OrvelRadian.h"
#include "foundation/TextLog.h"
#include "house/HouseObjectOps.h"
#include "world/AreaScanStep.h"
#include "world/AxialListIterator.h"
#include "world/CalculateBroadcastDistance.h"
#include "world/FieldMapBase.h"
#include "world/MapRearrangeObserver.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using SlantedCoordList::CoordedNode;

SerialCounter g_ScanSerial;
uint32_t g_ScanWalkSerials[ListCheckStruct::kLevels] = {};

namespace AreaScan {
namespace {
int32_t g_level = 0;
uint32_t* const g_walkSerial = g_ScanWalkSerials;
Counters g_stats;
bool g_useGrid = true;
// Reading less for the same answers (players-only cells, a step's filter).
bool g_playersFirst = true;
bool g_stepFilter = true;
// Whole-map scans that pass over what is out of sight read the grid.
bool g_wholeMapGrid = true;
// Cells wholly outside a scan's circles are not read.
bool g_cornerSkip = true;
bool g_roundCuts = true;
bool g_stillStepSkip = true;
} // namespace

int32_t NestLevel() { return g_level; }
void UseGrid(bool on) { g_useGrid = on; }
void UseReadLess(bool on) { g_playersFirst = g_stepFilter = on; }
void UseWholeMapGrid(bool on) { g_wholeMapGrid = on; }
void UseCornerSkip(bool on) { g_cornerSkip = on; }
void UseRoundCuts(bool on) { g_roundCuts = on; }
void UseStillStepSkip(bool on) { g_stillStepSkip = on; }
bool GridInUse() { return g_useGrid; }
const uint32_t* WalkSerials() { return g_walkSerial; }
Counters& Stats() { return g_stats; }
void ResetStats() { g_stats = Counters{}; }

} // namespace AreaScan

namespace {

using namespace AreaScan;

constexpr uint8_t kMiniHouseMap = 2;

// One nesting level, given back on every way out.
class NestLevelGuard {
public:
    NestLevelGuard() {
        ++g_stats.scans;
        if (g_level >= kMaxNest) {
            ++g_stats.nestRefused;
            Logs::BroadCastLog << "Too many Broadcast Nest" << TextLog::endl;
            return;
        }
        level_ = ++g_level;
    }
    ~NestLevelGuard() {
        if (level_ != 0)
            --g_level;
    }
    NestLevelGuard(const NestLevelGuard&) = delete;
    NestLevelGuard& operator=(const NestLevelGuard&) = delete;

    // 0 when the scan was refused.
    int level() const { return level_; }

private:
    int level_ = 0;
};

// What one walk reports about the object it met.
enum class Met { Go, Stop };

// Names and codes of one walk, for the list-fault path.
struct WalkFault {
    const char* logName;
    int code;
    const char* recordName;
    const char* relinkReason;
};

constexpr char kAllInMapLog[] = "OrvelObjectClass::OrvelObject::so_AllOfRange";
constexpr char kAllInMapReason[] = "OrvelObjectClass::OrvelObject::so_AllOfRange 0";
constexpr char kRangeLog[] = "OrvelObjectClass::OrvelObject::so_AllOfRangeNomal";
constexpr const char* kRangeReasons[4] = {
    "OrvelObjectClass::OrvelObject::so_AllOfRangeNomal 0", "OrvelObjectClass::OrvelObject::so_AllOfRangeNomal 1",
    "OrvelObjectClass::OrvelObject::so_AllOfRangeNomal 2", "OrvelObjectClass::OrvelObject::so_AllOfRangeNomal 3"};
constexpr const char* kRangeNames[8] = {"so_AllOfRangeNomal0", "so_AllOfRangeNomal1", "so_AllOfRangeNomal2",
                                        "so_AllOfRangeNomal3", "so_AllOfRangeNomal4", "so_AllOfRangeNomal5",
                                        "so_AllOfRangeNomal6", "so_AllOfRangeNomal7"};

// The walk over one list in one direction from a start link. Each object
// met is counted, stamped with the level's walk serial and its link on
// the side of the walk checked; a fault ends the scan.
class Walk {
public:
    Walk(CoordedNode* start, bool down, int level, const WalkFault& fault, bool checkXPrev)
        : link_(start), down_(down), level_(level), fault_(fault), checkXPrev_(checkXPrev) {}

    // The next object, or null at the end sentinel (or on a fault: failed()).
    OrvelObject* Next() {
        if (started_)
            link_ = down_ ? link_->cn_Prev : link_->cn_Next;
        started_ = true;
        return link_->cn_Owner()->so_ListedObject();
    }

    // The checks every object met passes before the walk may use it.
    bool Meet(OrvelObject* o) {
        ++g_stats.steps;
        if (++steps_ > kStepLimit) {
            ++g_stats.tooManyLoop;
            Logs::BroadCastLog << "Too many loop" << TextLog::endl;
            return false;
        }
        uint32_t serial = g_walkSerial[level_];
        uint32_t& stamp = o->so_ListCheck().stamps[level_];
        if (stamp == serial) {
            ++g_stats.listWrong;
            Logs::BroadCastLog << "List Wrong" << TextLog::endl;
            return false;
        }
        stamp = serial;
        CoordedNode* own = checkXPrev_ ? &o->so_XLink() : link_;
        CoordedNode* side = checkXPrev_ ? own->cn_Prev : (down_ ? own->cn_Prev : own->cn_Next);
        if (side == own) {
            ++g_stats.linkFault;
            g_Assert.ac_AssertFail(fault_.logName, 0);
            o->so_ResetToMapCenter(fault_.code);
            MapRearrangeObserver::mro_Set(fault_.recordName);
            if (FieldMapBase* map = o->so_GetFieldMap())
                map->fm_Relink(fault_.relinkReason);
            return false;
        }
        return true;
    }

private:
    CoordedNode* link_;
    bool down_;
    int level_;
    const WalkFault& fault_;
    bool checkXPrev_;
    bool started_ = false;
    uint32_t steps_ = 0;
};

// The scanner must stand in its map's lists.
bool ScannerLinked(OrvelObject* scanner) {
    if (scanner->so_XLink().cn_IsSelfLinked()) {
        ++g_stats.unlinked;
        MapRearrangeObserver::mro_Set("Unlinked object");
        return false;
    }
    return true;
}

uint32_t Clamp(uint64_t q) { return q > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(q); }

// The squared distance of an offset when it is below r2 (= r * r). Offsets
// of unsigned coordinates reach 2^32, so the squares are taken unsigned and
// only for offsets below r, and a sum that wraps is out of range.
bool InRange(int64_t dx, int64_t dy, uint64_t r, uint64_t r2, uint64_t* q) {
    const uint64_t adx = uint64_t(dx < 0 ? -dx : dx);
    const uint64_t ady = uint64_t(dy < 0 ? -dy : dy);
    if (adx >= r || ady >= r)
        return false;
    const uint64_t sx = adx * adx;
    *q = sx + ady * ady;
    return *q >= sx && *q < r2;
}

// The inner columns [lo, hi] of one row of cells that a test keeps (empty
// when lo > hi): a scan finds them by one root a row instead of testing each
// cell of its square.
struct ScanRowSpan {
    int64_t lo;
    int64_t hi;
};

uint64_t ScanFloorSqrt(uint64_t v) {
    uint64_t w = uint64_t(std::sqrt(double(v)));
    while (w > 0 && w * w > v)
        --w;
    while ((w + 1) * (w + 1) <= v)
        ++w;
    return w;
}

// The cell side is 1 << this.
int ScanCellShift(const ScanGrid& grid) { return std::countr_zero(grid.sg_CellBox(0, 0).x1 + 1); }

// Radii from here on reach everything: no span is cut.
constexpr uint64_t kScanSpanLimit = uint64_t(1) << 31;

// The cells of row cy holding a point nearer than sqrt(r2) to (px, py): the
// cells whose nearest point is (what the corner test keeps).
ScanRowSpan ScanRowReach(const ScanGrid& grid, uint32_t cy, int64_t px, int64_t py, uint64_t r2) {
    if (r2 >= kScanSpanLimit * kScanSpanLimit)
        return {0, int64_t(grid.sg_Columns()) - 1};
    const ScanGrid::CellRect row = grid.sg_CellBox(0, cy);
    const int64_t dy = std::max<int64_t>({0, int64_t(row.y0) - py, py - int64_t(row.y1)});
    if (uint64_t(dy) >= kScanSpanLimit || uint64_t(dy) * uint64_t(dy) >= r2)
        return {1, 0};
    const int64_t w = int64_t(ScanFloorSqrt(r2 - 1 - uint64_t(dy) * uint64_t(dy)));
    // A cell is kept when its box meets [px - w, px + w].
    if (px + w < 0)
        return {1, 0};
    const int s = ScanCellShift(grid);
    return {std::max<int64_t>(px - w, 0) >> s, (px + w) >> s};
}

// The cells of row cy lying wholly nearer than sqrt(b2) to (px, py): the
// cells whose farthest point is (what a step's test passes over).
ScanRowSpan ScanRowInside(const ScanGrid& grid, uint32_t cy, int64_t px, int64_t py, uint64_t b2) {
    const ScanGrid::CellRect row = grid.sg_CellBox(0, cy);
    const int64_t dy = std::max(std::abs(int64_t(row.y0) - py), std::abs(int64_t(row.y1) - py));
    if (b2 >= kScanSpanLimit * kScanSpanLimit || uint64_t(dy) >= kScanSpanLimit || uint64_t(dy) * uint64_t(dy) >= b2)
        return {1, 0};
    const int64_t w = int64_t(ScanFloorSqrt(b2 - 1 - uint64_t(dy) * uint64_t(dy)));
    // A cell is passed over when its box lies within [px - w, px + w].
    const int s = ScanCellShift(grid);
    const int64_t side = int64_t(1) << s;
    const int64_t left = px - w, right = px + w + 1;
    if (right < side)
        return {1, 0};
    return {left <= 0 ? 0 : (left + side - 1) >> s, (right >> s) - 1};
}

// Calls read(cx) for each cell of row cy in [x0, x1] that the scan must read:
// the grid's edge cells always (they also hold the objects off the map), the
// inner ones within `keep` and outside `pass`.
template <class Read>
void ScanRowCells(const ScanGrid& grid, uint32_t cy, uint32_t x0, uint32_t x1, ScanRowSpan keep, ScanRowSpan pass,
                  Read read) {
    const uint32_t last = grid.sg_Columns() - 1;
    if (cy == 0 || cy + 1 >= grid.sg_Rows() || last < 2) {
        for (uint32_t cx = x0; cx <= x1; ++cx)
            read(cx);
        return;
    }
    if (x0 == 0)
        read(0u);
    const int64_t lo = std::max<int64_t>({keep.lo, int64_t(x0), 1});
    const int64_t hi = std::min<int64_t>({keep.hi, int64_t(x1), int64_t(last) - 1});
    for (int64_t cx = lo; cx <= hi; ++cx) {
        if (cx >= pass.lo && cx <= pass.hi) {
            cx = pass.hi;
            continue;
        }
        read(uint32_t(cx));
    }
    if (x1 == last)
        read(last);
}

// A visit through a callback or a visitor.
struct CallbackVisit {
    OrvelObjectClass::ScanCallback callback;
    bool operator()(OrvelObject* scanner, OrvelObject* o, uint32_t d) const { return (o->*callback)(scanner, d); }
};
struct VisitorVisit {
    AxialListIterator* visitor;
    bool operator()(OrvelObject* scanner, OrvelObject* o, uint32_t d) const {
        return visitor->ali_Work(scanner, o, d);
    }
};

template <class Visit>
bool Call(const Visit& visit, OrvelObject* scanner, OrvelObject* o, uint32_t d) {
    ++g_stats.visits;
    if (visit(scanner, o, d))
        return true;
    ++g_stats.endedByVisit;
    return false;
}

// One object found by a grid scan: its y, its place among objects of equal
// y in the y list (0 until needed), and its squared distance.
struct Found {
    int32_t y;
    uint32_t rank;
    OrvelObject* object;
    uint32_t q;
    int32_t x;
};
// One buffer per nesting level: a visitor's own scan never reuses its caller's.
std::vector<Found> g_found[kMaxNest + 1];

// The grid scan could not stand in for the walk (a damaged list, a stale
// entry): the walk decides, with its own fault handling.
enum class GridResult { Done, Ended, UseWalk };

// Ranks the objects of found[i, j) (all of key y) by their places in the run
// of links of key y in the y list; sets *scannerRank when the scanner's own
// link is in that run. False when the run does not hold them all.
bool RankRun(std::vector<Found>& found, size_t i, size_t j, int32_t y, const CoordedNode* scannerLink,
             uint32_t* scannerRank) {
    CoordedNode* n = &found[i].object->so_YLink();
    uint32_t guard = 0;
    while (n->cn_Prev != n && n->cn_Prev->cn_Key() == y) {
        n = n->cn_Prev;
        if (++guard > kStepLimit)
            return false;
    }
    uint32_t ordinal = 0;
    size_t ranked = 0;
    for (;;) {
        ++ordinal;
        if (n == scannerLink) {
            *scannerRank = ordinal;
        } else {
            for (size_t k = i; k < j; ++k)
                if (&found[k].object->so_YLink() == n) {
                    found[k].rank = ordinal;
                    ++ranked;
                    break;
                }
        }
        if (n->cn_Next == n || n->cn_Next->cn_Key() != y || ++guard > kStepLimit)
            break;
        n = n->cn_Next;
    }
    if (ranked != j - i)
        return false;
    std::sort(found.begin() + ptrdiff_t(i), found.begin() + ptrdiff_t(j),
              [](const Found& a, const Found& b) { return a.rank < b.rank; });
    return true;
}

bool KindKept(uint32_t kinds, uint8_t kind) { return kind < 32 ? ((kinds >> kind) & 1) != 0 : kinds == kAllKinds; }

// Puts what the grid found (entries inside the circle, the scanner left out)
// in the order the walk of the y list meets them, checks what the walk would
// have checked, and visits them: downward from the scanner's link, then
// upward.
// What a broadcast reads of each player it meets, asked for before the first
// visit so that the players' misses overlap: the object's first line (its
// kind), its field state, the flags, mark and sinks that follow its output
// batch, and the batch's own first line.
void PrefetchForBroadcast(const std::vector<Found>& found) {
    for (const Found& f : found) {
        OrvelPlayer* p = static_cast<OrvelPlayer*>(f.object);
        __builtin_prefetch(p);
        __builtin_prefetch(p->so_GetFieldState());
        __builtin_prefetch(&p->sp_OutputBatch());
        __builtin_prefetch(p->sp_CutMarkCell());
    }
}

template <class Visit>
GridResult VisitFound(OrvelObject* scanner, ScanGrid& grid, std::vector<Found>& found, int64_t px, int64_t py,
                      const ScanCone* cone, const Visit& visit, ObjectHandle excluded, bool anyOrder = false,
                      bool playersOnly = false) {
    int32_t threshold = cone ? OrvelRadian::sr_Cos(cone->angle / 2) : 0;
    // Checks on what is in range only: the entry must still be the object's
    // point and both its links in their lists, or the walk decides (and
    // repairs what it finds, as it always did).
    // Each check reads the object's links and then its point, one miss after
    // another; asked for together first, they arrive side by side.
    for (const Found& f : found) {
        __builtin_prefetch(&f.object->so_XLink());
        __builtin_prefetch(&f.object->so_YLink());
    }
    for (const Found& f : found)
        __builtin_prefetch(f.object->so_GetLocation());
    size_t kept = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        OrvelObject* o = found[k].object;
        CoordedNode& xl = o->so_XLink();
        CoordedNode& yl = o->so_YLink();
        if (yl.cn_Grid != &grid || xl.cn_Prev == &xl || xl.cn_Next == &xl || yl.cn_Prev == &yl ||
            yl.cn_Next == &yl || o->so_GetLocationY() != found[k].y || o->so_GetLocationX() != found[k].x)
            return GridResult::UseWalk;
        if (excluded != kNoObject && o->so_GetHandle() == excluded)
            continue;
        if (cone != nullptr && found[k].q != 0) {
            int64_t dx = int64_t(uint32_t(o->so_GetLocationX())) - px;
            int64_t dy = int64_t(uint32_t(o->so_GetLocationY())) - py;
            VectorClass::VectorWithLength v = VectorClass::UnitVector(int32_t(dx), int32_t(dy));
            int64_t dot = int64_t(cone->facing.x) * v.x + int64_t(cone->facing.y) * v.y;
            if (dot < threshold)
                continue;
        }
        if (!scanner->so_IsSameDimension(o))
            continue;
        found[kept++] = found[k];
    }
    found.resize(kept);
    if (anyOrder && g_roundCuts) {
        // A visitor whose answers do not depend on the order (one packet to
        // each player met) is spared the sort and the ranking.
        if (playersOnly)
            PrefetchForBroadcast(found);
        for (size_t k = 0; k < found.size(); ++k) {
            if (found[k].object->so_YLink().cn_Grid != &grid)
                continue;
            if (!Call(visit, scanner, found[k].object, found[k].q))
                return GridResult::Ended;
        }
        return GridResult::Done;
    }

    // The y list's order: by key, and objects of equal key as linked.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.y < b.y; });
    const CoordedNode* scannerLink = &scanner->so_YLink();
    const int32_t sy = scanner->so_GetLocationY();
    uint32_t scannerRank = 0;
    for (size_t i = 0; i < found.size();) {
        size_t j = i + 1;
        while (j < found.size() && found[j].y == found[i].y)
            ++j;
        if ((j - i > 1 || found[i].y == sy) && !RankRun(found, i, j, found[i].y, scannerLink, &scannerRank))
            return GridResult::UseWalk;
        i = j;
    }
    // Objects linked before the scanner are met going down, the rest going up.
    size_t split = 0;
    while (split < found.size() &&
           (found[split].y < sy || (found[split].y == sy && found[split].rank < scannerRank)))
        ++split;

    // An object taken off the map by an earlier visit is no longer met.
    for (size_t k = split; k-- > 0;) {
        if (found[k].object->so_YLink().cn_Grid != &grid)
            continue;
        if (!Call(visit, scanner, found[k].object, found[k].q))
            return GridResult::Ended;
    }
    for (size_t k = split; k < found.size(); ++k) {
        if (found[k].object->so_YLink().cn_Grid != &grid)
            continue;
        if (!Call(visit, scanner, found[k].object, found[k].q))
            return GridResult::Ended;
    }
    return GridResult::Done;
}

// The whole map from the grid, meeting only the objects of a sight class c
// within sqrt(within[c]) of the scanner (within[c] < 0: none of them), in the
// walk's order; each visit is given the walk's distance (so_DistanceSquare).
template <class Visit>
GridResult GridAllInMap(OrvelObject* scanner, ScanGrid& grid, const Visit& visit, const int64_t* within, int level) {
    ++g_stats.gridScans;
    std::vector<Found>& found = g_found[level];
    found.clear();
    const int64_t sx = scanner->so_GetLocationX(), sy = scanner->so_GetLocationY();
    uint64_t read = 0;
    for (uint32_t cy = 0; cy < grid.sg_Rows(); ++cy) {
        for (uint32_t cx = 0; cx < grid.sg_Columns(); ++cx) {
            const std::span<const ScanGrid::Entry> cell = grid.sg_Cell(cx, cy);
            const ScanGrid::Point* points = grid.sg_Points(cx, cy).data();
            read += cell.size();
            for (size_t k = 0; k < cell.size(); ++k) {
                const ScanGrid::Entry& e = cell[k];
                const ScanGrid::Point p = points[k];
                if (e.object == scanner)
                    continue;
                if (e.sight < 4) {
                    const int64_t limit = within[e.sight];
                    if (limit < 0)
                        continue;
                    // As so_DistanceSquareTo measures it; the walk's distance is
                    // never nearer (another layer is no distance at all).
                    const int64_t dx = p.x - sx, dy = p.y - sy;
                    const uint64_t ax = uint64_t(dx < 0 ? -dx : dx), ay = uint64_t(dy < 0 ? -dy : dy);
                    const uint64_t qx = ax * ax, q = qx + ay * ay;
                    if (std::min<uint64_t>(q < qx ? ~uint64_t(0) : q, 0xFFFFFFFFu) > uint64_t(limit))
                        continue;
                }
                found.push_back({p.y, 0, e.object, 0, p.x});
            }
        }
    }
    g_stats.candidates += read;
    for (Found& f : found)
        f.q = scanner->so_DistanceSquare(f.object);
    return VisitFound(scanner, grid, found, 0, 0, nullptr, visit, kNoObject);
}

// The whole map's players from the grid, the scanner aside, in the walk's
// order, or with `anyOrder` in any order; each visit is given the walk's
// distance.
template <class Visit>
GridResult GridPlayersInMap(OrvelObject* scanner, ScanGrid& grid, const Visit& visit, int level, bool anyOrder) {
    ++g_stats.gridScans;
    std::vector<Found>& found = g_found[level];
    found.clear();
    uint64_t read = 0;
    for (uint32_t cy = 0; cy < grid.sg_Rows(); ++cy) {
        for (uint32_t cx = 0; cx < grid.sg_Columns(); ++cx) {
            const size_t n = g_playersFirst ? grid.sg_Players(cx, cy) : grid.sg_Cell(cx, cy).size();
            read += n;
            if (n == 0)
                continue;
            const auto& cell = grid.sg_Cell(cx, cy);
            const auto& points = grid.sg_Points(cx, cy);
            for (size_t k = 0; k < n; ++k)
                if (cell[k].object != scanner && cell[k].kind == ObjectKind::Player)
                    found.push_back({points[k].y, 0, cell[k].object, 0, points[k].x});
        }
    }
    g_stats.candidates += read;
    for (Found& f : found)
        f.q = scanner->so_DistanceSquare(f.object);
    return VisitFound(scanner, grid, found, 0, 0, nullptr, visit, kNoObject, anyOrder, true);
}

// The players-only forms of the whole-map walk.
enum class MapPlayers { No, InOrder, AnyOrder };

// so_AllInMapNomal2 (callback) and so_AllInMapNomal3 (visitor). With
// `within`, the grid answers when it can, meeting only what those limits
// keep (AllInMapBySight); with `players`, only the players (PlayersInMap).
template <class Visit>
bool AllInMapNomal(OrvelObject* scanner, const Visit& visit, bool includeSelf, const char* downName,
                   const char* upName, const int64_t* within = nullptr, MapPlayers players = MapPlayers::No) {
    NestLevelGuard guard;
    int level = guard.level();
    if (level == 0)
        return false;
    if (!ScannerLinked(scanner))
        return false;

    if (within != nullptr && g_useGrid && g_wholeMapGrid) {
        FieldMapBase* map = scanner->so_GetFieldMap();
        ScanGrid* grid = map ? &map->fmb_Grid() : nullptr;
        if (grid != nullptr && grid->sg_IsExact() && scanner->so_YLink().cn_Grid == grid) {
            const GridResult result = GridAllInMap(scanner, *grid, visit, within, level);
            if (result == GridResult::Ended)
                return false;
            if (result == GridResult::Done)
                return includeSelf ? Call(visit, scanner, scanner, 0) : true;
            ++g_stats.gridFallbacks;
        }
    }
    if (players != MapPlayers::No && g_useGrid && g_wholeMapGrid) {
        FieldMapBase* map = scanner->so_GetFieldMap();
        ScanGrid* grid = map ? &map->fmb_Grid() : nullptr;
        if (grid != nullptr && grid->sg_IsExact() && scanner->so_YLink().cn_Grid == grid) {
            const GridResult result =
                GridPlayersInMap(scanner, *grid, visit, level, players == MapPlayers::AnyOrder);
            if (result == GridResult::Ended)
                return false;
            if (result == GridResult::Done)
                return includeSelf ? Call(visit, scanner, scanner, 0) : true;
            ++g_stats.gridFallbacks;
        }
    }
    ++g_walkSerial[level];

    const WalkFault down{kAllInMapLog, 1, downName, kAllInMapReason};
    const WalkFault up{kAllInMapLog, 1, upName, kAllInMapReason};
    for (int pass = 0; pass < 2; ++pass) {
        bool toLow = pass == 0;
        CoordedNode* start = toLow ? scanner->so_YLink().cn_Prev : scanner->so_YLink().cn_Next;
        Walk walk(start, toLow, level, toLow ? down : up, true);
        for (OrvelObject* o = walk.Next(); o != nullptr; o = walk.Next()) {
            if (!walk.Meet(o))
                return false;
            if (!scanner->so_IsSameDimension(o))
                continue;
            if (!Call(visit, scanner, o, scanner->so_DistanceSquare(o)))
                return false;
        }
    }
    if (includeSelf)
        return Call(visit, scanner, scanner, 0);
    return true;
}

// The range scan over the map's grid: the same objects in the same order as
// the walk of the y list, found by reading the cells the circle touches.
// Entries of kinds outside `kinds` are passed over without touching their
// objects (the visitor ignores them).
template <class Visit>
GridResult GridRangeNomal(OrvelObject* scanner, ScanGrid& grid, const LocationRecord* point, uint32_t range,
                          const ScanCone* cone, const Visit& visit, ObjectHandle excluded, int level,
                          uint32_t kinds, bool anyOrder) {
    ++g_stats.gridScans;
    const uint64_t r = range;
    const uint64_t r2 = r * r;
    // Coordinates are read unsigned, as the walk reads them.
    const int64_t px = int64_t(uint32_t(point->x));
    const int64_t py = int64_t(uint32_t(point->y));

    std::vector<Found>& found = g_found[level];
    found.clear();
    const ScanGrid::CellRect rect = grid.sg_Cover(px, py, r);
    uint64_t read = 0;
    const bool playersOnly = kinds == KindBit(ObjectKind::Player) && g_playersFirst;
    for (uint32_t cy = rect.y0; cy <= rect.y1; ++cy) {
        // Inner cells wholly outside the circle hold nothing in range.
        const ScanRowSpan keep = g_cornerSkip && g_roundCuts ? ScanRowReach(grid, cy, px, py, r2)
                                                             : ScanRowSpan{0, int64_t(grid.sg_Columns()) - 1};
        ScanRowCells(grid, cy, rect.x0, rect.x1, keep, ScanRowSpan{1, 0}, [&](uint32_t cx) {
            if (!g_roundCuts && g_cornerSkip && grid.sg_IsInner(cx, cy)) {
                const ScanGrid::CellRect box = grid.sg_CellBox(cx, cy);
                const int64_t dx = std::max<int64_t>({0, int64_t(box.x0) - px, px - int64_t(box.x1)});
                const int64_t dy = std::max<int64_t>({0, int64_t(box.y0) - py, py - int64_t(box.y1)});
                if (uint64_t(dx) * uint64_t(dx) + uint64_t(dy) * uint64_t(dy) >= r2)
                    return;
            }
            // Players stand first in a cell: a players-only scan reads them
            // alone, and only their count where there are none.
            const size_t n = playersOnly ? grid.sg_Players(cx, cy) : grid.sg_Cell(cx, cy).size();
            read += n;
            if (n == 0 && g_roundCuts)
                return;
            const ScanGrid::Entry* cell = grid.sg_Cell(cx, cy).data();
            const ScanGrid::Point* points = grid.sg_Points(cx, cy).data();
            for (size_t k = 0; k < n; ++k) {
                uint64_t q;
                if (!InRange(int64_t(uint32_t(points[k].x)) - px, int64_t(uint32_t(points[k].y)) - py, r, r2, &q))
                    continue;
                const ScanGrid::Entry& e = cell[k];
                if (e.object == scanner || !KindKept(kinds, e.kind))
                    continue;
                found.push_back({points[k].y, 0, e.object, Clamp(q), points[k].x});
            }
        });
    }
    g_stats.candidates += read;
    return VisitFound(scanner, grid, found, px, py, cone, visit, excluded, anyOrder, playersOnly);
}

// so_AllOfRangeNomal_Class2 (visitor, fault base 0) and
// so_AllOfRangeNomal_Func3 (callback, fault base 4).
template <class Visit>
bool AllOfRangeNomal(OrvelObject* scanner, uint32_t serial, const LocationRecord* point, uint32_t range,
                     const ScanCone* cone, const Visit& visit, bool includeSelf, ObjectHandle excluded,
                     int faultBase, uint32_t kinds = kAllKinds, bool anyOrder = false) {
    NestLevelGuard guard;
    int level = guard.level();
    if (level == 0)
        return false;
    if (!ScannerLinked(scanner))
        return false;

    FieldMapBase* map = scanner->so_GetFieldMap();
    ScanGrid* grid = map ? &map->fmb_Grid() : nullptr;
    if (g_useGrid && grid != nullptr && grid->sg_IsExact() && scanner->so_YLink().cn_Grid == grid) {
        GridResult result =
            GridRangeNomal(scanner, *grid, point, range, cone, visit, excluded, level, kinds, anyOrder);
        if (result == GridResult::Ended)
            return false;
        if (result == GridResult::Done)
            return includeSelf ? Call(visit, scanner, scanner, 0) : true;
        ++g_stats.gridFallbacks;
    }
    ++g_walkSerial[level];

    int32_t threshold = cone ? OrvelRadian::sr_Cos(cone->angle / 2) : 0;
    // Wide arithmetic: a band edge or a square never wraps, so the whole-map
    // range admits every object.
    const uint64_t r = range;
    const uint64_t r2 = r * r;
    const uint64_t px = uint32_t(point->x);
    const uint64_t py = uint32_t(point->y);

    WalkFault faults[4];
    for (int w = 0; w < 4; ++w)
        faults[w] = {kRangeLog, faultBase + w + 1, kRangeNames[faultBase + w], kRangeReasons[w]};

    // X phase: mark the objects of the x band.
    for (int pass = 0; pass < 2; ++pass) {
        bool toLow = pass == 0;
        CoordedNode* start = toLow ? scanner->so_XLink().cn_Prev : scanner->so_XLink().cn_Next;
        Walk walk(start, toLow, level, faults[pass], false);
        for (OrvelObject* o = walk.Next(); o != nullptr; o = walk.Next()) {
            uint64_t ox = uint32_t(o->so_GetLocationX());
            if (toLow ? !(ox + r > px) : !(ox < px + r))
                break;
            if (!walk.Meet(o))
                return false;
            o->so_RangeMark(level) = serial;
        }
    }

    ++g_walkSerial[level];

    // Y phase: visit the marked objects of the y band inside the range.
    for (int pass = 0; pass < 2; ++pass) {
        bool toLow = pass == 0;
        CoordedNode* start = toLow ? scanner->so_YLink().cn_Prev : scanner->so_YLink().cn_Next;
        Walk walk(start, toLow, level, faults[2 + pass], false);
        for (OrvelObject* o = walk.Next(); o != nullptr; o = walk.Next()) {
            uint64_t oy = uint32_t(o->so_GetLocationY());
            if (toLow ? !(oy + r > py) : !(oy < py + r))
                break;
            if (!walk.Meet(o))
                return false;
            if (o->so_RangeMark(level) != serial || (excluded != kNoObject && o->so_GetHandle() == excluded))
                continue;
            int64_t dx = int64_t(uint32_t(o->so_GetLocationX())) - int64_t(px);
            int64_t dy = int64_t(oy) - int64_t(py);
            uint64_t q;
            if (!InRange(dx, dy, r, r2, &q))
                continue;
            if (cone != nullptr && q != 0) {
                VectorClass::VectorWithLength v = VectorClass::UnitVector(int32_t(dx), int32_t(dy));
                int64_t dot = int64_t(cone->facing.x) * v.x + int64_t(cone->facing.y) * v.y;
                if (dot < threshold)
                    continue;
            }
            if (!scanner->so_IsSameDimension(o))
                continue;
            if (!Call(visit, scanner, o, Clamp(q)))
                return false;
        }
    }
    if (includeSelf)
        return Call(visit, scanner, scanner, 0);
    return true;
}

// The house the scanner is inside: null with *ok when it has none, null
// with !*ok when its handle names no house.
OrvelObject* ScannerHouse(OrvelObject* scanner, bool* ok) {
    *ok = true;
    uint16_t handle = house::ObjectOps::Of(*scanner).so_mh_GetMiniHouseHandle(*scanner);
    if (handle == kNoObject)
        return nullptr;
    OrvelObject* h = g_OrvelObjectManager.som_GetObject(handle);
    if (h == nullptr || h->so_ObjectType() != ObjectKind::MiniHouse) {
        *ok = false;
        return nullptr;
    }
    return h;
}

// Every occupant of the scanner's house but the scanner; answers are ignored.
template <class Fn>
bool ForEachOccupant(OrvelObject* scanner, Fn fn) {
    bool ok;
    OrvelObject* h = ScannerHouse(scanner, &ok);
    if (!ok)
        return false;
    if (h == nullptr)
        return true;
    house::ObjectOps& ops = house::ObjectOps::Of(*h);
    int32_t first = 5, end = 0;
    ops.smh_GetOccupantRange(*h, &first, &end);
    for (int64_t i = int64_t(5) - first; i < end; ++i) {
        if (i < 0)
            continue;
        OrvelObject* o = ops.smh_GetOccupant(*h, int32_t(i));
        if (o != nullptr && o != scanner)
            fn(o);
    }
    return true;
}

bool IsMiniHouseMap(const FieldMapBase* map) { return map->fm_GetMapKind() == kMiniHouseMap; }

} // namespace

namespace OrvelObjectClass {

uint32_t OrvelObject::so_ViewRange() const {
    FieldMapBase* map = so_GetFieldMap();
    if (so_GetSightState() == 1 || (map != nullptr && map->fm_GetTopView() == 1))
        return kWholeMap;
    return map ? map->fm_GetViewDistance() : 0;
}

bool OrvelObject::so_AllInMap0(ScanCallback callback, bool includeSelf) {
    FieldMapBase* map = so_GetFieldMap();
    if (map == nullptr) {
        ++g_stats.noMap;
        return false;
    }
    if (!IsMiniHouseMap(map))
        return AllInMapNomal(this, CallbackVisit{callback}, includeSelf, "AllInMap0", "AllInMap1");
    // so_AllInMapMiniHouse4
    if (!ForEachOccupant(this, [&](OrvelObject* o) { (o->*callback)(this, 0); }))
        return false;
    return includeSelf ? (this->*callback)(this, 0) : true;
}

bool OrvelObject::so_AllInMap1(AxialListIterator* visitor, bool includeSelf) {
    FieldMapBase* map = so_GetFieldMap();
    if (map == nullptr) {
        ++g_stats.noMap;
        return false;
    }
    if (!IsMiniHouseMap(map))
        return AllInMapNomal(this, VisitorVisit{visitor}, includeSelf, "AllInMap2", "AllInMap3");
    // so_AllInMapMiniHouse5
    if (!ForEachOccupant(this, [&](OrvelObject* o) { visitor->ali_Work(this, o, so_DistanceSquare(o)); }))
        return false;
    return includeSelf ? visitor->ali_Work(this, this, 0) : true;
}

bool OrvelObject::so_AllOfRange_Class0(uint32_t serial, const LocationRecord* point, uint32_t range,
                                       const ScanCone* cone, ScanCallback callback, bool includeSelf,
                                       ObjectHandle excluded) {
    FieldMapBase* map = so_GetFieldMap();
    if (map == nullptr) {
        ++g_stats.noMap;
        return false;
    }
    // so_AllOfRangeMiniHouse_Func5 does nothing.
    if (IsMiniHouseMap(map))
        return true;
    if (range == 0)
        range = so_ViewRange();
    return AllOfRangeNomal(this, serial, point, range, cone, CallbackVisit{callback}, includeSelf, excluded, 4);
}

bool OrvelObject::so_AllOfRange_Class1(uint32_t serial, const LocationRecord* point, uint32_t range,
                                       const ScanCone* cone, AxialListIterator* visitor, bool includeSelf,
                                       ObjectHandle excluded) {
    FieldMapBase* map = so_GetFieldMap();
    if (map == nullptr) {
        ++g_stats.noMap;
        return false;
    }
    if (range == 0)
        range = so_ViewRange();
    if (!IsMiniHouseMap(map))
        return AllOfRangeNomal(this, serial, point, range, cone, VisitorVisit{visitor}, includeSelf, excluded, 0);
    // so_AllOfRangeMiniHouse_Class4: at most the range (inclusive) from the point.
    uint64_t r2 = uint64_t(range) * range;
    bool ok = ForEachOccupant(this, [&](OrvelObject* o) {
        int64_t dx = int64_t(o->so_GetLocationX()) - point->x;
        int64_t dy = int64_t(o->so_GetLocationY()) - point->y;
        uint64_t q = uint64_t(dx * dx) + uint64_t(dy * dy);
        if (q <= r2)
            visitor->ali_Work(this, o, Clamp(q));
    });
    if (!ok)
        return false;
    return includeSelf ? visitor->ali_Work(this, this, 0) : true;
}

bool OrvelObject::so_ScanAroundMe(AxialListIterator* visitor, uint32_t range) {
    return so_AllOfRange_Class1(g_ScanSerial.sc_Next(), so_GetLocation(), range, nullptr, visitor, true, kNoObject);
}

} // namespace OrvelObjectClass

namespace {

// so_DistanceSquareTo of a point to another, capped the same way.
uint32_t DistanceSquare(int32_t x, int32_t y, const LocationRecord& p) {
    const int64_t dx = int64_t(x) - p.x, dy = int64_t(y) - p.y;
    const uint64_t d = uint64_t(dx) * uint64_t(dx) + uint64_t(dy) * uint64_t(dy);
    return d > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(d);
}

// A candidate of a step: in view of the entering point, the leaving point
// or both, with its squared distance to each.
struct StepCandidate {
    int32_t x;
    int32_t y;
    OrvelObject* object;
    uint32_t qEnter;
    uint32_t qLeave;
    bool inEnter;
    bool inLeave;
    bool enters;
    uint8_t kind;
};
std::vector<StepCandidate> g_stepCandidates;
// The cells a step reads, listed before they are read.
struct ScanStepCell {
    uint32_t cx;
    uint32_t cy;
};
std::vector<ScanStepCell> g_scanStepCells;
bool g_stepBusy = false;

// The move's re-sort walks each list from the mover's link toward its new
// key, one neighbour's line after another. The step asks for those links a
// few at a time while its reads run, each from the one asked for before, so
// that the walk finds them in. Only addresses are asked for: nothing read
// here decides anything.
struct StepLinksAhead {
    const CoordedNode* at[2] = {};
    bool up[2] = {};
    void Start(CoordedNode& link, int32_t from, int32_t to, int axis) {
        __builtin_prefetch(link.cn_Prev);
        __builtin_prefetch(link.cn_Next);
        at[axis] = from == to ? nullptr : to > from ? link.cn_Next : link.cn_Prev;
        up[axis] = to > from;
    }
    void Next() {
        for (int axis = 0; axis < 2; ++axis)
            if (at[axis] != nullptr) {
                at[axis] = up[axis] ? at[axis]->cn_Next : at[axis]->cn_Prev;
                __builtin_prefetch(at[axis]);
            }
    }
};

void OrdinaryScan(OrvelObject& mover, const LocationRecord& point, AxialListIterator* visitor) {
    mover.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &point, 0, nullptr, visitor, false, kNoObject);
}

void OrdinaryStep(OrvelObject& mover, const AreaScan::StepScans& s, void (*move)(void*), void* context) {
    if (s.entering)
        OrdinaryScan(mover, s.enterPoint, s.entering);
    move(context);
    if (s.leaving)
        OrdinaryScan(mover, s.leavePoint, s.leaving);
    if (s.inView)
        AreaScan::RangeOfKinds(mover, *mover.so_GetLocation(), 0, AreaScan::KindBit(ObjectKind::Player), s.inView,
                               false);
}

// One phase of a step from its candidates: the kept ones in the walk's order.
// False when the grid could not answer (nothing was visited then).
template <class Keep>
bool StepPhase(OrvelObject& mover, ScanGrid& grid, const LocationRecord& point, AxialListIterator* visitor,
               Keep keep) {
    NestLevelGuard guard;
    const int level = guard.level();
    if (level == 0)
        return true; // refused, as the scan would have been
    ++g_stats.gridScans;
    std::vector<Found>& found = g_found[level];
    found.clear();
    for (const StepCandidate& c : g_stepCandidates) {
        uint32_t q;
        if (keep(c, &q))
            found.push_back({c.y, 0, c.object, q, c.x});
    }
    const GridResult result = VisitFound(&mover, grid, found, int64_t(uint32_t(point.x)), int64_t(uint32_t(point.y)),
                                         nullptr, VisitorVisit{visitor}, kNoObject);
    if (result != GridResult::UseWalk)
        return true;
    ++g_stats.gridFallbacks;
    return false;
}

} // namespace

namespace AreaScan {

bool RangeOfKinds(OrvelObject& scanner, const LocationRecord& point, uint32_t range, uint32_t kinds,
                  AxialListIterator* visitor, bool includeSelf) {
    FieldMapBase* map = scanner.so_GetFieldMap();
    if (map == nullptr || IsMiniHouseMap(map))
        return scanner.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &point, range, nullptr, visitor, includeSelf,
                                            kNoObject);
    if (range == 0)
        range = scanner.so_ViewRange();
    return AllOfRangeNomal(&scanner, g_ScanSerial.sc_Next(), &point, range, nullptr, VisitorVisit{visitor},
                           includeSelf, kNoObject, 0, kinds);
}

bool RangeOfKinds(OrvelObject& scanner, const LocationRecord& point, uint32_t range, uint32_t kinds,
                  OrvelObjectClass::ScanCallback callback, bool includeSelf) {
    FieldMapBase* map = scanner.so_GetFieldMap();
    if (map == nullptr || IsMiniHouseMap(map))
        return scanner.so_AllOfRange_Class0(g_ScanSerial.sc_Next(), &point, range, nullptr, callback, includeSelf,
                                            kNoObject);
    if (range == 0)
        range = scanner.so_ViewRange();
    return AllOfRangeNomal(&scanner, g_ScanSerial.sc_Next(), &point, range, nullptr, CallbackVisit{callback},
                           includeSelf, kNoObject, 4, kinds);
}

bool PlayersInViewAnyOrder(OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf) {
    FieldMapBase* map = scanner.so_GetFieldMap();
    if (map == nullptr || IsMiniHouseMap(map))
        return scanner.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), scanner.so_GetLocation(), 0, nullptr, visitor,
                                            includeSelf, kNoObject);
    return AllOfRangeNomal(&scanner, g_ScanSerial.sc_Next(), scanner.so_GetLocation(), scanner.so_ViewRange(), nullptr,
                           VisitorVisit{visitor}, includeSelf, kNoObject, 0, KindBit(ObjectKind::Player), true);
}

namespace {

bool MapPlayersOnly(OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf, MapPlayers players) {
    FieldMapBase* map = scanner.so_GetFieldMap();
    if (map == nullptr || IsMiniHouseMap(map))
        return scanner.so_AllInMap1(visitor, includeSelf);
    return AllInMapNomal(&scanner, VisitorVisit{visitor}, includeSelf, "AllInMap2", "AllInMap3", nullptr, players);
}

} // namespace

bool PlayersInMap(OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf) {
    return MapPlayersOnly(scanner, visitor, includeSelf, MapPlayers::InOrder);
}

bool PlayersInMapAnyOrder(OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf) {
    return MapPlayersOnly(scanner, visitor, includeSelf, MapPlayers::AnyOrder);
}

bool AllInMapBySight(OrvelObject& scanner, OrvelObjectClass::ScanCallback callback, const int64_t within[4]) {
    FieldMapBase* map = scanner.so_GetFieldMap();
    if (map == nullptr || IsMiniHouseMap(map))
        return scanner.so_AllInMap0(callback, false);
    return AllInMapNomal(&scanner, CallbackVisit{callback}, false, "AllInMap0", "AllInMap1", within);
}

namespace {

// A step that leaves the mover where it stands: every object either scan
// would meet lies within view of that point, so nearer than both phases'
// radii, and both visitors pass over it.
bool StillStep(OrvelObject& mover, const StepScans& s) {
    if (!g_stillStepSkip || s.inView != nullptr || mover.so_GetFieldMap() == nullptr)
        return false;
    const LocationRecord here = *mover.so_GetLocation();
    if (s.enterPoint.x != here.x || s.enterPoint.y != here.y || s.leavePoint.x != here.x || s.leavePoint.y != here.y)
        return false;
    const uint64_t r = mover.so_ViewRange();
    if (r == kWholeMap)
        return false;
    return (s.entering == nullptr || uint64_t(s.enterBelow) >= r * r) &&
           (s.leaving == nullptr || uint64_t(s.leaveBelow) >= r * r);
}

} // namespace

bool StillStepsScanNothing(const OrvelObject& mover) {
    if (!g_stillStepSkip || mover.so_GetFieldMap() == nullptr) return false;
    const uint64_t r = mover.so_ViewRange();
    return r != kWholeMap && uint64_t(CalculateBroadcastDistance::cbd_MapRadius(&mover)) >= r * r;
}

void Step(OrvelObject& mover, const StepScans& s, void (*move)(void*), void* context) {
    if (StillStep(mover, s)) {
        ++g_stats.stillSteps;
        move(context);
        // The move itself may have put the mover elsewhere: then its leaving
        // scan is due after all.
        const LocationRecord after = *mover.so_GetLocation();
        if (s.leaving != nullptr && (after.x != s.leavePoint.x || after.y != s.leavePoint.y))
            OrdinaryScan(mover, s.leavePoint, s.leaving);
        return;
    }
    FieldMapBase* map = mover.so_GetFieldMap();
    ScanGrid* grid = map ? &map->fmb_Grid() : nullptr;
    // A step inside a visitor of another step, or where the grid does not
    // answer, makes its scans one by one.
    if (g_stepBusy || !g_useGrid || grid == nullptr || IsMiniHouseMap(map) || !grid->sg_IsExact() ||
        mover.so_YLink().cn_Grid != grid || mover.so_XLink().cn_IsSelfLinked()) {
        OrdinaryStep(mover, s, move, context);
        return;
    }
    g_stepBusy = true;
    ++g_stats.steps1Pass;

    // One read of the cells either circle touches.
    const uint64_t r = mover.so_ViewRange();
    const uint64_t r2 = r * r;
    const int64_t ex = int64_t(uint32_t(s.enterPoint.x)), ey = int64_t(uint32_t(s.enterPoint.y));
    const int64_t lx = int64_t(uint32_t(s.leavePoint.x)), ly = int64_t(uint32_t(s.leavePoint.y));
    const ScanGrid::CellRect a = grid->sg_Cover(ex, ey, r);
    const ScanGrid::CellRect b = grid->sg_Cover(lx, ly, r);
    const LocationRecord before = *mover.so_GetLocation();
    StepLinksAhead ahead;
    ahead.Start(mover.so_XLink(), before.x, s.enterPoint.x, 0);
    ahead.Start(mover.so_YLink(), before.y, s.enterPoint.y, 1);
    g_stepCandidates.clear();
    uint64_t read = 0;
    // Only what some phase keeps is taken: those that enter, those that leave
    // should the mover land on the entering point (where it lands elsewhere,
    // the leaving phase scans anew), the players in view for the broadcast.
    // A cell none of that can lie in is not read at all.
    const uint32_t leaveKinds = s.leaveKinds;
    auto farthest = [](const ScanGrid::CellRect& box, const LocationRecord& p) {
        const int64_t dx = std::max(std::abs(int64_t(box.x0) - p.x), std::abs(int64_t(box.x1) - p.x));
        const int64_t dy = std::max(std::abs(int64_t(box.y0) - p.y), std::abs(int64_t(box.y1) - p.y));
        return uint64_t(dx) * uint64_t(dx) + uint64_t(dy) * uint64_t(dy);
    };
    // Nearest squared distance of a box to a point read unsigned (ex, ey).
    auto nearest = [](const ScanGrid::CellRect& box, int64_t px, int64_t py) {
        const int64_t dx = std::max<int64_t>({0, int64_t(box.x0) - px, px - int64_t(box.x1)});
        const int64_t dy = std::max<int64_t>({0, int64_t(box.y0) - py, py - int64_t(box.y1)});
        return uint64_t(dx) * uint64_t(dx) + uint64_t(dy) * uint64_t(dy);
    };
    // Tests a cell's points and keeps the candidates of the step's phases.
    auto readCell = [&](uint32_t cx, uint32_t cy) {
        const std::span<const ScanGrid::Entry> entries = grid->sg_Cell(cx, cy);
        const ScanGrid::Entry* cell = entries.data();
        const size_t n = entries.size();
        if (n == 0 && g_roundCuts)
            return;
        const ScanGrid::Point* points = grid->sg_Points(cx, cy).data();
        const size_t players = grid->sg_Players(cx, cy);
        read += n;
        for (size_t k = 0; k < n; ++k) {
            // The points decide; an entry is read only for what a phase may keep.
            const ScanGrid::Point p = points[k];
            const int64_t x = int64_t(uint32_t(p.x)), y = int64_t(uint32_t(p.y));
            uint64_t qe = 0, ql = 0;
            const bool inEnter = InRange(x - ex, y - ey, r, r2, &qe);
            const bool inLeave = InRange(x - lx, y - ly, r, r2, &ql);
            if (!inEnter && !inLeave)
                continue;
            const bool enters = inEnter && DistanceSquare(p.x, p.y, before) >= s.enterBelow;
            const bool leavesBy = inLeave && DistanceSquare(p.x, p.y, s.enterPoint) >= s.leaveBelow;
            const bool player = k < players;  // players stand first in a cell
            if (g_stepFilter && !(s.entering && enters) && !(s.leaving && leavesBy) && !(s.inView && inEnter && player))
                continue;
            const ScanGrid::Entry& e = cell[k];
            if (e.object == &mover)
                continue;
            const bool leaves = leavesBy && KindKept(leaveKinds, e.kind);
            if (!g_stepFilter || (s.entering && enters) || (s.leaving && leaves) ||
                (s.inView && inEnter && e.kind == ObjectKind::Player)) {
                g_stepCandidates.push_back(
                    {p.x, p.y, e.object, Clamp(qe), Clamp(ql), inEnter, inLeave, enters, e.kind});
                // The phases check each candidate's links first: asked for
                // now, they come in while the other cells are read.
                __builtin_prefetch(&e.object->so_XLink());
                __builtin_prefetch(&e.object->so_YLink());
            }
        }
    };
    g_scanStepCells.clear();
    const int64_t allColumns = int64_t(grid->sg_Columns()) - 1;
    for (uint32_t cy = std::min(a.y0, b.y0); cy <= std::max(a.y1, b.y1); ++cy) {
        // Each row's inner cells by two spans (one root per circle): those
        // within view of either point, less those wholly within the map radius
        // of the point before the move and of the entering point, where
        // nothing enters or leaves.
        ScanRowSpan keep{0, allColumns}, pass{1, 0};
        if (g_stepFilter && g_roundCuts) {
            if (g_cornerSkip) {
                const ScanRowSpan ke = ScanRowReach(*grid, cy, ex, ey, r2);
                const ScanRowSpan kl = ScanRowReach(*grid, cy, lx, ly, r2);
                keep = ke.lo > ke.hi ? kl : kl.lo > kl.hi ? ke : ScanRowSpan{std::min(ke.lo, kl.lo), std::max(ke.hi, kl.hi)};
            }
            if (!s.inView) {
                pass = {0, allColumns};
                if (s.entering) {
                    const ScanRowSpan in = ScanRowInside(*grid, cy, before.x, before.y, s.enterBelow);
                    pass = {std::max(pass.lo, in.lo), std::min(pass.hi, in.hi)};
                }
                if (s.leaving) {
                    const ScanRowSpan in = ScanRowInside(*grid, cy, s.enterPoint.x, s.enterPoint.y, s.leaveBelow);
                    pass = {std::max(pass.lo, in.lo), std::min(pass.hi, in.hi)};
                }
            }
        }
        const uint32_t x0 = std::min(a.x0, b.x0), x1 = std::max(a.x1, b.x1);
        ScanRowCells(*grid, cy, x0, x1, keep, pass, [&](uint32_t cx) {
            if (g_stepFilter && grid->sg_IsInner(cx, cy)) {
                // The spans' union may bridge a gap between the circles.
                const ScanGrid::CellRect box = grid->sg_CellBox(cx, cy);
                if (g_cornerSkip && nearest(box, ex, ey) >= r2 && nearest(box, lx, ly) >= r2)
                    return;
                if (!g_roundCuts && !s.inView && (!s.entering || farthest(box, before) < s.enterBelow) &&
                    (!s.leaving || farthest(box, s.enterPoint) < s.leaveBelow))
                    return;
            }
            if (g_roundCuts) {
                // Listed first, read below: the cells' points are fetched
                // together instead of one miss after another.
                const std::span<const ScanGrid::Point> points = grid->sg_Points(cx, cy);
                if (!points.empty()) {
                    __builtin_prefetch(points.data());
                    g_scanStepCells.push_back({cx, cy});
                }
                return;
            }
            readCell(cx, cy);
        });
    }
    ahead.Next();
    for (const ScanStepCell& c : g_scanStepCells)
        readCell(c.cx, c.cy);
    g_stats.candidates += read;
    ahead.Next();

    uint64_t changes = grid->sg_Changes();

    // What was read stays the map's while nothing but the mover's own entry
    // changes (its re-sort may take it out of the grid and put it back).
    bool current = true;
    if (s.entering) {
        current = StepPhase(mover, *grid, s.enterPoint, s.entering, [](const StepCandidate& c, uint32_t* q) {
            *q = c.qEnter;
            return c.enters;
        });
        if (!current)
            OrdinaryScan(mover, s.enterPoint, s.entering);
    }
    current = current && grid->sg_Changes() == changes;
    if (current)
        ahead.Next();
    grid->sg_Exempt(&mover.so_YLink());
    move(context);
    grid->sg_Exempt(nullptr);
    const LocationRecord after = *mover.so_GetLocation();
    current = current && grid->sg_Changes() == changes && mover.so_GetFieldMap() == map &&
              mover.so_YLink().cn_Grid == grid && !mover.so_XLink().cn_IsSelfLinked();
    changes = grid->sg_Changes();
    if (s.leaving) {
        const uint32_t below = s.leaveBelow;
        const uint32_t kinds = s.leaveKinds;
        const bool landed = !g_stepFilter || (after.x == s.enterPoint.x && after.y == s.enterPoint.y);
        bool answered = current && landed && StepPhase(mover, *grid, s.leavePoint, s.leaving, [&](const StepCandidate& c, uint32_t* q) {
                            *q = c.qLeave;
                            return c.inLeave && KindKept(kinds, c.kind) && DistanceSquare(c.x, c.y, after) >= below;
                        });
        if (!answered)
            OrdinaryScan(mover, s.leavePoint, s.leaving);
        current = answered && grid->sg_Changes() == changes;
    }
    if (s.inView) {
        // The broadcast's circle is the entering one when the mover stands on the
        // entering point.
        const bool same = after.x == s.enterPoint.x && after.y == s.enterPoint.y;
        bool answered = current && same && StepPhase(mover, *grid, after, s.inView, [](const StepCandidate& c, uint32_t* q) {
                            *q = c.qEnter;
                            return c.inEnter && c.kind == ObjectKind::Player;
                        });
        if (!answered)
            RangeOfKinds(mover, after, 0, KindBit(ObjectKind::Player), s.inView, false);
    }
    g_stepBusy = false;
}

} // namespace AreaScan
