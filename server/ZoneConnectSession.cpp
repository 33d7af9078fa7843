/*
 * Keeps the outgoing ring link open on demand without blocking the caller. zcs_Send writes a
 * packet at once when the link is up. Otherwise it starts a connect, or joins the one under way,
 * and appends the framed packet to queue_. zcs_Upkeep polls that connect and either flushes the
 * queue in one write or drops it. It has to be called repeatedly, because the time limit is
 * checked nowhere else.
 */
#include "server/ZoneConnectSession.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "platform/Clock.h"
#include "platform/PendingConnect.h"
#include "server/ProtocolPacket.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneServer.h"

namespace {
// The heartbeat answer, the one packet the next zone ever gets back.
constexpr ProtocolCommand kHeartbeatAnswer{DEPT_MISC, 5};

// "Try to connect[...]" / "Connect Success[...]" for the next zone, to "Message.txt".
void ConnectLine(const char* head) {
    uint32_t next = g_ZoneIPContainer.zipc_NextMachine(g_ZoneIPContainer.zipc_OwnMachine());
    Name4 ip;
    uint16_t port = 0;
    if (!g_ZoneIPContainer.zipc_Mechine2IP(next, &ip, &port)) return;
    // The array is one byte longer than the address and zeroed, so the text is terminated even
    // when all 16 bytes are used.
    char peer[17] = {};
    memcpy(peer, ip.fn_Bytes, 16);
    char line[128];
    snprintf(line, sizeof line, "%s[%s:%d] bind[%s]", head, peer, port, TheZoneServer().zs_GetBindAddress());
    PrintMessageLine(line);
}
} // namespace

ZoneConnectSession::ZoneConnectSession() : connect_(std::make_unique<platform::net::PendingConnect>()) {
    zbs_SetKind(kKind);
}

// Defined here, where PendingConnect is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ZoneConnectSession::~ZoneConnectSession() = default;

void ZoneConnectSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer*, uint16_t) {
    FUNCTION_TRACE("ZoneRingLinkageSession::zbs_Parsing");
    PacketBuilder<16> out;
    out.pp_SetProtocol(kHeartbeatAnswer);
    // Length 2 is the bare command word: the answer has no body.
    if (!out.pp_SetPacketLen(2)) {
        g_Assert.ac_AssertFail("ZoneConnectSession::zbs_Parsing : Packet Too Long", 2);
        return;
    }
    out.pp_SendPacket(this);
}

bool ZoneConnectSession::zcs_Connecting() const { return connect_->Pending(); }

void ZoneConnectSession::zcs_Reset() {
    connect_->Abandon();
    queue_.clear();
}

// ZoneServer::zs_ServerConnect2Zone: starts the connect to the next zone.
bool ZoneConnectSession::zcs_StartConnect() {
    uint32_t next = g_ZoneIPContainer.zipc_NextMachine(g_ZoneIPContainer.zipc_OwnMachine());
    Name4 ip;
    uint16_t port = 0;
    // An unfilled slot still yields true from zipc_Mechine2IP, so the empty address needs its own
    // test.
    if (!g_ZoneIPContainer.zipc_Mechine2IP(next, &ip, &port) || ip.fn_IsEmpty()) return false;
    char peer[17] = {};
    memcpy(peer, ip.fn_Bytes, 16);
    const char* bind = TheZoneServer().zs_GetBindAddress();
    platform::net::SocketAddress local, remote;
    if (!platform::net::MakeAddress(bind[0] ? bind : "0.0.0.0", 0, &local) ||
        !platform::net::MakeAddress(peer, port, &remote))
        return false;
    ConnectLine("Try to connect");
    int result = connect_->Start(local, remote);
    // Must be set before zcs_Upkeep runs, which measures the time limit from it.
    connectStartMs_ = platform::NowMs();
    if (result == platform::net::PendingConnect::kFailed) return false;
    // The first poll happens at once, so the connect may already be settled on return. True
    // therefore means started, not connected, and zcs_Send looks at the state again.
    zcs_Upkeep();
    return true;
}

void ZoneConnectSession::zcs_Upkeep() {
    using platform::net::PendingConnect;
    if (!connect_->Pending()) return;
    int result = TheZoneServer().zs_serverconnect_check(*this, *connect_);
    // With a limit of 5000, a connect still pending after 4999 ms is left alone; at 5000 ms it
    // falls through and is given up like a failed one.
    if (result == PendingConnect::kPending && platform::NowMs() - connectStartMs_ < kConnectLimitMs) return;
    if (result != PendingConnect::kConnected) {
        // The next zone cannot be reached: what waited is dropped.
        connect_->Abandon();
        queue_.clear();
        return;
    }
    ConnectLine("Connect Success");
    // The queued frames already carry their length headers, so they go out as raw bytes, in the
    // order they were sent.
    if (!queue_.empty()) zbs_Write(queue_.data(), uint32_t(queue_.size()));
    queue_.clear();
}

ZoneConnectSession::SendResult ZoneConnectSession::zcs_Send(ProtocolPacket& packet, int32_t n) {
    FUNCTION_TRACE("ZoneConnectSession::zcs_Send");
    // Tells zr_Send to handle the packet in this zone instead; kDropped would make it disappear.
    if (g_ZoneIPContainer.zipc_GetNextIP().fn_IsEmpty()) return kNoNextZone;
    if (!packet.pp_SetPacketLen(n) || n >= ProtocolPacket::kMaxSendLength) {
        g_Assert.ac_AssertFail("ZoneConnectSession::zcs_Send : Packet Too Long", n);
        return kDropped;
    }
    if (Socket().Handle() == -1 || zbs_GetState() != kConnected) {
        // A connect already under way is not started again; the packet just joins its queue.
        if (!connect_->Pending() && !zcs_StartConnect()) return kDropped;
        if (connect_->Pending()) {
            // The frame waits for the connect (never for the network).
            uint8_t header[3];
            uint32_t headerLength = 1;
            // Lengths below 256 take one byte; longer ones take a zero byte and then two length
            // bytes. On a little-endian machine 200 becomes C8, and 300 becomes 00 2C 01.
            if (n < 256) {
                header[0] = uint8_t(n);
            } else {
                header[0] = 0;
                memcpy(header + 1, &n, 2);
                headerLength = 3;
            }
            // A frame is queued whole or not at all, since a partial one would break the framing
            // of those behind it. With 65300 bytes waiting, a 200-byte packet fits (65501 of
            // 65536), but a 300-byte one is dropped (65603).
            if (queue_.size() + headerLength + size_t(n) > kQueueLimit) return kDropped;
            queue_.append(reinterpret_cast<const char*>(header), headerLength);
            queue_.append(packet.pp_Data(), size_t(n));
            return kSent;
        }
        // Reached when zcs_StartConnect settled the connect at once: if it was made, the packet is
        // sent directly below.
        if (zbs_GetState() != kConnected) return kDropped;
    }
    packet.pp_SendPacket(this);
    return kSent;
}
