// Packets of the sibling servers into their dispatch tables while a world is
// loaded and players are logged in on a map, so the world manager's and the
// game database's records about a player get past the player lookup. Packets
// are of any length, longer than a receive buffer included.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzWorld.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"

namespace {

// The fuzzed player's character number, also in the peer dictionary.
constexpr uint32_t kCharNo = 0x00C0FFEE;
// Two bytes that stand for the fuzzed player's handle wherever they appear
// after the command word (the handle is known only once the world is made).
constexpr uint8_t kHandleMark[2] = {0xFE, 0xCA};

template <class Session, class Handler>
void Dispatch(PROTOCOLFUNCTIONTEMPLETE<Handler>& table, NETCOMMAND* packet, int n) {
    static Session session;
    if (Handler h = table.pft_Lookup(PacketCommandWord(packet))) h(session, packet, n);
}

} // namespace

// Input: a table byte, then packets of [length byte][bytes]; a length byte
// of 255 takes two more bytes. A packet shorter than its command word is
// padded to two bytes, as framing never hands a handler less.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzzworld::SetUpOnce();
        g_ZoneIPContainer.zipc_SetNextZone(0);  // a ring of one
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    fuzzworld::World& w = *fuzzworld::g_world;
    if (PlayerClientState* s = PlayerClientState::Of(*w.fuzzed.player)) s->nCharRegNo = uint32_t(kCharNo);
    if (PlayerClientState* s = PlayerClientState::Of(*w.watcher.player)) s->nCharRegNo = uint32_t(kCharNo + 1);
    const uint16_t handle = uint16_t(w.fuzzed.player->so_GetHandle());
    const uint8_t table = data[0] % 5;
    size_t at = 1;
    for (int count = 0; at < size && count < 32; ++count) {
        size_t n = data[at++];
        if (n == 255 && at + 2 <= size) {
            n = size_t(data[at]) | size_t(data[at + 1]) << 8;
            at += 2;
        }
        n = std::min(n, size - at);
        // Exactly n bytes on the heap, so a read past the packet is caught.
        std::vector<char> packet(std::max<size_t>(n, 2), 0);
        std::memcpy(packet.data(), data + at, n);
        at += n;
        for (size_t i = 2; i + 1 < packet.size(); ++i)
            if (uint8_t(packet[i]) == kHandleMark[0] && uint8_t(packet[i + 1]) == kHandleMark[1]) {
                packet[i] = char(handle & 0xFF), packet[i + 1] = char(handle >> 8);
                ++i;
            }
        const int length = int(packet.size());
        switch (table) {
        case 0: Dispatch<WorldManagerSession>(g_WorldManagerProtocol, packet.data(), length); break;
        case 1: Dispatch<GameDBSession>(g_GameDBProtocol, packet.data(), length); break;
        case 2: Dispatch<GameLogSession>(g_GameLogProtocol, packet.data(), length); break;
        case 3: Dispatch<OPToolSession>(g_OPToolProtocol, packet.data(), length); break;
        default: Dispatch<ZoneListenSession>(g_ZoneListenProtocol, packet.data(), length); break;
        }
        w.fuzzed.player->sp_OutputBatch().pcb_Clear();
        w.watcher.player->sp_OutputBatch().pcb_Clear();
    }
    fuzzworld::RestoreAll(w);
    return 0;
}
