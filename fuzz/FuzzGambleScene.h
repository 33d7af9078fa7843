#pragma once
// The gamble-house scene of fuzz_player_on_map: the house's tables and the
// slot machines' tables read with the world, a tai-sai table and a slot
// machine standing on the map "GBHouse", and the fuzzed player placed
// beside them with coins to stake. Every input that asks for the scene
// starts with new games, so no bet, timer or seat carries over.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzWorld.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "house/GambleTables.h"
#include "house/SlotMachine.h"
#include "house/SlotScreen.h"
#include "house/TaiSai.h"
#include "item/PlayerMoney.h"
#include "server/StartupLoad.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/SlotRows.h"
#include "world/OrvelMob.h"

namespace fuzzgamble {

using namespace OrvelObjectClass;

struct Scene {
    FieldMap* map = nullptr;
    OrvelObject* dice = nullptr;
    OrvelObject* slot = nullptr;
    bool ready = false;
};

inline Scene g_scene;

// Read while the world's server folder is the current one.
inline void Load() {
    namespace gb = worldgen::gamble;
    bool ok = startup::ReadTable(gGambleHouse, "GBHouse.orv") &&
              startup::ReadTable(gGambleExchangeMaxCoin, "GBExchangeMaxCoin.orv") &&
              startup::ReadTable(gGBJoinGameMember, "GBJoinGameMember.orv") &&
              startup::ReadTable(gGBDiceDividind, "GBDiceDividind.orv") &&
              startup::ReadTable(gGBDiceGame, "GBDiceGame.orv") && startup::ReadTable(gGBDiceRate, "GBDiceRate.orv");
    if (!ok) fuzzworld::Fail("the gamble tables do not load");
    const uint8_t* dividends = reinterpret_cast<const uint8_t*>(gGBDiceDividind.bdb_GetRow(0));
    if (dividends == nullptr) fuzzworld::Fail("no dice dividends");
    g_GambleTaiSaiResult.tsrt_Make(dividends[30]);
    for (int i = 0; i < TaiSaiDividend::kRateCount; ++i)
        g_GambleTaiSaiDividend.tsd_SetRate(i, uint16_t(dividends[2 * i] | dividends[2 * i + 1] << 8));
    g_GambleTables.gt_Load();
    SlotMachine::g_SlotMachineScreenManager.smsm_Load();
    SlotMachine::g_SlotMachineAnalyse.sma_Load();
    SlotMachine::g_SlotMachineJackPotRanking.smjpr_Load();
    // The pools and rankings as after the database link came up.
    SlotMachine::g_SlotMachineJackPotRanking.smjpr_RankingReq();
    g_scene.map = g_FieldContainer.fc_FindFieldMap(gb::kMap);
    if (g_scene.map == nullptr) fuzzworld::Fail("no gamble house map");
}

// The host NPCs, placed once and put back when a handler moved them.
inline void PlaceHosts() {
    namespace gb = worldgen::gamble;
    if (g_scene.dice == nullptr) {
        g_scene.dice = fuzzworld::Take(ObjectKind::NPC);
        static_cast<OrvelMob*>(g_scene.dice)->sm_SetMobData(gb::kDiceMob);
        g_scene.slot = fuzzworld::Take(ObjectKind::NPC);
        static_cast<OrvelMob*>(g_scene.slot)->sm_SetMobData(gb::kSlotMob);
    }
    const int32_t x = int32_t(gb::kStartX), y = int32_t(gb::kStartY);
    if (!g_scene.dice->so_IsMarked()) fuzzworld::Place(g_scene.dice, g_scene.map, x + 60, y);
    if (!g_scene.slot->so_IsMarked()) fuzzworld::Place(g_scene.slot, g_scene.map, x, y + 60);
}

// New games at the hosts, and the player beside them with coins.
inline void Enter(fuzzworld::Seat& seat) {
    namespace gb = worldgen::gamble;
    PlaceHosts();
    g_GambleHouseManager.ghm_Clear();
    slot_machine::sm_Clear();
    g_scene.ready = g_GambleHouseManager.ghm_AddGame(*g_scene.dice, 23) && slot_machine::sm_MakeGame(*g_scene.slot);
    OrvelPlayer& p = *seat.player;
    const int32_t x = seat.x, y = seat.y;
    seat.x = int32_t(gb::kStartX), seat.y = int32_t(gb::kStartY);
    fuzzworld::LogIn(g_scene.map, seat);
    seat.x = x, seat.y = y;
    PlayerMoney::sp_SetCoin(p, 100000);
    p.so_ply_SetPreviousMap(fuzzworld::g_world->map->fm_Name);
}

// Requests that name a game's NPC name one of the scene's: the first byte's
// low bit picks the dice table or the slot machine.
inline void AimAtAGame(std::vector<char>& packet) {
    if (packet.size() < 4) return;
    uint16_t word;
    std::memcpy(&word, packet.data(), 2);
    if (word != (47 << 10 | 23) && word != (47 << 10 | 100) && word != (47 << 10 | 200)) return;
    const OrvelObject* host = (packet[2] & 1) ? g_scene.slot : g_scene.dice;
    const uint16_t handle = uint16_t(host->so_OwnHandle());
    std::memcpy(packet.data() + 2, &handle, 2);
}

// Every game let go before the next input (after the player was put back).
inline void Leave(OrvelPlayer& p) {
    g_GambleHouseManager.ghm_Clear();
    slot_machine::sm_Clear();
    gamble_player::sp_SetGambleKind(p, 0);
}

} // namespace fuzzgamble
