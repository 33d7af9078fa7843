/*
 * Turns the parameter containers of attacker and target into combat numbers: attack power, defence
 * and critical rate. Formulas read the container that cv_Container picks, with one shared neutral
 * container standing in where an object has none. cv_StatSum folds the sources of one kind into a
 * single value; the roe_ functions add to it, scale it by per-mille rates and hold most results at
 * 1 or more. The attack powers take a range from BaseRange, let a skill row and then the item
 * actions of both sides change its two bounds, and draw one value with Spread.
 */
#include "combat/CombatValues.h"

#include <cmath>
#include <cstring>

#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/Parameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace CombatValues {

using namespace Parameter;

namespace {

// Component ids the formulas name.
constexpr int Id(int kind, int source) { return ComponentId(kind, source); }

// A double as the trace and the truncating steps see it: toward zero, held
// inside signed 32 bits (a conversion out of range would be undefined).
int32_t Trunc(double v) {
    // NaN is the one value unequal to itself. It has to go first, since neither range test below
    // would catch it before the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

double AtLeast1(double v) { return v < 1 ? 1 : v; }

bool Tracing() { return TextLog::AllEnabled() && Logs::BalanceLog.enabled(); }

void TraceLine(const char* label) { Logs::BalanceLog << label << TextLog::endl; }
// The log shows whole numbers, while the formulas carry on with the fractions.
void TraceValue(const char* label, double v) { Logs::BalanceLog << label << Trunc(v) << TextLog::endl; }

bool IsPlayer(const Object* o) { return o != nullptr && o->so_ObjectType() == ObjectKind::Player; }

// An object that is no player, or a player without a state, reads the row for 0 points.
const OrvelCommonParameter::FreeStatRow& FreeStatRow(const Object* o, FreeStat table) {
    uint32_t points = 0;
    if (IsPlayer(o)) {
        if (const PlayerState* s = PlayerState::Of(static_cast<const OrvelObjectClass::OrvelPlayer&>(*o))) {
            // The character keeps its points as STR, CON, DEX, INT, MEN.
            static constexpr int kPointIndex[int(FreeStat::Count)] = {0, 3, 1, 2, 4};
            // Table 1 reads point index 3, which is INT; the modulo keeps the index inside the
            // array.
            points = s->base.statPoints[kPointIndex[int(table) % int(FreeStat::Count)]];
        }
    }
    return g_OrvelCommonParameter.scp_FreeStatOrFirst(table, points);
}

// The player's weapon as the equipment recalculation records it: slot 12
// when it holds a weapon, else slot 10 when slot 12 is empty and slot 10
// holds one. Every other object passes.
bool HasWeapon(const Object* a) {
    if (!IsPlayer(a)) return true;
    item::ObjectOps& items = item::ObjectOps::Of(*a);
    auto isWeapon = [](uint16_t id) {
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
        return e != nullptr && e->info != nullptr && DataBoxField::U32(e->info, ItemInfoField::kItemClass) == 5;
    };
    const uint16_t right = items.so_EquipItemID(*a, 12);
    // 0xFFFF marks an empty slot. Anything else in slot 12 settles the answer, so a non-weapon
    // there gives false without a look at slot 10.
    if (right != 0xFFFF) return isWeapon(right);
    const uint16_t left = items.so_EquipItemID(*a, 10);
    return left != 0xFFFF && isWeapon(left);
}

// The weapon class, minimum or maximum, with the trace labels.
double WeaponClass(const Object* a, bool max) {
    const Container& c = cv_Container(a);
    const double strtotal = AtLeast1(cv_StatSum(c, STR));
    // The upgrade, abstate and abrate terms are read from WCmax for both bounds; the remaining WC
    // terms follow the bound asked for.
    const double upgrade = c.c_Component(Id(WCmax, UpgradeAdd));
    const double abstate = c.c_Component(Id(WCmax, AbstateAdd));
    const double purechar = c.c_Component(Id(max ? WCmax : WCmin, Base));
    const double item = c.c_Component(Id(max ? WCmax : WCmin, EquipAdd));
    const double wpt = c.c_Component(Id(max ? WCmax : WCmin, WeaponTitleMul));
    const double abrate = c.c_Component(Id(WCmax, AbstateMul));
    const double masteryplus = c.c_Component(Id(WCSumValue, PassiveAdd));
    const double masteryrate = c.c_Component(Id(WCSumValue, PassiveMul));
    // Both rates are per mille and touch only the equipment's share: item 200, wpt 1100 and
    // masteryrate 1200 give 200 * 1.1 * 1.2 = 264.
    const double itemattack = wpt * item / 1000 * masteryrate / 1000;
    double rst = (upgrade + strtotal + abstate + purechar + itemattack + masteryplus) * abrate / 1000 *
                 c.c_Component(Id(max ? WCmax : WCmin, EquipRateMul)) / 1000 *
                 c.c_Component(Id(max ? WCmax : WCmin, PassiveMul)) / 1000;
    if (Tracing()) {
        TraceLine(max ? "    RulesOfEngagement::roe_MaxWC" : "    RulesOfEngagement::roe_MinWC");
        TraceValue("        strtotal    = ", strtotal);
        TraceValue("        upgrade     = ", upgrade);
        TraceValue("        abstate     = ", abstate);
        TraceValue("        purechar    = ", purechar);
        TraceValue("        item        = ", item);
        TraceValue("        wpt         = ", wpt);
        TraceValue("        abrate      = ", abrate);
        TraceValue("        masteryplus = ", masteryplus);
        TraceValue("        masteryrate = ", masteryrate);
        TraceValue("        itemattack  = ", itemattack);
        TraceValue("        rst         = ", rst);
    }
    // A player without a weapon keeps a tenth of the whole result. The cut follows the trace, so
    // the logged rst is the value before it.
    if (!HasWeapon(a)) rst /= 10;
    return AtLeast1(rst);
}

double MagicAttack(const Object* a, bool max) {
    const Container& c = cv_Container(a);
    const double intel = AtLeast1(cv_StatSum(c, INT));
    const int kind = max ? MAmax : MAmin;
    // Dividing by 1e6 undoes two per-mille factors: 100 from equipment at 1100 and 1200 adds 132.
    // The cast to double comes first because the product of three integers could pass 32 bits.
    const double x = cv_StatSum(c, kind) + intel +
                     double(c.c_Component(Id(kind, EquipAdd))) * c.c_Component(Id(MAmax, WeaponTitleMul)) *
                         c.c_Component(Id(MASumValue, PassiveMul)) / 1e6 +
                     c.c_Component(Id(MASumValue, PassiveAdd));
    return AtLeast1(x * c.c_Component(Id(kind, EquipRateMul)) / 1000);
}

// The condition parameter of a kind at the share of HP the object lost;
// false when the object has no maximum HP.
bool ConditionAtLoss(const Object* o, Condition which, double* out) {
    uint32_t lost = 0;
    // On false, out is left as it was, so a caller sets its own default first.
    if (!cv_LostHP(o, &lost)) return false;
    *out = cv_Container(o).condition[which].cbcp_GetByRate(int32_t(lost));
    return true;
}

// Item actions scale the range of a hit: each object's observer in turn
// (attacker first); the rates apply once any of them produced a result.
struct RangeRates {
    itemfeature::ItemActionResults results;
    bool any = false;
};

void RunAttackActions(Object* owner, Object* a, Object* t, int value, RangeRates& r) {
    if (owner == nullptr) return;
    itemfeature::ObjectOps& ops = itemfeature::ObjectOps::Of(*owner);
    ItemActionObserveManager* observer = ops.so_GetItemActionObserver(*owner);
    if (observer == nullptr) return;
    // Results of successive calls gather in the same r, and any is only ever set here, so a later
    // owner without a result doesn't undo an earlier one.
    if (ops.EventRunAttack(*owner, observer, r.results, a, t, value)) r.any = true;
}

double ApplyRates(const RangeRates& r, double v) {
    // Truncated to 64 bits, the low 32 bits handed over, read back unsigned.
    const int64_t wide = std::isfinite(v) && std::fabs(v) < 9.2e18 ? int64_t(v) : 0;
    // The bound of 9.2e18 lies just inside the signed 64-bit range, which keeps the cast defined;
    // NaN, infinities and larger values go in as 0.
    return double(uint32_t(itemfeature::ItemActionResult_ApplyRate(r.results, int32_t(uint32_t(uint64_t(wide))))));
}

// The random value between lo and hi (lo itself when hi is not above it).
double Spread(double lo, double hi) {
    // Only the width is truncated, and lo keeps its fraction: 10.5 to 20.2 gives a range of 9 on
    // top of 10.5.
    const int32_t range = Trunc(hi - lo);
    return double(g_RandomTable.rt_Random(range)) + lo;
}

// An unsigned 32-bit column of a skill row.
uint32_t SkillColumn(const uint8_t* row, size_t offset) {
    uint32_t v;
    // Columns start at odd offsets such as 219, so the bytes are copied rather than read through a
    // uint32_t pointer, which would need alignment.
    memcpy(&v, row + offset, 4);
    return v;
}

} // namespace

void c_InitNeutral(Parameter::Container& c) {
    // Must come before the clearing below, or the templates would put their factors back.
    // roe_CriticalRate adds and subtracts these three as plain terms, so a factor of 1000 left in
    // place would shift the rate by 1000.
    c.c_Init();
    // What the equipment and state recalculations clear when nothing stands
    // behind them: the critical rate of source 2, the critical rate and
    // resistance of source 12 (their templates hold factors of 1000).
    c.cluster[EquipMul][CriticalRate] = 0;
    c.cluster[AbstateMul][CriticalRate] = 0;
    c.cluster[AbstateMul][CriticalResist] = 0;
}

const Parameter::Container& cv_Container(const Object* o) {
    // Built once, on the first call, and handed out as const, so no caller can change the values
    // other objects fall back on.
    static const Container shared = [] {
        Container c;
        c_InitNeutral(c);
        return c;
    }();
    if (o == nullptr) return shared;
    const Container* own = player::ObjectOps::Of(*o).so_GetParameterContainer(*o);
    return own != nullptr ? *own : shared;
}

int32_t cv_C(const Object* o, int id) { return cv_Container(o).c_Component(id); }

int32_t cv_Truncate(double v) { return Trunc(v); }

uint32_t cv_FreeStat(const Object* o, FreeStat table, int byte) {
    if (o == nullptr) return 0;
    const OrvelCommonParameter::FreeStatRow& row = FreeStatRow(o, table);
    // Only 1, 3 and 5 name a bonus; for instance, 3 reads bonus[1]. Other numbers yield 0.
    switch (byte) {
    case 1: return row.bonus[0];
    case 3: return row.bonus[1];
    case 5: return row.bonus[2];
    default: return 0;
    }
}

bool cv_LostHP(const Object* o, uint32_t* lost) {
    *lost = 0;
    if (o == nullptr) return false;
    player::ObjectOps& ops = player::ObjectOps::Of(*o);
    const uint32_t max = ops.so_GetMaxHP(*o);
    // Without a maximum there is no share to work out; lost is already 0 by then, so callers may
    // read it even on false.
    if (max == 0) return false;
    *lost = uint32_t(PlayerParameter::LostHPRate(ops.so_GetHP(*o), max));
    return true;
}

double cv_StatSum(const Parameter::Container& c, int kind) {
    auto v = [&](int source) { return double(c.c_Component(Id(kind, source))); };
    // Four per-mille factors make the divisor 1e12, and they scale only Base and EquipAdd. With
    // 100 + 50, one factor at 1200 and the others at 1000, the product part is 180; flat additions
    // of 20 then make 200. A factor of 0 wipes out the first part but leaves the additions.
    return (v(Base) + v(EquipAdd)) * v(AbstateMul) * v(PassiveMul) * v(EquipRateMul) * v(LastMul) / 1e12 +
           v(UpgradeAdd) + v(WeaponTitleAdd) + v(PassiveAdd) + v(AbstateAdd) + v(LastAdd);
}

double roe_TH(const Object* a) {
    const Container& c = cv_Container(a);
    const double dex = AtLeast1(cv_StatSum(c, DEX));
    return AtLeast1(cv_StatSum(c, TH) + dex);
}

double roe_TB(const Object* t) {
    const Container& c = cv_Container(t);
    const double dex = AtLeast1(cv_StatSum(c, DEX));
    // Truncated before the floor of 1, unlike roe_TH, which keeps its fraction.
    const int32_t tb = Trunc(cv_StatSum(c, TB) + dex);
    return tb < 1 ? 1 : tb;
}

double roe_AC(const Object* t) {
    const Container& c = cv_Container(t);
    const double con = AtLeast1(cv_StatSum(c, CON));
    const double ac = cv_StatSum(c, AC);
    const double abrate = c.c_Component(Id(AC, AbstateMul));
    // The fraction is dropped between the two rates, so their order matters: ac 150 and con 25 at
    // abrate 1100 make 192.5, cut to 192, and an equipment rate of 1050 then gives 201.6.
    const double sum = Trunc((ac + con) * abrate / 1000);
    const double rtn = sum * c.c_Component(Id(AC, EquipRateMul)) / 1000;
    if (Tracing()) {
        TraceLine("    RulesOfEngagement::roe_AC");
        TraceValue("        TotalCon    = ", con);
        TraceValue("        TotalAC     = ", ac);
        TraceValue("        abrate      = ", abrate);
        TraceValue("        rtn         = ", rtn);
    }
    return AtLeast1(rtn);
}

double roe_MR(const Object* t) {
    const Container& c = cv_Container(t);
    const double spr = AtLeast1(cv_StatSum(c, MEN));
    // The sum loses its fraction before the equipment rate applies; the scaled result may have one
    // again.
    const double sum = Trunc(cv_StatSum(c, MR) + spr);
    return AtLeast1(c.c_Component(Id(MR, EquipRateMul)) * sum / 1000);
}

double roe_MinWC(const Object* a) { return WeaponClass(a, false); }
double roe_MaxWC(const Object* a) { return WeaponClass(a, true); }
double roe_MinMA(const Object* a) { return MagicAttack(a, false); }
double roe_MaxMA(const Object* a) { return MagicAttack(a, true); }

double roe_CriticalRate(const Object* a, const Object* t) {
    const Container& ca = cv_Container(a);
    const Container& ct = cv_Container(t);
    // The first cast makes the whole chain 64-bit, so five 32-bit terms can't overflow. Trunc then
    // brings the result back within 32 bits.
    const int64_t rate = int64_t(ca.c_Component(Id(CriticalRate, WeaponTitleMul))) +
                         ca.c_Component(Id(CriticalRate, EquipMul)) + ca.c_Component(Id(CriticalRate, AbstateMul)) -
                         ct.c_Component(Id(CriticalResist, AbstateMul)) - ct.c_Component(Id(CriticalResist, EquipMul));
    const double x = Trunc(double(rate));
    const uint32_t men3 = cv_FreeStat(a, FreeStat::Men, 3);
    const double sum = x + men3;
    if (Tracing())
        Logs::BalanceLog << "    After FreeStatBonus = " << Trunc(x) << " + " << int(men3) << " = " << Trunc(sum)
                         << TextLog::endl;
    // The floor comes after the attacker's MEN bonus: terms of 60 and a bonus of 5 give 65, while
    // -100 and 5 give 1.
    return AtLeast1(sum);
}

double roe_DefendPower(Family family, const Object* a, const Object* t) {
    const bool magical = family == Family::Magical;
    double dp = magical ? roe_MR(t) : roe_AC(t);
    double condition = 0;
    // The condition value follows the HP the target has lost, not the attacker, yet it counts only
    // when there is an attacker.
    if (a != nullptr && ConditionAtLoss(t, magical ? CondMR : CondAC, &condition)) dp += condition;
    return dp;
}

namespace {

// Steps 1 and 2 of every attack power: the range and the condition parameters.
void BaseRange(Family family, const Object* a, double* lo, double* hi) {
    const bool magical = family == Family::Magical;
    *lo = magical ? roe_MinMA(a) : roe_MinWC(a);
    *hi = magical ? roe_MaxMA(a) : roe_MaxWC(a);
    uint32_t lost = 0;
    // These values come on top of bounds already floored at 1, and each bound has its own, so lo
    // can end above hi; Spread then returns lo.
    if (cv_LostHP(a, &lost)) {
        const Container& c = cv_Container(a);
        *lo += c.condition[magical ? CondMAmin : CondWCmin].cbcp_GetByRate(int32_t(lost));
        *hi += c.condition[magical ? CondMAmax : CondWCmax].cbcp_GetByRate(int32_t(lost));
    }
}

} // namespace

double roe_AttackPowerNormal(Family family, Object* a, Object* t) {
    double lo, hi;
    BaseRange(family, a, &lo, &hi);
    RangeRates rates;
    // Both calls name the same attacker and target; only the owner of the observer changes. The 0
    // marks a normal attack, where the skill path passes 1.
    RunAttackActions(a, a, t, 0, rates);
    RunAttackActions(t, a, t, 0, rates);
    // Rates apply once, after both sides have run, and to both bounds alike. With no result the
    // bounds skip ApplyRates and keep their fractions.
    if (rates.any) {
        lo = ApplyRates(rates, lo);
        hi = ApplyRates(rates, hi);
    }
    const double ap = Spread(lo, hi);
    const int kind = family == Family::Magical ? MASumValue : WCSumValue;
    // The passive rate scales the drawn value for both families here.
    return ap * cv_C(a, Id(kind, PassiveMul)) / 1000;
}

double roe_AttackPowerSkill(Family family, Object* a, Object* t, const SkillHit& skill) {
    const bool magical = family == Family::Magical;
    double lo, hi;
    BaseRange(family, a, &lo, &hi);
    if (skill.row != nullptr) {
        // MinWC, MinWCRate, MaxWC, MaxWCRate from 219; the MA columns from 235.
        const size_t base = magical ? 235 : 219;
        // The rate works on the bound as it stood, and the flat column is added after it: lo 200
        // with rate 500 and flat 30 gives 200 + 100 + 30 = 330.
        lo = lo + lo * double(SkillColumn(skill.row, base + 4)) / 1000 + double(SkillColumn(skill.row, base));
        hi = hi + hi * double(SkillColumn(skill.row, base + 12)) / 1000 + double(SkillColumn(skill.row, base + 8));
        // Five powers, one per empowerment level 1-5; a word naming a level
        // past them adds none rather than a column beyond the five.
        const int level = skill.empowerWord & 0x0F;
        if (level >= 1 && level <= 5) {
            // Level 3 reads offset 447 + 8 = 455. The cast makes this column signed, so a power
            // can also lower both bounds.
            const int32_t power = int32_t(SkillColumn(skill.row, 447 + 4 * size_t(level - 1)));
            lo += power;
            hi += power;
        }
    }
    RangeRates rates;
    RunAttackActions(a, a, t, 1, rates);
    // The skill's own actions run between the attacker's and the target's and share their results,
    // so all three are in before the rates apply.
    if (skill.hasGroups && a != nullptr) {
        itemfeature::ObjectOps& ops = itemfeature::ObjectOps::Of(*a);
        if (ItemActionObserveManager* observer = ops.so_GetItemActionObserver(*a))
            if (ops.EventRunSkill(*a, observer, rates.results, skill.id, 0, t)) rates.any = true;
    }
    RunAttackActions(t, a, t, 1, rates);
    if (rates.any) {
        lo = ApplyRates(rates, lo);
        hi = ApplyRates(rates, hi);
    }
    const double ap = Spread(lo, hi);
    // A magical skill returns without the passive rate, which roe_AttackPowerNormal does apply to
    // magical hits.
    if (magical) return ap;
    return ap * cv_C(a, Id(WCSumValue, PassiveMul)) / 1000;
}

} // namespace CombatValues
