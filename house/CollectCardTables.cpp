/*
 * Holds the card collection rows in vectors owned by one object and finds them by id, group, class
 * or item name. The constructor ties the holders to those vectors; after that cct_Load reads the
 * tables, or cct_Set puts whole row sets in their place. The lookups here scan from the front, so
 * the first matching row wins. They hand out pointers into the vectors, which a later cct_Set
 * leaves dangling.
 */
#include "house/CollectCardTables.h"

#include <cstring>
#include <utility>

#include "foundation/CallTrace.h"

CollectCardTables g_CollectCardTables;

namespace {
// A name may fill all 32 bytes with no terminator, so the compare stops at 32. A null name matches
// no row.
bool SameName(const char (&a)[32], const char* b) { return b != nullptr && std::strncmp(a, b, 32) == 0; }
} // namespace

// The two views are given no file name because they never load: they see the CollectCard rows
// through the vector shared with cards_. The holders keep addresses of members, so the vectors
// must live as long as they do.
CollectCardTables::CollectCardTables()
    : cards_("CollectCard.orv"), byMobGroup_(nullptr), byItemIndex_(nullptr),
      mobGroups_("CollectCardMobGroup.orv"), dropRates_("CollectCardDropRate.orv"),
      starRates_("CollectCardStarRate.orv"), rewards_("CollectCardReward.orv"), titles_("CollectCardTitle.orv") {
    cards_.cd_SetRows(&cardRows_);
    byMobGroup_.cd_SetRows(&cardRows_);
    byItemIndex_.cd_SetRows(&cardRows_);
    mobGroups_.cd_SetRows(&mobGroupRows_);
    dropRates_.cd_SetRows(&dropRateRows_);
    starRates_.cd_SetRows(&starRateRows_);
    rewards_.cd_SetRows(&rewardRows_);
    titles_.cd_SetRows(&titleRows_);
}

void CollectCardTables::cct_Load() {
    FUNCTION_TRACE("CollectCardTables::cct_Load");
    cards_.cd_Load();
    mobGroups_.cd_Load();
    dropRates_.cd_Load();
    starRates_.cd_Load();
    rewards_.cd_Load();
    titles_.cd_Load();
}

void CollectCardTables::cct_Set(std::vector<card::CollectCard> cards, std::vector<card::CollectCardMobGroup> mobGroups,
                                std::vector<card::CollectCardDropRate> dropRates,
                                std::vector<card::CollectCardStarRate> starRates,
                                std::vector<card::CollectCardReward> rewards,
                                std::vector<card::CollectCardTitle> titles) {
    cardRows_ = std::move(cards);
    // The indexed holder is handed its vector again after the rows change. The other holders need
    // no such call, as a move assignment leaves the vector members at the same address.
    cards_.cd_SetRows(&cardRows_);
    mobGroupRows_ = std::move(mobGroups);
    dropRateRows_ = std::move(dropRates);
    starRateRows_ = std::move(starRates);
    rewardRows_ = std::move(rewards);
    titleRows_ = std::move(titles);
}

const card::CollectCard* CollectCardTables::cct_CardLinear(uint16_t cardID) const {
    for (const card::CollectCard& c : cards_.cd_Rows())
        if (c.cardID == cardID) return &c;
    return nullptr;
}

// Start with *pos at 0 and call until null. With groups 5, 7, 5 and a search for 5, the calls give
// row 0 (*pos 1), row 2 (*pos 3), then null.
const card::CollectCard* CollectCardTables::cct_NextCardOfGroup(uint32_t mobGroup, size_t* pos) const {
    const std::vector<card::CollectCard>& rows = byMobGroup_.cd_Rows();
    while (*pos < rows.size()) {
        const card::CollectCard& c = rows[(*pos)++];
        if (c.mobGroup == mobGroup) return &c;
    }
    return nullptr;
}

const card::CollectCard* CollectCardTables::cct_CardByItemIndex(const char* itemIndex) const {
    for (const card::CollectCard& c : byItemIndex_.cd_Rows())
        if (SameName(c.itemIndex, itemIndex)) return &c;
    return nullptr;
}

const card::CollectCardMobGroup* CollectCardTables::cct_MobGroup(const char* mobIndex) const {
    for (const card::CollectCardMobGroup& g : mobGroups_.cd_Rows())
        if (SameName(g.mobIndex, mobIndex)) return &g;
    return nullptr;
}

const card::CollectCardStarRate* CollectCardTables::cct_NextStarRate(uint32_t cardClass, size_t* pos) const {
    const std::vector<card::CollectCardStarRate>& rows = starRates_.cd_Rows();
    while (*pos < rows.size()) {
        const card::CollectCardStarRate& s = rows[(*pos)++];
        if (s.cardClass == cardClass) return &s;
    }
    return nullptr;
}

// Both the id and the item must match, so rows that share a rewardID are told apart by their item.
const card::CollectCardReward* CollectCardTables::cct_Reward(uint16_t rewardID, const char* itemIndex) const {
    for (const card::CollectCardReward& r : rewards_.cd_Rows())
        if (r.rewardID == rewardID && SameName(r.itemIndex, itemIndex)) return &r;
    return nullptr;
}

const card::CollectCardTitle* CollectCardTables::cct_Title(const char* itemIndex) const {
    for (const card::CollectCardTitle& t : titles_.cd_Rows())
        if (SameName(t.itemIndex, itemIndex)) return &t;
    return nullptr;
}

const card::CollectCardDropRate* CollectCardTables::cct_DropRate(uint16_t cardID) const {
    for (const card::CollectCardDropRate& d : dropRates_.cd_Rows())
        if (d.cardID == cardID) return &d;
    return nullptr;
}
