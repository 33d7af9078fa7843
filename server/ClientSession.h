#pragma once
// A game client's connection: one per client slot, made at start by the
// client session pool. Its parser descrambles each packet and passes it
// through the three-step login gate before the client table dispatches it
// on the player bound to the session.
#include <cstdint>

#include "server/ZoneBaseSession.h"

class ClientSessionManager;

class ClientSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kClientKind = 20;
    static constexpr uint16_t kNoPlayer = 0xFFFF;

    // SessionAuthMode
    static constexpr int32_t kAuthNotBound = -1;
    static constexpr int32_t kAuthConnected = 0;
    static constexpr int32_t kAuthLoginRequested = 1;
    static constexpr int32_t kAuthLoggedIn = 2;

    ClientSession();

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;
    virtual bool cs_IsRealSession() const { return true; }

    // The receive step of the player's routine: parses up to limit complete
    // frames of the receive buffer through zbs_Parsing. A bad frame cuts the
    // session (state 3); a full buffer with a partial frame is compacted and
    // the read re-armed. Answers the number of frames parsed.
    int cs_ParseReceived(OrvelObjectClass::OrvelPlayer* player, uint16_t extra, int limit);

    uint16_t cs_GetIndex() const { return index_; }
    void cs_SetIndex(uint16_t index) { index_ = index; }
    uint16_t cs_GetPlayerHandle() const { return playerHandle_; }
    void cs_SetPlayerHandle(uint16_t handle) { playerHandle_ = handle; }
    int32_t cs_GetSessionAuthMode() const { return authMode_; }
    void cs_SetSessionAuthMode(int32_t mode) { authMode_ = mode; }
    uint32_t cs_GetConnectTick() const { return connectTick_; }
    void cs_SetConnectTick(uint32_t tick) { connectTick_ = tick; }
    uint32_t cs_GetNumberCut() const { return numberCut_; }
    void cs_SetNumberCut(uint32_t flag) {
        numberCut_ = flag;
        if (flag != 0) zbs_NoteCutCheckDue();
    }

    // The pool whose pending lists the session is on until it logs in.
    void cs_SetOwner(ClientSessionManager* owner) { owner_ = owner; }
    ClientSessionManager* cs_GetOwner() const { return owner_; }

    // Set by whoever sends the client its map-login answer 6/2: only then is
    // the login-complete 6/3 accepted, so a client cannot skip the world
    // manager's confirmation. Cleared for each new connection.
    void cs_SetMapLoginAnswered(bool on) { mapLoginAnswered_ = on; }
    bool cs_IsMapLoginAnswered() const { return mapLoginAnswered_; }

    // The client's IPv4 address as a.b.c.d bytes.
    void cs_GetAddressBytes(uint8_t out[4]) const;

    // Packets the gate refused before login; at kRefusalCut the session is
    // cut (one line with the count of gate lines held back).
    static constexpr uint32_t kRefusalCut = 32;
    uint32_t cs_GetRefused() const { return refused_; }
    // A new connection: no refusals, no partial frame seen.
    void cs_ResetGuards();
    // The disconnect step's frame check: true when the first unparsed frame
    // has stayed incomplete for more than boundMs (it started when a check
    // first saw it, or when the parse step last completed a frame).
    bool cs_FrameOverdue(uint32_t now, uint32_t boundMs);

private:
    // Step 5 of the parser: answers whether the packet goes to its handler.
    bool PassLoginGate(uint16_t word);
    void LogGateDrop(const char* text, uint16_t word);
    // One "InvalidSessionCutLog" line: head, the mode, address and numbers, tail.
    void WriteCutLogLine(const char* head, const char* tail);
    // Counts a refused packet and cuts at the bound.
    void Refuse();

    uint16_t index_ = 0;
    uint16_t playerHandle_ = kNoPlayer;
    int32_t authMode_ = kAuthNotBound;
    uint32_t connectTick_ = 0;
    uint32_t numberCut_ = 0;
    ClientSessionManager* owner_ = nullptr;
    bool mapLoginAnswered_ = false;
    uint32_t refused_ = 0;
    uint32_t partialSince_ = 0;
    bool partialSeen_ = false;
};

// The placeholder session of players without a client: never real.
class ClientSessionNull : public ClientSession {
public:
    bool cs_IsRealSession() const override { return false; }
    void zbs_Parsing(OrvelObjectClass::OrvelPlayer*, uint16_t) override {}

    static ClientSessionNull& Instance();
};
