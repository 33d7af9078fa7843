// One round of the routine's party steps for 1,500 players in 300 parties
// of five on one map: the steady round (nothing changed, nothing sent) and
// the round in which every player's HP changed, so each tells his four
// fellows and himself (14/50).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "player/PlayerPoints.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "social/PartyManufacture.h"
#include "social/PartyPlayer.h"
#include "social/SocialServiceImpl.h"
#include "world/FieldMapBase.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldServiceImpl.h"

using OrvelObjectClass::OrvelPlayer;

namespace {

// 1,500 players in fives give 300 parties, numbered 0 to 299. The size can't go below 2, because
// pm_MakeParty takes the first two members at once.
constexpr int kPartyBenchPlayers = 1500, kPartyBenchSize = 5;

// Both maxima are the same for every player; 3000 lies above the 999 and 1000 HP that the rounds
// use.
int32_t PartyBenchMaxHP(OrvelPlayer&) { return 3000; }
int32_t PartyBenchMaxSP(OrvelPlayer&) { return 1500; }

// Builds the crowd once and leaves it steady. One ClientSession serves all players, and each
// player's output gathers in his own batch.
struct PartyBenchScene {
    FieldMapBase map{&g_OrvelObjectManager};
    std::vector<OrvelPlayer*> players;
    ClientSession session;

    PartyBenchScene() {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallWorldService();
        InstallPlayerService();
        InstallSocialService();
        points::SetMaxCalculators(&PartyBenchMaxHP, &PartyBenchMaxSP);
        map.fmb_InitLists("PartyBench", 6000, 6000);
        ObjectHandle h;
        for (int i = 0; i < kPartyBenchPlayers; ++i) {
            auto* p = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
            // A failed allocation ends the filling early. The later loops go by players.size(), so
            // a shorter crowd still works.
            if (p == nullptr) break;
            p->so_FirstActionAfterSocketConnect();
            p->so_ply_SetClientSession(&session);
            PlayerState* s = PlayerState::Of(*p);
            s->nCharRegNo = uint32_t(100000 + i);
            std::snprintf(s->base.charID, sizeof s->base.charID, "Bench%d", i);
            s->baseStored = true;
            s->base.level = 30;
            s->SetHP(1000);
            p->so_SetMode(1);
            *p->so_GetLocation() = {int32_t(100 + i * 3), 3000};
            // The location is set before the player is linked. x runs from 100 to 4597 (100 + 1499
            // * 3), below the 6000 given to fmb_InitLists.
            map.fmb_LinkObject(p);
            p->so_SetMarked(true);
            players.push_back(p);
        }
        // The bound skips an incomplete last group: with 1,500 players the last party starts at
        // 1495 and gets number 299; with 1,498 it would start at 1490.
        for (size_t first = 0; first + kPartyBenchSize <= players.size(); first += kPartyBenchSize) {
            const uint16_t number = uint16_t(first / kPartyBenchSize);
            party::PartyMemberData data[kPartyBenchSize];
            for (int k = 0; k < kPartyBenchSize; ++k) {
                OrvelPlayer* p = players[first + size_t(k)];
                data[k].charNo = party::sp_CharNo(*p);
                std::memcpy(data[k].name, PlayerState::Of(*p)->base.charID, sizeof data[k].name);
            }
            g_PartyManufacture.pm_MakeParty(data[0], data[1], number);
            for (int k = 2; k < kPartyBenchSize; ++k) g_PartyManufacture.pm_AddMember(number, data[k]);
            // The links are set by hand in both directions: the record's slot points to the
            // player, and the player holds the party's number and record. Slot k must belong to
            // the member passed as data[k].
            party::PartyRecord& r = g_PartyManufacture.pm_GetParty(number);
            for (int k = 0; k < kPartyBenchSize; ++k) {
                OrvelPlayer* p = players[first + size_t(k)];
                r.members[k].object = p;
                party::sp_SetPartyNo(*p, number);
                party::sp_SetPartyRecord(*p, &r);
            }
        }
        Round();  // everything sent once: the next round is steady
        Clear();
    }
    void Round() {
        for (OrvelPlayer* p : players) {
            social::ObjectOps& ops = social::ObjectOps::Of(*p);
            ops.sp_SendPartyMemberInform(*p);
            ops.sp_SendMyInform2PartyMember(*p);
        }
    }
    // Round does not empty the batches itself, so what it sends stays there until this call.
    void Clear() {
        for (OrvelPlayer* p : players) p->sp_OutputBatch().pcb_Clear();
    }
};

// Built at the first call, before any timing loop, and never deleted. Both benchmarks share it, so
// what one leaves behind the other finds.
PartyBenchScene& PartyScene() {
    static PartyBenchScene* s = new PartyBenchScene;
    return *s;
}

void BM_PartyRoundSteady(benchmark::State& state) {
    PartyBenchScene& s = PartyScene();
    for (auto _ : state) s.Round();
    state.SetItemsProcessed(state.iterations() * int64_t(s.players.size()));
}
BENCHMARK(BM_PartyRoundSteady);

void BM_PartyRoundEveryHPChanged(benchmark::State& state) {
    PartyBenchScene& s = PartyScene();
    uint32_t hp = 1000;
    for (auto _ : state) {
        // Emptying the batches and setting the HP stay outside the measured time; only Round is
        // timed.
        state.PauseTiming();
        s.Clear();
        // Within a run the value alternates 999, 1000, 999, so each round differs from the one
        // before by one point and the HP never drifts.
        hp = hp == 1000 ? 999 : 1000;
        for (OrvelPlayer* p : s.players) PlayerState::Of(*p)->SetHP(hp);
        state.ResumeTiming();
        s.Round();
    }
    s.Clear();
    state.SetItemsProcessed(state.iterations() * int64_t(s.players.size()));
}
BENCHMARK(BM_PartyRoundEveryHPChanged);

} // namespace
