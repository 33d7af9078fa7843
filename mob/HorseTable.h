#pragma once
// Horses: the riding table's rows as the riding code reads them, the table's
// entries in file order, the hunger arithmetic and the ride item's attribute
// fields. The player side (cast, mounting, feeding, saving) is item/RideItem.
//
// Row layout ("Riding.orv", 346 bytes): 0 item id, 2 item name (32), 130 a
// 16-bit value the mover upgrade reads, 132 food item name (32, "-" none),
// 164 expiry term in hours, 166 feed amount, 168 maximum hunger, 170 initial
// hunger, 172 hunger interval (ms), 174 hunger decrease, 176 and 178 the two
// riding speeds, 180 cast time (ms), 182 cool time (32-bit ms), 186 ride look;
// the rest is not read here.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace horse {

constexpr size_t kRowBytes = 346;
constexpr uint16_t kNoItem = 0xFFFF;

struct RideRow {
    uint16_t itemId = kNoItem;
    char itemName[33] = {};
    uint16_t upgradeValue = 0;
    char foodName[33] = {};
    uint16_t foodItemId = kNoItem;  // resolved from foodName; 0xFFFF unknown
    uint16_t term = 0;
    uint16_t feedAmount = 0;
    uint16_t maxHunger = 0;
    uint16_t initHunger = 0;
    uint16_t hungerInterval = 0;
    uint16_t hungerDecrease = 0;
    uint16_t speeds[2] = {0, 0};
    uint16_t castTime = 0;
    uint32_t coolTime = 0;
    uint16_t look = 0;
};

// Decodes one row; the food item id is resolved through the item table.
RideRow DecodeRow(const uint8_t* row);

struct Entry {
    uint16_t itemId = kNoItem;
    const RideRow* row = nullptr;  // null: an entry without row data
};

class RideTable {
public:
    void Clear();
    // The rows of the file: an item id without an item-table row keeps its
    // entry without row data.
    void Build(const uint8_t* const* rows, size_t count);
    void BuildFrom(const CDataReader& reader);
    // Tests place their own entries (row may be null).
    void Add(uint16_t itemId, const RideRow* row);

    // Linear search; null when absent.
    const Entry* rpdb_Find(uint16_t itemId) const;
    // Indexed; null for a negative index or one past the count.
    const Entry* rpdb_GetRide(int index) const;
    size_t Count() const { return entries_.size(); }
    // The search of a cast: the first entry of the id decides; an entry
    // without row data ends the search with nothing.
    const RideRow* CastRow(uint16_t itemId) const;
    // The row whose food item is this id (the horse food use); null none.
    const RideRow* RowOfFood(uint16_t foodItemId) const;

private:
    std::vector<RideRow> owned_;
    std::vector<Entry> entries_;
};

extern RideTable g_RideTable;

// --- hunger ---
// One hunger step: unchanged when the rider is free of hunger or the row
// decreases by 0; never below 0 and never above the maximum.
uint16_t HungerAfterStep(uint16_t hunger, const RideRow& row, bool hungerFree);
// One feeding: up to the maximum.
uint16_t HungerAfterFeed(uint16_t hunger, const RideRow& row);
// The next hunger tick from now: the interval in ms times 10 / 1000.
uint32_t NextHungerTick(uint32_t now, const RideRow& row);

// --- the ride item's attribute bytes (item class 23) ---
namespace attr {
uint16_t Hunger(const uint8_t* a);
void SetHunger(uint8_t* a, uint16_t hunger);
bool ExpirySet(const uint8_t* a);  // first expiry byte not 0
bool Active(const uint8_t* a);     // bit 15 of the word at byte 6
void SetActive(uint8_t* a, bool on);
uint32_t Bound(const uint8_t* a);
void SetBound(uint8_t* a, uint32_t v);
uint32_t HitPoints(const uint8_t* a);
uint8_t Grade(const uint8_t* a);
} // namespace attr

// The initial hunger and hit points of a new ride item: a mover item's
// MoverHG maximum (0 without) and MoverAbility hit points; a horse's
// initial hunger; 0 when the item is neither.
uint16_t RidingItem_GetHGPoint(uint16_t itemId);
uint32_t RidingItem_GetAbilityValue(uint16_t itemId);

// 8/68 arrives at the monster subsystem's handler; the item subsystem,
// which owns the inventory, installs the feeding behind it.
using FeedHandler = void (*)(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n);
void SetFeedHandler(FeedHandler handler);
void FeedRequest(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n);

} // namespace horse
