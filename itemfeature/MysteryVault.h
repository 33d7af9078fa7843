#pragma once
// Mystery vault boxes: a box used on the use road draws its outcomes from
// "MysteryVaultServer.orv" (rows on their own chance, or at most one row of
// a pick group), makes the items in free inventory cells and asks the game
// database (13/158) to remove the box and store them, all under one lock
// index; 13/159 applies or frees it.
#include <cstdint>
#include <functional>
#include <vector>

#include "item/ItemRecord.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace MysteryBoltTable {

using Player = OrvelObjectClass::OrvelPlayer;

// Codes of an opening (answered on the use road).
enum Code : uint16_t {
    kSent = 1792,
    kCannotMake = 1793,
    kNoBox = 1794,
    kNoRoom = 1827,
    kNothing = 1828,
    kBoxGone = 1829,
};

struct VaultResult {
    uint16_t itemID;
    uint8_t lot;
};

// The draw over a box's outcome rows in order. roll gives 0-999;
// yields(row) tells whether a chosen row gives its item (the class test and
// the item's name); a chosen row closes its group either way.
std::vector<VaultResult> DrawOutcomes(const std::vector<const MysteryVaultServer*>& rows,
                                      const std::function<uint32_t()>& roll,
                                      const std::function<uint16_t(const MysteryVaultServer&)>& yields);

// Opens the box: true when the request left (code 1792). Without an out
// code nothing happens.
bool ItemBoxOpen(Player& p, const ItemRecord* box, uint16_t* code);

} // namespace MysteryBoltTable
