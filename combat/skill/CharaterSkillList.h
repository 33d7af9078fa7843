#pragma once
// A player's learned active skills: cool-time ends in server ticks, the
// empowerment word and production mastery of each, sorted by skill ID, and
// beside them the on/off entries of its toggle skills. Filled from the world
// manager's chunks at login, written back by the save fillers. Cool-time ends
// are ticks of this server run; between zones they travel as seconds left.
#include <cstdint>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
}
struct SkillDataIndex;

class CharaterSkillList {
public:
    struct Entry {
        uint16_t id = 0;
        uint32_t coolEnd = 0;  // server tick from which the skill may be used again
        uint16_t empower = 0;  // four 4-bit levels: power, SP, delay, cool
        uint32_t mastery = 0;
        uint32_t changed = 0;  // 1: goes into the next save of changed entries
    };
    struct ToggleEntry {
        uint16_t id = 0;
        uint8_t on = 0;
    };

    static constexpr int kRecordSize = 16;        // store and save record
    static constexpr int kClientRecordSize = 12;  // login list record
    static constexpr int kMaxRecords = 3000;      // a chunk of this many or more is refused
    static constexpr int kChunk = 500;            // records a filler writes per call
    static constexpr uint32_t kLongCoolSeconds = 10800;
    // Save buffer: count at 6, records from 8. Client buffer: count at 4, records from 6.
    static constexpr int kSaveCountAt = 6, kSaveRecordsAt = 8;
    static constexpr int kClientCountAt = 4, kClientRecordsAt = 6;
    // Empowerment level kinds, in their 4-bit order.
    enum EmpowerKind { kPower = 0, kSP = 1, kDelay = 2, kCool = 3 };
    static int csl_Level(uint16_t word, int kind) { return word >> (4 * kind) & 0xF; }

    CharaterSkillList();

    // One chunk of the world manager's skill record: the body from its
    // character number on ({32-bit character number, 8-bit flags, 16-bit
    // total at 5, 16-bit count at 7, count 16-byte records from 9}), n its
    // length. Records past the first chunk's total are refused.
    void csl_Store(const uint8_t* body, int n);
    // A fresh login: no entries, no toggles.
    void csl_Clear();

    const Entry* csl_FindSkill(uint16_t id) const;
    Entry* csl_FindSkill(uint16_t id);
    bool csl_IsLearn(uint16_t id) const { return csl_FindSkill(id) != nullptr; }
    int csl_Count() const { return count_; }
    const std::vector<Entry>& csl_Entries() const { return learned_; }

    void csl_Learn(uint16_t id);
    void csl_UnLearn(uint16_t id);

    // True once the server clock has reached the skill's cool-time end.
    bool csl_CoolTimeCheck(uint16_t id) const;
    void csl_SetCoolTime(uint16_t id, uint32_t coolMs, int32_t group, uint32_t groupMs, uint32_t cutMs);
    bool csl_UpdateCoolTime(uint16_t id, uint32_t tick);
    void csl_SufferingAttack_CoolTimeMinus();
    // Ignores every cool time while set (the operator's flag).
    bool csl_IgnoreCoolTime() const { return ignoreCoolTime_; }
    void csl_SetIgnoreCoolTime(bool on) { ignoreCoolTime_ = on; }

    // The skill's delay group with its delay in *groupMs; 0 for a production
    // recipe; -1 for an unknown ID.
    static int32_t csl_GetDelayGroup(uint16_t id, uint32_t* groupMs);
    // The last step of the skill's chain (the ID itself when unknown).
    static uint16_t csl_MaximumSkill(uint16_t id);

    // The chain's empowerment, each level clamped at 5.
    uint16_t csl_EmpowerStruct(uint16_t id) const;
    int csl_EmpowerSummary() const;
    void csl_EmpowerClear();
    bool csl_EmpowerAlloc(uint16_t id, uint16_t add, uint16_t remove, uint16_t* result);

    bool csl_AddMastery(OrvelObjectClass::OrvelObject& player, uint16_t id, uint32_t points);
    bool csl_PreSkillCheck(const char* name) const;

    // SP, HP and LP costs of the skill: whether the player can pay them, and
    // with take, pays them. *empower gets the chain's empowerment.
    bool csl_CheckSkillCost(OrvelObjectClass::OrvelObject& player, uint16_t id, const SkillDataIndex* skill,
                            uint16_t* empower, bool take);

    // Save records from start: count (16-bit) at offset 6, 16-byte records
    // from 8, at most maxRecords (no more than 500). Mode 1 writes only the
    // entries that changed. Answers the position where it stopped.
    int csl_FillSaveBuffer(uint8_t* buffer, int start, int mode, int maxRecords = kChunk);
    // The login list from start: count at offset 4, 12-byte records from 6,
    // at most 500; each hidden skill met lowers *count by one. Answers the
    // position where it stopped.
    int csl_FillClientBuffer(uint8_t* buffer, int start, int* count);
    static bool csl_IsHidden(uint16_t id);

    // Toggle entries.
    const std::vector<ToggleEntry>& csl_Toggles() const { return toggles_; }
    ToggleEntry* csl_FindToggle(uint16_t id);
    void csl_Toggle_Store(uint16_t id);
    void csl_Toggle_AllOff();
    bool csl_Toggle_AnyOn() const {
        for (const ToggleEntry& t : toggles_)
            if (t.on != 0) return true;
        return false;
    }

private:
    void Sort();

    std::vector<Entry> learned_;
    int count_ = 0;
    int sized_ = 0;  // the total the first chunk announced
    std::vector<ToggleEntry> toggles_;
    bool ignoreCoolTime_ = false;
};
