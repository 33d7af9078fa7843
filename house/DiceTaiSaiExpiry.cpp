// The expiry of the mini-game box's table items: an expired table item
// becomes the expired-table item through the game database (43/44 → 43/45),
// under a furniture lock of the owner, so nothing changes before the
// database agreed.
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/PackedDate.h"
#include "foundation/TextLog.h"
#include "house/DiceTaiSai.h"
#include "house/DiceTaiSaiPackets.h"
#include "house/HousePlayer.h"
#include "house/HouseTableRows.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/TimedItems.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

// Slots 0 to 97 of the box are handled here: the scan, the request and the answer each stop at
// this bound before touching a cell.
constexpr int kBoxSlots = 98;
constexpr int kDateAt = 3;             // the furniture's use end date in its attributes
constexpr int kValueAAt = 28, kValueBAt = 32;  // record offsets 38 and 42

// The date starts at an odd offset in the attribute bytes, so it is copied out rather than read
// through a cast pointer.
uint32_t DiceDateOf(const ItemRecord& item) {
    uint32_t d;
    std::memcpy(&d, item.ir_Attr + kDateAt, 4);
    return d;
}

} // namespace

// --- the table's furniture road ---

bool DiceTable::so_mh_DiceTaiSai_IsTableItem(const ItemRecord* item, int slot) const {
    // With no active table nothing matches. Otherwise either test is enough: the slot alone
    // matches even when the cell holds another registration number or is empty.
    if (item == nullptr || !so_mh_DiceTaiSai_IsActive()) return false;
    return (!item->ir_IsEmpty() && item->ir_RegNo == key_) || slot == slot_;
}

// All ones is the idle value of the pending keys, so it is turned away before it can match one.
// The key, not the slot, decides which waiting change is finished.
void DiceTable::dt_FurnitureApplied(uint64_t key, int slot) {
    if (key == ~uint64_t(0)) return;
    if (so_mh_DiceTaiSai_IsPlacePending(key)) {
        ItemBag* box = house_->so_mh_GetFurnitureBox(16);
        const ItemInventoryCell* cell = box != nullptr ? box->ib_MutableCell(slot) : nullptr;
        // The cell must still hold the item the placing was asked for, and a table already open is
        // not opened again. The mark below is dropped in either case, so one answer ends the wait.
        if (cell != nullptr && cell->iic_Item.ir_RegNo == key && !so_mh_DiceTaiSai_IsActive())
            so_mh_DiceTaiSai_Open(&cell->iic_Item, slot);
        so_mh_DiceTaiSai_SetPlacePending(0, ~uint64_t(0));
    }
    // The fold is announced before Init, because Init clears the table.
    if (so_mh_DiceTaiSai_IsRemovePending(key)) {
        so_mh_DiceTaiSai_BroadGameFold();
        so_mh_DiceTaiSai_Init();
    }
}

bool DiceTable::so_mh_DiceTaiSai_ItemIDChange(uint16_t cell, uint32_t valueA, uint32_t valueB) {
    if (ItemCellLocation::icl_Box(cell) != 16) return false;
    const uint16_t slot = ItemCellLocation::icl_Slot(cell);
    ItemBag* box = house_->so_mh_GetFurnitureBox(16);
    ItemInventoryCell* c = box != nullptr && slot < kBoxSlots ? box->ib_MutableCell(slot) : nullptr;
    if (c == nullptr || c->iic_Item.ir_IsEmpty()) return false;
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr) return false;
    std::memcpy(c->iic_Item.ir_Attr + kValueAAt, &valueA, 4);
    std::memcpy(c->iic_Item.ir_Attr + kValueBAt, &valueB, 4);
    PlayerMoney::sp_ChangeCell(*owner, cell, c->iic_Item, cell);
    return true;
}

// --- the expiry ---

bool DiceItemDue(uint32_t date, uint32_t nowPacked, bool placed, uint8_t flag, int32_t state) {
    // An unplaced item is due as soon as its date has passed. A placed one in state 2 is not due
    // with flag 0, but is due with flag 1, or with flag 0 once the state is back to 0, so a
    // running game keeps its table.
    if (!timed_item::Expired(date, nowPacked)) return false;
    return !placed || flag == 1 || state == 0;
}

bool so_DiceTaiSaiChargedItemLimitCheck(DicePlayer& owner, ItemBag* box, uint8_t boxType, uint8_t flag,
                                        int32_t state) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_DiceTaiSaiChargedItemLimitCheck");
    if (boxType != 16 || box == nullptr) return false;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(owner);
    if (locks == nullptr) return false;
    // Read once, so every slot of this pass is judged against the same time.
    const uint32_t now = charged::NowPacked().pdt_Value;
    for (int slot = 0; slot < box->ib_Capacity() && slot < kBoxSlots; ++slot) {
        const ItemRecord& item = box->ib_Cell(slot).iic_Item;
        // A locked cell already has a change waiting for its answer; skipping it keeps a later
        // pass from asking twice for the same item.
        if (item.ir_IsEmpty() || locks->icl_IsLocked(boxType, uint16_t(slot))) continue;
        const uint32_t date = DiceDateOf(item);
        // Bit 0 of the first attribute byte marks a placed item. The result of the request is not
        // used: an item that could not be sent stays as it is and is met again by a later check.
        if (DiceItemDue(date, now, (item.ir_Attr[0] & 1) != 0, flag, state))
            sp_DiceTaiSaiItemIDChange(owner, &item, boxType, slot, date);
    }
    return true;
}

bool sp_DiceTaiSaiItemIDChange(DicePlayer& owner, const ItemRecord* item, uint8_t boxType, int slot,
                               uint32_t expiry) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_DiceTaiSaiItemIDChange";
    FUNCTION_TRACE(name);
    (void)expiry;
    if (item == nullptr || item->ir_IsEmpty() || slot < 0 || slot >= kBoxSlots) return false;
    const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item->ir_ItemID);
    if (row == nullptr || row->minigameKind != 1) return false;
    DiceGameRow game;
    if (!DiceGameRow::Find(item->ir_ItemID, &game)) return false;
    const HousePlayerState* s = HousePlayerState::Of(owner);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return false;
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(owner);
    if (h == nullptr) return false;
    const uint16_t expired = DiceExpiredItemID();
    if (expired == ItemRecord::kNoItem) return false;
    DiceTable& table = h->smh_Dice();
    const bool isTable = table.so_mh_DiceTaiSai_IsTableItem(item, slot);
    // Only the active table's item needs the mark, which makes the accepted answer fold the game.
    // It is set before sending, and when it is refused nothing is sent.
    if (isTable && !table.so_mh_DiceTaiSai_SetRemovePending(1, item->ir_RegNo)) return false;
    ItemDB::Request req(owner, 1, name, {{0, 0}, 0});
    const uint16_t cell = ItemCellLocation::icl_Make(boxType, uint16_t(slot));
    bool sent = false;
    if (req.Ok()) {
        PacketBuild b(req.Packet(), 43, 44);
        // The answer brings back the handle, character, cell and lock index; these find the player
        // and the stored change again.
        b.u16(owner.so_OwnHandle()).u32(DiceCharNo(owner)).u16(cell).u16(req.LockIndex());
        b.bytes(&item->ir_RegNo, 8).u16(item->ir_ItemID).u16(expired).u32(game.incomeB).u32(0).u16(game.incomeA);
        sent = req.Send(b.pb_Length());
    }
    if (!sent) {
        // No answer will come, so the mark set above is taken back; otherwise the table would go
        // on waiting for a removal.
        if (isTable) table.so_mh_DiceTaiSai_SetRemovePending(0, ~uint64_t(0));
        return false;
    }
    // The change is made on a copy stored under the lock, and the box keeps the old item until the
    // answer is applied. The copy has the new id and loses its placed bit (5 becomes 4), but keeps
    // its registration number.
    ItemRecord copy = *item;
    copy.ir_ItemID = expired;
    copy.ir_Attr[0] &= uint8_t(~1u);
    req.Locks().icl_StoreFurniture(req.LockIndex(), cell, copy, cell, cell);
    req.Done();
    return true;
}

void DiceTable::dt_ExpiryCheck(uint32_t now, uint8_t flag) {
    if (flag == 0) {
        // The first round only starts the count: the house is still loading.
        if (nextExpiryCheck_ == 0) nextExpiryCheck_ = now + kExpiryTicks;
        // With a first call at 1000 the check is set for 1300, and 1000 - 1300 is negative, so it
        // returns; at 1300 it runs and sets 1600. The signed difference stays right when the tick
        // counter wraps.
        if (int32_t(now - nextExpiryCheck_) < 0) return;
        nextExpiryCheck_ = now + kExpiryTicks;
    }
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr || !house_->so_mh_isReady()) return;
    so_DiceTaiSaiChargedItemLimitCheck(*owner, house_->so_mh_GetFurnitureBox(16), 16, flag, state_);
}

// 43/45 {code, handle, character, cell, lock index, ..., value A at 26,
// value B at 30}.
void gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK";
    // Value B starts at 30 and takes four bytes, hence 34.
    if (!PacketHasLength(name, n, 34)) return;
    const uint16_t code = PacketField<uint16_t>(packet, 2);
    const uint16_t cell = PacketField<uint16_t>(packet, 10);
    const uint16_t index = PacketField<uint16_t>(packet, 12);
    // The lock settles whatever the player's place now; only the house's
    // part needs him in his house on a map.
    DicePlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 4), PacketField<uint32_t>(packet, 6));
    if (p == nullptr) return;
    MiniHouse* h = p->so_GetFieldMap() != nullptr ? so_ply_MH_GetMiniHouseObject(*p) : nullptr;
    // He may be in someone else's house; that house's box and table must not be touched by his
    // answer.
    if (h != nullptr && h->smh_Owner() != p) h = nullptr;
    ItemBag* box = h != nullptr ? h->so_mh_GetFurnitureBox(16) : nullptr;
    const uint16_t slot = ItemCellLocation::icl_Slot(cell);
    const bool ours = ItemCellLocation::icl_Box(cell) == 16 && slot < kBoxSlots;
    const ItemInventoryCell* c = box != nullptr && ours ? box->ib_MutableCell(slot) : nullptr;
    // Without a usable cell the key stays all ones, which dt_FurnitureApplied ignores.
    const uint64_t key = c != nullptr ? c->iic_Item.ir_RegNo : ~uint64_t(0);
    if (code != kIdChanged) {
        // On a refusal the stored copy is dropped with its lock and the item keeps its old id;
        // clearing the mark lets the table stay open and a later check ask again.
        ItemDB::Free(*p, index);
        if (h != nullptr && h->smh_Dice().so_mh_DiceTaiSai_IsRemovePending(key))
            h->smh_Dice().so_mh_DiceTaiSai_SetRemovePending(0, ~uint64_t(0));
        return;
    }
    if (!ItemDB::Apply(*p, index, name)) return;
    if (h == nullptr) return;
    h->smh_Dice().dt_FurnitureApplied(key, slot);
    // This comes after Apply because the stored copy carries the old attribute bytes; the two
    // values have to go into the record that is now in the cell.
    h->smh_Dice().so_mh_DiceTaiSai_ItemIDChange(cell, PacketField<uint32_t>(packet, 26), PacketField<uint32_t>(packet, 30));
}

} // namespace house
