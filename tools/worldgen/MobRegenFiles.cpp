/*
 * Describes which monsters live where on the sample maps and writes one text file per map.
 * SampleRegenFiles collects the small maps first, by its own rows and by the Add functions, then
 * counts them and gives what is left of the pool to the large field. RegenFileText turns one entry
 * into a document of two tables, joined by the group name, and WriteMobRegenFiles saves them all.
 * The flag for the large field has to be set before the list is built, since it is read at that
 * moment.
 */
#include "tools/worldgen/MobRegenFiles.h"
#include "tools/worldgen/WideField.h"

#include "tools/worldgen/MonsterAux.h"
#include "tools/worldgen/BossMonsters.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/LuaMonster.h"
#include "tools/worldgen/GatherRows.h"
#include "tools/worldgen/MobTriggers.h"
#include "tools/worldgen/MonsterBrains.h"
#include "tools/worldgen/Stages.h"
#include "tools/worldgen/SkillRows.h"
#include "tools/worldgen/WholeGameRows.h"

namespace worldgen {

namespace {

// The total over all maps together, not a limit for each map.
constexpr int kMobPool = 8000;
constexpr int kPerGroup = 64;

// Quick respawns for the sample maps: 3 s, between 2 and 10 s, a short
// life adds a second; the first placing at once.
RegenMobRow Quick(const char* group, const char* mob, int count, int threshold, int seconds = 3) {
    // The values follow the order given at RegenMobRow::values. The eighth is the first placing,
    // and its 0 is what puts the monsters there at once.
    return {group, mob, count, threshold, {seconds, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0}};
}

} // namespace

namespace {
// Shared by the whole process and kept until set again, so it affects each later call of
// SampleRegenFiles.
bool g_wideAtOnce = false;
} // namespace

void SetWideFieldAtOnce(bool atOnce) { g_wideAtOnce = atOnce; }

std::vector<RegenFile> SampleRegenFiles() {
    const bool wideAtOnce = g_wideAtOnce;
    std::vector<RegenFile> files;
    // The start map: the players stand around (2000, 1000).
    files.push_back({"Rou",
                     {{"RouSlime", 'N', 2300, 1000, 0, 0, 150},
                      {"RouWolf", 'N', 1700, 1000, 100, 60, 30},
                      {"RouKingFamily", 'Y', 2000, 1500, 0, 0, 100},
                      {"RouRoam", 'N', 2500, 1300, 0, 0, 50},
                      {"RouDisabled", 'N', 1000, 3000, 0, 0, 100}},
                     {Quick("RouSlime", "Slime", 3, 0),
                      {"RouWolf", "Wolf", 1, 0, {2, 1, 4, 1, 5, 0, 60, 1, 600, 0, 3600, 0}},
                      Quick("RouKingFamily", "KingSlime", 1, 1, 5),
                      Quick("RouKingFamily", "Slime", 2, 0, 5),
                      Quick("RouRoam", "Bat", 1, 0),
                      // Count 0: the group keeps nobody and is let go by the first walk.
                      Quick("RouDisabled", "Slime", 0, 0)}});
    // The roaming group: its monsters walk the path of the same name.
    files.push_back({"RouN", {{kRoamingGroup, 'N', 4000, 1500, 200, 200, 0}}, {Quick(kRoamingGroup, "Wolf", 2, 0)}});
    // Each of the three maps gets one group named after it, such as Dun01Slime, with two Slimes.
    for (const char* dun : {"Dun01", "Dun02", "Dun03"}) {
        std::string group = std::string(dun) + "Slime";
        files.push_back({dun, {{group, 'N', 1200, 1200, 0, 0, 300}}, {Quick(group.c_str(), "Slime", 2, 0)}});
    }
    // These calls work on the list built so far. AddTriggerRegen only extends an existing RouN
    // entry, so that entry has to be pushed before it.
    AddBrainRegen(files);
    AddBossRegen(files);
    AddTriggerRegen(files);
    AddLuaMonsterRegen(files);
    drops::AddDropRegen(files);
    AddGatherRegen(files);
    AddTrainingRegen(files);
    wholegame::AddWholeGameRegen(files);
    // Counted after the last Add call; monsters added to a map later would push the total past the
    // pool.
    int used = 0;
    for (const RegenFile& f : files)
        for (const RegenMobRow& m : f.mobs) used += m.count;
    // The large field: the rest of the pool in groups of 64 on a grid; they
    // come five minutes after start, so short runs stay light.
    RegenFile wide{"WideField01", {}, {}};
    // If the other maps already use up the pool, this is zero or less, the loop is skipped and the
    // field's file has no groups.
    int left = kMobPool - used;
    for (int n = 0; left > 0; ++n) {
        // The last group takes the remainder. With 7900 left there are 123 groups of 64 and a last
        // one of 28.
        const int count = left < kPerGroup ? left : kPerGroup;
        const std::string name = "Wide" + std::to_string(n);
        // Twelve groups to a row, 1250 apart. Group 13 is in column 1 of row 1, at (2250, 2250).
        const int x = 1000 + (n % 12) * 1250, y = 1000 + (n / 12) * 1250;
        wide.groups.push_back({name, 'N', x, y, 500, 500, 0});
        wide.mobs.push_back({name, "Slime", count, 0, {60, 30, 120, 10, 30, 0, 600, wideAtOnce ? 1 : 300, 3600, 0, 7200, 0}});
        left -= count;
    }
    files.push_back(wide);
    return files;
}

std::string RegenFileText(const RegenFile& f) {
    TextTable groups{"MobRegenGroup",
                     {"string[20]", "string[1]", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd"},
                     {"GroupIndex", "IsFamily", "X", "Y", "Width", "Height", "Range"},
                     {}};
    for (const RegenGroupRow& g : f.groups)
        groups.records.push_back({g.name, std::string(1, g.family), std::to_string(g.x), std::to_string(g.y),
                                  std::to_string(g.width), std::to_string(g.height), std::to_string(g.third)});
    TextTable mobs{"MobRegen", {"string[20]", "string[33]", "byte", "byte"}, {"GroupIndex", "MobIndex", "Count", "Family"}, {}};
    // Same order as RegenMobRow::values. The first two steps come before their bounds, but the
    // last two come after them, so the columns can't be reordered by pattern.
    const char* names[12] = {"RegenTime", "MinTime", "MaxTime", "Step1", "Bound1", "Step2",
                             "Bound2",    "FirstTime", "Bound3", "Step3", "Bound4", "Step4"};
    // Type and name are added as a pair to keep both lists the same length: 4 fixed columns and
    // these 12 make 16, as many as the cells of a record below.
    for (const char* n : names) {
        mobs.types.push_back("dwrd");
        mobs.columns.push_back(n);
    }
    for (const RegenMobRow& m : f.mobs) {
        // The threshold goes under the column called Family, which is unrelated to the Y or N of
        // the group table.
        std::vector<std::string> r = {m.group, m.mob, std::to_string(m.count), std::to_string(m.threshold)};
        for (int v : m.values) r.push_back(std::to_string(v));
        mobs.records.push_back(r);
    }
    return TextDocument(("MobRegen " + f.map).c_str(), {groups, mobs});
}

bool WriteMobRegenFiles(const GenOptions& o) {
    bool ok = true;
    // The write stands before "&& ok", so a failed file doesn't keep the remaining maps from being
    // written, yet the result is still false.
    for (const RegenFile& f : SampleRegenFiles())
        ok = WriteTextFile(DataFolder(o) / "MobRegen" / (f.map + ".txt"), RegenFileText(f)) && ok;
    return ok;
}

} // namespace worldgen
