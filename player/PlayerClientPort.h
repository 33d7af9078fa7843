#pragma once
// The player side of a client connection: what the session layer asks of a
// player (ClientPlayerPort) answered over the object manager's players, with
// the per-player state it needs kept in the player's feature slot. The
// character data that fills the log numbers comes with the map login.
#include <cstdint>

#include "player/ProtocolLogger.h"
#include "server/ClientPlayerPort.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// The player's connection state.
struct PlayerClientState : ObjectFeatureState {
    ClientScrambleState scramble;
    // Set when the player is banned or disconnected: its packets are then
    // neither descrambled nor handled until the session closes.
    bool banned = false;
    int32_t userNumber = -1;
    int32_t characterNumber = -1;
    uint16_t wmsHandle = 0xFFFF;
    uint8_t clientIP[4] = {};
    ProtocolLogger protocolLog;
};

class PlayerClientPort : public ClientPlayerPort {
public:
    OrvelObjectClass::OrvelPlayer* cpp_AllocPlayer(uint16_t* handle) override;
    void cpp_FirstActionAfterSocketConnect(OrvelObjectClass::OrvelPlayer& player) override;
    void cpp_SetClientSession(OrvelObjectClass::OrvelPlayer& player, ClientSession* session) override;
    uint16_t cpp_EncSeedSet(OrvelObjectClass::OrvelPlayer& player) override;
    void cpp_SetClientIP(OrvelObjectClass::OrvelPlayer& player, const uint8_t* address) override;
    void cpp_FreePlayer(uint16_t handle) override;

    OrvelObjectClass::OrvelPlayer* cpp_FindPlayer(uint16_t handle) override;
    bool cpp_IsBanned(OrvelObjectClass::OrvelPlayer& player) override;
    ClientScrambleState& cpp_ScrambleState(OrvelObjectClass::OrvelPlayer& player) override;
    void cpp_LastProtocol(OrvelObjectClass::OrvelPlayer& player, uint16_t word) override;
    PlayerLogNumbers cpp_LogNumbers(OrvelObjectClass::OrvelPlayer* player) override;
    // so_Disconnect: the code to the failure log (not 1665), the line in
    // "MoreDisconnectLog", the banned mark and the session set closing; the
    // main loop's disconnect step then takes the player off and frees it.
    void cpp_Disconnect(OrvelObjectClass::OrvelPlayer& player, int code) override;

    // The player's state (made with the player's pool).
    static PlayerClientState& State(OrvelObjectClass::OrvelPlayer& player);
};

// Installs the port, the placeholder session of players without a client,
// and the state maker of the player pool. At start, before the object
// manager builds its pools.
void PlayerClientPort_Install();
