#pragma once
// The parameter container of a mobile object: one cluster of 51 values per
// source that contributes to its stats, the total summed from them, the
// scalar values abnormal states set and the seven condition parameters of
// passive skills. Sources are rebuilt alone; the total after each change.
#include <cstdint>
#include <memory>

class ProtocolPacket;

namespace Parameter {

constexpr int kKinds = 51;
// Only these kinds take part in cluster addition and multiplication.
constexpr int kArithmeticKinds = 32;
constexpr int kSources = 15;
constexpr int kTotal = 15;
constexpr int kClusters = 16;
constexpr int kComponents = kKinds * kClusters;

// The kinds with a meaning of their own here; the rest are moved as values.
enum Kind : int {
    STR = 0,
    CON = 1,
    DEX = 2,
    INT = 3,
    MEN = 4,
    WCmin = 5,
    WCmax = 6,
    AC = 7,
    TH = 8,
    TB = 9,
    MAmin = 10,
    MAmax = 11,
    MR = 12,
    Kind13 = 13,
    Kind14 = 14,
    KQItemValue = 15,
    MoveSpeedRate = 19,
    Rate20 = 20,
    Rate21 = 21,
    WCSumValue = 24,
    MASumValue = 25,
    BlockRate = 26,
    CriticalRate = 32,
    MaxHPAfterRates = 35,
    MaxHPBeforeRates = 36,
    MaxSP = 37,
    CriticalResist = 42,
    MaxLP = 49,
    LPRecoverAmount = 50,
};

// The sources, by what writes them.
enum Source : int {
    Base = 0,
    EquipAdd = 1,
    EquipMul = 2,
    EquipRateAdd = 3,
    EquipRateMul = 4,
    UpgradeAdd = 5,
    UpgradeMul = 6,
    WeaponTitleAdd = 7,
    WeaponTitleMul = 8,
    PassiveAdd = 9,
    PassiveMul = 10,
    AbstateAdd = 11,
    AbstateMul = 12,
    LastAdd = 13,
    LastMul = 14,
};

// The id by which skills, states and combat rules address one value.
constexpr int ComponentId(int kind, int source) { return kind + kKinds * source; }

// Sums and products run in 64 bits; what leaves them is held in 32.
constexpr int32_t Clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// One reported change: the client's code and the new value.
struct Change {
    uint8_t code;
    int32_t value;
};

class Cluster {
public:
    int32_t v[kKinds] = {};

    // All 51 values 0.
    static const Cluster& Additive();
    // Per-mille factors: kinds 0..41 and 49..50 are 1000, 42..48 are 0.
    static const Cluster& Multiplicative();

    int32_t& operator[](int kind) { return v[kind]; }
    int32_t operator[](int kind) const { return v[kind]; }

    // Kinds 0..31 of the other cluster added.
    Cluster& operator+=(const Cluster& other);
    // For kinds 0..31 whose factor is not 1000: value = factor × value / 1000,
    // truncated toward zero. A factor of 1000 is skipped, not applied.
    Cluster& operator*=(const Cluster& other);

    // Appends {code, value} for each of kinds 0..14 that differs from old
    // (codes 0..3 for kinds 0..3, then 5..15; code 4 is never used), while
    // the list has room. Answers the new count.
    int c_compare(const Cluster& old, Change* list, int count, int room) const;
    static int c_compareelement(int32_t now, int32_t old, uint8_t code, Change* list, int count, int room);
    // The client's change code of kinds 0..14.
    static constexpr uint8_t ChangeCode(int kind) { return uint8_t(kind < 4 ? kind : kind + 1); }
};

// A value that grows with the share of HP the object has lost: a table of
// one entry per step of that share (per mille).
class ChangeByConditionParam {
public:
    ChangeByConditionParam() = default;
    // Copies own their own table.
    ChangeByConditionParam(const ChangeByConditionParam& other);
    ChangeByConditionParam& operator=(const ChangeByConditionParam& other);
    ChangeByConditionParam(ChangeByConditionParam&&) = default;
    ChangeByConditionParam& operator=(ChangeByConditionParam&&) = default;

    void cbcp_Clear();
    // Step 0 (or below) answers 0xFFFF and value 0 answers 0, both leaving it
    // cleared; otherwise the table has one zeroed entry per step needed to
    // cover 1000 per mille.
    uint16_t cbcp_Set(int16_t id, int32_t step, int32_t value);
    // The entry of a per-mille rate (rate / step); 0 beyond the table.
    int32_t cbcp_GetByRate(int32_t rate) const;
    int32_t cbcp_GetByIndex(int index) const;

    // Rate mode (codes 28-33): entry i = base × i × value / 1000; flat mode
    // (code 35): entry i = value × (i + 1). Builds 4/223 into the packet;
    // false when there is nothing to send (no table, or base and factor as
    // last time) or the packet does not fit.
    bool cbcp_Build(uint32_t base, uint32_t factor, uint8_t code, bool flat, ProtocolPacket& out);

    int16_t Id() const { return id_; }
    int32_t Step() const { return step_; }
    int32_t Value() const { return value_; }
    int Count() const { return count_; }

private:
    int16_t id_ = -1;
    int32_t step_ = 0;
    int32_t value_ = 0;
    uint32_t lastBase_ = 0;
    uint32_t lastFactor_ = 0;
    int count_ = 0;
    std::unique_ptr<int32_t[]> table_;
};

// The condition parameters in the order of their codes 28..33 and 35.
enum Condition : int { CondWCmin, CondWCmax, CondMAmin, CondMAmax, CondAC, CondMR, CondTB, kConditions };
constexpr uint8_t kConditionCode[kConditions] = {28, 29, 30, 31, 32, 33, 35};

// Bits of the action-blocking flag byte.
constexpr uint8_t kActionBlockBit0 = 0x01;
constexpr uint8_t kActionBlockBit1 = 0x02;
constexpr uint8_t kCastBlockBit = 0x04;

class Container {
public:
    Cluster cluster[kClusters];

    // Set by abnormal states.
    int16_t AbsDotBonus[5] = {};
    int16_t AbsSPUseRate = 1000;
    int16_t AbsRangeEvasion = 0;
    uint8_t AbsActionBlock = 0;
    int16_t AbsEvadeRate = 0;
    int16_t AbsHitValue = 0;
    uint16_t AbsPolymorphMob = 0xFFFF;
    int16_t AbsHealRate = 1000;

    // Set by passive skills (per mille): the keep time of states set by
    // skills of group 99, the healing of group 98, the critical damage bonus.
    uint16_t PassiveKeepTimeRate = 0;
    uint16_t PassiveHealRate = 0;
    uint16_t PassiveCriticalDamage = 0;

    ChangeByConditionParam condition[kConditions];

    int16_t AbsPhysicalImmune = 0;
    int16_t AbsMagicalImmune = 0;
    int32_t AbsEvadeRange = 0;
    uint16_t PassiveDamageReduction = 0;

    Container() = default;
    Container(const Container&) = default;
    Container& operator=(const Container&) = default;
    Container(Container&&) = default;
    Container& operator=(Container&&) = default;

    void c_Init();
    void c_MakeTotal();
    // The abnormal-state values back to their reset values (the flag byte's
    // bits 0-2 cleared, the two rates 1000, no polymorph, the rest 0).
    void c_ResetAbstateScalars();
    bool c_IsActionBlocked() const { return (AbsActionBlock & 0x07) != 0; }
    bool c_IsCastBlocked() const { return (AbsActionBlock & kCastBlockBit) != 0; }
    bool c_IsPolymorphed() const { return AbsPolymorphMob != 0xFFFF; }

    Cluster& c_Source(int source) { return cluster[source]; }
    const Cluster& c_Source(int source) const { return cluster[source]; }
    Cluster& c_Total() { return cluster[kTotal]; }
    const Cluster& c_Total() const { return cluster[kTotal]; }
    // One value by component id; 0 for an id outside the 16 clusters.
    int32_t c_Component(int id) const {
        return id >= 0 && id < kComponents ? cluster[id / kKinds].v[id % kKinds] : 0;
    }
};

} // namespace Parameter
