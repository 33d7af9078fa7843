// Packets of the sibling servers into their dispatch tables while a world is
// loaded and players are logged in on a map, so the world manager's and the
// game database's records about a player get past the player lookup. Packets
// are of any length, longer than a receive buffer included.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzPackets.h"
#include "FuzzWorld.h"
#include "server/ZoneIPContainer.h"

namespace {

// The fuzzed player's character number, also in the peer dictionary.
constexpr uint32_t kCharNo = 0x00C0FFEE;
// Two bytes that stand for the fuzzed player's handle wherever they appear
// after the command word (the handle is known only once the world is made).
constexpr uint8_t kHandleMark[2] = {0xFE, 0xCA};

} // namespace

// Input: a table byte, then packets (see FuzzPackets.h).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzzworld::SetUpOnce();
        g_ZoneIPContainer.zipc_SetNextZone(0);  // a ring of one
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    fuzzworld::World& w = *fuzzworld::g_world;
    if (PlayerState* s = PlayerState::Of(*w.fuzzed.player)) s->nCharRegNo = uint32_t(kCharNo);
    if (PlayerState* s = PlayerState::Of(*w.watcher.player)) s->nCharRegNo = uint32_t(kCharNo + 1);
    const uint16_t handle = uint16_t(w.fuzzed.player->so_GetHandle());
    const uint8_t table = data[0];
    size_t at = 1;
    for (int count = 0; at < size && count < 32; ++count) {
        std::vector<char> packet = fuzzpackets::Next(data, size, at);
        for (size_t i = 2; i + 1 < packet.size(); ++i)
            if (uint8_t(packet[i]) == kHandleMark[0] && uint8_t(packet[i + 1]) == kHandleMark[1]) {
                packet[i] = char(handle & 0xFF), packet[i + 1] = char(handle >> 8);
                ++i;
            }
        fuzzpackets::DispatchPeer(table, packet);
        w.fuzzed.player->sp_OutputBatch().pcb_Clear();
        w.watcher.player->sp_OutputBatch().pcb_Clear();
    }
    fuzzworld::RestoreAll(w);
    return 0;
}
