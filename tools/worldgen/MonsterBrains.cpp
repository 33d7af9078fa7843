#include "tools/worldgen/MonsterBrains.h"

#include "tools/worldgen/MonsterTactics.h"
#include "tools/worldgen/Stages.h"
#include "world/MobRowColumns.h"

namespace worldgen {

using namespace brains;

namespace {

// MobInfoServer: enemy-detect type, aggro range, memory (ms).
constexpr size_t kEnemyDetect = 45, kAggroRange = 62, kMemory = 64;
// MobWeapon: base speed, use rate, cool, swing and hit times (ms).
constexpr size_t kBaseSpeed = 69, kUseRate = 71, kCool = 73, kSwing = 75, kHit = 77;

void Weapon(DataBoxWorld& w, uint16_t id, const char* mob, const char* skill, uint16_t useRate) {
    w.mobWeapon.push_back(DataBoxWorld::Weapon(id, mob, skill, "-"));
    MobWeapon& r = w.mobWeapon.back();
    SetU16(r, kUseRate, useRate);
    SetU16(r, kBaseSpeed, 1500);
    SetU16(r, kSwing, 1500);  // 15 ticks a swing
    SetU16(r, kHit, 500);     // the hit 5 ticks after its start
    SetU16(r, kCool, 0);
}

void Mob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t detect, uint16_t sight, uint32_t hp,
         uint8_t level = 5) {
    w.AddMob({id, name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
    MobInfo& info = w.mobInfo.back();
    SetU32(info, MobInfoColumn::kMaxHP, hp);
    SetU8(info, MobInfoColumn::kLevel, level);
    SetU16(info, MobInfoColumn::kSize, 1000);
    MobInfoServer& s = w.mobInfoServer.back();
    SetU16(s, MobInfoServerColumn::kSight, sight);
    SetU32(s, kEnemyDetect, detect);
    SetU16(s, kAggroRange, 2000);
    SetU32(s, kMemory, 30000);
}

} // namespace

void AddBrainMonsters(DataBoxWorld& w) {
    Mob(w, kHornet, "Hornet", 1, kHornetSight, kHornetHP, 50);  // no sample character is 10 levels above
    Weapon(w, kHornet, "Hornet", "-", 1000);
    Weapon(w, kHornet, "Hornet", "FighterStrike01", 300);
    Weapon(w, kHornet, "Hornet", "MageFireBolt", 200);
    Mob(w, kDeer, "Deer", 0, 400, 80);
    Weapon(w, kDeer, "Deer", "-", 1000);
    Weapon(w, kDeer, "Deer", "FighterStrike01", 500);
    Mob(w, kMayfly, "Mayfly", 0, 0, 10);
    Weapon(w, kMayfly, "Mayfly", "-", 1000);
    MobLifeTime life = DataBoxWorld::Named<MobLifeTime>(MobLifeTimeField::kMobName, MobLifeTimeField::kMobNameWidth,
                                                        "Mayfly");
    SetU16(life, MobLifeTimeField::kLifeTime, kMayflyLifeSeconds);
    w.mobLifeTime.push_back(life);
    AddTacticMonsters(w);
}

void AddBrainRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files) {
        if (f.map != kMap) continue;
        const int values[12] = {5, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0};
        auto row = [&](const char* group, const char* mob) {
            RegenMobRow r{group, mob, 1, 0, {}};
            for (int i = 0; i < 12; ++i) r.values[i] = values[i];
            return r;
        };
        f.groups.push_back({"RouNHornet", 'N', kHornetX, kHornetY, 0, 0, 1});
        f.groups.push_back({"RouNDeer", 'N', kDeerX, kDeerY, 0, 0, 1});
        f.groups.push_back({"RouNMayfly", 'N', kMayflyX, kMayflyY, 0, 0, 1});
        f.mobs.push_back(row("RouNHornet", "Hornet"));
        f.mobs.push_back(row("RouNDeer", "Deer"));
        f.mobs.push_back(row("RouNMayfly", "Mayfly"));
    }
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
    hornetRules.records = {{"NextSkill", "0", "FighterStrike01", "MageFireBolt"},
                           {"OutOfRange", "0", "MageFireBolt", "-"},
                           {"HPLow", "300", "FighterStrike01", "MageFireBolt"},
                           {"TargetState", "StaSlow", "-", "FighterStrike01"},
                           {"HPLow_ChangeOrder", "200", "2", "MageFireBolt"}};
    TextTable deerSteps{"AttSeq", {"dwrd", "string[33]"}, {"Order", "Attack"},
                        {{"0", "-"}, {"1", "-"}, {"2", "FighterStrike01"}}};
    TextTable deerRules = changeColumns;
    const std::filesystem::path folder = data / "MobAttackSequence";
    return WriteTextFile(folder / "Hornet.txt", TextDocument("The hornet's attacks", {hornetSteps, hornetRules})) &&
           WriteTextFile(folder / "Deer.txt", TextDocument("The deer's attacks", {deerSteps, deerRules}));
}

} // namespace worldgen
