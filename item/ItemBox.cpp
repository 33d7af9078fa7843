/*
 * Keeps items in box cells, loads them from the packed lists of the game database, walks them with
 * cursors and builds single output entries. Both loaders here go through WalkList, which cuts the
 * list into records and hands each to a callback that chooses the cell; LoadCell then decodes it.
 * The cursors share one walk and differ in ibi_Test, while UnlockedItemIterator wraps a cursor and
 * adds the lock check. A walk begins with the home call, since next moves on from the current
 * position.
 */
#include "item/ItemBox.h"

#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemBoxLockList.h"
#include "item/ItemTableRows.h"

namespace {

// One record of a database item list at p, inside [p, end): its location word
// and the bounds of its total form; false when it runs past end.
struct ListRecord {
    uint16_t location = 0;
    const uint8_t* total = nullptr;
    const uint8_t* end = nullptr;
    const uint8_t* next = nullptr;
};

// The length byte does not count itself. With a length of 20 the record takes 21 bytes: the
// location in bytes 1 and 2, low byte first, and the total form from byte 3 up to the next record.
bool ReadListRecord(const uint8_t* p, const uint8_t* end, ListRecord* r) {
    if (p >= end) return false;
    const int len = p[0];
    // A length under 2 could not hold the location word.
    if (len < 2 || end - p < 1 + len) return false;
    r->location = uint16_t(p[1] | p[2] << 8);
    r->total = p + 3;
    r->end = p + 1 + len;
    r->next = r->end;
    return true;
}

// Lots above what the item can hold are kept as stored but told.
void CheckLot(const ItemInventoryCell& cell, const char* who) {
    const uint32_t lot = cell.iic_GetLot();
    const uint32_t most = ItemAttributeClassContainer::Get().iacc_MaxLot(cell.iic_Item.ir_ItemID);
    if (cell.iic_Kind->iac_IsLotItem() && lot > most) g_Assert.ac_AssertFail(who, int(cell.iic_Item.ir_ItemID), int(lot));
}

// The records of a list in order, each handed with its index; stops at the
// first record that runs past the list.
template <class Fn>
int WalkList(int count, const uint8_t* first, int n, const char* who, Fn fn) {
    if (first == nullptr || n <= 0) return 0;
    const uint8_t* p = first;
    const uint8_t* end = first + n;
    int stored = 0;
    for (int k = 0; k < count; ++k) {
        ListRecord r;
        if (!ReadListRecord(p, end, &r)) {
            // Without a valid length the start of the next record is unknown, so the rest of the
            // list is given up. A list that ends before count records is reported here too.
            g_Assert.ac_AssertFail((std::string(who) + " : Short record").c_str(), k);
            break;
        }
        // A false answer only leaves the record uncounted; the walk goes on.
        stored += fn(k, r) ? 1 : 0;
        p = r.next;
    }
    return stored;
}

// Reads the record into the cell; false (logged) when its form does not read.
bool LoadCell(ItemInventoryCell& cell, const ListRecord& r, const char* who) {
    // Decoded into a scratch cell first, so a record that does not read leaves the target cell as
    // it was.
    ItemInventoryCell work;
    if (work.iic_ReadTotal(r.total, r.end) == nullptr) {
        g_Assert.ac_AssertFail((std::string(who) + " : Invalid record").c_str(), int(r.location));
        return false;
    }
    cell.iic_Store(work.iic_Item);
    CheckLot(cell, "ItemBag::ib_Initializetotal : Lot over maximum");
    return true;
}

} // namespace

const ItemInventoryCell& ItemBag::EmptyCell() {
    static const ItemInventoryCell empty;
    return empty;
}

const ItemInventoryCell& ItemBag::ib_Cell(int slot) const {
    return slot >= 0 && slot < capacity_ ? cells_[slot] : EmptyCell();
}

int ItemBag::ib_CountItems() const {
    int n = 0;
    for (int i = 0; i < capacity_; ++i) n += cells_[i].iic_Item.ir_IsEmpty() ? 0 : 1;
    return n;
}

uint64_t ItemBag::ib_TotalLot(uint16_t itemID) const {
    uint64_t total = 0;
    for (int i = 0; i < capacity_; ++i)
        if (cells_[i].iic_Item.ir_ItemID == itemID) total += cells_[i].iic_GetLot();
    // The sum is 64-bit, so that adding up many large lots does not wrap at 32 bits.
    return total;
}

int ItemBag::ib_Initializetotal(int count, const uint8_t* first, int n, uint8_t boxType) {
    FUNCTION_TRACE("ItemBag::ib_Initializetotal");
    const char* who = "ItemBag::ib_Initializetotal";
    // Cells the list does not name keep their contents, so a full reload needs ib_clear first. Two
    // records for one slot both count as stored, and the later one stays.
    return WalkList(count, first, n, who, [&](int, const ListRecord& r) {
        if (ItemCellLocation::icl_Box(r.location) != boxType) return false;
        const int slot = ItemCellLocation::icl_Slot(r.location);
        ItemInventoryCell* cell = ib_MutableCell(slot);
        if (cell == nullptr) {
            g_Assert.ac_AssertFail("ItemBag::ib_Initializetotal : Invalid slot", slot);
            return false;
        }
        return LoadCell(*cell, r, who);
    });
}

void ItemBag::ib_clear() {
    FUNCTION_TRACE("ItemBag::ib_clear");
    ItemBoxIterator cursor(*this);
    // A plain cursor accepts any cell, so home fails only when the box has no capacity.
    if (!cursor.ibi_Home()) {
        g_Assert.ac_AssertFail("ItemBag::ib_clear : homefail", 0);
        return;
    }
    for (int i = 0; i < capacity_; ++i) cells_[i].iic_Clear();
}

int ItemInventory::ib_UsableSize(const ItemBoxOwner* owner) const {
    const int n = owner ? owner->inventoryExtensions : 0;
    // Two extensions give 96 slots and four give 144, the full capacity. No owner counts as no
    // extensions, which gives 48.
    return n <= 4 ? 48 + 24 * n : kCapacity;
}

int ItemAccountStorage::ib_UsableSize(const ItemBoxOwner* owner) const {
    const int n = owner ? owner->storageExtensions : 0;
    // One extension gives 108 slots. Two or more give 144, although the box has 576 cells; a
    // cursor made without an owner walks all of those.
    return n <= 2 ? 72 + 36 * n : 144;
}

int ItemRewardStorage::irs_Initializetotal(int count, const uint8_t* first, int n, uint8_t boxType) {
    FUNCTION_TRACE("ItemRewardStorage::irs_Initializetotal");
    const char* who = "ItemRewardStorage::irs_Initializetotal";
    // The cell is the record's index and the slot in its location is ignored. Records of other
    // boxes still use up an index: if record 1 is foreign, record 2 goes to cell 2 and cell 1 is
    // left alone.
    return WalkList(count, first, n, who, [&](int k, const ListRecord& r) {
        if (ItemCellLocation::icl_Box(r.location) != boxType) return false;
        ItemInventoryCell* cell = ib_MutableCell(k);
        if (cell == nullptr) {
            g_Assert.ac_AssertFail("ItemRewardStorage::irs_Initializetotal : Invalid slot", k);
            return false;
        }
        return LoadCell(*cell, r, who);
    });
}

// --- cursors ---

bool ItemBoxIterator::ibi_Home() {
    position_ = 0;
    if (end_ <= 0) return false;
    if (ibi_Test(ibi_Cell())) return true;
    return ibi_Next();
}

bool ItemBoxIterator::ibi_Next() {
    while (position_ + 1 < end_) {
        ++position_;
        if (ibi_Test(ibi_Cell())) return true;
    }
    // The position now rests on the last cell before the end, which need not pass the test, so the
    // cell must not be used after a false answer.
    return false;
}

bool UnlockedItemIterator::Unlocked() const {
    // Without a lock list every cell counts as unlocked. The box type given to the constructor
    // must match the cursor's box, as the lock is looked up by type and slot.
    return locks_ == nullptr || !locks_->icl_IsLocked(boxType_, uint16_t(cursor_.ibi_Position()));
}

bool UnlockedItemIterator::uii_Home() {
    if (!cursor_.ibi_Home()) return false;
    return Unlocked() || uii_Next();
}

bool UnlockedItemIterator::uii_Next() {
    while (cursor_.ibi_Next())
        if (Unlocked()) return true;
    return false;
}

// --- entries ---

int ItemBox_MakeEntry(const ItemInventoryCell& cell, uint16_t location, bool total,
                      uint8_t (&buf)[kItemBoxEntryMax]) {
    const uint16_t id = cell.iic_Item.ir_ItemID;
    // Checked before anything is written, so buf is untouched when the answer is -1.
    if (!ItemRow::ir_Exists(id)) return -1;
    buf[1] = uint8_t(location);
    buf[2] = uint8_t(location >> 8);
    const uint8_t* end =
        total ? cell.iic_WriteTotal(*cell.iic_Kind, id, buf + 3) : cell.iic_WriteItem(*cell.iic_Kind, id, buf + 3);
    const int size = int(end - buf);
    // The length byte leaves itself out, as ReadListRecord expects: an entry of 23 bytes starts
    // with 22.
    buf[0] = uint8_t(size - 1);
    return size;
}
