#pragma once
// A mount's own skills ("MoverUseSkill" rows, by index name) with their
// cool-time end ticks. A delay group reaches only the mount's own skills.
#include <cstddef>
#include <cstdint>
#include <vector>

struct MoverUseSkill;

class MoverSkillList {
public:
    struct Entry {
        uint16_t id = 0;
        uint32_t coolEnd = 0;
    };
    static constexpr size_t kSkillName = 32;

    // One entry per row whose index name is a known active skill, in row order.
    void msl_Store(const std::vector<const MoverUseSkill*>& rows);
    void msl_SetCoolTime(uint16_t id, uint32_t coolMs, int32_t group, uint32_t groupMs);
    bool msl_UpdateCoolTime(uint16_t id, uint32_t tick);
    bool msl_CoolTimeCheck(uint16_t id) const;
    const std::vector<Entry>& msl_Entries() const { return entries_; }

private:
    Entry* Find(uint16_t id);
    const Entry* Find(uint16_t id) const;

    std::vector<Entry> entries_;
};
