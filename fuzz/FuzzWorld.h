#pragma once
// The scene of the fuzz targets that need a world: a generated world with its
// maps loaded, two logged-in players on a map, a monster and an NPC beside
// them. Each input starts from the same scene (RestoreAll).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "combat/CombatService.h"
#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/TextLog.h"
#include "player/PlayerServiceImpl.h"
#include "server/ClientSession.h"
#include "server/DispatchTables.h"
#include "server/PacketRegistry.h"
#include "tools/worldgen/SampleZone.h"
#include "tools/worldgen/WorldGen.h"
#include "world/FieldContainer.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"


namespace fuzzworld {

using namespace OrvelObjectClass;

// A logged-in player and where it starts each input.
struct Seat {
    ClientSession session;
    OrvelPlayer* player = nullptr;
    int32_t x = 0, y = 0;
};

struct World {
    worldgen::SampleZoneEnvironment env;
    FieldMap* map = nullptr;
    Seat fuzzed;  // the one the packets come from
    Seat watcher; // stands beside it and sees what it does
    OrvelObject* mob = nullptr;
    OrvelObject* npc = nullptr;
    std::vector<uint16_t> words; // every command word with a handler
};

inline World* g_world = nullptr;
// A target's own tables, read with the world while its folder is current.
inline void (*g_onLoaded)() = nullptr;

inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz target world: %s\n", what);
    std::abort();
}

inline void Place(OrvelObject* o, FieldMap* map, int32_t x, int32_t y) {
    *o->so_GetLocation() = {x, y};
    map->fm_Marking(o, 25, 0, 1);
}

// Connected, map login complete, on the map at its point.
inline void LogIn(FieldMap* map, Seat& s) {
    OrvelPlayer& p = *s.player;
    if (p.so_IsMarked()) p.so_Unmark(0, false, 0);
    p.so_FirstActionAfterSocketConnect();
    p.so_ply_SetClientSession(&s.session);
    p.so_SetMode(1);
    p.sp_MapSinkOpen();
    p.sp_LinkState().savedMap = map->fm_Name;
    if (PlayerState* connection = PlayerState::Of(p)) connection->banned = false;
    s.session.zbs_SetState(ZoneBaseSession::kAccepted);
    Place(&p, map, s.x, s.y);
}

inline OrvelObject* Take(uint8_t kind);

// Logs it in again if a handler moved, unmarked or disconnected it; a
// logout or ban that freed it gives the seat a player object again.
inline void Restore(FieldMap* map, Seat& s) {
    if (g_OrvelObjectManager.som_GetObject(s.player->so_OwnHandle()) != s.player)
        s.player = static_cast<OrvelPlayer*>(Take(ObjectKind::Player));
    OrvelPlayer& p = *s.player;
    if (!p.so_IsMarked() || p.so_GetFieldMap() != map || p.so_GetLocationX() != s.x || p.so_GetLocationY() != s.y ||
        p.so_IsGone() || p.so_GetMode() != 1)
        LogIn(map, s);
    // No flood block, ring or pending timed action carries over.
    if (PlayerState* state = PlayerState::Of(p)) {
        chatflood::Reset(*state);
        state->chatBlockStart = state->chatBlockEnd = 0;
        state->scheduler.ts_Cancel();
    }
    // Each input's skill chunks start a fresh list, as at a login.
    combat::ObjectOps::Of(p).sp_ClearLearnedSkills(p);
    p.sp_OutputBatch().pcb_Clear();
}

inline OrvelObject* Take(uint8_t kind) {
    ObjectHandle h = kNoObject;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
    if (!o) Fail("no objects");
    return o;
}

inline void SetUpOnce() {
    if (g_world) return;
    TextLog::SetAllEnabled(false);
    g_Assert.ac_SetEnabled(false);
    std::error_code ec;
    std::filesystem::path root = std::filesystem::temp_directory_path(ec) /
                                 ("zone_fuzz_world." + std::to_string(::getpid()));
    std::filesystem::remove_all(root, ec);
    worldgen::GenOptions options;
    options.out = root / "world";
    if (!worldgen::GenerateWorld(options)) Fail("the world is not made");
    // The loaders read from the server's folder; libFuzzer's corpus paths
    // are relative to where it started, so we go back once loaded.
    std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(worldgen::ServerFolder(options), ec);
    if (ec) Fail("no server folder");

    ZoneStart_Install();
    PacketRegistry::pr_FillTables();
    g_OrvelObjectManager.som_Initialize();
    // Line and reach tests read the distance table, as after the server's start.
    g_DirectDistanceTable.ddt_Initialize();
    if (!g_MobResistTable.Load() || !g_MobDataBox.mdb_Load() || !g_ItemDataBox.idb_Load() || !g_MapDataBox.mdb_Load())
        Fail("the data boxes do not load");
    g_world = new World;
    World& w = *g_world;
    g_FieldContainer.fc_SetEnvironment(&w.env);
    if (g_FieldContainer.fc_TryLoad("Zone01") != nullptr) Fail("the maps do not load");
    ZoneFields_Set(&g_FieldContainer);
    if (g_onLoaded) g_onLoaded();
    std::filesystem::current_path(start);
    std::filesystem::remove_all(root, ec);

    w.map = g_FieldContainer.fc_FindFieldMap("Rou");
    if (!w.map) Fail("no map Rou");
    const int32_t x = int32_t(MapInfoWorldField::DefaultX(w.map->fm_GetMapInfo()));
    const int32_t y = int32_t(MapInfoWorldField::DefaultY(w.map->fm_GetMapInfo()));
    w.fuzzed.x = x, w.fuzzed.y = y;
    w.watcher.x = x - 40, w.watcher.y = y;
    w.fuzzed.player = static_cast<OrvelPlayer*>(Take(ObjectKind::Player));
    w.watcher.player = static_cast<OrvelPlayer*>(Take(ObjectKind::Player));
    w.mob = Take(ObjectKind::Mob);
    w.npc = Take(ObjectKind::NPC);
    for (uint32_t id = 0; id < g_MobDataBox.mdb_GetIDCount(); ++id)
        if (g_MobDataBox[uint16_t(id)]) {
            static_cast<OrvelMob*>(w.mob)->sm_SetMobData(uint16_t(id));
            break;
        }
    for (uint32_t word = 0; word < 0x10000; ++word)
        if (g_ClientProtocol.pft_IsRegistered(uint16_t(word))) w.words.push_back(uint16_t(word));
    if (w.words.empty()) Fail("no client handlers");
    LogIn(w.map, w.watcher);
    LogIn(w.map, w.fuzzed);
    Place(w.mob, w.map, x + 40, y);
    Place(w.npc, w.map, x, y + 40);
}

// Every input starts from the same scene.
inline void RestoreAll(World& w) {
    Restore(w.map, w.watcher);
    Restore(w.map, w.fuzzed);
    const int32_t x = w.fuzzed.x, y = w.fuzzed.y;
    if (!w.mob->so_IsMarked()) Place(w.mob, w.map, x + 40, y);
    if (!w.npc->so_IsMarked()) Place(w.npc, w.map, x, y + 40);
}

} // namespace fuzzworld
