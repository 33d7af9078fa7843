#pragma once
// The player subsystem's answers to what the lower layers ask of it, kept
// in the player's state (player/PlayerState.h).
#include <cstdint>

#include "player/PlayerService.h"
#include "player/PlayerState.h"

class PlayerServiceImpl : public PlayerService {
public:
    void wel_Routine() override;
    const char* GetCharacterTitleText(uint32_t title, uint32_t level) override;
    bool ct_CounterFlag(int counter) override;
    uint8_t LevelCap() override;
    bool avi_Find(uint8_t emotion, ActionView* out) override;  // player/ActionView.cpp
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
