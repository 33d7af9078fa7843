/*
 * Runs the actors' hooks over an object's live states and folds their answers into one result.
 * Most walks hand the same damage, attack, cost or time from one state to the next by reference,
 * so the order of the states and of the passes can change the outcome. A callback that returns
 * false stops its walk. Some hooks spend charges or end their state, so running a walk a second
 * time can give another answer.
 */
#include "abstate/SubStateActorHooks.h"

#include <algorithm>

#include "abstate/MobileAbstateOps.h"

namespace AbnormalStateContainer {

int MobileAbstateOps::asl_ExpRateAnswers(const OrvelObject& self, int32_t* out, int room) {
    int n = 0;
    if (out == nullptr || room <= 0) return 0;
    ForEachLiveState(self, [&](SubAbnormalStateActor& actor, AbstateElementInObject* e) {
        out[n++] = actor.sasa_ExpRate(e);
        // The answer is stored before the room is tested, which is why a room of 0 is refused
        // above. With room for 3 and 5 live states, the first 3 answers are written and 3 is
        // returned.
        return n < room;
    });
    return n;
}

// The order of the passes decides the figure: shields take the hit before the ratios change it. A
// hit of 500 on a shield of 300 charges leaves 200, and a defender's ratio of 800 per mille then
// makes it 160. Were the ratio first, the shield would face 400 and leave 100.
uint32_t MobileAbstateOps::smo_AbstateHitHooks(OrvelObject& self, OrvelObject* attacker, uint32_t damage,
                                                bool ranged) {
    if (ranged)
        ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
            a.sasa_Act_DamegeIntercept(e, damage);
            return true;
        });
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        a.sasa_Act_DamegeAbsorpt(&self, e, damage);
        return true;
    });
    if (attacker != nullptr)
        ForEachLiveState(*attacker, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
            a.sasa_Act_LastDamegeInterceptByAtk(e, damage);
            return true;
        });
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        a.sasa_Act_LastDamegeInterceptByDef(&self, e, damage);
        return true;
    });
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        // This pass runs without an attacker too, so an actor here must accept a null one.
        a.sasa_DamageMinusByRange(e, &self, attacker, damage);
        return true;
    });
    if (attacker != nullptr)
        ForEachLiveState(*attacker, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
            a.sasa_RangeDamageMinusAtk(e, attacker, &self, damage);
            return true;
        });
    return damage;
}

uint32_t MobileAbstateOps::smo_AbstateAttackHooks(OrvelObject& self, uint32_t attack) {
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        a.sasa_Act_LastDamegeInterceptByAtk(e, attack);
        return true;
    });
    return attack;
}

void MobileAbstateOps::smo_AbstateAfterAttack(OrvelObject& self) {
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        // The overload without a damage argument is meant here; it counts an attack made and
        // changes no figure.
        a.sasa_Act_DamegeIntercept(e);
        return true;
    });
}

void MobileAbstateOps::smo_AbstateKilled(OrvelObject& self) {
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        a.sasa_Act_Killed(&self, e);
        return true;
    });
}

// Delays add up in 64 bits and stop at the largest 32-bit time.
uint32_t MobileAbstateOps::smo_AbstateCastTime(OrvelObject& self, uint32_t castTime) {
    // An instant cast stays instant, as delays lengthen only a cast that already takes time.
    if (castTime > 0) {
        uint64_t total = castTime;
        ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
            total += a.sasa_Act_CastDelay(e);
            return true;
        });
        castTime = uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu));
    }
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        // Cuts come after the delays and so remove them as well. Once the time is 0 the walk
        // stops, and further states that would spend themselves on a cut are kept.
        if (castTime < 1) return false;
        a.sasa_CastTimeCut(e, castTime);
        return true;
    });
    return castTime;
}

int32_t MobileAbstateOps::smo_SkillBlastOption(OrvelObject& self) {
    int32_t option = 0;
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        // Each live state is asked even after a high answer, since answering may end a state.
        // Negative options lose against the starting 0.
        option = std::max(option, a.sasa_SkillBlastOption(e));
        return true;
    });
    return option;
}

bool MobileAbstateOps::smo_AbstateIgnoreCoolTime(OrvelObject& self, bool end) {
    bool any = false;
    const uint32_t now = ServerTick::Now();
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        if (!a.sasa_IgnoreCoolTime(e)) return true;
        any = true;
        if (end) e->endTick = now;
        // Without end, the first match settles the question and the walk stops. With end, it goes
        // on so that every matching state is ended.
        return end;
    });
    return any;
}

uint32_t MobileAbstateOps::smo_AbstateUseSP(OrvelObject& self, uint32_t cost) {
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        // Reductions build on one another: two states of 100 per mille turn a cost of 200 into 180
        // and then 162.
        cost = a.sasa_UseSP(e, cost);
        return true;
    });
    return cost;
}

bool MobileAbstateOps::smo_AbstateCanBeTarget(const OrvelObject& self) {
    // One state that answers false stops the walk and makes the result false; an object without
    // live states can be targeted.
    return ForEachLiveState(self, [](SubAbnormalStateActor& a, AbstateElementInObject*) {
        return a.sasa_CanBeTarget();
    });
}

} // namespace AbnormalStateContainer
