// Client bytes through a client session: framing, descrambling, the login
// gate and dispatch over the filled client table. Any stream, scrambled in
// step or raw, must be parsed without reading past a packet.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "command/PacketFillers.h"
#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "player/PlayerService.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/PacketRegistry.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

namespace {

struct FuzzPlayer {
    PlayerService::ScrambleState scramble;
    bool banned = false;
};

// Handlers run on a real player object (not on the map, no client data), so
// whatever they reach of it is what the server would reach.
OrvelObjectClass::OrvelPlayer& TheObject() {
    static OrvelObjectClass::OrvelPlayer object;
    return object;
}

// The one player's connection state, and the world's view of it.
FuzzPlayer g_player;

class FuzzPlayers : public PlayerService {
public:
    bool sp_IsBanned(const OrvelObjectClass::OrvelPlayer&) override { return g_player.banned; }
    ScrambleState* sp_ScrambleState(OrvelObjectClass::OrvelPlayer&) override { return &g_player.scramble; }
    void sp_SetBanned(OrvelObjectClass::OrvelPlayer&, int) override { g_player.banned = true; }
};

class FuzzWorld : public WorldService {
public:
    OrvelObjectClass::OrvelPlayer* Player() { return &TheObject(); }
    OrvelObjectClass::OrvelPlayer* som_GetPlayer(uint16_t handle) override { return handle == 1 ? Player() : nullptr; }
    void so_Disconnect(OrvelObjectClass::OrvelPlayer&, int) override { g_player.banned = true; }
};

FuzzPlayers g_players;
FuzzWorld g_port;

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    TextLog::SetAllEnabled(false);
    // Every refusal is logged; a fuzzing run would fill the disk.
    g_Assert.ac_SetEnabled(false);
    uint8_t key[ClientScrambleTable::kSize];
    for (int i = 0; i < ClientScrambleTable::kSize; ++i) key[i] = uint8_t(i * 131 + 7);
    g_ClientScrambleTable.cst_Set(key);
    PacketFillers_AddAll();
    PacketRegistry::pr_FillTables();
    PlayerService::Install(&g_players);
    WorldService::Install(&g_port);
}

// Feeds the stream in pieces no larger than the buffer's free space, as the
// completion workers do, running the player's receive step after each.
void Feed(ClientSession& session, const std::string& stream) {
    size_t at = 0;
    CPacket& buffer = session.Packet();
    for (int rounds = 0; rounds < 64 && at < stream.size(); ++rounds) {
        int32_t free = buffer.FreeSpace();
        if (free <= 0) break;
        size_t piece = std::min(stream.size() - at, size_t(free));
        memcpy(buffer.WriteArea(), stream.data() + at, piece);
        buffer.cp_AddFill(int32_t(piece));
        at += piece;
        session.cs_ParseReceived(g_port.Player(), 0, 1000);
        if (session.zbs_GetState() != ZoneBaseSession::kAccepted) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size < 3) return 0;
    uint8_t flags = data[0];
    uint16_t start = uint16_t((data[1] | data[2] << 8) % ClientScrambleTable::kSize);
    data += 3, size -= 3;

    ClientSession session;
    session.cs_SetPlayerHandle(1);
    session.cs_SetSessionAuthMode(int32_t((flags >> 1) & 3) - 1);
    session.cs_SetMapLoginAnswered((flags & 8) != 0);
    session.zbs_SetState(ZoneBaseSession::kAccepted);
    g_player = {{start, start}, false};

    std::string stream;
    if (flags & 1) {
        // Packets of [length][bytes] scrambled in step, as a client sends them.
        uint16_t index = start;
        size_t at = 0;
        while (at < size) {
            size_t announced = data[at];
            ++at;
            size_t n = std::min<size_t>(announced, size - at);
            std::string packet(reinterpret_cast<const char*>(data + at), n);
            at += n;
            index = g_ClientScrambleTable.cst_Apply(packet.data(), int(packet.size()), index);
            stream.push_back(char(packet.size()));
            stream += packet;
        }
    } else {
        stream.assign(reinterpret_cast<const char*>(data), size);
    }
    Feed(session, stream);
    return 0;
}
