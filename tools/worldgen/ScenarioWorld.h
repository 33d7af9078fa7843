#pragma once
// The event-script sample: "Ambush", open ground walled round, whose field
// row plays the Quill scenario "Sample/Ambush". Once a player stands on the
// map, the film shows a two-minute limit, places a slime by the gate and
// kills it on a five-second interval interrupt; two minutes later it waits
// for the next player. Also the greeting scenario "Welcome".
#include <filesystem>
#include <string>
#include <vector>

#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

namespace worldgen::scenes {

constexpr const char* kAmbushMap = "Ambush";
constexpr const char* kAmbushScenario = "Sample/Ambush";
// Where the film places its slime, and how long its limit runs.
constexpr int32_t kSlimeX = 1100, kSlimeY = 1000;
constexpr int32_t kLimitSeconds = 120;

const std::vector<SampleMap>& Maps();
bool IsScenarioMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
// The Quill scenarios of the list, in order.
std::vector<std::string> QuillScenarios();
// Writes each scenario's ".ps" file under the data folder's "ScenarioBookShelf".
bool WriteQuillScenarios(const std::filesystem::path& data);

} // namespace worldgen::scenes
