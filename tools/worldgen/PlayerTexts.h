#pragma once
// The character class parameter files and the common character parameters
// ("ChrCommon.txt") of the sample world.
#include <cstdint>
#include <filesystem>

namespace worldgen {

// Experience totals small enough that one kill takes a level-1 character
// to level 2 (a kill gives at least 1).
uint64_t SampleNeedExp(uint32_t level);

// Every class's "Param<Class>Server.txt" (150 level rows) and a full
// "ChrCommon.txt", in the shared world folder.
bool WritePlayerTexts(const std::filesystem::path& world);

} // namespace worldgen
