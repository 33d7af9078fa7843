#pragma once
// The passive skills: rows by passive ID, and the states passives set
// ("PSkillSetAbstate") linked along each passive's chain of steps. Their
// index names join the skill-name dictionary as kind 1. Loaded once at
// start after the active skills; a reload of the active skills leaves them.
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

class PassiveDataBox {
public:
    struct SetAbstateEntry {
        uint16_t id = 0xFFFF;
        const PSkillSetAbstate* row = nullptr;
        // The entry of the passive's previous step, and back from it.
        const SetAbstateEntry* prev = nullptr;
        const SetAbstateEntry* next = nullptr;
    };

    // Offsets of the passive row the box touches.
    static constexpr size_t kInxName = 2;
    static constexpr size_t kPrevStep = 70;

    // Stops the server with its line on any inconsistency.
    void pdb_Load();
    // The same, answering the fatal exit's text (null when loaded).
    const char* pdb_TryLoad();

    bool pdb_NextIndex(int* position) const {
        ++*position;
        return *position < int(passive_.dr_GetRecordCount());
    }
    const PassiveSkill* pdb_GetByIndex(int position) const {
        return position >= 0 && uint32_t(position) < passive_.dr_GetRecordCount() ? passive_.bdb_GetRow(uint32_t(position))
                                                                                  : &defaultRow_;
    }
    // The row of a passive ID; the default row (ID 0xFFFF, rates 1000) for
    // an ID without one.
    const PassiveSkill* pdb_FindPassive(uint16_t id) const {
        return id < byId_.size() && byId_[id] != nullptr ? byId_[id] : &defaultRow_;
    }
    // The first set-abstate entry of the passive; null when none.
    const SetAbstateEntry* pdb_FirstSetAbstate(uint16_t id) const;
    uint16_t pdb_PowerOfLove() const { return powerOfLove_; }
    int pdb_Count() const { return int(passive_.dr_GetRecordCount()); }

    const BinaryDataBox<PassiveSkill>& pdb_Passives() const { return passive_; }

private:
    const char* Build();

    BinaryDataBox<PassiveSkill> passive_;
    BinaryDataBox<PSkillSetAbstate> setAbstate_;
    std::vector<const PassiveSkill*> byId_;
    std::vector<SetAbstateEntry> setEntries_;
    PassiveSkill defaultRow_{};
    uint16_t powerOfLove_ = 0xFFFF;
};

extern PassiveDataBox g_PassiveDataBox;
