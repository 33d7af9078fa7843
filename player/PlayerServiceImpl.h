#pragma once
// The player subsystem's answers to what the lower layers ask of it, and
// the per-player connection state they are kept in (the player's feature
// slot, made with the player's pool).
#include <cstdint>

#include "player/PlayerService.h"
#include "player/ProtocolLogger.h"
#include "world/ObjectFeature.h"

// The player's connection state.
struct PlayerClientState : ObjectFeatureState {
    PlayerService::ScrambleState scramble;
    // Set when the player is banned or disconnected: its packets are then
    // neither descrambled nor handled until the session closes.
    bool banned = false;
    int32_t userNumber = -1;
    int32_t characterNumber = -1;
    uint16_t wmsHandle = 0xFFFF;
    uint8_t clientIP[4] = {};
    ProtocolLogger protocolLog;

    // The player's state; null (logged) when its pool made none.
    static PlayerClientState* Of(const OrvelObjectClass::OrvelPlayer& player);
};

class PlayerServiceImpl : public PlayerService {
public:
    uint16_t sp_EncSeedSet(Player& player) override;
    void sp_SetClientIP(Player& player, const uint8_t address[4]) override;
    ScrambleState* sp_ScrambleState(Player& player) override;
    bool sp_IsBanned(const Player& player) override;
    void sp_SetBanned(Player& player, int code) override;
    void sp_LastProtocol(Player& player, uint16_t word) override;
    LogNumbers sp_LogNumbers(const Player* player) override;
};

// Installs the service, the player kind's operations, the placeholder
// session of players without a client and the state maker of the player
// pool. At start, before the object manager builds its pools.
void InstallPlayerService();
