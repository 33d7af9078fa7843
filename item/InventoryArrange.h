#pragma once
// The inventory sorted on request (12/74) one relocation at a time, the
// items the item table marks for deletion destroyed at login, and the
// lookup of the first usable cell holding an item.
#include <cstdint>
#include <string>
#include <vector>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ItemInventoryCell;

namespace InventoryArrange {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kStarted = 12456,
    kTooSoon = 12457,
    kNotNow = 12458,
    kLocked = 12459,
    kUpgradeOpen = 12460,
};
// Steps an arrangement may take, and the ticks between two starts.
constexpr uint16_t kMostSteps = 144;
constexpr uint32_t kStartGapTicks = 50;

// The player's side, kept with his items.
struct State {
    uint16_t budget = 0;  // steps left; 0: no arrangement runs
    uint32_t startTick = 0;
    bool started = false;  // an accepted start is on record
};

// The cell's place in the order: smaller first; all ones for an empty cell.
uint64_t SortKey(const ItemInventoryCell& cell);

// 12/74 (n counts the command word): the checks, 12/75 and the first step.
void sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(Player& p, const NETCOMMAND* packet, int n);
// One step: the first cell out of order is fetched into its place by a
// relocation; its success answer runs the next step. The arrangement stops
// when the inventory is in order, at a locked cell (12/75 12459), when the
// relocation is refused, and when the steps are used up. It holds no lock
// of its own.
void so_ply_ArrangeInven(Player& p);
// 1: 144 steps; 0: stops (a relocation's failure answer).
void sp_ArrangeSet(Player& p, int on);
bool sp_ArrangeRunning(Player& p);
// True within 5 seconds of the last accepted start; else the start is now.
// Before the first start there is none to be near (the clock's first
// seconds would otherwise refuse every start).
bool sp_ArrangeTooSoon(Player& p);

// At login: every unlocked inventory item whose delete code is code, in
// requests of at most 127 items under their own lock indices. False when
// nothing was sent.
bool sp_ItemInvenDelete(Player& p, uint32_t code);
// The first inventory cell below the usable size holding the item and not
// locked: true with its cell word (9 << 10 | slot).
bool sp_FindItemFromInventory(Player& p, uint16_t itemID, uint16_t* cellWord);

// The operator listing: a line per occupied inventory cell, then per worn
// item ("     Inv %3d   <number>   <name>", "     Equ ..."), each sent to the
// player as a notice unless quiet. An item the table does not know ends the
// listing (of the inventory: all of it; of the equipment: its part).
// Answers the lines made.
std::vector<std::string> so_ply_InvenWrite(Player& p, bool quiet);

} // namespace InventoryArrange
