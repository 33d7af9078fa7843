/*
 * Fills the six card collection tables. They are linked by shared values: both cards carry the
 * slime's group number, the drop rates use the card IDs, and the title row names the silver card's
 * item.
 */
#include "tools/worldgen/CardRows.h"

#include "house/CardTableRows.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace {

template <size_t N>
void Name(char (&to)[N], const char* name) {
    // Every byte is set, but a name that fills the array gets no terminating zero.
    std::memset(to, 0, N);
    std::strncpy(to, name, N);
}

card::CollectCard Card(uint16_t id, const char* item, uint32_t cardClass) {
    card::CollectCard c{};
    c.cardID = id;
    Name(c.itemIndex, item);
    c.cardClass = cardClass;
    c.mobGroup = cardsample::kSlimeGroup;
    return c;
}

card::CollectCardReward Reward(uint16_t id, uint32_t kind, uint16_t required) {
    card::CollectCardReward r{};
    r.rewardID = id;
    r.conditionKind = kind;
    r.required = required;
    Name(r.itemIndex, cardsample::kRewardItemName);
    return r;
}

} // namespace

void WriteCardTables(TableOut& out) {
    using namespace cardsample;
    Write<card::CollectCard>(out, {Card(kGoldCardID, "OpenCard", 0), Card(kSilverCardID, "SilverCard", 1)});
    card::CollectCardMobGroup slime{};
    Name(slime.mobIndex, kSlime);
    slime.mobGroup = kSlimeGroup;
    Write<card::CollectCardMobGroup>(out, {slime});
    // The weights make gold cards three times as likely as silver.
    Write<card::CollectCardDropRate>(out, {{kGoldCardID, 3}, {kSilverCardID, 1}});
    Write<card::CollectCardStarRate>(out, {{0, 1, 3}, {0, 2, 1}, {1, 1, 1}, {1, 3, 1}});
    // Kind 0 counts any card and needs one; kind 1 counts class 0 and needs two.
    Write<card::CollectCardReward>(out, {Reward(kAnyCardReward, 0, 1), Reward(kTwoGoldReward, 1, 2)});
    card::CollectCardTitle title{};
    title.titleCounter = kSilverTitleCounter;
    Name(title.itemIndex, "SilverCard");
    Write<card::CollectCardTitle>(out, {title});
}

} // namespace worldgen
