#pragma once
// The scene sample: "Parade", open ground whose field row plays the Quill
// scenario "Sample/Parade". Once a player stands there, the film makes him a
// potion ("itemcreate"), pays him the chest reward "KQChestReward"
// ("invidualreward": the chest TreasureChest with an IronSword, experience,
// money and fame), dresses him in a head costume ("costumecreate"), drops a
// pebble beside an NPC ("itemdrop") and walks that NPC through three points,
// each leg begun once the last ended. Also the reward rows that reward pays.
#include <filesystem>
#include <string>
#include <vector>

#include "itemfeature/ItemFeatureTableRows.h"
#include "script/ScriptTableRows.h"
#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

namespace worldgen {
struct DataBoxWorld;
}

namespace worldgen::kqscene {

constexpr const char* kMap = "Parade";
constexpr uint16_t kMapID = 33;
constexpr const char* kScenario = "Sample/Parade";
// The walker (a monster row that walks) and its three points.
constexpr const char* kWalker = "Boar";
constexpr int32_t kStartX = 1000, kStartY = 1100;
constexpr int32_t kPoints[3][2] = {{1100, 1100}, {1100, 1200}, {1000, 1200}};
constexpr const char* kGivenItem = "HPPotion";
// The head costume put on the entering player (equipment slot 27) and
// what the walker drops for anybody, always.
constexpr const char* kCostume = "CostumeBuckler";
constexpr uint16_t kCostumeID = 78, kCostumeSlot = 27;
constexpr const char* kDropped = "Pebble";
constexpr uint16_t kDroppedID = 74;
// The chest reward: reward rows 3 (money) and 4 (fame) beside 1 (an
// IronSword) and 2 (100 experience).
constexpr uint16_t kChestRewardId = 2;
constexpr const char* kChestRewardName = "KQChestReward";
constexpr const char* kChestItem = "TreasureChest";
constexpr uint16_t kMoneyReward = 3, kFameReward = 4;
constexpr uint32_t kMoney = 500, kFame = 7, kExp = 100;

// The kingdom-quest items besides the sample's soul crystal: the gloves
// (worn in slot 9), which no stored character holds.
constexpr const char* kKQGloves = "EquipGloves";
constexpr const char* kKQCrystal = "KQ_SoulCrystal";
void MarkKQItems(DataBoxWorld& world);

const std::vector<SampleMap>& Maps();
bool IsSceneMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
bool WriteScenario(const std::filesystem::path& data);
// Rows added to "KingdomQuestRew.orv" and "OrvelReward.orv".
std::vector<KingdomQuestRew> RewardRows();
std::vector<OrvelReward> OrvelRewardRows();

} // namespace worldgen::kqscene
