#pragma once
// Boss-field content, three data-driven boss mechanics read at start:
// - buff bosses ("StateMob.orv"): while a condition monster lives, the
//   monsters of its target kind on its map keep an abnormal state;
// - automatic actions ("MobAutoAction.orv"): a damaged boss may put a state
//   on an attacker standing close;
// - the death check ("MobAbStateDropSetting.orv"): at its death a boss
//   measures which listed states it holds; the value picks its drops.
// Each table is built from its rows by a step that answers the stop (or
// none), so the rules are tested without ending the process.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelMob;
} // namespace OrvelObjectClass

namespace BossFieldContent {

// A load error: the log line, its detail, and the fatal exit's name.
struct LoadStop {
    std::string text;
    std::string detail;
    std::string exitName;
    explicit operator bool() const { return !text.empty(); }
};

// Row layouts (packed, byte offsets).
namespace StateMobColumn {
constexpr int kTarget = 0, kCondition = 32, kAbstate = 64, kStrength = 96, kNameWidth = 32;
}
namespace MobAutoActionColumn {
constexpr int kMob = 0, kTrigger = 32, kActionType = 40, kAbstate = 44, kStrength = 76, kChance = 77, kRange = 79;
constexpr int kNameWidth = 32;
}
namespace MobAbStateDropColumn {
constexpr int kMob = 0, kAbstate = 33, kMode = 66, kNameWidth = 33;
}

// Run-time flag bits of a monster's data entry.
constexpr uint8_t kFlagBuffBoss = 0x01;
constexpr uint8_t kFlagAutoAction = 0x02;
// The buff the kin hold, renewed every 50 ticks while the boss lives.
constexpr uint32_t kBuffMs = 6000;

struct BuffRecord {
    uint16_t conditionMob = 0xFFFF;
    uint16_t targetMob = 0xFFFF;  // 0xFFFF: every monster
    uint16_t abstate = 0;
    int32_t strength = 0;
};

class ServentBuffBossTable {
public:
    void sbbt_Load();
    LoadStop sbbt_Build(const std::vector<const uint8_t*>& rows);
    const BuffRecord* sbbt_FindBuffer(uint16_t mobId) const;
    // The world manager's time message restarted the clock: the next check fires.
    void sbbt_TimerReset();
    size_t sbbt_Count() const { return records_.size(); }

private:
    BinaryDataBox<StateMob> rows_;
    std::vector<BuffRecord> records_;
};

struct AutoActionRecord {
    uint16_t mobId = 0xFFFF;
    int32_t actionType = 0;
    uint16_t abstate = 0;
    uint8_t strength = 0;
    uint16_t chance = 0;  // per mille
    uint16_t range = 0;
};

class MobAutomaticActionList {
public:
    void maal_Load();
    LoadStop maal_Build(const std::vector<const uint8_t*>& rows);
    const AutoActionRecord* maal_Find(uint16_t mobId) const;
    // The damaged boss's record may put its state on the attacker.
    void maal_MobDamaged(uint16_t mobId, OrvelObjectClass::OrvelObject* attacker,
                         OrvelObjectClass::OrvelObject& damaged);

private:
    BinaryDataBox<MobAutoAction> rows_;
    std::vector<AutoActionRecord> records_;
};

class MobAbstateCheckAtDead {
public:
    // Appends a state; the stop when the element's rules are broken.
    LoadStop macad_PushBack(uint16_t abstate, int32_t mode);
    // Mode 0: how many of the listed states the object holds; any other
    // mode: the strength of the single listed state (0 when not held).
    uint32_t macad_AbstateCheck(const OrvelObjectClass::OrvelObject& object) const;
    int32_t macad_Mode() const { return mode_; }
    const std::vector<uint16_t>& macad_States() const { return states_; }

private:
    int32_t mode_ = 0;
    std::vector<uint16_t> states_;
};

class ListOfMobStateCheckAtDead {
public:
    void lomscad_Load();
    LoadStop lomscad_Build(const std::vector<const uint8_t*>& rows);
    // The element of the mob id; the empty element 0 for ids without rows.
    const MobAbstateCheckAtDead& lomscad_Find(uint16_t mobId) const;

private:
    BinaryDataBox<MobAbStateDropSetting> rows_;
    std::vector<MobAbstateCheckAtDead> elements_{1};
    std::vector<uint32_t> index_;
};

extern ServentBuffBossTable g_ServentBuffBossTable;
extern ListOfMobStateCheckAtDead g_ListOfMobStateCheckAtDead;
extern MobAutomaticActionList g_MobAutomaticActionList;

// The per-mille draw of the automatic action (tests fix it).
extern uint32_t (*g_AutoActionDraw)();

// The buff pulse of one condition monster (its routine, entry flag bit 0).
void sm_IBuffToBuffee(OrvelObjectClass::OrvelMob& mob);
// The boss value computed at death, and read by the drops.
void smo_BossAbstateSet(OrvelObjectClass::OrvelMob& mob);
uint32_t sm_BossAbstateGet(const OrvelObjectClass::OrvelMob& mob);

} // namespace BossFieldContent
