#pragma once
// The active skills: five tables joined skill by skill into index records
// sorted by skill ID. Loaded once at start; the operator's reload rebuilds
// the index in place. Every reader of a skill reaches it through
// sdb_FindSkill (null for an unknown ID; each caller handles that).
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "combat/SkillDataIndex.h"
#include "foundation/DataReader.h"

class SkillDataBox {
public:
    static constexpr int kSpecialSkills = 6;
    // Produce potion, scroll, stone, resolve, compound; summon mate.
    static const char* const kSpecialSkillNames[kSpecialSkills];

    // Reads the five tables and builds the index; any inconsistency stops
    // the server with its line.
    void sdb_Load();
    // The same, answering the fatal exit's text instead of stopping (null
    // when it loaded). The failure lines are written either way.
    const char* sdb_TryLoad();
    // "&reloaddata ActiveSkill": the active tables read and the index built again.
    void sdb_Reload();

    const SkillDataIndex* sdb_FindSkill(uint16_t id) const;
    // By index name through the skill-name dictionary; null (logged) when
    // the name is not an active skill's.
    const SkillDataIndex* GetSkillIndexByName(const char* name) const;
    // The walk in ID order: position starts at 0.
    bool sdb_NextIndex(int* position) const {
        ++*position;
        return *position < int(index_.size());
    }
    const SkillDataIndex* sdb_GetByIndex(int position) const {
        return position >= 0 && position < int(index_.size()) ? &index_[size_t(position)] : nullptr;
    }
    const uint16_t* sdb_GetSpecialSkill() const { return special_; }
    int sdb_Count() const { return int(index_.size()); }
    // One more than the highest skill ID of the server table.
    uint32_t sdb_IDLimit() const { return idLimit_; }

    const BinaryDataBox<ActiveSkill>& sdb_ActiveSkill() const { return activeSkill_; }
    const BinaryDataBox<ActiveSkillInfoServer>& sdb_ServerInfo() const { return serverInfo_; }

private:
    const char* Build();
    const char* ApplySpecialArgument(SkillDataIndex& skill, int32_t kind, int32_t value);
    void DataChecks() const;

    BinaryDataBox<ActiveSkill> activeSkill_;
    BinaryDataBox<ActiveSkillInfoServer> serverInfo_;
    BinaryDataBox<ActiveSkillGroup> group_;
    BinaryDataBox<ToggleSkill> toggle_;
    BinaryDataBox<AreaSkill> area_;
    std::vector<SkillDataIndex> index_;
    uint32_t idLimit_ = 0;
    uint16_t special_[kSpecialSkills] = {};
};

extern SkillDataBox g_SkillDataBox;
