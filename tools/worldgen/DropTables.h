#pragma once
// The monster drop tables of the sample world ("ItemDropTable.txt" and
// "ItemDropGroup.txt" in their real layouts), the monsters and items they
// name: a slime on the arena that always drops a stack of herbs and a blade,
// a boss with a list per boss value, and a quest item the quests drop.
#include <string>
#include <vector>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen::drops {

constexpr uint16_t kDropSlime = 130, kDropBoss = 131;
constexpr uint16_t kHerb = 140, kBlade = 141, kBossGem = 142, kBossCrown = 143, kQuestClaw = 144;
constexpr const char* kMap = "Arena";
constexpr const char* kSlimeGroup = "ArenaDropSlime";
constexpr int kSlimeX = 1600, kSlimeY = 1500;
// The herbs fall in stacks of this many.
constexpr uint16_t kHerbLot = 3;
// Owner window and lifetime of the dropped items (ms).
constexpr uint32_t kOwnerWindowMs = 30000, kLifetimeMs = 60000;
// The blade is filed under this item group (its first drop-group column).
constexpr const char* kBladeGroup = "DropBlades";

// One drop entry of a list.
struct Entry {
    std::string group;  // "-": empty
    uint32_t rate = 0;  // per million
    uint8_t low = 0, high = 0;
    char kind = 'r';
    uint16_t remaining = 0xFFFF;
};
// One "ItemGroup" row.
struct ListRow {
    std::string filter;  // regeneration group, or "-"
    std::string mob;
    uint8_t abstateNum = 0;
    std::vector<Entry> entries;  // up to 45
    uint32_t sums[5] = {};       // the values that only enter the checksum
};
// One "ItemDropGroup" row.
struct GroupRow {
    std::string group;
    std::string item;  // an item index name or an item group's name
    uint16_t lotLow = 1, lotHigh = 1;
};

// The texts of the two documents.
std::string DropTableText(const std::vector<ListRow>& rows);
std::string DropGroupText(const std::vector<GroupRow>& rows);
std::vector<ListRow> SampleLists();
std::vector<GroupRow> SampleGroups();

void AddDropMonsters(DataBoxWorld& w);
void AddDropRegen(std::vector<RegenFile>& files);

} // namespace worldgen::drops
