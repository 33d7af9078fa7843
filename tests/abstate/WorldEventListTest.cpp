// The timed world events of the player subsystem, with the states they give
// set for real (hence among the abnormal-state tests): which players an
// event matches, when it runs by the wall clock, what its states last, and
// the world manager's two records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MapDataBox.h"
#include "platform/Clock.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "player/WorldEventList.h"
#include "server/PacketContainer.h"
#include "server/ProtocolCommands.h"
#include "server/WorldManagerSession.h"
#include "world/MapInfoFields.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::Sink;
using abstate_test::AssertLog;
using abstate_test::Count;
using abstate_test::State;
using abstate_test::Sub;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using layout::WorldEventRecord;

// An event record names its states by ID, while a player's list and the packets use the state's
// index. The numbers differ (ID 1 is index 60), so mixing them up cannot pass a test. kUnused has
// no row in the state table.
constexpr uint16_t kBonus = 1, kSpeed = 2, kOnlyStrength2 = 3, kUnused = 40;
constexpr uint16_t kBonusIndex = 60, kSpeedIndex = 61, kOnlyStrength2Index = 62;
constexpr uint32_t kBonusKeepMs = 30000;
// The test's map ids: the map the players stand on, and two others.
constexpr uint16_t kHere = 0, kQuestMap = 1, kDungeon = 2;

// Reads four bytes of a packet at an offset that need not be aligned, hence the memcpy. A packet
// too short for them reads as 0, so a check for a non-zero value fails instead of reading past the
// end.
uint32_t U32At(const std::string& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) memcpy(&v, b.data() + at, 4);
    return v;
}

// Two clocks drive these tests. The tick count s_now paces the list's checks and dates the end of
// a state, at ten ticks a second; the manual wall clock decides when an event starts and ends.
// Tests move them separately to tell the two apart.
class WorldEvents : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap(20000, 20000, "Here");
        map->field.view = 1000;
        // The lambda captures nothing, so the count it reads is static. It outlives each test and
        // is set back to 1000 here.
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        platform::SetClock(&clock);
        InstallMobileAbstateOps();

        tables.emplace();
        // The last argument is the state's own keep time in milliseconds, which applies when the
        // event has no duration to give.
        tables->subs = {Sub("SubBonus", 999, 0, kBonusKeepMs), Sub("SubSpeed", 999, 0, 20000),
                        Sub("SubHigh", 2, 0, 1000)};
        tables->states = {State(kBonus, "Bonus", kBonusIndex, "SubBonus"), State(kSpeed, "Speed", kSpeedIndex, "SubSpeed"),
                          State(kOnlyStrength2, "High", kOnlyStrength2Index, "SubHigh")};
        tables->states[1].StateKind = 1;
        tables->Load();
        WriteMaps();
        events.emplace();
        events->wel_BuildMapTables(maps);
    }
    // The clock handed to the platform is a member of this fixture, so it is taken out before the
    // fixture goes. The map with its players is dropped before the tables their states came from.
    void TearDown() override {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        platform::SetClock(nullptr);
        map.reset();
        tables.reset();
    }

    // Here (kind 0), a kingdom-quest map (kind 1), a dungeon (kind 3).
    void WriteMaps() {
        BinaryTableWriter w = BinaryTableWriter::For<MapInfo>();
        struct M {
            uint16_t id;
            const char* name;
            uint8_t kind;
        } rows[] = {{kHere, "Here", 0}, {kQuestMap, "Quest", 1}, {kDungeon, "Dungeon", 3}};
        for (const M& m : rows) {
            MapInfo row{};
            memcpy(row.raw + MapInfoField::kID, &m.id, 2);
            strncpy(reinterpret_cast<char*>(row.raw + MapInfoField::kName), m.name, MapInfoField::kNameWidth);
            row.raw[MapInfoWorldField::kMapKind] = m.kind;
            w.btw_AddRow(row);
        }
        ASSERT_TRUE(w.btw_Write("MapInfo.orv"));
        ASSERT_EQ(maps.mdb_TryLoad("MapInfo.orv"), nullptr);
    }

    // Puts a living player on the map with an empty state list. It makes a PlayerState only where
    // the object has none yet, and a test that passes a sink can read back the packets sent to the
    // player.
    OrvelPlayer* Place(uint8_t level = 20, uint8_t cls = 1, Sink* sink = nullptr, int32_t x = 5000) {
        auto* p = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, x, 5000));
        abstate::ObjectOps::Of(*p).asl_EraseAll(*p);
        if (p->so_FeatureState<PlayerState>(ObjectFeature::Player) == nullptr)
            p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        PlayerState& s = *p->so_FeatureState<PlayerState>(ObjectFeature::Player);
        s.base.hp = 100;
        s.base.level = level;
        // The class is kept from bit 2 of shape upward: class 3 gives 12.
        s.shape = uint32_t(cls) << 2;
        p->sp_SetMapSink(sink);
        return p;
    }
    // Running from a minute ago for an hour, giving the bonus to everyone.
    WorldEventRecord Event(uint16_t id = 7) {
        // Zeroed filter flags mean no filter, so a test only sets the flags it is about.
        WorldEventRecord r{};
        r.id = id;
        r.start = int32_t(clock.WallSeconds() - 60);
        r.end = int32_t(clock.WallSeconds() + 3600);
        r.abstateIDs[0] = kBonus;
        r.abstateIDs[1] = r.abstateIDs[2] = layout::kWorldEventNoState;
        return r;
    }
    static const AbstateElementInObject* Held(OrvelObject* o, uint32_t index) {
        return MobileAbstateOps::List(*o).asl_Find(index);
    }
    // A check of the list once its next check is due.
    void Check() {
        // Only the tick count moves here. The wall clock stands still, so a check by itself does
        // not carry an event past its start or end.
        s_now += WorldEventList::kCheckTicks;
        events->wel_Routine();
    }

    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    platform::ManualClock clock;
    std::optional<abstate_test::StateTables> tables;
    MapDataBox maps;
    std::optional<WorldEventList> events;
    std::unique_ptr<scan_test::ScanMap> map;
};

// Each case asks twice, once through wel_AddUpdate and once through wel_ApplyToPlayer. The level,
// class and map filters must all pass, and a filter with no flag set passes everyone.
TEST_F(WorldEvents, AnEventMatchesByItsLevelClassAndMapFilters) {
    struct Case {
        const char* what;
        uint8_t level, cls;
        void (*edit)(WorldEventRecord&);
        bool given;
    } cases[] = {
        {"every flag 0 matches everyone", 20, 1, [](WorldEventRecord&) {}, true},
        {"no state: kept, never given", 20, 1,
         [](WorldEventRecord& r) { r.abstateIDs[0] = layout::kWorldEventNoState; }, false},
        {"level 151 is matched by flag 150", 151, 1, [](WorldEventRecord& r) { r.levelFlags[150] = 1; }, true},
        {"another level only", 151, 1, [](WorldEventRecord& r) { r.levelFlags[20] = 1; }, false},
        {"its class", 20, 3, [](WorldEventRecord& r) { r.classFlags[3] = 1; }, true},
        {"another class only", 20, 4, [](WorldEventRecord& r) { r.classFlags[3] = 1; }, false},
        {"every map of its kind", 20, 1, [](WorldEventRecord& r) { r.allKind0 = 1; }, true},
        {"every map of another kind", 20, 1, [](WorldEventRecord& r) { r.allKind1 = 1; }, false},
        {"a kind no map has still filters", 20, 1, [](WorldEventRecord& r) { r.allKind4 = 1; }, false},
        {"its map by flag", 20, 1, [](WorldEventRecord& r) { r.mapFlags[kHere] = 1; }, true},
        {"another map by flag", 20, 1, [](WorldEventRecord& r) { r.mapFlags[kDungeon] = 1; }, false},
        {"a kind or a map", 20, 1,
         [](WorldEventRecord& r) {
             r.allKind3 = 1;
             r.mapFlags[kHere] = 1;
         },
         true},
        {"all three filters passed", 151, 3,
         [](WorldEventRecord& r) {
             r.levelFlags[150] = r.classFlags[3] = r.mapFlags[kHere] = 1;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use event ID 7, so a new list keeps one case from updating the event of the
        // case before. The map tables belong to the list and are built again with it.
        events.emplace();
        events->wel_BuildMapTables(maps);
        // wel_AddUpdate gives a running event at once, so the player has to be on the map first.
        OrvelPlayer* p = Place(c.level, c.cls);
        WorldEventRecord r = Event();
        c.edit(r);
        ASSERT_TRUE(events->wel_AddUpdate(r));
        ASSERT_NE(events->wel_Find(r.id), nullptr);
        EXPECT_EQ(Held(p, kBonusIndex) != nullptr, c.given);
        // Entering the zone (or a level-up) asks again: the same answer.
        abstate::ObjectOps::Of(*p).asl_EraseAll(*p);
        events->wel_ApplyToPlayer(*p);
        EXPECT_EQ(Held(p, kBonusIndex) != nullptr, c.given);
    }
}

// With no filters set the event matches both players. The first one's sink shows what a receiver
// is told, the second one's what a bystander sees.
TEST_F(WorldEvents, TheStatesAreToldAndShownWithTheTimeToTheEventsEnd) {
    Sink own, other;
    OrvelPlayer* p = Place(20, 1, &own);
    Place(30, 2, &other, 5010);
    WorldEventRecord r = Event();
    // Unknown IDs and a state without a strength-1 row give nothing; the rest still do.
    r.abstateIDs[0] = kUnused;
    r.abstateIDs[1] = kOnlyStrength2;
    r.abstateIDs[2] = kSpeed;
    ASSERT_TRUE(events->wel_AddUpdate(r));
    EXPECT_EQ(Held(p, kOnlyStrength2Index), nullptr);
    const AbstateElementInObject* held = Held(p, kSpeedIndex);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->strength, 1);
    // The event ends 3600 s from now, and at ten ticks a second that is 36000 ticks.
    EXPECT_EQ(held->endTick, s_now + 36000u); // an hour, not the state's own 20 s
    EXPECT_TRUE(abstate::ObjectOps::Of(*p).so_GetAbstateBits(*p).ab_Test(kSpeedIndex));

    std::vector<std::string> told = own.Of(9, 41);
    ASSERT_EQ(told.size(), 1u);
    // This packet holds the state's index at byte 2 and the duration in milliseconds at byte 6.
    EXPECT_EQ(U32At(told[0], 2), kSpeedIndex);
    EXPECT_EQ(U32At(told[0], 6), 3600000u);
    std::vector<std::string> shown = other.Of(7, 24);
    ASSERT_EQ(shown.size(), 2u); // both players got it, each shown to the other
    EXPECT_EQ(U32At(shown[0], 8), 3600000u);
    EXPECT_EQ(U32At(shown[0], 12), 1u);
    EXPECT_EQ(other.Of(9, 39).size(), 2u);

    // A player without HP takes nothing.
    OrvelPlayer* down = Place(20, 1);
    down->so_FeatureState<PlayerState>(ObjectFeature::Player)->base.hp = 0;
    events->wel_ApplyToPlayer(*down);
    EXPECT_EQ(Held(down, kSpeedIndex), nullptr);
}

// wel_DurationMs answers (end - now) * 1000, with 0 for an event that has no end or has reached
// it, and 0xFFFFFFFF as its ceiling. Whoever gives the state takes 0 to mean the state's own time.
TEST_F(WorldEvents, ADurationIsComputedWideAndHeldToTheLongestKeep) {
    struct Case {
        // The times are 64 bits wide because the last case lies 4294967294 seconds apart, which a
        // signed 32-bit difference cannot hold. In the fifth case 4294967 s make 4294967000 ms,
        // 295 below the ceiling.
        int64_t end, now;
        uint32_t ms;
    } cases[] = {
        {0, 100, 0},                       // no end: the state's own time
        {100, 100, 0},                     // ended
        {99, 100, 0},
        {101, 100, 1000},
        {100 + 4294967, 100, 4294967000u}, // the last second that fits
        {100 + 4294968, 100, 0xFFFFFFFFu}, // 32 bits would wrap to 704 ms
        {0x7FFFFFFF, -0x7FFFFFFF, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(WorldEventList::wel_DurationMs(c.end, c.now), c.ms) << c.end << " " << c.now;

    // An event to the end of the 32-bit wall clock: the state lasts the longest keep.
    Sink own;
    OrvelPlayer* p = Place(20, 1, &own);
    WorldEventRecord r = Event();
    r.end = 0x7FFFFFFF;
    ASSERT_TRUE(events->wel_AddUpdate(r));
    const AbstateElementInObject* held = Held(p, kBonusIndex);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->endTick, s_now + uint32_t(AbstateMsToTicks(0xFFFFFFFFu)));
    ASSERT_EQ(own.Of(9, 41).size(), 1u);
    EXPECT_EQ(U32At(own.Of(9, 41)[0], 6), 0xFFFFFFFFu);
}

TEST_F(WorldEvents, AnEventRunsByTheWallClockCheckedOnceASecond) {
    Sink own;
    OrvelPlayer* early = Place(20, 1, &own);
    const time_t now = clock.WallSeconds();

    // Starting in five seconds: nothing yet.
    WorldEventRecord r = Event();
    r.start = int32_t(now + 5);
    ASSERT_TRUE(events->wel_AddUpdate(r));
    Check();
    EXPECT_EQ(Held(early, kBonusIndex), nullptr);

    // Its start passes, but the list is not due before a second has gone.
    clock.AdvanceMs(5000);
    s_now += 1;
    events->wel_Routine();
    EXPECT_EQ(Held(early, kBonusIndex), nullptr);
    // With the one tick above, this makes exactly kCheckTicks since the last check, so a check is
    // due on that very tick and not one later.
    s_now += WorldEventList::kCheckTicks - 1;
    events->wel_Routine();
    ASSERT_NE(Held(early, kBonusIndex), nullptr);
    EXPECT_EQ(own.Of(9, 41).size(), 1u);

    // A running event is not given again by the routine; a later arrival gets it when it enters.
    Check();
    EXPECT_EQ(own.Of(9, 41).size(), 1u);
    OrvelPlayer* late = Place(20, 1);
    events->wel_ApplyToPlayer(*late);
    EXPECT_NE(Held(late, kBonusIndex), nullptr);

    // Past its end without a check yet: a player entering gets the state's own time.
    Sink lateSink;
    OrvelPlayer* last = Place(20, 1, &lateSink);
    // This is exactly the event's end, so wel_DurationMs gives 0. The event still counts as
    // active, as no routine has run since, and the player gets the state's own 30000 ms.
    clock.SetWall(now + 3600);
    events->wel_ApplyToPlayer(*last);
    ASSERT_EQ(lateSink.Of(9, 41).size(), 1u);
    EXPECT_EQ(U32At(lateSink.Of(9, 41)[0], 6), kBonusKeepMs);
    // Once checked it has ended and gives nothing more.
    Check();
    // The check turns the event off at the very second of its end, but the record stays in the
    // list.
    EXPECT_FALSE(events->wel_Find(r.id)->active);
    OrvelPlayer* after = Place(20, 1);
    events->wel_ApplyToPlayer(*after);
    EXPECT_EQ(Held(after, kBonusIndex), nullptr);
}

// The record is accepted and can still be found, but adding, checking and applying all leave the
// player without the state.
TEST_F(WorldEvents, AnEventThatHasEndedNeverApplies) {
    OrvelPlayer* p = Place();
    WorldEventRecord r = Event();
    r.start = int32_t(clock.WallSeconds() - 7200);
    r.end = int32_t(clock.WallSeconds() - 1);
    ASSERT_TRUE(events->wel_AddUpdate(r));
    Check();
    events->wel_ApplyToPlayer(*p);
    EXPECT_EQ(Held(p, kBonusIndex), nullptr);
    EXPECT_FALSE(events->wel_Find(r.id)->active);
}

TEST_F(WorldEvents, AnUpdateGivesAgainAtOnceAndADeleteKeepsWhatWasGiven) {
    Sink own;
    OrvelPlayer* p = Place(20, 1, &own);
    WorldEventRecord r = Event();
    ASSERT_TRUE(events->wel_AddUpdate(r));
    ASSERT_EQ(own.Of(9, 41).size(), 1u);

    // The update replaces the record (now lasting two hours) and gives it again.
    s_now += 3;
    r.end += 3600;
    ASSERT_TRUE(events->wel_AddUpdate(r));
    EXPECT_EQ(events->wel_Count(), 1u);
    ASSERT_EQ(own.Of(9, 41).size(), 2u);
    EXPECT_EQ(U32At(own.Of(9, 41)[1], 6), 7200000u);
    EXPECT_EQ(Held(p, kBonusIndex)->endTick, s_now + 72000u);

    // Deleted: the list forgets it, the player keeps the state to its end.
    EXPECT_TRUE(events->wel_Delete(r.id));
    EXPECT_FALSE(events->wel_Delete(r.id));
    EXPECT_EQ(events->wel_Count(), 0u);
    Check();
    MobileAbstateOps::List(*p).asl_Routine(p);
    EXPECT_NE(Held(p, kBonusIndex), nullptr);
    EXPECT_TRUE(own.Of(9, 40).empty());
    OrvelPlayer* late = Place();
    events->wel_ApplyToPlayer(*late);
    EXPECT_EQ(Held(late, kBonusIndex), nullptr);
}

TEST_F(WorldEvents, TheListIsFullAtItsCapacityButUpdatesStillLand) {
    // The IDs run from 0 to kCapacity - 1 and carry no states, so filling the list gives nobody
    // anything. The test needs a kCapacity between 6 and 1000, for ID 5 to be in the list and ID
    // 1000 outside it.
    for (uint16_t id = 0; id < WorldEventList::kCapacity; ++id) {
        WorldEventRecord r = Event(id);
        r.abstateIDs[0] = layout::kWorldEventNoState;
        ASSERT_TRUE(events->wel_AddUpdate(r));
    }
    EXPECT_FALSE(events->wel_AddUpdate(Event(1000)));
    EXPECT_EQ(events->wel_Count(), WorldEventList::kCapacity);
    EXPECT_EQ(Count(AssertLog(), "WorldEventList::wel_AddUpdate : List full[1000]"), 1u);

    OrvelPlayer* p = Place();
    // ID 5 is already listed, so this update needs no free place, and its state is given at once.
    EXPECT_TRUE(events->wel_AddUpdate(Event(5)));
    EXPECT_NE(Held(p, kBonusIndex), nullptr);
}

// The handlers work on the global g_WorldEventList, which may already hold events, so counts are
// compared with the one taken before. The list gets this test's maps for its filters.
TEST_F(WorldEvents, TheWorldManagerRecordsNeedTheirFullLength) {
    OrvelPlayer* p = Place();
    const size_t before = g_WorldEventList.wel_Count();
    g_WorldEventList.wel_BuildMapTables(maps);
    WorldManagerSession session;

    layout::NC_EVENT_ADD_UPDATE_EVENT_CMD add{};
    add.command = proto::NC_EVENT_ADD_UPDATE_EVENT_CMD.Word();
    add.record = Event(4242);
    std::vector<char> bytes(sizeof add);
    memcpy(bytes.data(), &add, sizeof add);
    // The buffer is whole and only the stated length is one byte short, so it is the length check
    // that turns the record away.
    PlayerWorldManagerPackets::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD(session, bytes.data(), int(sizeof add) - 1);
    EXPECT_EQ(g_WorldEventList.wel_Count(), before);
    EXPECT_EQ(Held(p, kBonusIndex), nullptr);
    PlayerWorldManagerPackets::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD(session, bytes.data(), int(sizeof add));
    EXPECT_EQ(g_WorldEventList.wel_Count(), before + 1);
    EXPECT_NE(Held(p, kBonusIndex), nullptr);

    layout::NC_EVENT_DEL_EVENT_CMD del{proto::NC_EVENT_DEL_EVENT_CMD.Word(), 4242};
    char delBytes[sizeof del];
    memcpy(delBytes, &del, sizeof del);
    // The delete record is four bytes, a two-byte command and a two-byte event ID, so 3 is one
    // short and the event stays.
    PlayerWorldManagerPackets::wms_NC_EVENT_DEL_EVENT_CMD(session, delBytes, 3);
    EXPECT_NE(g_WorldEventList.wel_Find(4242), nullptr);
    PlayerWorldManagerPackets::wms_NC_EVENT_DEL_EVENT_CMD(session, delBytes, 4);
    EXPECT_EQ(g_WorldEventList.wel_Find(4242), nullptr);
    EXPECT_EQ(Count(AssertLog(), "wms_NC_EVENT_ADD_UPDATE_EVENT_CMD : Short packet[1364]"), 1u);
    EXPECT_EQ(Count(AssertLog(), "wms_NC_EVENT_DEL_EVENT_CMD : Short packet[3]"), 1u);
    // The global list outlives this fixture and its maps, so its tables are built again from the
    // global map box.
    g_WorldEventList.wel_BuildMapTables(g_MapDataBox);
}

} // namespace
