#pragma once
// The wedding hall: the map "Wedding", where the couple and their guests
// stand at 558, 154, and the Quill scenario "Wedding/Wedding" the hall plays
// there once the couple was brought in: it waits for a player on the map
// and completes the wedding ("weddingcomplete").
#include <filesystem>
#include <vector>

#include "tools/worldgen/Maps.h"

namespace worldgen::weddinghall {

constexpr const char* kMap = "Wedding";
constexpr uint16_t kMapID = 41;
constexpr const char* kScenario = "Wedding/Wedding";
constexpr int32_t kHallX = 558, kHallY = 154;

const std::vector<SampleMap>& Maps();
bool IsHallMap(const char* name);
bool WriteScenario(const std::filesystem::path& data);

} // namespace worldgen::weddinghall
