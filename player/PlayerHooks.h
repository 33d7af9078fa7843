#pragma once
// The player's own answers that no feature owns: the fixed values others ask
// of a player, the map permission tests, the casting bar of an NPC and the
// tutorial step the client reports.
#include <cstdint>

#include "player/OrvelCommonParameter.h"

struct JobEquipInfo;
struct PlayerState;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace PlayerHooks {

using Player = OrvelObjectClass::OrvelPlayer;

inline constexpr uint32_t kBodySize = 50;
inline constexpr uint32_t kKillScore = 150;
// The archer line keeps its distance.
inline constexpr uint8_t kArcherLine = 11;
uint32_t so_GetAttackDistance(const Player& player);

// Walk and run speeds from parameter kind 19 of the total and the common
// parameters WalkSpeed and RunSpeed (the forced speeds are the world's).
uint16_t so_GetWalkSpeed(const Player& player);
uint16_t so_GetRunSpeed(const Player& player);
int32_t sp_GetAttackInterval(const Player& player, int32_t weaponSpeed);
// The per-mille speed factor of the player (his parameters recomputed and
// his client told), and that of the mount he owns (at least 1000).
void sp_SetEditSpeed(Player& player, uint32_t factor);
void sp_SetMoverSpeed(Player& player, uint32_t factor);
uint32_t sp_GetMoverSpeed(const Player& player);

// The map's own permission byte and the byte that closes both: false (with
// 6/29) when the map does not allow it; false without a message off a map.
bool sp_MapSummonCheck(Player& player);
bool sp_MapSearchCheck(Player& player);

// The casting bar: refused (false) for a missing NPC or text, an NPC more
// than 20000 away, or a player dead, resting, at its booth or riding.
inline constexpr uint32_t kCastingBarRange = 20000;
bool sp_CreateCastingBar(Player& player, uint16_t npc, uint32_t durationMs, const char* text);
// The scheduled end (answers 0): the NPC's event 60 and 8/117 when the NPC
// is still there and near, and the bar is forgotten; otherwise it stays.
int sp_CastingBarEnd(Player& player);
// The player's action cancel ends a running bar: 8/72 to him, the caption
// emptied and 8/117 to the players in view. Without a bar: 0xFFFF, nothing.
int sp_CancelCastingBar(Player& player);

// Box sizes by their extension counts.
constexpr uint32_t sp_InventorySize(uint32_t extensions) { return extensions < 5 ? 48 + 24 * extensions : 144; }
constexpr uint32_t sp_StorageSize(uint32_t extensions) { return extensions < 3 ? 72 + 36 * extensions : 144; }
constexpr uint32_t sp_BagCount(uint8_t extension, uint8_t parameter) {
    return uint32_t(extension) + parameter < 20 ? uint32_t(extension) + parameter : 20;
}

// The free-stat row of the stat that table stands for (row 0 above
// MaxFreeStat).
const OrvelCommonParameter::FreeStatRow& sp_FreeStatRow(const Player& player, OrvelCommonParameter::FreeStat table);
// How far the five stats exceed the limit, summed, as one byte.
uint8_t sp_StatExcess(const Player& player, uint8_t limit);
// The skill empowerment points of the class's row for the player's level.
int32_t sp_EmpowerPoints(const Player& player);
// Kinds 0-5: the class line base is 1, 11, 6, 16, 21 or 26; kind 6 is any.
bool sp_IsClassKind(const Player& player, uint32_t kind);

// The item table as the default look reads it.
class LookItems {
public:
    virtual ~LookItems() = default;
    // 0xFFFF for an unknown name.
    virtual uint16_t Id(const char* name) const = 0;
    // The item's row; null when it has none.
    virtual const uint8_t* Row(uint16_t id) const = 0;
};
inline constexpr int kLookWeapon = 41, kLookOffHand = 45;
inline constexpr int kItemClassAt = 102, kTwoHandedAt = 122;
inline constexpr uint32_t kShieldClass = 7;
// Fills the empty item slots (0xFFFF) of a copy of the player's brief
// record from the first JobEquipInfo row of a class kind the player passes.
void sp_DefaultLook(const Player& player, uint8_t* record);
// The same from a given row and item table.
void FillDefaultLook(uint8_t* record, const JobEquipInfo& row, const LookItems& items);

// What the look block shows of the equipment.
class EquipLook {
public:
    virtual ~EquipLook() = default;
    // The id shown for equipment slot 1-29 (0xFFFF none) and its upgrade level.
    virtual uint16_t Id(int slot) const = 0;
    virtual uint8_t Upgrade(int slot) const = 0;
    // The ride's id; 0xFFFF without a ride object.
    virtual uint16_t RideId() const = 0;
};
// The equipment slot of each 16-bit id of the look block, from offset 37.
inline constexpr int kLookSlotCount = 20;
inline constexpr int kLookSlots[kLookSlotCount] = {1, 24, 12, 7, 10, 19, 21, 22, 20, 8,
                                                   27, 28, 26, 11, 13, 9, 17, 18, 25, 29};
inline constexpr int kLookUpgrades = 77, kLookRide = 80;
// The normal look block: twenty ids and three bytes of upgrade nibbles.
void so_briefequipset(uint8_t* record, const EquipLook& look);
// The normal block and the ride's id.
void so_BriefEquipSetRiding(uint8_t* record, const EquipLook& look);
// The tent form (tent, street booth, mini house): the id of the player's
// tent object where the block starts, then ten 0xFF; the rest stays.
inline constexpr int kTentLookBytes = 12;
void so_BriefTentSet(uint8_t* record, uint16_t tentId);
// The id of the player's tent object: the active mini-house skin's id;
// -1 when he has none. The mini house replaces the source; until then every
// player has the basic one, id 0.
using TentObjectSource = int32_t (*)(const Player& player);
TentObjectSource& TheTentObjectSource();
// Writes the tent form for the player's tent object; false without one.
bool sp_MakeTentBriefInfo(Player& player);
// The equipment look the player's mode shows: modes 0-3 the normal one,
// 6 the riding one, 4 and 5 the look kept behind the tent; else nothing.
void sp_BriefEquipmentSetting(Player& player, const EquipLook& look);
void sp_BriefEquipmentSetting(Player& player);
// The worn equipment's look into the look kept behind a tent or booth.
void so_BriefEquipSetBackup(Player& player);
// Rebuilds the brief record from the base record, the title and the mode,
// then the equipment look; nothing on a map that shows players anonymous.
void sp_BriefInfoRefresh(Player& player);

// 8/28 {the NPC's menu kind (2)}; the NPC in talk before is let go and this
// one remembered with its menu kind.
void so_ply_SendMenuOpenReq(Player& player, OrvelObjectClass::OrvelObject& npc);
// Lets the NPC in talk go.
void sp_EndOfTrade(Player& player);

} // namespace PlayerHooks
