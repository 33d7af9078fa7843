#pragma once
// The sample world's usable items: the HP potion cast with "UsePotion" and
// healing 100 from its ItemUseEffect row, a tonic that gives one of two
// states (StateItem.orv, 300 and 700 per mille), a flask that heals from its
// own amount ("AmountHP"), the pebble ("NoEffect"), the active-skill book's
// skill and the roar.
#include <cstdint>
#include <cstring>
#include <vector>

#include "combat/CombatTableRows.h"
#include "foundation/DataBoxFields.h"

namespace worldgen {

struct TextTable;
struct TableOut;

namespace itemuse {
constexpr uint16_t kPotion = 40;           // "HPPotion", shown
constexpr uint16_t kPebble = 74;           // class 33
constexpr uint16_t kActiveSkillBook = 76;  // class 35
constexpr uint16_t kPetPuppy = 77, kKittenBox = 163;
constexpr uint16_t kTonic = 81;            // "LuckTonic"
constexpr uint16_t kFlask = 82;            // "HealFlask", class 24 (amount)
constexpr uint16_t kRoar = 18;             // the special item "Roar"
constexpr uint16_t kSkillScroll = 51;      // "KnightGuardAura", class 11: teaches that skill
constexpr uint16_t kUsePotion = 150;       // the potion's use skill
constexpr uint16_t kBookStrike = 151;      // the active-skill book's skill
constexpr uint32_t kCastMs = 1000;
constexpr uint16_t kPotionHeal = 100;
constexpr uint16_t kTonicRates[2] = {300, 700};
constexpr uint32_t kFlaskAmount = 500;
constexpr uint32_t kConsumable = 1;  // the type column
} // namespace itemuse

// The item rows' types and use skills, and the two new items.
template <class World>
void AddItemUseItems(World& w) {
    using namespace itemuse;
    w.AddItem(kTonic, "LuckTonic", "Potion", 0, 0, 0);
    w.AddItem(kFlask, "HealFlask", "Potion", 0, 0, 24);
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        const char* skill = nullptr;
        uint32_t maxLot = 0;
        switch (id) {
        case kPotion: skill = "UsePotion"; break;
        case kTonic: skill = "UsePotion", maxLot = 20; break;
        case kFlask: skill = "-", maxLot = 1; break;
        case kPebble: skill = "-"; break;
        case kSkillScroll: skill = "-", maxLot = 1; break;
        case kActiveSkillBook: skill = "BookStrike"; break;
        case kPetPuppy:
        case kKittenBox: skill = "UseSumPup", maxLot = 1; break;
        default: continue;
        }
        std::memcpy(raw + ItemInfoField::kType, &kConsumable, 4);
        std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
        std::memcpy(raw + ItemInfoField::kUseSkillName, skill, std::strlen(skill));
        if (maxLot != 0) std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
    }
}

void AppendItemUseSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);
// ItemUseEffect.orv and StateItem.orv.
void WriteItemUseTables(TableOut& out);
// "World/ItemUseFunction.txt".
TextTable ItemUseFunctionTable();

} // namespace worldgen
