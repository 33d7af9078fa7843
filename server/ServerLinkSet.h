#pragma once
// The four link sessions to one peer kind (game database, game log, world
// manager), with their reconnect ticks and verified flags. A link is used
// for sending only once the peer has confirmed the handshake; senders take
// one link per packet in rotation over the connected and verified ones.
#include <cstdint>

#include "platform/PendingConnect.h"
#include "server/ZoneBaseSession.h"

class ProtocolPacket;
class ZoneServer;

class ServerLinkSetBase {
public:
    static constexpr int kLinks = 4;

    struct Entry {
        ZoneBaseSession* session = nullptr;
        // Server clock tick from which the next connection attempt may run.
        uint32_t reconnectTick = 0;
        uint8_t verified = 0;
        // A connection attempt still under way (never waited for).
        platform::net::PendingConnect connect;
        uint32_t connectStartMs = 0;
    };
    // An attempt that has not connected within this long has failed.
    static constexpr uint32_t kConnectTimeoutMs = 5000;

    explicit ServerLinkSetBase(uint32_t delaySeconds) : delay_(delaySeconds) {}
    ServerLinkSetBase(const ServerLinkSetBase&) = delete;
    ServerLinkSetBase& operator=(const ServerLinkSetBase&) = delete;

    // The next connected and verified link after the last one handed out,
    // or null when there is none: a request then fails for its sender
    // instead of going to a dead link.
    ZoneBaseSession* sls_GetSessionBase();
    // The key's own link while that one is verified, else as
    // sls_GetSessionBase: a peer answers each link in order, so a key's
    // requests that replace one another are applied in the order asked.
    ZoneBaseSession* sls_GetSessionForBase(uint32_t key);
    // Marks the entry of the session verified; a session of no entry writes
    // "Varification error" to "SocketMultiplicateLog".
    void sls_SetVerified(const ZoneBaseSession& session);
    // Sends the packet on the next verified link; false (nothing sent) when
    // none is verified.
    bool sls_SendPacket(ProtocolPacket& packet);
    // Sends the packet on sls_GetSessionForBase(key); false when no link is
    // verified.
    bool sls_SendPacketFor(uint32_t key, ProtocolPacket& packet);

    // The four per-round operations; name labels the log lines.
    void sls_Parse(const char* name, ZoneServer& zs);
    void sls_CloseClosing(const char* name);
    void sls_HeartbeatCheck(const char* name);
    void sls_Reconnect(const char* name, ZoneServer& zs, int32_t kind);

    // Closes entry i: state 0, reconnect after the delay, not verified.
    void sls_Cut(int i);
    // Moves the stored ticks with the server clock's restart.
    void sls_ShiftTicks(uint32_t shift);
    // Closes every link and forgets every attempt (process end, tests).
    void sls_Reset();

    Entry& sls_Entry(int i) { return entries_[i & (kLinks - 1)]; }
    uint32_t sls_Delay() const { return delay_; }
    uint32_t sls_Index() const { return index_; }
    void sls_SetIndex(uint32_t index) { index_ = index & mask_; }
    // True when at least one link is connected and verified.
    bool sls_HasVerified() const;

protected:
    void Bind(int i, ZoneBaseSession* session) { entries_[i].session = session; }

private:
    static bool Usable(const Entry& e);
    // Logs a finished attempt and sets up a failed one's short pause.
    void FinishAttempt(const char* name, int i, bool connected);

    uint32_t delay_;
    Entry entries_[kLinks];
    uint32_t index_ = 0;
    uint32_t mask_ = kLinks - 1;
};

template <class Session>
class ServerLinkSet : public ServerLinkSetBase {
public:
    explicit ServerLinkSet(uint32_t delaySeconds) : ServerLinkSetBase(delaySeconds) {
        for (int i = 0; i < kLinks; ++i)
            Bind(i, &sessions_[i]);
    }
    Session* sls_GetSession() { return static_cast<Session*>(sls_GetSessionBase()); }
    Session* sls_GetSessionFor(uint32_t key) { return static_cast<Session*>(sls_GetSessionForBase(key)); }
    Session& sls_Session(int i) { return sessions_[i & (kLinks - 1)]; }

private:
    Session sessions_[kLinks];
};

class GameDBSession;
class GameLogSession;
class WorldManagerSession;

// The three link sets of the process (reconnect delays 20, 600 and 20 s).
ServerLinkSet<GameDBSession>& GameDBLinks();
ServerLinkSet<GameLogSession>& GameLogLinks();
ServerLinkSet<WorldManagerSession>& WorldManagerLinks();
