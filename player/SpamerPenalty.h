#pragma once
// Chat flood control over "SpamerPenaltyRule.orv" (count messages within a
// window is a flood) and "SpamerPenalty.orv" (the block and watch times of
// each step), and the chat colours a charged item gives.
//
// A flood blocks chat for the step's block time; a watch follows the block,
// and a flood while it runs blocks at the next step. The block and watch are
// kept in the player's state as the world manager's record restores them:
// chatBlockStart is where the block ends and the watch begins, chatBlockEnd
// where the watch ends (server ticks).
#include <array>
#include <cstdint>
#include <ctime>

#include "foundation/DataReader.h"
#include "player/PlayerTableRows.h"

struct PlayerState;
namespace OrvelObjectClass {
class OrvelPlayer;
}

// A table that does not load stops the server.
void SpamerPenalty_Load();

extern BinaryDataBox<SpamerPenaltyRule> g_SpamerPenaltyRule;
extern BinaryDataBox<SpamerPenalty> g_SpamerPenalty;

// The message ring of one player: the ticks of its last count messages.
struct ChatFloodRing {
    std::array<uint32_t, 255> ticks{};
    // The rule's count when the ring was made; 0: flood control is off.
    uint8_t size = 0;
    uint8_t index = 0;
    // Messages stored since the ring was last emptied (up to size).
    uint8_t filled = 0;
    // Set once a 16/34 carried a block or watch, until one carries zeros.
    bool sentToDB = false;
};

namespace chatflood {

// The ring made anew from the rule's first row (at each login).
void Reset(PlayerState& state);
// The flood check at tick now: true refuses the message. *notify is set
// when the client is to be told its block (2/72).
bool Check(PlayerState& state, uint32_t now, bool* notify);
// The block of the step after the watch of the last one (or step 1).
// False when the step has no row: no block.
bool ApplyPenalty(PlayerState& state, uint32_t now);
// Seconds of block left: 0 when over, 1 under a second.
uint32_t RemainingSeconds(const PlayerState& state, uint32_t now);
// While blocked the watch's length in seconds; after it, the wall-clock
// second the watch ends (0 when it is over).
uint32_t WatchValue(const PlayerState& state, uint32_t now, time_t wall);

} // namespace chatflood

// 2/72 with the remaining block seconds.
void sp_SpamSendBlockTimeToClient(OrvelObjectClass::OrvelPlayer& player);
// The flood check asked by the chat and shout handlers; true refuses.
bool sp_ChatSpamCheck(OrvelObjectClass::OrvelPlayer& player);
// 16/34 to the game database, in every full save: only while a block or
// watch runs, and once more with zeros after they ended.
void sp_SendSpamerDataToCharDB(OrvelObjectClass::OrvelPlayer& player);
// 16/33 to the world manager, in the hand-over of a zone change.
void sp_SendSpamerToWM(OrvelObjectClass::OrvelPlayer& player);

// The colours the chat shows: colour 1 while charged-effect flag 13 or 15
// is set, colour 2 while 14 or 15 is; 0 otherwise.
void sp_GetChatColors(OrvelObjectClass::OrvelPlayer& player, uint8_t* colour1, uint8_t* colour2);
// 16/50 to the world manager with the stored colours.
void sp_ChatColor_Save2World(OrvelObjectClass::OrvelPlayer& player);
// 16/49 to the game database with the stored colours.
void sp_ChatColor_Save2DB(OrvelObjectClass::OrvelPlayer& player);
