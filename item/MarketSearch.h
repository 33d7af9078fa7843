#pragma once
// The market search table ("MarketSearchInfo.orv": records {32-bit key,
// 32-bit search category}) and the searches of a map's booth offers.
#include <cstdint>

#include <vector>

#include "foundation/DataReader.h"
#include "item/BoothManager.h"
#include "server/LoadingStageRows.h"

class MarketSearch {
public:
    // False (after the reader's lines) when the table does not load.
    bool ms_Load();
    // The table from bytes already read (tests, tools); false when they do not hold it.
    bool ms_LoadBytes(const void* bytes, size_t length);
    const BinaryDataBox<MarketSearchInfo>& ms_Rows() const { return rows_; }
    // The search category of a key (the item row's value at byte 114); 8
    // when no record has the key.
    uint32_t ms_Category(uint32_t key) const;
    // The search category of an item id; 8 without an item row.
    uint32_t ms_CategoryOfItem(uint16_t itemID) const;

private:
    BinaryDataBox<MarketSearchInfo> rows_;
};

extern MarketSearch g_MarketSearch;

namespace market_search {
constexpr uint16_t kDone = 12744, kNoMap = 12745, kBadOwner = 12753, kBadItem = 12754, kNoStore = 12755,
                   kNotOffered = 12756, kTooSoon = 12760;
constexpr int kPerPacket = 250;
constexpr int kPacketBytes = 7500;
constexpr int64_t kPaceSeconds = 3;
// The item row's value at byte 114 that keys the search table.
constexpr size_t kSearchKeyOffset = 114;
} // namespace market_search

namespace booth {
// The offers of the index a search lists, in insertion order: category 0
// lists all, another only its items; with ownClass only the items the
// class may use. Offers without an item row are skipped (logged).
void CollectMatches(const BoothManager& index, uint32_t category, bool ownClass, uint8_t playerClass,
                    std::vector<const BoothItemManager::Item*>* out);
} // namespace booth
