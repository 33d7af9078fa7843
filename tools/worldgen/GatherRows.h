#pragma once
// The sample world's gathering and production: a herb on the arena
// ("GatherHerb", monster type 9) that a player holding the sickle gathers,
// dropping a stack of herbs; the potion recipe of the field skill
// "ProducePotion" (two herbs and a water make a potion); and the sample
// weapon titles. The tables are "Gather.orv", "Produce.orv" and
// "WeaponTitleData.orv".
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/DataBoxFields.h"

namespace worldgen {

struct TableOut;
struct DataBoxWorld;
struct RegenFile;

namespace gathersample {
constexpr uint16_t kHerbMob = 480, kSickle = 481, kWater = 482, kPotion = 483;
constexpr const char* kHerbName = "GatherHerb";
constexpr uint32_t kHerbType = 9;  // gathered with a kind-0 row
constexpr const char* kMap = "Arena";
// Far from the arena's centre, its slime and its quest giver.
constexpr int32_t kHerbX = 400, kHerbY = 2600;
constexpr uint16_t kGatherSkill = 9101;  // "GatherHerbs"
constexpr uint16_t kGatherSeconds = 2;
constexpr uint16_t kPotionSkill = 9001;  // "ProducePotion", field 1
constexpr uint16_t kHerb = 140;          // the drop slime's herb
constexpr uint32_t kHerbsPerPotion = 2, kWaterPerPotion = 1, kPotionMaxLot = 20, kMasteryGain = 10;
} // namespace gathersample

namespace titlesample {
// Licences name the title by their index name from the fifth character on.
constexpr uint16_t kLicence = 484;  // "Lic_TrainingDummy"; the clear item is the special "LicenseClear"
constexpr uint16_t kTitle = 180;  // the arena's training dummy
constexpr const char* kTitleName = "TrainingDummy";
constexpr uint32_t kThresholds[3] = {10, 30, 60};
} // namespace titlesample

template <class World>
void AddGatherItems(World& w) {
    namespace gs = gathersample;
    w.AddItem(gs::kSickle, "HerbSickle", "Etc");
    w.AddItem(titlesample::kLicence, "Lic_TrainingDummy", "Etc", 0, 0, 16);
    const uint32_t waterLot = 50, potionLot = gs::kPotionMaxLot;
    w.AddItem(gs::kWater, "PureWater", "Etc", 0, 0, 1);
    std::memcpy(reinterpret_cast<uint8_t*>(&w.itemInfo.back()) + ItemInfoField::kMaxLot, &waterLot, 4);
    w.AddItem(gs::kPotion, "HerbPotion", "Potion", 0, 0, 1);
    std::memcpy(reinterpret_cast<uint8_t*>(&w.itemInfo.back()) + ItemInfoField::kMaxLot, &potionLot, 4);
}

// The herb monster and its place.
void AddGatherMob(DataBoxWorld& w);
void AddGatherRegen(std::vector<RegenFile>& files);
// "Gather.orv", "Produce.orv" and "WeaponTitleData.orv".
void WriteGatherTables(TableOut& out);

} // namespace worldgen
