/*
 * Tests the visitors that scans carry over the map: those that gather targets, count, search,
 * answer a client or teleport players. Each test places objects around a scanner, hands a visitor
 * to a range scan and then reads the results from the visitor or the objects it touched, since the
 * scan itself only says whether the visits ran to the end. The maps are built on the global object
 * manager, which is initialised once and outlives the tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "ScanTestSupport.h"
#include "player/PlayerService.h"
#include "world/AxialListVisitors.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelPlayer.h"

using namespace OrvelObjectClass;
using scan_test::ScanMap;

namespace {

class Visitors : public ::testing::Test {
protected:
    void SetUp() override {
        scan_test::InitDistanceTable();
        if (!g_OrvelObjectManager.som_IsInitialized())
            g_OrvelObjectManager.som_Initialize();
        map = std::make_unique<ScanMap>(g_OrvelObjectManager);
        map->field.view = 1000;
    }
    // Runs after the test body, so an operations object local to it is gone by now; the table
    // entry is cleared before the map is taken down, lest something reach it.
    void TearDown() override {
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        map.reset();
    }
    bool Range(OrvelObject* s, AxialListIterator* v, uint32_t range = 0, bool self = false) {
        return s->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), s->so_GetLocation(), range, nullptr, v, self,
                                       kNoObject);
    }

    zone_test::ScopedTempDir dir;
    std::unique_ptr<ScanMap> map;
};

TEST_F(Visitors, ANearScanKeepsTheFirst200InVisitingOrder) {
    OrvelObject* s = map->Place(ObjectKind::Player, 5000, 5000);
    // Five rows of 50, at y 5001 to 5005, all within the view distance of 1000.
    for (int i = 0; i < 250; ++i)
        map->Place(ObjectKind::Mob, 5000 + i % 50, 5001 + i / 50);
    AxialListNearScanObjectType near(ObjectKind::Mob, 0);
    scan_test::Recorder order;
    EXPECT_TRUE(Range(s, &near));
    // A second scan with a plain recorder gives the order to compare with: near keeps the 200 met
    // first, which need not be the 200 closest.
    EXPECT_TRUE(Range(s, &order));
    ASSERT_EQ(near.alns_GetCount(), 200u);
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(near.alns_GetObject(i), order.visited[i]);
    EXPECT_EQ(near.alns_GetObject(200), nullptr);
    near.alns_Sort();
    for (uint32_t i = 1; i < 200; ++i)
        EXPECT_LE(near.alns_GetValue(i - 1), near.alns_GetValue(i));
}

TEST_F(Visitors, EveryoneAroundACasterButTheCasterNPCsAndOtherKinds) {
    OrvelObject* caster = map->Place(ObjectKind::Player, 5000, 5000);
    OrvelObject* player = map->Place(ObjectKind::Player, 5010, 5000);
    OrvelObject* mob = map->Place(ObjectKind::Mob, 5020, 5000);
    OrvelObject* servant = map->Place(ObjectKind::Servant, 5030, 5000);
    map->Place(ObjectKind::NPC, 5040, 5000);
    map->Place(ObjectKind::Door, 5050, 5000);
    map->Place(ObjectKind::Mover, 5060, 5000);
    OrvelObject* dead = map->Place(ObjectKind::Mob, 5070, 5000);
    dead->so_SetMode(3);
    AxialListNearScanEnemyorAll all(caster, 1, 1);
    // The scanner is visited here, so it is the visitor that has to leave the caster out.
    EXPECT_TRUE(Range(caster, &all, 0, true));
    std::set<OrvelObject*> got;
    for (uint32_t i = 0; i < all.alns_GetCount(); ++i)
        got.insert(all.alns_GetObject(i));
    EXPECT_EQ(got, (std::set<OrvelObject*>{player, mob, servant}));
    // Without a caster nobody is valid; enemies need the combat rules.
    AxialListNearScanEnemyorAll none(nullptr, 1, 1), enemies(caster, 0, 1);
    Range(caster, &none);
    Range(caster, &enemies);
    EXPECT_EQ(none.alns_GetCount(), 0u);
    EXPECT_EQ(enemies.alns_GetCount(), 0u);
}

class AnyArea : public AxialListLimitAreaScan {
public:
    bool alns_ValidObject(OrvelObject*) override { return true; }
};

TEST_F(Visitors, AnAreaShapeRotatesWithTheCastAndGivesItsRate) {
    OrvelObject* caster = map->Place(ObjectKind::Player, 5000, 5000);
    OrvelObject* ahead = map->Place(ObjectKind::Mob, 5010, 5000);
    // Without a shape: the base near scan, every rate 1000.
    AnyArea plain;
    Range(caster, &plain);
    ASSERT_EQ(plain.alns_GetCount(), 1u);
    EXPECT_EQ(plain.alns_GetRate(0), 1000u);

    // 21 x 21 cells centred on the caster; two cells set.
    static uint8_t grid[21][21] = {};
    grid[20][10] = 50; // forward 10, lateral 0
    grid[10][0] = 70;  // forward 0, lateral -10
    static const uint8_t* rows[21];
    for (int i = 0; i < 21; ++i)
        rows[i] = grid[i];
    AreaShape shape;
    shape.rotate = 1;
    // Puts the caster at cell [10][10]: with the cast facing +x, the monster 10 ahead falls on row
    // 10 + 10 = 20, column 10, whose 50 becomes a rate of 500.
    shape.forwardOffset = shape.lateralOffset = 10;
    shape.rows = shape.columns = 21;
    shape.cells = rows;
    AnyArea rotated;
    rotated.alas_SetArea(&shape, 5000, 5000, 5100, 5000, 0); // facing +x
    Range(caster, &rotated);
    ASSERT_EQ(rotated.alns_GetCount(), 1u);
    EXPECT_EQ(rotated.alns_GetObject(0), ahead);
    EXPECT_EQ(rotated.alns_GetRate(0), 500u);

    // The copy shares the cells. Unrotated, the same monster falls on row 10, column 0, and 70
    // gives 700.
    AreaShape fixed = shape;
    fixed.rotate = 0;
    AnyArea still;
    still.alas_SetArea(&fixed, 5000, 5000, 5100, 5000, 0);
    Range(caster, &still);
    ASSERT_EQ(still.alns_GetCount(), 1u);
    EXPECT_EQ(still.alns_GetRate(0), 700u);
}

TEST_F(Visitors, CountersStopPastTheLimitAndFindersAtTheMatch) {
    OrvelObject* s = map->Place(ObjectKind::Player, 5000, 5000);
    for (int i = 0; i < 5; ++i)
        map->Place(ObjectKind::Mob, 5010 + i, 5000);
    AxialListMobCounter counter(0xFFFF, 0, 1, 2); // monsters, at most 2
    EXPECT_FALSE(Range(s, &counter));
    // The third monster is counted before the limit of 2 is found passed, and that visit ends the
    // scan, so the last two are never met.
    EXPECT_EQ(counter.almc_GetCount(), 3u);

    AxialListCount players;
    Range(s, &players, 0, true);
    // The five monsters do not count; the one player is the scanner, met because self is true.
    EXPECT_EQ(players.alc_GetCount(), 1u);

    // The collector with guild 0 ends the scan at once and links nobody.
    MapLinkRecord nowhere{};
    AxialListObjectCollector collector(nowhere, 0);
    EXPECT_FALSE(Range(s, &collector));

    uint16_t handle = 0, party = 0;
    AxialQuesterFind quester(0, &handle, &party);
    OrvelObject* other = map->Place(ObjectKind::Player, 5100, 5000);
    EXPECT_FALSE(Range(s, &quester));
    EXPECT_EQ(handle, other->so_GetHandle());
    // Starts as 0, so 0xFFFF was written by the finder: the value for a player in no party.
    EXPECT_EQ(party, 0xFFFF);
}

TEST_F(Visitors, ShowIDSendsFullRepliesOf29AndLeavesTheRest) {
    auto* s = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, 5000, 5000));
    s->so_FirstActionAfterSocketConnect(); // its output batch is open
    // The connect step comes first and the map and mode are set after it, since a scan from an
    // object on no map is refused.
    s->so_SetFieldMap(&map->field);
    s->so_SetMode(1);
    for (int i = 0; i < 60; ++i)
        map->Place(ObjectKind::Player, 5001 + i, 5000);
    AxialListShowID::Reply reply;
    AxialListShowID show(&reply);
    Range(s, &show);
    // 60 players make two full replies of 29 that are sent, and leave 2 in the reply, whose count
    // byte follows the two-byte command.
    EXPECT_EQ(reply.bytes[2], 2);
    // Two frames of 29 entries (3-byte frame headers: longer than 255).
    EXPECT_EQ(s->sp_OutputBatch().pcb_Length(), 2 * (3 + 3 + 29 * 30));
}

TEST_F(Visitors, ATeleportFromTheCentreMovesThePlayersInRangeOnly) {
    struct Ops : player::ObjectOps {
        void so_mobile_Teleport(OrvelObject& self, const LocationRecord& p) override {
            moved.insert(&self);
            EXPECT_EQ(p.x, 77);
        }
        std::set<OrvelObject*> moved;
    } ops;
    ObjectOpsTable<player::ObjectOps>::InstallAll(&ops);
    // The centre object is the scanner, so range 0 reaches 1000 units from it: the player 5000
    // away stays, and so does the monster, being no player.
    OrvelObject* centre = map->field.fm_GetCenterObject();
    int32_t cx = centre->so_GetLocationX(), cy = centre->so_GetLocationY();
    OrvelObject* inRange = map->Place(ObjectKind::Player, cx + 100, cy);
    OrvelObject* tent = map->Place(ObjectKind::Player, cx, cy + 100);
    tent->so_SetMode(4);
    map->Place(ObjectKind::Player, cx + 5000, cy); // out of range
    map->Place(ObjectKind::Mob, cx + 50, cy);
    AxialListTeleport teleport({77, 77});
    Range(centre, &teleport);
    EXPECT_EQ(ops.moved, (std::set<OrvelObject*>{inRange, tent}));
    EXPECT_EQ(tent->so_GetMode(), 1); // out of its tent first
}

} // namespace
