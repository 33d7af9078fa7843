// One hit: block and hit rate, the critical roll, raw damage, its scaling
// (the global monster factor, charged factors, critical, angle, level gap,
// the objects' own adjustments) and the held states' hooks; the two
// damage-over-time operations and the heal attack.
//
// The factors run in doubles and 64-bit integers and every value that
// leaves as a 32-bit damage is clamped to that range, so extreme parameters
// cannot overflow. A divisor that the parameters bring to 0 or below (a
// negative condition parameter under the defend power, a charged defence
// factor of 0) divides by 1, logged once per target.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/CombatValues.h"
#include "combat/DamageByAngle.h"
#include "combat/HitObjects.h"
#include "combat/LevelGapTables.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataIndex.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/RandomTable.h"
#include "foundation/TextLog.h"
#include "player/Parameter.h"
#include "world/DirectDistanceTable.h"
#include "world/MobRowColumns.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"

using OrvelObjectClass::OrvelObject;
using FreeStat = CombatValues::FreeStat;

namespace {

// While the target holds this state, direct hits and damage over time both come to exactly 1,
// before any roll or formula. Only the immortal test comes earlier.
constexpr uint16_t kLastTickState = 365;
// A reach above this counts as ranged, for the target's range evasion and for the flag passed to
// the hit hooks. A reach of exactly 300 does not.
constexpr int32_t kRangedReach = 300;
constexpr int32_t kHealAttackKind = 16;
constexpr size_t kHealLow = 161, kHealHigh = 163; // monster server row, unsigned 16-bit

bool Tracing() { return Logs::BalanceLog.enabled(); }

// A real as a 32-bit integer: truncated toward zero, clamped, NaN as 0.
int32_t Int32(double v) {
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // tests below are false for it and the cast would be undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

using Parameter::Clamp32;

uint32_t Roll() { return g_RandomTable.rt_PerMille(); }

const Parameter::Container& Params(const OrvelObject* o) { return CombatValues::cv_Container(o); }

// The divisor, or 1 for one of 0 or below, logged once for the target.
double Divisor(double divisor, OrvelObject* target, const char* name) {
    // A NaN divisor fails this test too and becomes 1. The logged mark is shared by every caller,
    // so a target already logged for its defend power is not logged again for its charged defence.
    if (divisor > 0) return divisor;
    if (target != nullptr) {
        CombatObjectState& s = CombatObjectState::Of(*target);
        if (!s.divisorLogged) {
            s.divisorLogged = 1;
            g_Assert.ac_AssertFail(name, Int32(divisor));
        }
    }
    return 1;
}

// The hit's reach: the skill's range, else the attacker's normal reach.
int32_t Reach(const DamageArgument& a) {
    if (a.Skill != nullptr) return a.Skill->sdi_Range();
    return int32_t(hit::AttackReach(a.Attacker, a.Target));
}

// The hooks take an unsigned value. A negative one becomes 0 here, where a plain cast would turn
// it into a huge number.
uint32_t Hook32(int64_t v) { return v < 0 ? 0 : v > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(v); }

} // namespace

// --- block and hit ---

double RulesOfEngagementNormalPY::roe_BlockRate(DamageArgument& a) const {
    const OrvelObject* t = a.Target;
    // The three ids are one kind, 26, from sources 12, 5 and 1 (638 = 26 + 51 × 12). Source 12
    // acts as a per-mille factor on the sum of the other two: 1200 × (100 + 50) / 1000 = 180.
    const double r = double(CombatValues::cv_C(t, 638)) * (double(CombatValues::cv_C(t, 281)) + CombatValues::cv_C(t, 77)) / 1000;
    // Without a positive base the method leaves before the Con bonus, so free stats alone cannot
    // give a target a chance to block.
    if (!(r > 0)) return r;
    const uint32_t con3 = CombatValues::cv_FreeStat(t, FreeStat::Con, 3);
    const double sum = r + con3;
    if (Tracing())
        Logs::BalanceLog << "    After FreeStatBonus = " << Int32(r) << " + " << int(con3) << " = " << Int32(sum)
                         << TextLog::endl;
    return sum;
}

double RulesOfEngagement::roe_RangeEvasion(DamageArgument& a, double rate) const {
    if (Reach(a) <= kRangedReach) return rate;
    // The evasion is taken off as flat points, not as a share: 850 with an evasion of 100 leaves
    // 750. The result is not held at 0 here.
    return rate - Params(a.Target).AbsRangeEvasion;
}

bool RulesOfEngagement::roe_BlockRoll(DamageArgument& a, const char* name) const {
    const double b = roe_BlockRate(a);
    // The comparison runs in doubles, so a negative block rate never blocks; an unsigned
    // comparison would make it nearly certain.
    const bool blocked = Roll() < b;
    if (Tracing())
        Logs::BalanceLog << name << " " << Int32(b) << (blocked ? " Shield Success" : "") << TextLog::endl;
    if (blocked) a.Shielded = 1;
    return blocked;
}

// A target with an evade rate bypasses the to-hit formula altogether: true tells the caller to
// return *rate at once, without the range evasion. An evade rate of 300 gives 700, and one above
// 1000 gives 0.
bool RulesOfEngagement::roe_MissRate(DamageArgument& a, double* rate) {
    const uint16_t m = uint16_t(Params(a.Target).AbsEvadeRate);
    if (m == 0) return false;
    *rate = m <= 1000 ? 1000 - m : 0;
    return true;
}

void RulesOfEngagement::roe_HitValues(DamageArgument& a, double* th, double* tb) {
    *th = CombatValues::roe_TH(a.Attacker) + CombatValues::cv_FreeStat(a.Attacker, FreeStat::Dex, 1);
    double b = CombatValues::roe_TB(a.Target) + CombatValues::cv_FreeStat(a.Target, FreeStat::Dex, 3);
    // The first TB condition entry counts only while the target is moving.
    if (hit::IsMoving(a.Target)) b += Params(a.Target).condition[Parameter::CondTB].cbcp_GetByIndex(0);
    // A negative TB condition entry can bring tb to 0 or below: count it as 1.
    *tb = b > 0 ? b : 1;
}

double RulesOfEngagement::roe_HitFormula(DamageArgument& a, double factor, const char* name, bool skill) const {
    double th = 0, tb = 1;
    roe_HitValues(a, &th, &tb);
    // With equal to-hit and to-block the rate is the factor itself, so 850 per mille for normal
    // attacks. A to-hit of 200 against a to-block of 170 gives 200 × 850 / 170 = 1000. The value
    // is truncated before the range evasion comes off.
    const double hitRate = Int32(th * factor / tb);
    if (Tracing()) {
        Logs::BalanceLog << name << (skill ? " As Normal " : " ") << Int32(th) << (skill ? " * " : " * 850 / ");
        if (skill) Logs::BalanceLog << Int32(factor) << " / ";
        Logs::BalanceLog << Int32(tb) << " = " << Int32(hitRate) << TextLog::endl;
    }
    return roe_RangeEvasion(a, hitRate);
}

// The base rules compare no to-hit with to-block: a hit that is neither blocked nor subject to an
// evade rate gets the full 1000. The overrides below keep the same order, block first and evade
// rate second, and put the formula in place of the 1000.
double RulesOfEngagement::roe_HitRate(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagement::roe_HitRate");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    if (roe_BlockRoll(a, "RulesOfEngagement::roe_HitRate")) return 0;
    double miss = 0;
    if (roe_MissRate(a, &miss)) return miss;
    if (Tracing()) Logs::BalanceLog << "RulesOfEngagement::roe_HitRate Shield Fail" << TextLog::endl;
    return 1000;
}

double RulesOfEngagementNormalPY::roe_HitRate(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagementNormalPY::roe_HitRate");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    static constexpr const char* kName = "RulesOfEngagementNormalPY::roe_HitRate";
    if (roe_BlockRoll(a, kName)) return 0;
    // The item shield is a second, separate chance after the ordinary block has failed. It sets
    // the same flag, so the caller can tell this 0 from an ordinary miss.
    if (hit::ItemActions(a.Target) != nullptr && Roll() < roe_ItemShieldRate(a)) {
        a.Shielded = 1;
        if (Tracing()) Logs::BalanceLog << kName << " Shield Success By GlobalAction" << TextLog::endl;
        return 0;
    }
    double miss = 0;
    if (roe_MissRate(a, &miss)) return miss;
    return roe_HitFormula(a, 850, kName, false);
}

double RulesOfEngagementNormalMA::roe_HitRate(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagementNormalMA::roe_HitRate");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    static constexpr const char* kName = "RulesOfEngagementNormalMA::roe_HitRate";
    if (roe_BlockRoll(a, kName)) return 0;
    double miss = 0;
    if (roe_MissRate(a, &miss)) return miss;
    return roe_HitFormula(a, 850, kName, false);
}

double RulesOfEngagementPhisycalSkill::roe_HitRate(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagementPhisycalSkill::roe_HitRate");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    static constexpr const char* kName = "RulesOfEngagementPhisycalSkill::roe_HitRate";
    if (roe_BlockRoll(a, kName)) return 0;
    double miss = 0;
    if (roe_MissRate(a, &miss)) return miss;
    // The skill's own hit rate takes the place of the fixed 850. Without a skill the factor is 0,
    // and so is the formula's result before the range evasion.
    return roe_HitFormula(a, a.Skill ? a.Skill->sdi_PhysicalHitRate() : 0, kName, true);
}

double RulesOfEngagementMagicalSkill::roe_HitRate(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagementMagicalSkill::roe_HitRate");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    static constexpr const char* kName = "RulesOfEngagementMagicalSkill::roe_HitRate";
    if (roe_BlockRoll(a, kName)) return 0;
    double miss = 0;
    if (roe_MissRate(a, &miss)) return miss;
    return roe_HitFormula(a, a.Skill ? a.Skill->sdi_MagicalHitRate() : 0, kName, true);
}

// --- raw damage ---

double RulesOfEngagement::roe_Damage(DamageArgument& a, double ap, double dp) const {
    double d = double(a.AttackRate) * ap / 1000;
    // Attack power that is 0, negative or NaN counts as 1, so the level and defence below still
    // have something to scale.
    if (!(d > 0)) d = 1;
    const uint32_t level = hit::Level(a.Attacker);
    // The added 1 keeps a level 0 attacker from dealing nothing. Attack power 200 at an attack
    // rate of 1500 gives 300; at level 9 against defence 150 that is 10 × 300 / 150 = 20.
    d = (double(level) + 1) * d / Divisor(dp, a.Target, "RulesOfEngagement::roe_Damage : DefendPower not positive");
    if (Tracing()) {
        Logs::BalanceLog << "    AttackPower         = " << Int32(ap) << TextLog::endl;
        Logs::BalanceLog << "    DefendPower         = " << Int32(dp) << TextLog::endl;
        Logs::BalanceLog << "    Level(Att)          = " << int(level) << TextLog::endl;
        Logs::BalanceLog << "    Damage              = " << "AttackPower * (Level(att) + 1) / DefendPower = "
                         << Int32(d) << TextLog::endl;
    }
    return d;
}

namespace {
double FreeStatDamage(double d, const DamageArgument& a, FreeStat plus, FreeStat minus) {
    const uint32_t p = CombatValues::cv_FreeStat(a.Attacker, plus, 1);
    const uint32_t m = CombatValues::cv_FreeStat(a.Target, minus, 1);
    // The free stats go in after the division by defence, as flat points that the attacker's level
    // does not multiply. The result can be negative, as in 20 + 5 - 30 = -5; roe_CalcDamage raises
    // the damage to 1 later.
    const double r = d + p - m;
    if (Tracing())
        Logs::BalanceLog << "    After FreeStatBonus = " << Int32(d) << " + " << int(p) << " - " << int(m) << " = "
                         << Int32(r) << TextLog::endl;
    return r;
}
} // namespace

double RulesOfEngagementNormalPY::roe_Damage(DamageArgument& a, double ap, double dp) const {
    return FreeStatDamage(RulesOfEngagement::roe_Damage(a, ap, dp), a, FreeStat::Str, FreeStat::Con);
}

double RulesOfEngagementNormalMA::roe_Damage(DamageArgument& a, double ap, double dp) const {
    return FreeStatDamage(RulesOfEngagement::roe_Damage(a, ap, dp), a, FreeStat::Int, FreeStat::Men);
}

// --- scaling ---

namespace {
// The angle factor of a hit from the origin on the target (1000 with no
// origin or from the target's own point).
int32_t AngleRate(const DamageArgument& a) {
    const OrvelObject* t = a.Target;
    if (a.Origin == nullptr || t == nullptr) return 1000;
    const LocationRecord& at = *t->so_GetLocation();
    if (a.Origin->x == at.x && a.Origin->y == at.y) return 1000;
    // The subtraction is done in 64 bits because the difference of two 32-bit coordinates may not
    // fit in 32. The vector runs from the target to the origin of the hit.
    const int64_t dx = int64_t(a.Origin->x) - at.x, dy = int64_t(a.Origin->y) - at.y;
    const uint8_t toward = g_DirectDistanceTable.ddt_Direction(Clamp32(dx), Clamp32(dy));
    // This compares where the target looks with where the hit comes from: 0 means it faces the
    // hit, 90 units that the hit comes from behind. The sign and any wrap past a full turn are
    // left to the table's operator. The target's kind, not the attacker's, picks the table.
    const int64_t delta = int64_t(t->so_GetFacing()) - toward;
    return hit::IsPlayer(t) ? DamageByAngle::g_ChrDamageTable[delta] : DamageByAngle::g_MobDamageTable[delta];
}
} // namespace

// The rate depends on who hits whom, so the order of x and y matters: the attacker comes first.
// Other pairings, such as monster against monster, and null objects leave the value unchanged. A
// rate of 800 turns 500 into 400.
int64_t RulesOfEngagement::roe_LevelGapRate(OrvelObject* x, OrvelObject* y, int64_t v) {
    if (x == nullptr || y == nullptr) return v;
    const int64_t lx = hit::Level(x), ly = hit::Level(y);
    int32_t rate;
    if (hit::IsPlayer(x) && hit::IsMonsterKind(y))
        rate = LevelGap::LevelGap_Player_to_Monster(lx, ly);
    else if (hit::IsMonsterKind(x) && hit::IsPlayer(y))
        rate = LevelGap::LevelGap_Monster_to_Player(lx, ly);
    else if (hit::IsPlayer(x) && hit::IsPlayer(y))
        rate = LevelGap::LevelGap_Player_to_Player(lx, ly);
    else
        return v;
    return v * rate / 1000;
}

// --- the damage of a hit that hit ---

int32_t RulesOfEngagement::roe_CalcDamage(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagement::roe_CalcDamage");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    OrvelObject* A = a.Attacker;
    OrvelObject* T = a.Target;
    if (A == nullptr || T == nullptr) {
        g_Assert.ac_AssertFail("RulesOfEngagement::roe_CalcDamage : Null Obj", 0);
        return 0;
    }
    // These exits come before the critical rolls and item events, so a hit that ends here triggers
    // none of them. Immortality is tested first and therefore gives 0 even when the state below
    // would give 1.
    if (hit::IsImmortal(T)) return 0;
    if (hit::IsAbstateActive(T, kLastTickState)) return 1;
    if (roe_IsDamageImmune(a)) {
        a.Immune = 1;
        return 0;
    }
    if (Tracing()) {
        char an[sizeof(Name5) + 1] = {}, tn[sizeof(Name5) + 1] = {};
        std::memcpy(an, A->so_GetName().fn_Data(), sizeof(Name5));
        std::memcpy(tn, T->so_GetName().fn_Data(), sizeof(Name5));
        Logs::BalanceLog << an << "==>" << tn << TextLog::endl;
    }

    // Critical: the rules' rate, else a second chance from the attacker's items.
    const bool shareLeft = a.BlastElement == nullptr || a.da_BlastShare() > 0;
    // The hit's own bonus raises only this first rate. The item chance is a fresh roll made when
    // the first one fails. A blast element with a share of 0 or below can still make the hit
    // critical, but roe_CriticalAbstate is then skipped.
    if (Roll() < roe_CriticalRate(a) + a.CriticalBonus) {
        a.Critical = 1;
        if (shareLeft) roe_CriticalAbstate(a);
    } else if (hit::ItemActions(A) != nullptr && Roll() < roe_ItemCriticalRate(a)) {
        a.Critical = 1;
        if (shareLeft) roe_CriticalAbstate(a);
    }

    // The target's items may block or dodge a critical; the second roll
    // counts the first event's results too (one list).
    if (a.Critical && hit::ItemActions(T) != nullptr) {
        itemfeature::ItemActionResults list;
        double rate = 0;
        const uint32_t block[4] = {0, 4, 0, 6}, dodge[4] = {0, 4, 0, 5}, effects[4] = {0, 4, 10, 0};
        if (hit::EventRunAll(T, block, A, T, list)) rate = hit::ResultSum(list);
        if (Roll() < rate) {
            a.Critical = 0;
            a.Shielded = 1;
            return 0;
        }
        // If the block results sum to 100 and the dodge event adds 50, this roll is made against
        // 150. When the dodge event does not run, the rate from the block event stays in use.
        if (hit::EventRunAll(T, dodge, A, T, list)) rate = hit::ResultSum(list);
        if (Roll() < rate) {
            a.Critical = 0;
            a.Missed = 1;
            return 0;
        }
        hit::EventRunAll(T, effects, A, T, list);
    }
    if (a.Critical && hit::ItemActions(A) != nullptr) {
        itemfeature::ItemActionResults list;
        const uint32_t effects[4] = {0, 4, 10, 0};
        hit::EventRunAll(A, effects, A, T, list);
    }

    const double ap = roe_AttackPower(a);
    const double dp = roe_DefendPower(a);
    double d = roe_Damage(a, ap, dp);

    // One global factor works in both directions. At 2, a player's damage is halved, against other
    // players too, and that of any other attacker is doubled.
    if (hit::IsPlayer(A))
        d = d / MobDamageFactor;
    else
        d = d * MobDamageFactor;

    // Only the difference of the two charged factors counts, with 1024 as the unit. Attack 1536
    // against defence 1024 multiplies by 1536/1024 = 1.5; the reverse multiplies by 1024/1536,
    // about two thirds. In that second case the divisor is above 1024, so it needs no guard.
    const double o = hit::ChargedAttack(A), t = hit::ChargedDefence(T);
    if (o > t)
        d = (o - t + 1024) * d / 1024;
    else if (o < t)
        d = d * 1024 / (t - o + 1024);

    if (a.Critical) {
        // The passive bonus is a per-mille share of the uncritical damage, added to the doubling:
        // 100 with a bonus of 250 gives 200 + 25 = 225. The count below goes up only here, so
        // criticals that the target's items stopped are not counted.
        d = 2 * d + d * Params(A).PassiveCriticalDamage / 1000;
        ++CombatObjectState::Of(*A).criticalCount;
    }

    const double angle = AngleRate(a);
    // Fractions are kept up to this point and dropped once. Damage 100 at angle rate 1200 and
    // damage rate 500 gives 60.
    int64_t v = Int32(angle * d / 1000 * a.DamageRate / 1000);

    // The target's adjustment runs before the attacker's, and the level gap is applied to the
    // result of both. Each step sees the value the one before it left, so changing the order can
    // change the damage.
    v = combat::ObjectOps::Of(*T).so_AdjustIncomingDamage(*T, A, Clamp32(v));
    v = combat::ObjectOps::Of(*A).so_AdjustOutgoingDamage(*A, T, Clamp32(v));
    v = Clamp32(roe_LevelGapRate(A, T, v));
    // The minimum of 1 has to come before the hooks; placed after them it would undo a shield that
    // absorbed the whole hit.
    if (v < 1) v = 1;

    // The held states' hooks last, the target's and the attacker's: shields
    // may bring the damage to 0.
    v = abstate::ObjectOps::Of(*T).smo_AbstateHitHooks(*T, A, Hook32(v), Reach(a) > kRangedReach);
    return Clamp32(v);
}

// --- the heal attack ---

int32_t RuleOfEngagementHealAttack::roe_CalcDamage(DamageArgument& a) const {
    const OrvelObjectClass::OrvelMob* mob = hit::Mob(a.Target);
    const MobDataBox::MobEntry* data = mob ? mob->sm_GetMobData() : nullptr;
    if (data == nullptr || data->info == nullptr || data->server == nullptr) return 0;
    // The target itself must be a monster of this type; anything else gets no heal.
    if (int32_t(DataBoxField::U32(data->info->raw, MobInfoColumn::kTypeWord)) != kHealAttackKind) return 0;
    const uint16_t lo = DataBoxField::U16(data->server->raw, kHealLow);
    const uint16_t hi = DataBoxField::U16(data->server->raw, kHealHigh);
    // The high bound is excluded: 100 and 200 give 100 to 199. Equal or reversed bounds give a
    // span of 1, which keeps the remainder below from dividing by 0 and makes the heal the low
    // bound.
    int32_t span = int32_t(hi) - int32_t(lo);
    if (span <= 1) span = 1;
    const uint16_t heal = uint16_t(lo + g_RandomTable.wr.wr_Random(1000000) % uint32_t(span));
    // The skill's value is a per-mille rate, so 150 at 2000 heals 300. Without a skill the heal is
    // 0.
    const int64_t rate = a.Skill ? a.Skill->sdi_SpecialValue(1) : 0;
    return Clamp32(int64_t(heal) * rate / 1000);
}

// --- damage over time ---

int32_t RulesOfEngagement::roe_GetAttackPower(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagement::roe_GetAttackPower");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    if (a.Attacker == nullptr) {
        g_Assert.ac_AssertFail("RulesOfEngagement::roe_GetAttackPower : Null Obj", 0);
        return 0;
    }
    // This is the attacker's half of damage over time: it settles a power without looking at the
    // target's defence, and roe_AttackPowerCalcDamage later turns such a power into damage. The
    // free-stat bonus joins before the scaling and is therefore scaled with the rest.
    const double p = roe_AttackPower(a) + roe_FreeStatAttackBonus(&a.Attacker);
    // A charged factor of 1024 is neutral. Power 500 at 2048 and a damage rate of 500 stays 500 ×
    // 2 × 0.5 = 500. The damage rate is applied here and not again in roe_AttackPowerCalcDamage.
    int64_t power = Int32(double(hit::ChargedAttack(a.Attacker)) * p / 1024 * a.DamageRate / 1000);
    power = abstate::ObjectOps::Of(*a.Attacker).smo_AbstateAttackHooks(*a.Attacker, Hook32(power));
    return Clamp32(power);
}

// The caster's power and level come in as plain values, so the attacker in the record may be null.
// There is no critical roll and no global monster factor on this path.
int32_t RulesOfEngagement::roe_AttackPowerCalcDamage(DamageArgument& a, int32_t power, uint8_t casterLevel) const {
    FUNCTION_TRACE("RulesOfEngagement::roe_AttackPowerCalcDamage");
    const TextLog::Hold oneHit(Logs::BalanceLog);
    OrvelObject* T = a.Target;
    if (T == nullptr) {
        g_Assert.ac_AssertFail("RulesOfEngagementroe_AttackPowerCalcDamage : Null Obj", 0);
        return 0;
    }
    if (hit::IsImmortal(T)) return 0;
    if (hit::IsAbstateActive(T, kLastTickState)) return 1;
    const double dp = roe_DefendPower(a);
    // The product is formed in 64 bits, since a large power times the level could overflow 32.
    // Power 300 at level 9 against a total defence of 150 gives 20.
    double q = double(int64_t(power) * (int64_t(casterLevel) + 1)) /
               Divisor(roe_FreeStatDefendBonus(&a.Attacker) + dp, T,
                       "RulesOfEngagement::roe_AttackPowerCalcDamage : DefendPower not positive");
    // Here the charged defence divides on its own, as the attacker's factor is already in the
    // power: 2048 halves the damage.
    q = q * 1024 / Divisor(hit::ChargedDefence(T), T, "RulesOfEngagement::roe_AttackPowerCalcDamage : Charged defence 0");
    q = AngleRate(a) * q / 1000;
    // The caster is treated as a player whatever the record says; a target that is neither monster
    // nor player gets no level-gap rate.
    if (hit::IsMonsterKind(T))
        q = q * LevelGap::LevelGap_Player_to_Monster(casterLevel, hit::Level(T)) / 1000;
    else if (hit::IsPlayer(T))
        q = q * LevelGap::LevelGap_Player_to_Player(casterLevel, hit::Level(T)) / 1000;
    int64_t v = Int32(q);
    // Unlike a direct hit there is no minimum of 1: damage that truncates to 0 stays 0, and the
    // absorb hooks are not called for it.
    if (v > 0) v = abstate::ObjectOps::Of(*T).smo_AbstateAbsorbHooks(*T, Hook32(v));
    return Clamp32(v);
}
