#pragma once
// The active skills. Until the skill data is built, loading reads and checks
// the five active-skill tables.
#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

class SkillDataBox {
public:
    // "ActiveSkill", "ActiveSkillInfoServer", "ActiveSkillGroup",
    // "ToggleSkill", "AreaSkill"; a table that does not load stops the server.
    void sdb_Load();

    const BinaryDataBox<ActiveSkill>& sdb_ActiveSkill() const { return activeSkill_; }
    const BinaryDataBox<ActiveSkillInfoServer>& sdb_ServerInfo() const { return serverInfo_; }

private:
    BinaryDataBox<ActiveSkill> activeSkill_;
    BinaryDataBox<ActiveSkillInfoServer> serverInfo_;
    BinaryDataBox<ActiveSkillGroup> group_;
    BinaryDataBox<ToggleSkill> toggle_;
    BinaryDataBox<AreaSkill> area_;
};

extern SkillDataBox g_SkillDataBox;
