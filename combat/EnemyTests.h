#pragma once
// The four questions every combat path asks before it acts: is the other an
// enemy, may self damage it, may self heal it, can it be damaged at all.
// Each kind answers by its own ordered rule list (docs/targets.md); only
// the player's and the mover's enemy tests change anything (they may end
// abstate 291 on a monster). Also the speed change of a moving object and
// the cool-time takeover cut.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace enemy {

using Object = OrvelObjectClass::OrvelObject;

// Abstate indices with a fixed role in the tests.
constexpr uint16_t kNobodysEnemy = 291;      // ends early when a player asks
constexpr uint16_t kNobodysEnemyFixed = 499;
constexpr uint16_t kPlayerImmortal = 326;
constexpr uint16_t kMonsterImmortal = 198;
constexpr uint16_t kUnhealable = 336;

bool so_mobile_IsEnemy(Object& self, Object* other);
bool so_mobile_ICanDamageTo(Object& self, Object* target, const char* caller);
bool smo_ICanHealTo(Object& self, Object* target);
bool so_mobile_IsImmortal(Object& self);
// Whether a player's attack may start on self: monsters unless on the
// player's side, servants as their master, pets and other objects never.
bool so_mob_CanBeAttackedByPlayer(Object& self, Object* player);

// --- facts the rules read ---
// A servant's master player present in mode 1, 2 or 4 on its map; null for
// every other object.
Object* ss_GetMasterForPackets(Object* o);
// The object a rule asks about: the master of a servant that has one.
Object* Resolved(Object* o);
uint8_t so_GetSide(Object* o);
bool so_IsOnMover(Object* o);
bool IsCaptivated(Object* o);
void SetCaptivated(Object& o, bool on);
// Bit 7 of the operator flag byte; counts only with an operator level.
void SetOperatorImmortal(Object& player, bool on);
bool IsAbstateActive(Object* o, uint16_t index);
// Whole seconds left of a held state: (end tick - now) as an unsigned
// number / 10; 0 when not held.
uint32_t so_GetAbstateRestSeconds(Object* o, uint16_t index);
uint16_t so_GetPartyNo(Object* o);
uint16_t so_GetRaidNo(Object* o);
uint32_t so_GetGuildNo(Object* o);
uint32_t so_GetAcademyNo(Object* o);
// Monsters, servants, and bandits whose row marks them so.
bool so_IsMonsterKind(Object* o);

// --- per routine pass ---
// A walk or run re-announced when its speed changed while moving.
void so_mobile_SpeedChange(Object& self);
// With the takeover bit raised: cleared, and every held state that took
// over a cool time ends now. The Now form raises the bit, cuts and lowers it.
void sp_ChineCastCut(Object& player);
void sp_ChineCastCutNow(Object& player);
void SetCoolTimeTakeover(Object& player);

// A player's attack start at a player: allowed, refused, or refused after
// asking the world manager for a guild war.
enum class BashVerdict { Allowed, Refused, RefusedAskWar };
BashVerdict BashStartVersusPlayer(Object& self, Object* target);

} // namespace enemy
