// Packets of the sibling servers straight into their dispatch tables: the
// world manager, game database, game log, operator tool and the previous
// zone of the ring. Every handler must check a packet's length before it
// reads, whatever the command and the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/PacketRegistry.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "world/OrvelObjectManager.h"

namespace {

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    TextLog::SetAllEnabled(false);
    // Every refusal is logged; a fuzzing run would fill the disk.
    g_Assert.ac_SetEnabled(false);
    ZoneStart_Install();
    PacketRegistry::pr_FillTables();
    g_OrvelObjectManager.som_Initialize();
    // A ring of one: requests that travel come straight back.
    g_ZoneIPContainer.zipc_SetNextZone(0);
}

template <class Session, class Handler>
void Dispatch(PROTOCOLFUNCTIONTEMPLETE<Handler>& table, NETCOMMAND* packet, int n) {
    static Session session;
    if (Handler h = table.pft_Lookup(PacketCommandWord(packet))) h(session, packet, n);
}

} // namespace

// Input: a table byte, then packets of [length byte][bytes] (a length byte
// of 255 takes two more bytes: any length); a packet shorter
// than its command word is padded to two bytes, as framing never hands a
// handler less.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size < 1) return 0;
    uint8_t table = data[0] % 5;
    size_t at = 1;
    while (at < size) {
        size_t n = data[at++];
        if (n == 255 && at + 2 <= size) {
            n = size_t(data[at]) | size_t(data[at + 1]) << 8;
            at += 2;
        }
        n = std::min(n, size - at);
        // Exactly n bytes on the heap, so a read past the packet is caught.
        std::vector<char> packet(std::max<size_t>(n, 2), 0);
        memcpy(packet.data(), data + at, n);
        at += n;
        int length = int(packet.size());
        switch (table) {
        case 0: Dispatch<WorldManagerSession>(g_WorldManagerProtocol, packet.data(), length); break;
        case 1: Dispatch<GameDBSession>(g_GameDBProtocol, packet.data(), length); break;
        case 2: Dispatch<GameLogSession>(g_GameLogProtocol, packet.data(), length); break;
        case 3: Dispatch<OPToolSession>(g_OPToolProtocol, packet.data(), length); break;
        default: Dispatch<ZoneListenSession>(g_ZoneListenProtocol, packet.data(), length); break;
        }
    }
    return 0;
}
