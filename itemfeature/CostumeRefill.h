#pragma once
// Costume weapon and shield charges: a costume item's starting charge from
// its kind-28 charged row, and the refill with a charge item (kind 27)
// through the game database: the charge item leaves and the target's new
// charge lands only with the database's success.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace costume_refill {

using Player = OrvelObjectClass::OrvelPlayer;

enum RefillCode : uint16_t {
    kRefillDone = 6784,
    kRefillState = 6785,
    kRefillFear = 6786,
    kRefillBusy = 6787,
    kRefillFlags = 6788,
    kRefillLocation = 6789,
    kRefillTarget = 6790,
    kRefillFull = 6791,
    kRefillItem = 6792,
    kRefillLeaving = 6794,
};
constexpr uint32_t kCostumeKind = 28, kChargeKind = 27;
constexpr uint32_t kChargeItemUse = 1;  // ItemInfo byte 374 of a charge item
constexpr int kRequestHead = 37;        // 13/141 and 13/198 up to the attribute bytes
constexpr uint16_t kAttributeOffset = 35;

// The weapon and the shield: the same road with their own numbers.
struct Member {
    uint32_t itemClass;
    uint32_t clientAnswer;    // 12/54, 12/101
    uint32_t databaseAsk;     // 13/141, 13/198
    const char* requestName;  // the request's name in its log lines
    const char* answerName;   // the answer's
    const char* keyWrong;     // the answer's line for a cell holding another item
};
const Member& Weapon();
const Member& Shield();

// CostumWeaponItem_GetCharge: the value of the item's kind-28 row; 0 without one.
uint32_t CostumWeaponItem_GetCharge(uint16_t itemID);
// The value of the item's row of that kind; false without one.
bool ChargedRowValue(uint16_t itemID, uint32_t kind, uint32_t* value);

// 12/53, 12/100.
void sp_EndureChargeReq(Player& p, const Member& m, const NETCOMMAND* packet, int n);
// 13/142, 13/199.
void gds_EndureChargeAck(const Member& m, const NETCOMMAND* packet, int n);
// 13/159: the mystery vault's item made (8512 applies, another code frees).
void gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK(const NETCOMMAND* packet, int n);

} // namespace costume_refill
