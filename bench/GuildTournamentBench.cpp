// A guild tournament at full size: 8 flags and 100 members a team. The
// match's tick (every flag's occupation timer, the match timer, both teams'
// skill, master and multiplier timers, the dice routine), in a round where
// no period completes and in one where every held flag scores; and the
// enemy scan of one member over the other team's 100.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "social/GuildPlayer.h"
#include "social/GuildTournamentSystem.h"
#include "social/SocialServiceImpl.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldServiceImpl.h"

using OrvelObjectClass::OrvelPlayer;

namespace {

constexpr int kGtBenchMembers = 100, kGtBenchFlags = 8;
constexpr uint32_t kGtBenchGuildA = 7001, kGtBenchGuildB = 7002;

// Each benchmark builds its own scene: the constructor installs the global services and fills the
// match, and the destructor undoes both. objects lists everything taken from the object manager,
// players and flags alike, and is the list that gets freed; players repeats the player entries so
// that their output batches can be emptied quickly.
struct GtBenchScene {
    ClientSession session;
    std::vector<OrvelObjectClass::OrvelObject*> objects;
    std::vector<OrvelPlayer*> players;
    GuildTournamentSystem match;

    GtBenchScene() {
        // The object manager is global and the destructor leaves it running, so only the first
        // scene in the process initializes it.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallWorldService();
        InstallPlayerService();
        InstallSocialService();
        match.SetMatch(kGtBenchGuildA, kGtBenchGuildB, 0, 0);
        ObjectHandle h;
        for (int i = 0; i < 2 * kGtBenchMembers; ++i) {
            auto* p = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
            if (p == nullptr) break;
            p->so_FirstActionAfterSocketConnect();
            // All players share the scene's one session, so the destructor has to detach them
            // before that member goes away.
            p->so_ply_SetClientSession(&session);
            PlayerState* s = PlayerState::Of(*p);
            s->nCharRegNo = uint32_t(200000 + i);
            std::snprintf(s->base.charID, sizeof s->base.charID, "GtBench%d", i);
            s->baseStored = true;
            p->so_SetMode(1);
            *p->so_GetLocation() = {int32_t(100 + i * 20), 3000};
            // Even indexes join team 0 and odd ones team 1, and i / 2 gives both teams the same
            // spread of grades: players 0 and 1 get grade 0, players 14 and 15 get 7 % 7 = 0
            // again.
            const int team = i % 2;
            guild::sp_SetGuildRegNum(*p, team == 0 ? kGtBenchGuildA : kGtBenchGuildB);
            GuildTournamentMemberRecord r;
            r.handle = p->so_OwnHandle();
            r.grade = i / 2 % 7;
            match.gts_MutableTeam(team).members.push_back(r);
            players.push_back(p);
            objects.push_back(p);
        }
        for (int f = 0; f < kGtBenchFlags; ++f) {
            OrvelObjectClass::OrvelObject* flag = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
            if (flag == nullptr) break;
            *flag->so_GetLocation() = {int32_t(500 + f * 300), 3100};
            match.RegisterFlag(flag, "GtBenchFlagA", "GtBenchFlagB");
            objects.push_back(flag);
        }
        // Five flags A's, three B's, each scoring every 10 ticks.
        int n = 0;
        for (GuildTournamentFlag& f : match.gts_MutableFlags()) {
            f.holder = n++ < 5 ? kGtBenchGuildA : kGtBenchGuildB;
            f.occupy.pt_SetPeriod(10);
            f.occupy.pt_Start(1);
        }
    }
    ~GtBenchScene() {
        // The match lets go of its members and flags first, while the objects behind them still
        // exist.
        match.Reset();
        for (OrvelObjectClass::OrvelObject* o : objects) {
            // Flags share this list, and the cast yields null for them, so only players have a
            // batch and a session to drop.
            if (auto* p = dynamic_cast<OrvelPlayer*>(o)) {
                p->sp_OutputBatch().pcb_Clear();
                p->so_ply_SetClientSession(nullptr);
            }
            g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
        }
        SocialService::Install(nullptr);
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
    }
    void Clear() {
        for (OrvelPlayer* p : players) p->sp_OutputBatch().pcb_Clear();
    }
};

void BM_GtBenchTickQuiet(benchmark::State& state) {
    GtBenchScene s;
    for (auto _ : state) s.match.Tick(0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GtBenchTickQuiet);

void BM_GtBenchTickEveryFlagScores(benchmark::State& state) {
    GtBenchScene s;
    for (auto _ : state) {
        // 11 is the start at 1 plus the period of 10, so the occupation periods have run out.
        s.match.Tick(11);
        // Emptying the batches keeps output from piling up across iterations; its cost is part of
        // the measured time.
        s.Clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GtBenchTickEveryFlagScores);

void BM_GtBenchScanEnemyUser(benchmark::State& state) {
    GtBenchScene s;
    OrvelPlayer* scout = s.players.front();
    for (auto _ : state) {
        s.match.ScanEnemyUser(*scout);
        scout->sp_OutputBatch().pcb_Clear();
    }
    // Items here are enemies looked at, 100 a scan, while the tick benchmarks count one item a
    // round.
    state.SetItemsProcessed(state.iterations() * kGtBenchMembers);
}
BENCHMARK(BM_GtBenchScanEnemyUser);

} // namespace
