/*
 * Implements a mob that acts for a master: questions of handle, regist number, side and type are
 * passed on to the master, and the mob's own or a fixed answer is used when there is none. The
 * master link is a pointer backed by a handle and serial, which so_serv_SetMaster stores together
 * and smo_GetMaster checks on reading. The rest keeps the start of a last explosion and picks
 * steps for a movement pattern, which must be set before a step is asked for.
 */
#include "world/OrvelServant.h"

#include <cmath>
#include <cstring>

#include "foundation/OrvelRadian.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "world/DirectDistanceTable.h"
#include "world/OrvelObjectManager.h"

namespace OrvelObjectClass {

namespace {
// The master a servant forwards to: never itself (a servant set to guard
// itself would forward forever).
OrvelObject* Forward(const OrvelServant& s) {
    OrvelObject* master = s.smo_GetMaster();
    return master != &s ? master : nullptr;
}
} // namespace

ObjectHandle OrvelServant::so_GetHandle() const {
    return Forward(*this) ? Forward(*this)->so_GetHandle() : so_OwnHandle();
}

// Gives the direct master's own handle, where so_GetHandle follows a chain of servants up to its
// end. A servant that is its own master gets its own handle here.
ObjectHandle OrvelServant::so_serv_GetMasterHandle() const {
    return smo_GetMaster() ? smo_GetMaster()->so_OwnHandle() : kNoObject;
}

uint32_t OrvelServant::so_GetRegistNumber() const {
    return Forward(*this) ? Forward(*this)->so_GetRegistNumber() : 0xFFFF;
}

uint8_t OrvelServant::so_GetSide() const { return Forward(*this) ? Forward(*this)->so_GetSide() : MonsterSide(); }

uint8_t OrvelServant::so_GetKingdomQuestSide() const {
    return Forward(*this) ? Forward(*this)->so_GetKingdomQuestSide() : OrvelMob::so_GetKingdomQuestSide();
}

bool OrvelServant::so_IsSameSide(OrvelObject* other) {
    return Forward(*this) ? Forward(*this)->so_IsSameSide(other) : MonsterSameSide(other);
}

int32_t OrvelServant::so_mob_GetType() const {
    // With a master, the mob's own type is not consulted: 1 stands for a player master, 0 for
    // another kind.
    if (Forward(*this))
        return Forward(*this)->so_ObjectType() == ObjectKind::Player ? 1 : 0;
    return OrvelMob::so_mob_GetType();
}

uint32_t OrvelServant::sm_AttackReach(const OrvelObject* target) const {
    return reachOff_ ? 0 : OrvelMob::sm_AttackReach(target);
}

// Stricter than smo_GetMaster: the master must also be present, in mode 1, 2 or 4, and on the
// servant's map.
OrvelObject* OrvelServant::so_serv_GetActiveMaster() const {
    OrvelObject* master = smo_GetMaster();
    if (master == nullptr || master->so_IsGone())
        return nullptr;
    uint8_t mode = master->so_GetMode();
    if (mode != 1 && mode != 2 && mode != 4)
        return nullptr;
    return master->so_GetFieldMap() == so_GetFieldMap() ? master : nullptr;
}

void OrvelServant::so_serv_SetGuard(ObjectHandle guarded) {
    // The handle is kept even when the lookup finds no object and the servant ends up without a
    // master.
    guarded_ = guarded;
    so_serv_SetMaster(g_OrvelObjectManager.som_GetObject(guarded));
}

void OrvelServant::so_serv_SetMaster(OrvelObject* master) {
    masterHandle_ = master != nullptr ? master->so_OwnHandle() : kNoObject;
    masterSerial_ = master != nullptr ? master->so_GetSerial() : 0;
    smo_SetMaster(master);
}

OrvelObject* OrvelServant::smo_GetMaster() const {
    OrvelObject* master = OrvelMobileObject::smo_GetMaster();
    if (master == nullptr) return nullptr;
    // An object outside the pools (no handle) has no slot to be reused.
    if (master == this || masterHandle_ == kNoObject) return master;
    // The lookup comes first, so the serial is read only from an object still in its slot. The
    // serial then tells a new occupant of the same object from the master that was set.
    if (g_OrvelObjectManager.som_GetObject(masterHandle_) == master && master->so_GetSerial() == masterSerial_)
        return master;
    // Forget it for good, so the unchecked readers see none as well.
    const_cast<OrvelServant*>(this)->smo_SetMaster(nullptr);
    return nullptr;
}

void OrvelServant::so_serv_LastExplosionReady() {
    int effect = mob::ObjectOps::Of(*this).serv_ExplosionEffectFlag(*this);
    // A negative flag means no explosion. Zero starts the clock without the effect, and a positive
    // flag starts both.
    if (effect < 0 || so_IsDead())
        return;
    explosionStart_ = ServerTick::Now();
    explosionFlag_ = 1;
    if (effect != 0)
        explosionEffect_ = true;
}

void OrvelServant::so_serv_SetPattern(int32_t type, int heading, int spread, int32_t centreX, int32_t centreY) {
    patternType_ = type;
    heading_ = uint8_t(OrvelRadian::sr_Wrap(heading));
    spread_ = uint8_t(OrvelRadian::sr_Wrap(spread));
    centreX_ = centreX;
    centreY_ = centreY;
    // Both bounds are wrapped, so the low one can be the larger number when the sector crosses the
    // wrap point.
    headingLow_ = uint8_t(OrvelRadian::sr_Wrap(heading - spread));
    headingHigh_ = uint8_t(OrvelRadian::sr_Wrap(heading + spread));
}

bool OrvelServant::so_serv_NextPatternStep(uint8_t* direction, uint32_t* step) {
    if (direction == nullptr || step == nullptr)
        return false;
    if (patternType_ == kFixedHeading) {
        *direction = heading_;
        return true;
    }
    if (patternType_ != kAroundCentre)
        return false;
    // The goal's radius is the present distance from the centre plus a random part of the step.
    uint32_t dc = uint32_t(std::sqrt(double(so_DistanceSquareTo(centreX_, centreY_))));
    int64_t radius = int64_t(g_RandomTable.rt_Random(int(*step))) + dc;
    // The offset is drawn from the spread, then a second draw picks the side of the heading.
    int a = int(g_RandomTable.rt_Random(spread_));
    int angle = g_RandomTable.rt_TableRandom(2) != 0 ? OrvelRadian::sr_Wrap(heading_ + a)
                                                     : OrvelRadian::sr_Wrap(heading_ - a);
    // Sine and cosine are scaled by 1024, and the product is 64-bit so that a large radius cannot
    // overflow. With centre 1000, sine 512 and radius 300, tx is 1000 + 150 = 1150.
    int32_t tx = int32_t(centreX_ + int64_t(OrvelRadian::sr_Sin(angle)) * radius / 1024);
    int32_t ty = int32_t(centreY_ + int64_t(OrvelRadian::sr_Cos(angle)) * radius / 1024);
    *direction = g_DirectDistanceTable.ddt_Direction(tx - so_GetLocationX(), ty - so_GetLocationY());
    uint32_t toTarget = uint32_t(std::sqrt(double(so_DistanceSquareTo(tx, ty))));
    // Shortened so the servant does not overshoot: a step of 50 towards a goal 30 away becomes 30.
    if (toTarget < *step)
        *step = toTarget;
    return true;
}

void OrvelServant::so_serv_SetFlagByName(const char* name, int32_t value) {
    if (name != nullptr && std::strcmp(name, "MobCanDamageTo") == 0)
        so_serv_SetFlag(value);
}

} // namespace OrvelObjectClass
