/*
 * Drives servants that explode: a small state machine waits for a trigger, fires a number of timed
 * blasts and then removes the servant. Each servant's state sits in its ServantExplosion, and the
 * element there decides the next step by returning the element to use from then on.
 * so_serv_SetExplosionRecord has to install a record first; after that so_serv_ExplosionStep, run
 * after the servant's round, advances the state. Removal is only reserved by the elements and
 * carried out by a later step once its tick is reached.
 */
#include "mob/MobExplosion.h"

#include <algorithm>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/SkillBlast.h"
#include "foundation/ServerTick.h"
#include "mob/MobBrain.h"
#include "mob/MobSpawn.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListIterator.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelServant.h"
#include "world/PacketBuild.h"

namespace MobExplosionElement {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// The elements hold no data of their own, so one constant instance of each serves all servants and
// a change of state is just a different pointer.
const MobExplosionBase s_base;
const MobExplosionEnemy s_enemy;
const MobExplosionTarget s_target;
const MobExplosionAlways s_always;
const MobExplosionTargetAll s_targetAll;

OrvelObject* MasterOf(OrvelMob& servant) {
    auto* s = CastToServant(&servant);
    return s != nullptr ? s->so_serv_GetActiveMaster() : nullptr;
}

// Explosion tick: interval milliseconds in ticks from now (unsigned).
uint32_t NextTick(const ExplosionRecord& r) { return ServerTick::Now() + r.intervalMs * 10u / 1000u; }

// Modes 0 and 3 count as not there, the same two in which so_serv_ExplosionStep does nothing.
bool Present(OrvelObject* o) {
    const uint8_t mode = o->so_GetMode();
    return mode != 0 && mode != 3 && !o->so_IsDead();
}

bool Fighter(OrvelObject* o) {
    const uint8_t kind = o->so_ObjectType();
    return kind == ObjectKind::Player || kind == ObjectKind::Mob || kind == ObjectKind::Servant ||
           kind == ObjectKind::Bandit;
}

// An enemy of the servant within the range.
class NearEnemy : public AxialListIterator {
public:
    explicit NearEnemy(OrvelMob& s) : servant_(s) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (met == nullptr || met == &servant_ || !Fighter(met) || !Present(met)) return true;
        if (!abstate::ObjectOps::Of(*met).smo_AbstateCanBeTarget(*met)) return true;
        combat::ObjectOps& ops = combat::ObjectOps::Of(servant_);
        if (ops.so_mobile_IsEnemy(servant_, met)) ++found;
        return true;
    }
    int found = 0;

private:
    OrvelMob& servant_;
};

// Whoever can be hit within the range, the servant itself aside.
class AnyTarget : public AxialListIterator {
public:
    explicit AnyTarget(OrvelMob& s) : servant_(s) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (met == nullptr || met == &servant_ || !Fighter(met) || !Present(met)) return true;
        // The first one met is kept so that the caller can tell whether a single hit was just the
        // master.
        if (found++ == 0) first = met;
        return true;
    }
    int found = 0;
    OrvelObject* first = nullptr;

private:
    OrvelMob& servant_;
};

bool Scan(OrvelMob& servant, uint32_t range, AxialListIterator& visitor) {
    return servant.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), servant.so_GetLocation(), range, nullptr, &visitor,
                                        false, kNoObject);
}

OrvelObject* TargetOf(OrvelMob& servant) {
    mob::MobSpawnState* st = mob::MobSpawnState::Of(servant);
    if (st == nullptr || st->brain == nullptr || st->brain->targetHandle == 0xFFFF) return nullptr;
    return g_OrvelObjectManager.som_GetObject(st->brain->targetHandle);
}

// The immediate blast: shown to the players around (9/66 at an object,
// 9/67 at a point) and applied through the skill blast list at once.
bool DefaultBlast(OrvelMob& servant, const ExplosionRecord& r, OrvelObject* master) {
    (void)master;
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(r.skill);
    if (skill == nullptr) return false;
    OrvelObject* target = nullptr;
    LocationRecord point = *servant.so_GetLocation();
    // Place 1 blasts at the servant's position, 2 at the servant as an object, 3 at its target's
    // position and 4 at the target as an object. Places 3 and 4 are refused without a target, as
    // is any other value.
    switch (r.place) {
    case 1: break;
    case 2: target = &servant; break;
    case 3:
    case 4: {
        OrvelObject* t = TargetOf(servant);
        if (t == nullptr) return false;
        if (r.place == 3)
            point = *t->so_GetLocation();
        else
            target = t;
        break;
    }
    default: return false;
    }
    // One running number shared by all servants; it goes from 65,535 back to 0.
    static uint16_t serial = 0;
    serial = uint16_t(serial + 1);
    PacketBuilder<24> out;
    if (target != nullptr) {
        PacketBuild b(out, 9, 66);
        b.u16(r.skill).u16(servant.so_OwnHandle()).u16(target->so_OwnHandle());
        if (b.pb_Finish()) ObjectBroadcast_InView(servant, out, b.pb_Length(), true);
    } else {
        PacketBuild b(out, 9, 67);
        b.u16(r.skill).u16(servant.so_OwnHandle()).i32(point.x).i32(point.y);
        if (b.pb_Finish()) ObjectBroadcast_InView(servant, out, b.pb_Length(), true);
    }
    // Either the object or the point is passed, with null for the other. A packet that failed to
    // finish above only costs the display; the blast is still stored, and a result of 0 counts as
    // refused.
    return skillblast::g_SkillBlastContainer.sbec_Store(serial, skill, servant, target, target ? nullptr : &point, -1, 0,
                                                        nullptr, 1) != 0;
}

} // namespace

// Replaceable at run time; with null every blast is refused by meb_Explosion.
bool (*g_Blast)(OrvelMob&, const ExplosionRecord&, OrvelObject*) = &DefaultBlast;

const MobExplosionBase& Base() { return s_base; }
const MobExplosionBase& Enemy() { return s_enemy; }
const MobExplosionBase& Target() { return s_target; }
const MobExplosionBase& Always() { return s_always; }
const MobExplosionBase& TargetAll() { return s_targetAll; }

ServantExplosion* ExplosionOf(OrvelObject& servant) {
    mob::MobSpawnState* st = mob::MobSpawnState::Of(servant);
    return st != nullptr ? &st->explosion : nullptr;
}

const MobExplosionBase* ss_ExplosionReady(ServantExplosion& s) {
    // The first blast waits one interval too. A tick is a tenth of a second, rounded down: 1500 ms
    // gives 15 ticks, 50 ms gives 0.
    s.tick = NextTick(s.record);
    s.left = s.record.explosions;
    return &s_always;
}

const MobExplosionBase* ElementOfKind(ServantExplosion& s) {
    switch (s.record.kind) {
    case 1:
    case 4: return &s_enemy;
    case 2: return &s_target;
    // Kind 3 has no trigger to wait for, so its countdown starts as soon as the record is set.
    case 3: return ss_ExplosionReady(s);
    case 5: return &s_targetAll;
    default: return &s_base;
    }
}

void so_serv_SetExplosionRecord(OrvelObject& servant, const ExplosionRecord& record) {
    ServantExplosion* s = ExplosionOf(servant);
    if (s == nullptr) return;
    *s = ServantExplosion();
    s->hasRecord = true;
    s->record = record;
    // Comes last because it reads the record, and for kind 3 also writes the tick and the blasts
    // left, which the reset above would wipe.
    s->element = ElementOfKind(*s);
}

void MobExplosionBase::meb_Vanish(OrvelMob& servant, int delay) {
    ServantExplosion* s = ExplosionOf(servant);
    // The first reservation wins: a later call does not move the tick, unlike so_ReserveVanish,
    // which replaces it.
    if (s == nullptr || s->vanishing) return;
    s->vanishing = true;
    // The delay is in seconds, so 3 becomes 30 ticks; a negative one counts as 0.
    s->vanishTick = ServerTick::Now() + uint32_t(delay < 0 ? 0 : delay) * 10u;
}

bool MobExplosionBase::meb_Explosion(OrvelMob& servant, const ExplosionRecord& record, OrvelObject* master) {
    return g_Blast != nullptr && g_Blast(servant, record, master);
}

const MobExplosionBase* MobExplosionBase::meb_Routine(OrvelMob&, ServantExplosion&) const { return this; }

const MobExplosionBase* MobExplosionEnemy::meb_Routine(OrvelMob& servant, ServantExplosion& s) const {
    // Without an active master the servant is reserved for removal at once and parked on the
    // element that does nothing. The other triggers and the countdown begin with the same rule.
    if (MasterOf(servant) == nullptr) return meb_Vanish(servant, 0), &s_base;
    NearEnemy scan(servant);
    Scan(servant, s.record.range, scan);
    return scan.found > 0 ? ss_ExplosionReady(s) : this;
}

const MobExplosionBase* MobExplosionTarget::meb_Routine(OrvelMob& servant, ServantExplosion& s) const {
    if (MasterOf(servant) == nullptr) return meb_Vanish(servant, 0), &s_base;
    OrvelObject* t = TargetOf(servant);
    if (t == nullptr || !Present(t) || !abstate::ObjectOps::Of(*t).smo_AbstateCanBeTarget(*t)) {
        meb_Vanish(servant, 0);
        // Staying on this element has no effect, as the step no longer runs a routine once the
        // servant is vanishing.
        return this;
    }
    // Squared in 64 bits, since a range of 70,000 already gives 4,900,000,000, beyond 32 bits. A
    // target exactly at the range sets it off.
    const uint64_t reach = uint64_t(s.record.range) * s.record.range;
    return uint64_t(servant.so_DistanceSquare(t)) <= reach ? ss_ExplosionReady(s) : this;
}

const MobExplosionBase* MobExplosionTargetAll::meb_Routine(OrvelMob& servant, ServantExplosion& s) const {
    OrvelObject* master = MasterOf(servant);
    if (master == nullptr) return meb_Vanish(servant, 0), &s_base;
    AnyTarget scan(servant);
    Scan(servant, s.record.range, scan);
    if (scan.found == 0) return this;
    // The master alone does not set it off, but the master with anyone else does (found is 2), and
    // so does a single other fighter.
    if (scan.found == 1 && scan.first->so_OwnHandle() == master->so_OwnHandle()) return this;
    return ss_ExplosionReady(s);
}

const MobExplosionBase* MobExplosionAlways::meb_Routine(OrvelMob& servant, ServantExplosion& s) const {
    OrvelObject* master = MasterOf(servant);
    if (master == nullptr) return meb_Vanish(servant, 0), &s_base;
    // Reached by a record that starts with no explosions: the servant leaves after 3 seconds
    // without a blast.
    if (s.left < 1) return meb_Vanish(servant, 3), &s_base;
    const uint32_t now = ServerTick::Now();
    // The signed difference keeps working when the clock wraps: tick 0xFFFFFFFE and now 5 differ
    // by 7, so the blast is due.
    if (int32_t(now - s.tick) >= 0) {
        // A refused blast keeps its explosion; the tick moves on all the same.
        if (meb_Explosion(servant, s.record, master)) {
            s.left = int16_t(s.left - 1);
            if (s.left < 1) return meb_Vanish(servant, 1), &s_base;
        }
        // Counted from now, not from the planned tick, so a late step does not bring a burst of
        // blasts to catch up.
        s.tick = NextTick(s.record);
    }
    return this;
}

void so_serv_ExplosionStep(OrvelMob& servant) {
    const uint8_t mode = servant.so_GetMode();
    if (mode == 0 || mode == 3) return;
    ServantExplosion* s = ExplosionOf(servant);
    if (s == nullptr) return;
    // Tested before the record, so a vanishing servant fires no more, and one without a record can
    // still be removed.
    if (s->vanishing) {
        if (int32_t(ServerTick::Now() - s->vanishTick) < 0) return;
        servant.so_Unmark(0, true, 3);
        g_OrvelObjectManager.som_FreeObject(servant.so_OwnHandle(), 0, 9);
        // The servant has been handed back to the manager, so neither it nor its state may be
        // touched after this.
        return;
    }
    if (!s->hasRecord) return;
    // The summon's end: one last blast now.
    auto* sv = CastToServant(&servant);
    // lastTaken lets this happen once; otherwise each step would refill the single blast. With the
    // tick set to now, the countdown element fires within this same step. Kind 0 keeps its element
    // and so does not blast.
    if (sv != nullptr && sv->so_serv_ExplosionFlag() && !s->lastTaken) {
        s->lastTaken = true;
        s->tick = ServerTick::Now();
        s->left = 1;
        if (s->record.kind != 0) s->element = &s_always;
    }
    if (s->element == nullptr) s->element = &s_base;
    s->element = s->element->meb_Routine(servant, *s);
}

} // namespace MobExplosionElement

// The servant kind: its round, then its explosion element.
namespace mob {

void ServantSpawnOps::so_ReserveVanish(OrvelObjectClass::OrvelObject& self, int32_t seconds) {
    MobExplosionElement::ServantExplosion* s = MobExplosionElement::ExplosionOf(self);
    // Capped at the farthest tick the signed comparison in the step still reads as future:
    // 300,000,000 seconds would be 3,000,000,000 ticks and becomes 2,147,483,647.
    if (s == nullptr) return;
    // A later reservation replaces an earlier one; the clock wraps, the sum does not.
    const int64_t ticks = seconds < 0 ? 0 : std::min<int64_t>(int64_t(seconds) * 10, 0x7FFFFFFF);
    s->vanishing = true;
    s->vanishTick = ServerTick::Now() + uint32_t(ticks);
}

void ServantSpawnOps::serv_BehaviourStep(OrvelObjectClass::OrvelObject& self) {
    // The round may have freed the servant.
    if (g_OrvelObjectManager.som_GetObject(self.so_OwnHandle()) != &self || !self.so_IsMarked()) return;
    if (auto* m = CastToOrvelMob(&self)) MobExplosionElement::so_serv_ExplosionStep(*m);
}

// Gives -1 without a record, 0 for a record of kind 0 and 1 for the other kinds. The const_cast
// only serves the lookup; nothing is written.
int ServantSpawnOps::serv_ExplosionEffectFlag(const OrvelObjectClass::OrvelObject& self) {
    auto* s = MobExplosionElement::ExplosionOf(const_cast<OrvelObjectClass::OrvelObject&>(self));
    if (s == nullptr || !s->hasRecord) return -1;
    return s->record.kind != 0 ? 1 : 0;
}

// A servant without a record is not dispellable; with one, the record's dead flag decides.
bool ServantSpawnOps::serv_IsDispellable(const OrvelObjectClass::OrvelObject& self) {
    auto* s = MobExplosionElement::ExplosionOf(const_cast<OrvelObjectClass::OrvelObject&>(self));
    return s != nullptr && s->hasRecord && s->record.dead;
}

} // namespace mob
