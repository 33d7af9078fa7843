#pragma once
// Dismantling at an NPC: one piece of equipment becomes a number of the
// dismantling product ("Mirel") by "ItemDismantle.orv" (row = the piece's
// upgrade level, column = its equipment group and grade). The piece's cell
// and every product cell are locked under one index and 13/118 asks the
// database; only its success (13/119 5760) removes the piece and stores the
// product.
#include <cstdint>
#include <vector>

#include "item/ItemRecord.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace item_dismantle {

using Player = OrvelObjectClass::OrvelPlayer;

// 12/43 codes.
enum Code : uint16_t {
    kDone = 5760,
    kWrongMode = 5761,
    kNoNPC = 5762,
    kStacked = 5763,
    kMapForbids = 5764,
    kBadItem = 5766,
    kAboveLimit = 5767,
    kBusy = 5768,
    kWrongKind = 5769,
    kNoYield = 5770,
    kNoProduct = 5771,
    kNoRoom = 5772,
};

constexpr int kMaxPortions = 64;
constexpr uint8_t kHighestLimit = 12;
constexpr int kRecordBytes = 43;
constexpr int kRecordsAt = 28;  // from the command word

// The yield of a row for an item class (4-8) and grade (1-5); 0 outside.
uint32_t DismantleYield(const ItemDismantle& row, int32_t itemClass, uint32_t grade);

// Where the attribute bytes keep the upgrade level for an attribute class:
// 8 for amulets and bracelets, 0 for weapons and armour, -1 for classes
// that cannot be dismantled.
int UpgradeLevelByte(uint8_t attributeClass);

// One inventory cell as the placement sees it.
struct ProductCellView {
    bool locked = false;
    bool empty = true;
    bool holdsProduct = false;
    uint32_t lot = 0;
};
// One portion of the product: its cell, the amount added and, onto a stack,
// the stack's new count.
struct ProductPortion {
    uint16_t slot = 0;
    uint32_t added = 0;
    bool isNew = true;
    uint32_t newLot = 0;
};
// Portions of min(r, greatest) while r >= 1, at most kMaxPortions: onto the
// first unlocked stack of the product that takes the whole portion and
// holds no earlier one, else into the first unlocked empty cell not used
// yet. kDone, kNoProduct (a greatest count of 0 makes nothing) or kNoRoom
// (no cell, or a yield that 64 portions cannot hold).
uint16_t PlacePortions(const std::vector<ProductCellView>& cells, uint32_t yield, uint32_t greatest,
                       std::vector<ProductPortion>* out);

// 12/42 and 13/119.
void sp_NC_ITEM_DISMANTLE_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_DISMANTLE_ACK(const NETCOMMAND* packet, int n);

} // namespace item_dismantle

// Built for one request: where the product goes and the request that asks
// for it.
class ItemDismantleProducer {
public:
    struct Portion {
        uint16_t slot = 0;
        const class ItemAttributeClass* kind = nullptr;
        ItemRecord item;  // as it will be
        uint32_t added = 0;
        bool isNew = true;
    };

    ItemDismantleProducer(OrvelObjectClass::OrvelPlayer& player, uint8_t sourceSlot, const ItemRecord& source,
                          uint16_t productID, uint32_t yield);

    // kDone, kNoProduct or kNoRoom; the portions are chosen.
    uint16_t idp_WhereProductStore();
    // Sends 13/118 and locks the source and every portion's cell under one
    // index; false (the client told) when the request could not leave.
    bool id_ProductExecute();

    const std::vector<Portion>& idp_Portions() const { return portions_; }

private:
    OrvelObjectClass::OrvelPlayer& player_;
    uint8_t sourceSlot_;
    ItemRecord source_;
    uint16_t productID_;
    uint32_t yield_;
    std::vector<Portion> portions_;
};
