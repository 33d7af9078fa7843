// An object leaving a map tells every player of the map (6/5). The grid's
// players-only read must send each player exactly what the whole-map walk
// sends, whatever order the players are met in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ScanTestSupport.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

using namespace OrvelObjectClass;
using scan_test::ScanMap;

namespace {

// Each append is stored as the recipient's handle and a copy of the packet bytes. Passing the
// length keeps zero bytes inside a packet, and the copy stays valid once the builder is gone. A
// null recipient is logged under kNoObject.
class LeaveLog : public PacketContainerBase {
public:
    void pcb_Append(OrvelPlayer* to, const ProtocolPacket& p) override {
        log.emplace_back(to ? to->so_GetHandle() : kNoObject, std::string(p.pp_Data(), size_t(p.pp_Length())));
    }
    std::vector<std::pair<ObjectHandle, std::string>> log;
};

// Selects how the same script of moves and broadcasts is scanned: Walk turns the whole-map grid
// off, the other two turn it on, and GridWithoutCuts also turns the round cuts off.
enum class LeaveScan { Walk, Grid, GridWithoutCuts };

// A crowded map of every kind, players on other layers, sub-layers and
// dimensions and some in mode 0, many on shared keys; objects move between
// leave broadcasts, some leave the map and come back. What each player
// received, player by player in the order received.
std::vector<std::pair<ObjectHandle, std::string>> LeaveBroadcasts(LeaveScan how, uint64_t* candidates,
                                                                  uint64_t* fallbacks) {
    OrvelObjectManager manager;
    manager.som_Initialize();
    LeaveLog sink;
    {
        ScanMap m(manager, 6000, 6000, "LeaveMap");
        m.field.view = 900;
        // The fixed seed makes the three runs comparable. No draw may depend on how, or the runs
        // would place and move different objects and their logs would differ for that reason
        // alone.
        std::mt19937 rng(6505);
        auto at = [&](int32_t side) { return int32_t(rng() % uint32_t(side / 30)) * 30; };
        const uint8_t kinds[] = {ObjectKind::Mob,  ObjectKind::Mob,      ObjectKind::Player, ObjectKind::NPC,
                                 ObjectKind::Door, ObjectKind::DropItem, ObjectKind::Effect, ObjectKind::Player};
        std::vector<OrvelObject*> all;
        for (int i = 0; i < 700; ++i) {
            OrvelObject* o = m.Place(kinds[rng() % 8], at(6000), at(6000));
            if (o == nullptr)
                continue;
            all.push_back(o);
            if (o->so_ObjectType() == ObjectKind::Player)
                static_cast<OrvelPlayer*>(o)->sp_SetMapSink(&sink);
            switch (rng() % 10) {
            case 0: o->so_GetFieldState()->subLayer = uint8_t(1 + rng() % 3); break;
            case 1: o->so_GetFieldState()->layer = 1; break;
            case 2: o->so_SetDimension(0, 65536); break;
            case 3: o->so_SetMode(0); break;
            default: break;
            }
        }
        // The switches are set through static calls and outlive the manager, so they are put back
        // to true before returning. The counters are reset after placing, so they cover only the
        // moves and broadcasts.
        AreaScan::UseWholeMapGrid(how != LeaveScan::Walk);
        AreaScan::UseRoundCuts(how != LeaveScan::GridWithoutCuts);
        AreaScan::ResetStats();
        for (int round = 0; round < 120; ++round) {
            for (int k = 0; k < 15; ++k) {
                OrvelObject* o = all[rng() % all.size()];
                if (rng() % 6 == 0) {
                    if (o->so_IsMarked()) {
                        o->so_Unmark(0, false, 0);
                    } else {
                        *o->so_GetLocation() = {at(6000), at(6000)};
                        // The position is written while the object is still off the map, so it is
                        // linked with its new place already set; the mark follows the link.
                        m.field.fmb_LinkObject(o);
                        o->so_SetMarked(true);
                    }
                } else if (o->so_IsMarked()) {
                    o->so_SetLocation({at(6000), at(6000)}, 0);
                }
            }
            OrvelObject* leaver = all[rng() % all.size()];
            if (!leaver->so_IsMarked())
                continue;
            PacketBuilder<> packet;
            PacketBuild(packet, 6, 5).u16(leaver->so_OwnHandle());
            AxialListPacketBroadcast broadcast(packet, 4);
            // A leaving player hears itself in every tenth round: the scanner comes last.
            const bool self = round % 10 == 0;
            EXPECT_TRUE(AreaScan::PlayersInMapAnyOrder(*leaver, &broadcast, self)) << round;
        }
        *candidates = AreaScan::Stats().candidates + AreaScan::Stats().steps;
        *fallbacks = AreaScan::Stats().gridFallbacks;
        AreaScan::UseWholeMapGrid(true);
        AreaScan::UseRoundCuts(true);
    }
    // Scans may meet the players in a different order within one broadcast, so entries are grouped
    // by handle. The sort must be stable to keep each player's packets in arrival order: 5a 3a 3b
    // 5b becomes 3a 3b 5a 5b. Comparing runs needs equal handles, which rests on each run using a
    // new manager and the same placing order.
    std::stable_sort(sink.log.begin(), sink.log.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A member of a local is not moved implicitly on return, so without the move the whole log
    // would be copied.
    return std::move(sink.log);
}

class LeaveBroadcastGrid : public ::testing::Test {
protected:
    void SetUp() override {
        scan_test::InitDistanceTable();
        scan_test::LoadSubLayerRules();
    }
};

TEST_F(LeaveBroadcastGrid, EveryPlayerHearsWhatTheWholeMapWalkTellsItReadingOnlyThePlayers) {
    uint64_t walked = 0, read = 0, unsorted = 0, fallbacks = 0, none = 0;
    const auto walk = LeaveBroadcasts(LeaveScan::Walk, &walked, &none);
    const auto grid = LeaveBroadcasts(LeaveScan::Grid, &read, &fallbacks);
    // Zero fallbacks shows that the grid answered by itself; otherwise the comparison could be
    // walk against walk. It has to be checked here because the next run overwrites the counter.
    EXPECT_EQ(fallbacks, 0u);
    const auto sorted = LeaveBroadcasts(LeaveScan::GridWithoutCuts, &unsorted, &fallbacks);
    EXPECT_EQ(fallbacks, 0u);
    // Two empty logs would also be equal, so a minimum amount of traffic is required first.
    ASSERT_GT(walk.size(), 3000u);
    EXPECT_TRUE(grid == walk);
    EXPECT_TRUE(sorted == walk);
    // The walk meets every object of the map; the grid reads the players.
    EXPECT_LT(read * 2, walked);
}

// The ghost check of a login meets the map's players in the walk's order,
// with the walk's distances, many of them on shared keys.
TEST_F(LeaveBroadcastGrid, PlayersInTheWalksOrderMeetWhatTheWalkMeetsInItsOrder) {
    OrvelObjectManager manager;
    manager.som_Initialize();
    ScanMap m(manager, 4000, 4000, "GhostMap");
    m.field.view = 700;
    std::mt19937 rng(148);
    auto at = [&](int32_t side) { return int32_t(rng() % uint32_t(side / 100)) * 100; };
    const uint8_t kinds[] = {ObjectKind::Mob, ObjectKind::Player, ObjectKind::NPC, ObjectKind::Player};
    std::vector<OrvelObject*> all;
    for (int i = 0; i < 500; ++i)
        if (OrvelObject* o = m.Place(kinds[rng() % 4], at(4000), at(4000))) {
            all.push_back(o);
            if (rng() % 9 == 0)
                o->so_SetDimension(0, 65536);
        }
    size_t total = 0;
    for (int round = 0; round < 40; ++round) {
        OrvelObject* scanner = all[rng() % all.size()];
        const bool self = round % 2 == 0;
        // The reference walk runs with the grid off and the read with it on, both on unchanged
        // positions; objects move only after the comparison.
        AreaScan::UseWholeMapGrid(false);
        scan_test::Recorder walk;
        EXPECT_TRUE(scanner->so_AllInMap1(&walk, self));
        AreaScan::UseWholeMapGrid(true);
        std::vector<std::pair<OrvelObject*, uint32_t>> players, met;
        // The reference is the walk's result cut down to players, plus the scanner, which in the
        // self rounds is met even when it is a mob or NPC. Order and distances are kept, so the
        // comparison below checks both.
        for (size_t k = 0; k < walk.visited.size(); ++k)
            if (walk.visited[k]->so_ObjectType() == ObjectKind::Player || walk.visited[k] == scanner)
                players.emplace_back(walk.visited[k], walk.distances[k]);
        scan_test::Recorder read;
        EXPECT_TRUE(AreaScan::PlayersInMap(*scanner, &read, self));
        for (size_t k = 0; k < read.visited.size(); ++k)
            met.emplace_back(read.visited[k], read.distances[k]);
        total += players.size();
        EXPECT_EQ(met, players) << round;
        for (int k = 0; k < 30; ++k)
            all[rng() % all.size()]->so_SetLocation({at(4000), at(4000)}, 0);
    }
    EXPECT_GT(total, 3000u);
}

// A map whose grid cannot answer (the grid switched off) walks the lists and
// still reaches only the players.
TEST_F(LeaveBroadcastGrid, WithoutTheGridTheWalkSendsToThePlayersAlone) {
    OrvelObjectManager manager;
    manager.som_Initialize();
    LeaveLog sink;
    ScanMap m(manager, 2000, 2000, "LeaveWalkMap");
    m.field.view = 500;
    OrvelObject* mob = m.Place(ObjectKind::Mob, 100, 100);
    // This player stands about 2546 units from the mob, well past the view of 500, so it is told
    // only if the scan covers the map and not the view.
    OrvelObject* far = m.Place(ObjectKind::Player, 1900, 1900);
    OrvelObject* near = m.Place(ObjectKind::Player, 120, 100);
    m.Place(ObjectKind::NPC, 300, 300);
    ASSERT_TRUE(mob && far && near);
    static_cast<OrvelPlayer*>(far)->sp_SetMapSink(&sink);
    static_cast<OrvelPlayer*>(near)->sp_SetMapSink(&sink);
    for (bool grid : {true, false}) {
        sink.log.clear();
        AreaScan::UseGrid(grid);
        PacketBuilder<> packet;
        PacketBuild(packet, 6, 5).u16(mob->so_OwnHandle());
        AxialListPacketBroadcast broadcast(packet, 4);
        EXPECT_TRUE(AreaScan::PlayersInMapAnyOrder(*mob, &broadcast, false));
        AreaScan::UseGrid(true);
        std::vector<ObjectHandle> told;
        for (const auto& [to, bytes] : sink.log)
            told.push_back(to);
        // The two scans need not meet the players in the same order. Comparing sorted lists still
        // catches a missing player or one told twice.
        std::sort(told.begin(), told.end());
        std::vector<ObjectHandle> players{far->so_GetHandle(), near->so_GetHandle()};
        std::sort(players.begin(), players.end());
        EXPECT_EQ(told, players) << grid;
    }
}

} // namespace
