#pragma once
// Servants that blow themselves up. A servant's summon record names an
// explosion kind; each routine the servant's current element decides
// whether it waits for its trigger, is armed and blasts at intervals, or
// does nothing. The elements are stateless: what changes lives in the
// servant's ServantExplosion.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
class OrvelMob;
} // namespace OrvelObjectClass

namespace MobExplosionElement {

// The explosion columns of a servant's summon record.
struct ExplosionRecord {
    int32_t kind = 0;             // 1/4 enemy near, 2 target near, 3 at once, 5 anyone but the master near
    uint32_t range = 0;
    int16_t explosions = 0;
    uint32_t intervalMs = 0;
    uint16_t skill = 0xFFFF;      // the blast's skill
    int32_t place = 1;            // 1 own position, 2 itself, 3 target position, 4 target
    bool dead = false;            // the record's dead flag: a dispel kills the servant
};

class MobExplosionBase;

// A servant's explosion state (kept in its monster state).
struct ServantExplosion {
    bool hasRecord = false;
    ExplosionRecord record;
    const MobExplosionBase* element = nullptr;
    uint32_t tick = 0;
    int16_t left = 0;
    // The vanish: ends the servant once the clock reaches the tick.
    bool vanishing = false;
    uint32_t vanishTick = 0;
    // The summon's end asked for one last blast, and it was taken up.
    bool lastTaken = false;
};

class MobExplosionBase {
public:
    virtual ~MobExplosionBase() = default;
    // The element the servant holds next.
    virtual const MobExplosionBase* meb_Routine(OrvelObjectClass::OrvelMob& servant, ServantExplosion& s) const;
    // The servant vanishes after delay seconds (0: at its next routine).
    static void meb_Vanish(OrvelObjectClass::OrvelMob& servant, int delay);
    // The blast; true when it went off.
    static bool meb_Explosion(OrvelObjectClass::OrvelMob& servant, const ExplosionRecord& record,
                              OrvelObjectClass::OrvelObject* master);
};
class MobExplosionEnemy : public MobExplosionBase {
public:
    const MobExplosionBase* meb_Routine(OrvelObjectClass::OrvelMob& servant, ServantExplosion& s) const override;
};
class MobExplosionTarget : public MobExplosionBase {
public:
    const MobExplosionBase* meb_Routine(OrvelObjectClass::OrvelMob& servant, ServantExplosion& s) const override;
};
class MobExplosionAlways : public MobExplosionBase {
public:
    const MobExplosionBase* meb_Routine(OrvelObjectClass::OrvelMob& servant, ServantExplosion& s) const override;
};
class MobExplosionTargetAll : public MobExplosionBase {
public:
    const MobExplosionBase* meb_Routine(OrvelObjectClass::OrvelMob& servant, ServantExplosion& s) const override;
};

const MobExplosionBase& Base();
const MobExplosionBase& Enemy();
const MobExplosionBase& Target();
const MobExplosionBase& Always();
const MobExplosionBase& TargetAll();

// Armed: the first blast one interval from now.
const MobExplosionBase* ss_ExplosionReady(ServantExplosion& s);
// The element a servant starts with for its record's kind (kind 3 armed at once).
const MobExplosionBase* ElementOfKind(ServantExplosion& s);

// The summon gives the servant its record (placed or not yet).
void so_serv_SetExplosionRecord(OrvelObjectClass::OrvelObject& servant, const ExplosionRecord& record);
ServantExplosion* ExplosionOf(OrvelObjectClass::OrvelObject& servant);
// The servant's step after its monster round: the vanish, the summon's
// last blast, then the current element.
void so_serv_ExplosionStep(OrvelObjectClass::OrvelMob& servant);

// The blast and the vanish go to the combat code; tests and the skill
// subsystem may replace them.
extern bool (*g_Blast)(OrvelObjectClass::OrvelMob& servant, const ExplosionRecord& record,
                       OrvelObjectClass::OrvelObject* master);

} // namespace MobExplosionElement
