#pragma once
// The event-script sample: "Ambush", open ground walled round, whose field
// row plays the Quill scenario "Sample/Ambush". Once a player stands on the
// map, the film shows a two-minute limit, places a slime by the gate and
// kills it on a five-second interval interrupt; two minutes later it waits
// for the next player; a guide stands by, and a player's report of entering
// the map's centre and a click on the guide are each answered with a limit of
// their own. "Vigil" plays the Lua scenario "Sample/Vigil" ("Main" every
// round, "InstanceDungeonClear" when stopped). Also the greeting scenario
// "Welcome".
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
// The guide the film places, the area it watches, and the limits that answer
// an entry report and a click.
constexpr const char* kGuideIndex = "Shopkeeper";
constexpr int32_t kGuideX = 1000, kGuideY = 1100;
constexpr const char* kAmbushArea = "AmbushCentre";
constexpr int32_t kEnteredSeconds = 601, kClickedSeconds = 602;

constexpr const char* kVigilMap = "Vigil";
constexpr const char* kVigilScenario = "Sample/Vigil";

const std::vector<SampleMap>& Maps();
bool IsScenarioMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
// The Quill scenarios of the list, in order.
std::vector<std::string> QuillScenarios();
// Writes each scenario's ".ps" file under the data folder's "ScenarioBookShelf".
bool WriteQuillScenarios(const std::filesystem::path& data);
// The Lua scenarios of the list, and their ".lua" files under "LuaScript".
std::vector<std::string> LuaScenarios();
bool WriteLuaScenarios(const std::filesystem::path& data);

} // namespace worldgen::scenes
