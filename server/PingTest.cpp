#include "server/PingTest.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "platform/Clock.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/LinkPort.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"

using namespace LinkHandlers;

namespace {

constexpr uint16_t kPingItemId = 2505;
constexpr uint16_t kInventoryCell0 = 0x2400;

void Put16(char* p, int at, uint16_t v) { memcpy(p + at, &v, 2); }
void Put32(char* p, int at, uint32_t v) { memcpy(p + at, &v, 4); }
void Stamp(char* p, int at) { Put32(p, at, platform::NowMs()); }

// The shared buffer with the command word and the first `length` bytes of
// the received packet: nothing of an earlier packet is left in what is sent.
char* CopyReceived(ProtocolPacket& out, uint32_t command, const NETCOMMAND* packet, int length) {
    char* o = out.pp_SetProtocol(2, command);
    memcpy(o + 2, packet + 2, size_t(length - 2));
    return o;
}

// The client pings' first hop: header of `header` bytes, the item block at
// `block`, the handle at handleAt and handleAt2, the character number after
// the second, receive and send stamps, the item's data after the header.
void ClientPingToDatabase(Player& player, NETCOMMAND* packet, int n, uint32_t command, int header, int handleAt,
                          int receiveAt, int block, int handleAt2, int sendAt, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, header)) return;
    LinkPort& port = TheLinkPort();
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = CopyReceived(out, command, packet, header);
    uint16_t handle = port.so_GetHandle(player);
    Put16(o, handleAt, handle);
    Stamp(o, receiveAt);
    PingItem item;
    if (!port.sp_PingItem(player, &item) || item.id != kPingItemId) return;
    Put16(o, block, 0);
    Put32(o, block + 2, item.word0);
    Put32(o, block + 6, item.word1);
    Put16(o, block + 10, uint16_t(header - 2));
    Put16(o, block + 12, kInventoryCell0);
    Put16(o, block + 14, kPingItemId);
    memset(o + block + 16, 0, 16);
    int size = port.sp_PingItemData(player, o + header, int(out.pp_Capacity()) - header);
    if (size < 0) return;
    Put16(o, handleAt2, handle);
    Put32(o, handleAt2 + 2, port.sp_GetCharNo(player));
    Stamp(o, sendAt);
    if (SetLength(out, header + size, name)) GameDBLinks().sls_SendPacket(out);
}

} // namespace

void PingTest::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                  uint16_t) {
    ClientPingToDatabase(player, packet, n, 18, 92, 14, 28, 54, 48, 16, "PingTest::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB");
}

void PingTest::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet,
                                                          int n, uint16_t) {
    ClientPingToDatabase(player, packet, n, 19, 132, 54, 68, 94, 88, 56,
                         "PingTest::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB");
}

void PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 92)) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = CopyReceived(out, 18, packet, 92);
    Stamp(o, 20);
    LinkPort& port = TheLinkPort();
    Player* p = PresentByHandle(PacketField<uint16_t>(packet, 14));
    PingItem item;
    if (p == nullptr || !port.sp_PingItem(*p, &item) || item.id != kPingItemId) return;
    port.sp_PingItemAdvance(*p);
    Stamp(o, 24);
    AppendReply(*p, out, 92, name);
}

void PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 132)) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = CopyReceived(out, 19, packet, 132);
    Stamp(o, 60);
    Player* p = PresentByHandle(PacketField<uint16_t>(packet, 54));
    if (p == nullptr) return;
    Stamp(o, 64);
    AppendReply(*p, out, 132, name);
}

// The tool pings forward the whole packet received, stamped in place.
void PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 60)) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = CopyReceived(out, 21, packet, n);
    Stamp(o, 40);
    Stamp(o, 28);
    if (SetLength(out, n, name)) GameDBLinks().sls_SendPacket(out);
}

void PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 60)) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = CopyReceived(out, 21, packet, n);
    Stamp(o, 32);
    Stamp(o, 36);
    if (SetLength(out, n, name)) WorldManagerLinks().sls_SendPacket(out);
}

void PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 36)) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = CopyReceived(out, 22, packet, 36);
    Stamp(o, 28);
    Stamp(o, 32);
    if (SetLength(out, 36, name)) WorldManagerLinks().sls_SendPacket(out);
}
