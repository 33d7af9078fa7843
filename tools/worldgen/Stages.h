#pragma once
// The files the loading stages read besides the catalogue's tables and the
// data boxes: the scenario list and scripts, the quest data, the text tables
// of the later subsystems, the trigger and regeneration documents.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/worldgen/WorldGen.h"

namespace worldgen {

struct StageWorld {
    // Quests of the quest data file (ids from 1).
    uint32_t quests = 3;
    // The NPC that stands in the town (a monster index name of the world).
    std::string npc = "TownGuard";
    std::string npcMap = "Rou";
    // Monsters that get a trigger file, a chat line and an AI script.
    std::vector<std::string> talkingMobs = {"KingSlime"};

    static StageWorld Sample() { return StageWorld(); }
};

// A "#"-command text table document.
struct TextTable {
    std::string name;
    std::vector<std::string> types;   // "string[20]", "dwrd", ...
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> records;
};
std::string TextDocument(const char* title, const std::vector<TextTable>& tables);
bool WriteTextFile(const std::filesystem::path& path, const std::string& text);

// The quest data file with quests 1..count.
bool WriteQuestData(const std::filesystem::path& path, uint32_t count);

bool WriteStageFiles(const GenOptions& o, const StageWorld& w);
// The sample world's.
bool WriteStageFiles(const GenOptions& o);

} // namespace worldgen
