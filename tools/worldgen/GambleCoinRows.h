#pragma once
// The gamble house's items in the sample world: a coin pouch (item class
// 28, consumable, its charged-effect row of kind 32 gives 50 coins) and a
// VIP card to show at the exchange (item type 5, level 1). No stored
// character holds them; a test gives them.
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace worldgen::gamble {

constexpr uint16_t kCoinPouch = 475, kVipCard = 476;
constexpr const char* kCoinPouchName = "GBCoinPouch";
constexpr const char* kVipCardName = "GBVipCard";
constexpr uint16_t kCoinPouchEffect = 95;  // its charged row id
constexpr uint16_t kCoinPouchCoins = 50;

template <class World>
void AddGambleCoinItems(World& w) {
    const uint32_t consumable = 1, card = 5, one = 1;
    w.AddItem(kCoinPouch, kCoinPouchName, "Etc", 0, 0, 28);
    uint8_t* pouch = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
    std::memcpy(pouch + ItemInfoField::kType, &consumable, 4);
    std::memcpy(pouch + ItemInfoField::kMaxLot, &one, 4);
    std::memset(pouch + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
    std::memcpy(pouch + ItemInfoField::kUseSkillName, "UseSkill", 8);
    w.AddItem(kVipCard, kVipCardName, "Etc", 0, 0, 33);
    uint8_t* vip = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
    std::memcpy(vip + ItemInfoField::kType, &card, 4);
    std::memcpy(vip + ItemInfoField::kMaxLot, &one, 4);
    std::memcpy(vip + ItemInfoField::kRequiredLevel, &one, 4);
    // Every class may use them; they are in no group.
    item_rules::SetItemRules(w, kCoinPouch, 0, 1, "", "");
    item_rules::SetItemRules(w, kVipCard, 0, 1, "", "");
}

// The pouch's ChargedEffect.orv row.
inline ChargedEffect CoinPouchChargedRow() {
    ChargedEffect r{};
    r.id = kCoinPouchEffect;
    std::strncpy(r.item, kCoinPouchName, sizeof r.item);
    r.kind = 32;
    r.value = kCoinPouchCoins;
    return r;
}

} // namespace worldgen::gamble
