/*
 * Folds the clusters of a mobile object's sources into its total and keeps the tables of bonuses
 * that grow with lost HP. c_Init gives the sources their starting clusters; after a source
 * changes, c_MakeTotal folds a new total from zeros. For the tables, cbcp_Set sizes one,
 * cbcp_Build fills it and writes the packet, and the getters answer 0 until that build has run.
 */
#include "player/Parameter.h"

#include <cstring>
#include <new>

#include "foundation/AssertClass.h"
#include "player/ParameterPackets.h"
#include "server/ProtocolPacket.h"
#include "world/WalkRest.h"

namespace Parameter {

namespace {

Cluster MakeMultiplicative() {
    Cluster c;
    // 1000 is the factor operator*= skips. The zeros at 42..48 lie above kArithmeticKinds, so they
    // never wipe out a total.
    for (int k = 0; k < kKinds; ++k)
        c.v[k] = (k >= 42 && k <= 48) ? 0 : 1000;
    return c;
}

} // namespace

const Cluster& Cluster::Additive() {
    static const Cluster additive;
    return additive;
}

const Cluster& Cluster::Multiplicative() {
    static const Cluster multiplicative = MakeMultiplicative();
    return multiplicative;
}

Cluster& Cluster::operator+=(const Cluster& other) {
    for (int k = 0; k < kArithmeticKinds; ++k)
        v[k] = Clamp32(int64_t(v[k]) + other.v[k]);
    return *this;
}

Cluster& Cluster::operator*=(const Cluster& other) {
    for (int k = 0; k < kArithmeticKinds; ++k) {
        const int32_t f = other.v[k];
        // Each factor truncates on its own, so two factors differ from their product: 15 by 1100
        // gives 16 and again 17, while 1210 at once gives 18.
        if (f != 1000) v[k] = Clamp32(int64_t(f) * v[k] / 1000);
    }
    return *this;
}

int Cluster::c_compareelement(int32_t now, int32_t old, uint8_t code, Change* list, int count, int room) {
    if (now != old && count < room) list[count++] = {code, now};
    return count;
}

int Cluster::c_compare(const Cluster& old, Change* list, int count, int room) const {
    for (int k = 0; k <= Kind14; ++k)
        count = c_compareelement(v[k], old.v[k], ChangeCode(k), list, count, room);
    return count;
}

ChangeByConditionParam::ChangeByConditionParam(const ChangeByConditionParam& other) { *this = other; }

ChangeByConditionParam& ChangeByConditionParam::operator=(const ChangeByConditionParam& other) {
    // Without this, the reset below would free the very table to be copied.
    if (this == &other) return *this;
    id_ = other.id_;
    step_ = other.step_;
    value_ = other.value_;
    lastBase_ = other.lastBase_;
    lastFactor_ = other.lastFactor_;
    // The count stays 0 until the copy exists, so a failed allocation leaves no count without
    // entries.
    count_ = 0;
    table_.reset();
    if (other.table_ && other.count_ > 0) {
        table_.reset(new (std::nothrow) int32_t[size_t(other.count_)]);
        if (table_) {
            memcpy(table_.get(), other.table_.get(), sizeof(int32_t) * size_t(other.count_));
            count_ = other.count_;
        }
    }
    return *this;
}

void ChangeByConditionParam::cbcp_Clear() {
    id_ = -1;
    step_ = value_ = 0;
    lastBase_ = lastFactor_ = 0;
    count_ = 0;
    table_.reset();
}

uint16_t ChangeByConditionParam::cbcp_Set(int16_t id, int32_t step, int32_t value) {
    const int old = count_;
    cbcp_Clear();
    // A step of 0 would divide by zero, a negative one give a negative size.
    if (step <= 0) return 0xFFFF;
    if (value == 0) return 0;
    id_ = id;
    step_ = step;
    value_ = value;
    // Rounded up so that a last, partial step has its entry: step 300 gives 1299 / 300 = 4.
    const int count = (1000 + step - 1) / step;
    count_ = count;
    if (count != old || !table_) {
        table_.reset(new (std::nothrow) int32_t[size_t(count)]());
        if (!table_) {
            g_Assert.ac_AssertFail("Parameter::ChangeByConditionParam::cbcp_Set : Memory allocation", count);
            count_ = 0;
        }
    }
    return uint16_t(count_);
}

int32_t ChangeByConditionParam::cbcp_GetByRate(int32_t rate) const {
    if (step_ <= 0 || !table_ || rate < 0) return 0;
    return cbcp_GetByIndex(rate / step_);
}

int32_t ChangeByConditionParam::cbcp_GetByIndex(int index) const {
    return table_ && index >= 0 && index < count_ ? table_[index] : 0;
}

bool ChangeByConditionParam::cbcp_Build(uint32_t base, uint32_t factor, uint8_t code, bool flat, ProtocolPacket& out) {
    if ((step_ == 0 && value_ == 0) || count_ == 0 || !table_) return false;
    if (base == lastBase_ && factor == lastFactor_) return false;
    lastBase_ = base;
    lastFactor_ = factor;
    // Rate mode with base 500 and value 100 makes entry 3 500 × 3 × 100 / 1000 = 150 and entry 0
    // zero; flat mode with value 20 makes them 80 and 20. The table is filled before the length
    // check, so the getters have it even if the packet does not fit.
    for (int i = 0; i < count_; ++i)
        table_[i] = flat ? Clamp32(int64_t(value_) * (i + 1)) : Clamp32(int64_t(base) * i * value_ / 1000);

    const int32_t length = 8 + 6 * count_;
    if (uint32_t(length) > out.pp_Capacity() || length > ProtocolPacket::kMaxSendLength) {
        g_Assert.ac_AssertFail("Parameter::ChangeByConditionParam::cbcp_SendBuffer : Packet Too Long", length);
        return false;
    }
    char* p = out.pp_SetProtocol(proto::NC_CHAR_CHANGEBYCONDITION_PARAM_CMD);
    const uint16_t head[3] = {uint16_t(id_), uint16_t(step_), uint16_t(count_)};
    memcpy(p + 2, head, sizeof head);
    for (int i = 0; i < count_; ++i) {
        char* e = p + 8 + 6 * i;
        e[0] = char(code);
        e[1] = char(uint8_t(i));
        // The factor counts in 1024ths: base 500, entry 150 and factor 2048 show 650 × 2 = 1300.
        const uint64_t shown = ((uint64_t(base) + uint32_t(table_[i])) * factor) >> 10;
        const uint32_t value = shown > UINT32_MAX ? UINT32_MAX : uint32_t(shown);
        memcpy(e + 2, &value, sizeof value);
    }
    out.pp_SetPacketLen(length);
    return true;
}

void Container::c_ResetAbstateScalars() {
    for (int16_t& d : AbsDotBonus) d = 0;
    AbsSPUseRate = 1000;
    AbsRangeEvasion = 0;
    AbsActionBlock = uint8_t(AbsActionBlock & ~0x07);
    AbsEvadeRate = 0;
    AbsHitValue = 0;
    AbsPolymorphMob = 0xFFFF;
    AbsHealRate = 1000;
}

void Container::c_Init() {
    // The total is overwritten below without the speed comparison c_MakeTotal makes, so the change
    // is reported in any case.
    walk_rest::InputsChanged();
    // Source numbers decide the start value: 0 and the odd ones, the total included, are sums, the
    // other even ones factors. A new Source must keep to this.
    for (int s = 0; s < kSources; ++s)
        cluster[s] = (s == 0 || s % 2 == 1) ? Cluster::Additive() : Cluster::Multiplicative();
    cluster[WeaponTitleMul][CriticalRate] = 0;
    cluster[WeaponTitleMul][33] = 0;
    c_ResetAbstateScalars();
    PassiveKeepTimeRate = PassiveHealRate = PassiveCriticalDamage = 0;
    for (ChangeByConditionParam& c : condition) c.cbcp_Clear();
    AbsPhysicalImmune = AbsMagicalImmune = 0;
    AbsEvadeRange = 0;
    PassiveDamageReduction = 0;
}

// The order decides what a rate scales: Base 100 and EquipAdd 20 under PassiveMul 1100 give 132,
// PassiveAdd 10 makes 142 unscaled, and LastMul 1500 scales it all to 213. Kinds 32 and up come
// out as 0, since the operators stop at 31; values put there in the total are lost on each call.
void Container::c_MakeTotal() {
    Cluster& total = cluster[kTotal];
    const int32_t speed = total[MoveSpeedRate];
    total = Cluster::Additive();
    total += cluster[Base];
    total += cluster[EquipAdd];
    total *= cluster[EquipRateMul];
    total *= cluster[AbstateMul];
    total *= cluster[PassiveMul];
    total += cluster[UpgradeAdd];
    total += cluster[PassiveAdd];
    total += cluster[AbstateAdd];
    total += cluster[LastAdd];
    total *= cluster[LastMul];
    for (int k = STR; k <= MEN; ++k)
        if (total[k] < 1) total[k] = 1;
    // The walk speeds follow this total: a resting walker must see it.
    if (total[MoveSpeedRate] != speed) walk_rest::InputsChanged();
}

} // namespace Parameter
