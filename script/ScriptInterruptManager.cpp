/*
 * Keeps the conditions a running scenario waits on and reports which one has come true. Each unit
 * pairs plain data with a shared kind object that holds the logic. Events are fanned out to the
 * units and mostly just leave a mark; a later sim_InterruptBlast polls the units in creation
 * order, and the first that fires hands back its block name, and for some kinds a value. Firing
 * uses up one of the unit's count and removes it at zero, which shifts the indices behind it.
 */
#include "script/ScriptInterruptManager.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "foundation/AssertClass.h"
#include "foundation/Names.h"
#include "foundation/ServerTick.h"
#include "script/ScenarioHost.h"
#include "world/AxialListCounters.h"
#include "world/FieldMapBase.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace ScriptInterrupt {

// Text of n bytes or more fills the field with no terminator, so readers must bound their compares
// by the field size. Null leaves the field all zero.
void CopyField(char* field, size_t n, const char* text) {
    std::memset(field, 0, n);
    if (text) std::memcpy(field, text, strnlen(text, n));
}

// Zero and negative spans become 0 and long ones stop at kMaxTicks, which keeps the signed tick
// differences used by the checks meaningful.
uint32_t sim_ClampTicks(int64_t ticks) {
    if (ticks <= 0) return 0;
    return ticks > int64_t(kMaxTicks) ? kMaxTicks : uint32_t(ticks);
}

// A tick is a tenth of a second. 'M' with 2 gives 1200; 'm' is milliseconds and rounds down, so
// 250 gives 2 and 99 gives 0. Case matters, and an unlisted unit counts as seconds.
uint32_t sim_IntervalTicks(char unit, int64_t amount) {
    // Clamp the amount first, so no product overflows 64 bits.
    if (amount > int64_t(kMaxTicks)) amount = kMaxTicks;
    switch (unit) {
    case 'H': return sim_ClampTicks(amount * 36000);
    case 'M': return sim_ClampTicks(amount * 600);
    case 'm': return sim_ClampTicks(amount * 10 / 1000);
    default: return sim_ClampTicks(amount * 10);
    }
}

namespace {

// The registry of named kinds (a handful at most).
constexpr int kNamedKinds = 8;
// Array and count are constant-initialised, so they are ready before the constructor of any static
// kind adds itself, whatever the order of source files.
ScriptInterruptUnitBase* g_sim_NamedKinds[kNamedKinds] = {};
int g_sim_NamedCount = 0;

// Bounded because a key that fills its field has no terminator.
bool SimKeyEquals(const char* a, const char* b) { return std::strncmp(a, b, ScriptInterruptArgument::kKeySize) == 0; }

bool SimTextEquals(const char* a, const char* b) {
    return std::strncmp(a, b, ScriptInterruptArgument::kTextSize) == 0;
}

} // namespace

namespace Kinds {
// One object per kind serves the units of all managers, so anything that belongs to a single wait
// must live in its ScriptInterruptArgument, not here.
ScriptInterruptAreaEntry AreaEntry;
ScriptInterruptAreaLeave AreaLeave;
ScriptInterruptNPCClickHandle NPCClickHandle;
ScriptInterruptNPCClickIndex NPCClickIndex;
ScriptInterruptNPCClickAny NPCClickAny;
ScriptInterruptObjectDeadHandle ObjectDeadHandle;
ScriptInterruptObjectDeadIndex ObjectDeadIndex;
ScriptInterruptEleminate MobEleminate("ScriptInterruptMobEleminate", 1),
    PlayerEleminate("ScriptInterruptPlayerEleminate", 0), GuildEleminate("ScriptInterruptGuildEleminate", 2);
ScriptInterruptHP HPLow("ScriptInterruptHPLow", true), HPUpper("ScriptInterruptHPUpper", false);
ScriptInterruptKillEnemy KillEnemy;
ScriptInterruptTargetChange TargetChange;
ScriptInterruptPlayerDead PlayerDead;
ScriptInterruptPickUpItemIndex PickUpItemIndex;
ScriptInterruptHPFull HPFull;
ScriptInterruptInterval Interval;
ScriptInterruptTimeOut TimeOut;
ScriptInterruptAdmin Admin;
ScriptInteruptWinGuild WinGuild;
} // namespace Kinds

// --- kinds ---

void ScriptInterruptBase::Fire(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                               bool withValue) {
    // Name and value are copied out first, since the removal at the end gives the slot up. A count
    // of 3 fires three times and goes on the third; a count of 0 or less still fires once. After a
    // removal, the same index means the next unit.
    ScriptInterruptArgument& u = manager.sim_At(unit);
    if (blockOut) ScriptValueCopy(blockOut, u.blockName.text);
    if (withValue && valueOut) {
        ScriptValueClear(valueOut);
        ScriptValueAppendNumber(valueOut, u.eventValue);
    }
    // Clearing the mark makes a marked unit wait for a new event before it fires again.
    u.fired = 0;
    if (--u.count < 1) manager.sim_Remove(unit);
}

bool ScriptInterruptBase::sib_BlastCheck(ScriptInterruptManager&, int, ScriptValue*, ScriptValue*, Movie::TimeLimit*,
                                         OrvelObjectClass::OrvelObject*) {
    return false;
}

bool ScriptInterruptMarked::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                           ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    // The event handler set the mark earlier; this is where it is spent. Handlers receive only the
    // unit and cannot remove it, so counting down is left to the poll.
    if (!manager.sim_At(unit).fired) return false;
    Fire(manager, unit, blockOut, valueOut, withValue_);
    return true;
}

// Handles are 16 bits wide, so only the low half of the stored number takes part: 65541 matches
// handle 5.
void ScriptInterruptNPCClickHandle::sib_NPCClicked(ScriptInterruptArgument& unit, const ClickEvent& event) {
    if (event.npc == uint16_t(unit.number[0])) Mark(unit, event.npc);
}

void ScriptInterruptNPCClickIndex::sib_NPCClicked(ScriptInterruptArgument& unit, const ClickEvent& event) {
    if (SimTextEquals(unit.text, event.index)) Mark(unit, event.npc);
}

void ScriptInterruptNPCClickAny::sib_NPCClicked(ScriptInterruptArgument& unit, const ClickEvent& event) {
    Mark(unit, event.npc);
}

void ScriptInterruptObjectDeadHandle::sib_ObjectDead(ScriptInterruptArgument& unit, const DeathEvent& event) {
    if (event.dead == uint16_t(unit.number[0])) Mark(unit, event.dead);
}

void ScriptInterruptObjectDeadIndex::sib_ObjectDead(ScriptInterruptArgument& unit, const DeathEvent& event) {
    // "_NONE_" (-1) stays "any death" for the unit's whole count: the dead
    // handle is kept apart from the mark.
    if (unit.number[0] == -1 || SimTextEquals(unit.text, event.deadName)) Mark(unit, event.dead);
}

// The unit watches the killer, and the value reported is that same killer, not the victim.
void ScriptInterruptKillEnemy::sib_ObjectDead(ScriptInterruptArgument& unit, const DeathEvent& event) {
    if (event.killer == uint16_t(unit.number[0])) Mark(unit, event.killer);
}

void ScriptInterruptPlayerDead::sib_ObjectDead(ScriptInterruptArgument& unit, const DeathEvent& event) {
    // The event carries only a handle, so the kind of the dead must be looked up. A handle that no
    // longer resolves leaves no mark.
    OrvelObjectClass::OrvelObject* dead = g_OrvelObjectManager.som_GetObject(event.dead);
    if (dead != nullptr && dead->so_ObjectType() == ObjectKind::Player) Mark(unit, event.dead);
}

// Watches the mob but reports its new target.
void ScriptInterruptTargetChange::sib_TargetChange(ScriptInterruptArgument& unit, const MobTarget& event) {
    if (event.mob == uint16_t(unit.number[0])) Mark(unit, event.target);
}

// The record is a pair: the first number is matched against the unit, the second is reported.
void ScriptInterruptPickUpItemIndex::sib_ItemPickedUp(ScriptInterruptArgument& unit, const uint16_t* event) {
    if (event[0] == uint16_t(unit.number[0])) Mark(unit, event[1]);
}

void ScriptInterruptHPFull::sib_HPFull(ScriptInterruptArgument& unit, uint16_t mob) {
    if (mob == uint16_t(unit.number[0])) Mark(unit, mob);
}

// The event only opens a window of 100 checks; whether the player is inside or outside is decided
// at each check. A further event for the area starts the window afresh and replaces the remembered
// player.
void ScriptInterruptArea::sia_Mark(ScriptInterruptArgument& unit, const AreaEvent& event) {
    if (!SimTextEquals(unit.text, event.area)) return;
    unit.fired = 1;
    unit.eventValue = event.player;
    unit.pending = 100;
}

bool ScriptInterruptArea::sia_Where(const ScriptInterruptArgument& unit, OrvelObjectClass::OrvelObject* centre,
                                    bool inside) {
    // The player is resolved again at each check, so one who has gone since the event makes the
    // condition false.
    OrvelObjectClass::OrvelObject* player = g_OrvelObjectManager.som_GetObject(uint16_t(unit.eventValue));
    if (player == nullptr || centre == nullptr || player->so_ObjectType() != ObjectKind::Player) return false;
    const uint8_t mode = player->so_GetMode();
    if (mode == 0 || mode == 3) return false;
    FieldMapBase* map = player->so_GetFieldMap();
    // Only a player on the film's own map: an area of the same name on
    // another map says nothing about this one.
    if (map == nullptr || map != centre->so_GetFieldMap() || player->so_GetLocation() == nullptr) return false;
    Name8 area;
    std::memcpy(area.fn_Bytes, unit.text, sizeof area.fn_Bytes);
    const uint32_t x = uint32_t(player->so_GetLocationX()), y = uint32_t(player->so_GetLocationY());
    if (inside) return map->fm_IsInArea(area, x, y);
    // A point also counts as not inside an area the map does not have, so leaving requires that
    // the area exists.
    return map->fm_HasArea(area) && !map->fm_IsInArea(area, x, y);
}

namespace {

bool SimAreaCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, OrvelObjectClass::OrvelObject* centre,
               bool (*where)(const ScriptInterruptArgument&, OrvelObjectClass::OrvelObject*, bool), bool inside) {
    ScriptInterruptArgument& u = manager.sim_At(unit);
    if (!u.fired || u.pending <= 0) return false;
    // Spent even when the position test fails. If the player meets the condition only at the 101st
    // check, the unit stays silent until another event.
    --u.pending;
    if (!where(u, centre, inside)) return false;
    if (blockOut) ScriptValueCopy(blockOut, u.blockName.text);
    // The mark stays: one entry fires at every check of the next 100 while
    // the player is still inside, as long as the count lasts.
    if (--u.count < 1) manager.sim_Remove(unit);
    return true;
}

} // namespace

// Area units hand back only the block name; valueOut is left as the caller passed it.
bool ScriptInterruptAreaEntry::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                              ScriptValue*, Movie::TimeLimit*, OrvelObjectClass::OrvelObject* centre) {
    return SimAreaCheck(manager, unit, blockOut, centre, &sia_Where, true);
}

bool ScriptInterruptAreaLeave::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                              ScriptValue*, Movie::TimeLimit*, OrvelObjectClass::OrvelObject* centre) {
    return SimAreaCheck(manager, unit, blockOut, centre, &sia_Where, false);
}

bool ScriptInterruptEleminate::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                              ScriptValue* valueOut, Movie::TimeLimit*,
                                              OrvelObjectClass::OrvelObject* centre) {
    if (centre == nullptr) return false;
    ScriptInterruptArgument& u = manager.sim_At(unit);
    // The number is given to the counter only under rule 2; the other rules count with 0.
    AxialListMobCounter counter(0xFFFF, rule_ == 2 ? uint32_t(u.number[0]) : 0, rule_, 1);
    centre->so_AllInMap1(&counter, false);
    if (counter.almc_GetCount() != 0) {
        // Someone counted again cancels a wait in progress, so the delay must pass without a
        // break.
        u.startSet = 0;
        return false;
    }
    if (rule_ == 2) {
        // The first empty check starts the clock. With a delay of 50 and a start at tick 1000,
        // checks up to 1049 hold back and 1050 fires; a delay of 0 fires at once. Other rules skip
        // this and fire at each empty check while the count lasts.
        const uint32_t now = ServerTick::Now();
        if (!u.startSet) {
            u.startSet = 1;
            u.startTick = now;
        }
        const uint32_t delay = sim_ClampTicks(u.number[1]);
        if (int32_t(now - u.startTick) < int32_t(delay)) return false;
        // Reset so that a unit with count left waits out the full delay before its next fire.
        u.startSet = 0;
    }
    Fire(manager, unit, blockOut, valueOut, false);
    return true;
}

bool ScriptInterruptInterval::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                             ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    ScriptInterruptArgument& u = manager.sim_At(unit);
    // Signed difference: the clock may wrap between two fires (periods
    // are held below 2^30).
    if (int32_t(ServerTick::Now() - u.nextTick) < 0) return false;
    // Advances from the due tick, not from now, so late checks catch up: due at 100 with period 10
    // and polled from tick 125, it fires on three checks and is next due at 130. It precedes Fire,
    // which may give the slot up.
    u.nextTick += u.period;
    Fire(manager, unit, blockOut, valueOut, false);
    return true;
}

bool ScriptInterruptHP::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                       ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    ScriptInterruptArgument& u = manager.sim_At(unit);
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(u.number[0]));
    if (o == nullptr) {
        // Once, whatever the count.
        Fire(manager, unit, blockOut, valueOut, false);
        // Fire may already have removed the unit, and its index would then mean the next one.
        // Searching by slot address removes this unit or nothing.
        for (int i = 0; i < manager.sim_Count(); ++i)
            if (&manager.sim_At(i) == &u) {
                manager.sim_Remove(i);
                break;
            }
        return true;
    }
    // The maximum is taken at the first check that finds one and then kept, so later changes to it
    // do not move the threshold. While it is 0 the unit waits, which also keeps the division
    // valid.
    if (u.maxHP == 0) u.maxHP = o->so_GetMaxHP();
    if (u.maxHP == 0) return false;
    // Health in thousandths, widened so the product does not overflow: 150 of 400 is 375. Against
    // a threshold of 300 the upper form fires and the low form does not; at exactly 300 both do.
    const int64_t ratio = int64_t(o->so_GetHP()) * 1000 / int64_t(u.maxHP);
    const bool fires = low_ ? ratio <= u.number[1] : ratio >= u.number[1];
    if (!fires) return false;
    Fire(manager, unit, blockOut, valueOut, false);
    return true;
}

bool ScriptInterruptTimeOut::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                            ScriptValue* valueOut, Movie::TimeLimit* timeLimit,
                                            OrvelObjectClass::OrvelObject*) {
    // With no time limit at all the unit fires at once.
    if (timeLimit != nullptr && timeLimit->tl_LeftTick() > 0) return false;
    Fire(manager, unit, blockOut, valueOut, false);
    return true;
}

void ScriptInterruptAdmin::sib_AdminInterrupt(ScriptInterruptArgument& unit, const AdminEvent& event) {
    // The operator's text is bounded by its field, terminated here.
    char block[kAdminBlockSize];
    std::memcpy(block, event.block, sizeof block);
    block[kAdminBlockSize - 1] = 0;
    // The event's text replaces the block name chosen at creation, and Fire later hands that out.
    // A second event before the next poll overwrites the first.
    ScriptValueCopy(&unit.blockName, block);
    unit.fired = 1;
    unit.eventValue = event.value;
}

bool ScriptInterruptAdmin::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                          ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    if (!manager.sim_At(unit).fired) return false;
    // The list length tells whether Fire removed the unit. Removing by index without this test
    // would drop the unit that moved into its place.
    const int before = manager.sim_Count();
    Fire(manager, unit, blockOut, valueOut, true);
    // Once, whatever its count.
    if (manager.sim_Count() == before) manager.sim_Remove(unit);
    return true;
}

// Kinds register themselves by being constructed. Once the registry is full a further kind is not
// entered, and siub_Find cannot return it.
ScriptInterruptUnitBase::ScriptInterruptUnitBase(const char* name) : name_(name) {
    if (g_sim_NamedCount < kNamedKinds) g_sim_NamedKinds[g_sim_NamedCount++] = this;
}

// Ignores case, and the first kind registered wins among equal names. Unknown or null names give
// null.
ScriptInterruptUnitBase* ScriptInterruptUnitBase::siub_Find(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_sim_NamedCount; ++i)
        if (strncasecmp(g_sim_NamedKinds[i]->name_, name, ScriptInterruptArgument::kKeySize) == 0)
            return g_sim_NamedKinds[i];
    return nullptr;
}

bool ScriptInterruptUnitBase::sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut,
                                             ScriptValue* valueOut, Movie::TimeLimit*, OrvelObjectClass::OrvelObject*) {
    // Lets the kind set the mark itself at poll time, before the mark is tested.
    siub_Prepare(manager.sim_At(unit));
    if (!manager.sim_At(unit).fired) return false;
    Fire(manager, unit, blockOut, valueOut, true);
    return true;
}

void ScriptInteruptWinGuild::sib_UnitEvent(ScriptInterruptArgument& unit, const InterruptEventArgument& event) {
    // The kind number is what makes the cast below valid, so it is tested first. A unit already
    // marked keeps its first value until a poll spends it; later events are dropped.
    if (event.iea_Kind() != 1 || unit.fired) return;
    unit.fired = 1;
    unit.eventValue = int32_t(static_cast<const InterruptEventWinGuild&>(event).guild);
}

// --- manager ---

ScriptInterruptArgument* ScriptInterruptManager::sim_Alloc(const char* key, ScriptInterruptBase* kind,
                                                           const char* blockName, int32_t count) {
    if (count_ >= kUnits) {
        g_Assert.ac_AssertFail("ScriptInterrupt::ScriptInterruptManager::sim_Alloc : Too many ScriptInterrupt", 0);
        return nullptr;
    }
    // The search needs no bound: used_ has exactly count_ slots set and count_ is below kUnits, so
    // a free one exists.
    int slot = 0;
    while (used_[slot]) ++slot;
    used_[slot] = 1;
    // Slots are reused in any order, while order_ keeps the units in creation order. A slot number
    // must fit in 8 bits.
    order_[count_++] = uint8_t(slot);
    // Built anew so that a reused slot carries no mark, tick or count over from its former unit.
    ScriptInterruptArgument& u = *new (&units_[slot].unit) ScriptInterruptArgument{};
    u.kind = kind;
    ScriptValueCopy(&u.blockName, blockName ? blockName : "");
    u.count = count;
    CopyField(u.key, sizeof u.key, key);
    return &u;
}

bool ScriptInterruptManager::sim_AllocByName(const char* name, const char* blockName, int32_t count) {
    ScriptInterruptUnitBase* kind = ScriptInterruptUnitBase::siub_Find(name);
    if (kind == nullptr) return false;
    // The key is the kind's own spelling, not the caller's. Lookup ignores case but
    // sim_InterruptErase does not, so erasing needs the registered form.
    return sim_Alloc(kind->sib_Name(), kind, blockName, count) != nullptr;
}

bool ScriptInterruptManager::sim_InterruptBlast(ScriptValue* blockOut, ScriptValue* valueOut,
                                                Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre,
                                                int32_t kqKey) {
    (void)kqKey;
    // At most one unit fires per call, as there is room for one block name and value. Units
    // further on keep their marks for a later call, so earlier ones take precedence.
    for (int i = 0; i < count_; ++i) {
        ScriptInterruptBase* kind = sim_At(i).kind;
        // A unit that does not fire may still remove itself (an area unit
        // whose count ran out never does; an HP unit whose object is gone
        // fires): the first fire ends the walk either way.
        if (kind != nullptr && kind->sib_BlastCheck(*this, i, blockOut, valueOut, timeLimit, centre)) return true;
    }
    return false;
}

void ScriptInterruptManager::sim_InterruptErase(const char* key) {
    // Cut to the field size exactly as sim_Alloc stored it, so an overlong key still matches its
    // units.
    char k[ScriptInterruptArgument::kKeySize];
    CopyField(k, sizeof k, key);
    // The index stays put after a removal because the next unit has moved into that place;
    // advancing would skip it.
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

// Expands to a whole loop with its own semicolon, so uses carry none, and their arguments rely on
// its loop variable i. Handlers must not add or remove units, as that would shift the walk.
#define SIM_EACH(call)                                                     \
    for (int i = 0; i < count_; ++i)                                       \
        if (ScriptInterruptBase* kind = sim_At(i).kind) kind->call;

// Each event goes to every unit that has a kind; the kind's handler decides whether it concerns
// that unit.
void ScriptInterruptManager::sim_AreaEntry(const AreaEvent& event) { SIM_EACH(sib_AreaEntry(sim_At(i), event)) }
void ScriptInterruptManager::sim_AreaLeave(const AreaEvent& event) { SIM_EACH(sib_AreaLeave(sim_At(i), event)) }
void ScriptInterruptManager::sim_NPCClick(const ClickEvent& event) { SIM_EACH(sib_NPCClicked(sim_At(i), event)) }
void ScriptInterruptManager::sim_ObjectDead(const DeathEvent& event) { SIM_EACH(sib_ObjectDead(sim_At(i), event)) }
void ScriptInterruptManager::sim_TargetChange(const MobTarget& event) { SIM_EACH(sib_TargetChange(sim_At(i), event)) }
void ScriptInterruptManager::sim_PickUpItem(const uint16_t* event) { SIM_EACH(sib_ItemPickedUp(sim_At(i), event)) }
void ScriptInterruptManager::sim_AdminInterrupt(const AdminEvent& event) {
    SIM_EACH(sib_AdminInterrupt(sim_At(i), event))
}
void ScriptInterruptManager::sim_HPFull(uint16_t mob) { SIM_EACH(sib_HPFull(sim_At(i), mob)) }
void ScriptInterruptManager::sim_UnitEvent(const InterruptEventArgument& event) {
    SIM_EACH(sib_UnitEvent(sim_At(i), event))
}
#undef SIM_EACH

// The event number alone decides how the record is read, so the caller must pass the type that
// belongs to it: a pair of 16-bit numbers for a pick-up, a single one for full health. Null
// records and unknown numbers are ignored.
void ScriptInterruptManager::sim_Event(int32_t event, const void* record) {
    if (record == nullptr) return;
    switch (event) {
    case ScriptInterrupt::Event::sim_PickUpItem: sim_PickUpItem(static_cast<const uint16_t*>(record)); break;
    case ScriptInterrupt::Event::sim_TargetChange: sim_TargetChange(*static_cast<const MobTarget*>(record)); break;
    case ScriptInterrupt::Event::sim_HPFull: sim_HPFull(*static_cast<const uint16_t*>(record)); break;
    case ScriptInterrupt::Event::sim_NPCClick: sim_NPCClick(*static_cast<const ClickEvent*>(record)); break;
    case ScriptInterrupt::Event::sim_AreaEntry: sim_AreaEntry(*static_cast<const AreaEvent*>(record)); break;
    case ScriptInterrupt::Event::sim_AreaLeave: sim_AreaLeave(*static_cast<const AreaEvent*>(record)); break;
    case ScriptInterrupt::Event::sim_ObjectDead: sim_ObjectDead(*static_cast<const DeathEvent*>(record)); break;
    case ScriptInterrupt::Event::sim_AdminInterrupt: sim_AdminInterrupt(*static_cast<const AdminEvent*>(record)); break;
    case ScriptInterrupt::Event::sim_UnitEvent: sim_UnitEvent(*static_cast<const InterruptEventArgument*>(record)); break;
    default: break;
    }
}

// Only the order list closes up: 4, 0, 2 without index 1 becomes 4, 2. Units keep their slots, so
// references to the others stay valid, and an index out of range does nothing.
void ScriptInterruptManager::sim_Remove(int i) {
    if (i < 0 || i >= count_) return;
    used_[order_[i]] = 0;
    for (int j = i; j + 1 < count_; ++j) order_[j] = order_[j + 1];
    --count_;
}

} // namespace ScriptInterrupt
