#pragma once
// The player's side of mini houses: making the basic item, activating a
// skin, the building request and its cast, visiting, arriving, leaving and
// kicking out; the database answers these requests bring back.
#include <cstdint>

#include "server/DispatchTables.h"

class ItemBag;
struct ItemRecord;
namespace house {
class MiniHouse;
}

namespace house {

using Player = OrvelObjectClass::OrvelPlayer;

// The house the player is in; null when none or when its handle names no house.
MiniHouse* so_ply_MH_GetMiniHouseObject(Player& player);
uint16_t so_ply_MH_GetFurnitureBox(Player& player, uint8_t boxType, ItemBag** box);
bool so_ply_MH_SaveMHInven(Player& player, const uint8_t* part, int n, uint8_t boxType);
// True when the house was removed (its owner left).
bool so_ply_MH_LeaveMiniHouse(Player& player);
void sp_MakeMiniHouse(Player& player);
// The item uses: a skin from the inventory slot into box 12 (cell 11 on); a
// furniture item into the owner's house (answered with 1792 or 1795).
void sp_Move2MiniHouse(Player& p, uint8_t slot, uint64_t key);
void so_mh_Move2MiniHouseFurniture(Player& p, uint8_t slot, uint64_t key);
// Once a minute: the active skin's clock starts.
void sp_MiniHouseActivCheck(Player& p);
// The database applied a furniture cell's change (the item now at the cell).
void so_ply_MH_FurnitureApplied(Player& p, const ItemRecord& item, uint16_t cell, bool placedBefore,
                                bool placedAfter);
void sp_MiniHouseBuildCastCancel(Player& player);
// An entry of the building ring: the settings of a building request.
struct BuildingEntry {
    uint16_t handle = 0xFFFF;
    char title[21] = {};
    char password[9] = {};
    uint8_t maxPlayers = 0;
    uint8_t itemInfoOpen = 0;
    char notice[101] = {};
};
// The player's entry of the building ring; null (logged) when another
// request has taken it since.
const BuildingEntry* sp_MH_InnerInfo(Player& player);
// The building cast's completion.
int sp_MH_BuildingCastEnd(Player& player);
// The id of the basic mini-house item (the item setting "MiniHouse_BasicItem"; 0: none).
uint16_t BasicMiniHouseItem();

// Client packets of department 35.
void sp_NC_MINIHOUSE_ACTIV_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_BUILDING_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_VISITREADY_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_VISIT_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_KICKOUT(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_EXIT_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ(Player& p, NETCOMMAND* packet, int n);
// The owner's furniture: placed, moved, taken back (answered at once only
// when refused; the database's reply gives the rest).
void sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_REARRANGE_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ(Player& p, NETCOMMAND* packet, int n);
// Settings, actions, seats and the owner's portal.
void sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_MODIFY_TITLE_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_ACT_INNERMH_RESET_MAX_PLAYER(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_CHAR_ACTION_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_PORTAL_OPEN_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ(Player& p, NETCOMMAND* packet, int n);
// Effects set off by anybody in the house: free ones act at once, paid ones
// when the database confirms the payment.
void sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ(Player& p, NETCOMMAND* packet, int n);
void so_ply_MH_ClearFurnitureEmotion(Player& p);
// The furniture endurance kit (12/51) and the database's answer (13/140).
void sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(Player& p, NETCOMMAND* packet, int n);
uint16_t so_ply_MH_FurnitureEndureKitUse(Player& p, uint8_t slot, uint16_t furniture);
uint16_t so_ply_MH_FurnitureEndureUpdate(Player& p, uint16_t furniture, uint32_t date);
void gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(NETCOMMAND* packet, int n);

// Game database answers.
void gds_NC_MINIHOUSE_PORTAL_ADD_ACK(NETCOMMAND* packet, int n);
void gds_NC_MINIHOUSE_VISITOR_COUNT_ACK(NETCOMMAND* packet, int n);
void gds_NC_MINIHOUSE_PORTAL_DEL_ACK(NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK(NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK(NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK(NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK(NETCOMMAND* packet, int n);
void gds_NC_MINIHOUSE_PORTAL_LIST_ACK(NETCOMMAND* packet, int n);

// The state maker and house::ObjectOps of the house kind.
void InstallMiniHouseOps();

} // namespace house
