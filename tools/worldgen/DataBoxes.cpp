/*
 * Assembles the complete sample world and writes its tables to the data folder. It starts from
 * DataBoxWorld::Sample and passes the same object through each helper, which changes it in place,
 * so a later helper sees the rows of the earlier ones. Writing builds a fresh world each time and
 * keeps no state between calls.
 */
#include "tools/worldgen/DataBoxes.h"

#include <cstdio>

#include "tools/worldgen/BossMonsters.h"
#include "tools/worldgen/CardRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/MinimonRows.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/ItemRulesWorld.h"
#include "tools/worldgen/LuaMonster.h"
#include "tools/worldgen/GambleCoinRows.h"
#include "tools/worldgen/GatherRows.h"
#include "tools/worldgen/KQSceneWorld.h"
#include "tools/worldgen/MobTriggers.h"
#include "tools/worldgen/MonsterBrains.h"
#include "tools/worldgen/QuestSample.h"
#include "tools/worldgen/RideUseRows.h"
#include "tools/worldgen/ServantSkills.h"
#include "tools/worldgen/SkillRows.h"
#include "tools/worldgen/CostumeRows.h"
#include "tools/worldgen/SlotRows.h"
#include "tools/worldgen/TournamentCourse.h"

namespace worldgen {

DataBoxWorld SampleDataBoxWorld() {
    // Sample has to come first, since it creates the whole object and would discard rows added
    // before it.
    DataBoxWorld world = DataBoxWorld::Sample();
    AddItemRules(world);
    AddEquipItems(world);
    kqscene::MarkKQItems(world);
    AddMinimonItems(world);
    AddBrainMonsters(world);
    AddBossMonsters(world);
    AddTriggerMonsters(world);
    AddLuaMonster(world);
    AddServantMonsters(world);
    drops::AddDropMonsters(world);
    AddGatherMob(world);
    questsample::AddQuestGiver(world);
    AddSlotMachineMob(world);
    gamble::AddGambleMobs(world);
    gamble::AddGambleCoinItems(world);
    tournament::AddCourseMobs(world);
    AddTrainingMonsters(world);
    AddCostumeItems(world);
    AddCardItems(world);
    MakeRideItemsUsable(world);
    return world;
}

bool WriteDataBoxTables(const GenOptions& o) {
    // Write stops at the first table that fails, so the folder may already hold some new tables
    // when this returns false.
    if (SampleDataBoxWorld().Write(DataFolder(o))) return true;
    fprintf(stderr, "cannot write the monster, item and map tables in %s\n", DataFolder(o).c_str());
    return false;
}

} // namespace worldgen
