#pragma once
// The item mix: the catalyst ("AddMixItem") and two items of one id, each
// upgraded at least to "MixMinUpgrade", make the item "ItemMix.orv" names
// for that id. One of each offered cell and the product's free cell are
// locked under one index and 13/203 asks the database; 13/204 14272 applies
// them. A stack is lowered only on the copy its lock applies, so a refusal
// leaves every offered item whole.
#include <cstdint>

#include "item/ItemRecord.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace item_mix {

using Player = OrvelObjectClass::OrvelPlayer;

// 12/106 codes.
enum Code : uint16_t {
    kDone = 14272,
    kBelowLeast = 14273,
    kEquipped = 14274,
    kDiffer = 14276,
    kBadCatalyst = 14277,
    kBadItem = 14278,
    kCannotMake = 14279,
};

constexpr int kRequestLength = 165;

// "AddMixItem" and "MixMinUpgrade", read at first use and kept.
uint16_t MixCatalystID();
uint8_t MixLeastUpgrade();

// The product of a mix of two items of itemID: made with "-o", a
// registration number of creation type 1, random options and, for an
// amulet, the accessory steps up to its level; the pet fields of a pet.
// kDone, kBadItem (no row, no product, no stack) or kCannotMake (no kind, a
// capsule, a pet without pet data).
uint16_t MakeMixProduct(uint16_t itemID, ItemRecord* out);

// 12/105.
void sp_NC_ITEM_MIX_ITEM_REQ(Player& p, const NETCOMMAND* packet, int n);

} // namespace item_mix
