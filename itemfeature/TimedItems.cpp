/*
 * Starts, ends and extends the terms of items that carry an end date. The activation checks give
 * undated equipment and action items their first date, the limit checks destroy items whose date
 * has passed, and the extension request spends one inventory item to move another's date forward.
 * Dates are written to copies of the item records; the copy goes to the database and into the lock
 * list, and the cell itself waits for the answer. Locked cells are passed over or refused, so a
 * change that is still waiting is not overtaken by a second one.
 */
#include "itemfeature/TimedItems.h"

#include <algorithm>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CTermExtendItemBox.h"
#include "foundation/CallTrace.h"
#include "foundation/PackedDate.h"
#include "house/HouseObjectOps.h"
#include "item/EquipView.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemUse.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace timed_item {

namespace {

using Loc = ItemCellLocation;

constexpr const char* kActName = "OrvelObjectClass::OrvelPlayer::sp_MiniHouseActCheck";
constexpr const char* kExtendName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_TERMEXTEND_REQ";
constexpr uint32_t kModesExtend = 70;  // modes 1, 2, 6
constexpr uint32_t kRidingClass = 23;
constexpr uint8_t kRidingMode = 6;
constexpr uint32_t kExtenderKind = 37;
// Byte offsets into an item's table row, read through ItemRow::ir_U32.
constexpr size_t kMaxLotAt = 106, kRequiredLevelAt = 127, kNotExtendableAt = 98;
constexpr int kExtendAnswer = 12;  // command word, lock index, character, handle, code

// Takes its own copy because mktime rewrites the fields it is given. With tm_isdst at -1, mktime
// works out for itself whether daylight saving applies on that day.
int64_t TimedCalendar(struct tm t) {
    t.tm_isdst = -1;
    return int64_t(mktime(&t));
}

uint32_t TimedPacked(int64_t when) {
    const time_t t = time_t(when);
    struct tm local {};
    localtime_r(&t, &local);
    return PackedDateTime::pdt_FromTm(local).pdt_Value;
}

struct tm TimedTm(uint32_t packed) {
    const PackedDateTime d(packed);
    struct tm t {};
    // The packed year counts from 2000 and tm_year from 1900, so 25 becomes 125. Months go from
    // 1-12 to 0-11, and the seconds stay 0.
    t.tm_year = int(d.pdt_Year2000()) + 100;
    t.tm_mon = int(d.pdt_Month()) - 1;
    t.tm_mday = int(d.pdt_Day());
    t.tm_hour = int(d.pdt_Hour());
    t.tm_min = int(d.pdt_Minute());
    return t;
}

const ChargedEffect* TimedRow(uint16_t id) { return g_ChargedBuffDataBox.cideb_FindByItem(id); }

uint32_t ReadDate(const uint8_t* at) {
    uint32_t v;
    // The date lies among the attribute bytes with no promise of alignment, so it is copied out
    // rather than read through a cast pointer.
    std::memcpy(&v, at, 4);
    return v;
}

// 13/73 for the changed item, stored under the request's index.
bool SaveTimedItem(Player& p, uint8_t boxType, uint16_t slot, const ItemRecord& changed,
                   const ItemAttributeClass& kind) {
    ItemDB::Request req(p, 1, kActName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), 13, 73);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(req.LockIndex());
    b.bytes(&changed.ir_RegNo, 8).u16(changed.ir_ItemID);
    // Only the bytes that this kind of item uses are sent, not the whole attribute array.
    b.bytes(changed.ir_Attr, kind.iac_AttributeSize(changed.ir_Attr));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MiniHouseActCheck : Packet Too Long", b.pb_Length());
        return false;
    }
    const uint16_t word = Loc::icl_Make(boxType, slot);
    // Action items have a smaller cell format and need their own store call; the box word and the
    // lock index are used the same way for both.
    if (boxType == ItemBoxType::ActionItem)
        req.Locks().icl_StoreSmallItem(req.LockIndex(), word, changed, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, changed, word, word);
    req.Done();
    return true;
}

// The clock of an item that has a date field, no date yet and a row.
bool StartClock(ItemRecord& item, const ItemAttributeClass& kind, const struct tm& now) {
    // The pointer leads into the record passed in, so the date written below lands in the caller's
    // copy. Null means the kind has no date field; a nonzero first byte means the clock already
    // runs and must not be started again.
    uint8_t* date = kind.iac_GetEndDate(item);
    if (date == nullptr || date[0] != 0) return false;
    const ChargedEffect* row = TimedRow(item.ir_ItemID);
    if (row == nullptr) return false;
    const uint32_t end = StartDate(row->hours, now);
    std::memcpy(date, &end, 4);
    return true;
}

void TermAnswer(Player& p, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 12, 88);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace

// The hours are added to tm_hour and mktime carries the overflow: 10 o'clock plus 72 gives hour
// 82, which becomes 10 o'clock three days later. An item whose row has no positive hours gets the
// date that stands for no end.
uint32_t StartDate(int hours, const struct tm& now) {
    if (hours <= 0) return PackedDateTime::kNever;
    struct tm t = now;
    t.tm_hour += hours;
    return TimedPacked(TimedCalendar(t));
}

bool Expired(uint32_t date, uint32_t nowPacked) {
    // A zero low byte marks an item whose clock has not started, the same mark StartClock tests,
    // so such an item does not expire.
    if ((date & 0xFF) == 0) return false;
    return PackedDateTime(nowPacked).pdt_IsLaterThan(PackedDateTime(date));
}

// Counts from the old date, not from now, so the time left is kept: two days left plus 72 hours
// make five days left. The result is cut to kCapHours from now. Packing drops to the precision of
// the packed date, so callers should compare packed values.
uint32_t ExtendedDate(uint32_t oldDate, int hours, const struct tm& now) {
    const int64_t extended = TimedCalendar(TimedTm(oldDate)) + int64_t(hours) * 3600;
    const int64_t cap = TimedCalendar(now) + int64_t(kCapHours) * 3600;
    return TimedPacked(std::min(extended, cap));
}

// --- the minute ---

void sp_DecorationActivCheck(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_DecorationActivCheck");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Equipment);
    if (locks == nullptr || box == nullptr) return;
    // One reading of the clock serves the whole pass, so items started together get their dates
    // from the same moment.
    const struct tm now = charged::NowTm();
    for (int s = 0; s < box->ib_Capacity(); ++s) {
        const ItemInventoryCell& cell = box->ib_Cell(s);
        if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) continue;
        // A locked cell has a change waiting already; if it is still undated once that is settled,
        // a later pass can start it.
        if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(s))) continue;
        ItemRecord changed = cell.iic_Item;
        if (!StartClock(changed, *cell.iic_Kind, now)) continue;
        // The dated item joins the equipment's changed items, which its
        // look refresh works through once the database answered.
        if (SaveTimedItem(p, ItemBoxType::Equipment, uint16_t(s), changed, *cell.iic_Kind))
            EquipView::StateOf(p).pending.pvl_Append(changed.ir_ItemID);
    }
}

void sp_ActionItemActivCheck(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ActionItemActivCheck");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return;
    const ItemActionItemBox& bag = PlayerItems::OfPlayer(p).inventory.actionItems;
    const struct tm now = charged::NowTm();
    for (int s = 0; s < bag.isb_UsableSize(); ++s) {
        const ItemInform_ActionItem& small = bag.isb_Cell(s);
        if (small.itemID == ItemRecord::kNoItem) continue;
        if (locks->icl_IsLocked(ItemBoxType::ActionItem, uint16_t(s))) continue;
        ItemInventoryCell cell;
        // Unpacks the small item into a full cell, because StartClock and SaveTimedItem work on an
        // ItemRecord. The copy is local, so the bag stays untouched.
        small.sii_CopyTo(cell);
        ItemRecord changed = cell.iic_Item;
        const ItemAttributeClass& kind = small.sii_Kind();
        if (!StartClock(changed, kind, now)) continue;
        SaveTimedItem(p, ItemBoxType::ActionItem, uint16_t(s), changed, kind);
    }
}

void sp_ChargedItemLimitCheck(Player& p, uint8_t boxType) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ChargedItemLimitCheck");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(boxType);
    // Furniture lives in the house its owner stands in.
    if (ItemBoxType::IsFurniture(boxType)) house::ObjectOps::Of(p).so_ply_MH_GetFurnitureBox(p, boxType, &box);
    // The box is tested only here, because the furniture lookup above is handed its address and
    // can change it.
    if (locks == nullptr || box == nullptr) return;
    const uint32_t now = charged::NowPacked().pdt_Value;
    for (int s = 0; s < box->ib_Capacity(); ++s) {
        const ItemInventoryCell& cell = box->ib_Cell(s);
        if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) continue;
        if (locks->icl_IsLocked(boxType, uint16_t(s))) continue;
        // A mount past its date stays under its rider until he dismounts.
        if (p.so_GetMode() == kRidingMode && cell.iic_Kind->iac_ItemClass() == kRidingClass) continue;
        // iac_GetEndDate gives a writable pointer into a record, while the cell is const; hence
        // the copy, which is only read.
        ItemRecord copy = cell.iic_Item;
        const uint8_t* date = cell.iic_Kind->iac_GetEndDate(copy);
        if (date == nullptr) continue;
        const uint32_t d = ReadDate(date);
        if (Expired(d, now)) sp_ItemDelete(p, boxType, uint16_t(s), d);
    }
}

void sp_SmallChargedItemLimitCheck(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SmallChargedItemLimitCheck");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return;
    const ItemActionItemBox& bag = PlayerItems::OfPlayer(p).inventory.actionItems;
    const uint32_t now = charged::NowPacked().pdt_Value;
    // Runs over the full capacity, while sp_ActionItemActivCheck stops at the usable size: items
    // in cells beyond that size still run out, but get no first date there.
    for (int s = 0; s < bag.isb_Capacity(); ++s) {
        const ItemInform_ActionItem& small = bag.isb_Cell(s);
        if (small.itemID == ItemRecord::kNoItem) continue;
        if (locks->icl_IsLocked(ItemBoxType::ActionItem, uint16_t(s))) continue;
        // The date is read straight from the start of the attributes without asking the item's
        // kind.
        const uint32_t d = ReadDate(small.attr);
        if (Expired(d, now)) sp_SmallItemDelete(p, uint16_t(s), d);
    }
}

bool sp_ItemDelete(Player& p, uint8_t boxType, uint16_t slot, uint32_t date) {
    (void)date;
    return ItemDestroy::sp_DestroyItemA(p, Loc::icl_Make(boxType, slot));
}

bool sp_SmallItemDelete(Player& p, uint16_t slot, uint32_t date) {
    (void)date;
    return ItemDestroy::sp_DestroySmallItem(p, Loc::icl_Make(ItemBoxType::ActionItem, slot));
}

// --- the term extension ---

void sp_NC_ITEM_TERMEXTEND_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kExtendName);
    if (!PacketHasLength(kExtendName, n, 4)) return;
    const uint8_t extSlot = PacketField<uint8_t>(packet, 2);
    const uint8_t targetSlot = PacketField<uint8_t>(packet, 3);
    // Shifts the mode's bit down to bit 0 and tests it. Mode 2 gives 70 >> 2 = 17, which is odd
    // and passes; mode 3 gives 8, which is even and is refused.
    if (((kModesExtend >> (p.so_GetMode() & 15)) & 1) == 0) return TermAnswer(p, kRefused);
    if (p.so_GetFieldMap() == nullptr || !item_use::sp_MapAllowsItems(p)) return TermAnswer(p, kNoItemUse);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || item_use::sp_InExclusiveActivity(p) || locks->icl_IsBusy())
        return TermAnswer(p, kRefused);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemInventory& inv = items.inventory.inventory;
    // Both slots are checked against the smaller of the two sizes, so ib_Cell is not asked for a
    // cell past the end even if the usable size exceeds the capacity.
    const int usable = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());

    if (extSlot >= usable) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_TERMEXTEND_REQ : wrong slot 1", int(extSlot));
        return TermAnswer(p, kRefused);
    }
    if (locks->icl_IsLocked(ItemBoxType::Inventory, extSlot)) return TermAnswer(p, kRefused);
    const ItemInventoryCell& ext = inv.ib_Cell(extSlot);
    if (ext.iic_Item.ir_IsEmpty() || ext.iic_Kind == nullptr) return TermAnswer(p, kEmptyCell);
    const uint16_t extID = ext.iic_Item.ir_ItemID;
    if (!ItemRow::ir_Exists(extID)) return TermAnswer(p, kBadExtender);
    const uint32_t lot = ext.iic_GetLot();
    // Refusing an empty stack also protects the lot - 1 further down, which is unsigned and would
    // wrap to a huge count.
    if (lot == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_TERMEXTEND_REQ : Try to use lot 0 item",
                               int(extID));
        return TermAnswer(p, kBadExtender);
    }
    if (lot > ItemRow::ir_U32(extID, kMaxLotAt)) return TermAnswer(p, kBadExtender);
    if (player::ObjectOps::Of(p).so_GetLevel(p) < ItemRow::ir_U32(extID, kRequiredLevelAt))
        return TermAnswer(p, kLowLevel);
    const ChargedEffect* extRow = TimedRow(extID);
    if (extRow == nullptr) return TermAnswer(p, kNoRow);
    // Three conditions make an extender: the right kind of effect row, a term to give, and an
    // entry in the extension table.
    if (extRow->kind != kExtenderKind || extRow->hours == 0 || !g_TermExtendItemBox.teib_IsExtendItem(extID))
        return TermAnswer(p, kNotExtender);

    if (targetSlot >= usable) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_TERMEXTEND_REQ : wrong slot 2",
                               int(targetSlot));
        return TermAnswer(p, kRefused);
    }
    // One cell cannot be both: its two stores would leave only the last.
    if (targetSlot == extSlot || locks->icl_IsLocked(ItemBoxType::Inventory, targetSlot))
        return TermAnswer(p, kRefused);
    const ItemInventoryCell& target = inv.ib_Cell(targetSlot);
    if (target.iic_Item.ir_IsEmpty() || target.iic_Kind == nullptr) return TermAnswer(p, kEmptyCell);
    const uint16_t targetID = target.iic_Item.ir_ItemID;
    if (!ItemRow::ir_Exists(targetID)) return TermAnswer(p, kBadExtender);
    if (ItemRow::ir_U32(targetID, kNotExtendableAt) != 0) return TermAnswer(p, kCannotExtend);
    const ChargedEffect* targetRow = TimedRow(targetID);
    if (targetRow == nullptr) return TermAnswer(p, kNoRow);
    // From here date points into this copy. Writing the new date changes what is sent and stored,
    // not the cell in the bag.
    ItemRecord extended = target.iic_Item;
    uint8_t* date = target.iic_Kind->iac_GetEndDate(extended);
    // The target must have a term of its own, be paired with this extender, and have a running
    // clock: with a zero first byte there is no old date to count from.
    if (targetRow->hours == 0 || g_TermExtendItemBox.teib_CanExtend(extID, targetID) != 1 || date == nullptr ||
        date[0] == 0)
        return TermAnswer(p, kCannotExtend);

    const uint32_t oldDate = ReadDate(date);
    const struct tm now = charged::NowTm();
    const uint32_t newDate = ExtendedDate(oldDate, extRow->hours, now);
    // A date already at the cap would be moved earlier for the item spent.
    if (!PackedDateTime(newDate).pdt_IsLaterThan(PackedDateTime(oldDate))) return TermAnswer(p, kCannotExtend);
    std::memcpy(date, &newDate, 4);
    // The gain is taken from the two dates, not from the extender's hours, because the cap may
    // have cut it: with two days left up to the cap, a seven-day item adds only two.
    const int64_t added = PackedDateTime(newDate).pdt_ToTime64() - PackedDateTime(oldDate).pdt_ToTime64();
    ItemRecord lowered = ext.iic_Item;
    ext.iic_Kind->iac_SetLot(lowered, lot - 1);

    // Two cells are asked for under one lock index, so the spent item and the extended one are
    // applied or freed together. The 12/88 refusal is handed to the request, and the returns below
    // therefore send no TermAnswer of their own.
    ItemDB::Request req(p, 2, kExtendName, ItemDB::FailAnswer{{12, 88}, kRefused});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 183);
    b.u16(req.LockIndex()).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle()));
    b.bytes(&ext.iic_Item.ir_RegNo, 8).u16(extID).u32(lot - 1);
    // The attributes go out as 100 bytes and one more, 101 in a row.
    b.bytes(&extended.ir_RegNo, 8).u16(targetID).bytes(extended.ir_Attr, 100).u8(extended.ir_Attr[100]);
    b.u32(oldDate).u32(uint32_t(added));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_TERMEXTEND_REQ : Packet Too Long",
                               b.pb_Length());
        return;
    }
    const uint16_t extWord = Loc::icl_Make(ItemBoxType::Inventory, extSlot);
    const uint16_t targetWord = Loc::icl_Make(ItemBoxType::Inventory, targetSlot);
    // A stack of 3 is stored again with 2; a stack of 1 leaves nothing, so its cell is cleared
    // instead.
    if (lot - 1 > 0)
        req.Locks().icl_StoreItem(req.LockIndex(), extWord, lowered, extWord, extWord);
    else
        req.Locks().icl_ClearItem(req.LockIndex(), extWord, extWord, extWord);
    req.Locks().icl_StoreItem(req.LockIndex(), targetWord, extended, targetWord, targetWord);
    req.Done();
}

void gds_NC_ITEMDB_TERMEXTEND_ACK(const NETCOMMAND* packet, int n) {
    const char* who = "GameDBSession::gds_NC_ITEMDB_TERMEXTEND_ACK";
    FUNCTION_TRACE(who);
    if (!PacketHasLength(who, n, kExtendAnswer)) return;
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 2);
    // The packet has the character at 4 and the handle at 8, the reverse of the argument order
    // here.
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 8), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t code = PacketField<uint16_t>(packet, 10);
    // Any code but kExtended counts as a refusal: both cells are freed, and neither the extender's
    // count nor the target's date changes.
    if (code == kExtended) {
        if (!ItemDB::Apply(*p, lockIndex, who))
            g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_TERMEXTEND_ACK : ", int(lockIndex));
    } else {
        ItemDB::Free(*p, lockIndex);
    }
    // Sent after the cells are settled, in both cases with the database's own code. A failed Apply
    // is logged but does not alter what the client is told.
    TermAnswer(*p, code);
}

} // namespace timed_item
