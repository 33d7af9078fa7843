#include "tools/worldgen/MonsterTactics.h"

#include "mob/MobAction.h"
#include "world/MobRowColumns.h"

namespace worldgen {

using namespace tactics;

namespace {

// MobInfoServer: enemy-detect type, aggro range, memory (ms), rescue group,
// help range (called on damage), rescue range and count (called at low HP).
constexpr size_t kEnemyDetect = 45, kAggroRange = 62, kMemory = 64;
constexpr size_t kGroupColumn = 90, kHelpColumn = 95, kRescueRangeColumn = 99, kRescueCountColumn = 103;
// MobWeapon: base speed, use rate, cool, swing and hit times (ms).
constexpr size_t kBaseSpeed = 69, kUseRate = 71, kCool = 73, kSwing = 75, kHit = 77;

MobInfoServer& Mob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t detect, uint16_t sight, uint32_t hp) {
    w.AddMob({id, name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
    MobInfo& info = w.mobInfo.back();
    SetU32(info, MobInfoColumn::kMaxHP, hp);
    SetU8(info, MobInfoColumn::kLevel, 50);  // no sample character is 10 levels above
    SetU16(info, MobInfoColumn::kSize, 1000);
    SetU16(info, MobInfoColumn::kWalkSpeed, kBoarWalk);
    SetU16(info, MobInfoColumn::kRunSpeed, kBoarRun);
    MobInfoServer& s = w.mobInfoServer.back();
    SetU16(s, MobInfoServerColumn::kSight, sight);
    SetU32(s, kEnemyDetect, detect);
    SetU16(s, kAggroRange, 2000);
    SetU32(s, kMemory, 30000);
    w.mobWeapon.push_back(DataBoxWorld::Weapon(id, name, "-", "-"));
    MobWeapon& r = w.mobWeapon.back();
    SetU16(r, kUseRate, 1000);
    SetU16(r, kBaseSpeed, 1500);
    SetU16(r, kSwing, 1500);  // 15 ticks a swing
    SetU16(r, kHit, 500);     // the hit 5 ticks after its start
    SetU16(r, kCool, 0);
    return w.mobInfoServer.back();
}

} // namespace

void AddTacticMonsters(DataBoxWorld& w) {
    MobInfoServer& boar = Mob(w, kBoar, "Boar", 1, kBoarSight, 5000);
    SetU32(boar, mob::ActionColumn::kChaseRange, kBoarChaseRange);
    SetU8(boar, mob::ActionColumn::kReturnHome, 1);
    SetU16(boar, mob::ActionColumn::kReturnStand, 2000);
    SetU16(boar, mob::ActionColumn::kRunDistance, 100);
    for (auto [id, name] : {std::pair{kJackal, "Jackal"}, std::pair{kJackalMate, "JackalMate"}}) {
        MobInfoServer& s = Mob(w, id, name, 0, 400, kJackalHP);
        SetU32(s, mob::ActionColumn::kChaseRange, 1500);
        SetU8(s, mob::ActionColumn::kReturnHome, 1);
        SetU16(s, mob::ActionColumn::kRunDistance, 100);
        SetU32(s, kGroupColumn, tactics::kRescueGroup);
        SetU32(s, kHelpColumn, tactics::kHelpRange);
        SetU32(s, kRescueRangeColumn, tactics::kHelpRange);
        SetU8(s, kRescueCountColumn, 2);
    }
}

void AddTacticRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files) {
        if (f.map != kMap) continue;
        const int values[12] = {5, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0};
        auto row = [&](const char* group, const char* mob) {
            RegenMobRow r{group, mob, 1, 0, {}};
            for (int i = 0; i < 12; ++i) r.values[i] = values[i];
            return r;
        };
        f.groups.push_back({"RouNBoar", 'N', kBoarX, kBoarY, 0, 0, 1});
        f.groups.push_back({"RouNJackal", 'N', kJackalX, kJackalY, 0, 0, 1});
        f.groups.push_back({"RouNJackalMate", 'N', kJackalMateX, kJackalMateY, 0, 0, 1});
        f.mobs.push_back(row("RouNBoar", "Boar"));
        f.mobs.push_back(row("RouNJackal", "Jackal"));
        f.mobs.push_back(row("RouNJackalMate", "JackalMate"));
    }
}

} // namespace worldgen
