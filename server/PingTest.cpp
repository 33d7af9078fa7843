/*
 * Stamps passing ping packets with the zone's clock and sends them on. Each handler first checks
 * the length against its layout, then copies the packet into a builder and writes the stamps into
 * the copy, so the received bytes stay unchanged. Command 2/21 passes through here twice, from the
 * world manager to the database and back, while 2/22 turns round at the zone and 2/19 goes from
 * the database to a player.
 */
#include "server/PingTest.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "platform/Clock.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"

using namespace LinkHandlers;
using namespace PingLayouts;

namespace {

// The received packet (its first n bytes) copied into the builder as layout
// T: nothing of an earlier packet is left in what is sent.
template <class T>
T* CopyReceived(ProtocolPacket& out, const NETCOMMAND* packet, int n) {
    if (n > int(out.pp_Capacity()) - 1) return nullptr;
    memcpy(out.pp_Data(), packet, size_t(n));
    return reinterpret_cast<T*>(out.pp_Data());
}

// The tool pings forward the whole packet received, stamped in place: on
// its way to the database the zone's receive and send stamps, on its way
// back the return stamps.
void ForwardToolPing(const NETCOMMAND* packet, int n, bool toDatabase, const char* name) {
    FUNCTION_TRACE(name);
    // From here on n is at least 60, so the four stamps at offsets 28 to 43 lie inside the copied
    // bytes. The way out writes the fields at 40 and 28, the way back those at 32 and 36, and
    // neither overwrites the other's times.
    if (PacketLayout<ToolWMZoneDB>(name, packet, n) == nullptr) return;
    PacketBuilder<> out;
    ToolWMZoneDB* o = CopyReceived<ToolWMZoneDB>(out, packet, n);
    if (o == nullptr) {
        SetLength(out, n, name);
        return;
    }
    (toDatabase ? o->zoneReceive : o->zoneReturnReceive) = platform::NowMs();
    (toDatabase ? o->zoneSend : o->zoneReturnSend) = platform::NowMs();
    if (!SetLength(out, n, name)) return;
    if (toDatabase)
        GameDBLinks().sls_SendPacket(out);
    else
        WorldManagerLinks().sls_SendPacket(out);
}

} // namespace

void PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB";
    FUNCTION_TRACE(name);
    if (PacketLayout<ToolWMClientZoneDB>(name, packet, n) == nullptr) return;
    PacketBuilder<256> out;
    // Only the 132 bytes of the layout are copied and sent; anything the packet holds beyond them
    // is dropped, unlike in ForwardToolPing, which keeps all n bytes.
    ToolWMClientZoneDB* o = CopyReceived<ToolWMClientZoneDB>(out, packet, int(sizeof(ToolWMClientZoneDB)));
    o->zoneReturnReceive = platform::NowMs();
    // The arrival stamp is taken before this lookup and the send stamp after it, so the difference
    // includes the time the lookup took. When no player is found for the handle, the ping ends
    // here without an answer.
    Player* p = PresentByHandle(o->handle);
    if (p == nullptr) return;
    o->zoneReturnSend = platform::NowMs();
    AppendReply(*p, out, int(sizeof(ToolWMClientZoneDB)), name);
}

void PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(WorldManagerSession&, NETCOMMAND* packet, int n) {
    ForwardToolPing(packet, n, true, "PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB");
}

void PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(GameDBSession&, NETCOMMAND* packet, int n) {
    ForwardToolPing(packet, n, false, "PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB");
}

void PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE";
    FUNCTION_TRACE(name);
    if (PacketLayout<ToolWMZone>(name, packet, n) == nullptr) return;
    // The layout's 36 bytes go back to the world manager links, the side they came from.
    PacketBuilder<64> out;
    ToolWMZone* o = CopyReceived<ToolWMZone>(out, packet, int(sizeof(ToolWMZone)));
    o->zoneReceive = platform::NowMs();
    o->zoneSend = platform::NowMs();
    if (SetLength(out, int(sizeof(ToolWMZone)), name)) WorldManagerLinks().sls_SendPacket(out);
}
