#include "server/ZoneRing.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "server/DispatchTables.h"
#include "server/ProtocolPacket.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneNetwork.h"

namespace ZoneRing {

RingHead zr_ReadHead(const NETCOMMAND* packet) {
    RingHead h;
    h.originZone = uint8_t(packet[2]);
    memcpy(&h.originHandle, packet + 3, 2);
    memcpy(&h.originCharNo, packet + 5, 4);
    return h;
}

void zr_WriteHead(char* packet, const RingHead& head) {
    packet[2] = char(head.originZone);
    memcpy(packet + 3, &head.originHandle, 2);
    memcpy(packet + 5, &head.originCharNo, 4);
}

RingHead zr_OwnHead(uint16_t handle, uint32_t charNo) {
    RingHead h;
    h.originZone = uint8_t(g_ZoneIPContainer.zipc_OwnMachine());
    h.originHandle = handle;
    h.originCharNo = charNo;
    return h;
}

Where zr_Where(const char* handler, uint8_t originZone) {
    if (originZone >= kFirstForeignOrigin || originZone == g_ZoneIPContainer.zipc_OwnMachine())
        return kAtOrigin;
    Name4 ip;
    uint16_t port = 0;
    if (!g_ZoneIPContainer.zipc_Mechine2IP(originZone, &ip, &port) || ip.fn_IsEmpty()) {
        // Nobody in the ring would ever take it back: it would travel forever.
        char text[200];
        snprintf(text, sizeof text, "%s : Origin zone not in ring", handler);
        g_Assert.ac_AssertFail(text, originZone);
        return kStray;
    }
    return kInRing;
}

void zr_Send(int32_t n) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    if (TheZoneNetwork().zoneConnect.zcs_Send(out, n) != ZoneConnectSession::kNoNextZone)
        return;
    if (n < kHeadLength || n > int32_t(out.pp_Capacity())) return;
    // Alone in the ring: the packet is back at its origin at once. Its
    // handler may build in the shared buffer, so it reads a copy.
    static char copy[ProtocolPacket::kSharedCapacity];
    static int depth = 0;
    if (depth > 0) return;
    memcpy(copy, out.pp_Data(), size_t(n));
    uint16_t word;
    memcpy(&word, copy, 2);
    ++depth;
    g_ZoneListenProtocol.pft_Lookup(word)(TheZoneNetwork().zoneListen, copy, n);
    --depth;
}

void zr_PassOn(const NETCOMMAND* packet, int n) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    if (n < 2 || n > int(out.pp_Capacity())) return;
    if (packet != out.pp_Data()) memmove(out.pp_Data(), packet, size_t(n));
    zr_Send(n);
}

int32_t zr_PreviousMachine() {
    uint32_t own = g_ZoneIPContainer.zipc_OwnMachine();
    for (uint32_t m = 0; m < ZoneIPContainer::kMachines; ++m) {
        Name4 ip;
        uint16_t port = 0;
        if (m == own || !g_ZoneIPContainer.zipc_Mechine2IP(m, &ip, &port) || ip.fn_IsEmpty()) continue;
        if (g_ZoneIPContainer.zipc_NextMachine(m) == own) return int32_t(m);
    }
    return -1;
}

bool zr_IsPreviousZone(const platform::net::SocketAddress& peer) {
    int32_t previous = zr_PreviousMachine();
    if (previous < 0) return false;
    Name4 ip;
    uint16_t port = 0;
    g_ZoneIPContainer.zipc_Mechine2IP(uint32_t(previous), &ip, &port);
    char text[17] = {};
    memcpy(text, ip.fn_Bytes, 16);
    platform::net::SocketAddress expected;
    return platform::net::MakeAddress(text, 0, &expected) && expected.SameHost(peer);
}

} // namespace ZoneRing
