#pragma once
// Splitting a stack into an empty cell (12/13, 13/52) and the player's lot
// history: the last 64 operations that change where lots lie, checked after
// each confirmed one so that the player's total of the item is what it was.
// The checks only write "ItemMSLog" lines; a lot that differs from the
// database's cuts the player (1676).
#include <cstdint>

#include "item/ItemRecord.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

class ItemLotInspector {
public:
    static constexpr int kEntries = 64;
    static constexpr uint32_t kMask = 63;
    enum Act : uint32_t { None = 0, Split = 1, Merge = 2, SplitMerge = 3, Move = 4, Exchange = 5 };
    struct From {
        uint8_t valid = 0;
        uint16_t cell = 0;
        ItemRecord item;
    };
    struct To {
        uint8_t valid = 0;
        uint16_t cell = 0;
    };
    struct Entry {
        uint32_t act = 0;
        uint16_t itemId = ItemRecord::kNoItem;
        From from[2];
        To to[2];
        uint32_t movedLot = 0;
        uint32_t totalLot = 0;
        uint8_t storageFlag = 0;
    };

    ItemLotInspector();
    void ili_Clear();
    uint32_t ili_Pending() const { return pending_; }
    // The entry at the ring position, made fresh for a new act.
    Entry& ili_Begin(uint32_t act);
    const Entry& ili_Current() const { return entries_[position_]; }
    uint32_t ili_Position() const { return position_; }
    // Whether the pending act passed (lines to "ItemMSLog" when not).
    bool ili_Check(OrvelObjectClass::OrvelPlayer& p) const;
    void ili_History(OrvelObjectClass::OrvelPlayer& p) const;
    // Ends the pending act: the check first when asked.
    bool ili_Next(OrvelObjectClass::OrvelPlayer& p, bool check);

private:
    bool ili_ItemCheck(OrvelObjectClass::OrvelPlayer& p, const ItemRecord& image, int which) const;

    uint32_t pending_ = 0;
    Entry entries_[kEntries];
    uint32_t position_ = 1;
};

namespace ItemSplit {

using Player = OrvelObjectClass::OrvelPlayer;

ItemLotInspector& InspectorOf(Player& p);
// The player's total of an item id in the inventory, and in the account
// storage: when record, while it was opened at the store manager (the flag
// is set to say so), else when the flag says it was counted.
uint32_t sp_TotalItemLot(Player& p, uint16_t itemId, uint8_t* storageFlag, bool record);
// The lot of the item with that registration number in the inventory, the
// account storage or the guild storage; 0 when none holds it.
uint32_t so_ply_ItemLotCheck(Player& p, uint64_t regNo);
// The ring moves on (the check first when asked).
bool sp_LotInspectorNext(Player& p, bool check);
// A lot the database answered that differs from the zone's: the line to
// "ItemMSLog" and the player cut (1676).
void LotMismatch(Player& p, const char* what);

void sp_NC_ITEM_SPLIT_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_SPLITSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_SPLITFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemSplit
