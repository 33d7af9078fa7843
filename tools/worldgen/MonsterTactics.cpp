/*
 * Adds a boar and two jackals to the monster tables and their groups to one map's regeneration
 * file. TacticsMob makes the part they share and hands back the server row, on which
 * AddTacticMonsters then sets the chase, return and rescue columns. The index names link the rows
 * to the groups.
 */
#include "tools/worldgen/MonsterTactics.h"

#include "mob/MobAction.h"
#include "tools/worldgen/SampleMobs.h"
#include "world/MobRowColumns.h"

namespace worldgen {

using namespace tactics;

namespace {

// MobInfoServer: rescue group, help range (called on damage), rescue range
// and count (called at low HP).
constexpr size_t kGroupColumn = 90, kHelpColumn = 95, kRescueRangeColumn = 99, kRescueCountColumn = 103;

// The boar's walk and run speeds go to every monster made here, so changing kBoarRun changes the
// jackals too.
MobInfoServer& TacticsMob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t detect, uint16_t sight, uint32_t hp) {
    MobInfoServer& s = AddSampleMob(w, id, name, detect, sight, hp, 50);  // no sample character is 10 levels above
    MobInfo& info = w.mobInfo.back();
    SetU16(info, MobInfoColumn::kWalkSpeed, kBoarWalk);
    SetU16(info, MobInfoColumn::kRunSpeed, kBoarRun);
    AddSampleWeapon(w, id, name, "-", 1000);
    return s;
}

} // namespace

void AddTacticMonsters(DataBoxWorld& w) {
    MobInfoServer& boar = TacticsMob(w, kBoar, "Boar", 1, kBoarSight, 5000);
    SetU32(boar, mob::ActionColumn::kChaseRange, kBoarChaseRange);
    SetU8(boar, mob::ActionColumn::kReturnHome, 1);
    SetU16(boar, mob::ActionColumn::kReturnStand, 2000);
    SetU16(boar, mob::ActionColumn::kRunDistance, 100);
    for (auto [id, name] : {std::pair{kJackal, "Jackal"}, std::pair{kJackalMate, "JackalMate"}}) {
        MobInfoServer& s = TacticsMob(w, id, name, 0, 400, kJackalHP);
        SetU32(s, mob::ActionColumn::kChaseRange, 1500);
        SetU8(s, mob::ActionColumn::kReturnHome, 1);
        SetU16(s, mob::ActionColumn::kRunDistance, 100);
        // Both jackals carry group 7 and stand 200 apart (x 7300 and 7500), well inside the help
        // range of 600, so either can call the other.
        SetU32(s, kGroupColumn, tactics::kRescueGroup);
        SetU32(s, kHelpColumn, tactics::kHelpRange);
        SetU32(s, kRescueRangeColumn, tactics::kHelpRange);
        // SetU32 at 99 fills bytes 99 to 102, so the count at 103 starts right behind it; moving a
        // column means checking these widths.
        SetU8(s, kRescueCountColumn, 2);
    }
}

void AddTacticRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files) {
        if (f.map != tactics::kMap) continue;
        AddSingleRegen(f, "RouNBoar", "Boar", kBoarX, kBoarY);
        AddSingleRegen(f, "RouNJackal", "Jackal", kJackalX, kJackalY);
        AddSingleRegen(f, "RouNJackalMate", "JackalMate", kJackalMateX, kJackalMateY);
    }
}

} // namespace worldgen
