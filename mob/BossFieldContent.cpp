/*
 * Ties monsters to abnormal states through three tables: states that buff bosses spread over their
 * map, states put on whoever damages certain monsters, and states looked for on a monster to work
 * out its boss value. Each load reads its table and hands the raw rows to a build method, which
 * turns names into ids and reports the first bad row as a LoadStop that ends the program. The
 * monster table and the abnormal states must therefore be loaded first. Two of the builds also set
 * flag bits in the monster table, and the damage hook at the end tests its bit before searching
 * the list.
 */
#include "mob/BossFieldContent.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobKindOps.h"
#include "mob/MobService.h"
#include "mob/MobSpawn.h"
#include "server/StartupLoad.h"
#include "world/AxialListIterator.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"

namespace BossFieldContent {

ServentBuffBossTable g_ServentBuffBossTable;
ListOfMobStateCheckAtDead g_ListOfMobStateCheckAtDead;
MobAutomaticActionList g_MobAutomaticActionList;

// Called through a pointer, so the draw can be replaced, for example by one that returns a fixed
// number.
uint32_t (*g_AutoActionDraw)() = [] { return g_RandomTable.rt_PerMille(); };

namespace {

// Exit name for an unknown state in the buff and automatic action tables; the death check table
// reports its own load method instead.
constexpr const char* kAbstateExit = "FieldContainer::fc_AbstateInFieldLoad";

// Table names have a fixed width and may fill it with no ending 0, so the length is bounded by
// strnlen; otherwise the read would run into the next column.
std::string Name(const uint8_t* row, int at, int width) {
    return std::string(reinterpret_cast<const char*>(row + at), strnlen(reinterpret_cast<const char*>(row + at), width));
}

uint16_t MobIdOf(const std::string& name) {
    const uint16_t id = g_MobDataBox.mdb_IndexFromName(name.c_str());
    // The id must name a row of the table, whatever the name index holds.
    return id != MobDataBox::kNoMob && g_MobDataBox[id] != nullptr ? id : MobDataBox::kNoMob;
}

int32_t AbstateOf(const std::string& name) { return abstate::service().asd_FindIndex(name.c_str()); }

// Adds the bit to the flags already there. The buff boss and automatic action tables may both mark
// one monster, and a plain assignment would lose the other's bit.
void AddFlag(uint16_t mobId, uint8_t bit) {
    if (const MobDataBox::MobEntry* e = g_MobDataBox[mobId]) g_MobDataBox.mdb_SetFlags(mobId, uint8_t(e->flags | bit));
}

// The pointers lead into the box and copy nothing, so they hold only as long as the box keeps its
// rows. The build methods copy what they need into records.
template <class Row>
std::vector<const uint8_t*> RowsOf(const BinaryDataBox<Row>& box) {
    std::vector<const uint8_t*> rows;
    for (uint32_t i = 0; i < box.dr_GetRecordCount(); ++i) rows.push_back(box.bdb_GetRow(i)->raw);
    return rows;
}

// Logs the text with the offending value first, as ac_AssertExit does not come back.
[[noreturn]] void StopWith(const LoadStop& stop) {
    g_Assert.ac_AssertFail(stop.text.c_str(), stop.detail.c_str());
    g_Assert.ac_AssertExit(stop.exitName.c_str());
}

// Every monster of the target id on the map (any monster for 0xFFFF) takes
// the state from itself.
class AxialListMobStateSet : public AxialListIterator {
public:
    // Keeps a reference, so the record must outlive the visitor; sm_IBuffToBuffee uses both within
    // one call.
    explicit AxialListMobStateSet(const BuffRecord& r) : record_(r) {}
    bool ali_Work(OrvelObjectClass::OrvelObject*, OrvelObjectClass::OrvelObject* met, uint32_t) override {
        if (met == nullptr || met->so_ObjectType() != ObjectKind::Mob) return true;
        if (record_.targetMob != 0xFFFF && met->so_GetMobID() != record_.targetMob) return true;
        abstate::ObjectOps::Of(*met).so_AbnormalState_SetByIndex(*met, met, record_.abstate, uint32_t(record_.strength),
                                                                 true, kBuffMs, kBuffMs, 0);
        return true;
    }

private:
    const BuffRecord& record_;
};

} // namespace

// --- buff bosses ---

void ServentBuffBossTable::sbbt_Load() {
    FUNCTION_TRACE("BossFieldContent::ServentBuffBossTable::sbbt_Load");
    startup::ReadTableOrStop(rows_, "StateMob.orv");
    // An empty LoadStop tests as false, so StopWith is reached only when a row was refused.
    if (LoadStop stop = sbbt_Build(RowsOf(rows_))) StopWith(stop);
}

LoadStop ServentBuffBossTable::sbbt_Build(const std::vector<const uint8_t*>& rows) {
    using namespace StateMobColumn;
    // Starts from nothing, so a second build replaces the records instead of adding to them.
    records_.clear();
    const char* exit = "ServentBuffBossTable::sbbt_Load";
    for (const uint8_t* row : rows) {
        BuffRecord r;
        const std::string condition = Name(row, kCondition, kNameWidth);
        r.conditionMob = MobIdOf(condition);
        if (r.conditionMob == MobDataBox::kNoMob)
            return {"ServentBuffBossTable::sbbt_Load : ConditionMob not found", condition, exit};
        const std::string target = Name(row, kTarget, kNameWidth);
        r.targetMob = MobIdOf(target);
        if (r.targetMob == MobDataBox::kNoMob)
            return {"ServentBuffBossTable::sbbt_Load : TargetMob not found", target, exit};
        const std::string state = Name(row, kAbstate, kNameWidth);
        const int32_t index = AbstateOf(state);
        if (index < 0) return {"ServentBuffBossTable::sbbt_Load : Abstate not fount", state, kAbstateExit};
        r.abstate = uint16_t(index);
        r.strength = int32_t(DataBoxField::U32(row, kStrength));
        // Set only once both monsters and the state are known, so a refused row leaves no flag
        // behind.
        AddFlag(r.conditionMob, kFlagBuffBoss);
        records_.push_back(r);
    }
    return {};
}

// The first row of a monster in table order answers; null means that the monster buffs nobody.
const BuffRecord* ServentBuffBossTable::sbbt_FindBuffer(uint16_t mobId) const {
    for (const BuffRecord& r : records_)
        if (r.conditionMob == mobId) return &r;
    return nullptr;
}

void ServentBuffBossTable::sbbt_TimerReset() { MobService::Get().sbbt_BuffTimer() = 0; }

// The timer is shared by the buff bosses and only read here. Moving it on in this function would
// let the first boss shut out the others in the same pass. A timer equal to the present tick has
// not passed yet.
void sm_IBuffToBuffee(OrvelObjectClass::OrvelMob& mob) {
    // The main loop moves the timer on once it has passed.
    if (!(MobService::Get().sbbt_BuffTimer() < ServerTick::Now())) return;
    const BuffRecord* r = g_ServentBuffBossTable.sbbt_FindBuffer(mob.so_GetMobID());
    if (r == nullptr) return;
    AxialListMobStateSet visitor(*r);
    mob.so_AllInMap1(&visitor, true);
}

// --- automatic actions ---

void MobAutomaticActionList::maal_Load() {
    FUNCTION_TRACE("BossFieldContent::MobAutomaticActionList::maal_Load");
    startup::ReadTableOrStop(rows_, "MobAutoAction.orv");
    if (LoadStop stop = maal_Build(RowsOf(rows_))) StopWith(stop);
}

LoadStop MobAutomaticActionList::maal_Build(const std::vector<const uint8_t*>& rows) {
    using namespace MobAutoActionColumn;
    records_.clear();
    const char* exit = "BossFieldContent::MobAutomaticActionList::maal_Load";
    for (const uint8_t* row : rows) {
        AutoActionRecord r;
        const std::string mob = Name(row, kMob, kNameWidth);
        r.mobId = MobIdOf(mob);
        if (r.mobId == MobDataBox::kNoMob)
            return {"BossFieldContent::MobAutomaticActionList::maal_Load : Invalid mob in MobAutoAction", mob, exit};
        // Only a trigger of 0 sets the flag that the damage hook asks for. A row with another
        // trigger is still checked and stored, but does not set it.
        if (DataBoxField::U32(row, kTrigger) == 0) AddFlag(r.mobId, kFlagAutoAction);
        r.actionType = int32_t(DataBoxField::U32(row, kActionType));
        // Any other type stops the load, so the records that maal_MobDamaged finds have type 1.
        if (r.actionType != 1)
            return {"BossFieldContent::MobAutomaticActionList::maal_Load : ActionType not defined",
                    std::to_string(r.actionType), exit};
        const std::string state = Name(row, kAbstate, kNameWidth);
        const int32_t index = AbstateOf(state);
        if (index < 0)
            return {"BossFieldContent::MobAutomaticActionList::maal_Load : Abstate not fount", state, kAbstateExit};
        r.abstate = uint16_t(index);
        // The strength is a single byte in this table, where the buff boss table holds 32 bits.
        r.strength = row[kStrength];
        r.chance = DataBoxField::U16(row, kChance);
        r.range = DataBoxField::U16(row, kRange);
        // A later row of the same monster replaces the earlier one.
        auto same = std::find_if(records_.begin(), records_.end(),
                                 [&](const AutoActionRecord& x) { return x.mobId == r.mobId; });
        // Keeps at most one record for a monster, so maal_Find has no choice to make between rows.
        if (same != records_.end())
            *same = r;
        else
            records_.push_back(r);
    }
    return {};
}

const AutoActionRecord* MobAutomaticActionList::maal_Find(uint16_t mobId) const {
    for (const AutoActionRecord& r : records_)
        if (r.mobId == mobId) return &r;
    return nullptr;
}

void MobAutomaticActionList::maal_MobDamaged(uint16_t mobId, OrvelObjectClass::OrvelObject* attacker,
                                             OrvelObjectClass::OrvelObject& damaged) {
    const AutoActionRecord* r = maal_Find(mobId);
    if (r == nullptr || r->actionType != 1 || attacker == nullptr) return;
    // A draw below the chance passes: with a chance of 250 the draws 0 to 249 do, and a chance of
    // 0 lets none through. The draw comes before the distance test, so a hit from too far away
    // uses one up as well.
    if (g_AutoActionDraw() >= r->chance) return;
    // Range x range in 64 bits: a 16-bit range squared overflows no 32-bit
    // signed value, but the distance is compared unsigned and must not wrap.
    const uint64_t reach = uint64_t(r->range) * r->range;
    // The edge is outside: with a range of 300 the reach is 90000, and an attacker at exactly 300
    // units is left alone. A range of 0 reaches nobody.
    if (uint64_t(damaged.so_DistanceSquare(attacker)) >= reach) return;
    // The attacker is passed both as the object that takes the state and as its source; the
    // damaged monster is not.
    abstate::ObjectOps::Of(*attacker).so_AbnormalState_SetDefault(*attacker, attacker, r->abstate, r->strength, true);
}

// --- the death check ---

LoadStop MobAbstateCheckAtDead::macad_PushBack(uint16_t abstate, int32_t mode) {
    // Keeps the list in a form macad_AbstateCheck can rely on: no state twice, one mode for the
    // whole list, and a single state when the mode is not 0. Two different states with mode 0 are
    // accepted; with mode 1 the second one stops the load.
    if (std::find(states_.begin(), states_.end(), abstate) != states_.end())
        return {"BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load : Duplicate abstate", std::to_string(abstate),
                "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack"};
    // The first state fixes the mode that later rows of the same monster must repeat.
    if (states_.empty()) {
        mode_ = mode;
    } else if (mode != mode_) {
        return {"BossFieldContent::MobAbstateCheckAtDead::macad_PushBack : DropType not same", "0",
                "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack"};
    } else if (mode_ != 0) {
        return {"BossFieldContent::MobAbstateCheckAtDead::macad_PushBack : SDT_STA must be one", "0",
                "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack"};
    }
    states_.push_back(abstate);
    return {};
}

// The meaning of the result depends on the mode. With mode 0 it is the number of listed states the
// object has, so two out of three give 2; otherwise it is the strength of the one listed state, or
// 0 if the object lacks it.
uint32_t MobAbstateCheckAtDead::macad_AbstateCheck(const OrvelObjectClass::OrvelObject& object) const {
    if (states_.empty()) return 0;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(object);
    abstate::AbstateFound found;
    if (mode_ != 0) return ops.asl_Find(object, states_[0], &found) ? found.strength : 0;
    uint32_t count = 0;
    for (uint16_t s : states_) count += ops.asl_Find(object, s, &found) ? 1 : 0;
    return count;
}

void ListOfMobStateCheckAtDead::lomscad_Load() {
    FUNCTION_TRACE("BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load");
    startup::ReadTableOrStop(rows_, "MobAbStateDropSetting.orv");
    if (LoadStop stop = lomscad_Build(RowsOf(rows_))) StopWith(stop);
}

LoadStop ListOfMobStateCheckAtDead::lomscad_Build(const std::vector<const uint8_t*>& rows) {
    using namespace MobAbStateDropColumn;
    // Element 0 is an empty check that stands for monsters without a row, which is why a 0 in
    // index_ can mean "none" and real checks start at 1.
    elements_.assign(1, MobAbstateCheckAtDead());
    index_.clear();
    const char* exit = "BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load";
    for (const uint8_t* row : rows) {
        const std::string mob = Name(row, kMob, kNameWidth);
        const uint16_t id = MobIdOf(mob);
        if (id == MobDataBox::kNoMob)
            return {"BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load : Invalid mob", mob, exit};
        // The index reaches only as far as the highest id met, with new places set to 0. If the
        // first row names monster 40, index_ grows to 41 places, index_[40] becomes 1 and
        // elements_ holds two checks.
        if (index_.size() <= id) index_.resize(size_t(id) + 1, 0);
        if (index_[id] == 0) {
            index_[id] = uint32_t(elements_.size());
            elements_.emplace_back();
        }
        const std::string state = Name(row, kAbstate, kNameWidth);
        const int32_t index = AbstateOf(state);
        if (index < 0) return {"BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load : Invalid abstate", state, exit};
        // Further rows of a monster land in the same element, where macad_PushBack tests them
        // against the earlier ones; its refusal is passed on unchanged.
        if (LoadStop stop = elements_[index_[id]].macad_PushBack(uint16_t(index), int32_t(DataBoxField::U32(row, kMode))))
            return stop;
    }
    return {};
}

// Ids past the end of the index, and those whose place holds 0, both get the empty check, so
// callers need no test for a missing monster. The reference holds until the next build.
const MobAbstateCheckAtDead& ListOfMobStateCheckAtDead::lomscad_Find(uint16_t mobId) const {
    if (mobId >= index_.size() || index_[mobId] >= elements_.size()) return elements_[0];
    return elements_[index_[mobId]];
}

// --- the boss value ---

void smo_BossAbstateSet(OrvelObjectClass::OrvelMob& mob) {
    mob::MobSpawnState* st = mob::MobSpawnState::Of(mob);
    if (st == nullptr) return;
    // Cleared before the remaining tests, so a monster without data ends with 0 and not with an
    // earlier value.
    st->bossValue = 0;
    const MobDataBox::MobEntry* data = mob.sm_GetMobData();
    if (data == nullptr || data->info == nullptr) return;
    // The value is worked out once and stored; states gained or lost afterwards do not change what
    // sm_BossAbstateGet returns.
    st->bossValue = g_ListOfMobStateCheckAtDead.lomscad_Find(mob.so_GetMobID()).macad_AbstateCheck(mob);
}

uint32_t sm_BossAbstateGet(const OrvelObjectClass::OrvelMob& mob) {
    // The cast is needed because Of takes a monster that is not const; the state is only read
    // here.
    const mob::MobSpawnState* st = mob::MobSpawnState::Of(const_cast<OrvelObjectClass::OrvelMob&>(mob));
    return st != nullptr ? st->bossValue : 0;
}

} // namespace BossFieldContent

// The monster kinds' hooks into the boss content.
void MobKindOps::maal_MobDamaged(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                 int32_t damage) {
    (void)damage;
    const auto* mob = CastToOrvelMob(&self);
    if (mob == nullptr || mob->sm_GetMobData() == nullptr) return;
    // The flag spares the search through the action list for monsters that have no automatic
    // action. The amount of damage plays no part in the choice.
    if (!(mob->sm_GetMobData()->flags & BossFieldContent::kFlagAutoAction)) return;
    BossFieldContent::g_MobAutomaticActionList.maal_MobDamaged(mob->so_GetMobID(), attacker, self);
}

void MobKindOps::smo_BossAbstateSet(OrvelObjectClass::OrvelObject& self) {
    // Objects that are no monsters have no boss value and are passed over.
    if (auto* mob = CastToOrvelMob(&self)) BossFieldContent::smo_BossAbstateSet(*mob);
}
