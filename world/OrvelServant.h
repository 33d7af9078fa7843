#pragma once
// A monster summoned by a skill that fights for its master: kill credit,
// reflected damage and its side go to the master. Its servant data belongs
// to the monster subsystem's state.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

class OrvelServant : public OrvelMob {
public:
    // Walking pattern types.
    static constexpr int32_t kFixedHeading = 1;
    static constexpr int32_t kAroundCentre = 2;

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelServant; }
    uint8_t so_ObjectType() const override { return ObjectKind::Servant; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // --- identity forwarded to the master ---
    ObjectHandle so_GetHandle() const override;
    uint32_t so_GetRegistNumber() const override;
    uint8_t so_GetSide() const override;
    uint8_t so_GetKingdomQuestSide() const override;
    bool so_IsSameSide(OrvelObject* other) override;
    // With a master: 1 when the master is a player, else 0.
    int32_t so_mob_GetType() const override;
    uint32_t sm_AttackReach(const OrvelObject* target) const override;
    void sm_SetReachOff(bool off) { reachOff_ = off; }
    ObjectHandle so_serv_GetMasterHandle() const;

    // --- master, guard and explosion ---
    // The master while it is present, not gone, in mode 1, 2 or 4 and on
    // the servant's map.
    OrvelObject* so_serv_GetActiveMaster() const;
    // The master is kept by handle and pool serial and checked at every
    // read: a master whose slot was freed or taken by another object is
    // dropped, so the servant acts for no one and its routine ends it.
    // Hides the mobile object's unchecked read.
    OrvelObject* smo_GetMaster() const;
    void so_serv_SetMaster(OrvelObject* master);
    void so_serv_SetGuard(ObjectHandle guarded);
    ObjectHandle so_serv_GetGuarded() const { return guarded_; }
    void so_serv_LastExplosionReady();
    uint8_t so_serv_ExplosionFlag() const { return explosionFlag_; }
    uint32_t so_serv_ExplosionStart() const { return explosionStart_; }
    bool so_serv_HasExplosionEffect() const { return explosionEffect_; }

    // --- walking pattern ---
    void so_serv_SetPattern(int32_t type, int heading, int spread, int32_t centreX, int32_t centreY);
    bool so_serv_NextPatternStep(uint8_t* direction, uint32_t* step);
    int32_t so_serv_GetPatternType() const { return patternType_; }

    // --- damage flag: bit 0 set = the servant decides as a monster ---
    void so_serv_ClearFlag() { flags_ &= uint8_t(~1u); }
    void so_serv_SetFlag(int32_t value) { flags_ = uint8_t((flags_ & ~1u) | (value & 1)); }
    uint8_t so_serv_GetFlag() const { return flags_; }
    // Only the exact name "MobCanDamageTo" sets bit 0.
    void so_serv_SetFlagByName(const char* name, int32_t value);

private:
    int32_t patternType_ = 0;
    uint8_t heading_ = 0;
    uint8_t spread_ = 0;
    uint8_t headingLow_ = 0;
    uint8_t headingHigh_ = 0;
    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    uint8_t flags_ = 0;
    bool reachOff_ = false;
    ObjectHandle guarded_ = kNoObject;
    ObjectHandle masterHandle_ = kNoObject;
    uint32_t masterSerial_ = 0;
    uint8_t explosionFlag_ = 0;
    uint32_t explosionStart_ = 0;
    bool explosionEffect_ = false;
};

} // namespace OrvelObjectClass
