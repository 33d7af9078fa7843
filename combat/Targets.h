#pragma once
// Targets: a player's current target (9/1, 9/8, server-side changes), the
// assist question (9/62), the target information the client shows (9/2
// lines 0 and 1), the monster's target accessors, and the sight scans that
// keep every watcher's lines up to date. docs/targets.md.
#include <cstdint>

#include "combat/TargetObject.h"
#include "server/PacketFrame.h"
#include "world/TargetInform.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace targets {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

// The object's target records (made on first use).
TargetState& StateOf(Object& o);

// so_GetTargetKind: player 2, monster (the monster family) 1, others 0.
uint8_t so_GetTargetKind(const Object& o);

// The object of a handle a player may name: in use, on the player's map,
// within its sight (the map's view distance) and on a sub-layer it may see;
// null for any other handle.
Object* SeenObject(Player& player, uint16_t handle);

// --- the player's target ---
// The chosen object while its handle is in use and still names it with the
// stored identity; null otherwise.
Object* to_Object(Player& player);
// The current target: the object, else the player itself.
Object* to_Current(Player& player);
// Stores the target (reserved := -1) and sends its information.
void to_SetTarget(Player& player, Object& object, uint16_t handle);
// Kind and object emptied; handle, identity and reserved stay.
void to_Clear(Player& player);
// 9/2 line 0 about the object, the players targeting this player told its
// new target, then 9/2 line 1 about the object's own target; nothing
// without an object.
void to_SendInform(Player& player);
// so_ply_TargetChange: the server's change (null: none), told by 9/77.
void so_ply_TargetChange(Player& player, Object* target);

// One 9/2 to the player about the described object (null: the none form).
void SendTargetInfo(Player& to, uint8_t line, Object* described);

// --- every object ---
// so_GetTarget: a player's valid chosen object, a monster's current target,
// null for others.
Object* so_GetTarget(Object& o);
// Player: an object is set; monster: its has-target flag; others true.
bool so_HasTarget(Object& o);
// Monsters only: the flag, raising the changed flag on a change.
void so_SetHasTarget(Object& o, bool flag);
// Player: its current target's handle (its own without one); monster: its
// target's; others 0xFFFF.
uint16_t so_GetTargetHandle(Object& o);
// Every object in sight (self included) whose target is self gets 9/2 of
// the line about second (the none form when self has no target).
void so_mobile_Broadcast2ndTarget(Object& self, Object* second, int line);
// Every player in sight whose target has self's handle drops it (9/77).
void so_EscapeFromTarget(Object& self);

// --- the monster's target (its AI sets it) ---
void sm_SetTarget(Object& mob, Object* target);
// The routine's step: the flag drops when the target's HP is 0; a new or
// changed target is reported to the players targeting the monster.
void sm_TargetRoutine(Object& mob);
// Nothing for that step to report, now or in a round to come while nobody
// sets a target: no target, none reported, no change waiting.
bool sm_TargetSettled(const Object& mob);

// --- souls (9/83 on targeting the holder) ---
void SetSoulHolder(Player& player, uint16_t handle, uint8_t count);

// --- client requests ---
void sp_NC_BAT_TARGETTING_REQ(Player& player, const NETCOMMAND* packet, int n);
void sp_NC_BAT_UNTARGET_REQ(Player& player);
void sp_NC_BAT_ASSIST_REQ(Player& player, const NETCOMMAND* packet, int n);

} // namespace targets
