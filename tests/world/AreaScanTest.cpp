/*
 * Checks which objects a map scan visits, in what order, and what it answers. Most tests place
 * objects around a scanner, scan through the fixture's Range and read back what a Recorder or a
 * purpose-built visitor gathered; a visitor that returns false ends the walk and makes the scan
 * answer false. Refused and broken scans are read from the shared AreaScan statistics and from log
 * files, so tests that count them reset the statistics first. The broadcast tests run packet
 * visitors through the same scans and count what lands in each player's sink.
 */
#include <gtest/gtest.h>

#include "ScanTestSupport.h"
#include "house/HouseObjectOps.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/MapRearrangeObserver.h"
#include "world/OrvelPlayer.h"
#include "world/TargetInform.h"

using namespace OrvelObjectClass;
using scan_test::Recorder;
using scan_test::ScanMap;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// Members are destroyed in reverse order, so the map goes while the manager it was built on still
// stands, and the temporary directory goes last.
class AreaScans : public ::testing::Test {
protected:
    void SetUp() override {
        scan_test::InitDistanceTable();
        scan_test::LoadSubLayerRules();
        manager.som_Initialize();
        map = std::make_unique<ScanMap>(manager);
        map->field.view = 500;
    }
    // Scans around the scanner's own location under a new serial for each call. By default the
    // scanner is not visited, nobody is excluded and no cone narrows the circle.
    bool Range(OrvelObject* s, uint32_t r, AxialListIterator* v, bool self = false, ObjectHandle excl = kNoObject,
               const ScanCone* cone = nullptr) {
        return s->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), s->so_GetLocation(), r, cone, v, self, excl);
    }

    zone_test::ScopedTempDir dir;
    OrvelObjectManager manager;
    std::unique_ptr<ScanMap> map;
};

// The range is a strict limit on squared distance: with r 100, an object 99 away gives 9801, under
// 10000, and is met, while one 100 away gives 10000 and is not.
TEST_F(AreaScans, RangeKeepsInsideAtRMinusOneAndDropsAtR) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* x99 = map->Place(ObjectKind::Mob, 1099, 1000);
    OrvelObject* x100 = map->Place(ObjectKind::Mob, 1100, 1000);
    OrvelObject* xm99 = map->Place(ObjectKind::Mob, 901, 1000);
    OrvelObject* xm100 = map->Place(ObjectKind::Mob, 900, 1000);
    OrvelObject* y99 = map->Place(ObjectKind::Mob, 1000, 1099);
    OrvelObject* y100 = map->Place(ObjectKind::Mob, 1000, 1100);
    // Each offset, 50 and 90, is under 100, so a plain box test would let this one in; only the
    // circle leaves it out.
    OrvelObject* corner = map->Place(ObjectKind::Mob, 1050, 1090); // d2 10600
    Recorder v;
    EXPECT_TRUE(Range(s, 100, &v));
    EXPECT_TRUE(v.Has(x99) && v.Has(xm99) && v.Has(y99));
    EXPECT_FALSE(v.Has(x100) || v.Has(xm100) || v.Has(y100) || v.Has(corner) || v.Has(s));
    for (size_t i = 0; i < v.visited.size(); ++i)
        EXPECT_EQ(v.distances[i], 99u * 99u);
}

// The walk goes down the y order from the scanner first, 950 then 900, and then up to 1050. The
// scanner's own visit is made after the others, with distance 0.
TEST_F(AreaScans, VisitsDownwardThenUpwardAndSelfLastEvenWhenExcluded) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* below = map->Place(ObjectKind::Mob, 1000, 950);
    OrvelObject* lowest = map->Place(ObjectKind::Mob, 1000, 900);
    OrvelObject* above = map->Place(ObjectKind::Mob, 1000, 1050);
    OrvelObject* skipped = map->Place(ObjectKind::Mob, 1010, 1010);
    Recorder v;
    EXPECT_TRUE(Range(s, 200, &v, true, skipped->so_GetHandle()));
    std::vector<OrvelObject*> want{below, lowest, above, s};
    EXPECT_EQ(v.visited, want);
    EXPECT_EQ(v.distances.back(), 0u);

    Recorder self;
    EXPECT_TRUE(Range(s, 200, &self, true, s->so_GetHandle()));
    EXPECT_EQ(self.visited.back(), s);

    // The answer is the scanner's own visit; a false visit ends the scan.
    Recorder no;
    no.answer = false;
    EXPECT_FALSE(Range(s, 200, &no, true));
    // The first object met refuses, so the walk stops there and even the scanner's own visit is
    // not made.
    EXPECT_EQ(no.visited.size(), 1u);
}

TEST_F(AreaScans, ScanConeOfHalfACircleKeepsTheFrontAndThePointItself) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* front = map->Place(ObjectKind::Mob, 1050, 1000);
    OrvelObject* back = map->Place(ObjectKind::Mob, 950, 1000);
    // Exactly 90 degrees from the facing: with an angle of 90 the edge still counts as inside, and
    // with 20 it falls out.
    OrvelObject* side = map->Place(ObjectKind::Mob, 1000, 1060); // dot product 0
    OrvelObject* onPoint = map->Place(ObjectKind::Mob, 1000, 1000);
    ScanCone cone;
    // The angle is taken to each side of the facing, so 90 opens 180 degrees and 20 opens 40.
    cone.angle = 90;
    cone.facing = VectorClass::VectorWithLength(32, 0);
    Recorder v;
    EXPECT_TRUE(Range(s, 200, &v, false, kNoObject, &cone));
    EXPECT_TRUE(v.Has(front));
    EXPECT_FALSE(v.Has(back));
    EXPECT_TRUE(v.Has(side));
    EXPECT_TRUE(v.Has(onPoint));

    // A narrow cone (40 degrees) leaves out the side.
    cone.angle = 20;
    Recorder narrow;
    EXPECT_TRUE(Range(s, 200, &narrow, false, kNoObject, &cone));
    EXPECT_TRUE(narrow.Has(front));
    EXPECT_FALSE(narrow.Has(side));
}

// A visitor that starts a scan of its own from every object it visits.
class Nester : public AxialListIterator {
public:
    explicit Nester(int depth) : depth_(depth) {}
    bool ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) override {
        if (met->so_ObjectType() == ObjectKind::AxialFlag || met == scanner)
            return true;
        ++visits;
        // The level counts the scans running at this moment, this one included, so it reads 1 in a
        // visit made by the outermost scan.
        maxLevel = std::max(maxLevel, AreaScan::NestLevel());
        if (depth_ > 1) {
            Nester inner(depth_ - 1);
            // Centred on the object just met. The inner visitor returns true from each visit, so a
            // false answer here comes from the scan itself and not from a visit.
            bool ok = met->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), met->so_GetLocation(), 300, nullptr, &inner,
                                                false, kNoObject);
            innerAnswers.push_back(ok);
            maxLevel = std::max(maxLevel, inner.maxLevel);
            // Sums the refusals from the levels below, plus one if the scan just started was
            // itself turned away.
            refused += inner.refused + (ok ? 0 : 1);
        }
        // True even after a refusal, so this level goes on to its remaining objects and the outer
        // scan can still answer true.
        return true;
    }
    int depth_;
    int visits = 0;
    int maxLevel = 0;
    int refused = 0;
    std::vector<bool> innerAnswers;
};

// Three scans may run inside one another. Depth 3 stays within that; depth 4 makes each visit at
// level 3 ask for a fourth: 2 objects met at each of three levels give 2 x 2 x 2 = 8 such
// requests, all refused.
TEST_F(AreaScans, AFourthNestedScanIsRefusedWhileTheOuterOnesFinish) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    map->Place(ObjectKind::Mob, 1010, 1000);
    map->Place(ObjectKind::Mob, 1020, 1000);
    Nester three(3);
    EXPECT_TRUE(Range(s, 300, &three));
    EXPECT_EQ(three.maxLevel, 3);
    EXPECT_EQ(three.refused, 0);
    // Each scan has to give its level back when it ends; a level left behind would bring later
    // scans to the limit too soon.
    EXPECT_EQ(AreaScan::NestLevel(), 0);

    AreaScan::ResetStats();
    Nester four(4);
    EXPECT_TRUE(Range(s, 300, &four));
    EXPECT_EQ(four.visits, 2); // the outer scan met both others
    EXPECT_GT(four.refused, 0);
    EXPECT_EQ(AreaScan::NestLevel(), 0);
    EXPECT_EQ(AreaScan::Stats().nestRefused, uint64_t(four.refused));
    EXPECT_EQ(Count(ReadLogs("BroadCastLog"), "Too many Broadcast Nest"), size_t(four.refused));
}

TEST_F(AreaScans, TheTargetInformScanMeetsOnlyTheKindsThatKeepATarget) {
    OrvelObject* hit = map->Place(ObjectKind::Mob, 1000, 1000);
    map->Place(ObjectKind::Player, 1100, 1000);
    map->Place(ObjectKind::Mob, 900, 1000);
    map->Place(ObjectKind::NPC, 1000, 1200);
    map->Place(ObjectKind::DropItem, 1000, 1050);
    map->Place(ObjectKind::MagicField, 1050, 1050);
    map->Place(ObjectKind::Effect, 950, 950);
    AreaScan::ResetStats();
    targets::so_ply_Send2WhoTargetMe(*hit);
    EXPECT_EQ(AreaScan::Stats().visits, 3u);
    // The view itself holds all six.
    AreaScan::ResetStats();
    // Runs the same per-object call through the general scan with range 0, the view distance. All
    // six stand within it, so the drop to three above comes from the kinds chosen and not from
    // distance.
    EXPECT_TRUE(hit->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), hit->so_GetLocation(), 0, nullptr,
                                          &OrvelObject::so_ply_Send2WhoTargetMe, false, kNoObject));
    EXPECT_EQ(AreaScan::Stats().visits, 6u);
}

TEST_F(AreaScans, RangeZeroIsTheViewDistanceOrTheWholeMap) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* near = map->Place(ObjectKind::Mob, 1400, 1000);
    OrvelObject* far = map->Place(ObjectKind::Mob, 19000, 19000);
    Recorder v;
    EXPECT_TRUE(Range(s, 0, &v));
    EXPECT_TRUE(v.Has(near));
    EXPECT_FALSE(v.Has(far));

    map->field.topView = 1;
    Recorder open;
    EXPECT_TRUE(Range(s, 0, &open));
    EXPECT_TRUE(open.Has(far));
    map->field.topView = 0;

    s->so_SetSightState(1);
    Recorder sight;
    EXPECT_TRUE(Range(s, 0, &sight));
    EXPECT_TRUE(sight.Has(far));
    s->so_SetSightState(0);

    map->field.view = 0; // no map-table row
    Recorder none;
    // With no view distance nobody else is near enough, not even the object 400 away; only the
    // visit asked for by self remains.
    EXPECT_TRUE(Range(s, 0, &none, true));
    ASSERT_EQ(none.visited.size(), 1u);
    EXPECT_EQ(none.visited[0], s);
}

TEST_F(AreaScans, OnlyTheScannersDimensionIsVisitedButAllDimensionObjectsAlways) {
    OrvelObject* s = map->Place(ObjectKind::Player, 1000, 1000);
    OrvelObject* common = map->Place(ObjectKind::Mob, 1010, 1000);
    OrvelObject* same = map->Place(ObjectKind::Mob, 1020, 1000);
    OrvelObject* npc = map->Place(ObjectKind::NPC, 1030, 1000);
    s->so_SetDimension(0, 65536);
    same->so_SetDimension(0, 65536);
    npc->so_SetAllDimension(1);
    Recorder range, all;
    EXPECT_TRUE(Range(s, 300, &range));
    EXPECT_TRUE(s->so_AllInMap1(&all, false));
    for (Recorder* v : {&range, &all}) {
        EXPECT_FALSE(v->Has(common));
        EXPECT_TRUE(v->Has(same));
        EXPECT_TRUE(v->Has(npc));
    }
    EXPECT_TRUE(s->so_IsSameDimension(npc));
    EXPECT_FALSE(s->so_IsSameDimension(common));
    EXPECT_FALSE(s->so_IsSameDimension(nullptr));
    // The second argument fills the upper 32 bits. 65536 does not fit 16 bits, so a dimension cut
    // to that width would turn into 0.
    EXPECT_EQ(s->so_GetDimension(), uint64_t(65536) << 32);
}


TEST_F(AreaScans, WholeMapScanMeetsEveryObjectAndRefusesWithoutMapOrList) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 10000, 10000);
    for (int i = 0; i < 20; ++i)
        map->Place(ObjectKind::Mob, 500 * i + 1, 19000 - 900 * i);
    Recorder every;
    EXPECT_TRUE(s->so_AllInMap1(&every, true));
    EXPECT_EQ(every.visited.size(), 21u);

    ObjectHandle h;
    OrvelObject* loose = manager.som_AllocObject(&h, ObjectKind::Mob);
    Recorder v;
    AreaScan::ResetStats();
    EXPECT_FALSE(loose->so_AllInMap1(&v, true)); // on no map
    // Now it has a map but was never placed, so it is linked in none of the map's lists: the
    // refusal changes from noMap to unlinked.
    loose->so_SetFieldMap(&map->field);
    EXPECT_FALSE(loose->so_AllOfRange_Class1(1, loose->so_GetLocation(), 100, nullptr, &v, true, kNoObject));
    // Both refusals come before any visit, so even self = true gets nothing.
    EXPECT_TRUE(v.visited.empty());
    EXPECT_STREQ(MapRearrangeObserver::mro_Last(), "Unlinked object");
    EXPECT_EQ(AreaScan::Stats().noMap, 1u);
    EXPECT_EQ(AreaScan::Stats().unlinked, 1u);
}

TEST_F(AreaScans, AnObjectMetTwiceEndsTheScanAsAListFault) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* a = map->Place(ObjectKind::Mob, 1000, 1100);
    OrvelObject* b = map->Place(ObjectKind::Mob, 1000, 1200);
    // A cycle in the y list above the scanner: b leads back to a.
    SlantedCoordList::CoordedNode* after = b->so_YLink().cn_Next;
    b->so_YLink().cn_Next = &a->so_YLink();
    Recorder v;
    AreaScan::ResetStats();
    // The upward walk meets a, b and then a again; the second meeting ends it with false rather
    // than letting it circle for ever.
    EXPECT_FALSE(s->so_AllInMap1(&v, false));
    EXPECT_EQ(AreaScan::Stats().listWrong, 1u);
    EXPECT_EQ(Count(ReadLogs("BroadCastLog"), "List Wrong"), 1u);
    b->so_YLink().cn_Next = after;
    EXPECT_TRUE(s->so_AllInMap1(&v, false));
}

TEST_F(AreaScans, AnObjectInNoListOfTheAxisIsResetAndTheMapRelinked) {
    OrvelObject* s = map->Place(ObjectKind::Mob, 1000, 1000);
    OrvelObject* a = map->Place(ObjectKind::Mob, 1010, 1000);
    // a's x link forgets its list on its upward side only.
    SlantedCoordList::CoordedNode* next = a->so_XLink().cn_Next;
    // A link that points to itself reads as being in no list, which the walk finds when it comes
    // to a.
    a->so_XLink().cn_Next = &a->so_XLink();
    Recorder v;
    uint32_t relinks = map->field.fmb_RelinkCount();
    EXPECT_FALSE(Range(s, 300, &v));
    EXPECT_EQ(map->field.fmb_RelinkCount(), relinks + 1);
    EXPECT_STREQ(MapRearrangeObserver::mro_Last(), "so_AllOfRangeNomal1");
    EXPECT_EQ(a->so_GetLocationX(), 10000); // the map's centre
    (void)next;
    std::string log = ReadLogs("Assert");
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelObject::so_AllOfRangeNomal[0]"), 1u);
    EXPECT_EQ(Count(log, "Relink[OrvelObjectClass::OrvelObject::so_AllOfRangeNomal 1]"), 1u);
    Recorder after;
    // No link is put back by hand: the relink has made the lists whole, so the same scan now
    // succeeds.
    EXPECT_TRUE(Range(s, 300, &after));
}

// A crowded map: more objects than a walk of 10000 steps could pass.
TEST_F(AreaScans, WholeMapScansOnACrowdedMapMeetEveryObject) {
    // At y 0 with the others at 2 or more, one upward walk has to pass all 10999 of them.
    OrvelObject* s = map->Place(ObjectKind::Mob, 0, 0);
    int placed = 1;
    for (int i = 1; i < 8000; ++i)
        placed += map->Place(ObjectKind::Mob, (i * 37) % 20000, i * 2) != nullptr;
    for (int i = 0; i < 3000; ++i)
        placed += map->Place(ObjectKind::DropItem, (i * 53) % 20000, 16000 + i) != nullptr;
    // 1 scanner, 7999 monsters and 3000 items; a null from Place would show here and not as a
    // missed visit.
    ASSERT_EQ(placed, 11000);
    Recorder every;
    AreaScan::ResetStats();
    EXPECT_TRUE(s->so_AllInMap1(&every, false));
    EXPECT_EQ(every.visited.size(), 10999u);
    EXPECT_EQ(AreaScan::Stats().tooManyLoop, 0u);
}

// Broadcasts.
class Sink : public PacketContainerBase {
public:
    // Ignores which player is written to, so each player needs a sink of its own.
    void pcb_Append(OrvelPlayer*, const ProtocolPacket& p) override {
        ++count;
        bytes += p.pp_Length();
    }
    int count = 0;
    int bytes = 0;
};

class CharNo77 : public player::ObjectOps {
public:
    uint32_t sp_GetCharNo(const OrvelObject&) override { return 77; }
};
class MountOf : public mob::ObjectOps {
public:
    OrvelObject* smv_GetOwner(const OrvelObject&) override { return owner; }
    OrvelObject* owner = nullptr;
};

TEST_F(AreaScans, BroadcastReachesPlayersThatMaySeeTheSender) {
    OrvelObject* sender = map->Place(ObjectKind::Mob, 1000, 1000);
    auto* seen = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1010, 1000));
    auto* otherLayer = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1020, 1000));
    auto* anyLayer = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1030, 1000));
    auto* hiddenSub = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1040, 1000));
    auto* notIn = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1050, 1000));
    otherLayer->so_GetFieldState()->layer = 4;
    anyLayer->so_GetFieldState()->layer = -1;
    // Sub-layers 2 and 3 do not see each other here, while players left at the default still
    // receive from 2.
    sender->so_GetFieldState()->subLayer = 2;
    hiddenSub->so_GetFieldState()->subLayer = 3;
    notIn->so_SetMode(0);
    Sink sinks[5];
    OrvelPlayer* players[5] = {seen, otherLayer, anyLayer, hiddenSub, notIn};
    for (int i = 0; i < 5; ++i)
        players[i]->sp_SetMapSink(&sinks[i]);

    PacketBuilder<> p;
    p.pp_SetProtocol(8, 44);
    AxialListPacketBroadcast b(p, 10);
    EXPECT_TRUE(Range(sender, 0, &b, true));
    EXPECT_EQ(sinks[0].count, 1);
    EXPECT_EQ(sinks[0].bytes, 10);
    EXPECT_EQ(sinks[1].count, 0);
    EXPECT_EQ(sinks[2].count, 1);
    EXPECT_EQ(sinks[3].count, 0);
    EXPECT_EQ(sinks[4].count, 0);
    // The players seen and anyLayer; the sender is visited as well but is a monster and adds
    // nothing.
    EXPECT_EQ(b.alpb_GetSent(), 2u);

    // Too long for the buffer: logged, nobody gets it, the scan answers false.
    AxialListPacketBroadcast tooLong(p, 8192);
    EXPECT_EQ(tooLong.alpb_Length(), 0);
    EXPECT_FALSE(Range(sender, 0, &tooLong, true));
    EXPECT_EQ(sinks[0].count, 1);
    EXPECT_EQ(Count(ReadLogs("Assert"), "AxialListPacketBroadcast::AxialListPacketBroadcast : Too long packet[8192]"),
              1u);
}

TEST_F(AreaScans, AHiddenPlayerGetsOnlyItsOwnBroadcastsAndItsMounts) {
    auto* me = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1000, 1000));
    OrvelObject* mount = map->Place(ObjectKind::Mover, 1010, 1000);
    OrvelObject* stranger = map->Place(ObjectKind::Player, 1020, 1000);
    Sink sink;
    me->sp_SetMapSink(&sink);
    me->sp_SetHideExceptMe(true);
    CharNo77 numbers;
    MountOf mountOps;
    mountOps.owner = me;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbers);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, &mountOps);

    PacketBuilder<> p;
    p.pp_SetProtocol(8, 44);
    for (OrvelObject* sender : {static_cast<OrvelObject*>(me), mount, stranger}) {
        AxialListPacketBroadcast b(p, 6);
        // Here self = true matters for me as sender: without it the scan would not visit me and
        // its own packet would never arrive.
        Range(sender, 0, &b, true);
    }
    EXPECT_EQ(sink.count, 2);
    // The item pick-up broadcast has no such rule.
    AxialListPacketBroadcast4ItemPickUp pick(p, 6);
    Range(stranger, 0, &pick, true);
    EXPECT_EQ(sink.count, 3);
    // The tables outlive the test and hold pointers to locals, so they are cleared before those
    // go.
    ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
    ObjectOpsTable<mob::ObjectOps>::InstallAll(nullptr);
}

TEST_F(AreaScans, GuildBroadcastSendsToTheGuildOnly) {
    OrvelObject* sender = map->Place(ObjectKind::Mob, 1000, 1000);
    auto* a = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1010, 1000));
    auto* b = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 1020, 1000));
    a->sp_SetGuildNo(5);
    b->sp_SetGuildNo(6);
    Sink sa, sb;
    a->sp_SetMapSink(&sa);
    b->sp_SetMapSink(&sb);
    PacketBuilder<> p;
    AxialListPacketBroadcastByGuild g(p, 6, 5);
    EXPECT_TRUE(Range(sender, 0, &g));
    EXPECT_EQ(sa.count, 1);
    EXPECT_EQ(sb.count, 0);
}

// The mini-house map: a player sees the other occupants of its house.
class HouseOps : public house::ObjectOps {
public:
    uint16_t so_mh_GetMiniHouseHandle(const OrvelObject& self) override {
        return self.so_ObjectType() == ObjectKind::Player ? houseHandle : kNoObject;
    }
    void smh_GetOccupantRange(const OrvelObject&, int32_t* first, int32_t* end) override {
        *first = 5;
        *end = int32_t(occupants.size());
    }
    OrvelObject* smh_GetOccupant(const OrvelObject&, int32_t i) override { return occupants[size_t(i)]; }
    uint16_t houseHandle = kNoObject;
    std::vector<OrvelObject*> occupants;
};

TEST(AreaScanMiniHouse, APlayerScansTheOccupantsOfItsHouseAndAMonsterNothing) {
    zone_test::ScopedTempDir dir;
    if (!g_OrvelObjectManager.som_IsInitialized())
        g_OrvelObjectManager.som_Initialize();
    ScanMap map(g_OrvelObjectManager);
    map.field.kind = 2;
    map.field.view = 500;
    OrvelObject* me = map.Place(ObjectKind::Player, 100, 100);
    OrvelObject* guest = map.Place(ObjectKind::Player, 100, 100);
    OrvelObject* far = map.Place(ObjectKind::Player, 9000, 9000);
    OrvelObject* mob = map.Place(ObjectKind::Mob, 100, 100);
    OrvelObject* house = map.Place(ObjectKind::MiniHouse, 100, 100);
    HouseOps ops;
    ops.houseHandle = house->so_GetHandle();
    ops.occupants = {me, nullptr, guest, far};
    ObjectOpsTable<house::ObjectOps>::InstallAll(&ops);

    Recorder all, range, monster;
    EXPECT_TRUE(me->so_AllInMap1(&all, false));
    EXPECT_EQ(all.visited, (std::vector<OrvelObject*>{guest, far}));
    EXPECT_TRUE(me->so_AllOfRange_Class1(1, me->so_GetLocation(), 100, nullptr, &range, true, kNoObject));
    EXPECT_EQ(range.visited, (std::vector<OrvelObject*>{guest, me}));
    // A monster answers no house handle, so it meets no occupant and only its own visit is made.
    EXPECT_TRUE(mob->so_AllOfRange_Class1(1, mob->so_GetLocation(), 100, nullptr, &monster, true, kNoObject));
    EXPECT_EQ(monster.visited, (std::vector<OrvelObject*>{mob}));

    // A handle that leads to no house makes the scan answer false, which a caller can tell from a
    // house with nobody in it.
    ops.houseHandle = 12345; // no house there
    Recorder lost;
    EXPECT_FALSE(me->so_AllInMap1(&lost, true));
    // ops is destroyed before map, so the table must let go of it first.
    ObjectOpsTable<house::ObjectOps>::InstallAll(nullptr);
}

} // namespace
