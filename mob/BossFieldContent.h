#pragma once
// Boss-field content: servant buffs of bosses, abnormal states checked when
// a monster dies, automatic actions. Until it is built, loading reads and
// checks the three tables.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

namespace BossFieldContent {

class ServentBuffBossTable {
public:
    void sbbt_Load();

private:
    BinaryDataBox<StateMob> rows_;
};

class ListOfMobStateCheckAtDead {
public:
    void lomscad_Load();

private:
    BinaryDataBox<MobAbStateDropSetting> rows_;
};

class MobAutomaticActionList {
public:
    void maal_Load();

private:
    BinaryDataBox<MobAutoAction> rows_;
};

extern ServentBuffBossTable g_ServentBuffBossTable;
extern ListOfMobStateCheckAtDead g_ListOfMobStateCheckAtDead;
extern MobAutomaticActionList g_MobAutomaticActionList;

} // namespace BossFieldContent
