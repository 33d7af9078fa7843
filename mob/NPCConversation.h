#pragma once
// A player's side of talking to an NPC: the click (8/10), the menu-ask
// answer (8/29), the NPC menu answer (8/115), the end (8/11), the open menu
// link, the NPC's reaction after a purchase (8/114) and the answer to a
// server menu (15/2).
//
// A click, a menu-ask answer and an NPC menu answer act only on an object
// the player could talk to: on his map, in his dimension, on a sub-layer he
// sees, within 1000 units; scripts and roles run after that check.
#include <cstddef>
#include <cstdint>

#include "mob/MobPlayerState.h"
#include "world/MapLinkRecord.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace NPCConversation {

constexpr uint32_t kTalkRangeSquare = 1000000;

// Whether the player could talk to the object where both stand now.
bool sp_CanReach(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject& object);

// Packet bodies (after the command word).
void sp_NC_ACT_NPCCLICK_CMD(OrvelObjectClass::OrvelObject& player, const uint8_t* body, size_t length);
void sp_NC_ACT_NPCMENUOPEN_ACK(OrvelObjectClass::OrvelObject& player, const uint8_t* body, size_t length);
void sp_NC_ACT_NPC_MENU_CMD(OrvelObjectClass::OrvelObject& player, const uint8_t* body, size_t length);
void sp_NC_MENU_SERVERMENU_ACK(OrvelObjectClass::OrvelObject& player, const uint8_t* body, size_t length);

bool InteractWithNPC(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject& npc);
void sp_EndOfTrade(OrvelObjectClass::OrvelObject& player, bool resetServerMenu);
// Ends the conversation of a player talking to that NPC.
void sp_EndOfTradeWith(OrvelObjectClass::OrvelObject& player, uint16_t npcHandle, bool resetServerMenu);
// Every player of the NPC's map talking to it ends the conversation.
void so_BroadcastEndOfTrade(OrvelObjectClass::OrvelObject& npc);

// The open menu's role while the player stays on the map and within 1000
// units of where it opened; else the conversation ends and null.
NPCRoleBase* nml_GetNPC(OrvelObjectClass::OrvelObject& player);
void SetMenuLink(OrvelObjectClass::OrvelObject& player, NPCRoleBase* role);
bool sp_OpenNPCLinkBrenchCheck(OrvelObjectClass::OrvelObject& player, const MapLinkRecord& link);
uint16_t sp_GetOpenNPC(OrvelObjectClass::OrvelObject& player);
void SetStorageOpen(OrvelObjectClass::OrvelObject& player, bool open);

// The reaction of the NPC remembered at a purchase.
void sp_RememberReactionNPC(OrvelObjectClass::OrvelObject& player);
void so_ply_NpcReaction(OrvelObjectClass::OrvelObject& player, int key);

} // namespace NPCConversation
