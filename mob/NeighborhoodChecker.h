#pragma once
// A monster, NPC or pet with triggers meets the players around it: each
// round its routine scans its detection range (the MobInfo sight) with a
// NeighborhoodChecker. A player met for the first time is marked (an
// observer of the object without trigger), the triggers whose condition
// holds at once run their actions, and the triggers that wait for an event
// become observers of the player. The player's routine drops the observers
// of an object that is gone or out of its detection range, so the meeting
// comes again only after the player left and came back.
#include <cstdint>

#include "combat/NormalAttackState.h"
#include "foundation/Timers.h"
#include "mob/MobTrigger.h"
#include "world/AxialListIterator.h"

namespace NPCAction {

// The observer keys: the meeting mark is the object's handle, the
// observers of its triggers the handle with bit 16.
constexpr int32_t kTriggerKeyBit = 0x10000;

// An observer {object, trigger or none, start time, interval timer} in the
// player's list. The object is held by handle and checked at every offer.
class Observer : public normal_attack::Observer {
public:
    Observer(Object& object, const Trigger* trigger);
    int32_t Key() const override;
    uint32_t Offer(Object& player, int32_t code, int32_t a, int32_t b) override;
    // The object while it is the same one that was met (not freed and
    // placed again), on a map and alive; else null.
    Object* Watched() const;
    const Trigger* trigger() const { return trigger_; }
    uint32_t startTime() const { return startTime_; }

private:
    uint16_t handle_;
    Object* object_;
    uint32_t regenTick_;
    uint32_t registNumber_;
    const Trigger* trigger_;
    uint32_t startTime_;
    IntervalTimer timer_;
};

class NeighborhoodChecker : public AxialListIterator {
public:
    explicit NeighborhoodChecker(const TriggerList& triggers) : triggers_(triggers) {}
    bool ali_Work(Object* scanner, Object* met, uint32_t distanceSquare) override;

private:
    const TriggerList& triggers_;
};

// The meeting of the object with one player (NeighborhoodChecker's work).
void MeetPlayer(Object& object, const TriggerList& triggers, Object& player);
// Routine step of monsters, NPCs and pets: the scan, when the object has
// triggers and is not a corpse.
void so_NeighborhoodCheck(Object& object);
// The object's detection range (its MobInfo sight); 0 for none.
uint32_t DetectionRange(const Object& object);
// Every observer of the object leaves the player's list.
void RemoveObserversOf(Object& player, uint16_t objectHandle);

} // namespace NPCAction
