#pragma once
// The per-skill index record: the skill's rows joined, its rules of
// engagement, its special arguments and its area entries. Built by
// SkillDataBox::sdb_Load; every reader of a skill's data goes through it.
// Columns are read by offset from the packed rows.
#include <cstdint>
#include <cstring>
#include <vector>

#include "combat/CombatTableRows.h"

class RulesOfEngagement;
class BmpDataInfo;

struct SkillDataIndex {
    static constexpr int kSpecialKinds = 74; // kinds 1..73
    static constexpr uint16_t kNoAbstate = 792;

    struct SpecialArg {
        uint8_t set = 0;
        int32_t value = 0;
    };
    struct AbStateSlot {
        uint32_t index = kNoAbstate;
        int32_t arg1 = 0;
        int32_t arg2 = 0;
    };
    struct AreaEntry {
        uint8_t areaKey = 0;
        char bitmapName[32] = {};
        int32_t value = 0;
        uint8_t flag = 0;
        // The bitmap's descriptor as it stood at load.
        int32_t centerRow = 0, centerColumn = 0, radius = 0, rows = 0, columns = 0;
        const BmpDataInfo* bitmap = nullptr;
    };

    const ActiveSkillInfoServer* ServerInfo = nullptr;
    const ActiveSkill* SkillInfo = nullptr;
    std::vector<const ActiveSkillGroup*> GroupRows;
    std::vector<const ToggleSkill*> ToggleRows;
    std::vector<AreaEntry> AreaEntries;
    const SkillDataIndex* PrevStep = nullptr;
    const SkillDataIndex* NextStep = nullptr;
    AbStateSlot AbStates[4];
    const RulesOfEngagement* Engagement = nullptr;
    int32_t ReachRange = 0;
    SpecialArg SpecialArgs[kSpecialKinds];

    // --- columns of the ActiveSkill row ---
    static constexpr size_t kID = 0;            // 16-bit
    static constexpr size_t kInxName = 2;       // 32 characters
    static constexpr size_t kName = 34;         // display name up to Step
    static constexpr size_t kNameWidth = 68;
    static constexpr size_t kStep = 102;
    static constexpr size_t kWeaponKind = 110;
    static constexpr size_t kDemandSk = 114;    // 32 characters
    static constexpr size_t kSP = 160;
    static constexpr size_t kSPRate = 164;
    static constexpr size_t kHP = 168;
    static constexpr size_t kHPRate = 172;
    static constexpr size_t kLP = 176;
    static constexpr size_t kRange = 180;
    static constexpr size_t kTargetType = 184;
    static constexpr size_t kAreaTarget = 188;
    static constexpr size_t kInstant = 192;     // byte
    static constexpr size_t kAreaKind = 195;    // 16-bit
    static constexpr size_t kAreaAngle = 197;   // 16-bit
    static constexpr size_t kTargetMode = 199;
    static constexpr size_t kCastTime = 203;
    static constexpr size_t kCoolTime = 207;
    static constexpr size_t kDlyGroupNum = 211;
    static constexpr size_t kDlyTime = 215;
    static constexpr size_t kAreaWidth = 259;
    static constexpr size_t kTargetCount = 263;
    static constexpr size_t kUsableClass = 267;
    static constexpr size_t kAbState = 271;     // 4 x {32 characters, arg1, arg2}
    static constexpr size_t kAbStateStride = 40;
    static constexpr size_t kEmpowPower = 447;  // 5 x 32-bit each
    static constexpr size_t kEmpowSP = 467;
    static constexpr size_t kEmpowDelay = 487;
    static constexpr size_t kEmpowCool = 507;
    static constexpr size_t kSkillKind = 527;
    static constexpr size_t kSpecialArg = 531;  // 5 x {kind, value}
    static constexpr size_t kSoulCount = 668;   // byte
    static constexpr size_t kMultiHitType = 669; // 16-bit
    // --- columns of the server row ---
    static constexpr size_t kDamageFlag = 34;      // byte
    static constexpr size_t kPhysicalHitRate = 35; // unsigned 32-bit
    static constexpr size_t kMagicalHitRate = 39;  // unsigned 32-bit
    static constexpr size_t kEngagement = 58;      // 32-bit
    static constexpr size_t kResumeSwing = 71;     // byte
    static constexpr size_t kKeepSwing = 72;       // byte
    static constexpr size_t kSwingDelay = 73;      // 16-bit ms
    static constexpr size_t kSoulGain = 77;        // byte
    // --- the group row ---
    static constexpr size_t kGroupId = 32;         // 32-bit

    template <class T, class Row>
    static T sdi_Read(const Row* row, size_t offset) {
        T v{};
        if (row != nullptr && offset + sizeof(T) <= sizeof(row->raw)) std::memcpy(&v, row->raw + offset, sizeof(T));
        return v;
    }
    uint16_t sdi_ID() const { return sdi_Read<uint16_t>(SkillInfo, kID); }
    // The 32-character index name (not terminated when it fills its field).
    const char* sdi_InxName() const {
        return SkillInfo ? reinterpret_cast<const char*>(SkillInfo->raw + kInxName) : "";
    }
    uint8_t sdi_DamageFlag() const { return sdi_Read<uint8_t>(ServerInfo, kDamageFlag); }
    uint32_t sdi_PhysicalHitRate() const { return sdi_Read<uint32_t>(ServerInfo, kPhysicalHitRate); }
    uint32_t sdi_MagicalHitRate() const { return sdi_Read<uint32_t>(ServerInfo, kMagicalHitRate); }
    int32_t sdi_Range() const { return sdi_Read<int32_t>(SkillInfo, kRange); }
    int32_t sdi_TargetType() const { return sdi_Read<int32_t>(SkillInfo, kTargetType); }
    uint32_t sdi_SP() const { return sdi_Read<uint32_t>(SkillInfo, kSP); }
    uint32_t sdi_SPRate() const { return sdi_Read<uint32_t>(SkillInfo, kSPRate); }
    uint32_t sdi_HP() const { return sdi_Read<uint32_t>(SkillInfo, kHP); }
    uint32_t sdi_HPRate() const { return sdi_Read<uint32_t>(SkillInfo, kHPRate); }
    uint32_t sdi_LP() const { return sdi_Read<uint32_t>(SkillInfo, kLP); }
    uint32_t sdi_CastTime() const { return sdi_Read<uint32_t>(SkillInfo, kCastTime); }
    uint32_t sdi_CoolTime() const { return sdi_Read<uint32_t>(SkillInfo, kCoolTime); }
    int32_t sdi_DlyGroupNum() const { return sdi_Read<int32_t>(SkillInfo, kDlyGroupNum); }
    uint32_t sdi_DlyTime() const { return sdi_Read<uint32_t>(SkillInfo, kDlyTime); }
    int32_t sdi_SkillKind() const { return sdi_Read<int32_t>(SkillInfo, kSkillKind); }
    // Level 1-5 of an empowerment column (kEmpowPower ...); 0 at level 0.
    int32_t sdi_Empow(size_t column, int level) const {
        return level >= 1 && level <= 5 ? sdi_Read<int32_t>(SkillInfo, column + size_t(level - 1) * 4) : 0;
    }
    bool sdi_IsToggle() const { return !ToggleRows.empty(); }
    bool sdi_HasSpecial(int kind) const { return kind > 0 && kind < kSpecialKinds && SpecialArgs[kind].set != 0; }
    int32_t sdi_SpecialValue(int kind) const {
        return kind > 0 && kind < kSpecialKinds ? SpecialArgs[kind].value : 0;
    }
};
