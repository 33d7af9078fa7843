#pragma once
// The player's repurchase list: the last 42 items he sold to merchants, kept
// in the player object, handed between zones through the world manager
// (4/304 in, 16/55 out), shown to the client at item and weapon merchants
// (12/91 whole, 12/92 added, 12/93 removed), and bought back with 12/89 as a
// database request (13/185 into a free cell, 13/187 into a stack).
#include <cstddef>
#include <cstdint>

#include "item/ItemRecord.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
class GameDBSession;
#include "server/PacketFrame.h"

struct SellItemInfo {
    uint16_t index = 0xFFFF;                   // 0-41 in use, 0xFFFF free
    uint64_t soldRegNo = ItemRecord::kNoRegNo;  // the sale's number (a stack's for part of it)
    ItemRecord item;                           // lot = the units sold
};

class CSellItemManager {
public:
    static constexpr int kCapacity = 42;
    static constexpr uint16_t kNone = 0xFFFF;
    // Writing stops once a record carried the output past this many bytes.
    static constexpr int kFillLimit = 7999;

    CSellItemManager() { simg_Reset(); }
    // A free entry, or the oldest one dropped (*dropped names it, else
    // kNone); the entry's index.
    uint16_t simg_Insert(uint64_t soldRegNo, const ItemRecord& item, uint16_t* dropped);
    bool simg_Remove(uint16_t index);
    const SellItemInfo* simg_GetItem(uint16_t index) const;
    // Fills the list from a 4/304 record block of n bytes: at most 42
    // records, each inside the block and naming a free index below 42.
    bool simg_Initialize(int count, const uint8_t* records, int n);
    // The records of 12/91 and of 16/55, oldest first, while they fit room;
    // *count is raised by the records written; answers the bytes written.
    int simg_FillBuffer_Client(uint8_t* count, uint8_t* out, int room) const;
    int simg_FillBuffer_Server(uint8_t* count, uint8_t* out, int room) const;
    void simg_Reset();
    int simg_Count() const { return count_; }
    // The index of the n-th entry from the oldest.
    uint16_t simg_At(int n) const { return n >= 0 && n < count_ ? order_[n] : kNone; }

private:
    int Fill(uint8_t* count, uint8_t* out, int room, bool server) const;
    SellItemInfo entries_[kCapacity];
    uint16_t order_[kCapacity] = {};
    int count_ = 0;
};

namespace SellItemManager {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

// The player's list (null for an object without items).
CSellItemManager* Of(Object& player);

// A sale applied: the item enters the list (not chests, capsules or items
// without a row); at an item or weapon merchant 12/93 for a dropped entry,
// then 12/92.
void so_ply_SellItemList_Insert(Object& player, uint64_t soldRegNo, const ItemRecord& item);
// A repurchase applied: the entry leaves the list (12/93 at such a merchant).
void so_ply_SellItemList_Remove(Object& player, uint16_t index);
// 12/91 with the whole list; nothing for an empty one.
void so_ply_SendSellItemInfo_Client(Object& player);
// 16/55 to the world manager (the player's world-manager handle); nothing
// for an empty list.
void so_ply_SendSellItemInfo_World(Object& player, uint16_t worldManagerHandle);
// 4/304's block after its head: count byte, then the records.
void so_ply_SetSellItemInfo(Object& player, const uint8_t* block, int n);

// 12/89 and the database's answers 13/186, 13/188.
void sp_NC_ITEM_REPURCHASE_REQ(Player& player, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_REPURCHASE_ACK(const NETCOMMAND* packet, int n, const char* name);

} // namespace SellItemManager
