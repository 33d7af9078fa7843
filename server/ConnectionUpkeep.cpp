// The main loop's connection steps: closing dead and overdue sessions, the
// intake of accepted connections, one packet per link and ring session, and
// the reconnection of lost links.
#include <cstdio>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "platform/NetSocket.h"
#include "platform/PendingConnect.h"
#include "player/PlayerService.h"
#include "server/ClientCutLimits.h"
#include "server/ClientIntake.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolList.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/SleepManager.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneRing.h"
#include "server/ZoneServer.h"
#include "world/WorldService.h"

namespace {

// The client heartbeat counts in tens of seconds: sweeping every 100 ms
// instead of every round spares a walk over every session.
constexpr uint32_t kClientSweepMs = 100;
uint32_t g_lastClientSweep = 0;
bool g_clientSwept = false;

// What the last walk over the client sessions saw.
struct WalkState {
    bool walked = false;
    uint32_t epoch = 0;
    uint32_t tick = 0;
    uint32_t now = 0;
    bool again = false;  // a release had to wait
};
WalkState g_walk;
std::vector<ClientSession*> g_readyScratch;

// Connect ticks of the client sessions move with the clock's restart.
void ShiftConnectTicks(uint32_t shift) {
    ClientSessionManager& clients = TheZoneNetwork().clients;
    for (uint32_t i = 0; i < clients.zsm_Capacity(); ++i)
        if (ClientSession* s = clients.csm_Session(i))
            s->cs_SetConnectTick(s->cs_GetConnectTick() - shift);
}
const bool g_connectTicksHooked = ServerClock::sc_AddRestartHook(&ShiftConnectTicks);

void CutLine(const char* head, int value, const char* middle, ClientSession& s) {
    PlayerService::LogNumbers numbers =
        PlayerService::Get().sp_LogNumbers(WorldService::Get().som_GetPlayer(s.cs_GetPlayerHandle()));
    const platform::net::SocketAddress& a = s.PeerAddress();
    Logs::InvalidSessionCutLog << head << value << middle << int(a.Byte(0)) << "." << int(a.Byte(1)) << "."
                               << int(a.Byte(2)) << "." << int(a.Byte(3)) << "), nUserRegNo("
                               << numbers.userNumber << "), nCharRegNo(" << numbers.characterNumber
                               << "), nWMSHandle(" << int(numbers.wmsHandle) << ") " << TextLog::endl;
}

// The frame bound before login (a logged-in player keeps the heartbeat only).
void FrameCheck(ClientSession& s, uint32_t now, uint32_t frameCutMs, const ClientCutLimits& limits) {
    if (s.cs_GetSessionAuthMode() == ClientSession::kAuthLoggedIn || s.zbs_GetState() == ZoneBaseSession::kClosing)
        return;
    if (!s.cs_FrameOverdue(now, frameCutMs)) return;
    CutLine("ZoneServer::zs_disconnect - FrameCut(", int(limits.frameCutSeconds), " sec) IP_Addr(", s);
    s.zbs_SetState(ZoneBaseSession::kClosing);
}

// Steps c to e for a session in state 3: false while the player may not
// leave yet (the session waits for a later round).
bool ReleaseClosedClient(ClientSessionManager& clients, ZoneBaseSessionManager::Node* node, ClientSession& s) {
    // The count of the gate lines the session's budget held back.
    if (uint32_t held = s.zbs_Lines().lb_TakeHeld())
        CutLine("ZoneServer::zs_disconnect - LinesHeldBack(", int(held > 0x7fffffff ? 0x7fffffff : held),
                ") IP_Addr(", s);
    uint16_t handle = s.cs_GetPlayerHandle();
    WorldService::Release release = handle != ClientSession::kNoPlayer
                                        ? WorldService::Get().som_ReleaseClientPlayer(handle)
                                        : WorldService::Release::NoPlayer;
    if (release == WorldService::Release::NotYet)
        return false;
    if (release == WorldService::Release::NoPlayer)
        g_Assert.ac_AssertFail("Socket cut not for player", 0);
    else if (release == WorldService::Release::FreeFailed)
        g_Assert.ac_AssertFail("ZoneServer::zs_disconnect : Fail to object free", 0);
    s.cs_SetSessionAuthMode(ClientSession::kAuthNotBound);
    clients.csm_RemovePending(&s);
    s.zbs_Close();
    s.cs_SetPlayerHandle(ClientSession::kNoPlayer);
    clients.zsm_GiveBack(node);
    s.zbs_SetState(ZoneBaseSession::kIdle);
    return true;
}

// Takes an accepted ring socket into its single session (a live connection
// is replaced).
bool TakeSingle(ZoneBaseSession& session, const AcceptedSocket& entry, uint32_t kind, IOCPWorkerPool& pool) {
    session.zbs_BindAccepted(entry.socket, entry.peer);
    session.zbs_SetState(ZoneBaseSession::kAccepted);
    session.zbs_SetKind(kind);
    session.zbs_ResetTimes();
    return session.Socket_Register_To_IOCP(pool) != 0;
}

} // namespace

void ZoneServer::zs_disconnect() {
    FUNCTION_TRACE("ZoneServer::zs_disconnect");
    (void)g_connectTicksHooked;
    ZoneNetwork& net = TheZoneNetwork();
    GameDBLinks().sls_HeartbeatCheck("DB");
    GameLogLinks().sls_HeartbeatCheck("Log");
    WorldManagerLinks().sls_HeartbeatCheck("WMS");

    ZoneConnectSession& ring = net.zoneConnect;
    if (ring.Socket().Handle() != -1 && ring.zbs_HeartbeatCheck(0) == 0) {
        ring.zbs_PostClose(net.pool);
        ring.zbs_Close();
        ring.zbs_SetState(ZoneBaseSession::kIdle);
    }
    uint32_t now = platform::NowMs();
    if (!g_clientSwept || now - g_lastClientSweep >= kClientSweepMs) {
        g_clientSwept = true;
        g_lastClientSweep = now;
        net.clients.zsm_HeartbeatSweep(net.pool);
    }

    GameDBLinks().sls_CloseClosing("DB");
    GameLogLinks().sls_CloseClosing("Log");
    WorldManagerLinks().sls_CloseClosing("WMS");

    // Before login a client is held to a login bound and a frame bound, so
    // connections that only trickle bytes cannot hold the pool.
    const ClientCutLimits& limits = TheClientCutLimits();
    const uint32_t loginCutTicks = limits.loginCutSeconds * 10;
    const uint32_t frameCutMs = limits.frameCutSeconds * 1000;
    uint32_t tick = g_ServerClock.tick;

    // Sessions that received bytes: a partial frame is noted when it arrives.
    std::vector<ClientSession*>& ready = g_readyScratch;
    net.clients.csm_TakeReady(ready);
    for (ClientSession* s : ready)
        if (s->zbs_GetState() != ZoneBaseSession::kIdle) FrameCheck(*s, now, frameCutMs, limits);
    // Their players parse in this round's walk, sleeping or not.
    for (ClientSession* s : ready)
        WorldService::Get().som_WakePlayer(s->cs_GetPlayerHandle());

    // The walk over every session: only when a mark asked for it (a session
    // marked closing, a number cut), when the server tick moved (the login
    // bound counts ticks), when a release waited, or once per sweep period
    // (the frame bound). Between those nothing it checks can change.
    const uint32_t epoch = ZoneBaseSession::zbs_CutCheckEpoch();
    WalkState& w = g_walk;
    if (w.walked && epoch == w.epoch && tick == w.tick && now - w.now < kClientSweepMs && !w.again) return;
    w = {true, epoch, tick, now, false};
    ZoneBaseSessionManager::Node* node = net.clients.zsm_UsedHead();
    while (node != nullptr) {
        ZoneBaseSessionManager::Node* next = node->next;
        auto* s = static_cast<ClientSession*>(node->session);
        int32_t mode = s->cs_GetSessionAuthMode();
        if ((mode == ClientSession::kAuthConnected || mode == ClientSession::kAuthLoginRequested) &&
            int32_t(tick - s->cs_GetConnectTick()) > int32_t(loginCutTicks)) {
            CutLine("ZoneServer::zs_disconnect - TimeCut(", int(limits.loginCutSeconds), " sec) IP_Addr(", *s);
            s->zbs_SetState(ZoneBaseSession::kClosing);
        }
        FrameCheck(*s, now, frameCutMs, limits);
        if (s->cs_GetNumberCut() == 1) {
            CutLine("ZoneServer::zs_disconnect - NumberCut(", ClientSessionManager::kPendingPerAddress, ") IP_Addr(",
                    *s);
            s->zbs_SetState(ZoneBaseSession::kClosing);
        }
        if (s->zbs_GetState() == ZoneBaseSession::kClosing && !ReleaseClosedClient(net.clients, node, *s))
            w.again = true;
        node = next;
    }
}

void ZoneServer::zs_connect() {
    FUNCTION_TRACE("ZoneServer::zs_connect");
    ZoneNetwork& net = TheZoneNetwork();
    AcceptedSocket entry;
    while (net.acceptor.Pop(&entry, true) == 1) {
        switch (entry.kind) {
        case ServerInfo::kGameClient:
            ClientIntake_Bind(net.clients, net.pool, entry, g_ServerClock.tick);
            break;
        case ServerInfo::kOperatorTool:
            // Each tool gets a session of its own (OPToolList).
            TheOPToolList().otl_Accept(net.pool, entry);
            break;
        case ServerInfo::kZoneServer: {
            // Only the zone before this one in the ring may take the listen session.
            if (!ZoneRing::zr_IsPreviousZone(entry.peer)) {
                char text[32];
                platform::net::FormatAddress(entry.peer, text, sizeof text);
                Logs::SocketMultiplicateLog << "ZoneLis refused " << text << TextLog::endl;
                platform::net::Close(entry.socket);
                break;
            }
            ZoneListenSession& s = net.zoneListen;
            if (!TakeSingle(s, entry, ServerInfo::kZoneServer, net.pool)) {
                DebugMessage("!pSession->Socket_Register_To_IOCP(&zs_IOCP)");
                s.zbs_SetState(ZoneBaseSession::kClosing);
            }
            break;
        }
        default:
            platform::net::Close(entry.socket);
            break;
        }
    }
}

int ZoneServer::zs_SessionParse(const char*, ZoneBaseSession& session) {
    int32_t state = session.zbs_GetState();
    if (state != ZoneBaseSession::kAccepted && state != ZoneBaseSession::kConnected)
        return 2;
    CPacket& frame = session.Packet();
    switch (frame.cp_Check()) {
    case CPacket::kMore:
        if (frame.cp_Compact() == 1)
            session.zbs_ReadMore();
        return 0;
    case CPacket::kComplete:
        session.zbs_Parsing(nullptr, 0xFFFF);
        frame.cp_Consume();
        g_SleepManager.sm_CountRationedPacket();
        return 0;
    default:
        session.zbs_SetState(ZoneBaseSession::kClosing);
        return 1;
    }
}

void ZoneServer::zs_LinkParse() {
    GameDBLinks().sls_Parse("DB", *this);
    GameLogLinks().sls_Parse("Log", *this);
    WorldManagerLinks().sls_Parse("WMS", *this);
}

void ZoneServer::zs_RingParse() {
    ZoneNetwork& net = TheZoneNetwork();
    net.zoneConnect.zcs_Upkeep();
    struct {
        const char* name;
        ZoneBaseSession* session;
    } ring[2] = {{"ZoneCon", &net.zoneConnect}, {"ZoneLis", &net.zoneListen}};
    for (auto& r : ring) {
        int answer = zs_SessionParse(r.name, *r.session);
        // A ring link that sent a bad frame or ended is closed here; the
        // ring connects again on demand and the previous zone reconnects.
        if (answer == 1 || (answer == 2 && r.session->zbs_GetState() == ZoneBaseSession::kClosing)) {
            r.session->zbs_Close();
            r.session->zbs_SetState(ZoneBaseSession::kIdle);
            if (answer == 1)
                Logs::SocketMultiplicateLog << r.name << " Cut by invalid packet " << answer << "/" << 0
                                            << TextLog::endl;
        }
    }
}

void ZoneServer::zs_LinkReconnect() {
    GameDBLinks().sls_Reconnect("DB", *this, ServerInfo::kGameDatabase);
    GameLogLinks().sls_Reconnect("Log", *this, ServerInfo::kGameLog);
    WorldManagerLinks().sls_Reconnect("WMS", *this, ServerInfo::kWorldManager);
}

int ZoneServer::zs_serverconnect(ZoneBaseSession& session, int32_t kind, platform::net::PendingConnect& connect) {
    using platform::net::PendingConnect;
    if (session.zbs_GetState() != ZoneBaseSession::kIdle)
        return PendingConnect::kConnected;
    DefineFile::Entry peer;
    if (!ServerInfo::si_LinkPeer(serverInfo_, own_, kind, &peer)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_serverconnect : No serverinfo for connect to server", kind);
        return PendingConnect::kFailed;
    }
    char line[160];
    snprintf(line, sizeof line, "Try to connect[%s:%d]%d", peer.address ? peer.address : "", peer.port, kind);
    PrintMessageLine(line);
    // The bind entry's address, also before the process entry has kept it.
    const char* bind = bindAddress_;
    DefineFile::Entry bindEntry;
    if (bind[0] == 0 && ServerInfo::si_BindEntry(serverInfo_, own_, &bindEntry) && bindEntry.address != nullptr)
        bind = bindEntry.address;
    platform::net::SocketAddress local, remote;
    if (!platform::net::MakeAddress(bind, 0, &local) ||
        !platform::net::MakeAddress(peer.address, uint32_t(peer.port), &remote))
        return PendingConnect::kFailed;
    int result = connect.Start(local, remote);
    if (result == PendingConnect::kConnected)
        return zs_serverconnect_check(session, connect);
    return result;
}

int ZoneServer::zs_serverconnect_check(ZoneBaseSession& session, platform::net::PendingConnect& connect) {
    using platform::net::PendingConnect;
    int result = connect.Check();
    if (result != PendingConnect::kConnected)
        return result;
    platform::net::SocketAddress remote = connect.Remote();
    int socket = connect.TakeSocket();
    session.zbs_BindAccepted(socket, remote);
    session.zbs_ResetTimes();
    // A heartbeat counts as outstanding from the moment of connection.
    session.zbs_SetHeartbeatSent(platform::NowMs());
    if (!session.Socket_Register_To_IOCP(TheZoneNetwork().pool)) {
        session.zbs_Close();
        session.zbs_SetState(ZoneBaseSession::kIdle);
        return PendingConnect::kFailed;
    }
    session.zbs_SetState(ZoneBaseSession::kConnected);
    return PendingConnect::kConnected;
}
