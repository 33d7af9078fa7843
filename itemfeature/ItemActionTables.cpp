/*
 * Builds condition, effect and action objects from table rows at load time and later runs them
 * against events. Action::Run looks for one condition whose Evaluate accepts the event, then calls
 * Apply on the action's effects; Apply chooses the targets and passes them to ApplyTo, which does
 * the work or returns a value. Questions about enemies, parties, guilds, classes and chance go
 * through one shared Facts object that SetFacts can replace. Loading has an order: range factors
 * before the conditions that use them, and conditions and effects before actions, because the
 * later tables look ids up in the earlier ones and stop at a missing one.
 */
#include "itemfeature/ItemActionTables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/EnemyTests.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "world/AxialListIterator.h"
#include "world/MobRowColumns.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"
#include "world/PacketBuild.h"

namespace item_action {

// --- facts ---

bool Facts::IsEnemy(Object& owner, Object* other) { return other != nullptr && enemy::so_mobile_IsEnemy(owner, other); }
// A null object gives the same answer as an object without a party, so callers compare against
// 0xFFFF and need no separate null test.
uint16_t Facts::PartyNo(Object* o) { return o != nullptr ? enemy::so_GetPartyNo(o) : 0xFFFF; }
uint16_t Facts::RaidNo(Object* o) { return o != nullptr ? enemy::so_GetRaidNo(o) : 0xFFFF; }
uint32_t Facts::GuildNo(Object* o) { return o != nullptr ? enemy::so_GetGuildNo(o) : 0; }
bool Facts::IsWarGuild(uint32_t a, uint32_t b) { return SocialService::Get().IsWarGuild(a, b); }
uint32_t Facts::Level(Object& o) { return player::ObjectOps::Of(o).so_GetLevel(o); }
// Follows object, monster, data entry and info in turn and gives up at the first null. The outputs
// are written only on success, so callers must check the result before reading them.
bool Facts::MobColumns(Object* o, uint32_t* grade, uint32_t* type) {
    const auto* mob = CastToOrvelMob(o);
    const MobDataBox::MobEntry* data = mob != nullptr ? mob->sm_GetMobData() : nullptr;
    if (data == nullptr || data->info == nullptr) return false;
    *grade = DataBoxField::U8(data->info->raw, MobInfoColumn::kType);
    *type = DataBoxField::U32(data->info->raw, MobInfoColumn::kTypeWord);
    return true;
}
// An object that is not a player gives 0, which no wanted line in CharClassValidator equals, so
// monsters fail every class check.
uint32_t Facts::ClassLine(Object* o) {
    if (o == nullptr || CastToPlayer(o) == nullptr) return 0;
    return smo_GetCharClass(*o).cc_GetLineBase();
}
uint32_t Facts::RollPerMille() { return g_RandomTable.rt_PerMille(); }

namespace {
Facts g_GameFacts;
// One pointer for the whole process. It does not own what SetFacts hands in, so a replacement must
// outlive its use or be taken out again with SetFacts(nullptr).
Facts* g_Facts = &g_GameFacts;
} // namespace

Facts& CurrentFacts() { return *g_Facts; }
void SetFacts(Facts* facts) { g_Facts = facts != nullptr ? facts : &g_GameFacts; }

// --- object checks ---

bool TargetRelation(uint32_t code, Object* owner, Object* other) {
    // Codes 15 and 16 are read differently here than in IActEffect::Apply: in an object check 15
    // means the owner itself and 16 an enemy, while as an effect target both mean the other object
    // when it is an enemy.
    Facts& f = CurrentFacts();
    switch (code) {
    case Target::kEnemy:
    case Target::kEnemyOther16:
        return owner != nullptr && f.IsEnemy(*owner, other);
    case Target::kSelf:
    case Target::kEnemyOther15:
        return owner != nullptr && owner == other;
    case Target::kParty: {
        const uint16_t party = f.PartyNo(owner);
        // The owner's number is tested against 0xFFFF first, because two objects without a party
        // would otherwise compare equal.
        return party != 0xFFFF && other != nullptr && f.PartyNo(other) == party;
    }
    case Target::kAll:
    case Target::kOwner14:
    case Target::kOwner17:
        // These codes place no demand on either object; even a null other passes.
        return true;
    case Target::kEnemyPlayer:
        // other is dereferenced only after IsEnemy said yes, so a replacement Facts must also
        // answer false for null.
        return owner != nullptr && f.IsEnemy(*owner, other) && other->so_ObjectType() == ObjectKind::Player;
    case Target::kWarGuild: {
        const uint32_t guild = f.GuildNo(owner);
        return guild != 0 && other != nullptr && f.IsWarGuild(guild, f.GuildNo(other));
    }
    case Target::kGuild:
        return f.GuildNo(owner) == f.GuildNo(other);
    case Target::kRaid: {
        const uint16_t raid = f.RaidNo(owner);
        return raid != 0xFFFF && other != nullptr && f.RaidNo(other) == raid;
    }
    default:
        return false;
    }
}

bool TargetTypeValidator::Test(Object* owner, Object* other) const { return TargetRelation(param_, owner, other); }

bool MobGradeTypeValidator::Test(Object*, Object* other) const {
    uint32_t grade = 0, type = 0;
    return other != nullptr && CurrentFacts().MobColumns(other, &grade, &type) && grade == param_;
}

bool MobTypeValidator::Test(Object*, Object* other) const {
    uint32_t grade = 0, type = 0;
    return other != nullptr && CurrentFacts().MobColumns(other, &grade, &type) && type == param_;
}

bool CharClassValidator::Test(Object*, Object* other) const {
    if (other == nullptr) return false;
    static constexpr uint32_t kLines[6] = {1, 11, 6, 16, 21, 26};
    const uint32_t wanted = param_ < 6 ? kLines[param_] : param_;
    return CurrentFacts().ClassLine(other) == wanted;
}

// The null for an unknown kind is not reported here; it shows later as a condition whose object
// test fails.
std::unique_ptr<IObjectTypeValidator> MakeValidator(uint32_t kind, uint32_t param) {
    switch (kind) {
    case 0: return std::make_unique<TargetTypeValidator>(param);
    case 1: return std::make_unique<MobGradeTypeValidator>(param);
    case 2: return std::make_unique<MobTypeValidator>(param);
    case 3: return std::make_unique<CharClassValidator>(param);
    default: return nullptr;
    }
}

} // namespace item_action

using item_action::CurrentFacts;
using item_action::Object;

// --- conditions ---

IActCondition::IActCondition(const ItemActionCondition& row)
    : row_(row), a_(item_action::MakeValidator(row.ValidatorA, row.ParamA)),
      b_(item_action::MakeValidator(row.ValidatorB, row.ParamB)) {}

// Both fields must be equal. A default event has Kind 10, for which the loader builds no
// condition, so it triggers nothing until Kind is set.
bool IActCondition::Match(const ItemActionEvent& e) const {
    return e.Kind == row_.ConditionType && e.Value == row_.ConditionValue;
}

// A check whose kind built nothing fails: the row never asks it safely.
bool IActCondition::ObjectTest(const ItemActionEvent& e) const {
    // The first check looks at the event's First object and the second at its Second; both must
    // pass.
    return a_ != nullptr && b_ != nullptr && a_->Test(e.Owner, e.First) && b_->Test(e.Owner, e.Second);
}

bool IActCondition::Evaluate(const ItemActionEvent& e) const {
    if (!Match(e)) return false;
    // A rate of 999 or more passes without drawing a number. Below that the roll may be at most
    // the rate: with 300, a roll of 300 passes and 301 fails.
    if (row_.Rate < 999 && row_.Rate < CurrentFacts().RollPerMille()) return false;
    // Compares squares, which avoids a root, and widens to 64 bits so that a large Range cannot
    // overflow. With Range 100 the limit is 10000, and a distance of exactly 100 still passes. The
    // test is skipped unless both objects are present.
    if (e.First != nullptr && e.Second != nullptr &&
        uint64_t(e.First->so_DistanceSquare(e.Second)) > uint64_t(row_.Range) * row_.Range)
        return false;
    return ObjectTest(e);
}

// Reads the owner's health, spirit or level at the moment of the event. Types 0 and 2 give per
// mille of the maximum, types 1 and 3 the plain amount, type 4 the level; 300 HP of 1200 measures
// 250 under type 0 and 300 under type 1.
bool RangeCondition::Measure(const ActionRangeFactor& f, Object& owner, uint32_t* out) {
    // Per mille of a maximum of 0 is 0, not a division by it.
    auto perMille = [](int32_t v, uint32_t max) {
        // The product is taken in 64 bits, since a value above about 4.29 million times 1000 no
        // longer fits in 32.
        return max == 0 ? 0u : uint32_t(uint64_t(uint32_t(v)) * 1000 / max);
    };
    switch (f.FactorType) {
    case 0: *out = perMille(owner.so_GetHP(), owner.so_GetMaxHP()); return true;
    case 1: *out = uint32_t(owner.so_GetHP()); return true;
    case 2: *out = perMille(owner.so_GetSP(), owner.so_GetMaxSP()); return true;
    case 3: *out = uint32_t(owner.so_GetSP()); return true;
    case 4: *out = CurrentFacts().Level(owner); return true;
    default: return false;
    }
}

// Replaces the base test: only the first check is asked, and the measured range takes the place of
// the second.
bool RangeCondition::ObjectTest(const ItemActionEvent& e) const {
    if (a_ == nullptr || !a_->Test(e.Owner, e.First) || e.Owner == nullptr) return false;
    uint32_t m = 0;
    // The range includes Min and excludes Max, so neighbouring ranges such as 0-300 and 300-600
    // never both accept a measure of 300. Full health measures 1000 per mille and needs a Max of
    // at least 1001.
    return Measure(factor_, *e.Owner, &m) && factor_.Min <= m && m < factor_.Max;
}

// --- effects ---

bool IActEffect::Applicable(const ItemActionEvent& e) const {
    // The effect answers just the query named by its own type and subtype. The recover, abstate
    // and dispel kinds override this, because they act on events that ask for no value.
    return e.QueryType == row_.EffectType && e.QuerySubType == row_.SubType;
}

// Apply calls this when the effect does not answer the event and drops the returned value, so on
// that path the only result is the log entry for a type 5 query with a subtype above 14.
int32_t ActionImpowerTypeEffect::PassiveAnswer(const ItemActionEvent& e) const {
    if (e.QueryType == 5 && e.QuerySubType > 14)
        g_Assert.ac_AssertFail("Unknown effect.subtype.actionImpowerType", int(e.QuerySubType));
    return row_.Value;
}

// Works like the version above for type 9 queries, where 1 is the only known subtype.
int32_t ActionEffectTypeEffect::PassiveAnswer(const ItemActionEvent& e) const {
    if (e.QueryType == 9 && e.QuerySubType != 1)
        g_Assert.ac_AssertFail("Unknown effect.subtype.actionEffectType", int(e.QuerySubType));
    return row_.Value;
}

namespace {

constexpr uint32_t kDeadLifeState = 3;
constexpr int kAreaLimit = 200;

// Either sign counts as dead: the object's own test or its mode.
bool IsDead(Object& o) { return o.so_IsDead() || o.so_GetMode() == kDeadLifeState; }

// The area filters: who of those met the code takes in.
class ItemActionAreaCollect : public AxialListIterator {
public:
    ItemActionAreaCollect(uint32_t code, Object& owner) : code_(code), owner_(owner) {}
    bool ali_Work(Object*, Object* met, uint32_t) override {
        // Checks for room before anything is stored, so count can never run past the end of met_.
        // The return value tells the walk whether there is still room for more.
        if (met == nullptr || count >= kAreaLimit) return count < kAreaLimit;
        item_action::Facts& f = CurrentFacts();
        bool take = false;
        switch (code_) {
        case item_action::Target::kEnemy: take = met != &owner_ && f.IsEnemy(owner_, met); break;
        // Equal numbers are enough here because Apply has already turned away an owner with no
        // party. Without that guard everyone lacking a party, all 0xFFFF, would match. The guild
        // and raid cases rely on the same guards.
        case item_action::Target::kParty: take = f.PartyNo(met) == f.PartyNo(&owner_); break;
        case item_action::Target::kAll: {
            const uint8_t k = met->so_ObjectType();
            take = k == ObjectKind::Player || k == ObjectKind::Mob || k == ObjectKind::Bandit;
            break;
        }
        case item_action::Target::kWarGuild: take = met != &owner_ && f.IsWarGuild(f.GuildNo(&owner_), f.GuildNo(met)); break;
        case item_action::Target::kGuild: take = f.GuildNo(met) == f.GuildNo(&owner_); break;
        case item_action::Target::kRaid: take = f.RaidNo(met) == f.RaidNo(&owner_); break;
        default: break;
        }
        // Targets are only gathered during the walk; Apply works on them afterwards, so no effect
        // hurts or kills anyone while the walk is running.
        if (take) met_[count++] = met;
        return count < kAreaLimit;
    }
    Object* met_[kAreaLimit] = {};
    int count = 0;

private:
    uint32_t code_;
    Object& owner_;
};

// Must list the same codes as the switch in ali_Work. A code listed only here would collect nobody
// yet still report fired.
bool IsAreaCode(uint32_t code) {
    using namespace item_action::Target;
    return code == kEnemy || code == kParty || code == kAll || code == kWarGuild || code == kGuild || code == kRaid;
}

} // namespace

// Finds out whether the effect answers the event, then applies it either to everyone an area code
// collects around the owner or to one target. The value is passed on only for one target; an area
// effect leaves it 0.
ItemActionResult IActEffect::Apply(const ItemActionEvent& e) const {
    ItemActionResult r;
    if (!Applicable(e)) {
        (void)PassiveAnswer(e);
        return r;
    }
    Object* owner = e.Owner;
    if (owner == nullptr) return r;
    // Takes the participant that is not the owner, looking at First before Second, so it does not
    // matter whether the owner stands first or second in the event.
    Object* other = e.First != owner ? e.First : e.Second;
    item_action::Facts& f = CurrentFacts();
    using namespace item_action::Target;
    const uint32_t code = row_.TargetType;
    if (IsAreaCode(code)) {
        // An owner without a party, guild or raid has no such area, so the effect ends here with
        // fired 0 before any walk starts.
        if (code == kParty && f.PartyNo(owner) == 0xFFFF) return r;
        if ((code == kWarGuild || code == kGuild) && f.GuildNo(owner) == 0) return r;
        if (code == kRaid && f.RaidNo(owner) == 0xFFFF) return r;
        // The enemy and war guild areas leave the owner out; in the others the owner may be a
        // target too.
        const bool withOwner = code != kEnemy && code != kWarGuild;
        ItemActionAreaCollect collect(code, *owner);
        owner->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), owner->so_GetLocation(), row_.Range, nullptr, &collect,
                                    withOwner, ObjectHandle(0xFFFF));
        // Death is tested just before each application, not while collecting, so someone who died
        // from an earlier step of this loop is skipped.
        for (int i = 0; i < collect.count; ++i)
            if (!IsDead(*collect.met_[i])) (void)ApplyTo(*collect.met_[i], e);
        // Set even when the walk found nobody: fired means the area effect ran, not that it hit
        // someone.
        r.fired = 1;
        return r;
    }
    Object* target = nullptr;
    switch (code) {
    case kSelf:
    case kOwner14:
    case kOwner17: target = owner; break;
    case kEnemyPlayer:
        if (other != nullptr && other->so_ObjectType() == ObjectKind::Player) target = other;
        break;
    case kEnemyOther15:
    case kEnemyOther16:
        if (other != nullptr && f.IsEnemy(*owner, other)) target = other;
        break;
    // Codes with no case here leave target null, and the effect ends unfired.
    default: break;
    }
    if (target == nullptr) return r;
    r.value = ApplyTo(*target, e);
    r.fired = 1;
    return r;
}

namespace {

// 8/111: an HP gain (bit 0 set) or damage taken, to the players seeing T.
void SendRecover(Object& t, bool gained, uint64_t amount) {
    PacketBuilder<16> out;
    PacketBuild b(out, 8, 111);
    // The packet has 16 bits for the amount, so 70000 is shown as 65535 while the object's HP
    // changes by the full amount.
    b.u16(uint16_t(t.so_OwnHandle())).u8(gained ? 1 : 0).u16(uint16_t(std::min<uint64_t>(amount, 0xFFFF)));
    if (b.pb_Finish()) ObjectBroadcast_InView(t, out, b.pb_Length(), true);
}

// Multiplies before dividing, in 64 bits, and rounds down: 150 per mille of 2000 is 300, and 1 per
// mille of 999 is 0.
uint64_t PerMilleOf(uint32_t value, uint32_t max) { return uint64_t(value) * max / 1000; }

void Notify(Object& t) {
    if (auto* p = CastToPlayer(&t)) PlayerParameter::smo_NotifyParameterChange(*p, true);
}

} // namespace

// SubType picks one of four actions, each in a plain and a per mille form: HP gain, SP gain,
// damage and SP loss. The per mille forms turn Value into an amount of the target's maximum first
// and then share the code of the plain ones.
int32_t RecoverTypeEffect::ApplyTo(Object& t, const ItemActionEvent& e) const {
    const uint32_t v = row_.Value;
    // Adds no more than the missing HP: at 900 of 1000, a gain of 250 adds 100. The packet carries
    // what was really added and is sent even when that is 0.
    auto gainHP = [&](uint64_t amount) {
        const int64_t hp = std::max<int32_t>(t.so_GetHP(), 0);
        const uint64_t room = t.so_GetMaxHP() > hp ? t.so_GetMaxHP() - uint64_t(hp) : 0;
        const uint64_t add = std::min(amount, room);
        if (add > 0) t.so_SetHP(int32_t(hp + int64_t(add)));
        SendRecover(t, true, add);
    };
    // Capped like HP, but no packet is sent from here.
    auto gainSP = [&](uint64_t amount) {
        const int64_t sp = std::max<int32_t>(t.so_GetSP(), 0);
        const uint64_t room = t.so_GetMaxSP() > sp ? t.so_GetMaxSP() - uint64_t(sp) : 0;
        const uint64_t add = std::min(amount, room);
        if (add > 0) t.so_GainSP(uint32_t(add));
    };
    // Takes at most what the target has, so the loss never asks for more SP than is there.
    auto loseSP = [&](uint64_t amount) {
        const uint64_t sp = uint64_t(std::max<int32_t>(t.so_GetSP(), 0));
        const uint64_t cut = std::min(amount, sp);
        if (cut > 0) t.so_LoseSP(uint32_t(cut));
    };
    // The amount is first cut to fit a signed 32-bit number, then passes the target's damage
    // adjustment and its abnormal state filter in that order; what comes out decides between
    // hurting and killing.
    auto damage = [&](uint64_t amount) {
        int32_t d = int32_t(std::min<uint64_t>(amount, INT32_MAX));
        d = combat::ObjectOps::Of(t).so_AdjustIncomingDamage(t, e.Owner, d);
        d = abstate::ObjectOps::Of(t).smo_AbstateDamageFilter(t, d, false);
        const int32_t hp = t.so_GetHP();
        // Sent before the damage is applied and not capped by the HP left: a hit of 700 on 500 HP
        // shows 700, while so_KilledBy below gets 500.
        SendRecover(t, false, uint64_t(std::max(d, 0)));
        // Damage equal to the remaining HP already kills.
        if (d < hp)
            combat::ObjectOps::Of(t).so_DamagedBy(t, e.Owner, d, 1000, 1);
        else
            combat::ObjectOps::Of(t).so_KilledBy(t, e.Owner, hp, 1000, 1);
    };
    switch (row_.SubType) {
    case 0: gainHP(v); break;
    case 1: gainHP(PerMilleOf(v, t.so_GetMaxHP())); break;
    case 2: gainSP(v); break;
    case 3: gainSP(PerMilleOf(v, t.so_GetMaxSP())); break;
    case 4: damage(v); break;
    case 5: damage(PerMilleOf(v, t.so_GetMaxHP())); break;
    case 6: loseSP(v); break;
    case 7: loseSP(PerMilleOf(v, t.so_GetMaxSP())); break;
    default: break;
    }
    // Runs for every subtype once the change is made, so a player is notified of the new values.
    Notify(t);
    return 0;
}

// SubType is the state's index and Value is passed on when setting it. An unknown index or a
// successful resist ends the call with nothing set.
int32_t AbStateTypeEffect::ApplyTo(Object& t, const ItemActionEvent& e) const {
    const int index = int(row_.SubType);
    if (AbnormalStateDictionary::AbState::as_FromIndex(index) == nullptr) return 0;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(t);
    if (states.so_AbnormalState_Resist(t, uint16_t(index))) return 0;
    // Kind 6 events are those range conditions match, and kind 8 with value 0 gets the same
    // handling; other events set the state with its defaults.
    if ((e.Kind == 8 && e.Value == 0) || e.Kind == 6) {
        // Timed and quiet when T holds it already (the periodic checks).
        const bool held = states.so_IsAbstateActive(t, uint16_t(index));
        states.so_AbnormalState_SetByIndex(t, e.Owner, index, row_.Value, !held, 2500, 2500, 12);
    } else {
        states.so_AbnormalState_SetDefault(t, e.Owner, index, row_.Value, true);
    }
    return 0;
}

// Removes every active state whose StateKind equals the row's Value; SubType plays no part.
int32_t DispelAttrTypeEffect::ApplyTo(Object& t, const ItemActionEvent&) const {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(t);
    // The loop reads this local set of bits, taken before the first reset.
    const abstate::AbstateBits bits = states.so_GetAbstateBits(t);
    for (uint16_t i = 0; i < abstate::kAbstateCount; ++i) {
        if (!bits.ab_Test(i)) continue;
        const AbnormalStateDictionary::AbStateEntry* entry = AbnormalStateDictionary::AbState::as_FromIndex(i);
        if (entry != nullptr && entry->row != nullptr && entry->row->StateKind == row_.Value)
            states.asl_AbstateReset(t, i);
    }
    return 0;
}

// --- actions ---

bool Action::addCondition(uint16_t conditionID) {
    // The tables keep ownership and the action stores bare pointers, so processing the condition
    // or effect table again would leave loaded actions pointing at destroyed objects.
    const ItemActionConditions* table = ItemActionConditions::GetTable();
    const IActCondition* c = table != nullptr ? table->Find(conditionID) : nullptr;
    if (c == nullptr) {
        g_Assert.ac_AssertFail("Invalid ItemActionCondition-ID", conditionID);
        return false;
    }
    if (std::find(conditions.begin(), conditions.end(), c) == conditions.end()) conditions.push_back(c);
    return true;
}

bool Action::addEffect(uint16_t effectID) {
    const ItemActionEffects* table = ItemActionEffects::GetTable();
    const IActEffect* x = table != nullptr ? table->Find(effectID) : nullptr;
    if (x == nullptr) {
        g_Assert.ac_AssertFail("Invalid ItemActionEffect-ID", effectID);
        return false;
    }
    if (std::find(effects.begin(), effects.end(), x) == effects.end()) effects.push_back(x);
    return true;
}

// Conditions are alternatives and are tried in the order they were added. The search stops at the
// first that passes, so later ones make no roll. The effects then all run, and each result
// replaces the one before: if the last effect does not answer the event, fired comes back 0 even
// though earlier ones acted.
ItemActionResult Action::Run(const ItemActionEvent& e) const {
    ItemActionResult r;
    bool passed = false;
    for (const IActCondition* c : conditions)
        if (c->Evaluate(e)) {
            passed = true;
            break;
        }
    if (!passed) return r;
    for (const IActEffect* x : effects) r = x->Apply(e);
    return r;
}

// --- tables ---

namespace {
// Logs what went wrong and then where, and returns false so a loader can report and stop in one
// statement.
bool ItemActionStop(const char* text, int id, const char* where) {
    g_Assert.ac_AssertFail(text, id);
    g_Assert.ac_AssertFail(where, id);
    return false;
}
} // namespace

bool ActionRangeFactors::DataProcess() {
    FUNCTION_TRACE("ActionRangeFactors::DataProcess");
    // Starting from an empty index lets the table be processed again without its old ids counting
    // as conflicts.
    index_.clear();
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const ActionRangeFactor* row = GetRow(i);
        if (!index_.emplace(row->FactorID, row).second)
            return ItemActionStop("ActionRangeFactor Index Conflict", int(row->FactorID), "ActionRangeFactors::DataProcess");
    }
    return true;
}

const ActionRangeFactor* ActionRangeFactors::getRangeFactor(uint32_t id) const {
    auto it = index_.find(id);
    return it != index_.end() ? it->second : nullptr;
}

// Builds one condition per row and stops at the first bad one, leaving the index filled up to that
// row. Types 0, 2, 4, 7 and 8 all behave as the base class does; only type 6 has a test of its
// own.
bool ItemActionConditions::DataProcess() {
    FUNCTION_TRACE("ItemActionConditions::DataProcess");
    index_.clear();
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const ItemActionCondition& row = *GetRow(i);
        std::unique_ptr<IActCondition> c;
        switch (row.ConditionType) {
        case 0: c = std::make_unique<AttackTypeCondition>(row); break;
        case 2: c = std::make_unique<ABStateCondition>(row); break;
        case 4: c = std::make_unique<TargetActionCondition>(row); break;
        case 7: c = std::make_unique<ActiveSkillGroupCondition>(row); break;
        case 8: c = std::make_unique<EtcCondition>(row); break;
        case 6: {
            const ActionRangeFactors* factors = ActionRangeFactors::GetTable();
            // For this type ConditionValue is the factor's id. Match compares the same field with
            // the event's Value, so whoever raises a range event must put the factor id there.
            const ActionRangeFactor* f = factors != nullptr ? factors->getRangeFactor(row.ConditionValue) : nullptr;
            if (f == nullptr)
                return ItemActionStop("Cannot find ActionRangeFactor", int(row.ConditionValue),
                                      "ActionRangeFactors::getRangeFactor");
            c = std::make_unique<RangeCondition>(row, *f);
            break;
        }
        default: return ItemActionStop("Unexpected condition type", row.ConditionID, "::MakeCondition");
        }
        if (!index_.emplace(row.ConditionID, std::move(c)).second)
            return ItemActionStop("ItemActionCondition ID Conflict", row.ConditionID, "ItemActionConditions::DataProcess");
    }
    return true;
}

const IActCondition* ItemActionConditions::Find(uint16_t id) const {
    auto it = index_.find(id);
    if (it != index_.end()) return it->second.get();
    g_Assert.ac_AssertFail("Cannot find ItemActionCondition", id);
    return nullptr;
}

bool ItemActionEffects::DataProcess() {
    FUNCTION_TRACE("ItemActionEffects::DataProcess");
    index_.clear();
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const ItemActionEffect& row = *GetRow(i);
        // The target of an effect is read from TargetType alone, so a row that fills in
        // EffectTarget stops the load instead of being ignored.
        if (row.EffectTarget != 0) return ItemActionStop("USE TargetType for EffectTarget", row.EffectID, "::MakeEffect");
        std::unique_ptr<IActEffect> x;
        switch (row.EffectType) {
        case 0: x = std::make_unique<AttackTypeEffect>(row); break;
        case 1: x = std::make_unique<RecoverTypeEffect>(row); break;
        case 2: x = std::make_unique<AbStateTypeEffect>(row); break;
        case 3: x = std::make_unique<DispelAttrTypeEffect>(row); break;
        case 5: x = std::make_unique<ActionImpowerTypeEffect>(row); break;
        case 9: x = std::make_unique<ActionEffectTypeEffect>(row); break;
        // Type 8 is known but has no effect class, hence its own message.
        case 8: return ItemActionStop("ActionETCType Effect is exist yet", row.EffectID, "::MakeEffect");
        default: return ItemActionStop("Unexpected condition type", row.EffectID, "::MakeEffect");
        }
        if (!index_.emplace(row.EffectID, std::move(x)).second)
            return ItemActionStop("ItemActionEffect ID Conflict", row.EffectID, "ItemActionEffects::DataProcess");
    }
    return true;
}

const IActEffect* ItemActionEffects::Find(uint16_t id) const {
    auto it = index_.find(id);
    if (it != index_.end()) return it->second.get();
    g_Assert.ac_AssertFail("Cannot find ItemActionEffect", id);
    return nullptr;
}

// Gathers all rows of one ActionID into one action. Rows (7, condition 1, effect 1) and (7,
// condition 1, effect 2) give action 7 with one condition and two effects. The pairing within a
// row is not kept: any condition of the action triggers all its effects.
bool ItemActions::DataProcess() {
    FUNCTION_TRACE("ItemActions::DataProcess");
    index_.clear();
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const ItemAction& row = *GetRow(i);
        auto it = index_.find(row.ActionID);
        if (it == index_.end()) {
            // Cool time and group come from the first row of the action; different values in its
            // later rows are not looked at.
            auto made = index_.emplace(row.ActionID, std::make_unique<Action>(row.ActionID, row.CoolTime, row.ActionGroup));
            if (!made.second) return ItemActionStop("ItemAction Element Conflict", row.ActionID, "ItemActions::DataProcess");
            it = made.first;
        }
        // addCondition and addEffect log the id themselves.
        if (!it->second->addCondition(row.ConditionID)) {
            g_Assert.ac_AssertFail("Action::addCondition", row.ConditionID);
            return false;
        }
        if (!it->second->addEffect(row.EffectID)) {
            g_Assert.ac_AssertFail("Action::addEffect", row.EffectID);
            return false;
        }
    }
    return true;
}

// Unlike the condition and effect lookups, an unknown id is not logged here.
const Action* ItemActions::Find(uint16_t id) const {
    auto it = index_.find(id);
    return it != index_.end() ? it->second.get() : nullptr;
}

// The piece count must match exactly: with rows for 2 and 4 pieces, asking for 3 finds nothing.
// When nothing is found, actionID keeps its old value.
bool SetEffectTable::FindAction(const char* setName, uint32_t pieceCount, uint16_t* actionID) const {
    if (pieceCount == 0 || setName == nullptr) return false;
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const SetEffect* row = GetRow(i);
        // The comparison is limited to the size of the field, so a name that fills it without a
        // closing zero is not read past its end.
        if (row->PieceCount == pieceCount && strncmp(row->SetName, setName, sizeof row->SetName) == 0) {
            *actionID = row->ActionID;
            return true;
        }
    }
    return false;
}

bool ActionEffectItemTable::DataProcess() {
    index_.clear();
    // Several rows for one item are normal here, so nothing counts as a conflict and this step
    // cannot reject a row.
    for (uint32_t i = 0; i < GetRowCount(); ++i) index_.emplace(GetRow(i)->ItemID, GetRow(i));
    return true;
}

std::vector<const ActionEffectItem*> ActionEffectItemTable::Rows(uint16_t itemID) const {
    std::vector<const ActionEffectItem*> rows;
    // A multimap keeps equal keys in the order they were inserted, which is what gives the rows in
    // table order.
    auto range = index_.equal_range(itemID);
    for (auto it = range.first; it != range.second; ++it) rows.push_back(it->second);
    return rows;
}

const ActionEffectItem* ActionEffectItemTable::FirstRow(uint16_t itemID) const {
    auto it = index_.find(itemID);
    return it != index_.end() ? it->second : nullptr;
}

// Searches row by row and takes the first match; on false, actionID is left as it was.
bool ActionEffectAbStateTable::FindAction(const char* abstateName, uint16_t* actionID) const {
    if (abstateName == nullptr) return false;
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const ActionEffectAbState* row = GetRow(i);
        if (strncmp(row->AbStateName, abstateName, sizeof row->AbStateName) == 0) {
            *actionID = row->ActionID;
            return true;
        }
    }
    return false;
}

namespace item_action {
const Action* FindAction(uint16_t id) {
    const ItemActions* table = ItemActions::GetTable();
    return table != nullptr ? table->Find(id) : nullptr;
}
} // namespace item_action
