#pragma once
// A player's gamble state (his previous map lives with his map link state,
// his coins with his items): the game kind he plays, his leave delay, the
// stand mark of his last join and the slot-machine code.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

struct GamblePlayerState {
    uint32_t kind = 0;  // 0 none, 1 dice table, 2 slot machine
    uint32_t leaveTime = 0;
    uint8_t standMark = 0;
    char slotCode[10] = {};
};

namespace gamble_player {

using Player = OrvelObjectClass::OrvelPlayer;

// Null for objects that are not players.
GamblePlayerState* StateOf(OrvelObjectClass::OrvelObject& o);

bool sp_IsInGambleHouse(const Player& p);
bool sp_IsNotGambling(Player& p);
bool sp_IsGambling(Player& p, uint32_t kind);
bool sp_GetGambleKind(Player& p, uint32_t* kind);
void sp_SetGambleKind(Player& p, uint32_t kind);
// The scheduled logout's ask: false for up to 50 ticks while his dice table
// settles a roll.
bool sp_CanLeaveGamble(Player& p);
// The slot-machine code (9 characters and a terminator); null for others.
char* sp_GetSlotMachineCode(Player& p);
// The player leaves the game he plays as he is taken off his map.
void sp_GambleUnmark(Player& p);
// Stores the stand mark and shows it (47/28) to the players in view.
void sp_SetStandMark(Player& p, uint8_t mark);
// 47/29 and 16/44 to the world manager.
void sp_Gamble_PrevMapNameSave2World(Player& p, uint16_t wmsHandle);
void sp_Gamble_CoinDataSave2World(Player& p, uint16_t wmsHandle);

} // namespace gamble_player
