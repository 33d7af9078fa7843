#pragma once
// Asking before an item is broken or dropped: a server menu with "OK" and
// "Cancel" over an only-lock on the cell. Breaking asks twice; a confirmed
// break sends 13/106, answered by 13/107 (the cell empties, 12/36) or
// 13/108 (12/37 6185 and the database's code). Cancelling, and a menu
// dropped any other way, free the lock and answer 12/37 6185.
#include <cstdint>

#include "server/PacketFrame.h"

class ItemBag;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace ItemBreaker {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kNotDone = 781,
    kMenuBusy = 5057,
    kCancelled = 6185,
    kPetBusy = 13404,  // on 53/17
};
constexpr int kMostChestEntries = 8;

// A furniture box of the mini house the player owns and stands in is found
// with 4481 (house::ObjectOps::so_ply_MH_GetFurnitureBox).
constexpr uint16_t kMiniHouseBoxFound = 4481, kNotInMiniHouse = 4484;

// The break question for an inventory cell; true when it was put. *code
// tells the refusal.
bool ib_Break(Player& player, uint16_t cellLocation, uint16_t* code);
// The confirmed break, with the menu's data {cell location, lock index}.
void ib_OK(Player& player, const uint8_t* data);

// 13/107 and 13/108.
void gds_NC_ITEMDB_ITEMBREAKSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemBreaker

namespace ItemDropper {

using Player = OrvelObjectClass::OrvelPlayer;

// The menu data of the drop question.
constexpr int kPlaceAt = 8, kPlaceBytes = 14, kLockAt = 22;

// The drop question for an inventory or worn cell with the drop's place and amount
// (14 bytes); true when it was put.
bool id_Drop(Player& player, uint16_t cellLocation, const uint8_t place[kPlaceBytes], uint16_t* code);

// What a confirmed drop goes on with, after the question's lock is freed
// (the drop request sets it; until then nothing follows).
using Continuation = void (*)(Player& player, const uint8_t* data);
void SetContinuation(Continuation c);

} // namespace ItemDropper

// The answers of the two questions.
struct ItemMenuAnswers {
    static void smfm_ItemBreakWarn0(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    static void smfm_ItemBreakWarn1(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    static void smfm_ItemBreakCancel(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    static void smfm_ItemDropWarn(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    static void smfm_ItemDropCancel(OrvelObjectClass::OrvelObject& player, uint8_t* data);
};
