#pragma once
// The target selectors: which object a monster pursues, from its aggro list,
// by scanning its sight, or both. One instance of each lives in the
// monster's selector set; the enemy-detect type picks the current one.
#include <cstdint>
#include <vector>

#include "mob/MobAggro.h"
#include "world/AxialListIterator.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {
class OrvelMob;
}

namespace mob {

// Abstates the selectors test by index.
namespace SelectorAbstate {
constexpr uint16_t kHideFromAggressiveA = 75, kHideFromAggressiveB = 77;
constexpr uint16_t kHideA = 291, kHideB = 499, kSkipA = 335, kSkipB = 562;
} // namespace SelectorAbstate

// The record of no target: no object.
const MobTargetStruct& NoTargetRecord();

class MobTargetSelector : public AxialListIterator {
public:
    // Squared distances up to these weigh full and half in the aggressive
    // choice.
    static constexpr uint32_t kNearSquare = 250000, kMidSquare = 1000000;

    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;
    virtual void mts_Routine() {}
    virtual void mt_InitRegen(OrvelObjectClass::OrvelMob* owner) { owner_ = owner; }
    virtual MobTargetSelector* mts_Initialize(OrvelObjectClass::OrvelMob* owner, MobAggroManager* aggro);
    virtual void mts_AggroClear() {}
    // Lines "%d) %s : %d%c" to the operator, the name only as an argument.
    virtual void mts_ViewAggroList(OrvelObjectClass::OrvelObject& player) { (void)player; }
    virtual void mts_AppendAggroPoint(OrvelObjectClass::OrvelObject* object, int32_t points) {
        (void)object, (void)points;
    }
    virtual void mts_DecreaseAggroPoint(OrvelObjectClass::OrvelObject* object, int32_t perMille) {
        (void)object, (void)perMille;
    }
    virtual void mts_InitThink();
    // Whether the choice reads the aggro list alone (no scan of who is
    // near): with the list empty it finds nobody until the list changes.
    virtual bool mts_PicksFromAggroOnly() const { return false; }
    // The base: the sight scan (the aggressive selectors fall back to it).
    virtual void mt_SelectTarget(OrvelObjectClass::OrvelMob* owner);
    virtual int mts_StoreAggroList(std::vector<uint16_t>& handles) { return (void)handles, -1; }
    virtual void mts_AggroAdjust(OrvelObjectClass::OrvelObject* object, int32_t perMille) {
        (void)object, (void)perMille;
    }
    virtual OrvelObjectClass::OrvelObject* mts_GetTopAggroTarget(OrvelObjectClass::OrvelMob* owner) {
        return (void)owner, nullptr;
    }
    // The serials of the living players on the aggro list, at most room:
    // how many.
    virtual int mts_CollectSlayers(uint32_t* out, int room) { return (void)out, (void)room, 0; }
    // The aggressive family's hidden-object and level-gap tests.
    virtual bool mts_IsHidden(OrvelObjectClass::OrvelObject* object) { return (void)object, false; }
    virtual bool mts_LevelGapSkips(uint8_t targetLevel, uint8_t ownerLevel) {
        return (void)targetLevel, (void)ownerLevel, false;
    }

    // The object of the current record while its handle still names it with
    // the same serial; null for none.
    OrvelObjectClass::OrvelObject* mts_CurrentTarget() const;
    const MobTargetStruct* mts_CurrentRecord() const { return current_; }
    uint32_t mts_BestDistance() const { return best_; }
    uint16_t mts_SightRange() const { return sight_; }
    // A script's detection range in place of the table's, until the next
    // initialization.
    void mts_SetSightRange(uint16_t range) { sight_ = range; }
    MobAggroManager* mts_Aggro() const { return aggro_; }
    // Objects the last scan visited (benchmarks read it).
    uint32_t mts_ScanSteps() const { return scanSteps_; }

protected:
    // Scans the objects within range of the point through ali_Work.
    void Scan(const LocationRecord& centre, uint32_t range);
    // The sight centre: sight x 205 / 512 ahead along the facing.
    LocationRecord SightCentre() const;

    const MobTargetStruct* current_ = &NoTargetRecord();
    uint32_t best_ = 0;
    OrvelObjectClass::OrvelMob* owner_ = nullptr;
    uint16_t sight_ = 0;
    MobAggroManager* aggro_ = nullptr;
    MobTargetStruct own_;
    uint32_t scanSteps_ = 0;
};

// Fights what hurt it: the aggro list only.
class MobTargetBout : public MobTargetSelector {
public:
    void mts_Routine() override;
    void mt_InitRegen(OrvelObjectClass::OrvelMob* owner) override;
    MobTargetSelector* mts_Initialize(OrvelObjectClass::OrvelMob* owner, MobAggroManager* aggro) override;
    void mts_AggroClear() override;
    void mts_ViewAggroList(OrvelObjectClass::OrvelObject& player) override;
    void mts_AppendAggroPoint(OrvelObjectClass::OrvelObject* object, int32_t points) override;
    void mts_DecreaseAggroPoint(OrvelObjectClass::OrvelObject* object, int32_t perMille) override;
    void mt_SelectTarget(OrvelObjectClass::OrvelMob* owner) override;
    bool mts_PicksFromAggroOnly() const override { return true; }
    int mts_StoreAggroList(std::vector<uint16_t>& handles) override;
    void mts_AggroAdjust(OrvelObjectClass::OrvelObject* object, int32_t perMille) override;
    OrvelObjectClass::OrvelObject* mts_GetTopAggroTarget(OrvelObjectClass::OrvelMob* owner) override;
    int mts_CollectSlayers(uint32_t* out, int room) override;

protected:
    // The weight of an entry (0 or less: never chosen); Bout frees the dead
    // and unkillable ones through it.
    virtual int32_t Weight(MobTargetStruct& entry, bool* freeIt);
    // The best weighted entry; null for none.
    MobTargetStruct* Best();
    void TargetChange(MobTargetStruct& entry);
};

class MobTargetNoBrain : public MobTargetBout {
public:
    void mt_SelectTarget(OrvelObjectClass::OrvelMob* owner) override { (void)owner, mts_InitThink(); }
};

class MobTargetAggresive : public MobTargetBout {
public:
    bool mts_PicksFromAggroOnly() const override { return false; }
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;
    void mt_SelectTarget(OrvelObjectClass::OrvelMob* owner) override;
    OrvelObjectClass::OrvelObject* mts_GetTopAggroTarget(OrvelObjectClass::OrvelMob* owner) override;
    bool mts_IsHidden(OrvelObjectClass::OrvelObject* object) override;
    bool mts_LevelGapSkips(uint8_t targetLevel, uint8_t ownerLevel) override { return targetLevel > ownerLevel + 10; }

protected:
    int32_t Weight(MobTargetStruct& entry, bool* freeIt) override;
    // The candidate passes the aggressive rules 1 to 6.
    bool Valid(OrvelObjectClass::OrvelObject* candidate);
    // No target from the list: a scan when near home.
    virtual void ScanWhenHome();
    SpyNet::IntelligenceOffice4Mob office_;
};

// Passes over players whose equipment keeps monsters away (the player's
// equipment recalculation sets the flag), then as the aggressive selector.
class MobTargetAggresive2 : public MobTargetAggresive {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;
};

class MobTargetAggresiveALL : public MobTargetAggresive {
public:
    void mt_SelectTarget(OrvelObjectClass::OrvelMob* owner) override;
    OrvelObjectClass::OrvelObject* mts_GetTopAggroTarget(OrvelObjectClass::OrvelMob* owner) override;
    bool mts_IsHidden(OrvelObjectClass::OrvelObject* object) override;

private:
    MobTargetStruct* First();
};

class MobTargetAggresiveNoLevel : public MobTargetAggresive {
public:
    bool mts_LevelGapSkips(uint8_t, uint8_t) override { return false; }
};

// The aggro list and one selector of each kind.
struct MobTargetSelectorSet {
    MobAggroManager aggro;
    MobTargetBout bout;
    MobTargetAggresive aggresive;
    MobTargetNoBrain noBrain;
    MobTargetAggresive2 aggresive2;
    MobTargetAggresiveALL aggresiveAll;
    MobTargetAggresiveNoLevel aggresiveNoLevel;

    // The selector of an enemy-detect kind (0 to 5).
    MobTargetSelector* mtss_Of(int kind);
};

// The object's level as the selectors compare it.
uint8_t LevelOf(OrvelObjectClass::OrvelObject& object);
// The object may be killed by a monster (objects that are not monsters
// always may).
bool KillableByMob(const OrvelObjectClass::OrvelObject& object);
bool HasAbstate(const OrvelObjectClass::OrvelObject& object, uint16_t index);

} // namespace mob
