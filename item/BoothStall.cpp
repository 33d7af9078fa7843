/*
 * Keeps a booth record for each player and carries out what a booth does: boarding entries,
 * sending its list to a viewer and, for a selling booth, freeing its locks. BoothsOf finds the
 * record; the opening code then clears a booth, takes a lock index and boards the entries one by
 * one. A selling booth stores slots and reads the items from the inventory whenever it is shown,
 * so it locks those slots; a buying booth copies item ids and locks nothing.
 */
#include "item/BoothStall.h"

#include <cstring>
#include <unordered_map>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/InventoryCellLock.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace booth {

namespace {

constexpr uint32_t kStallDept = 26;

const ItemBag& StallInventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory); }

struct Registry {
    std::unordered_map<const OrvelObjectClass::OrvelObject*, PlayerBooths> players;
};
Registry& Players() {
    static Registry r;
    return r;
}

} // namespace

StreetBooth& BaseBooth() {
    static StreetBooth base;
    return base;
}

// The record is made on first use. Map nodes do not move when others are added, so the returned
// reference, and a current pointer into the same record, stay valid until ClearPlayerBooths.
PlayerBooths& BoothsOf(OrvelObjectClass::OrvelObject& player) {
    PlayerBooths& b = Players().players[&player];
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    // A pooled object serves another character now: nothing of the last stays.
    if (b.charNo != charNo) {
        b = PlayerBooths{};
        b.charNo = charNo;
    }
    return b;
}

void ClearPlayerBooths() { Players().players.clear(); }

// Keeps the sum within 0 and kEntries: 3 and -5 give 0, and a sum above kEntries gives kEntries.
int BoothSize(int characterSize, int chargedBonus) {
    const int size = characterSize + chargedBonus;
    return size < 0 ? 0 : size > kEntries ? kEntries : size;
}

int BoothSizeOf(Player& player) {
    return BoothSize(BoothsOf(player).characterSize, itemfeature::ObjectOps::Of(player).sp_ChargedBoothSteps(player));
}

void SetCharacterBoothSize(Player& player, int size) { BoothsOf(player).characterSize = size; }

void StreetBooth::sb_RefreshError(Player& player, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, kStallDept, 11);
    // Code, owner 0 and count 0: the same header as the selling list under command 11, with no
    // entries behind it.
    b.u16(code).u16(0).u8(0);
    if (b.pb_Finish()) player.so_SendProtocol(out);
}

// ---- the selling booth ----

void StreetBoothSell::sb_TakeLockIndex(InventoryLocking::InventoryCellLockList& locks) {
    lockIndex = locks.icl_NextIndex();
    locks.icl_AdvanceIndex();
}

void StreetBoothSell::sb_Close(Player& owner) {
    if (InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(owner)) locks->icl_Free(&owner, lockIndex);
}

void StreetBoothSell::sb_Clear() {
    for (Entry& e : entries) e = Entry{};
}

void StreetBoothSell::sb_Boarding(InventoryLocking::InventoryCellLockList& locks, const ItemInventoryCell& cell,
                                  const OpenEntry& entry, int boothSize) {
    (void)cell;
    const int b = entry.board;
    // BoothSize never exceeds kEntries, so for a size taken from it this test also keeps the index
    // below inside the array. A refusal is logged, but the caller gets no result.
    if (b >= boothSize) return g_Assert.ac_AssertFail("StreetBoothSell::sbs_Boarding : Too many board", b);
    if (entries[b].holds) return g_Assert.ac_AssertFail("StreetBoothSell::sbs_Boarding : Duplicate board", b);
    entries[b] = Entry{true, entry.slot, entry.price};
    locks.icl_OnlyLock(lockIndex, ItemBoxType::Inventory, entry.slot);
}

// Writes one record per held board and returns the bytes used, or -1 when the next record does not
// fit. With 20 item bytes the length byte holds 29 (board 1, price 8, item 20) and the whole
// record takes 30.
int StreetBoothSell::sbs_FillBufferItem(Player& ownerPlayer, uint8_t* count, uint8_t* out, int capacity) {
    const ItemBag& inv = StallInventory(ownerPlayer);
    const int size = BoothSizeOf(ownerPlayer);
    int at = 0;
    *count = 0;
    for (int b = 0; b < size; ++b) {
        Entry& e = entries[b];
        if (!e.holds) continue;
        const ItemInventoryCell& cell = inv.ib_Cell(e.slot);
        // A slot found empty gives its board up, so showing the list can change the booth.
        if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) {
            e = Entry{};  // sold
            continue;
        }
        uint8_t item[ItemAttributeClass::kMaxItemForm + 4];
        const uint8_t* end = cell.iic_WriteItem(*cell.iic_Kind, cell.iic_Item.ir_ItemID, item);
        const int itemBytes = int(end - item);
        const int rest = 1 + 8 + itemBytes;
        if (at + 1 + rest > capacity) return -1;
        out[at] = uint8_t(rest);
        out[at + 1] = uint8_t(b);
        std::memcpy(out + at + 2, &e.price, 8);
        std::memcpy(out + at + 10, item, size_t(itemBytes));
        at += 1 + rest;
        ++*count;
    }
    return at;
}

void StreetBoothSell::sb_Show2Client(Player& ownerPlayer, Player& viewer, bool entering) {
    PacketBuilder<> out;
    PacketBuild b(out, kStallDept, entering ? 8 : 11);
    b.u16(kDone).u16(uint16_t(ownerPlayer.so_GetHandle())).u8(0);
    uint8_t count = 0;
    // The list goes straight into the packet's buffer behind the header, bypassing the builder.
    // That is why the count, the header's last byte, is filled in afterwards and the length is set
    // by hand.
    uint8_t* list = reinterpret_cast<uint8_t*>(out.pp_Data()) + b.pb_Length();
    const int room = ProtocolPacket::kMaxSendLength - b.pb_Length();
    const int n = sbs_FillBufferItem(ownerPlayer, &count, list, room);
    if (n < 0) return g_Assert.ac_AssertFail("StreetBoothSell::sb_Show2Client : Packet Too Long", room);
    out.pp_Data()[b.pb_Length() - 1] = char(count);
    if (out.pp_SetPacketLen(b.pb_Length() + n)) viewer.so_SendProtocol(out);
}

// ---- the buying booth ----

void StreetBoothBuy::sb_Clear() {
    for (Entry& e : entries) e = Entry{};
}

void StreetBoothBuy::sb_Boarding(InventoryLocking::InventoryCellLockList& locks, const ItemInventoryCell& cell,
                                 const OpenEntry& entry, int boothSize) {
    (void)locks;
    const int b = entry.board;
    if (b >= boothSize) return g_Assert.ac_AssertFail("StreetBoothBuy::sbs_Boarding : Too many board", b);
    if (entries[b].itemID != ItemRecord::kNoItem)
        return g_Assert.ac_AssertFail("StreetBoothSell::sbs_Boarding : Duplicate board", b);
    // The id is copied, so the offer does not follow later changes in the sample's slot.
    entries[b] = Entry{cell.iic_Item.ir_ItemID, entry.wanted, entry.price};
}

void StreetBoothBuy::sb_Show2Client(Player& ownerPlayer, Player& viewer, bool entering) {
    PacketBuilder<1024> out;
    PacketBuild b(out, kStallDept, entering ? 9 : 12);
    b.u16(kDone).u16(uint16_t(ownerPlayer.so_GetHandle()));
    uint8_t count = 0;
    // Counted in a first pass, because the count precedes the entries in the packet. An entry
    // takes 13 bytes: board 1, item id 2, price 8, wanted 2.
    for (const Entry& e : entries)
        if (e.itemID != ItemRecord::kNoItem) ++count;
    b.u8(count);
    for (int i = 0; i < kEntries; ++i) {
        const Entry& e = entries[i];
        if (e.itemID == ItemRecord::kNoItem) continue;
        b.u8(uint8_t(i)).u16(e.itemID).bytes(&e.price, 8).u16(e.wanted);
    }
    if (b.pb_Finish()) viewer.so_SendProtocol(out);
}

} // namespace booth
