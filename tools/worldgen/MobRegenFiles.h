#pragma once
// The monsters' regeneration files of the sample maps ("MobRegen/<map>.txt"):
// groups and the monsters each keeps alive.
#include <string>
#include <vector>

#include "tools/worldgen/WorldGen.h"

namespace worldgen {

struct RegenGroupRow {
    std::string name;
    char family;  // 'Y' or 'N'
    int x, y, width, height, third;
};
struct RegenMobRow {
    std::string group;
    std::string mob;
    int count;
    int threshold;
    int values[12];  // regeneration time, min, max, step1, bound1, step2, bound2, first, bound3, step3, bound4, step4
};
struct RegenFile {
    std::string map;
    std::vector<RegenGroupRow> groups;
    std::vector<RegenMobRow> mobs;
};

// Every sample map's file; the large field holds as many monsters as the
// pool has left once the other maps are full.
std::vector<RegenFile> SampleRegenFiles();
// The text of one file.
std::string RegenFileText(const RegenFile& f);
bool WriteMobRegenFiles(const GenOptions& o);

} // namespace worldgen
