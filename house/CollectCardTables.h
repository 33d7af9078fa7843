#pragma once
// The card collection tables: six holders read at start, CollectCard indexed
// by card id and seen through two more views that share its rows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/CommonData.h"
#include "house/CardTableRows.h"

namespace ORVD {
// The orderings that name the holders; the lookups below use them.
template <class T>
struct CmpCardCollect {};
struct CmpCollectCard_MobGroup {};
struct CmpCollectCard_ItemIndex {};
struct CmpCollectCardMobGroup {};
struct CmpCollectCardStarRate {};
struct CmpCollectCardReward {};
struct CmpCollectCardTitle {};
} // namespace ORVD

class CollectCardTables {
public:
    static constexpr uint16_t kNoCard = 0xFFFF;
    static constexpr uint32_t kNoTitle = 128;
    static constexpr uint32_t kClasses = 4;

    CollectCardTables();
    CollectCardTables(const CollectCardTables&) = delete;
    CollectCardTables& operator=(const CollectCardTables&) = delete;

    // CollectCard with its index, then MobGroup, DropRate, StarRate, Reward,
    // Title; a table that does not load stops the server.
    void cct_Load();
    // Rows given whole (tests, tools).
    void cct_Set(std::vector<card::CollectCard> cards, std::vector<card::CollectCardMobGroup> mobGroups,
                 std::vector<card::CollectCardDropRate> dropRates, std::vector<card::CollectCardStarRate> starRates,
                 std::vector<card::CollectCardReward> rewards, std::vector<card::CollectCardTitle> titles);

    // Lookups: null when nothing matches. Names compare up to 32 bytes.
    const card::CollectCard* cct_Card(uint16_t cardID) const { return cards_.icd_Find(cardID); }
    const card::CollectCard* cct_CardLinear(uint16_t cardID) const;
    // From *pos on, the next card of the group; *pos moves past it.
    const card::CollectCard* cct_NextCardOfGroup(uint32_t mobGroup, size_t* pos) const;
    const card::CollectCard* cct_CardByItemIndex(const char* itemIndex) const;
    const card::CollectCardMobGroup* cct_MobGroup(const char* mobIndex) const;
    const card::CollectCardStarRate* cct_NextStarRate(uint32_t cardClass, size_t* pos) const;
    const card::CollectCardReward* cct_Reward(uint16_t rewardID, const char* itemIndex) const;
    const card::CollectCardTitle* cct_Title(const char* itemIndex) const;
    const card::CollectCardDropRate* cct_DropRate(uint16_t cardID) const;

private:
    // Every holder reads into a vector kept here; the index and both views
    // share the CollectCard rows, so a reload reaches all three.
    std::vector<card::CollectCard> cardRows_;
    std::vector<card::CollectCardMobGroup> mobGroupRows_;
    std::vector<card::CollectCardDropRate> dropRateRows_;
    std::vector<card::CollectCardStarRate> starRateRows_;
    std::vector<card::CollectCardReward> rewardRows_;
    std::vector<card::CollectCardTitle> titleRows_;
    ORVD::IndexedCommonData<card::CollectCard, ORVD::CmpCardCollect<card::CollectCard>, uint16_t> cards_;
    ORVD::CommonData<card::CollectCard, ORVD::CmpCollectCard_MobGroup> byMobGroup_;
    ORVD::CommonData<card::CollectCard, ORVD::CmpCollectCard_ItemIndex> byItemIndex_;
    ORVD::CommonData<card::CollectCardMobGroup, ORVD::CmpCollectCardMobGroup> mobGroups_;
    ORVD::CommonData<card::CollectCardDropRate, ORVD::CmpCardCollect<card::CollectCardDropRate>> dropRates_;
    ORVD::CommonData<card::CollectCardStarRate, ORVD::CmpCollectCardStarRate> starRates_;
    ORVD::CommonData<card::CollectCardReward, ORVD::CmpCollectCardReward> rewards_;
    ORVD::CommonData<card::CollectCardTitle, ORVD::CmpCollectCardTitle> titles_;
};

extern CollectCardTables g_CollectCardTables;
