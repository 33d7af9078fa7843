#pragma once
// The road of an ordinary item use: the client's 12/21 and its checks in
// their fixed order, the item's cast, its abort (12/25), the cast's end, the
// consumption of one item through the game database (13/62 or 13/63) with
// the cell locked, and the database's answer 13/64, which first answers the
// client and then applies the lock, running the item's use effect. Nothing
// changes before the database's success answer; a refusal, a late answer or
// a cut link keep the item.
//
// Beside it: the roar (8/75), the item attribute change (13/73, 13/74) and
// the active-skill item (12/78).
#include <cstdint>
#include <map>

#include "foundation/ItemDataBox.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/GatherRoad.h"
#include "itemfeature/SoulStone.h"
#include "itemfeature/ItemUpgrade.h"
#include "itemfeature/RandomOptionChange.h"
#include "server/PacketFrame.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ItemBag;
class ItemInventoryCell;
struct ItemRecord;
struct SkillDataIndex;
namespace UseEffect {
class UseItemBase;
}

namespace item_use {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint8_t kEquipBox = 8, kInventoryBox = 9;
constexpr uint16_t kModesItemUse = 70;  // modes 1, 2, 6
constexpr uint16_t kModesRoar = 86;     // modes 1, 2, 4, 6
constexpr uint16_t kModesActiveSkill = 6;
constexpr uint16_t kNoCastState = 326;
constexpr uint16_t kSilverWingSkill = 29200;
constexpr uint16_t kFearExemptSkill = 29203;
constexpr int kScriptEventItemUse = 32;

// Roar answers (8/76).
enum RoarCode : uint16_t { kRoarBusy = 578, kRoarTournament = 1824 };
// Active-skill item answers (12/79).
enum ActiveSkillCode : uint16_t {
    kActiveDone = 12584,
    kActiveNotNow = 12585,
    kActiveBadItem = 12586,
    kActiveMap = 12587,
    kActiveLevel = 12588,
    kActiveEmpty = 12589,
    kActiveNoSkill = 12590,
    kActiveTarget = 12591,
    kActiveUnreachable = 12593,
    kActiveRange = 12594,
};

// 12/21.
void sp_NC_ITEM_USE_REQ(Player& p, const NETCOMMAND* packet, int n);
// The inventory branch of 12/21.
void sp_ItemUseReq_Inven(Player& p, uint8_t slot, ItemInventoryCell& cell, const ItemDataBox::ItemEntry& entry);
// The item cast of the use road, for the item in the slot.
void StartItemCast(Player& p, const ItemDataBox::ItemEntry& entry, uint16_t skillID, const SkillDataIndex& skill,
                   uint8_t slot);
// The item's use skill is not cooling down for the player.
bool ItemSkillReady(Player& p, uint16_t skillID);
// 12/25: the pending cast ends without using anything.
void sp_NC_ITEM_USEABORT_CMD(Player& p);
// The item cast ended.
void smo_ply_ItemUse(Player& p, const ItemDataBox::ItemEntry* entry, uint8_t slot, uint8_t flag);
// The consumption of one item of the slot (UseItemNormal::uib_AfterCast):
// the effect object is what the lock remembers. False when nothing was sent
// (the client then has its refusal).
bool Consume(Player& p, const UseEffect::UseItemBase& effect, uint16_t itemID, uint8_t slot);
// 13/64.
void gds_NC_ITEMDB_USE_ACK(const NETCOMMAND* packet, int n);
void so_NC_ITEMDB_USE_ACK(Player& p, uint16_t lockIndex);
// The lock applied: the remembered effect runs with the used item.
void ApplyUseEffect(Player& p, const ItemRecord& used, const UseEffect::UseItemBase* effect);

// 13/73 for a rewritten item of the inventory slot; false when not sent.
bool sp_AttrChange2DB(Player& p, uint8_t slot, const ItemRecord& changed);
// 13/74 (2305 applies, another result frees); the ride's saves share it.
void gds_NC_ITEMDB_ITEMCHANGE_ACK(const NETCOMMAND* packet, int n);

// 8/75 and the roar's success once its item was consumed.
void sp_NC_ACT_ROAR_REQ(Player& p, const NETCOMMAND* packet, int n);
void so_ply_RoarItemUseSuccess(Player& p);
// The roar ring: 128 slots of {handle, message, length}.
struct RoarSlot {
    uint16_t handle = 0xFFFF;
    char message[128] = {};
    uint8_t length = 0;
};
constexpr uint16_t kRoarRing = 128;
const RoarSlot& RoarRingSlot(uint16_t i);

// 12/78.
void sp_NC_ITEM_USE_ACTIVESKILL_REQ(Player& p, const NETCOMMAND* packet, int n);
// The reach test of 12/78 for a skill range and the offset to the point:
// r = 50 + range, allowed r * 10 / 8 but at most r + 60, squared in 64 bits.
uint16_t ActiveSkillRangeCheck(int32_t skillRange, int64_t dx, int64_t dy);

// A gamble seat, a pending item request (status flag 8), a quest reward
// waiting or the no-cast state: item actions wait.
bool sp_InExclusiveActivity(Player& p);
// The player's map lets items be used.
bool sp_MapAllowsItems(const Player& p);

// The per-player state of item use, and the player operations it installs.
struct UseState : ObjectFeatureState {
    uint16_t roarSlot = 0xFFFF;  // the ring slot of the roar waiting for the database
    bool roarPending = false;
    uint16_t roarLockIndex = 0;
    // The paid message stays with its player until the database answered.
    char roarMessage[128] = {};
    uint8_t roarLength = 0;
    // The item each consumption at the database uses, by lock index: its
    // answer names that item whatever answers went out meanwhile.
    std::map<uint16_t, uint16_t> usesAtDatabase;
    // What the last upgrade request did, for its answer's game log.
    item_upgrade::LastUpgradeRecord lastUpgrade;
    // The charged effects, and the character they belong to (a pooled
    // player object serves many).
    charged::ChargedState charged;
    uint32_t chargedCharNo = 0;
    // A page of the charged inventory arrived since the login.
    bool mallOpened = false;
    // The withdrawal waiting for the database: its purchase key and index.
    bool mallPending = false;
    uint32_t mallPendingKey = 0;
    uint16_t mallPendingIndex = 0;
    // The sparrow wing's flight paid with a wing stone, waiting for the
    // stone's consumption; the player keeps his own destination.
    bool flightPending = false;
    uint16_t flightMap = 0xFFFF;
    int32_t flightX = 0, flightY = 0;
    // The last re-roll of random options, waiting for its acceptance.
    randopt_change::PendingChange randOptPending;
    // A mount merge waits for the database; cleared by its answer and at login.
    bool moverUpgradeWaiting = false;
    // Gathering and the productions waiting for the database.
    gather_road::GatherState gather;
    // The soul stones' cool-downs and reservations.
    soul_stone::StoneState stones;
};
UseState& StateOf(Player& p);
void Install();

} // namespace item_use
