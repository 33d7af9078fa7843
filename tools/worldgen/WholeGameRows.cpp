/*
 * Adds one more training dummy to the arena's monster placements, reusing the arena's entry where
 * the list has one.
 */
#include "tools/worldgen/WholeGameRows.h"

#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/SampleMobs.h"

namespace worldgen::wholegame {

void AddWholeGameRegen(std::vector<RegenFile>& files) {
    RegenFile* arena = nullptr;
    for (RegenFile& f : files)
        if (f.map == battlemaps::kArena) arena = &f;
    if (arena == nullptr) {
        // The pointer is taken after push_back, which may move the vector's elements.
        files.push_back({battlemaps::kArena, {}, {}});
        arena = &files.back();
    }
    AddSingleRegen(*arena, kDummyGroup, "TrainingDummy", kDummyX, kDummyY);
}

} // namespace worldgen::wholegame
