/*
 * Lets an object with triggers meet the players in its detection range and keeps watch on them
 * afterwards. The scan hands each found player to the meeting, which puts a mark in the player's
 * observer list, runs the triggers that hold at once and adds observers for those that wait. Later
 * events reach these observers through Offer, which answers kDrop once the object is no longer the
 * one that was met.
 */
#include "mob/NeighborhoodChecker.h"

#include "combat/NormalAttack.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ServerTick.h"
#include "mob/MobSpawn.h"
#include "player/PlayerObserver.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace NPCAction {

namespace {

// An object without spawn state yields 0 here and in RegistOf, so the comparison in Watched still
// works for it.
uint32_t RegenTickOf(Object& o) {
    const mob::MobSpawnState* st = mob::MobSpawnState::Of(o);
    return st != nullptr ? st->regenTick : 0;
}
uint32_t RegistOf(Object& o) {
    const mob::MobSpawnState* st = mob::MobSpawnState::Of(o);
    return st != nullptr ? st->registNumber : 0;
}

void Register(OrvelObjectClass::OrvelPlayer& player, Object& object, const Trigger* trigger) {
    normal_attack::registerObsersver(player, std::make_unique<Observer>(object, trigger));
}

} // namespace

Observer::Observer(Object& object, const Trigger* trigger)
    : handle_(uint16_t(object.so_OwnHandle())),
      object_(&object),
      regenTick_(RegenTickOf(object)),
      registNumber_(RegistOf(object)),
      trigger_(trigger),
      startTime_(ServerTick::Now()) {
    // Armed with the trigger's cycle (in ticks).
    const uint32_t cycle = trigger != nullptr && trigger->condition() != nullptr ? trigger->condition()->cycle() : 0;
    // With a cycle of 50 met at tick 1000, the timer is first due at 1050; without a condition the
    // cycle is 0.
    timer_.it_Next = startTime_ + cycle;
    timer_.it_Period = cycle;
}

// For handle 5 the meeting mark has key 5 and its trigger observers 0x10005. A 16-bit handle never
// reaches bit 16, so the two cannot collide.
int32_t Observer::Key() const { return trigger_ != nullptr ? int32_t(handle_) | kTriggerKeyBit : int32_t(handle_); }

// Handles and addresses are reused, so a matching pointer is not enough: the regen tick and regist
// number taken at the meeting must match as well.
Object* Observer::Watched() const {
    Object* o = g_OrvelObjectManager.som_GetObject(handle_);
    if (o == nullptr || o != object_ || !o->so_IsMarked() || o->so_GetMode() == 0 || o->so_GetMode() == 3) return nullptr;
    if (RegenTickOf(*o) != regenTick_ || RegistOf(*o) != registNumber_) return nullptr;
    return o;
}

uint32_t Observer::Offer(Object& player, int32_t code, int32_t a, int32_t b) {
    Object* object = Watched();
    if (code == PlayerObserver::kRangeCheck) {
        if (object == nullptr) return kDrop;
        const uint32_t range = DetectionRange(*object);
        // The square is taken in 64 bits, since a range of 65535 squared times a larger sum could
        // overflow. With range 300, a squared distance of 90000 stays and 90001 drops.
        return object->so_DistanceSquare(&player) > uint64_t(range) * range ? kDrop : 0;
    }
    if (trigger_ == nullptr) return object == nullptr ? kDrop : 0;
    if (object == nullptr || player.so_GetMode() == 0) return kDrop;
    NotifyContext c;
    c.object = object;
    c.player = &player;
    c.kind = code;
    c.value = a;
    c.extra = b;
    c.startTime = startTime_;
    c.timer = &timer_;
    // Nothing of this observer is touched after the trigger's actions ran.
    return trigger_->notify(c);
}

// The mark is registered before the triggers run, so a repeated scan returns at the observer test
// and does not fire them again.
void MeetPlayer(Object& object, const TriggerList& triggers, Object& player) {
    auto* p = CastToPlayer(&player);
    if (p == nullptr || player.so_GetMode() == 0 || player.so_GetMode() == 7) return;
    if (normal_attack::sp_HasObserver(*p, int32_t(uint16_t(object.so_OwnHandle())))) return;
    Register(*p, object, nullptr);
    for (const Trigger& t : triggers) {
        const ICondition* c = t.condition();
        // A trigger without a condition fires at every first meeting.
        if (c == nullptr || c->checkOnMeeting(object, player)) t.doActions(object, player);
        // An action may have ended the object (a "Die"), or cut the player.
        if (c != nullptr && c->needsObserving() && g_OrvelObjectManager.som_GetObject(player.so_OwnHandle()) == &player)
            Register(*p, object, &t);
    }
}

// Returning true lets the scan go on to the next object; the scanner itself is passed over.
bool NeighborhoodChecker::ali_Work(Object* scanner, Object* met, uint32_t) {
    if (scanner != nullptr && met != nullptr && met != scanner) MeetPlayer(*scanner, triggers_, *met);
    return true;
}

uint32_t DetectionRange(const Object& object) {
    const auto* mob = CastToOrvelMob(const_cast<Object*>(&object));
    const MobDataBox::MobEntry* e = mob != nullptr ? mob->sm_GetMobData() : nullptr;
    return e != nullptr && e->info != nullptr ? DataBoxField::U16(e->info->raw, MobInfoColumn::kSight) : 0;
}

void so_NeighborhoodCheck(Object& object) {
    const mob::MobSpawnState* st = mob::MobSpawnState::Of(object);
    if (st == nullptr || st->triggers == nullptr || object.so_GetMode() == 3 || !object.so_IsMarked()) return;
    const uint32_t range = DetectionRange(object);
    // A detection range of 0 sees nobody (a scan of range 0 would take the
    // whole view).
    if (range == 0) return;
    // The checker lives on the stack and refers to the trigger list, so both are needed just for
    // the length of this scan.
    NeighborhoodChecker checker(*st->triggers);
    object.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), object.so_GetLocation(), range, nullptr, &checker, false,
                                kNoObject);
}

void RemoveObserversOf(Object& player, uint16_t objectHandle) {
    auto* p = CastToPlayer(&player);
    if (p == nullptr) return;
    normal_attack::sp_RemoveObserverOfKey(*p, objectHandle);
    normal_attack::sp_RemoveObserverOfKey(*p, int32_t(objectHandle) | kTriggerKeyBit);
}

} // namespace NPCAction
