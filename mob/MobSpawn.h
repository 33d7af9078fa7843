#pragma once
// Placing monster-like objects on their maps (monsters, servants, NPCs,
// bandits, pets) and effect objects, the brain choice, and the least form
// of the monster's round that spawning needs (corpse removal, death notice,
// life timer). A monster's spawn state lives in its ObjectFeature::Mob slot.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Timers.h"
#include "mob/MobAggro.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobExplosion.h"
#include "mob/MobKindOps.h"
#include "mob/MobService.h"
#include "mob/MobState.h"
#include "world/ObjectFeature.h"

namespace MobRegenClass {
class MobBreeder;
}
namespace NPCAction {
class Trigger;
}
class LuaScriptScenario;

namespace mob {

struct MobBrain;

// The enemy-detect selectors (the selectors themselves come later).
enum class TargetSelector : uint8_t {
    Bout = 0,
    Aggresive = 1,
    NoBrain = 2,
    Aggresive2 = 3,
    AggresiveALL = 4,
    AggresiveNoLevel = 5,
};

// Corpses lie this long (ticks) before they are taken away.
constexpr uint32_t kCorpseTicks = 100;

// The monster kinds' state with what placing and the round keep.
struct MobSpawnState : MobState {
    // First, beside the state list, as every round reads them all:
    // the NPC-action triggers of its monster id, taken at placing (none for
    // most), the life timer, and the brain (made with the state). The Lua AI
    // script is the object's AIScriptBinding (none: the native AI thinks
    // every round).
    const std::vector<NPCAction::Trigger>* triggers = nullptr;
    PeriodicTimer lifeTimer;
    std::unique_ptr<MobBrain> brain;
    MobRegenClass::MobBreeder* breeder = nullptr;
    uint32_t registNumber = 0;
    int32_t enemyDetect = 6;
    TargetSelector selector = TargetSelector::Bout;
    int32_t level = 0;
    uint16_t roamFlags = 0;
    uint16_t roamDistance = 0;
    ObjectHandle killer = kNoObject;
    uint32_t deathTick = 0;
    uint8_t deathTold = 0;
    int16_t reservedSkill = -1;
    std::vector<uint32_t> weaponCool;
    uint8_t fromTable = 0;      // NPCs of the table do not die
    uint8_t normalRules = 0;    // 0 physical, 1 magical
    uint8_t itemDrop = 0;
    // A script's drop-table monster (0xFFFF: the monster's own).
    uint16_t dropMobId = 0xFFFF;
    uint32_t regenTick = 0;
    // The boss value measured at death (0 from placing until then).
    uint32_t bossValue = 0;
    // A servant's explosion.
    MobExplosionElement::ServantExplosion explosion;
    char loginMap[12] = {};
    // The AI's weapons and sequence, the report ring, and a round-walk fault
    // logged once.
    MobWeaponState weapons;
    SpyNet::ReportRing reports;
    uint8_t noDataLogged = 0;

    MobSpawnState();
    ~MobSpawnState() override;

    static MobSpawnState* Of(OrvelObjectClass::OrvelObject& o);
    static std::unique_ptr<ObjectFeatureState> Make();
};

// The monster kinds' spawning (bodies of mob::ObjectOps).
class MobSpawnOps : public MobKindOps {
public:
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) override;
    void sm_SetBrain(OrvelObjectClass::OrvelObject& self) override;
    void sm_Released(OrvelObjectClass::OrvelObject& self) override;
    bool sm_AIRoutine(OrvelObjectClass::OrvelObject& self) override;
    // The whole round of a monster (MobBrainRoutine.cpp); kinds that keep
    // world's round answer -1.
    int sm_Routine(OrvelObjectClass::OrvelObject& self, OrvelObjectEachList* list, uint16_t index) override;
    // The aggro entry points (MobBrainAggro.cpp).
    void so_mob_AppendAggro(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                            int64_t amount) override;
    void so_mob_DecreaseAggro(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* object,
                              int32_t perMille) override;
    void so_mob_AggroAdjust(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* object,
                            int32_t perMille) override;
    void so_mob_ViewAggroList(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& player) override;
    OrvelObjectClass::OrvelObject* so_mob_GetTopAggroTarget(OrvelObjectClass::OrvelObject& self) override;
    int so_mob_GetAggroList(OrvelObjectClass::OrvelObject& self, std::vector<uint16_t>& handles) override;
    void sm_Scream4Rescue(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                          uint32_t radius, int32_t rate, int32_t flag) override;
    // A damaged monster's current action is cancelled (a wander stops).
    void mts_Damaged(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                     int32_t damage) override;
    uint16_t sm_DropMobId(const OrvelObjectClass::OrvelObject& self) override;
    void so_mob_SetItemDropMobID(OrvelObjectClass::OrvelObject& self, uint16_t mobId) override;
    // What scripts set for the death: the experience (0: the table's), the
    // drop switch, the slayers of the aggro list; the death stamps the
    // breeder's died tick.
    uint32_t so_mob_GetMonEXP(const OrvelObjectClass::OrvelObject& self) override;
    uint8_t sm_DropSwitch(const OrvelObjectClass::OrvelObject& self) override;
    int mts_SlayerList(OrvelObjectClass::OrvelObject& self, uint32_t* out, int room) override;
    void mrg_SetLastDeathTick(OrvelObjectClass::OrvelObject& self, uint32_t tick) override;

protected:
    // The kind's own brief record at placing.
    virtual void sm_InitBriefInfo(OrvelObjectClass::OrvelObject& self, const RegenPlace& place);
};

class ServantSpawnOps : public MobSpawnOps {
public:
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) override;
    int serv_ExplosionEffectFlag(const OrvelObjectClass::OrvelObject& self) override;
    bool serv_IsDispellable(const OrvelObjectClass::OrvelObject& self) override;
    void so_ReserveVanish(OrvelObjectClass::OrvelObject& self, int32_t seconds) override;
    // MobServantAI.cpp.
    bool serv_SetAIAction(OrvelObjectClass::OrvelObject& self, int ai, OrvelObjectClass::OrvelObject* target) override;
    // A servant's life time ends it without a death (no drops, no
    // experience); its explosion element steps after the monster round.
    bool serv_LifeTimeOver(const OrvelObjectClass::OrvelObject& self) override;
    void serv_BehaviourStep(OrvelObjectClass::OrvelObject& self) override;
};

// The "Entrance" call of an NPC's or pet's routine (an NPC's only once the
// world manager's time has come); 1 when the script freed the object (its
// round ends there), else -1 (world's round goes on).
int sm_ScriptRoutine(OrvelObjectClass::OrvelObject& self, bool afterWorldTime);

class NPCSpawnOps : public MobSpawnOps {
public:
    int sm_Routine(OrvelObjectClass::OrvelObject& self, OrvelObjectEachList*, uint16_t) override {
        return sm_ScriptRoutine(self, true);
    }
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) override;
    void so_npc_FromTable(OrvelObjectClass::OrvelObject& self) override;
    // The NPC's round (after its mobile routine): table NPCs do not stay
    // dead, NPCs outside their map or dead for 5 seconds leave.
    bool sm_AIRoutine(OrvelObjectClass::OrvelObject& self) override;
};

// Ticks a dead NPC lies before it leaves.
constexpr uint32_t kNPCCorpseTicks = 50;

class BanditSpawnOps : public MobSpawnOps {
protected:
    void sm_InitBriefInfo(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) override;
};

class PetSpawnOps : public MobSpawnOps {
public:
    int sm_Routine(OrvelObjectClass::OrvelObject& self, OrvelObjectEachList*, uint16_t) override {
        return sm_ScriptRoutine(self, false);
    }
    int spt_Regenerate(OrvelObjectClass::OrvelObject& self, const PetPlace& place) override;
};

class EffectSpawnOps : public ObjectOps {
public:
    int so_effect_EffectBlast(OrvelObjectClass::OrvelObject& self, const EffectPlace& place) override;
};

// The selector an enemy-detect type chooses (6: the MobInfoServer row's);
// an unknown type chooses the bout and is logged with the table value.
TargetSelector SelectorOfType(int32_t type, int32_t tableType);
// 0 stops the life timer; else it runs for seconds x 10 ticks.
void sm_SetLifeTime(OrvelObjectClass::OrvelObject& mob, uint32_t seconds);
// After placing: mode normal, item drops on, the breeder's spawned tick and
// the brief information to the players around.
void so_mob_RegenComplete(OrvelObjectClass::OrvelObject& mob);
// Copies a 235-byte character brief record.
void CopyCharBriefInfo(uint8_t* to, const uint8_t* from);

} // namespace mob

// Installs the spawning operations of the monster-like kinds and effects
// and their spawn state makers.
void InstallMobSpawn();
