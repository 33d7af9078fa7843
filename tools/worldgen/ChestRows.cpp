/*
 * Produces the reward data of the two sample containers in two different forms. The chest becomes
 * a text document with a Container and a Content table, while the capsule becomes binary rows: a
 * group rate row leads by its group number to a reward row. Item names here must match the index
 * names in the item tables.
 */
#include "tools/worldgen/ChestRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

std::string TreasureRewardDocument() {
    namespace cs = chestsample;
    TextTable containers{"Container",
                         {"word", "word", "string[32]", "word", "word", "string[32]"},
                         {"Number", "ContentIndex", "ItemID", "Lowest", "Highest", "DummyCard"},
                         {{"0", "0", "TreasureChest", std::to_string(cs::kLowest), std::to_string(cs::kHighest),
                           "ChestCard"}}};
    // All three rows carry Index 0, the ContentIndex of the one container above. The rates add up
    // to 1000000: 500000, 300000 and 200000.
    TextTable contents{"Content",
                       {"dwrd", "word", "string[32]", "word", "byte", "byte", "dwrd", "word"},
                       {"Number", "Index", "ItemName", "Lot", "LowUpgrade", "HighUpgrade", "Rate", "Check"},
                       {{"1", "0", "HPPotion", "5", "0", "0", "500000", "1"},
                        {"2", "0", "Arrow", "20", "0", "0", "300000", "2"},
                        {"3", "0", "IronSword", "1", std::to_string(cs::kSwordLowUpgrade),
                         std::to_string(cs::kSwordHighUpgrade), "200000", "3"}}};
    return TextDocument("Treasure containers", {containers, contents});
}

void WriteChestTables(TableOut& out) {
    namespace cs = chestsample;
    std::vector<LCGroupRate> rates;
    // The two rates add up to 1000, so potions have 600 parts and arrows 400.
    const std::pair<uint8_t, uint32_t> groups[] = {{cs::kGroupPotions, 600}, {cs::kGroupArrows, 400}};
    for (const auto& [group, rate] : groups) {
        LCGroupRate r{};
        // Fields are set by byte offset: item id in bytes 0 to 3, group in byte 4, rate from byte
        // 5. The rate is unaligned, which SetU32 allows because it stores single bytes.
        SetU32(r, 0, cs::kCapsule);
        SetU8(r, 4, group);
        SetU32(r, 5, rate);
        rates.push_back(r);
    }
    Write<LCGroupRate>(out, rates);
    std::vector<LCReward> rewards;
    const struct {
        uint8_t group;
        const char* item;
        uint8_t lot;
    } kRewards[] = {{cs::kGroupPotions, "HPPotion", cs::kCapsulePotions}, {cs::kGroupArrows, "Arrow", cs::kCapsuleArrows}};
    for (const auto& k : kRewards) {
        LCReward r{};
        // The 32-byte name starts at 1, so the lot follows at 33.
        SetU8(r, 0, k.group);
        SetName(r, 1, 32, k.item);
        SetU8(r, 33, k.lot);
        rewards.push_back(r);
    }
    Write<LCReward>(out, rewards);
    // The capsule's charged row (its hours) is written with the other
    // charged rows (ChargedRows.cpp).
}

} // namespace worldgen
