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
    // The login fields: the character ID as the client sent it, and the
    // numbers and handle the world manager gives (none until it has).
    char charID[20] = {};
    uint32_t nUserRegNo = 0xFFFFFFFFu;
    uint32_t nCharRegNo = 0xFFFFFFFFu;
    uint16_t nWMSHandle = 0xFFFF;
    // Between the 4/75 sent for this player and the 4/76 taken for it.
    bool awaitingRegistNumber = false;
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
