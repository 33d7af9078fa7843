#pragma once
// The revive of a dead player (mode 3) from its request (4/78), its revive
// deadline, area revivals and dungeon expulsions: at its map's revive point
// or in its revive town. Also the send-to-town of a player that may not stay
// where it is, and the bookkeeping every revive path clears.
#include <cstdint>

#include "foundation/Names.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
struct MapLinkRecord;
class FieldMap;

namespace Revive {

using Player = OrvelObjectClass::OrvelPlayer;

// The town of a map without a field row.
inline constexpr const char* kTownMap = "VesN";
inline constexpr int32_t kTownX = 6445, kTownY = 8630;
// The revive item: the item table's special item of this index.
inline constexpr uint32_t kReviveItemSpecial = 36;
// Its item id; 0xFFFF when the table has none.
uint16_t ReviveItemID();
// Revived HP is max HP × 307 / 1024.
uint32_t ReviveHP(uint32_t maxHP);
// Revive here (rather than in the revive town): a kingdom quest's allowance
// above the knock-downs, or a guild tournament map.
bool ReviveHere(int32_t allowance, uint32_t knockDowns, bool tournament);
// Revive here in a kingdom quest: a player of team 0 or 1 takes its team's
// revive point when the quest has one; anything else leaves the point.
void KingdomQuestTeamPoint(const FieldMap& map, const Player& player, LocationRecord* point);

// Every revive path calls it: the revive deadline, the self-revive flag and
// value and a revive skill's offer cleared, and the item shelter given up
// (whoever recovers its states does so first).
void sp_ClearDeathBookkeeping(Player& player);
// Alive again where it stands: mode 1, the dead flag cleared, HP set to
// ReviveHP, the states kept over death back. No link and no packet.
void sp_ReviveInPlace(Player& player);

// The routine's test: dead, with a deadline that the clock has reached.
bool sp_ReviveTimeCome(const Player& player);
// Dead (mode 3) and on a map, else nothing.
void sp_ReviveReqProcess(Player& player);
// On a map: to the return map of its map's row (of that row's own return
// map when it has a row), else to the town.
void sp_2Veskar(Player& player);

// The operator's NPC revive ("&npcrevive"): the operator is told the NPC's
// mode and the new one, the NPC takes mode 2 and is shown again around it.
// Only an NPC; anything else is left alone.
inline constexpr uint8_t kNPCAliveMode = 2;
void so_NPCRevive(OrvelObjectClass::OrvelObject& npc, OrvelObjectClass::OrvelObject& op);

} // namespace Revive
