/*
 * Reads and writes ring heads, decides from the origin whether a packet has come home, and sends
 * packets to the next zone. A zone with no next zone gets its packet dispatched through its own
 * listen table instead. Own and neighbouring machine numbers come from g_ZoneIPContainer, which
 * must be filled before heads are built or judged.
 */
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
    RingHeadLayout l;
    // Copied rather than cast, because the packet may start at any alignment.
    memcpy(&l, packet, sizeof l);
    RingHead h;
    h.originZone = l.originZone;
    h.originHandle = l.originHandle;
    h.originCharNo = l.originCharNo;
    return h;
}

void zr_WriteHead(char* packet, const RingHead& head) {
    RingHeadLayout l;
    // Only the command word is kept from the buffer, so it must be set before the head is written.
    memcpy(&l.word, packet, 2);
    l.originZone = head.originZone;
    l.originHandle = head.originHandle;
    l.originCharNo = head.originCharNo;
    memcpy(packet, &l, sizeof l);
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

void zr_Send(ProtocolPacket& packet, int32_t n) {
    // A dropped packet ends here too, and the caller is not told.
    if (TheZoneNetwork().zoneConnect.zcs_Send(packet, n) != ZoneConnectSession::kNoNextZone)
        return;
    // The handler will read the ring head, so a shorter packet must not reach it.
    if (n < kHeadLength || n > int32_t(packet.pp_Capacity())) return;
    // Alone in the ring: the packet is back at its origin at once. Its
    // handler reads it from the sender's own buffer; one that starts a ring
    // request of its own from there sends it nowhere.
    static int depth = 0;
    if (depth > 0) return;
    uint16_t word;
    memcpy(&word, packet.pp_Data(), 2);
    ++depth;
    g_ZoneListenProtocol.pft_Lookup(word)(TheZoneNetwork().zoneListen, packet.pp_Data(), n);
    --depth;
}

void zr_PassOn(const NETCOMMAND* packet, int n) {
    PacketBuilder<> out;
    if (n < 2 || n > int(out.pp_Capacity())) return;
    // Copied into a buffer of its own, so the received bytes stay untouched while the send sets
    // its length.
    memcpy(out.pp_Data(), packet, size_t(n));
    zr_Send(out, n);
}

int32_t zr_PreviousMachine() {
    uint32_t own = g_ZoneIPContainer.zipc_OwnMachine();
    for (uint32_t m = 0; m < ZoneIPContainer::kMachines; ++m) {
        Name4 ip;
        uint16_t port = 0;
        // Empty slots must be skipped because their successor also comes out as 0. With only slot
        // 0 filled and this zone being 0, slot 1 would otherwise pass for the previous zone
        // instead of the result being -1.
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
    // Only the hosts are compared: an incoming connection's source port is not the port that zone
    // listens on.
    return platform::net::MakeAddress(text, 0, &expected) && expected.SameHost(peer);
}

} // namespace ZoneRing
