/*
 * Builds condition and action objects from two script tables and keeps them in two lists, where
 * other code finds them by a number counted from 1. A condition can be asked at the moment of
 * meeting through checkOnMeeting, or later through notify, which answers an event with kAct,
 * kDrop, both or 0. An action then works on the object and the player it is given. Names of
 * states, skills and classes are resolved while loading, so a bad one is reported at startup and
 * not in play. The condition and action objects keep no changing state of their own: start time,
 * timer and event come with each call.
 */
#include "mob/NPCAction.h"

#include <cstring>
#include <filesystem>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/NormalAttack.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobPlayerState.h"
#include "mob/MobScriptHooks.h"
#include "mob/MobSpawn.h"
#include "mob/NPCConversation.h"
#include "player/CharClassManager.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "server/StartupLoad.h"
#include "social/SocialService.h"
#include "world/FieldMap.h"
#include "world/ActRequests.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/ServerMove.h"

namespace NPCAction {

namespace {

constexpr const char* kStop = "ZoneServer::zs_start_old";

// Owns every condition and action. The plain pointers handed out by Condition and Action stay
// valid only until the list is cleared or loaded again.
struct Managers {
    std::vector<std::unique_ptr<ICondition>> conditions;
    std::vector<std::unique_ptr<IAction>> actions;
};

// The lists are built on the first call, so they do not depend on the order in which global
// objects are constructed.
Managers& TheManagers() {
    static Managers m;
    return m;
}

// Modes 0 and 3 both count as not alive, and so does a null object.
bool Alive(const Object* o) { return o != nullptr && o->so_GetMode() != 0 && o->so_GetMode() != 3; }

// Null when the object is not a player or has no state, so callers must test the result.
const PlayerState* StateOf(Object& player) {
    auto* p = CastToPlayer(&player);
    return p != nullptr ? PlayerState::Of(*p) : nullptr;
}

// The time window of "None": no delay and no duration act at once.
uint32_t NoneTiming(uint32_t elapsed, uint32_t delay, uint32_t duration) {
    // Without any times the condition acts and ends on the first call.
    if (delay == 0 && duration == 0) return kAct | kDrop;
    if (elapsed < delay) return 0;
    // A delay not below the duration leaves no window, so the late act is still given: delay 100
    // with duration 0 acts at the first call from tick 100 on. With delay 20 and duration 50, a
    // first call at 60 only drops.
    if (elapsed > duration) return delay >= duration ? kAct | kDrop : kDrop;
    return kAct | kDrop;
}

// The window of the event conditions: every event advances it (so the
// observer goes once its duration is past), only a matching one acts.
uint32_t EventTiming(uint32_t elapsed, uint32_t delay, uint32_t duration, bool match) {
    // Without times there is no end: every match acts and nothing drops the condition.
    if (delay == 0 && duration == 0) return match ? kAct : 0;
    if (elapsed < delay) return 0;
    // Only a real window can run out. With delay 20 and duration 50, any event at 51 drops it;
    // with delay 50 and duration 0, matches from 50 on keep acting.
    if (elapsed > duration && delay < duration) return kDrop;
    return match ? kAct : 0;
}

// Counted in ticks from the context's start time, which is why the conditions convert their
// milliseconds in the constructor.
uint32_t Elapsed(const NotifyContext& c) { return ServerTick::Now() - c.startTime; }

// Base of the conditions that wait for one kind of event with one value. A subclass supplies both
// through Window; by default the meeting itself never satisfies it.
class TimedCondition : public ICondition {
public:
    TimedCondition(uint32_t delayMs, uint32_t durationMs) : delay_(MsToTicks(delayMs)), duration_(MsToTicks(durationMs)) {}
    bool needsObserving() const override { return true; }
    bool checkOnMeeting(Object&, Object&) const override { return false; }

protected:
    uint32_t Window(const NotifyContext& c, int32_t kind, int32_t value) const {
        // Without both sides nothing could be acted on, so the condition is given up.
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        // An event of another kind or value is passed on as a mismatch rather than ignored, so
        // that it can still end an expired window.
        return EventTiming(Elapsed(c), delay_, duration_, c.kind == kind && c.value == value);
    }
    uint32_t delay_, duration_;
};

// With no times it holds at the meeting and needs no observing; with either time set it fails the
// meeting and waits for time events instead.
class NoneCondition : public ICondition {
public:
    NoneCondition(uint32_t delayMs, uint32_t durationMs) : delay_(MsToTicks(delayMs)), duration_(MsToTicks(durationMs)) {}
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        // Other events must not count here, or the action would be triggered by whatever happened
        // first after the delay.
        if (c.kind != kEventTime) return 0;
        return NoneTiming(Elapsed(c), delay_, duration_);
    }
    bool needsObserving() const override { return delay_ != 0 || duration_ != 0; }
    bool checkOnMeeting(Object&, Object&) const override { return delay_ == 0 && duration_ == 0; }

private:
    uint32_t delay_, duration_;
};

// Can be met in two ways: the state is already active on the player at the meeting, or an event
// reports it later inside the time window.
class ABStateCondition : public TimedCondition {
public:
    ABStateCondition(uint16_t index, uint32_t delayMs, uint32_t durationMs)
        : TimedCondition(delayMs, durationMs), index_(index) {}
    uint32_t notify(const NotifyContext& c) const override { return Window(c, kEventAbstate, index_); }
    bool checkOnMeeting(Object&, Object& player) const override {
        return abstate::ObjectOps::Of(player).so_IsAbstateActive(player, index_);
    }

private:
    uint16_t index_;
};

// Met only by an event, since a skill use is a moment and cannot be looked up at the meeting.
class SkillCondition : public TimedCondition {
public:
    SkillCondition(uint16_t skill, uint32_t delayMs, uint32_t durationMs)
        : TimedCondition(delayMs, durationMs), skill_(skill) {}
    uint32_t notify(const NotifyContext& c) const override { return Window(c, kEventSkill, skill_); }

private:
    uint16_t skill_;
};

class EmotionCondition : public TimedCondition {
public:
    EmotionCondition(uint8_t emotion, uint32_t delayMs, uint32_t durationMs)
        : TimedCondition(delayMs, durationMs), emotion_(emotion) {}
    uint32_t notify(const NotifyContext& c) const override { return Window(c, kEventEmotion, emotion_); }

private:
    uint8_t emotion_;
};

// Judged once, at the meeting, from the player's level; a later event only drops it.
class LvGapCondition : public ICondition {
public:
    LvGapCondition(uint8_t low, uint8_t high) : low_(low), high_(high) {}
    uint32_t notify(const NotifyContext&) const override { return kDrop; }
    bool needsObserving() const override { return false; }
    bool checkOnMeeting(Object&, Object& player) const override {
        const PlayerState* s = StateOf(player);
        if (s == nullptr) return false;
        const uint8_t level = s->Level();
        // Both limits are included. An upper limit below the lower one means no upper limit: 20
        // and 30 accept levels 20 to 30, while 20 and 0 accept 20 and above.
        return level >= low_ && (high_ < low_ || level <= high_);
    }

private:
    uint8_t low_, high_;
};

class ClassCondition : public ICondition {
public:
    explicit ClassCondition(uint8_t id) : id_(id) {}
    uint32_t notify(const NotifyContext&) const override { return kDrop; }
    bool needsObserving() const override { return false; }
    bool checkOnMeeting(Object&, Object& player) const override {
        const PlayerState* s = StateOf(player);
        if (s == nullptr) return false;
        const uint8_t mine = s->ClassId();
        // The named class passes directly; otherwise the player's own class is asked whether the
        // named one is an earlier class of it.
        return mine == id_ || g_CharClassManager.ccm_GetClass(mine).cc_IsEarlierClass(id_);
    }

private:
    uint8_t id_;
};

// Has no time window: events other than a death leave it waiting, however long that takes.
class DeadCondition : public ICondition {
public:
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        return c.kind == kEventDied ? kAct : 0;
    }
    bool needsObserving() const override { return true; }
    bool checkOnMeeting(Object&, Object&) const override { return false; }
};

// The tournament team of a player on his map's match: 0, 1; 100 neither.
int32_t TournamentTeam(Object& player) {
    // The cast gives null when the player's map is not a FieldMap, and that null is passed on as
    // the map.
    return SocialService::Get().gt_GetTeamIndex(dynamic_cast<FieldMap*>(player.so_GetFieldMap()), player);
}

class GT_TeamCondition : public ICondition {
public:
    explicit GT_TeamCondition(int32_t team) : team_(team) {}
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        return c.kind == kEventTime && TournamentTeam(*c.player) == team_ ? kAct : 0;
    }
    bool needsObserving() const override { return false; }
    bool checkOnMeeting(Object&, Object& player) const override { return TournamentTeam(player) == team_; }

private:
    int32_t team_;
};

// The master rule of "DmgAbsorb" and "CheckCycleParty".
uint32_t MasterRule(Object& object, Object& player) {
    // The object must have a master and that master must be a player; otherwise the answer is
    // kDrop, as it is when either player's state is missing.
    auto* mobile = CastToMobileObject(&object);
    Object* master = mobile != nullptr ? mobile->smo_GetMaster() : nullptr;
    if (master == nullptr || CastToPlayer(master) == nullptr) return kDrop;
    // The master himself passes before any party is looked at, so he needs neither a party nor a
    // raid.
    if (master == &player) return kAct;
    const PlayerState* m = StateOf(*master);
    const PlayerState* p = StateOf(player);
    if (m == nullptr || p == nullptr) return kDrop;
    if (m->partyNo == PlayerState::kNoParty) {
        // The raid counts only for a master without a party. One with neither is turned away here,
        // because two players without a raid hold the same kNoParty value and would otherwise
        // match.
        if (m->raidNo == PlayerState::kNoParty) return 0;
        return p->raidNo == m->raidNo ? kAct : 0;
    }
    // The master's party number is a real one at this point, so a player without a party cannot
    // match it. The answer 0 keeps the condition, as the player may join later.
    return p->partyNo == m->partyNo ? kAct : 0;
}

class DamageApplyCondition : public ICondition {
public:
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        return c.kind == kEventDamageAbsorb ? MasterRule(*c.object, *c.player) : 0;
    }
    bool needsObserving() const override { return true; }
    bool checkOnMeeting(Object&, Object&) const override { return false; }
};

// Applies the master rule once per due cycle. The period is only handed out through cycle(); the
// timer that measures it arrives in the context.
class CheckCyclePartyCondition : public ICondition {
public:
    explicit CheckCyclePartyCondition(uint32_t cycle) : cycle_(cycle) {}
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        // A party tick without a timer, or before the timer is due, changes nothing.
        if (c.kind != kEventPartyTick || c.timer == nullptr || !c.timer->it_IsDue()) return 0;
        return MasterRule(*c.object, *c.player);
    }
    bool needsObserving() const override { return true; }
    uint32_t cycle() const override { return cycle_; }
    bool checkOnMeeting(Object&, Object&) const override { return false; }

private:
    uint32_t cycle_;
};

class AttackMobCondition : public ICondition {
public:
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        // The event value is wider than a handle, so both sides are cut to 16 bits before they are
        // compared.
        return c.kind == kEventAttackMob && uint16_t(c.value) == uint16_t(c.object->so_OwnHandle()) ? kAct : 0;
    }
    bool needsObserving() const override { return true; }
    bool checkOnMeeting(Object&, Object&) const override { return false; }
};

// Judges the distance after each move: act inside the inner radius, wait between the two, drop
// beyond the outer one.
class LocationCondition : public ICondition {
public:
    LocationCondition(uint32_t inner, uint32_t outer) : inner_(inner), outer_(outer) {}
    uint32_t notify(const NotifyContext& c) const override {
        if (c.object == nullptr || c.player == nullptr) return kDrop;
        if (c.kind != kEventMoved) return 0;
        // Another map or layer is farther than any radius.
        if (c.object->so_DistanceSquare(c.player) >= 999999999u) return kDrop;
        const int32_t dx = c.player->so_GetLocationX() - c.object->so_GetLocationX();
        const int32_t dy = c.player->so_GetLocationY() - c.object->so_GetLocationY();
        // The offsets are safe to use only after the distance test above, since coordinates on
        // different maps cannot be compared.
        return LocationRule(g_DirectDistanceTable.ddt_Distance(dx, dy), inner_, outer_);
    }
    bool needsObserving() const override { return true; }
    bool checkOnMeeting(Object&, Object&) const override { return false; }

private:
    uint32_t inner_, outer_;
};

// --- actions ---

class DispelAction : public IAction {
public:
    explicit DispelAction(uint16_t index) : index_(index) {}
    void act(Object&, Object& player) const override {
        abstate::ObjectOps::Of(player).so_AbnormalState_Reset(player, index_);
    }

private:
    uint16_t index_;
};

// "Link": the conversation opens only as a click would open it.
class InteractAction : public IAction {
public:
    void act(Object& object, Object& player) const override {
        if (CastToPlayer(&player) == nullptr || !NPCConversation::sp_CanReach(player, object)) return;
        NPCConversation::InteractWithNPC(player, object);
    }
};

class EmotionlAction : public IAction {
public:
    explicit EmotionlAction(uint8_t emotion) : emotion_(emotion) {}
    void act(Object&, Object& player) const override {
        auto* p = CastToPlayer(&player);
        if (p == nullptr) return;
        // The player is halted first, so the emotion is played at the place where he stands.
        p->so_mobile_StopHere();
        ActRequests::sp_DoEmotion(*p, uint16_t(p->so_OwnHandle()), emotion_);
    }

private:
    uint8_t emotion_;
};

class AbStateAction : public IAction {
public:
    // A strength of 0 is raised to 1.
    AbStateAction(uint16_t index, uint32_t strength) : index_(index), strength_(strength < 1 ? 1 : strength) {}
    void act(Object& object, Object& player) const override {
        abstate::ObjectOps::Of(player).so_AbnormalState_SetDefault(player, &object, index_, strength_, true);
    }

private:
    uint16_t index_;
    uint32_t strength_;
};

class SkillAction : public IAction {
public:
    explicit SkillAction(uint16_t skill) : skill_(skill) {}
    void act(Object& object, Object& player) const override {
        const SkillDataIndex* row = g_SkillDataBox.sdb_FindSkill(skill_);
        // An object that has died or gone since the condition was met no longer casts.
        if (row == nullptr || !Alive(&object)) return;
        // Target type 1 aims the skill at the casting object itself; every other type aims it at
        // the player. The location passed on belongs to the chosen target.
        Object& target = row->sdi_TargetType() == 1 ? object : player;
        combat::ObjectOps::Of(object).smo_SkillBash_Casting(object, row, &target, target.so_GetLocation(), -1);
    }

private:
    uint16_t skill_;
};

// "Notice": the object talks to the player.
class NoticeAction : public IAction {
public:
    explicit NoticeAction(std::string text) : text_(std::move(text)) {}
    // The object's line (8/2) to that player alone.
    void act(Object& object, Object& player) const override {
        auto* speaker = CastToMobileObject(&object);
        if (speaker == nullptr || CastToPlayer(&player) == nullptr) return;
        // The length is sent as one byte, so a text of 300 bytes is cut to its first 255.
        const size_t n = text_.size() < 255 ? text_.size() : 255;
        ActRequests::so_Chat(*speaker, uint16_t(player.so_OwnHandle()), text_.c_str(), uint8_t(n), 0);
    }

private:
    std::string text_;
};

// The tournament state value of a player: his field state's kind (0 or 1
// for a normal participant, more for an observer).
uint8_t TournamentState(Object& player) {
    const FieldStateRecord* state = player.so_GetFieldState();
    // A player without a field state counts as 0 and so passes the observer tests of the actions
    // below.
    return state != nullptr ? state->subLayer : 0;
}

class DieAction : public IAction {
public:
    void act(Object& object, Object& player) const override {
        // Mode 3 is refused so that the object is not killed twice, and an observer's approach has
        // no effect.
        if (object.so_GetMode() == 3 || TournamentState(player) > 1) return;
        // The object's maximum HP is passed as the amount, whatever HP it has left.
        combat::ObjectOps::Of(object).so_KilledBy(object, &player, int32_t(object.so_GetMaxHP()), 1000, 1);
    }
};

// The tournament item effect the object gives the player.
class GTItemAction : public IAction {
public:
    void act(Object& object, Object& player) const override {
        if (object.so_GetMode() == 3 || TournamentState(player) > 1) return;
        auto* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap());
        // Teams are 0 and 1, so the value 100 for neither team stops here.
        if (TournamentTeam(player) > 1) return;
        SocialService::Get().gt_CreateItemEffect(map, object, player, 0);
    }
};

// Packet 9/73: the object took the player's absorbed damage.
struct DamageAbsorbShown {
    uint16_t command;
    uint16_t player;
    uint16_t object;
    uint8_t flags;
    uint32_t hp;
    uint16_t hitNumber;
    uint16_t one;
} __attribute__((packed));
// The fields add up to 2+2+2+1+4+2+2 = 15 bytes. Without packing, padding would follow the single
// flags byte and shift the HP.
static_assert(sizeof(DamageAbsorbShown) == 15);

// Lets the object take the player's pending damage, in full or up to its remaining HP, and then
// shows the result to those in view. It changes the pending value in place through a reference, so
// it has to run while the hit is still being settled.
class DamageAbsorbAction : public IAction {
public:
    void act(Object& object, Object& player) const override {
        auto* p = CastToPlayer(&player);
        auto* mobile = CastToMobileObject(&object);
        if (p == nullptr || mobile == nullptr || !Alive(&object) || !Alive(&player)) return;
        // The store is the damage of the hit being offered (event 5); its
        // limit that damage, its flag the no-hit-result flag.
        int32_t& store = normal_attack::sp_PendingDamage(*p);
        // Nothing is pending, for example because another object has already absorbed the whole
        // hit.
        if (store < 1) return;
        const int32_t limit = store;
        const int32_t margin = object.so_GetHP();
        // The object survives only when the damage is below its HP. With 30 damage against 100 HP
        // it loses 30, and the store becomes 0 with the flag set.
        if (store < margin) {
            combat::ObjectOps::Of(object).so_DamagedBy(object, &object, store, 1000, 1);
            store = 0;
            p->smo_SetStateBit7(true);
        } else {
            // With 80 damage against 50 HP the object dies and 30 stays in the store for the
            // player, with the flag cleared. Damage equal to its HP also kills it and leaves 0.
            combat::ObjectOps::Of(object).so_KilledBy(object, &object, margin, 1000, 1);
            const int32_t rest = store - margin;
            // Guards against an object whose HP is 0 or less: the rest would not be smaller than
            // the hit, so the store is left as it was.
            if (rest < limit) {
                store = rest;
                p->smo_SetStateBit7(false);
            }
        }
        PacketBuilder<32> out;
        auto* shown = out.pp_Layout<DamageAbsorbShown>({DEPT_BAT, 73});
        if (shown == nullptr) return;
        shown->player = uint16_t(player.so_OwnHandle());
        shown->object = uint16_t(object.so_OwnHandle());
        shown->flags = 0;
        // Read after the damage was applied, and held at 0 because the field is unsigned.
        shown->hp = uint32_t(object.so_GetHP() < 0 ? 0 : object.so_GetHP());
        shown->hitNumber = mobile->smo_NextPointSequence();
        shown->one = 1;
        ObjectBroadcast_InView(object, out, sizeof *shown, false);
    }
};

// The push value a player gives "Ball" (kept in the monster subsystem's
// record of the player; 0 until something sets it).
uint16_t PushOf(Object& player) {
    const MobPlayerState* s = MobPlayerState::Of(player);
    // The 0 for a missing record makes the ball action do nothing.
    return s != nullptr ? s->pushValue : 0;
}

// Only a straight way inside the map and free of move blocks, every 4 units.
bool StraightAndFree(const FieldMapBase* map, const LocationRecord& a, const LocationRecord& b) {
    if (map == nullptr || !map->fm_IsInside(b.x, b.y)) return false;
    // 64 bits keep the products of offset and step number below from overflowing.
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    // Rounds the longer axis up to steps of at most 4 units. Offsets of 10 and 3 give 13 / 4 = 3
    // steps, with x tested at 3, 6 and 10.
    const int64_t steps = (std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) + 3) / 4;
    // The start is not tested, but the last step is exactly the goal. A goal equal to the start
    // has no steps and counts as free.
    for (int64_t i = 1; i <= steps; ++i) {
        const int32_t x = int32_t(a.x + dx * i / steps), y = int32_t(a.y + dy * i / steps);
        if (!map->fm_IsInside(x, y) || MoveBlocks_IsMoveBlocked(map, x, y)) return false;
    }
    return true;
}

// Pushes the object away from the player, over a distance and at times in a direction that depend
// on chance. The player's push value drives distance, chance and the value given to the move.
class BallAction : public IAction {
public:
    void act(Object& object, Object& player) const override {
        auto* mobile = CastToMobileObject(&object);
        if (mobile == nullptr || !Alive(&object) || player.so_GetMode() == 0) return;
        // An object in move state 3 or in the middle of a cast is left alone; 0xFFFF means that no
        // skill is being cast.
        if (mobile->so_GetMoveState() == 3 || combat::ObjectOps::Of(object).smo_CastingSkill(object) != 0xFFFF) return;
        const uint32_t push = PushOf(player);
        if (push == 0) return;
        // Half the push plus a random part: with a push of 200, a draw of 0 gives 100 and a draw
        // of 50 gives 200.
        const uint32_t distance = push * (g_RandomTable.rt_Random(100) + 50) / 100;
        int direction;
        const int32_t dx = object.so_GetLocationX() - player.so_GetLocationX();
        const int32_t dy = object.so_GetLocationY() - player.so_GetLocationY();
        // The push is also the chance of a stray direction, so a harder push goes astray more
        // often.
        if (mob::g_PerMilleDraw() < push)
            direction = int(g_RandomTable.rt_Random(360)) / 2;
        else if (dx == 0 && dy == 0)
            direction = 0; // upwards in y
        else
            direction = g_DirectDistanceTable.ddt_Direction(dx, dy);
        DirectDistancePoint to{object.so_GetLocationX(), object.so_GetLocationY()};
        g_DirectDistanceTable.ddt_Advance(direction, int32_t(distance), to);
        const LocationRecord goal{to.x, to.y};
        // A blocked way cancels the whole push; it is not shortened to the last free point.
        if (!StraightAndFree(object.so_GetFieldMap(), *object.so_GetLocation(), goal)) return;
        mobile->so_ReinforceMove(goal, int32_t(2 * push), 0, nullptr);
    }
};

class RestoreRateAction : public IAction {
public:
    RestoreRateAction(bool hp, uint32_t perMille) : hp_(hp), perMille_(perMille) {}
    void act(Object& object, Object& player) const override {
        abstate::ObjectOps& ops = abstate::ObjectOps::Of(player);
        if (hp_)
            ops.so_mobile_HPHealOverTime(player, &object, Part(player.so_GetMaxHP()), abstate::kAbstateCount);
        ops.so_mobile_SPHealOverTime(player, &object, Part(player.so_GetMaxSP()));
    }

private:
    int32_t Part(uint32_t max) const {
        // Multiplied in 64 bits before dividing: 250 per mille of 8000 gives 2000, while 5,000,000
        // times 1000 would already overflow 32 bits.
        const uint64_t v = uint64_t(max) * perMille_ / 1000;
        // The heal calls take a signed amount, so a larger one is held at the maximum.
        return v > INT32_MAX ? INT32_MAX : int32_t(v);
    }
    bool hp_;
    uint32_t perMille_;
};

// "CallLua": only the function the object's own script names for the hook
// "NPCAction", on that script.
class CallLuaAction : public IAction {
public:
    void act(Object& object, Object& player) const override {
        LuaScriptArgument::LuaArgumentNPCAction argument(object.so_GetFieldMap(), &object, &player);
        object.so_AIScriptEvent(AIScriptBinding::NPCAction, argument);
    }
};

uint16_t AbstateIndex(const std::string& name, const char* text) {
    const int32_t id = AbnormalStateDictionary::AbStateNameTrie().bt_Find(name.c_str());
    // The range is checked before the cast, since cutting an unknown or too large number to 16
    // bits could turn it into a valid state.
    if (id < 0 || id >= int32_t(abstate::kAbstateCount)) startup::Stop(text, name.c_str(), kStop);
    return uint16_t(id);
}

// The name lookup gives a negative number for an unknown name; any other result still has to go
// through IDOf to become the skill's id.
uint16_t SkillId(const std::string& name, const char* text) {
    const int32_t v = SkillDataBoxNames::SkillNameTrie().bt_Find(name.c_str());
    if (v < 0) startup::Stop(text, name.c_str(), kStop);
    return SkillDataBoxNames::IDOf(v);
}

// The condition of a word with its timing (Term gives its own).
std::unique_ptr<ICondition> Make(const std::string& word, const std::string& argument, int32_t a, int32_t b,
                                 uint32_t delay, uint32_t duration) {
    if (word == "AbState")
        return std::make_unique<ABStateCondition>(AbstateIndex(argument, "CondGen_OptionReader : Invalid ABState"),
                                                  delay, duration);
    if (word == "LvGap") return std::make_unique<LvGapCondition>(uint8_t(a), uint8_t(b));
    if (word == "Class") {
        // Only the first 16 characters of the argument are compared with the class names.
        const uint8_t id = ClassFromName(argument.substr(0, 16));
        // Class ids count from 1, which leaves 0 free to mean no such class.
        if (id == 0) startup::Stop("CondGen_OptionReader : Invalid Class Name", argument.c_str(), kStop);
        return std::make_unique<ClassCondition>(id);
    }
    if (word == "Skill")
        return std::make_unique<SkillCondition>(SkillId(argument, "CondGen_OptionReader : Invalid Skill"), delay,
                                                duration);
    if (word == "Die") return std::make_unique<DeadCondition>();
    if (word == "Emotion") return std::make_unique<EmotionCondition>(uint8_t(a), delay, duration);
    if (word == "Default" || word == "None") return std::make_unique<NoneCondition>(delay, duration);
    if (word == "GTITeam") return std::make_unique<GT_TeamCondition>(a);
    if (word == "DmgAbsorb") return std::make_unique<DamageApplyCondition>();
    if (word == "CheckCycleParty") return std::make_unique<CheckCyclePartyCondition>(uint32_t(a));
    if (word == "AttackMob") return std::make_unique<AttackMobCondition>();
    if (word == "Location") return std::make_unique<LocationCondition>(uint32_t(a), uint32_t(b));
    // An unknown word is reported but still yields a condition. Leaving the row out would move
    // every later condition to another number.
    g_Assert.ac_AssertFail("CondGen_OptionReader::createCondition_ : Unsupported Condition", word.c_str());
    return std::make_unique<NoneCondition>(delay, duration);
}

bool LoadDocument(OrvelScript& doc, const char* path, bool* present) {
    // With an error code the existence test reports a failure as not present and does not throw.
    std::error_code ec;
    *present = std::filesystem::exists(path, ec);
    // A file that is not there counts as success and the caller ends with an empty list; one that
    // exists must be readable.
    return !*present || doc.ss_ReadFile(path);
}

} // namespace

uint32_t LocationRule(uint32_t distance, uint32_t inner, uint32_t outer) {
    // Each border belongs to the nearer zone. With radii 100 and 300, distance 100 acts, 300 still
    // waits and 301 drops.
    if (distance <= inner) return kAct;
    if (distance <= outer) return 0;
    return kDrop;
}

uint8_t ClassFromName(const std::string& name) {
    for (int c = 0; c < CharClassManager::kClasses; ++c) {
        std::string n = CharClassManager::kParamFiles[c];
        // Cuts 5 characters from the front and 6 from the end, so a name built like
        // "ParamAbcServer" leaves "Abc".
        n = n.substr(5, n.size() - 5 - 6); // "Param" ... "Server"
        if (n == name) return uint8_t(c + 1);
    }
    return 0;
}

// A bare row's A and B are the delay and duration of the timed words; "Term"
// wraps its inner word and gives it the outer A and B as delay and duration.
std::unique_ptr<ICondition> createCondition_(const ConditionRow& row) {
    // The inner word keeps its own A and B, so "Term" is the way to give times to a word such as
    // "Emotion", whose A is already the emotion number.
    if (row.word == "Term")
        return Make(row.innerWord, row.innerArgument, row.innerA, row.innerB, uint32_t(row.a), uint32_t(row.b));
    // For the remaining words A and B are arguments, such as levels or radii, and must not be read
    // as times, so they get zero for both.
    const bool timed = row.word == "AbState" || row.word == "Skill" || row.word == "None" || row.word == "Default";
    return Make(row.word, row.argument, row.a, row.b, timed ? uint32_t(row.a) : 0, timed ? uint32_t(row.b) : 0);
}

std::unique_ptr<IAction> createAction_(const ActionRow& row) {
    const std::string& w = row.word;
    if (w == "Dispell")
        return std::make_unique<DispelAction>(AbstateIndex(row.argument, "ActionGen_OptionReader-Dispell : Invalid ABState"));
    if (w == "Link") return std::make_unique<InteractAction>();
    // Only the low byte is kept, as an emotion number is 8 bits wide.
    if (w == "Emotion") return std::make_unique<EmotionlAction>(uint8_t(row.value & 0xFF));
    if (w == "AbState")
        return std::make_unique<AbStateAction>(
            AbstateIndex(row.argument, "ActionGen_OptionReader-Abstate : Invalid ABState"), uint32_t(row.value));
    if (w == "Skill") {
        const uint16_t id = SkillId(row.argument, "ActionGen_OptionReader : Invalid Skill");
        // The name may be known while the skill has no data row. Checking here reports it at
        // startup; the action itself would just do nothing.
        if (g_SkillDataBox.sdb_FindSkill(id) == nullptr)
            startup::Stop("SkillAction::SkillAction : Invalid skill index", id, kStop);
        return std::make_unique<SkillAction>(id);
    }
    if (w == "Notice") return std::make_unique<NoticeAction>(row.argument);
    if (w == "Die") return std::make_unique<DieAction>();
    if (w == "GTIEffect") return std::make_unique<GTItemAction>();
    if (w == "DmgAbsorb") return std::make_unique<DamageAbsorbAction>();
    if (w == "Ball") return std::make_unique<BallAction>();
    // Any other argument falls through to the unsupported-action stop below.
    if (w == "RestoreRate" && (row.argument == "HP" || row.argument == "SP"))
        return std::make_unique<RestoreRateAction>(row.argument == "HP", uint32_t(row.value));
    if (w == "CallLua") return std::make_unique<CallLuaAction>();
    // Unlike an unknown condition, an unknown action has no replacement, so Stop must not return
    // here.
    startup::Stop("ActionGen_OptionReader : Unsupported Action", w.c_str(), kStop);
}

uint32_t ConditionCount() { return uint32_t(TheManagers().conditions.size()); }
uint32_t ActionCount() { return uint32_t(TheManagers().actions.size()); }
// Numbers start at 1, so 0 and a number past the end both give null.
const ICondition* Condition(uint32_t n) {
    return n >= 1 && n <= ConditionCount() ? TheManagers().conditions[n - 1].get() : nullptr;
}
const IAction* Action(uint32_t n) { return n >= 1 && n <= ActionCount() ? TheManagers().actions[n - 1].get() : nullptr; }
// Destroys the objects, so no pointer obtained from Condition or Action may be used afterwards.
void ClearManagers() {
    TheManagers().conditions.clear();
    TheManagers().actions.clear();
}

} // namespace NPCAction

namespace {

std::string ActionText(const ORTable& t, uint32_t r, int c) { return startup::TextString(t, r, c); }
int32_t Number(const ORTable& t, uint32_t r, int c) {
    int64_t v = 0;
    startup::TextNumber(t, r, c, &v);
    return int32_t(v);
}

} // namespace

// Clears the old conditions before reading, so a failed read leaves the list empty rather than
// stale. State, skill and class names must be loaded earlier, because each row is resolved here.
bool NPCAction_LoadConditions(const char* path) {
    FUNCTION_TRACE("NPCAction_LoadConditions");
    auto& list = NPCAction::TheManagers().conditions;
    list.clear();
    OrvelScript doc;
    bool present = false;
    if (!NPCAction::LoadDocument(doc, path, &present)) return false;
    // A missing file or table leaves the pointer null; the loop is then skipped and the load still
    // succeeds.
    const ORTable* t = present ? doc.ss_FindTable("NPCCondition") : nullptr;
    for (uint32_t r = 0; t != nullptr && r < t->records.size(); ++r) {
        NPCAction::ConditionRow row;
        // Reading starts at column 1. Columns 1 to 4 describe the outer word and 5 to 8 the word
        // that "Term" wraps.
        row.word = ActionText(*t, r, 1);
        row.argument = ActionText(*t, r, 2);
        row.a = Number(*t, r, 3);
        row.b = Number(*t, r, 4);
        row.innerWord = ActionText(*t, r, 5);
        row.innerArgument = ActionText(*t, r, 6);
        row.innerA = Number(*t, r, 7);
        row.innerB = Number(*t, r, 8);
        // Row order fixes the numbers: row 0 becomes condition 1.
        list.push_back(NPCAction::createCondition_(row));
    }
    return true;
}

// Works as the condition load does, with the same empty list after a failure. The skill data must
// be loaded before it, since a skill action is checked against its data row.
bool NPCAction_LoadActions(const char* path) {
    FUNCTION_TRACE("NPCAction_LoadActions");
    auto& list = NPCAction::TheManagers().actions;
    list.clear();
    OrvelScript doc;
    bool present = false;
    if (!NPCAction::LoadDocument(doc, path, &present)) return false;
    const ORTable* t = present ? doc.ss_FindTable("NPCAction") : nullptr;
    for (uint32_t r = 0; t != nullptr && r < t->records.size(); ++r) {
        NPCAction::ActionRow row;
        row.word = ActionText(*t, r, 1);
        row.argument = ActionText(*t, r, 2);
        row.value = Number(*t, r, 3);
        // Every row adds exactly one action, so row r is found again as number r + 1.
        list.push_back(NPCAction::createAction_(row));
    }
    return true;
}
