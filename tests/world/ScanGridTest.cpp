// The range scans read the map's grid; these tests hold them to the walk of
// the coordinate-sorted lists they replace: the same objects, in the same
// order, with the same distances and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

#include "ScanTestSupport.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/BriefInfoExchange.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"

using namespace OrvelObjectClass;
using scan_test::ScanMap;

namespace {

// Every visit in order, sentinels included, with its distance.
class Trace : public AxialListIterator {
public:
    bool ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) override {
        seen.emplace_back(met, d);
        if (nested && met != scanner && met->so_ObjectType() != ObjectKind::AxialFlag && seen.size() % 7 == 0) {
            Trace inner;
            bool ok = met->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), met->so_GetLocation(), 700, nullptr,
                                                &inner, false, kNoObject);
            seen.emplace_back(nullptr, ok ? 1u : 0u);
            seen.insert(seen.end(), inner.seen.begin(), inner.seen.end());
        }
        return stopAfter == 0 || seen.size() < stopAfter;
    }
    std::vector<std::pair<OrvelObject*, uint32_t>> seen;
    size_t stopAfter = 0;
    bool nested = false;
};

// One scan, as the game asks for it.
struct ScanAsk {
    OrvelObject* scanner;
    LocationRecord point;
    uint32_t range;
    bool useCone;
    ScanCone cone;
    bool includeSelf;
    ObjectHandle excluded;
    size_t stopAfter;
    bool nested;
};

struct Outcome {
    bool answer;
    std::vector<std::pair<OrvelObject*, uint32_t>> seen;
};

Outcome Scan(const ScanAsk& a, bool grid) {
    AreaScan::UseGrid(grid);
    Trace t;
    t.stopAfter = a.stopAfter;
    t.nested = a.nested;
    bool answer = a.scanner->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &a.point, a.range,
                                                  a.useCone ? &a.cone : nullptr, &t, a.includeSelf, a.excluded);
    AreaScan::UseGrid(true);
    return {answer, std::move(t.seen)};
}

// Objects in the y list that a scan can meet (every link but the ends).
uint32_t ListedInYList(FieldMapBase& field) {
    uint32_t n = 0;
    for (auto* l = field.fm_Low->so_YLink().cn_Next; l != &field.fm_High->so_YLink(); l = l->cn_Next)
        n += l->cn_Owner()->so_ListedObject() != nullptr;
    return n;
}

class ScanGridSideBySide : public ::testing::Test {
protected:
    void SetUp() override {
        scan_test::InitDistanceTable();
        scan_test::LoadSubLayerRules();
        manager.som_Initialize();
        map = std::make_unique<ScanMap>(manager, 6000, 5000, "GridMap");
        map->field.view = 900;
        staleKeys = SlantedCoordList::g_StaleKeyReads;
    }
    void TearDown() override {
        AreaScan::UseGrid(true);
        // Every point written to a linked object was followed by its re-sort,
        // so no list read a stale copy of a key (counted by checked builds).
        EXPECT_EQ(SlantedCoordList::g_StaleKeyReads, staleKeys);
    }

    uint64_t staleKeys = 0;

    zone_test::ScopedTempDir dir;
    OrvelObjectManager manager;
    std::unique_ptr<ScanMap> map;
};

// A crowded map whose objects move, leave, come back and change sub-layer
// and dimension between scans; coordinates on a coarse lattice, so many
// share a y (and the order of equal keys in the y list matters).
TEST_F(ScanGridSideBySide, RandomScansOnACrowdedMapVisitWhatTheWalkVisitsInItsOrder) {
    std::mt19937 rng(20261214);
    auto coord = [&](uint32_t side) { return int32_t(rng() % (side / 25)) * 25; };
    const uint8_t kinds[] = {ObjectKind::Mob, ObjectKind::Player, ObjectKind::DropItem, ObjectKind::NPC,
                             ObjectKind::Effect};
    std::vector<OrvelObject*> all;
    for (int i = 0; i < 1500; ++i)
        if (OrvelObject* o = map->Place(kinds[rng() % 5], coord(6000), coord(5000)))
            all.push_back(o);
    ASSERT_GT(all.size(), 1400u); // the small pools run dry first

    size_t compared = 0, nonEmpty = 0;
    for (int round = 0; round < 150; ++round) {
        // Moves (mostly short steps, some jumps across cells), leaving and
        // coming back, sub-layers and dimensions.
        for (int m = 0; m < 60; ++m) {
            OrvelObject* o = all[rng() % all.size()];
            if (!o->so_IsMarked())
                continue;
            LocationRecord p = *o->so_GetLocation();
            if (rng() % 4 == 0)
                p = {coord(6000), coord(5000)};
            else
                p = {std::clamp<int32_t>(p.x + int32_t(rng() % 81) - 40, 0, 5999),
                     std::clamp<int32_t>(p.y + int32_t(rng() % 81) - 40, 0, 4999)};
            o->so_SetLocation(p, 0);
        }
        for (int m = 0; m < 5; ++m) {
            OrvelObject* o = all[rng() % all.size()];
            if (o->so_IsMarked()) {
                o->so_Unmark(0, false, 0);
            } else {
                *o->so_GetLocation() = {coord(6000), coord(5000)};
                map->field.fmb_LinkObject(o);
                o->so_SetMarked(true);
            }
            OrvelObject* d = all[rng() % all.size()];
            d->so_GetFieldState()->subLayer = uint8_t(rng() % 4);
            d->so_SetDimension(0, rng() % 3 == 0 ? 65536 : 0);
            d->so_SetAllDimension(rng() % 11 == 0 ? 1 : 0);
        }
        if (round == 75)
            map->field.fm_Relink("test");
        ASSERT_EQ(map->field.fmb_Grid().sg_Count(), ListedInYList(map->field)) << "round " << round;

        for (int s = 0; s < 12; ++s) {
            ScanAsk a{};
            a.scanner = all[rng() % all.size()];
            if (!a.scanner->so_IsMarked())
                continue;
            a.point = *a.scanner->so_GetLocation();
            if (s % 3 == 1) // a step's other point, near the scanner
                a.point = {a.point.x + int32_t(rng() % 101) - 50, a.point.y + int32_t(rng() % 101) - 50};
            if (s % 6 == 5) // anywhere, off the map too
                a.point = {int32_t(rng() % 7000) - 500, int32_t(rng() % 6000) - 500};
            const uint32_t ranges[] = {0, 1, 25, 300, 900, 2500, AreaScan::kWholeMap};
            a.range = ranges[rng() % 7];
            a.useCone = rng() % 4 == 0;
            a.cone.angle = int32_t(rng() % 180);
            a.cone.facing = VectorClass::UnitVector(int32_t(rng() % 200) - 100, int32_t(rng() % 200) - 100);
            a.includeSelf = rng() % 2 == 0;
            a.excluded = rng() % 3 == 0 ? all[rng() % all.size()]->so_GetHandle() : kNoObject;
            a.stopAfter = rng() % 5 == 0 ? rng() % 40 : 0;
            a.nested = rng() % 5 == 0;
            AreaScan::ResetStats();
            Outcome walk = Scan(a, false);
            Outcome grid = Scan(a, true);
            ASSERT_EQ(grid.answer, walk.answer) << "round " << round << " scan " << s;
            ASSERT_EQ(grid.seen, walk.seen) << "round " << round << " scan " << s;
            EXPECT_EQ(AreaScan::Stats().gridFallbacks, 0u);
            ++compared;
            nonEmpty += walk.seen.size() > 1;
        }
    }
    EXPECT_GT(compared, 1000u);
    EXPECT_GT(nonEmpty, compared / 2);
}

// Players stand first in their cells through placements, moves within and
// across cells, removals and a rebuild, each entry where its link says; a
// players-only scan reading them alone visits the players the walk visits,
// in its order.
TEST_F(ScanGridSideBySide, PlayersOnlyScansReadThePlayersOfEachCellAndMeetWhatTheWalkMeets) {
    std::mt19937 rng(1214);
    auto coord = [&](uint32_t side) { return int32_t(rng() % (side / 25)) * 25; };
    const uint8_t kinds[] = {ObjectKind::Mob, ObjectKind::Player, ObjectKind::NPC, ObjectKind::Player};
    std::vector<OrvelObject*> all;
    for (int i = 0; i < 600; ++i)
        if (OrvelObject* o = map->Place(kinds[rng() % 4], coord(6000), coord(5000)))
            all.push_back(o);
    ScanGrid& grid = map->field.fmb_Grid();
    auto cellsHold = [&] {
        for (uint32_t cy = 0; cy < grid.sg_Rows(); ++cy)
            for (uint32_t cx = 0; cx < grid.sg_Columns(); ++cx) {
                const std::span<const ScanGrid::Entry> cell = grid.sg_Cell(cx, cy);
                const std::span<const ScanGrid::Point> points = grid.sg_Points(cx, cy);
                if (points.size() != cell.size())
                    return false;
                // A row's cells follow one another in one array: a strip of
                // the row is one contiguous read.
                if (cx > 0 && points.data() != grid.sg_Points(cx - 1, cy).data() + grid.sg_Points(cx - 1, cy).size())
                    return false;
                for (uint32_t k = 0; k < cell.size(); ++k) {
                    if (cell[k].object->so_YLink().cn_GridCell != cy * grid.sg_Columns() + cx)
                        return false;
                    if ((k < grid.sg_Players(cx, cy)) != (cell[k].kind == ObjectKind::Player))
                        return false;
                    // The points the scans test are the objects' own.
                    if (points[k].x != cell[k].object->so_GetLocationX() ||
                        points[k].y != cell[k].object->so_GetLocationY())
                        return false;
                    if (cell[k].object->so_YLink().cn_GridIndex != k)
                        return false;
                }
            }
        return true;
    };
    for (int round = 0; round < 60; ++round) {
        for (int m = 0; m < 40; ++m) {
            OrvelObject* o = all[rng() % all.size()];
            if (rng() % 8 == 0) {
                if (o->so_IsMarked()) {
                    o->so_Unmark(0, false, 0);
                } else {
                    *o->so_GetLocation() = {coord(6000), coord(5000)};
                    map->field.fmb_LinkObject(o);
                    o->so_SetMarked(true);
                }
            } else if (o->so_IsMarked()) {
                LocationRecord p = *o->so_GetLocation();
                p = rng() % 3 == 0 ? LocationRecord{coord(6000), coord(5000)}
                                   : LocationRecord{std::clamp<int32_t>(p.x + int32_t(rng() % 81) - 40, 0, 5999),
                                                    std::clamp<int32_t>(p.y + int32_t(rng() % 81) - 40, 0, 4999)};
                o->so_SetLocation(p, 0);
            }
        }
        if (round == 30)
            map->field.fm_Relink("test");
        ASSERT_TRUE(cellsHold()) << "round " << round;
        OrvelObject* scanner = all[rng() % all.size()];
        if (!scanner->so_IsMarked())
            continue;
        AreaScan::UseGrid(false);
        Trace walk;
        scanner->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), scanner->so_GetLocation(), 0, nullptr, &walk, true,
                                      kNoObject);
        AreaScan::UseGrid(true);
        std::vector<std::pair<OrvelObject*, uint32_t>> players;
        for (const auto& seen : walk.seen)
            if (seen.first->so_ObjectType() == ObjectKind::Player)
                players.push_back(seen);
        Trace read;
        AreaScan::RangeOfKinds(*scanner, *scanner->so_GetLocation(), 0, AreaScan::KindBit(ObjectKind::Player), &read,
                               true);
        // The scanner itself comes last whatever its kind.
        if (scanner->so_ObjectType() != ObjectKind::Player)
            players.emplace_back(scanner, 0u);
        ASSERT_EQ(read.seen, players) << "round " << round;
        // A broadcast's scan meets the same players in any order, the scanner last.
        Trace any;
        AreaScan::PlayersInViewAnyOrder(*scanner, &any, true);
        ASSERT_FALSE(any.seen.empty());
        ASSERT_EQ(any.seen.back(), players.back()) << "round " << round;
        std::sort(any.seen.begin(), any.seen.end() - 1);
        std::sort(players.begin(), players.end() - 1);
        ASSERT_EQ(any.seen, players) << "round " << round;
    }
}

// Many objects on one y, the scanner among them: the order of equal keys is
// the y list's, which depends on where each was inserted from.
TEST_F(ScanGridSideBySide, ObjectsOnTheScannersYKeepTheListOrderAroundIt) {
    std::vector<OrvelObject*> row;
    for (int i = 0; i < 40; ++i)
        row.push_back(map->Place(i % 2 ? ObjectKind::Player : ObjectKind::Mob, 1000 + (i * 37) % 400, 2000));
    row[13]->so_SetLocation({1200, 2000}, 0);
    row[27]->so_SetLocation({1100, 1999}, 0);
    row[27]->so_SetLocation({1100, 2000}, 0);
    for (OrvelObject* scanner : {row[0], row[13], row[27], row[39]}) {
        ScanAsk a{scanner, *scanner->so_GetLocation(), 500, false, {}, true, kNoObject, 0, false};
        Outcome walk = Scan(a, false);
        Outcome grid = Scan(a, true);
        EXPECT_EQ(grid.seen, walk.seen);
        EXPECT_EQ(grid.seen.size(), 40u);
    }
}

// The grid follows the y list through placement, moves across cells,
// removal, a free and a rebuild; a damaged list is left to the walk, which
// reports it as it always did.
TEST_F(ScanGridSideBySide, TheGridHoldsWhatTheYListHoldsAndADamagedListIsWalked) {
    ScanGrid& grid = map->field.fmb_Grid();
    const uint32_t sentinels = ListedInYList(map->field);
    EXPECT_EQ(grid.sg_Count(), sentinels);
    OrvelObject* a = map->Place(ObjectKind::Mob, 100, 100);
    OrvelObject* b = map->Place(ObjectKind::Player, 5999, 4999);
    EXPECT_EQ(grid.sg_Count(), sentinels + 2);
    a->so_SetLocation({4000, 3000}, 0);
    EXPECT_EQ(grid.sg_Count(), ListedInYList(map->field));
    a->so_Unmark(0, false, 0);
    EXPECT_EQ(a->so_YLink().cn_Grid, nullptr);
    EXPECT_EQ(grid.sg_Count(), sentinels + 1);
    manager.som_FreeObject(b->so_GetHandle(), 0, 0);
    EXPECT_EQ(grid.sg_Count(), sentinels);

    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* c = map->Place(ObjectKind::Mob, 1010, 1000);
    map->field.fm_Relink("test");
    EXPECT_EQ(grid.sg_Count(), sentinels + 2);
    EXPECT_EQ(c->so_YLink().cn_Grid, &grid);

    // c's x link forgets its list: the walk finds it and rebuilds the map.
    c->so_XLink().cn_Next = &c->so_XLink();
    AreaScan::ResetStats();
    uint32_t relinks = map->field.fmb_RelinkCount();
    Trace t;
    EXPECT_FALSE(s->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), s->so_GetLocation(), 300, nullptr, &t, false,
                                         kNoObject));
    EXPECT_EQ(AreaScan::Stats().gridFallbacks, 1u);
    EXPECT_EQ(AreaScan::Stats().linkFault, 1u);
    EXPECT_EQ(map->field.fmb_RelinkCount(), relinks + 1);
    EXPECT_EQ(grid.sg_Count(), ListedInYList(map->field));
}

// Every slot of the large pools on one map: a whole-map range scan from the
// grid meets every other object, and nothing is refused or cut short.
TEST_F(ScanGridSideBySide, AWholeMapRangeScanAtFullPoolsMeetsEveryObject) {
    std::mt19937 rng(7);
    std::vector<OrvelObject*> placed;
    for (uint8_t kind : {ObjectKind::Mob, ObjectKind::DropItem, ObjectKind::Player})
        while (OrvelObject* o = map->Place(kind, int32_t(rng() % 6000), int32_t(rng() % 5000)))
            placed.push_back(o);
    ASSERT_GT(placed.size(), 10000u);
    const uint32_t listed = ListedInYList(map->field);
    EXPECT_EQ(map->field.fmb_Grid().sg_Count(), listed);
    AreaScan::ResetStats();
    ScanAsk a{placed[0], *placed[0]->so_GetLocation(), AreaScan::kWholeMap, false, {}, false, kNoObject, 0, false};
    Outcome grid = Scan(a, true);
    EXPECT_TRUE(grid.answer);
    EXPECT_EQ(grid.seen.size(), listed - 1);
    const AreaScan::Counters& st = AreaScan::Stats();
    EXPECT_EQ(st.nestRefused + st.tooManyLoop + st.listWrong + st.linkFault + st.unlinked + st.gridFallbacks, 0u);
    EXPECT_EQ(Scan(a, false).seen, grid.seen);
}

// What a step's visitor acts on: the objects of its kinds at least `below`
// (squared) from the scanner's point when met; on its first visit it may
// move another object (a visitor that changes the map under the step).
class StepTrace : public AxialListIterator {
public:
    StepTrace(uint32_t below, uint32_t kinds) : below_(below), kinds_(kinds) {}
    bool ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) override {
        if (moveOnFirst != nullptr) {
            moveOnFirst->so_SetLocation(moveTo, 0);
            moveOnFirst = nullptr;
        }
        if (met->so_DistanceSquareTo(scanner->so_GetLocationX(), scanner->so_GetLocationY()) < below_ ||
            (AreaScan::KindBit(met->so_ObjectType()) & kinds_) == 0)
            return true;
        seen.emplace_back(met, d);
        return true;
    }
    std::vector<std::pair<OrvelObject*, uint32_t>> seen;
    OrvelObject* moveOnFirst = nullptr;
    LocationRecord moveTo{};

private:
    uint32_t below_;
    uint32_t kinds_;
};

struct StepAsk {
    OrvelObject* mover;
    LocationRecord next, previous;
    uint32_t enterBelow, leaveBelow, leaveKinds;
};

struct StepOutcome {
    std::vector<std::pair<OrvelObject*, uint32_t>> entering, leaving, inView;
};

const uint32_t kPlayersOnly = AreaScan::KindBit(ObjectKind::Player);

// The step in one pass; `disturb` moves an object during the entering visits.
StepOutcome OnePass(const StepAsk& a, OrvelObject* disturb = nullptr, LocationRecord to = {}) {
    StepTrace entering(a.enterBelow, AreaScan::kAllKinds), leaving(a.leaveBelow, a.leaveKinds),
        inView(0, kPlayersOnly);
    entering.moveOnFirst = disturb;
    entering.moveTo = to;
    AreaScan::StepScans scans;
    scans.enterPoint = a.next;
    scans.entering = &entering;
    scans.enterBelow = a.enterBelow;
    scans.leavePoint = a.previous;
    scans.leaving = &leaving;
    scans.leaveBelow = a.leaveBelow;
    scans.leaveKinds = a.leaveKinds;
    scans.inView = &inView;
    std::pair<OrvelObject*, LocationRecord> move{a.mover, a.next};
    AreaScan::Step(
        *a.mover, scans,
        [](void* c) {
            auto* m = static_cast<std::pair<OrvelObject*, LocationRecord>*>(c);
            m->first->so_SetLocation(m->second, 0);
        },
        &move);
    return {std::move(entering.seen), std::move(leaving.seen), std::move(inView.seen)};
}

std::vector<std::pair<OrvelObject*, uint32_t>> Walked(OrvelObject* scanner, const LocationRecord& point,
                                                      uint32_t below, uint32_t kinds) {
    AreaScan::UseGrid(false);
    StepTrace t(below, kinds);
    scanner->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &point, 0, nullptr, &t, false, kNoObject);
    AreaScan::UseGrid(true);
    return std::move(t.seen);
}

// A step's three scans from one read of the grid act on what the three walks
// act on, in their order: steps short and long, off the map, with the old
// point behind the mover's point (later sub-steps), any thresholds.
TEST_F(ScanGridSideBySide, AStepInOnePassActsOnWhatItsThreeWalksActOnInTheirOrder) {
    std::mt19937 rng(1214);
    auto coord = [&](uint32_t side) { return int32_t(rng() % (side / 25)) * 25; };
    const uint8_t kinds[] = {ObjectKind::Mob, ObjectKind::Player, ObjectKind::NPC, ObjectKind::DropItem};
    std::vector<OrvelObject*> all;
    for (int i = 0; i < 1200; ++i)
        if (OrvelObject* o = map->Place(kinds[rng() % 4], coord(6000), coord(5000)))
            all.push_back(o);
    const uint32_t view2 = 900 * 900;
    const uint32_t noNpc = ~AreaScan::KindBit(ObjectKind::NPC);
    size_t acted = 0;
    for (int s = 0; s < 600; ++s) {
        OrvelObject* mover = all[rng() % all.size()];
        const LocationRecord at = *mover->so_GetLocation();
        StepAsk a{mover, at, at, view2, view2, rng() % 2 ? noNpc : AreaScan::kAllKinds};
        a.next = {at.x + int32_t(rng() % 81) - 40, at.y + int32_t(rng() % 81) - 40};
        if (s % 7 == 3) // across cells
            a.next = {at.x + int32_t(rng() % 1201) - 600, at.y + int32_t(rng() % 1201) - 600};
        if (s % 13 == 5) // off the map: the mover stays
            a.next = {-300, at.y};
        if (s % 3 == 1) // a later sub-step: the old point is the first one's
            a.previous = {at.x + int32_t(rng() % 161) - 80, at.y + int32_t(rng() % 161) - 80};
        if (s % 5 == 2) {
            a.enterBelow = uint32_t(rng() % view2);
            a.leaveBelow = uint32_t(rng() % view2);
        }
        if (s % 11 == 0)
            mover->so_SetDimension(0, rng() % 2 ? 65536 : 0);

        AreaScan::ResetStats();
        const auto entering = Walked(mover, a.next, a.enterBelow, AreaScan::kAllKinds);
        StepOutcome one = OnePass(a);
        EXPECT_EQ(AreaScan::Stats().steps1Pass, 1u);
        EXPECT_EQ(AreaScan::Stats().gridFallbacks, 0u);
        ASSERT_EQ(one.entering, entering) << "step " << s;
        ASSERT_EQ(one.leaving, Walked(mover, a.previous, a.leaveBelow, a.leaveKinds)) << "step " << s;
        ASSERT_EQ(one.inView, Walked(mover, *mover->so_GetLocation(), 0, kPlayersOnly)) << "step " << s;
        acted += one.entering.size() + one.leaving.size();
    }
    EXPECT_GT(acted, 600u);
}

// A visitor that moves another object during the step: what the step read
// is stale, and the later scans of the step find the object where it is now.
TEST_F(ScanGridSideBySide, AStepWhoseVisitorMovesAnObjectScansAgainAfterIt) {
    OrvelObject* mover = map->Place(ObjectKind::Player, 2000, 2000);
    map->Place(ObjectKind::Mob, 2000, 2800); // entering: met first
    OrvelObject* far = map->Place(ObjectKind::Player, 5000, 4000);
    StepAsk a{mover, {2040, 2000}, {2000, 2000}, 0, 0, AreaScan::kAllKinds};
    StepOutcome one = OnePass(a, far, {1200, 2000});
    EXPECT_EQ(one.leaving, Walked(mover, a.previous, 0, AreaScan::kAllKinds));
    EXPECT_EQ(one.inView, Walked(mover, *mover->so_GetLocation(), 0, kPlayersOnly));
    ASSERT_EQ(one.inView.size(), 1u);
    EXPECT_EQ(one.inView[0].first, far);
}

// Every packet a player receives, in order.
class PacketLog : public PacketContainerBase {
public:
    void pcb_Append(OrvelPlayer* to, const ProtocolPacket& p) override {
        log.emplace_back(to ? to->so_GetHandle() : kNoObject, std::string(p.pp_Data(), size_t(p.pp_Length())));
    }
    std::vector<std::pair<ObjectHandle, std::string>> log;
};

// A crowd stepping about with the real exchange, delete and move broadcast,
// each step in one pass over the grid or as the three walks of the lists.
std::vector<std::pair<ObjectHandle, std::string>> CrowdSteps(bool onePass, uint64_t* candidates) {
    OrvelObjectManager manager;
    manager.som_Initialize();
    PacketLog sink;
    std::vector<OrvelObject*> movers;
    {
        ScanMap m(manager, 4000, 4000, "StepMap");
        m.field.view = 700;
        std::mt19937 rng(77);
        auto at = [&](int32_t low, int32_t side) { return low + int32_t(rng() % uint32_t(side / 10)) * 10; };
        for (int i = 0; i < 120; ++i) {
            OrvelObject* p = m.Place(ObjectKind::Player, at(1200, 1600), at(1200, 1600));
            static_cast<OrvelPlayer*>(p)->sp_SetMapSink(&sink);
            if (i % 9 == 0)
                p->so_GetFieldState()->subLayer = uint8_t(1 + i % 2);
            movers.push_back(p);
        }
        for (int i = 0; i < 400; ++i)
            movers.push_back(m.Place(i % 10 == 0 ? ObjectKind::NPC : ObjectKind::Mob, at(0, 4000), at(0, 4000)));
        AreaScan::UseGrid(onePass);
        AreaScan::ResetStats();
        for (int round = 0; round < 25; ++round) {
            for (size_t i = size_t(round) % 4; i < movers.size(); i += 4) {
                OrvelObject* o = movers[i];
                const LocationRecord old = *o->so_GetLocation();
                const int32_t reach = i % 13 == 0 ? 400 : 40;
                std::pair<OrvelObject*, LocationRecord> move{
                    o, {std::clamp<int32_t>(old.x + int32_t(rng() % uint32_t(2 * reach + 1)) - reach, 0, 3999),
                        std::clamp<int32_t>(old.y + int32_t(rng() % uint32_t(2 * reach + 1)) - reach, 0, 3999)}};
                PacketBuilder<64> packet;
                packet.pp_SetProtocol(8, 23);
                AxialListPacketBroadcast shown(packet, 24);
                if (onePass) {
                    OrvelObjectClass::smo_StepBriefInfo(
                        o, move.second, old,
                        [](void* c) {
                            auto* m = static_cast<std::pair<OrvelObject*, LocationRecord>*>(c);
                            m->first->so_SetLocation(m->second, 0);
                        },
                        &move, &shown);
                } else {
                    OrvelObjectClass::smo_NewObjBriefInfoChange(o, move.second);
                    o->so_SetLocation(move.second, 0);
                    OrvelObjectClass::smo_OldObjectDelete(o, old);
                    o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), 0, nullptr, &shown, false,
                                            kNoObject);
                }
            }
        }
        *candidates = AreaScan::Stats().candidates + AreaScan::Stats().steps;
        AreaScan::UseGrid(true);
    }
    return std::move(sink.log);
}

// The real visitors of a step in one pass send every player the same packets
// in the same order as the three walks, reading far fewer candidates.
TEST_F(ScanGridSideBySide, StepsInOnePassSendWhatTheThreeWalksSend) {
    uint64_t walked = 0, read = 0;
    const auto three = CrowdSteps(false, &walked);
    const auto one = CrowdSteps(true, &read);
    ASSERT_GT(three.size(), 2000u);
    ASSERT_EQ(one.size(), three.size());
    EXPECT_TRUE(one == three);
    EXPECT_LT(read * 3, walked);
}


// Full exchanges (map login) on a crowded map of every sight class: read
// from the grid, passing over what is out of sight, every player is sent
// exactly what the whole-map walk sends, in the same order. Objects stand on
// other layers, sub-layers and dimensions, some in mode 0, some moving, many
// on shared keys; a part of the crowd stands close enough to shrink the
// radius, and an open-view map shows everything.
std::vector<std::pair<ObjectHandle, std::string>> FullExchanges(bool grid, bool openView) {
    OrvelObjectManager manager;
    manager.som_Initialize();
    PacketLog sink;
    {
        ScanMap m(manager, 8000, 8000, "LoginMap");
        m.field.view = 1500;
        m.field.topView = openView ? 1 : 0;
        std::mt19937 rng(4242);
        auto at = [&](int32_t low, int32_t side) { return low + int32_t(rng() % uint32_t(side / 20)) * 20; };
        const uint8_t kinds[] = {ObjectKind::Mob, ObjectKind::Mob,    ObjectKind::Player, ObjectKind::NPC,
                                 ObjectKind::Door, ObjectKind::DropItem, ObjectKind::Effect, ObjectKind::Pet};
        std::vector<OrvelObject*> players;
        for (int i = 0; i < 900; ++i) {
            const bool crowd = i % 3 == 0;
            OrvelObject* o = m.Place(crowd ? uint8_t(ObjectKind::Player) : kinds[rng() % 8], crowd ? at(3000, 600) : at(0, 8000),
                                     crowd ? at(3000, 600) : at(0, 8000));
            if (o == nullptr)
                continue;
            if (o->so_ObjectType() == ObjectKind::Player) {
                static_cast<OrvelPlayer*>(o)->sp_SetMapSink(&sink);
                players.push_back(o);
            }
            switch (rng() % 12) {
            case 0: o->so_GetFieldState()->subLayer = uint8_t(1 + rng() % 3); break;
            case 1: o->so_GetFieldState()->layer = 1; break;
            case 2: o->so_SetDimension(0, 65536); break;
            case 3: o->so_SetMode(0); break;
            case 4:
                if (auto* mobile = CastToMobileObject(o))
                    mobile->smo_MoveManager().mm_SetMode(1);
                break;
            default: break;
            }
        }
        AreaScan::UseWholeMapGrid(grid);
        AreaScan::ResetStats();
        for (size_t i = 0; i < players.size(); i += 7)
            OrvelObjectClass::so_BriefExchangeAll(players[i]);
        EXPECT_EQ(AreaScan::Stats().gridFallbacks, 0u);
        AreaScan::UseWholeMapGrid(true);
    }
    return std::move(sink.log);
}

TEST_F(ScanGridSideBySide, FullExchangesFromTheGridSendWhatTheWholeMapWalkSends) {
    for (bool openView : {false, true}) {
        const auto walked = FullExchanges(false, openView);
        const auto read = FullExchanges(true, openView);
        ASSERT_GT(walked.size(), 500u) << openView;
        EXPECT_TRUE(read == walked) << openView;
    }
}

} // namespace

