#pragma once
// The sample world's charged (premium) items and their ChargedEffect.orv
// rows: an inventory step, an experience rate, a state of kind 31, the term
// extender of kind 37 (720 hours), the 24-hour cape and the unlimited hat;
// ChargedDeletableBuff.orv lists the experience booster.
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"

class BinaryTableWriter;

namespace worldgen {

struct TableOut;

namespace chargedrows {
constexpr uint16_t kBagStep = 310;      // "BagStep": kind 2, one step, 720 hours
constexpr uint16_t kExpBooster = 311;   // "ExpBooster": kind 18, 1500 per mille, 1 hour, erasable
constexpr uint16_t kPowerCharm = 312;   // "PowerCharm": kind 31, the sample buff state, 2 hours
constexpr uint16_t kTermExtender = 110, kTimedCape = 111, kTimedHat = 112;
// Effect ids (the rows' handles).
constexpr uint16_t kBagStepEffect = 1, kExpBoosterEffect = 2, kPowerCharmEffect = 3, kTermExtenderEffect = 4,
                   kTimedCapeEffect = 5, kTimedHatEffect = 6, kCapsuleEffect = 7;
constexpr uint16_t kBagStepHours = 720, kExpBoosterHours = 1, kPowerCharmHours = 2;
constexpr uint16_t kExpBoosterRate = 1500;
constexpr uint32_t kConsumable = 1;  // the type column
constexpr uint32_t kDecorationClass = 10, kExtenderMaxLot = 10;
} // namespace chargedrows

// The three new items, consumable and cast with "UseSkill".
template <class World>
void AddChargedItems(World& w) {
    using namespace chargedrows;
    w.AddItem(kBagStep, "BagStep", "Etc");
    w.AddItem(kExpBooster, "ExpBooster", "Etc");
    w.AddItem(kPowerCharm, "PowerCharm", "Etc");
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        // The cape is a decoration (its date in its first four bytes); the
        // extender stacks to ten.
        if (id == kTimedCape) std::memcpy(raw + ItemInfoField::kItemClass, &kDecorationClass, 4);
        if (id == kTermExtender) std::memcpy(raw + ItemInfoField::kMaxLot, &kExtenderMaxLot, 4);
        if (id != kBagStep && id != kExpBooster && id != kPowerCharm) continue;
        const uint32_t maxLot = 10;
        std::memcpy(raw + ItemInfoField::kType, &kConsumable, 4);
        std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
        std::memcpy(raw + ItemInfoField::kUseSkillName, "UseSkill", 8);
        std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
    }
}

// ChargedEffect.orv.
void WriteChargedTables(TableOut& out);
// The rows of a table read without a header check, for the ones this file
// fills (ChargedDeletableBuff.orv).
void AddChargedUncheckedRows(const char* file, BinaryTableWriter& w);

} // namespace worldgen
