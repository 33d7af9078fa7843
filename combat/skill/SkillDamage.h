#pragma once
// What one blast did to its targets: the process-wide result buffer (one
// result per target, at most 64), the 14-byte skill damage record that
// applies a result's HP change to its target, and the sender that gathers
// the records and sends them in one 9/82 when the blast is done.
#include <cstdint>
#include <vector>

#include "world/OrvelObject.h"

namespace skillblast {

using Object = OrvelObjectClass::OrvelObject;
struct BlastEntry;

// One target's result as the blast computes it.
struct SkillResult {
    Object* target = nullptr;  // none: the result is empty and not sent
    uint32_t hpAfter = 0;
    uint8_t damage = 0, costumeWeapon = 0, costumeShield = 0, critical = 0, missed = 0, shielded = 0;
    uint8_t heal = 0, stateSet = 0, resisted = 0, immune = 0;
    int32_t value = 0;
    void ClearFlags() {
        damage = costumeWeapon = costumeShield = critical = missed = shielded = 0;
        heal = stateSet = resisted = immune = 0;
    }
};

// The result buffer. It is emptied at the start of every applied blast, so
// each blast reaches up to 64 targets of its own.
struct SkillResultBuffer {
    static constexpr uint32_t kSize = 64;
    uint32_t count = 0;
    SkillResult records[kSize];
    void Reset() { count = 0; }
    bool Full() const { return count >= kSize; }
    SkillResult& Current() { return records[count < kSize ? count : kSize - 1]; }
};
extern SkillResultBuffer g_SkillResultBuffer;

#pragma pack(push, 1)
struct SkillDamageRecord {
    enum : uint8_t {
        kDamage = 0x01, kCritical = 0x02, kMissed = 0x04, kShielded = 0x08, kHeal = 0x10, kStateSet = 0x20,
        kResisted = 0x40, kCostumeWeapon = 0x80,
    };
    enum : uint8_t { kKilled = 0x01, kImmune = 0x02, kCostumeShield = 0x04 };
    uint16_t handle = 0;
    uint8_t flags = 0;
    uint8_t flags2 = 0;
    uint32_t value = 0;
    uint32_t hp = 0;
    uint16_t sequence = 0;
};
#pragma pack(pop)
static_assert(sizeof(SkillDamageRecord) == 14);

// The damage sender: one list of records per blast.
struct SkillDamageSender {
    // The targets the blast reached, with the entry's rate as they were
    // reached (kept for the benchmark and the tests of the target walk).
    struct Reached {
        uint16_t handle;
        int32_t damageRate;
    };
    std::vector<Reached> targets;
    std::vector<SkillDamageRecord> records;

    void sds_Initialize() {
        targets.clear();
        records.clear();
    }
    // Applies the result to its target (damage, death or heal) and appends
    // its record; nothing for a result without target.
    void sds_TemplateStore(Object& caster, SkillResult& r, int32_t aggro, int32_t hateRate, uint32_t casterHeal,
                           uint32_t killHeal);
    // 9/82 {serial, caster handle, n, n records} to the players in sight of
    // the caster; then the operator's ignore-cool-time flag clears the
    // caster's cool time of the skill.
    void sds_Finish(const BlastEntry& e, Object* caster);
};
extern SkillDamageSender g_SkillDamageSender;

// The buffer holds exactly one record: the target missed.
void smo_ClearSkillResultBuffer_Miss(Object& target);
// The caster's class step after a blast, warp or charge (the mage line stops
// its running normal attack).
void smo_SkillResultPacket(Object& caster);
// A player's observers may take part of the damage; others keep it all.
int32_t sp_AbsorbDamage(Object& target, int32_t damage);
// Heals the object by amount, up to its maximum (players through their heal
// factor); answers the HP gained.
uint32_t HealObject(Object& o, uint32_t amount);
uint32_t MaxHPOf(Object& o);

} // namespace skillblast
