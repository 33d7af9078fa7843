#pragma once
// The events a player offers to the observers in his list (the NPC-action
// triggers of the monsters, NPCs and pets that met him; the list itself is
// the normal attack's, reached through combat::ObjectOps):
// 0 time (every routine), 1 died, 2 a skill ended (skill id), 3 a state
// reached him (state index), 4 an emotion (its number), 5 damage absorbed,
// 6 party tick (every routine), 7 his position changed, 8 he hit a monster
// (its handle). An observer answering with bit 1 leaves the list.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace PlayerObserver {

enum Event : int32_t {
    kTime = 0,
    kDied = 1,
    kSkillEnded = 2,
    kAbstate = 3,
    kEmotion = 4,
    kDamageAbsorbed = 5,
    kPartyTick = 6,
    kMoved = 7,
    kHitMob = 8,
};
// Offered by the routine before the party tick: an observer whose object is
// gone or farther than its detection range answers with bit 1.
constexpr int32_t kRangeCheck = -1;

// Offers the event; nothing for objects that are not players. An event
// raised while observers are being offered one waits until they are done.
void Notify(OrvelObjectClass::OrvelObject& player, int32_t kind, int32_t value, int32_t extra);
// The routine's step: the time event, the watched objects gone or out of
// range dropped, then the party tick.
void sp_ObserverRoutine(OrvelObjectClass::OrvelObject& player);

} // namespace PlayerObserver
