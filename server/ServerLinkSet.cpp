/*
 * Keeps several parallel links to each of three peer servers and picks a usable one for every
 * send. sls_Reconnect takes an idle link through a connection attempt that may span rounds, and
 * sls_SetVerified then opens it for sending. Parse errors, closing sessions and failed heartbeats
 * all end in sls_Cut, which makes the link idle again with a delay. The delays are ticks of
 * g_ServerClock, so a restart hook shifts them when that clock goes back to 0.
 */
#include "server/ServerLinkSet.h"

#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"

namespace {

void LinkCutLine(const char* name, const char* text, int value, int index) {
    Logs::SocketMultiplicateLog << name << text << value << "/" << index << TextLog::endl;
}

// Each set has to be listed here. A set left out would keep old ticks, and a link due at 5012
// would wait about 5012 ticks after the restart.
void ShiftAll(uint32_t shift) {
    GameDBLinks().sls_ShiftTicks(shift);
    GameLogLinks().sls_ShiftTicks(shift);
    WorldManagerLinks().sls_ShiftTicks(shift);
}

// False (nothing sent) when no link was found.
bool SendOn(ZoneBaseSession* session, ProtocolPacket& packet) {
    if (session == nullptr)
        return false;
    packet.pp_SendPacket(session);
    return true;
}

} // namespace

ServerLinkSet<GameDBSession>& GameDBLinks() {
    // Built at the first call and never deleted, so the set stays valid for code that runs during
    // process exit.
    static auto* set = new ServerLinkSet<GameDBSession>(20);
    return *set;
}
ServerLinkSet<GameLogSession>& GameLogLinks() {
    static auto* set = new ServerLinkSet<GameLogSession>(600);
    return *set;
}
ServerLinkSet<WorldManagerSession>& WorldManagerLinks() {
    static auto* set = new ServerLinkSet<WorldManagerSession>(20);
    return *set;
}

namespace {
// Registers the hook during static initialization. The hook array is constant-initialized, so the
// order in which source files initialize does not matter.
const bool g_linksHooked = ServerClock::sc_AddRestartHook(&ShiftAll);
}

// A connected link that is not yet verified does not count, which keeps ordinary sends off it.
bool ServerLinkSetBase::Usable(const Entry& e) {
    int32_t state = e.session->zbs_GetState();
    return (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected) && e.verified != 0;
}

ZoneBaseSession* ServerLinkSetBase::sls_GetSessionBase() {
    (void)g_linksHooked;
    for (int tries = 0; tries < kLinks; ++tries) {
        // Stepping before the test makes the next call start after the link handed out last, so
        // sends rotate over the usable links.
        index_ = (index_ + 1) & mask_;
        if (Usable(entries_[index_]))
            return entries_[index_].session;
    }
    return nullptr;
}

bool ServerLinkSetBase::sls_HasVerified() const {
    for (const Entry& e : entries_)
        if (Usable(e))
            return true;
    return false;
}

bool ServerLinkSetBase::sls_SendPacket(ProtocolPacket& packet) {
    return SendOn(sls_GetSessionBase(), packet);
}

// The same key stays on the same link while that link is usable. The fallback advances the shared
// rotation, so consecutive packets of one key may then take different links.
ZoneBaseSession* ServerLinkSetBase::sls_GetSessionForBase(uint32_t key) {
    const Entry& e = entries_[key & mask_];
    return Usable(e) ? e.session : sls_GetSessionBase();
}

bool ServerLinkSetBase::sls_SendPacketFor(uint32_t key, ProtocolPacket& packet) {
    return SendOn(sls_GetSessionForBase(key), packet);
}

void ServerLinkSetBase::sls_SetVerified(const ZoneBaseSession& session) {
    for (Entry& e : entries_) {
        if (e.session == &session) {
            e.verified = 1;
            return;
        }
    }
    Logs::SocketMultiplicateLog << "Varification error" << kLinks << TextLog::endl;
}

// The idle state is what lets sls_Reconnect pick the link up again, and clearing verified makes
// the next connection prove itself anew.
void ServerLinkSetBase::sls_Cut(int i) {
    Entry& e = entries_[i & (kLinks - 1)];
    e.session->zbs_Close();
    e.session->zbs_SetState(ZoneBaseSession::kIdle);
    // delay_ is in seconds and the tick in tenths: a delay_ of 20 gives 200 ticks.
    e.reconnectTick = g_ServerClock.tick + delay_ * 10;
    e.verified = 0;
}

// Unverified links are parsed too; only the connection state counts here. Any nonzero answer cuts
// the link.
void ServerLinkSetBase::sls_Parse(const char* name, ZoneServer& zs) {
    for (int i = 0; i < kLinks; ++i) {
        Entry& e = entries_[i];
        int32_t state = e.session->zbs_GetState();
        if (state != ZoneBaseSession::kAccepted && state != ZoneBaseSession::kConnected)
            continue;
        int answer = zs.zs_SessionParse(name, *e.session);
        if (answer != 0) {
            sls_Cut(i);
            LinkCutLine(name, " Cut by invalid packet ", answer, i);
        }
    }
}

// Without this step a closing link would stay unusable, since sls_Reconnect only takes idle ones.
void ServerLinkSetBase::sls_CloseClosing(const char* name) {
    for (int i = 0; i < kLinks; ++i) {
        if (entries_[i].session->zbs_GetState() != ZoneBaseSession::kClosing)
            continue;
        sls_Cut(i);
        Logs::SocketMultiplicateLog << name << " Close during SESSION_STATUS_CLOSEING " << i << TextLog::endl;
    }
}

void ServerLinkSetBase::sls_HeartbeatCheck(const char* name) {
    for (int i = 0; i < kLinks; ++i) {
        if (entries_[i].session->zbs_HeartbeatCheck(0) != 0)
            continue;
        sls_Cut(i);
        Logs::SocketMultiplicateLog << name << " Cut by heartbeat " << i << TextLog::endl;
    }
}

// Success leaves the link unverified, so it carries no sends from this set until sls_SetVerified
// is called.
void ServerLinkSetBase::FinishAttempt(const char* name, int i, bool connected) {
    Logs::SocketMultiplicateLog << name << " Socket cut - try reconnect " << i << " : reconnect "
                                << (connected ? "success" : "fail") << TextLog::endl;
    // A failed attempt holds this link back instead of stalling the round. With
    // every link of a down peer failing, a blocking 100 ms pause per attempt paced
    // each link at about one try per 1.2 s; keep that pace so the logs stay small.
    constexpr uint32_t kFailedAttemptPauseTicks = 12;
    if (!connected)
        entries_[i].reconnectTick = g_ServerClock.tick + kFailedAttemptPauseTicks;
}

void ServerLinkSetBase::sls_Reconnect(const char* name, ZoneServer& zs, int32_t kind) {
    uint32_t tick = g_ServerClock.tick;
    for (int i = 0; i < kLinks; ++i) {
        Entry& e = entries_[i];
        if (e.session->zbs_GetState() != ZoneBaseSession::kIdle)
            continue;
        // A session stays idle while its attempt is pending, so this check has to come before a
        // new attempt is started.
        if (e.connect.Pending()) {
            int result = zs.zs_serverconnect_check(*e.session, e.connect);
            // The timeout is tested after the poll, so an attempt that completes in this round
            // counts even when it is past the limit.
            if (result == platform::net::PendingConnect::kPending &&
                platform::NowMs() - e.connectStartMs >= kConnectTimeoutMs) {
                e.connect.Abandon();
                result = platform::net::PendingConnect::kFailed;
            }
            if (result != platform::net::PendingConnect::kPending)
                FinishAttempt(name, i, result == platform::net::PendingConnect::kConnected);
            continue;
        }
        if (!TickReached(tick, e.reconnectTick))
            break;
        e.verified = 0;
        e.connectStartMs = platform::NowMs();
        int result = zs.zs_serverconnect(*e.session, kind, e.connect);
        if (result != platform::net::PendingConnect::kPending)
            FinishAttempt(name, i, result == platform::net::PendingConnect::kConnected);
    }
}

// Unsigned wraparound keeps the distances. With a shift of 5000, a link due at 5012 becomes due at
// 12, and one due at 4990 wraps to 10 below zero, which TickReached still sees as reached at tick
// 0.
void ServerLinkSetBase::sls_ShiftTicks(uint32_t shift) {
    for (Entry& e : entries_)
        e.reconnectTick -= shift;
}

// Pending attempts are dropped as well as open sessions, because an idle session may still have
// one running.
void ServerLinkSetBase::sls_Reset() {
    for (Entry& e : entries_) {
        e.connect.Abandon();
        e.session->zbs_Close();
        e.session->zbs_SetState(ZoneBaseSession::kIdle);
        e.reconnectTick = 0;
        e.verified = 0;
    }
    index_ = 0;
}
