#include "script/ScriptInterruptManager.h"

#include <strings.h>

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "script/ScenarioHost.h"

namespace ScriptInterrupt {

void CopyField(char* field, size_t n, const char* text) {
    std::memset(field, 0, n);
    if (text) std::memcpy(field, text, strnlen(text, n));
}

uint32_t sim_IntervalTicks(char unit, int32_t amount) {
    switch (unit) {
    case 'H': return uint32_t(amount) * 36000u;
    case 'M': return uint32_t(amount) * 600u;
    case 'm': return uint32_t(int64_t(amount) * 10 / 1000);
    default: return uint32_t(amount) * 10u;
    }
}

namespace {

// The registry of named kinds (a handful at most).
constexpr int kNamedKinds = 8;
ScriptInterruptUnitBase* g_sim_NamedKinds[kNamedKinds] = {};
int g_sim_NamedCount = 0;

bool SimKeyEquals(const char* a, const char* b) {
    return std::strncmp(a, b, ScriptInterruptArgument::kKeySize) == 0;
}

} // namespace

namespace Kinds {
ScriptInterruptMarked AreaEntry("ScriptInterruptAreaEntry", false), AreaLeave("ScriptInterruptAreaLeave", false),
    NPCClickHandle("ScriptInterruptNPCClickHandle", true), NPCClickIndex("ScriptInterruptNPCClickIndex", true),
    NPCClickAny("ScriptInterruptNPCClickAny", true), ObjectDeadHandle("ScriptInterruptObjectDeadHandle", true),
    ObjectDeadIndex("ScriptInterruptObjectDeadIndex", true), MobEleminate("ScriptInterruptMobEleminate", false),
    PlayerEleminate("ScriptInterruptPlayerEleminate", false), GuildEleminate("ScriptInterruptGuildEleminate", false),
    HPLow("ScriptInterruptHPLow", false), HPUpper("ScriptInterruptHPUpper", false),
    KillEnemy("ScriptInterruptKillEnemy", false), TargetChange("ScriptInterruptTargetChange", true),
    PlayerDead("ScriptInterruptPlayerDead", true), PickUpItemIndex("ScriptInterruptPickUpItemIndex", true),
    HPFull("ScriptInterruptHPFull", false);
ScriptInterruptInterval Interval;
ScriptInterruptTimeOut TimeOut;
ScriptInterruptAdmin Admin;
ScriptInteruptWinGuild WinGuild;
} // namespace Kinds

// --- kinds ---

void ScriptInterruptBase::Fire(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                               bool withValue) {
    ScriptInterruptArgument& u = manager.sim_At(unit);
    if (blockOut) ScriptValueCopy(blockOut, u.blockName.text);
    if (withValue && valueOut) {
        ScriptValueClear(valueOut);
        ScriptValueAppendNumber(valueOut, u.eventValue);
    }
    u.fired = 0;
    if (--u.count < 1) manager.sim_Remove(unit);
}

bool ScriptInterruptBase::sib_BlastCheck(ScriptInterruptManager&, int, ScriptValue*, ScriptValue*, Movie::TimeLimit*,
                                         OrvelObjectClass::OrvelObject*) {
    return false;
}

bool ScriptInterruptMarked::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                           ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    if (!manager.sim_At(unit).fired) return false;
    Fire(manager, unit, blockOut, valueOut, withValue_);
    return true;
}

bool ScriptInterruptInterval::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                             ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    ScriptInterruptArgument& u = manager.sim_At(unit);
    // Signed difference: the clock may wrap between two fires.
    if (int32_t(ServerTick::Now() - u.nextTick) < 0) return false;
    u.nextTick += u.period;
    Fire(manager, unit, blockOut, valueOut, false);
    return true;
}

bool ScriptInterruptTimeOut::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                            ScriptValue* valueOut, Movie::TimeLimit* timeLimit,
                                            OrvelObjectClass::OrvelObject*) {
    if (timeLimit != nullptr && timeLimit->tl_LeftTick() > 0) return false;
    Fire(manager, unit, blockOut, valueOut, false);
    return true;
}

bool ScriptInterruptAdmin::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                          ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    if (!manager.sim_At(unit).fired) return false;
    const int before = manager.sim_Count();
    Fire(manager, unit, blockOut, valueOut, true);
    // Once, whatever its count.
    if (manager.sim_Count() == before) manager.sim_Remove(unit);
    return true;
}

ScriptInterruptUnitBase::ScriptInterruptUnitBase(const char* name) : name_(name) {
    if (g_sim_NamedCount < kNamedKinds) g_sim_NamedKinds[g_sim_NamedCount++] = this;
}

ScriptInterruptUnitBase* ScriptInterruptUnitBase::siub_Find(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_sim_NamedCount; ++i)
        if (strncasecmp(g_sim_NamedKinds[i]->name_, name, ScriptInterruptArgument::kKeySize) == 0)
            return g_sim_NamedKinds[i];
    return nullptr;
}

bool ScriptInterruptUnitBase::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                             ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    if (!manager.sim_At(unit).fired) return false;
    manager.sim_At(unit).eventValue = siub_Value();
    Fire(manager, unit, blockOut, valueOut, true);
    return true;
}

void ScriptInteruptWinGuild::sib_UnitEvent(ScriptInterruptArgument& unit, const void* event) {
    const auto* e = static_cast<const InterruptEventArgument*>(event);
    if (e == nullptr || e->iea_Kind() != 1 || unit.fired) return;
    unit.fired = 1;
    guild_ = static_cast<const InterruptEventWinGuild*>(e)->guild;
}

// --- manager ---

ScriptInterruptArgument* ScriptInterruptManager::sim_Alloc(const char* key, ScriptInterruptBase* kind,
                                                           const char* blockName, int32_t count) {
    if (count_ >= kUnits) {
        g_Assert.ac_AssertFail("ScriptInterrupt::ScriptInterruptManager::sim_Alloc : Too many ScriptInterrupt", 0);
        return nullptr;
    }
    int slot = 0;
    while (used_[slot]) ++slot;
    used_[slot] = 1;
    order_[count_++] = uint8_t(slot);
    ScriptInterruptArgument& u = units_[slot];
    u = ScriptInterruptArgument{};
    u.kind = kind;
    ScriptValueCopy(&u.blockName, blockName ? blockName : "");
    u.count = count;
    CopyField(u.key, sizeof u.key, key);
    return &u;
}

bool ScriptInterruptManager::sim_AllocByName(const char* name, const char* blockName, int32_t count) {
    ScriptInterruptUnitBase* kind = ScriptInterruptUnitBase::siub_Find(name);
    if (kind == nullptr) return false;
    return sim_Alloc(kind->sib_Name(), kind, blockName, count) != nullptr;
}

bool ScriptInterruptManager::sim_InterruptBlast(ScriptValue* blockOut, ScriptValue* valueOut,
                                                Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre,
                                                int32_t kqKey) {
    (void)kqKey;
    for (int i = 0; i < count_; ++i) {
        ScriptInterruptBase* kind = sim_At(i).kind;
        if (kind != nullptr && kind->sib_BlastCheck(*this, i, blockOut, valueOut, timeLimit, centre)) return true;
    }
    return false;
}

void ScriptInterruptManager::sim_InterruptErase(const char* key) {
    char k[ScriptInterruptArgument::kKeySize];
    CopyField(k, sizeof k, key);
    for (int i = 0; i < count_;) {
        if (SimKeyEquals(sim_At(i).key, k))
            sim_Remove(i);
        else
            ++i;
    }
}

void ScriptInterruptManager::sim_Clear() {
    while (count_ > 0) sim_Remove(count_ - 1);
}

void ScriptInterruptManager::sim_UnitEvent(const InterruptEventArgument& event) {
    for (int i = 0; i < count_; ++i)
        if (sim_At(i).kind) sim_At(i).kind->sib_UnitEvent(sim_At(i), &event);
}

void ScriptInterruptManager::sim_Remove(int i) {
    if (i < 0 || i >= count_) return;
    used_[order_[i]] = 0;
    for (int j = i; j + 1 < count_; ++j) order_[j] = order_[j + 1];
    --count_;
}

} // namespace ScriptInterrupt
