#pragma once
// "GuildT01": the map the operator's test match asks for by its client name
// before it starts seed 0 (whose match is played on "GuildT0400"). Open
// ground; nothing is placed on it.
#include <cstdint>
#include <vector>

#include "tools/worldgen/Maps.h"

namespace worldgen::tournament_test {

constexpr const char* kMap = "GuildT01";
constexpr uint16_t kMapID = 132;

const std::vector<SampleMap>& Maps();
bool IsTestMap(const char* name);

} // namespace worldgen::tournament_test
