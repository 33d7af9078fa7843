// Packets of the sibling servers straight into their dispatch tables: the
// world manager, game database, game log, operator tool and the previous
// zone of the ring. Every handler must check a packet's length before it
// reads, whatever the command and the body.
#include <cstddef>
#include <cstdint>

#include "FuzzPackets.h"
#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "server/PacketRegistry.h"
#include "server/ZoneIPContainer.h"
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

} // namespace

// Input: a table byte, then packets (see FuzzPackets.h).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size < 1) return 0;
    const uint8_t table = data[0];
    size_t at = 1;
    while (at < size) {
        std::vector<char> packet = fuzzpackets::Next(data, size, at);
        fuzzpackets::DispatchPeer(table, packet);
    }
    return 0;
}
