/*
 * Turns the packed riding rows into typed records and answers lookups on them by item, by position
 * or by food, next to the hunger arithmetic and the access to a ride item's attribute bytes. Build
 * decodes the rows first and then makes entries pointing into them, looking up names and ids in
 * the item table, so that table has to be filled before. Feeding requests pass through one
 * installed handler and are dropped while there is none.
 */
#include "mob/HorseTable.h"

#include <cstring>

#include "foundation/ItemDataBox.h"
#include "mob/MoverDataBox.h"

namespace horse {

RideTable g_RideTable;

namespace {

uint16_t U16(const uint8_t* p, size_t at) {
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}
uint32_t U32(const uint8_t* p, size_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
void Name(char (&out)[33], const uint8_t* p, size_t at) {
    std::memcpy(out, p + at, 32);
    out[32] = 0;
}

} // namespace

// The fixed offsets reach byte 187, so the row must be at least 188 bytes long; nothing here
// checks it.
RideRow DecodeRow(const uint8_t* row) {
    RideRow r;
    r.itemId = U16(row, 0);
    Name(r.itemName, row, 2);
    r.upgradeValue = U16(row, 130);
    Name(r.foodName, row, 132);
    r.foodItemId = (r.foodName[0] == 0 || std::strcmp(r.foodName, "-") == 0)
                       ? kNoItem
                       : g_ItemDataBox.idb_IndexFromName(r.foodName);
    r.term = U16(row, 164);
    r.feedAmount = U16(row, 166);
    r.maxHunger = U16(row, 168);
    r.initHunger = U16(row, 170);
    r.hungerInterval = U16(row, 172);
    r.hungerDecrease = U16(row, 174);
    r.speeds[0] = U16(row, 176);
    r.speeds[1] = U16(row, 178);
    r.castTime = U16(row, 180);
    r.coolTime = U32(row, 182);
    r.look = U16(row, 186);
    return r;
}

// The entries of Build point into owned_, so both are emptied together; pointers handed out
// earlier end here.
void RideTable::Clear() {
    entries_.clear();
    owned_.clear();
}

void RideTable::Build(const uint8_t* const* rows, size_t count) {
    Clear();
    owned_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // A null row leaves no entry, so the positions rpdb_GetRide takes count stored entries,
        // not file rows.
        if (rows[i] == nullptr) continue;
        owned_.push_back(DecodeRow(rows[i]));
    }
    // The vector is not touched again, so the pointers stay.
    for (const RideRow& r : owned_) entries_.push_back({r.itemId, g_ItemDataBox[r.itemId] != nullptr ? &r : nullptr});
}

void RideTable::BuildFrom(const CDataReader& reader) {
    std::vector<const uint8_t*> rows;
    for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i) rows.push_back(reader.dr_GetRecord(i));
    Build(rows.data(), rows.size());
}

// Only the pointer is stored: the caller's row must outlive the entry.
void RideTable::Add(uint16_t itemId, const RideRow* row) { entries_.push_back({itemId, row}); }

const Entry* RideTable::rpdb_Find(uint16_t itemId) const {
    for (const Entry& e : entries_)
        if (e.itemId == itemId) return &e;
    return nullptr;
}

const Entry* RideTable::rpdb_GetRide(int index) const {
    if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
    return &entries_[size_t(index)];
}

const RideRow* RideTable::CastRow(uint16_t itemId) const {
    for (const Entry& e : entries_) {
        // Tested before the id, so an entry without row data also hides the entries behind it from
        // a cast, while rpdb_Find still reaches them.
        if (e.row == nullptr) return nullptr;
        if (e.itemId == itemId) return e.row;
    }
    return nullptr;
}

const RideRow* RideTable::RowOfFood(uint16_t foodItemId) const {
    // Rows without food hold kNoItem as their food id, so without this test the first of them
    // would match.
    if (foodItemId == kNoItem) return nullptr;
    for (const Entry& e : entries_)
        if (e.row != nullptr && e.row->foodItemId == foodItemId) return e.row;
    return nullptr;
}

uint16_t HungerAfterStep(uint16_t hunger, const RideRow& row, bool hungerFree) {
    if (hungerFree || row.hungerDecrease == 0) return hunger;
    // Signed, so that hunger 5 less 10 gives -5 and then 0 instead of wrapping to a huge value.
    int32_t h = int32_t(hunger) - int32_t(row.hungerDecrease);
    if (h < 0) h = 0;
    if (h > row.maxHunger) h = row.maxHunger;
    return uint16_t(h);
}

uint16_t HungerAfterFeed(uint16_t hunger, const RideRow& row) {
    // In 16 bits 65000 + 1000 would wrap to 464; the wide sum is 66000 and is cut to the maximum.
    const uint32_t h = uint32_t(hunger) + row.feedAmount;
    return uint16_t(h > row.maxHunger ? row.maxHunger : h);
}

// An interval of 60000 ms adds 600 ticks; one below 100 ms adds 0. The product can pass 16 bits,
// hence the cast.
uint32_t NextHungerTick(uint32_t now, const RideRow& row) { return now + uint32_t(row.hungerInterval) * 10 / 1000; }

namespace attr {
uint16_t Hunger(const uint8_t* a) { return U16(a, 0); }
void SetHunger(uint8_t* a, uint16_t hunger) { std::memcpy(a, &hunger, 2); }
bool ExpirySet(const uint8_t* a) { return a[2] != 0; }
bool Active(const uint8_t* a) { return (U16(a, 6) & 0x8000) != 0; }
void SetActive(uint8_t* a, bool on) {
    // The lower 15 bits of the word are kept: 0x0003 becomes 0x8003 when set and 0x0003 again when
    // cleared.
    uint16_t w = U16(a, 6);
    w = on ? uint16_t(w | 0x8000) : uint16_t(w & 0x7FFF);
    std::memcpy(a + 6, &w, 2);
}
uint32_t Bound(const uint8_t* a) { return U32(a, 8); }
void SetBound(uint8_t* a, uint32_t v) { std::memcpy(a + 8, &v, 4); }
uint32_t HitPoints(const uint8_t* a) { return U32(a, 12); }
uint8_t Grade(const uint8_t* a) { return a[16]; }
} // namespace attr

namespace {
const mover::Entry* MoverOfItem(uint16_t itemId) {
    const char* name = g_ItemDataBox.idb_GetIndexName(itemId);
    if (name == nullptr) return nullptr;
    return g_MoverDataBox.mvdb_GetMoverMain(name);
}
} // namespace

uint16_t RidingItem_GetHGPoint(uint16_t itemId) {
    // A mover entry decides alone: without hunger data it gives 0 and the riding table is not
    // asked.
    if (const mover::Entry* m = MoverOfItem(itemId)) return m->hunger != nullptr ? m->hunger->maxHunger : 0;
    const Entry* e = g_RideTable.rpdb_Find(itemId);
    return e != nullptr && e->row != nullptr ? e->row->initHunger : 0;
}

uint32_t RidingItem_GetAbilityValue(uint16_t itemId) {
    const mover::Entry* m = MoverOfItem(itemId);
    return m != nullptr && m->ability != nullptr ? m->ability->hp : 0;
}

namespace {
FeedHandler g_feed = nullptr;
}

void SetFeedHandler(FeedHandler handler) { g_feed = handler; }

void FeedRequest(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n) {
    if (g_feed != nullptr) g_feed(p, packet, n);
}

} // namespace horse
