#pragma once
// Death bookkeeping: battle statistics, the player-kill rating, the revive
// wait, and what each kind does when it dies.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}
class FieldMap;

// One object's battle statistics. The counters are kept in 64 bits and
// saturate, so no run of kills or damage wraps them.
struct BattleStatRecord {
    static constexpr int64_t kRatingFloor = 1000;
    int64_t killPoints = 0;
    int64_t damageDealt = 0;
    int64_t hitsTaken = 0;
    int64_t penalty = 0;
    int64_t deaths = 0;
    int64_t kills = 0;
    int64_t skills = 0;  // casts that reached their end
    int64_t rating = kRatingFloor;
};

namespace death {

using Object = OrvelObjectClass::OrvelObject;

// Bits of the mobile object's dead flag.
constexpr uint8_t kDead = 0x01;
constexpr uint8_t kDeathHandled = 0x08;

// Index of the rest bonus (kept over every death with its time) and of the
// state kept over a player's death with its charges.
constexpr uint16_t kKeptByTime = 345;
constexpr uint16_t kKeptByCount = 295;


// The attacker's "MobAttack" AI function after a swing or a skill blast;
// nothing without a script or that name. The caller must find its objects
// again afterwards: the script may free them.
void so_RaiseMobAttack(Object& attacker);
// The death (with its killer) to the films of the map: sim_ObjectDead.
void RaiseObjectDead(FieldMap& map, Object& dead, Object& killer);

// The kingdom quest's record of a player inside one, else the shared one.
BattleStatRecord& so_GetBattleStat(Object& o);
BattleStatRecord& SharedBattleStat();

// The points a kill moves from victim to killer: with r = min / (A + B),
// 1 - r when the victim is rated at least the killer, else 2 r², x 1000.
int64_t PvPRatingMove(int64_t victim, int64_t killer);
// Applies a player kill: deaths, kills and both ratings (the victim never
// below the floor).
void bs_PlayerKill(BattleStatRecord& victim, BattleStatRecord& killer);

// The earliest revive tick after a wait of s seconds.
uint32_t EarliestReviveTick(uint32_t now, int32_t seconds);

// Marks the death handled; false when it already was.
bool FirstDeath(Object& self);
// What every mobile object does at death (mode, HP, states, targets, the
// killer's statistics).
void CommonKilledBy(Object& self, Object* killer, int32_t damage);
void MobKilledBy(Object& self, Object* killer, int32_t damage, int32_t aggroRate, int drop);
void PlayerKilledBy(Object& self, Object* killer, int32_t damage);
void MoverKilledBy(Object& self, Object* killer, int32_t damage);

// Every player in sight whose target is the object is told its points.

} // namespace death
