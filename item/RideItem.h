#pragma once
// The player on a horse: the ride cast, mounting and dismounting, hunger
// kept in the ride item, feeding, the ride at login and the ride item's
// saves (13/73). The riding table and the hunger arithmetic are
// mob/HorseTable.
//
// Feeding never raises hunger before the database took the food. The feed
// request (8/68) takes one unit by a destruction request (13/89, a reduced
// stack or the last unit whole) under the food cell's lock, and the hunger
// rises when the round finds that request applied; the food's item use
// (itemfeature's HorseFood effect) spends it on the use road and feeds once
// the database agreed. A refusal leaves both as they were.
#include <cstdint>

#include "mob/HorseTable.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ride_item {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kUseDone = 1792,
    kUseNotNow = 1793,
    kUseInvalid = 1794,
    kUseEmpty = 1795,
    kCoolTime = 4290,
    kCannotRide = 4291,
    kCastPending = 4292,
    kNotRiding = 4293,
    kNoRideData = 4294,
    kWrongFood = 4295,
    kMapForbids = 4296,
    kNotHungry = 4297,
};

enum RideState : int32_t { kOnHorse = 0, kOnMover = 2, kOff = 3 };

struct PendingFeed {
    bool active = false;
    uint16_t index = 0;
    uint16_t foodWord = 0;
    uint64_t foodRegNo = 0;
    uint32_t lotBefore = 0;
    uint64_t rideRegNo = 0;
};

// The riding fields of one player.
struct Rider {
    uint32_t charNo = 0;
    uint32_t connectTick = 0;  // with charNo, names one session
    bool initialized = false;
    int16_t castingCell = -1;
    int16_t rideCell = -1;
    const horse::RideRow* row = nullptr;
    uint32_t castEnd = 0;
    uint16_t castLock = 0;
    bool castLocked = false;
    uint16_t speeds[2] = {0, 0};
    uint16_t riddenLock = 0;
    bool riddenLocked = false;
    uint32_t nextHungerTick = 0;
    uint32_t hungry = 0;
    int32_t rideState = kOff;
    bool hungerFree = false;
    PendingFeed feed;
};

// The player's riding fields; fresh for each connection of a character.
Rider& RiderOf(Player& p);
void Forget(Player& p);

void sp_HorseCast(Player& p, int16_t cell);
void sp_HorseCastCancel(Player& p);
int32_t sp_HorseOn(Player& p, bool sendCoolTime);
void sp_HorseOff(Player& p);
// The mover's cast from its ride item (ride state 2), and at its end the
// mover placed with the item's hit points, hunger and grade, the owner in
// seat 0 and the item locked and active while ridden.
void sp_MoverSystem_Cast(Player& p, int16_t cell);
bool sp_MoverSystem_SummonItem(Player& p, bool sendCoolTime);
// At login: re-mounts the first active ride item where the map allows it,
// else clears every ride item's active bit.
void sp_RideInitialize(Player& p);
// Each round: the cast's end, the hunger step, a feeding's answer.
void Round(Player& p);
// The player's routine: the round, when the player's ride mark is up or his
// ride's login step waits for this connection's map.
void RoundIfDue(Player& p);
// 8/68 {food slot}.
void sp_NC_ACT_RIDE_FEEDING_REQ(Player& p, const NETCOMMAND* packet, int n);
// 13/73 for the ride cell; a mover item with 0 hit points is destroyed.
void sp_HorseItemSave(Player& p);
bool sp_ItemAttrSave(Player& p, uint16_t cellWord);
// 13/74: applies the save's record on 2305, frees it otherwise.
void gds_NC_ITEMDB_ITEMCHANGE_ACK(const NETCOMMAND* packet, int n);
void so_ply_ItemUseResultPacket(Player& p, uint16_t code, uint8_t kind);
uint16_t sp_SendRideFail(Player& p, uint16_t code);
void sp_SendHorseHungry(Player& p, uint16_t hunger);
int32_t sp_GetRideState(Player& p);
// The ride item's inventory slot, 0xFFFF for none (and for a passenger);
// setting it takes the riding-table row of the item there.
uint16_t sp_GetRideItemSlot(Player& p);
void sp_SetRideItemSlot(Player& p, uint16_t slot);
// What the use road's ride and food members ask of the rider. The food of
// the ridden horse (kNoItem when not on a horse); its hunger at the row's
// maximum.
uint16_t sp_GetHorseFoodItem(Player& p);
bool sp_HorseNotHungry(Player& p);
// The owner's food test on its ridden mover: 1792 may feed, 1793 when the
// player is no owner riding it, else the mover's refusal.
uint16_t MoverFoodCheck(Player& p, uint16_t itemID);
// One unit of food the database took: the ridden mover or horse is fed,
// the ride item saved and the new hunger told.
void so_ply_HorseFeed(Player& p);
// The map's riding flag.
bool MapAllowsRiding(Player& p);

// Installs the ride service (item/RideService.h) and the 8/68 road from the
// monster subsystem's handler.
void Install();

} // namespace ride_item
