/*
 * Rebuilds a player's parameters source by source, sums them into a total and tells the client
 * what changed. A full recalculation resets each group of clusters, lets the item, state or combat
 * service fill it, and ends with c_MakeTotal. smo_NotifyParameterChange then sums again, puts the
 * combat sums and free-stat bonuses on top, works out the maxima and compares the result with what
 * was last reported. Everything lives in the PlayerParameters of the player's state, so a player
 * without a state gets zeros or nothing at all. A changed source reaches the total only through a
 * new sum, and the max-HP and max-SP formulas read that total.
 */
#include "player/ParameterPlayer.h"
#include "player/LPRefill.h"

#include <cstdio>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/PlayerPoints.h"
#include "player/CharClassManager.h"
#include "player/MobileClass.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterBlock.h"
#include "player/ParameterPackets.h"
#include "player/PlayerState.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/MobRowColumns.h"
#include "world/OrvelPlayer.h"

namespace PlayerParameter {

using namespace Parameter;
using FreeStat = OrvelCommonParameter::FreeStat;

namespace {

// The five free-stat rows of the player's point counts (STR, CON, DEX, INT, MEN).
struct FreeStatBonus {
    // Index 0 of each row raises a combat value: STR both WC bounds, CON AC, DEX TH, INT both MA
    // bounds, MEN MR. DEX index 1 raises TB, and index 2 of CON and MEN goes into max HP and max
    // SP.
    const OrvelCommonParameter::FreeStatRow* str;
    const OrvelCommonParameter::FreeStatRow* con;
    const OrvelCommonParameter::FreeStatRow* dex;
    const OrvelCommonParameter::FreeStatRow* intel;
    const OrvelCommonParameter::FreeStatRow* men;
};

// The spent points pick the row in each stat's table. The state keeps the points as STR, CON, DEX,
// INT, MEN, so INT is the fourth byte. The result holds pointers into g_OrvelCommonParameter, not
// copies of the rows.
FreeStatBonus Bonuses(const PlayerState& s) {
    const uint8_t* points = s.base.statPoints;
    const OrvelCommonParameter& c = g_OrvelCommonParameter;
    return {&c.scp_FreeStatOrFirst(FreeStat::Str, points[0]), &c.scp_FreeStatOrFirst(FreeStat::Con, points[1]),
            &c.scp_FreeStatOrFirst(FreeStat::Dex, points[2]), &c.scp_FreeStatOrFirst(FreeStat::Int, points[3]),
            &c.scp_FreeStatOrFirst(FreeStat::Men, points[4])};
}

const CharClass& ClassOf(Player& player) { return smo_GetCharClass(player); }

// The monster row of a polymorph; null (logged) for an id the table does not know.
const uint8_t* PolymorphRow(const Container& c) {
    const MobDataBox::MobEntry* entry = g_MobDataBox[c.AbsPolymorphMob];
    if (entry == nullptr || entry->info == nullptr) return nullptr;
    return reinterpret_cast<const uint8_t*>(entry->info);
}

void Send(Player& player, const ProtocolPacket& packet) { player.so_GetPacketSink()->pcb_Append(&player, packet); }

// A factor of 1024 leaves the value as it is; 200 with a factor of 1536 becomes 300. The product
// is taken in 64 bits, so a large value is clamped instead of wrapping.
int32_t Scale1024(int32_t value, uint16_t factor) { return Clamp32(int64_t(value) * factor / 1024); }

} // namespace

PlayerParameters* Of(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    return s != nullptr ? &s->parameters : nullptr;
}

int32_t LostHPRate(int64_t hp, int64_t maxHP) {
    if (maxHP <= 0) return 0;
    // Holding HP within 0..maxHP keeps the answer within 0..1000: 250 of 1000 gives 750, and HP
    // above the maximum gives 0.
    if (hp < 0) hp = 0;
    if (hp > maxHP) hp = maxHP;
    return int32_t((maxHP - hp) * 1000 / maxHP);
}

void c_SetClassBase(Cluster& base, const CharClass& cls, Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    // Without a state the level 1 row is used.
    const CharClassLevelRow& row = cls.cc_GetRow(s != nullptr ? s->Level() : 1);
    const int32_t bonus = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player).allStats;
    base = Cluster::Additive();
    base[STR] = Clamp32(int64_t(bonus) + row.str);
    base[CON] = Clamp32(int64_t(bonus) + row.con);
    base[DEX] = Clamp32(int64_t(bonus) + row.dex);
    base[INT] = Clamp32(int64_t(bonus) + row.intel);
    base[MEN] = Clamp32(int64_t(bonus) + row.men);
    // The class formulas receive this same cluster, so the five stats must already be in it. The
    // class has one base value for each attack pair, hence min and max start equal.
    base[WCmin] = base[WCmax] = cls.cc_BaseWC(player, base);
    base[AC] = cls.cc_BaseAC(player, base);
    base[TH] = cls.cc_BaseTH(player, base);
    base[TB] = cls.cc_BaseTB(player, base);
    base[MAmin] = base[MAmax] = cls.cc_BaseMA(player, base);
    base[MR] = cls.cc_BaseMR(player, base);
    base[Kind13] = cls.cc_BaseKind13(player, base);
    base[Kind14] = cls.cc_BaseKind14(player, base);
    // Rates count in thousandths, so the base source carries 1000 as the full rate.
    base[MoveSpeedRate] = base[Rate20] = base[Rate21] = 1000;
}

// The class pointer comes first because the base source is built from it. Equipment must precede
// states, since the state step also writes into an equipment source. The total made here is the
// plain sum of the sources; free-stat bonuses and combat sums enter it only in
// smo_NotifyParameterChange.
void so_allparametercalculate(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_allparametercalculate");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    PlayerParameters& pp = s->parameters;
    pp.charClass = &g_CharClassManager.ccm_GetClass(s->ClassId());
    s->watch.ClassChanged();
    c_SetClassBase(pp.container.cluster[Base], *pp.charClass, player);
    so_RecalcEquipParam(player);
    so_RecalcAbstateParam(player);
    so_RecalcPassiveParam(player);
    so_RecalcLastParam(player);
    pp.container.c_MakeTotal();
}

// The six equipment and upgrade sources are reset before anything is filled in, so calling this
// again replaces the old contribution instead of adding to it.
void so_RecalcEquipParam(Player& player) {
    PlayerParameters* pp = Of(player);
    if (pp == nullptr) return;
    Container& c = pp->container;
    for (int s : {EquipAdd, EquipRateAdd, UpgradeAdd}) c.cluster[s] = Cluster::Additive();
    for (int s : {EquipMul, EquipRateMul, UpgradeMul}) c.cluster[s] = Cluster::Multiplicative();
    // Critical rate starts from 0 in this source instead of the usual multiplicative start, so it
    // holds nothing until the item service puts something there.
    c.cluster[EquipMul][CriticalRate] = 0;
    const itemfeature::ChargedParameters charged = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player);
    Cluster& rates = c.cluster[EquipRateMul];
    // The charged rates replace the neutral factors. They must be written after the reset, which
    // would wipe them, and before sp_EquipParameters, which works on the container as it then
    // stands.
    rates[WCmin] = rates[WCmax] = rates[MAmin] = rates[MAmax] = charged.attackRate;
    rates[AC] = rates[MR] = charged.defenceRate;
    item::ObjectOps::Of(player).sp_EquipParameters(player, c);
}

void so_RecalcAbstateParam(Player& player) {
    PlayerParameters* pp = Of(player);
    if (pp == nullptr) return;
    Container& c = pp->container;
    c.cluster[AbstateAdd] = Cluster::Additive();
    c.cluster[AbstateMul] = Cluster::Multiplicative();
    c.cluster[AbstateMul][CriticalResist] = 0;
    c.cluster[AbstateMul][CriticalRate] = 0;
    // This cell lies in an equipment source, so running the state step alone also changes
    // equipment data, and a later equipment rebuild starts that whole source afresh.
    c.cluster[EquipMul][33] = 0;
    // These values are kept outside the clusters, so the cluster resets do not reach them. Left
    // alone, the immunity or evade range of a state that has ended would stay in force.
    c.c_ResetAbstateScalars();
    c.AbsPhysicalImmune = c.AbsMagicalImmune = 0;
    c.AbsEvadeRange = 0;
    abstate::ObjectOps::Of(player).aeo_ParameterEnchant(player, c);
}

// Both passive sources are emptied first and then filled by the combat service, so a passive that
// no longer counts leaves nothing behind.
void so_RecalcPassiveParam(Player& player) {
    PlayerParameters* pp = Of(player);
    if (pp == nullptr) return;
    pp->container.cluster[PassiveAdd] = Cluster::Additive();
    pp->container.cluster[PassiveMul] = Cluster::Multiplicative();
    combat::ObjectOps::Of(player).cpl_RecalcParam(player, pp->container);
}

void so_RecalcLastParam(Player& player) {
    PlayerParameters* pp = Of(player);
    if (pp == nullptr) return;
    pp->container.cluster[LastAdd] = Cluster::Additive();
    Cluster& last = pp->container.cluster[LastMul];
    last = Cluster::Multiplicative();
    // The passive adds 50 to the factor of each kind from STR to MEN, which relies on those kinds
    // being numbered in a row. The source was reset just above, so repeated calls do not stack it.
    if (combat::ObjectOps::Of(player).sp_KnowsPassive(player, "PowerofLove01"))
        for (int k = STR; k <= MEN; ++k) last[k] += 50;
}

// Needs an up-to-date total, since the class formula takes its CON from there. Class value,
// free-stat bonus and the equipment's early share are summed, then multiplied by the rates, and
// the late flat shares come on top unmultiplied.
int32_t sp_CalcMaxHP(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    PlayerParameters& pp = s->parameters;
    const Container& c = pp.container;
    int64_t h;
    // A known monster's max HP replaces the whole formula, rates and equipment included; only the
    // operator's bonus is still added below. An id without a row falls through to the player's own
    // formula.
    if (c.c_IsPolymorphed() && PolymorphRow(c) != nullptr) {
        h = DataBoxField::U32(PolymorphRow(c), MobInfoColumn::kMaxHP);
    } else {
        const itemfeature::ChargedParameters charged = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player);
        h = int64_t(ClassOf(player).cc_MaxHP(player, c.c_Total()[CON])) + Bonuses(*s).con->bonus[2] +
            c.cluster[EquipAdd][MaxHPBeforeRates];
        h = Clamp32(h);
        // The state rate and the charged rate are added, not compounded: 1000 HP with rates 1100
        // and 1200 gives 1000 * 1300 / 1000 = 1300, not 1320. The sum was clamped to 32 bits first
        // to leave the product room.
        h = Clamp32(h * (int64_t(c.cluster[AbstateMul][MaxHPAfterRates]) + charged.hpRate - 1000) / 1000);
        h += int64_t(c.cluster[AbstateAdd][MaxHPAfterRates]) + c.cluster[EquipAdd][MaxHPAfterRates];
    }
    pp.maxHP = Clamp32(h + pp.adminMaxHP);
    return pp.maxHP;
}

// Built like max HP but from MEN, with two differences: a polymorph has no influence, and the
// passive source adds its flat share after the rates.
int32_t sp_CalcMaxSP(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    PlayerParameters& pp = s->parameters;
    const Container& c = pp.container;
    const itemfeature::ChargedParameters charged = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player);
    int64_t v = int64_t(ClassOf(player).cc_MaxSP(player, c.c_Total()[MEN])) + Bonuses(*s).men->bonus[2];
    v = Clamp32(v);
    v = Clamp32(v * (int64_t(c.cluster[AbstateMul][MaxSP]) + charged.spRate - 1000) / 1000);
    v += int64_t(c.cluster[AbstateAdd][MaxSP]) + c.cluster[PassiveAdd][MaxSP] + c.cluster[EquipAdd][MaxSP];
    pp.maxSP = Clamp32(v + pp.adminMaxSP);
    return pp.maxSP;
}

int32_t sp_CalcMaxLP(Player& player) {
    PlayerParameters* pp = Of(player);
    // The parameters are looked up only to answer 0 for a player without a state; the value itself
    // depends on the class alone and is not stored.
    return pp != nullptr ? ClassOf(player).cc_MaxLP() : 0;
}

uint32_t so_GetMaxHP(Player& player) { return points::MaxHP(player); }

uint32_t so_GetMaxSP(Player& player) { return points::MaxSP(player); }

void smo_NotifyParameterChange(Player& player, bool report) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::so_mobile_NotifyParameterChange so_parameter() NULL return", 0);
        return;
    }
    PlayerParameters& pp = s->parameters;
    Container& c = pp.container;
    const itemfeature::ChargedParameters charged = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player);

    for (int k = STR; k <= MEN; ++k) pp.lastReported[k] = Clamp32(int64_t(pp.lastReported[k]) - charged.allStats);
    // The code below writes its results into the total. Without a fresh sum each call would add
    // the free-stat bonuses once more.
    c.c_MakeTotal();

    Cluster& total = c.c_Total();
    const FreeStatBonus b = Bonuses(*s);
    if (!c.c_IsPolymorphed()) {
        // Without the combat rules the totals are their own sums.
        int32_t sums[8] = {total[WCmin], total[WCmax], total[MAmin], total[MAmax],
                           total[AC],    total[MR],    total[TH],    total[TB]};
        // The combat service may change the eight sums in place; their order here must match the
        // indexes used below.
        combat::ObjectOps::Of(player).cv_ParameterSums(player, c, sums);
        total[WCmin] = Clamp32(int64_t(b.str->bonus[0]) + sums[0]);
        total[WCmax] = Clamp32(int64_t(b.str->bonus[0]) + sums[1]);
        // Magic attack has the equipment's flat share taken out again, unlike weapon attack: an
        // INT bonus of 20, equipment of 30 and a sum of 200 give 190.
        total[MAmin] = Clamp32(int64_t(b.intel->bonus[0]) - c.cluster[EquipAdd][MAmin] + sums[2]);
        total[MAmax] = Clamp32(int64_t(b.intel->bonus[0]) - c.cluster[EquipAdd][MAmax] + sums[3]);
        total[AC] = Clamp32(int64_t(b.con->bonus[0]) + sums[4]);
        total[MR] = Clamp32(int64_t(b.men->bonus[0]) + sums[5]);
        total[TH] = Clamp32(int64_t(b.dex->bonus[0]) + sums[6]);
        total[TB] = Clamp32(int64_t(b.dex->bonus[1]) + sums[7]);
    } else if (PolymorphRow(c) == nullptr) {
        // An unknown monster id ends the call with the plain totals in place, and nothing is sent
        // even when report is set.
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_mobile_NotifyParameterChange Not Find MobID :",
                               int(c.AbsPolymorphMob));
        return;
    }
    // A monster's defence and attack columns are not read yet: a polymorph
    // keeps the player's own values but for max HP.
    if (!report) return;

    PacketBuilder<ProtocolPacket::kDefaultCapacity> out;
    char* p = out.pp_SetProtocol(proto::NC_CHAR_CHANGEPARAM_CMD);
    // At most 13 entries, three maxima and ten bonuses, are in the list before c_compare gets it,
    // together with this bound. A full list would need 3 + 5 * 64 = 323 bytes.
    constexpr int kRoom = 64;
    Change list[kRoom];
    int n = 0;
    const int32_t maxHP = sp_CalcMaxHP(player), maxSP = sp_CalcMaxSP(player), maxLP = sp_CalcMaxLP(player);
    // A maximum is sent only when it differs from the one last told, and the assignment inside the
    // braces remembers it in the same step.
    if (maxHP != pp.lastMaxHP) list[n++] = {16, pp.lastMaxHP = maxHP};
    if (maxSP != pp.lastMaxSP) list[n++] = {17, pp.lastMaxSP = maxSP};
    if (maxLP != pp.lastMaxLP) list[n++] = {36, pp.lastMaxLP = maxLP};
    // These go out with each report, changed or not. The place in the array sets the code: STR's
    // first bonus is 18, MEN's third is 27.
    const int32_t always[10] = {b.str->bonus[0], b.con->bonus[0],   b.intel->bonus[0], b.men->bonus[0],
                                b.dex->bonus[0], b.dex->bonus[1],   b.men->bonus[1],   b.con->bonus[1],
                                b.con->bonus[2], b.men->bonus[2]};
    for (int i = 0; i < 10; ++i) list[n++] = {uint8_t(18 + i), always[i]};

    // The display factors are meant for the client only, so the real totals are set aside before
    // scaling.
    const Cluster kept = total;
    total[WCmin] = Scale1024(total[WCmin], charged.attackDisplay);
    total[WCmax] = Scale1024(total[WCmax], charged.attackDisplay);
    total[MAmin] = Scale1024(total[MAmin], charged.attackDisplay);
    total[MAmax] = Scale1024(total[MAmax], charged.attackDisplay);
    total[AC] = Scale1024(total[AC], charged.defenceDisplay);
    total[MR] = Scale1024(total[MR], charged.defenceDisplay);
    n = total.c_compare(pp.lastReported, list, n, kRoom);
    if (n > 0) {
        p[2] = char(uint8_t(n));
        for (int i = 0; i < n; ++i) {
            // An entry takes five bytes, a code and a four-byte value: the second begins at byte 8
            // with its value at 9. The value is copied bytewise because it is not aligned.
            p[3 + 5 * i] = char(list[i].code);
            memcpy(p + 4 + 5 * i, &list[i].value, 4);
        }
        if (out.pp_SetPacketLen(3 + 5 * n))
            Send(player, out);
        else
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::smo_NotifyParameterChange : Packet Too Long",
                                   3 + 5 * n);
    }

    struct ConditionReport {
        Condition which;
        int kind;
        uint16_t factor;
        bool flat;
    } const conditions[kConditions] = {
        {CondWCmin, WCmin, charged.attackDisplay, false},  {CondWCmax, WCmax, charged.attackDisplay, false},
        {CondMAmin, MAmin, charged.attackDisplay, false},  {CondMAmax, MAmax, charged.attackDisplay, false},
        {CondAC, AC, charged.defenceDisplay, false},       {CondMR, MR, charged.defenceDisplay, false},
        {CondTB, TB, 1024, true},
    };
    for (const ConditionReport& r : conditions) {
        PacketBuilder<ProtocolPacket::kDefaultCapacity> cond;
        // The base comes from the unscaled copy because the factor is handed over separately; the
        // scaled total would have it applied twice. Each condition gets its own builder, and one
        // that builds nothing sends nothing.
        if (c.condition[r.which].cbcp_Build(uint32_t(kept[r.kind]), r.factor, kConditionCode[r.which], r.flat, cond))
            Send(player, cond);
    }
    // The real totals go back before lastReported is filled, so neither the container nor the
    // remembered values keep the display scaling.
    total = kept;
    LPRefill::so_CopyTotalParam(player, pp.lastReported);
}

void sp_ParameterView(Player& player, int kind) {
    static const char* const kNames[10] = {"Str", "Con", "Dex", "Int", "Men", "WCmin", "WCmax", "AC", "TH", "TB"};
    static constexpr int kShown[9] = {Base,           EquipAdd,       EquipMul,   UpgradeAdd, UpgradeMul,
                                      WeaponTitleAdd, WeaponTitleMul, PassiveAdd, PassiveMul};
    // The kind indexes both the names and the sources, so the range check has to come first.
    if (kind < 0 || kind >= 10) return;
    PlayerParameters* pp = Of(player);
    if (pp == nullptr) return;
    const Container& c = pp->container;
    int32_t v[9];
    for (int i = 0; i < 9; ++i) v[i] = c.c_Source(kShown[i])[kind];
    // The longest text is a 5-letter name and nine numbers of up to 11 characters with their
    // slashes, 114 bytes with the terminator.
    char text[160];
    snprintf(text, sizeof text, "%s/%d/%d/%d/%d/%d/%d/%d/%d/%d", kNames[kind], v[0], v[1], v[2], v[3], v[4], v[5],
             v[6], v[7], v[8]);
    player.so_ply_Notice(text);
}

} // namespace PlayerParameter

// The block of the login answer and the level-up packet.
void so_fill_CHAR_PARAMETER_DATA(OrvelObjectClass::OrvelPlayer& player, CHAR_PARAMETER_DATA* out) {
    using namespace PlayerParameter;
    using namespace Parameter;
    // A player without a state gets an all-zero block.
    memset(out, 0, sizeof *out);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // Brings the total up to date without sending a packet; the pairs below read it.
    smo_NotifyParameterChange(player, false);
    const uint8_t level = s->Level();
    out->levelExp = g_OrvelCommonParameter.scp_NeedExp(level - 1u);
    out->nextLevelExp = g_OrvelCommonParameter.scp_NeedExp(level);
    const Container& c = s->parameters.container;
    // Code 4 has no kind and stays zero, so later codes lie one above their kind: code 3 is kind
    // 3, code 5 is kind 4, code 15 is kind 14. A pair is the base value and the total.
    for (int code = 0; code < 16; ++code) {
        if (code == 4) continue;
        const int kind = code < 4 ? code : code - 1;
        out->pairs[code] = {c.cluster[Base][kind], c.c_Total()[kind]};
    }
    out->maxHP = so_GetMaxHP(player);
    out->maxSP = so_GetMaxSP(player);
    out->maxLP = uint32_t(sp_CalcMaxLP(player));
    const itemfeature::ChargedParameters charged = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player);
    const CharClassLevelRow& row = smo_GetCharClass(player).cc_GetRow(level);
    // Per mille, rounded down: 15 stones at a rate of 1500 give 22.
    out->maxHPStones = uint16_t(int64_t(row.hpStoneMax) * charged.hpStoneRate / 1000);
    out->maxSPStones = uint16_t(int64_t(row.spStoneMax) * charged.spStoneRate / 1000);
}

