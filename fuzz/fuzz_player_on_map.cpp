// Client packets straight into the client table for a logged-in player who
// stands on a loaded map of a generated world, with a monster and an NPC
// beside it, so that handlers get past their "no map" early returns. Each
// packet sits in a heap buffer of exactly its length: reading past it is
// caught.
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

#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/TextLog.h"
#include "player/PlayerClientPort.h"
#include "server/ClientSession.h"
#include "server/DispatchTables.h"
#include "server/PacketRegistry.h"
#include "tools/worldgen/WorldGen.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

using namespace OrvelObjectClass;

namespace {

class FuzzZone : public FieldEnvironment {
public:
    const char* fe_ServerGroupName() override { return "SampleGroup"; }
    int32_t fe_ZoneNumber() override { return 1; }
    bool fe_FindZoneServer(int32_t zone, ZoneAddress* out) override {
        if (zone != 1) return false;
        std::snprintf(out->ip, sizeof out->ip, "127.0.0.1");
        out->port = 17001;
        return true;
    }
};

struct World {
    FuzzZone env;
    ClientSession session;
    FieldMap* map = nullptr;
    OrvelPlayer* player = nullptr;
    OrvelObject* mob = nullptr;
    OrvelObject* npc = nullptr;
    int32_t x = 0, y = 0;
    std::vector<uint16_t> words; // every command word with a handler
};

World* g_world = nullptr;

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_player_on_map: %s\n", what);
    std::abort();
}

void Place(OrvelObject* o, FieldMap* map, int32_t x, int32_t y) {
    *o->so_GetLocation() = {x, y};
    map->fm_Marking(o, 25, 0, 1);
}

// Connected, map login complete, on the map at its point.
void LogIn(World& w) {
    OrvelPlayer& p = *w.player;
    if (p.so_IsMarked()) p.so_Unmark(0, false, 0);
    p.so_FirstActionAfterSocketConnect();
    p.so_ply_SetClientSession(&w.session);
    p.so_SetMode(1);
    p.sp_MapSinkOpen();
    p.sp_LinkState().savedMap = w.map->fm_Name;
    PlayerClientPort::State(p).banned = false;
    w.session.zbs_SetState(ZoneBaseSession::kAccepted);
    Place(&p, w.map, w.x, w.y);
}

void SetUpOnce() {
    if (g_world) return;
    TextLog::SetAllEnabled(false);
    g_Assert.ac_SetEnabled(false);
    std::error_code ec;
    std::filesystem::path root = std::filesystem::temp_directory_path(ec) /
                                 ("zone_fuzz_player_on_map." + std::to_string(::getpid()));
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
    if (!g_MobResistTable.Load() || !g_MobDataBox.mdb_Load() || !g_ItemDataBox.idb_Load() || !g_MapDataBox.mdb_Load())
        Fail("the data boxes do not load");
    g_world = new World;
    World& w = *g_world;
    g_FieldContainer.fc_SetEnvironment(&w.env);
    if (g_FieldContainer.fc_TryLoad("Zone01") != nullptr) Fail("the maps do not load");
    ZoneFields_Set(&g_FieldContainer);
    std::filesystem::current_path(start);
    std::filesystem::remove_all(root, ec);

    w.map = g_FieldContainer.fc_FindFieldMap("Rou");
    if (!w.map) Fail("no map Rou");
    w.x = int32_t(MapInfoWorldField::DefaultX(w.map->fm_GetMapInfo()));
    w.y = int32_t(MapInfoWorldField::DefaultY(w.map->fm_GetMapInfo()));

    ObjectHandle h = kNoObject;
    w.player = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    w.mob = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    w.npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    if (!w.player || !w.mob || !w.npc) Fail("no objects");
    for (uint32_t id = 0; id < g_MobDataBox.mdb_GetIDCount(); ++id)
        if (g_MobDataBox[uint16_t(id)]) {
            static_cast<OrvelMob*>(w.mob)->sm_SetMobData(uint16_t(id));
            break;
        }
    for (uint32_t word = 0; word < 0x10000; ++word)
        if (g_ClientProtocol.pft_IsRegistered(uint16_t(word))) w.words.push_back(uint16_t(word));
    if (w.words.empty()) Fail("no client handlers");
    LogIn(w);
    Place(w.mob, w.map, w.x + 40, w.y);
    Place(w.npc, w.map, w.x, w.y + 40);
}

// Puts the player back where every input starts if a handler moved,
// unmarked or disconnected it, and the others back on the map.
void Restore(World& w) {
    OrvelPlayer& p = *w.player;
    if (!p.so_IsMarked() || p.so_GetFieldMap() != w.map || p.so_GetLocationX() != w.x ||
        p.so_GetLocationY() != w.y || p.so_IsGone() || p.so_GetMode() != 1)
        LogIn(w);
    p.sp_OutputBatch().pcb_Clear();
    for (OrvelObject* o : {w.mob, w.npc})
        if (!o->so_IsMarked()) Place(o, w.map, o == w.mob ? w.x + 40 : w.x, o == w.mob ? w.y : w.y + 40);
}

} // namespace

// Input: one flag byte (bit 0: run the player's routine after each packet,
// bit 1: a packet's first two bytes pick one
// of the handled command words rather than being the word), then packets of
// [length][bytes].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size < 1) return 0;
    World& w = *g_world;
    uint8_t flags = data[0];
    size_t at = 1;
    for (int count = 0; at < size && count < 32; ++count) {
        size_t n = std::min<size_t>(data[at], size - at - 1);
        ++at;
        size_t length = std::max<size_t>(n, 2);
        std::unique_ptr<char[]> packet(new char[length]);
        std::memset(packet.get(), 0, length);
        std::memcpy(packet.get(), data + at, n);
        at += n;
        if (flags & 2) {
            uint16_t word = w.words[PacketCommandWord(packet.get()) % w.words.size()];
            packet[0] = char(word & 0xFF), packet[1] = char(word >> 8);
        }
        ClientHandler handler = g_ClientProtocol.pft_Lookup(PacketCommandWord(packet.get()));
        if (handler) handler(*w.player, packet.get(), int(length), 0);
        if (flags & 1) w.player->so_Routine(nullptr, 0);
        // The answers are dropped: the session has no socket to write to.
        w.player->sp_OutputBatch().pcb_Clear();
        if (w.player->so_IsGone() || !w.player->so_IsMarked()) break;
    }
    Restore(w);
    return 0;
}
