/*
 * Keeps a player's waiting item and currency changes in a fixed pool of slots, chained from oldest
 * to newest. A store method goes through Take, which picks and links a slot, and then writes the
 * values of its kind into the record. When the answer arrives, Apply walks the chain and hands
 * each record of the index to its releaser. The slots, the packed keys and the box counts describe
 * the same records, so Take, Unlink and icl_Clear must change all three together. The pending
 * entries are a separate list, tied to the records by lock index alone.
 */
#include "item/InventoryCellLock.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "item/ItemDB.h"
#include "item/ItemReleaser.h"
#include "itemfeature/ItemFeatureService.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace InventoryLocking {

namespace {
// Fills both cells of a record that holds back an amount or other values and no particular cell.
constexpr uint16_t kNoCell = ItemCellLocation::kNoCell;
using Loc = ItemCellLocation;
} // namespace

bool InventoryCellLock::icl_IsLocked(uint16_t, uint16_t) const { return true; }
bool InventoryCellLock::icl_IsLocked(uint8_t, uint16_t, uint16_t) const { return true; }
bool InventoryCellLock::icl_IsLocked(uint16_t) const { return true; }
bool InventoryCellLock::icl_IsLocked(uint8_t, uint16_t) const { return true; }

// The class has no fields, so one instance, built on the first call, can serve all callers.
InventoryCellLock& SharedCellLock() {
    static InventoryCellLock shared;
    return shared;
}

InventoryCellLockList::InventoryCellLockList() : nextIndex_(ItemDB::FirstIndex()) {}

// The next index, the owner and the global lock are kept. Because the index goes on from where it
// stood, a late answer to a dropped request finds no record of a newer one until the 16-bit count
// comes round again.
void InventoryCellLockList::icl_Clear() {
    for (Slot& s : slots_)
        s = Slot{};
    for (Key& k : keys_)
        k = Key{};
    std::memset(boxCount_, 0, sizeof boxCount_);
    head_ = tail_ = kNone;
    count_ = 0;
    reserved_ = 0;
    pendingCount_ = 0;
}

// Looks through the packed keys and not the chain, so it works whatever state the links are in. A
// record counts through either of its cells. The global lock is left to the callers.
bool InventoryCellLockList::LockedBy(uint16_t cell, int skipIndex) const {
    if (boxCount_[Loc::icl_Box(cell)] == 0) return false;
    for (const Key& k : keys_)
        if (k.used && int(k.index) != skipIndex && (k.cellA == cell || k.cellB == cell)) return true;
    return false;
}

// Records of lockIndex itself do not count, so a request can test cells that it has already
// locked.
bool InventoryCellLockList::icl_IsLocked(uint16_t cell, uint16_t lockIndex) const {
    return icl_IsLocked(Loc::icl_Box(cell), Loc::icl_Slot(cell), lockIndex);
}
bool InventoryCellLockList::icl_IsLocked(uint8_t boxType, uint16_t slot, uint16_t lockIndex) const {
    return globalLock_ != 0 || LockedBy(Loc::icl_Make(boxType, slot), lockIndex);
}
bool InventoryCellLockList::icl_IsLocked(uint16_t cell) const {
    return icl_IsLocked(Loc::icl_Box(cell), Loc::icl_Slot(cell));
}
// Two overloads take two arguments and differ in the type of the first: uint8_t means box and
// slot, uint16_t means cell word and lock index. Cast the first argument when it is a plain int.
bool InventoryCellLockList::icl_IsLocked(uint8_t boxType, uint16_t slot) const {
    // -1 skips no record, since a 16-bit index widened to int is at least 0.
    return globalLock_ != 0 || (count_ != 0 && LockedBy(Loc::icl_Make(boxType, slot), -1));
}

// Weaker than icl_HasAnyLock: records whose releaser answers icr_IsNone do not make the list busy,
// though they still lock their cells.
bool InventoryCellLockList::icl_IsBusy() const {
    if (globalLock_ != 0) return true;
    for (int16_t i = head_; i != kNone; i = slots_[i].next)
        if (!slots_[i].cell.releaser->icr_IsNone()) return true;
    return false;
}

// Both lists are searched because a request's records can be gone while its pending entry remains,
// and the other way round.
bool InventoryCellLockList::icl_IndexInUse(uint16_t index) const {
    for (int16_t i = head_; i != kNone; i = slots_[i].next)
        if (slots_[i].cell.lockIndex == index) return true;
    for (int i = 0; i < pendingCount_; ++i)
        if (pending_[i].index == index) return true;
    return false;
}

// Kinds are told apart by the address of their releaser, so each of these functions has to return
// the same object every time. Coin and point stone records are not counted.
bool InventoryCellLockList::icl_HasAmountRecord() const {
    const InvenCellReleaser* money = &Releasers::CenChange();
    const InvenCellReleaser* fame = &Releasers::FameChange();
    for (int16_t i = head_; i != kNone; i = slots_[i].next)
        if (slots_[i].cell.releaser == money || slots_[i].cell.releaser == fame) return true;
    return false;
}

void InventoryCellLockList::icl_AdvanceIndex() {
    // At most 144 indices are in use, so a free one is near.
    do {
        // Steps at least once, so the index just used is left behind even if nothing was stored
        // under it. After 0xFFFF the cast brings the count back to 0.
        nextIndex_ = uint16_t(nextIndex_ + 1);
    } while (icl_IndexInUse(nextIndex_));
}

// The new figure replaces an earlier reservation and is not added to it. With 140 records in use,
// 4 can be reserved and 5 are refused. A reservation of 0 is accepted.
bool InventoryCellLockList::icl_Reserve(int n) {
    if (n < 0 || n > kCapacity - count_) return false;
    reserved_ = n;
    return true;
}

bool InventoryCellLockList::icl_AddPending(const Pending& p) {
    if (pendingCount_ >= kCapacity) return false;
    pending_[pendingCount_++] = p;
    // The owner's routine watches the request's link until it is answered.
    if (auto* player = CastToPlayer(owner_)) player->sp_RaiseRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkItemLinks);
    return true;
}

void InventoryCellLockList::icl_DropPending(uint16_t index) {
    for (int i = 0; i < pendingCount_; ++i) {
        if (pending_[i].index != index) continue;
        // The last entry fills the gap, so the order is not kept: dropping position 1 of 4 moves
        // entry 3 there and leaves 3. A caller that drops while walking by position must look at
        // the same position again.
        pending_[i] = pending_[--pendingCount_];
        return;
    }
}

// Returns the linked record with its data zeroed, for the caller to fill, or null when all slots
// are used. The pointer leads into the pool and holds until the record is unlinked. Whether the
// cells are already locked is not tested here; the caller has to ask first.
LockedCell* InventoryCellLockList::Take(const char* name, uint16_t index, const InvenCellReleaser& releaser,
                                        uint16_t a, uint16_t b) {
    int free = kNone;
    for (int i = 0; i < kCapacity; ++i)
        if (!slots_[i].used) {
            free = i;
            break;
        }
    if (free == kNone) {
        g_Assert.ac_AssertFail((std::string(name) + " : List Full").c_str(), 0);
        return nullptr;
    }
    // A store uses up one reserved place, so icl_FreeRecords stays the same: with 3 reserved, the
    // count rises by 1 and the reservation falls to 2.
    if (reserved_ > 0) --reserved_;
    Slot& s = slots_[free];
    s.used = true;
    s.cell = LockedCell{};
    s.cell.lockIndex = index;
    s.cell.releaser = &releaser;
    s.cell.cellA = a;
    s.cell.cellB = b;
    // Appended at the tail, so the records of one index are later applied in the order they were
    // stored.
    s.prev = tail_;
    s.next = kNone;
    if (tail_ != kNone)
        slots_[tail_].next = int16_t(free);
    else
        head_ = int16_t(free);
    tail_ = int16_t(free);
    ++count_;
    keys_[free] = Key{a, b, index, true};
    ++boxCount_[Loc::icl_Box(a)];
    // A record with both cells in one box counts once there. This keeps the largest count at 144,
    // which fits the uint8_t; counting both cells could reach 288. Unlink must follow the same
    // rule.
    if (Loc::icl_Box(b) != Loc::icl_Box(a)) ++boxCount_[Loc::icl_Box(b)];
    return &s.cell;
}

void InventoryCellLockList::Unlink(int i) {
    Slot& s = slots_[i];
    // A damaged link is left for the checked walk to find, never followed.
    auto valid = [](int16_t k) { return k >= 0 && k < kCapacity; };
    if (valid(s.prev))
        slots_[s.prev].next = s.next;
    else
        head_ = s.next;
    if (valid(s.next))
        slots_[s.next].prev = s.prev;
    else
        tail_ = s.prev;
    // Marks the slot free and wipes its links and cell, so whatever a caller still needs from it
    // must be copied before Unlink.
    s = Slot{};
    --count_;
    // The counts are taken back from the key, which still has the cells that Take counted; the
    // slot has just been reset.
    Key& k = keys_[i];
    if (k.used) {
        --boxCount_[Loc::icl_Box(k.cellA)];
        if (Loc::icl_Box(k.cellB) != Loc::icl_Box(k.cellA)) --boxCount_[Loc::icl_Box(k.cellB)];
    }
    k = Key{};
}

// Runs the releasers of one index and returns whether there were any. The result is passed on to
// them unread. With checked set, a broken chain clears the list and disconnects the owner; without
// it, the walk just ends there.
bool InventoryCellLockList::Apply(Owner& owner, uint16_t lockIndex, int result, bool checked) {
    ItemLotAnalyser::LotAnalyser& lots = ItemLotAnalyser::TheLotAnalyser();
    // Cleared before the walk and reported after it, so the report covers this call alone.
    lots.la_Clear();
    // The item actions follow what the index puts on or takes off.
    itemfeature::WornItems worn;
    itemfeature::ObjectOps::Of(owner).sp_ItemActionWornBefore(owner, worn);
    int applied = 0;
    int16_t i = head_;
    int steps = 0;
    while (i != kNone) {
        // The range test comes first because the next one reads the slot. The step count finds a
        // chain that runs in a circle: a sound one has at most 144 records, so a 145th step means
        // damage.
        const bool damaged = i < 0 || i >= kCapacity || !slots_[i].used || ++steps > kCapacity;
        // Leaves the loop only: the pending entry is still dropped and the changes made so far are
        // still reported.
        if (damaged && !checked) break;
        if (damaged) {
            Logs::LockIndexLog << "InventoryCellLockList::icl_Apply_N_Free : LockedCell List MaxSize : " << kCapacity
                               << ", icll_List MaxSize : " << kCapacity << TextLog::endl;
            // A position outside the pool cannot be read, so the log gives the slot's content only
            // for one inside it.
            if (i < 0 || i >= kCapacity) {
                Logs::LockIndexLog << "InventoryCellLockList::icl_Apply_N_Free : LockedCell ListStruct NULL"
                                   << TextLog::endl;
            } else {
                const Slot& s = slots_[i];
                Logs::LockIndexLog << "InventoryCellLockList::icl_Apply_N_Free : LockedCell ListStruct  Info"
                                   << TextLog::endl;
                if (s.cell.releaser != nullptr)
                    Logs::LockIndexLog << "Content LockIndex : " << int(s.cell.lockIndex) << ", IsActive : "
                                       << int(s.used);
                else
                    Logs::LockIndexLog << "Content Null, IsActive : " << int(s.used);
                Logs::LockIndexLog << ", Prev : " << int(s.prev) << ", Next : " << int(s.next) << ", Event : " << 0
                                   << TextLog::endl;
            }
            // Drops the records and pending entries of all requests, not just this one, since the
            // chain no longer tells which records follow. The early return skips the lot report
            // and the second worn-items call.
            icl_Clear();
            owner.so_Disconnect(1680, 0, 0);
            return false;
        }
        // Read before Unlink, which resets the slot's link to kNone and would end the walk after
        // the first match. A releaser must therefore leave the following record in place while it
        // runs.
        const int16_t next = slots_[i].next;
        if (slots_[i].cell.lockIndex == lockIndex) {
            // Unlink wipes the slot, so the releaser works from a copy. By the time it runs, this
            // record no longer locks its cells and its slot can be taken again.
            const LockedCell copy = slots_[i].cell;
            Unlink(i);
            copy.releaser->icr_Apply(owner, copy, result);
            ++applied;
        }
        i = next;
    }
    // Dropped even when no record matched, so the owner's routine stops watching an answered
    // request.
    icl_DropPending(lockIndex);
    if (applied == 0)
        g_Assert.ac_AssertFail(
            "InventoryLocking::InventoryCellLockList::icl_Apply_N_Free : No Releaser apply - LockIndex maybe wrong", 0);
    ItemLotAnalyser::ReportLotChanges(owner, lots);
    itemfeature::ObjectOps::Of(owner).sp_ItemActionWornAfter(owner, worn);
    return applied != 0;
}

bool InventoryCellLockList::icl_Apply_N_Free(Owner& owner, uint16_t lockIndex, int result) {
    FUNCTION_TRACE("InventoryLocking::InventoryCellLockList::icl_Apply_N_Free");
    return Apply(owner, lockIndex, result, false);
}

// Traced under the same name as the unchecked form, so a trace does not tell the two apart.
bool InventoryCellLockList::icl_Apply_N_Free_Checked(Owner& owner, uint16_t lockIndex, int result) {
    FUNCTION_TRACE("InventoryLocking::InventoryCellLockList::icl_Apply_N_Free");
    return Apply(owner, lockIndex, result, true);
}

// Frees the oldest record whose first cell matches, and no more than one. A match on the second
// cell does not count, no releaser is called, and the pending entry stays.
void InventoryCellLockList::icl_Free(uint8_t boxType, uint16_t slot) {
    const uint16_t cell = Loc::icl_Make(boxType, slot);
    for (int16_t i = head_; i != kNone; i = slots_[i].next) {
        if (slots_[i].cell.cellA != cell) continue;
        Unlink(i);
        return;
    }
    g_Assert.ac_AssertFail("InventoryLocking::InventoryCellLockList::icl_Free : No Releaser Free - LockIndex maybe wrong",
                           0);
}

// Frees all records of the index without applying them; each releaser is told through icr_OnFree.
// Unlike the form by cell, it raises no assertion when nothing matches.
void InventoryCellLockList::icl_Free(Owner* owner, uint16_t lockIndex) {
    int16_t i = head_;
    while (i != kNone) {
        const int16_t next = slots_[i].next;
        if (slots_[i].cell.lockIndex == lockIndex) {
            // Kept aside because Unlink sets the slot's releaser to null.
            const InvenCellReleaser* r = slots_[i].cell.releaser;
            Unlink(i);
            r->icr_OnFree(owner);
        }
        i = next;
    }
    icl_DropPending(lockIndex);
}

// ---- the stores ----

bool InventoryCellLockList::icl_OnlyLock(uint16_t index, uint8_t boxType, uint16_t slot) {
    const uint16_t c = Loc::icl_Make(boxType, slot);
    // The record carries no values; it exists to hold the cell under the index until it is freed.
    return Take("InventoryLocking::InventoryCellLockList::icl_OnlyLock", index, Releasers::Base(), c, c) != nullptr;
}

bool InventoryCellLockList::icl_ClearItem(uint16_t index, uint16_t cell, uint16_t a, uint16_t b) {
    // The releaser is chosen by a, the first locked cell, while the cell to be emptied travels in
    // the data and may be a different one.
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_ClearItem", index, Releasers::ForClear(a), a, b);
    if (r == nullptr) return false;
    r->lc_SetData(CellData{cell});
    return true;
}

// Uses the next index without advancing it, so the record belongs to the request that then takes
// that index.
bool InventoryCellLockList::icl_ClearCursorItem(uint16_t cell) { return icl_ClearItem(nextIndex_, cell, cell, cell); }

bool InventoryCellLockList::icl_CardRegist(uint16_t index, uint16_t cell, uint16_t location, uint16_t cardNo,
                                           uint32_t value, uint8_t cardByte, const uint32_t* count) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_CardRegist", index, Releasers::CardRegist(),
                         location, location);
    if (r == nullptr) return false;
    // A null count is stored as 128. The slot is taken from the location word, not from the cell.
    r->lc_SetData(CardRegistData{cell, cardNo, value, cardByte, Loc::icl_Slot(location), count ? *count : 128u});
    return true;
}

bool InventoryCellLockList::icl_CardOpen(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t slot) {
    // 0x2400 is 9 << 10, the inventory box, so slot 5 gives 0x2405. The mask keeps other bits of
    // slot out of the word.
    const uint16_t loc = uint16_t(0x2400 | (slot & Loc::kSlotMask));
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_CardOpen", index, Releasers::CardOpen(), loc, loc);
    if (r == nullptr) return false;
    r->lc_SetData(CellItemData{cell, item});
    return true;
}

bool InventoryCellLockList::icl_StoreItem(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t a,
                                          uint16_t b) {
    // Here a decides the releaser; the small-item and furniture stores below use a fixed one
    // instead.
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StoreItem", index, Releasers::ForStore(a), a, b);
    if (r == nullptr) return false;
    r->lc_SetData(CellItemData{cell, item});
    return true;
}

bool InventoryCellLockList::icl_StoreSmallItem(uint16_t index, uint16_t smallCell, const ItemRecord& item, uint16_t a,
                                               uint16_t b) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StoreSmallItem", index,
                         Releasers::CellChangeSmall(), a, b);
    if (r == nullptr) return false;
    r->lc_SetData(CellItemData{smallCell, item});
    return true;
}

bool InventoryCellLockList::icl_StoreFurniture(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t a,
                                               uint16_t b) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StoreFurniture", index,
                         Releasers::FurnitureReloc(), a, b);
    if (r == nullptr) return false;
    r->lc_SetData(CellItemData{cell, item});
    return true;
}

bool InventoryCellLockList::icl_StoreMoney(uint16_t index, uint32_t low, uint32_t high, int16_t direction) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StoreMoney", index, Releasers::CenChange(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    // The cast has to come before the shift, because shifting a 32-bit value by 32 is undefined. A
    // high half of 1 and a low half of 0 give 4294967296.
    r->lc_SetData(AmountData{uint64_t(high) << 32 | low, direction, 0});
    return true;
}

bool InventoryCellLockList::icl_StoreFame(uint16_t index, uint32_t amount, int16_t direction) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StoreFame", index, Releasers::FameChange(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    r->lc_SetData(AmountData{amount, direction, 0});
    return true;
}

bool InventoryCellLockList::icl_StoreGBCoin(uint16_t index, uint32_t low, uint32_t high, int16_t direction,
                                            uint8_t exchanged) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StoreGBCoin", index, Releasers::CoinChange(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    r->lc_SetData(AmountData{uint64_t(high) << 32 | low, direction, exchanged});
    return true;
}

bool InventoryCellLockList::icl_StorePointStone(uint16_t index, uint32_t kind, uint32_t amount) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_StorePointStone", index, Releasers::PointStone(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    // Expects kind to be 0 or 1, matching the two stone totals in ReservedQuantity.
    r->lc_SetData(PointStoneData{kind, amount});
    return true;
}

bool InventoryCellLockList::icl_EquipLocation(uint16_t index, int32_t a, int32_t b, int32_t c, int32_t d) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_EquipLocation", index,
                         Releasers::EquipLocation(), kNoCell, kNoCell);
    if (r == nullptr) return false;
    r->lc_SetData(EquipData{a, b, c, d});
    return true;
}

bool InventoryCellLockList::icl_EquipLocation(uint16_t index, int32_t a, int32_t b) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_EquipLocation", index, Releasers::UnEquipInfo(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    // The form with two values has its own releaser and marks the second slot and cell as absent
    // with -1.
    r->lc_SetData(EquipData{a, b, -1, -1});
    return true;
}

bool InventoryCellLockList::icl_UseItem(uint16_t index, const ItemRecord& item, uint16_t location, const void* effect) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_UseItem", index, Releasers::ItemUse(), location,
                         location);
    if (r == nullptr) return false;
    // The item is copied, but only the pointer to the effect is kept, so that object must outlive
    // the record.
    r->lc_SetData(UseItemData{item, effect});
    return true;
}

bool InventoryCellLockList::icl_QuestReward(uint16_t index, uint32_t a, uint32_t b, uint8_t c, uint8_t d) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_QuestReward", index, Releasers::QuestReward(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    // The arguments land in order in exp, fame, title and titleLevel.
    r->lc_SetData(QuestRewardData{a, b, c, d});
    return true;
}

bool InventoryCellLockList::icl_LinktoItem(uint16_t index, const uint8_t link[97]) {
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_LinktoItem", index, Releasers::LinkInfo(),
                         kNoCell, kNoCell);
    if (r == nullptr) return false;
    LinkData d;
    // The size comes from d.link because the parameter is really a pointer, whose sizeof would be
    // the pointer's own. The caller must supply all 97 bytes.
    std::memcpy(d.link, link, sizeof d.link);
    r->lc_SetData(d);
    return true;
}

bool InventoryCellLockList::icl_LinktoItem(uint16_t index, const uint32_t values[8], const ItemRecord& item) {
    // Each side is {registration number, item id | cell word << 16, lot}.
    const uint16_t a = uint16_t(values[2] >> 16), b = uint16_t(values[6] >> 16);
    // One side at least must lie in the academy reward box. Testing this before Take means a
    // refusal uses up no record. A values[2] of 0x24050001, for example, yields cell 0x2405, which
    // is box 9, slot 5.
    if (Loc::icl_Box(a) != ItemBoxType::GuildAcademyReward && Loc::icl_Box(b) != ItemBoxType::GuildAcademyReward)
        return false;
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_LinktoItem", index,
                         Releasers::GuildAcademyRewardStorageInfoZoneRng(), kNoCell, kNoCell);
    if (r == nullptr) return false;
    AcademyData d;
    std::memcpy(d.values, values, sizeof d.values);
    d.item = item;
    r->lc_SetData(d);
    return true;
}

bool InventoryCellLockList::icl_ItemSell(uint16_t index, uint32_t regLow, uint32_t regHigh, const ItemRecord* item) {
    // Refused before Take, so no slot is used and no assertion raised. The item is copied below,
    // and the caller's pointer is not kept.
    if (item == nullptr || owner_ == nullptr) return false;
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_ItemSell", index, Releasers::ItemSell(), kNoCell,
                         kNoCell);
    if (r == nullptr) return false;
    r->lc_SetData(SellData{uint64_t(regHigh) << 32 | regLow, *item});
    return true;
}

bool InventoryCellLockList::icl_ItemRepurchase(uint16_t index, uint16_t key) {
    // 0xFFFF is not accepted as a key and takes no record.
    if (key == 0xFFFF) return false;
    LockedCell* r = Take("InventoryLocking::InventoryCellLockList::icl_ItemRepurchase", index,
                         Releasers::ItemRepurchase(), kNoCell, kNoCell);
    if (r == nullptr) return false;
    r->lc_SetData(RepurchaseData{key});
    return true;
}

// Added up afresh on each call, with each record's releaser deciding what it contributes, so a
// freed record stops counting at once. An empty list gives zeros.
ReservedQuantity InventoryCellLockList::icl_ReservedQuantity() const {
    ReservedQuantity q;
    for (int16_t i = head_; i != kNone; i = slots_[i].next)
        slots_[i].cell.releaser->icr_Reserv(q, slots_[i].cell);
    return q;
}

} // namespace InventoryLocking
