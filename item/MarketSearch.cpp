/*
 * Answers searches over the offers in a map's booths and tells where a found offer's booth stands.
 * The loaded table turns an item's search key into a category; CollectMatches filters the map's
 * booth index by category and class, SellingHere drops offers whose owner no longer sells there,
 * and ResultPacket spreads the rest over as many 26/20 packets as needed. The position request is
 * separate: it checks the offer again in the current index and answers with 26/22, since the booth
 * may have changed since the search.
 */
#include "item/MarketSearch.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/BoothManager.h"
#include "item/BoothRequests.h"
#include "item/BoothStall.h"
#include "item/ItemAttribute.h"
#include "item/UseClassTypeInfo.h"
#include "platform/Clock.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/StartupLoad.h"
#include "world/FieldMapBase.h"
#include "world/ObjectMode.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

MarketSearch g_MarketSearch;

bool MarketSearch::ms_Load() {
    FUNCTION_TRACE("MarketSearch::ms_Load");
    return startup::ReadTable(rows_, "MarketSearchInfo.orv");
}

bool MarketSearch::ms_LoadBytes(const void* bytes, size_t length) {
    // The record length must be that of the row struct plus the record prefix, because ms_Category
    // reads its fields at fixed offsets.
    return rows_.dr_LoadBytes("MarketSearchInfo.orv", bytes, length) && rows_.dr_GetRecordLength() == sizeof(MarketSearchInfo) + orv::kRecordPrefix;
}

// Scans the rows in order, so the first of several rows with the same key wins. The key is in
// bytes 0 to 3 and the category in bytes 4 to 7.
uint32_t MarketSearch::ms_Category(uint32_t key) const {
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) {
        const MarketSearchInfo* r = rows_.bdb_GetRow(i);
        uint32_t k = 0, category = 0;
        std::memcpy(&k, r->raw, 4);
        std::memcpy(&category, r->raw + 4, 4);
        if (k == key) return category;
    }
    // A key without a row falls into category 8, so a search for 8 also finds items whose key is
    // not listed.
    return 8;
}

uint32_t MarketSearch::ms_CategoryOfItem(uint16_t itemID) const {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
    if (e == nullptr || e->info == nullptr) return 8;
    uint32_t key = 0;
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(e->info) + market_search::kSearchKeyOffset, 4);
    return ms_Category(key);
}

namespace booth {

namespace {

using namespace market_search;
constexpr uint32_t kMarketDept = 26;

uint32_t MarketInfoU32(const ItemDataBox::ItemEntry& e, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(e.info) + offset, 4);
    return v;
}

// One 26/20 being filled.
class ResultPacket {
public:
    explicit ResultPacket(Player& p) : player_(p) { Start(); }
    void Start() {
        // Building anew writes the head again: command word in bytes 0 and 1, code in 2 and 3, and
        // a count of 0 in byte 4 that Send fills in.
        b_.emplace(out_, kMarketDept, 20);
        b_->u16(market_search::kDone).u8(0);
        count_ = 0;
    }
    void Add(const BoothItemManager::Item& i) {
        uint8_t item[ItemAttributeClass::kMaxItemForm + 4];
        std::memcpy(item, &i.item.ir_ItemID, 2);
        // The attribute writer is picked by item id; CollectMatches has already left out ids
        // without an item row.
        const uint8_t* end =
            ItemAttributeClassContainer::Get()[i.item.ir_ItemID].iac_WriteAttribute(i.item, item + 2);
        const int itemBytes = int(end - item);
        // The leading byte is the length of what follows it: 4 for the handle, 2 for the owner, 8
        // for the price, then the item. An item form of 10 bytes gives 24.
        b_->u8(uint8_t(14 + itemBytes)).u32(i.handle).u16(i.owner).bytes(&i.price, 8).bytes(item, itemBytes);
        ++count_;
        // Checked after the item is written, so a packet may pass kPacketBytes by one entry and
        // the buffer needs room for that.
        if (count_ >= kPerPacket || b_->pb_Length() > kPacketBytes) Send();
    }
    void Send() {
        out_.pp_Data()[4] = char(count_);
        if (b_->pb_Finish()) player_.so_SendProtocol(out_);
        sent_ = true;
        Start();
    }
    void Finish() {
        // A search without matches still gets one packet with count 0. When the last match just
        // filled a packet, count_ is 0 and sent_ is true, so no empty one follows.
        if (count_ > 0 || !sent_) Send();
    }

private:
    Player& player_;
    PacketBuilder<> out_;
    std::optional<PacketBuild> b_;
    int count_ = 0;
    bool sent_ = false;
};

void SkipLine(const char* name, const char* format, int id) {
    char text[96];
    // The format must take exactly one int; longer text is cut to fit the buffer.
    std::snprintf(text, sizeof text, format, id);
    g_Assert.ac_AssertFail((std::string(name) + text).c_str(), id);
}

// The offer's owner still sits at his selling booth on this map (a player
// who left without closing leaves no offers to find).
bool SellingHere(uint16_t owner, const FieldMapBase& map) {
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(owner);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_GetMode() != kModeBooth ||
        o->so_GetFieldMap() != &map)
        return false;
    return BoothsOf(*o).Current().sb_IsSelling();
}

void SearchAnswer(Player& p, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, kMarketDept, 20);
    // The same head as a result packet with a count of 0, so a refusal carries no offers.
    b.u16(code).u8(0);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

// A refusal leaves owner and coordinates at 0, which keeps the packet the same length for every
// code.
void PositionAnswer(Player& p, uint16_t code, uint16_t owner = 0, uint32_t x = 0, uint32_t y = 0) {
    PacketBuilder<32> out;
    PacketBuild b(out, kMarketDept, 22);
    b.u16(code).u16(owner).u32(x).u32(y);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace

void CollectMatches(const BoothManager& index, uint32_t category, bool ownClass, uint8_t playerClass,
                    std::vector<const BoothItemManager::Item*>* out) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ";
    out->clear();
    for (const BoothItemManager::Item& i : index.Items().Items()) {
        const uint16_t id = i.item.ir_ItemID;
        if (id == ItemRecord::kNoItem) continue;
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
        if (e == nullptr) {
            SkipLine(name, " - 해당 아이템 정보를 찾을 수 없습니다.. (Item ID : %d)", id);
            continue;
        }
        if (e->info == nullptr) {
            SkipLine(name, " - 해당 아이템의 ItemInfo 가 없습니다. (Item ID : %d)", id);
            continue;
        }
        // Category 0 means no filter. The reads through MarketInfoU32 depend on the null check of
        // info above.
        if (category != 0 && g_MarketSearch.ms_Category(MarketInfoU32(*e, kSearchKeyOffset)) != category) continue;
        if (ownClass && !g_UseClassTypeInfo.ucti_Contains(MarketInfoU32(*e, ItemInfoField::kUseClass), playerClass)) continue;
        // The pointers lead into the index's own items, so the list must be used up before the
        // index changes.
        out->push_back(&i);
    }
}

void sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    const uint32_t category = PacketField<uint32_t>(packet, 2);
    const bool ownClass = PacketField<uint8_t>(packet, 6) == 1;
    // The two kinds of search are paced apart, each with its own time.
    const int kind = PacketField<uint8_t>(packet, 7) == 1 ? 0 : 1;
    PlayerBooths& booths = BoothsOf(p);
    const int64_t now = int64_t(platform::NowSeconds());
    if (booths.searchTime[kind] != 0 && now - booths.searchTime[kind] < kPaceSeconds) return SearchAnswer(p, kTooSoon);
    // Set only for a search that was let through, so asking too soon does not prolong the wait. A
    // search that then fails for want of a map has still used its turn.
    booths.searchTime[kind] = now;
    const FieldMapBase* map = p.so_GetFieldMap();
    if (map == nullptr) return SearchAnswer(p, kNoMap);
    const uint8_t playerClass = player::ObjectOps::Of(p).sp_GetClass(p);
    std::vector<const BoothItemManager::Item*> found;
    CollectMatches(BoothManagerOf(*map), category, ownClass, playerClass, &found);
    ResultPacket result(p);
    for (const BoothItemManager::Item* i : found)
        if (SellingHere(i->owner, *map)) result.Add(*i);
    result.Finish();
}

void sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    const uint32_t itemHandle = PacketField<uint32_t>(packet, 2);
    const uint16_t owner = PacketField<uint16_t>(packet, 6);
    // The checks run from the request's own values to the map, the store and the offer, and the
    // first that fails decides the code.
    if (owner == kNoOwner) return PositionAnswer(p, kBadOwner);
    if (itemHandle == kNoItemHandle) return PositionAnswer(p, kBadItem);
    const FieldMapBase* map = p.so_GetFieldMap();
    if (map == nullptr) return PositionAnswer(p, kNoMap);
    const BoothManager& index = BoothManagerOf(*map);
    const BoothStoreManager::Store* store = index.Stores().Find(owner);
    if (store == nullptr) return PositionAnswer(p, kNoStore);
    bool listed = false;
    for (const BoothStoreManager::StoreItem& i : store->items)
        if (i.handle == itemHandle) listed = true;
    // The offer must be both in this owner's store and in the item index; a handle from another
    // booth is refused.
    if (!listed || index.Items().GetItem(itemHandle) == nullptr) return PositionAnswer(p, kNotOffered);
    const std::optional<StorePosition> at = index.Stores().GetStorePosition(owner);
    if (!at) return PositionAnswer(p, kNoStore);
    PositionAnswer(p, market_search::kDone, owner, at->x, at->y);
}

} // namespace booth
