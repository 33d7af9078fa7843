#pragma once
// The normal attack: a player's 9/43 and 9/50, its swing timeline under the
// time scheduler (kinds 2 and 3), its delayed-hit queue, the hit every
// mobile attacker deals (smo_SwingDamage), the attack stop of each kind
// and the player's event observers. See docs/normal-attack.md.
#include <cstdint>

#include "combat/NormalAttackState.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace normal_attack {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint32_t kNoAbstate = 792;
// Abstates that keep an object out of normal attacks.
constexpr uint16_t kNoAttack1 = 291, kNoAttack2 = 499;
constexpr int32_t kNoRowSwingMs = 99999;
constexpr int32_t kFirstSwingRevisionMs = -150;
// Class line bases with their own rules.
constexpr uint8_t kArcherLine = 11, kSplitHitLine = 21;

MobileSwing& SwingOf(Object& o);
// Made on first use; null for an object that is not a player.
PlayerSwing* PlayerSwingOf(Object& o);

// False when a costume or off-hand cell is filled without the hand it
// pairs with (11 without 10, 13 or 29 without 12).
bool sp_CheckPairedEquip(Object& player);

// --- the player's commands ---
void sp_NC_BAT_BASHSTART_CMD(Player& player);
void sp_NC_BAT_BASHSTOP_CMD(Player& player);

// A feared player: a scheduled swing stops the attack.
void sp_FearStop(Player& player);

// --- the timeline ---
// The scheduler's swing callback (kinds 2 and 3); answers 0.
int sp_Schedule_SwingStart(Player& player);
// One due hit released per call.
void nadt_Routine(Player& player);
void sp_Schedule_SwingDamage(Player& player);
// After a cast: attacking again; the first swing after delayMs when the
// attack was marked to resume and no swing waits.
void sp_ResumeBash(Player& player, uint32_t delayMs);

// --- every mobile object ---
int32_t smo_SwingTime(Object& self);
void smo_SwingStart(Object& self, Object& target);
bool smo_SwingDamage(Object& self, Object* target, uint32_t abstate, uint16_t strength, uint16_t chancePerMille,
                     uint16_t aggroDecrease);
int32_t smo_ply_NormalAttackFactor(Object& self);
int32_t smo_HitNotRevision(Object& self);
// The attack stops. onlyPending (the walk's stop): a player's attack stops
// only while a swing is scheduled; idle or draining, nothing changes and no
// 9/61 goes out.
void smo_BashStop(Object& self, bool onlyPending = false);
// The attack-stop notice flag: set when a normal attack stops (one 9/61 at
// the end of the routine), cleared by a reinforced move.
void sp_SetAttackStopNotice(Player& player);
void sp_ClearAttackStopNotice(Player& player);
void sp_FlushAttackStopNotice(Player& player);
void so_MarkBattle(Object& self);
// "&staticdamage": every normal hit deals exactly this (-1 none).
void smo_SetFixedDamage(Object& self, int32_t damage);
void smo_SetDamageRateArgs(Object& self, const DamageRateArgs* args);
const DamageRateArgs* smo_GetDamageRateArgs(Object& self);
// The monster's current attack row (null: none); its out-of-melee flag
// follows the row.
const combat::AttackRow* sm_GetAttackRow(Object& self);
void sm_SetAttackRow(Object& self, const combat::AttackRow* row);

// --- observers ---
void registerObsersver(Player& player, std::unique_ptr<Observer> observer);
void sp_NotifyObservers(Player& player, int32_t code, int32_t a, int32_t b);
void sp_RemoveObserverOfKey(Player& player, int32_t key);
bool sp_HasObserver(Player& player, int32_t key);
// During event 5 the damage an observer may lower.
int32_t& sp_PendingDamage(Player& player);

// The target a queued hit or a swing may act on: the same object at its
// handle, on the attacker's map, in its dimension, alive.
Object* StillTarget(Object& attacker, Object* target, uint16_t handle, uint32_t identity);

} // namespace normal_attack
