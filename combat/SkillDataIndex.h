#pragma once
// The per-skill index record: the skill's rows joined, and what its hits
// use. Filled by the skill table's load; the fields the rules of engagement
// read are here, the rest join them as the skill road is built.
#include <cstdint>
#include <cstring>
#include <vector>

#include "combat/CombatTableRows.h"

class RulesOfEngagement;

struct SkillDataIndex {
    static constexpr int kSpecialKinds = 74; // kinds 1..73

    struct SpecialArg {
        uint8_t set = 0;
        int32_t value = 0;
    };

    const ActiveSkillInfoServer* ServerInfo = nullptr;
    const ActiveSkill* SkillInfo = nullptr;
    std::vector<const ActiveSkillGroup*> GroupRows;
    const RulesOfEngagement* Engagement = nullptr;
    SpecialArg SpecialArgs[kSpecialKinds];

    // Column offsets of the two rows as far as the hits read them.
    static constexpr size_t kDamageFlag = 34;      // server row, byte
    static constexpr size_t kPhysicalHitRate = 35; // server row, unsigned 32-bit
    static constexpr size_t kMagicalHitRate = 39;  // server row, unsigned 32-bit
    static constexpr size_t kEngagement = 58;      // server row, 32-bit
    static constexpr size_t kRange = 180;          // info row, 32-bit
    static constexpr size_t kTargetType = 184;     // info row, 32-bit
    static constexpr size_t kGroupId = 32;         // group row, 32-bit

    template <class T, class Row>
    static T sdi_Read(const Row* row, size_t offset) {
        T v{};
        if (row != nullptr && offset + sizeof(T) <= sizeof(row->raw)) std::memcpy(&v, row->raw + offset, sizeof(T));
        return v;
    }
    uint8_t sdi_DamageFlag() const { return sdi_Read<uint8_t>(ServerInfo, kDamageFlag); }
    uint32_t sdi_PhysicalHitRate() const { return sdi_Read<uint32_t>(ServerInfo, kPhysicalHitRate); }
    uint32_t sdi_MagicalHitRate() const { return sdi_Read<uint32_t>(ServerInfo, kMagicalHitRate); }
    int32_t sdi_Range() const { return sdi_Read<int32_t>(SkillInfo, kRange); }
    int32_t sdi_TargetType() const { return sdi_Read<int32_t>(SkillInfo, kTargetType); }
    int32_t sdi_SpecialValue(int kind) const {
        return kind > 0 && kind < kSpecialKinds ? SpecialArgs[kind].value : 0;
    }
};
