#pragma once
// Timed items: decorations, action items and mini-house items whose item
// record carries a packed expiry date. Once a world-time minute the
// player's charged-effect minute starts the clock of new timed items (13/73
// saves the date) and deletes the expired ones (13/89). A term-extension
// item moves a running date later, never past 90 days from now (12/87 →
// 13/183 → 13/184 → 12/88); its cells change only when the database agrees.
#include <cstdint>
#include <ctime>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
struct ItemRecord;

namespace timed_item {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kExtended = 13848,
    kRefused = 13850,
    kBadExtender = 13851,
    kNoItemUse = 13852,
    kEmptyCell = 13853,
    kLowLevel = 13854,
    kNoRow = 13855,
    kCannotExtend = 13856,
    kNotExtender = 13857,
};

constexpr int kCapHours = 2160;  // 90 days

// --- the dates, in 64-bit calendar time ---
// The date a clock started at local time `now` runs to: now + hours through
// the calendar; 0 hours never ends (2255-12-31 23:59).
uint32_t StartDate(int hours, const struct tm& now);
// An item with a date whose year byte is set expires in the first minute
// after its date.
bool Expired(uint32_t date, uint32_t nowPacked);
// The extended date: old + hours, at most now + 90 days.
uint32_t ExtendedDate(uint32_t oldDate, int hours, const struct tm& now);

// --- the minute (in its order) ---
void sp_DecorationActivCheck(Player& p);
void sp_ActionItemActivCheck(Player& p);
void sp_ChargedItemLimitCheck(Player& p, uint8_t boxType);
void sp_SmallChargedItemLimitCheck(Player& p);
bool sp_ItemDelete(Player& p, uint8_t boxType, uint16_t slot, uint32_t date);
bool sp_SmallItemDelete(Player& p, uint16_t slot, uint32_t date);

// --- the term extension ---
// 12/87 {8-bit extension slot, 8-bit target slot}.
void sp_NC_ITEM_TERMEXTEND_REQ(Player& p, const NETCOMMAND* packet, int n);
// 13/184 {lock index, character, handle, code}.
void gds_NC_ITEMDB_TERMEXTEND_ACK(const NETCOMMAND* packet, int n);

} // namespace timed_item
