/*
 * Appends three monsters to the world's tables, puts a group for each on the map brains::kMap, and
 * writes attack sequence text files for the hornet and the deer. Rows, groups and files are tied
 * together by the index names, so a renamed monster must be renamed in every one of these steps.
 * AddBrainMonsters and AddBrainRegen each end by calling their tactics counterpart, so a caller
 * that also calls those directly adds the boar and the jackals twice.
 */
#include "tools/worldgen/MonsterBrains.h"

#include "mob/MobAction.h"
#include "tools/worldgen/MonsterTactics.h"
#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/Stages.h"
#include "world/MobRowColumns.h"

namespace worldgen {

using namespace brains;

void AddBrainMonsters(DataBoxWorld& w) {
    // Everything done through hornet or mobInfo.back() belongs before the next AddSampleMob call,
    // after which back() is the deer's row.
    MobInfoServer& hornet = AddSampleMob(w, kHornet, "Hornet", 1, kHornetSight, kHornetHP, 50);  // no sample character is 10 levels above
    // It flies after what it spots (its strike reaches 30), within 1,200 of
    // where the chase began, and flies home after.
    SetU16(w.mobInfo.back(), MobInfoColumn::kWalkSpeed, kHornetWalk);
    SetU16(w.mobInfo.back(), MobInfoColumn::kRunSpeed, kHornetRun);
    SetU32(hornet, mob::ActionColumn::kChaseRange, kHornetChaseRange);
    SetU8(hornet, mob::ActionColumn::kReturnHome, 1);
    SetU16(hornet, mob::ActionColumn::kRunDistance, 200);
    AddSampleWeapon(w, kHornet, "Hornet", "-", 1000);
    AddSampleWeapon(w, kHornet, "Hornet", "FighterStrike01", 300);
    AddSampleWeapon(w, kHornet, "Hornet", "MageFireBolt", 200);
    AddSampleMob(w, kDeer, "Deer", 0, 400, 80, 5);
    AddSampleWeapon(w, kDeer, "Deer", "-", 1000);
    AddSampleWeapon(w, kDeer, "Deer", "FighterStrike01", 500);
    AddSampleMob(w, kMayfly, "Mayfly", 0, 0, 10, 5);
    AddSampleWeapon(w, kMayfly, "Mayfly", "-", 1000);
    // The lifetime row is keyed by the index name, not the id, so the text must equal the name
    // given to AddSampleMob.
    MobLifeTime life = DataBoxWorld::Named<MobLifeTime>(MobLifeTimeField::kMobName, MobLifeTimeField::kMobNameWidth,
                                                        "Mayfly");
    SetU16(life, MobLifeTimeField::kLifeTime, kMayflyLifeSeconds);
    w.mobLifeTime.push_back(life);
    AddTacticMonsters(w);
}

void AddBrainRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files) {
        if (f.map != brains::kMap) continue;
        AddSingleRegen(f, "RouNHornet", "Hornet", kHornetX, kHornetY);
        AddSingleRegen(f, "RouNDeer", "Deer", kDeerX, kDeerY);
        AddSingleRegen(f, "RouNMayfly", "Mayfly", kMayflyX, kMayflyY);
    }
    // Outside the loop because it walks the files itself; inside, its groups would be added again
    // for each further matching file.
    AddTacticRegen(files);
}

bool WriteAttackSequences(const std::filesystem::path& data) {
    const TextTable changeColumns{"SkillChange",
                                  {"string[21]", "string[21]", "string[33]", "string[33]"},
                                  {"Condition", "Parameter", "First", "Second"},
                                  {}};
    // The hornet swings, strikes, swings, bolts, and from then on repeats
    // from the strike; a strike reserves the bolt, a bolt out of range
    // becomes a swing, a strike at low HP becomes a bolt.
    TextTable hornetSteps{"AttSeq", {"dwrd", "string[33]"}, {"Order", "Attack"},
                          {{"0", "*RepeatStart"}, {"1", "FighterStrike01"}, {"2", "-"}, {"3", "MageFireBolt"}}};
    TextTable hornetRules = changeColumns;
    // In the TargetState rule a swing becomes a strike while the target is in StaSlow. The
    // HPLow_ChangeOrder rule holds a number in First, where the other rules name an attack.
    hornetRules.records = {{"NextSkill", "0", "FighterStrike01", "MageFireBolt"},
                           {"OutOfRange", "0", "MageFireBolt", "-"},
                           {"HPLow", "300", "FighterStrike01", "MageFireBolt"},
                           {"TargetState", "StaSlow", "-", "FighterStrike01"},
                           {"HPLow_ChangeOrder", "200", "2", "MageFireBolt"}};
    TextTable deerSteps{"AttSeq", {"dwrd", "string[33]"}, {"Order", "Attack"},
                        {{"0", "-"}, {"1", "-"}, {"2", "FighterStrike01"}}};
    // Left without records: the deer's document gets the SkillChange columns but no rule.
    TextTable deerRules = changeColumns;
    const std::filesystem::path folder = data / "MobAttackSequence";
    // If Hornet.txt fails, Deer.txt is not attempted.
    return WriteTextFile(folder / "Hornet.txt", TextDocument("The hornet's attacks", {hornetSteps, hornetRules})) &&
           WriteTextFile(folder / "Deer.txt", TextDocument("The deer's attacks", {deerSteps, deerRules}));
}

} // namespace worldgen
