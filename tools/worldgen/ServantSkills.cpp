/*
 * Builds the rows for the sample's summoning and polymorph: cast skills, the monsters they bring,
 * and the text tables that join the two. The joins go by name, so a skill or monster name must be
 * spelled alike in the cast rows, the monster rows and the table records. The numeric ids come
 * from the servants namespace and must not clash with other sample rows.
 */
#include "tools/worldgen/ServantSkills.h"

#include <algorithm>
#include <cstring>

#include "combat/SkillDataIndex.h"
#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/SkillTables.h"
#include "world/MobRowColumns.h"

namespace worldgen {

namespace {

using namespace servants;

// Servants are level 30 fight-back monsters. One without a skill passes "-" and still gets a
// weapon row.
void ServantMob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp, const char* skill) {
    AddFightBackMob(w, id, name, hp, 30, skill);
}

} // namespace

void AppendServantSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // Cast at a target, blast 300 ms after the cast; hit rates 1000.
    const skillrows::CastRow kSamples[] = {
        {kCallGuards, "MageCallGuards", 1, 0, 0, 0, 360, 2, 0, 0, 0, 1, 1, {}, 1000},
        {kCallBomb, "MageCallBomb", 1, 0, 0, 0, 360, 2, 0, 0, 0, 1, 1, {}, 1000},
        {kBombBlast, "ServantBombBlast", 1, 0, 5, 300, 360, 2, 0, 0, 0, 1, 1, {}, 1000},
        {kBeastForm, "MageBeastForm", 1, 0, 0, 0, 360, 2, 0, 0, 0, 1, 1, {}, 1000},
    };
    // One sample feeds both vectors, which keeps the client and server rows of a skill in step.
    for (const skillrows::CastRow& s : kSamples) skillrows::AppendCastRow(s, info, server);
}

void AddServantMonsters(DataBoxWorld& w) {
    ServantMob(w, kGuard, "SummonGuard", 300, "-");
    // The same blast is named again as ExplosionSkill in the breed table, so rename it in both
    // places and in the cast row.
    ServantMob(w, kBomb, "SummonBomb", 100, "ServantBombBlast");
    ServantMob(w, kBeast, "FormBeast", 500, "-");
}

TextTable ServantBreedTable() {
    // Types, column names and the cells of each record are matched by position: 19 of each here. A
    // new column needs an entry in all of them.
    TextTable t{"SkillBreedMob",
                {"byte", "string[32]", "string[32]", "byte", "string[20]", "string[20]", "word", "string[20]", "dwrd",
                 "string[32]", "string[20]", "dwrd", "word", "word", "string[32]", "string[20]", "string[20]",
                 "string[20]", "byte"},
                {"No", "Skill", "Mob", "Count", "AI", "RegenLoc", "Distance", "Shot", "Value", "AbState", "Trigger",
                 "Range", "Interval", "Explosions", "ExplosionSkill", "ExplosionLoc", "Dead", "MultiTarget", "Check"},
                {}};
    // Interval and Explosions are 0 and the explosion skill is "-", so the guards never blast;
    // Count and Distance put four of them at 100 from the caster.
    t.records.push_back({"1", "MageCallGuards", "SummonGuard", std::to_string(kGuardCount), "Root", "Caster",
                         std::to_string(kGuardDistance), "-", "0", "-", "-", "0", "0", "0", "-", "-", "-", "-", "1"});
    // Armed at once: one blast 500 ms after the call, then it vanishes.
    t.records.push_back({"2", "MageCallBomb", "SummonBomb", "1", "Root", "Caster", "0", "-", "0", "-", "Always", "0",
                         "500", "1", "ServantBombBlast", "MyLoc", "-", "-", "2"});
    return t;
}

TextTable ServantPolymorphTable() {
    TextTable t{"Polymorph",
                {"byte", "string[32]", "string[32]", "byte", "byte", "byte"},
                {"No", "Skill", "Mob", "Flag1", "Flag2", "Check"},
                {}};
    t.records.push_back({"1", "MageBeastForm", "FormBeast", "0", "0", "1"});
    return t;
}

TextTable ServantExpandTable() {
    // Rate counts in thousandths: 1500 turns a hit of 200 into 300.
    TextTable t{"ExpandSkill",
                {"byte", "string[32]", "string[32]", "word", "string[32]", "word", "byte"},
                {"No", "Skill", "Condition", "Rate", "AbState", "Critical", "Check"},
                {}};
    // Both steps of the fighter's strike hit a slowed target half again as hard.
    t.records.push_back({"1", "FighterStrike", "Slow", "1500", "-", "20", "1"});
    return t;
}

} // namespace worldgen
