#pragma once
// The passive skills. Until they are built, loading reads and checks their
// two tables.
#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

class PassiveDataBox {
public:
    // "PassiveSkill" and "PSkillSetAbstate"; a table that does not load stops
    // the server.
    void pdb_Load();
    const BinaryDataBox<PassiveSkill>& pdb_Passives() const { return passive_; }

private:
    BinaryDataBox<PassiveSkill> passive_;
    BinaryDataBox<PSkillSetAbstate> setAbstate_;
};

extern PassiveDataBox g_PassiveDataBox;
