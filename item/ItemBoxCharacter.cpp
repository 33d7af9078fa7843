/*
 * Packs a character's boxes, the account storage and the reward box into byte buffers in portions,
 * and holds the compact action items and the charged item list. The buffer fillers check their
 * arguments with Usable, then pass cells in slot order to FillCell, which writes an entry, skips
 * the cell or ends the walk. The caller keeps *sent between calls, starting from 0: it counts the
 * occupied cells already dealt with, and the next call resumes after them. Changing the boxes
 * between two portions therefore shifts the place where the walk resumes.
 */
#include "item/ItemBoxCharacter.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemTableRows.h"

namespace {

constexpr int kMaxEntries = 255;  // the count byte

// What an item without an item table row does to the walk: Stop ends it and leaves the answer to
// the filler, Skip passes over the item and goes on.
enum class NoRow { Stop, Skip };

// The pointers belong to the caller. Of the progress values only *sent outlives the call; written
// and passed start again from 0 each time.
struct FillState {
    uint8_t* count;
    uint8_t* out;
    int room;
    int* sent;
    int limit;  // 0: none
    bool total;
    int written = 0;
    int passed = 0;  // occupied cells seen in this call's walk
};

// Outcome of one cell: go on, stop with the bytes written, or stop on an
// item without a row.
enum class Step { Next, Full, NoRow };

// Handles one cell for all the fillers. An entry is written whole or not at all, and *sent moves
// only when a cell is finished with, either written or skipped for good.
Step FillCell(FillState& f, const ItemInventoryCell& cell, uint16_t location, NoRow noRow, const char* who) {
    if (cell.iic_Item.ir_IsEmpty()) return Step::Next;
    // With *sent at 3, the first three occupied cells raise passed to 3 without output and the
    // fourth is the first to be written. Empty cells are not counted, so they must be left out
    // before this test.
    if (f.passed++ < *f.sent) return Step::Next;
    uint8_t entry[kItemBoxEntryMax];
    const int size = ItemBox_MakeEntry(cell, location, f.total, entry);
    if (size < 0) {
        if (noRow == NoRow::Stop) return Step::NoRow;
        if (who) g_Assert.ac_AssertFail(who, int(cell.iic_Item.ir_ItemID));
        // A skipped item counts as dealt with. Otherwise *sent would fall behind passed, and the
        // next portion would repeat a cell already written.
        ++*f.sent;
        return Step::Next;
    }
    // At 255 entries one more would wrap the count byte to 0. The entry was built in a local
    // buffer, so its size is known before out is touched.
    if (*f.count >= kMaxEntries || f.written + size > f.room) {
        // This cell was not sent, so its count is taken back; *sent has not moved either, and the
        // next call begins with it.
        --f.passed;
        return Step::Full;
    }
    std::memcpy(f.out + f.written, entry, size_t(size));
    f.written += size;
    ++*f.count;
    ++*f.sent;
    // Tested after the write, so the limit may be passed by part of one entry: with a limit of 100
    // and 95 bytes written, an entry of 20 still goes in and the walk stops at 115. The hard bound
    // is room.
    if (f.limit > 0 && f.written >= f.limit) return Step::Full;
    return Step::Next;
}

// One box's occupied cells in slot order, from first to last.
Step FillBox(FillState& f, const ItemBag& box, int first, int last, NoRow noRow, const char* who) {
    const uint8_t type = box.ib_BoxType();
    for (int slot = first; slot <= last && slot < box.ib_Capacity(); ++slot) {
        Step s = FillCell(f, box.ib_Cell(slot), ItemCellLocation::icl_Make(type, uint16_t(slot)), noRow, who);
        if (s != Step::Next) return s;
    }
    return Step::Next;
}

bool Usable(uint8_t* count, uint8_t* out, int room, int* sent) {
    // Zeroed before the other checks, so a refused call still leaves a count of 0 for the caller.
    if (count) *count = 0;
    return count != nullptr && out != nullptr && sent != nullptr && room > 0 && *sent >= 0;
}

} // namespace

// --- small items ---

const ItemAttributeClass& SmallItemInform::sii_Kind() const {
    // An emptied record has no kind, so the default class stands in and the reference is always
    // valid.
    return kind ? *kind : ItemAttributeClassContainer::Get().iacc_Default();
}

void SmallItemInform::sii_CopyFrom(const ItemInventoryCell& cell) {
    regNo = cell.iic_Item.ir_RegNo;
    itemID = cell.iic_Item.ir_ItemID;
    std::memcpy(attr, cell.iic_Item.ir_Attr, sizeof attr);
    kind = cell.iic_Kind;
}

void SmallItemInform::sii_CopyTo(ItemInventoryCell& cell) const {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = itemID;
    std::memcpy(r.ir_Attr, attr, sizeof attr);
    // The kind is not handed over: the cell gets only the registration number, the id and the
    // attributes.
    cell.iic_Store(r);
}

void SmallItemInform::sii_CopyFrom(const SmallItemInform& other) {
    regNo = other.regNo;
    itemID = other.itemID;
    std::memcpy(attr, other.attr, sizeof attr);
    kind = other.kind;
}

void SmallItemInform::sii_SetEmpty() {
    // The item id alone marks a record as empty. The registration number and attributes keep their
    // old values, so readers must test the id first.
    itemID = ItemRecord::kNoItem;
    kind = nullptr;
}

int ItemActionItemBox::isb_Initializetotal(int count, const uint8_t* first, int n, uint8_t boxType) {
    FUNCTION_TRACE("ItemActionItemBox::isb_Initializetotal");
    if (first == nullptr || n <= 0) return 0;
    const uint8_t* p = first;
    const uint8_t* end = first + n;
    int stored = 0;
    // Unlike WalkList, a list that ends before count records finishes here without a log line;
    // only a cut or undersized record is reported.
    for (int k = 0; k < count && p < end; ++k) {
        const int len = p[0];
        if (len < 2 || end - p < 1 + len) {
            g_Assert.ac_AssertFail("ItemActionItemBox::isb_Initializetotal : Short record", k);
            break;
        }
        const uint16_t location = uint16_t(p[1] | p[2] << 8);
        const uint8_t* next = p + 1 + len;
        if (ItemCellLocation::icl_Box(location) == boxType) {
            const int slot = ItemCellLocation::icl_Slot(location);
            // The total form is decoded by a full cell, and the compact fields are copied from it
            // only after the read succeeds.
            ItemInventoryCell work;
            if (slot >= kCapacity) {
                g_Assert.ac_AssertFail("ItemActionItemBox::isb_Initializetotal : Invalid slot", slot);
            } else if (work.iic_ReadTotal(p + 3, next) == nullptr) {
                g_Assert.ac_AssertFail("ItemActionItemBox::isb_Initializetotal : Invalid record", int(location));
            } else {
                items_[slot].sii_CopyFrom(work);
                ++stored;
            }
        }
        // The step comes from the length byte, so a record of another box or one that does not
        // decode does not disturb those after it.
        p = next;
    }
    return stored;
}

int ItemActionItemBox::isb_CountItems() const {
    int n = 0;
    for (const auto& i : items_) n += i.itemID == ItemRecord::kNoItem ? 0 : 1;
    return n;
}

// --- charged items ---

bool ChargedItemList::cil_Append(const Entry& e) {
    // A full list refuses the entry and stays unchanged.
    if (count_ >= kMax) return false;
    entries_[count_++] = e;
    return true;
}

// Searches in the order of appending, so the first of several equal keys is found. The result
// points into the list itself.
const ChargedItemList::Entry* ChargedItemList::cil_Find(uint32_t key) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].key == key) return &entries_[i];
    return nullptr;
}

// --- the character's boxes ---

CharacterInventory::CharacterInventory() {
    // The table is indexed by box type and its entries point at this object's own members. Types
    // without a box here are null, which is why the loops test each entry.
    boxes_[ItemBoxType::QuestItem] = &questItems;
    boxes_[ItemBoxType::Equipment] = &equipment;
    boxes_[ItemBoxType::Inventory] = &inventory;
    boxes_[ItemBoxType::MiniHouse] = &miniHouse;
}

void CharacterInventory::ci_Clear() {
    for (ItemBag* b : boxes_)
        if (b) b->ib_clear();
    // The action items are not an ItemBag and have no entry in the table, so they need a clear of
    // their own.
    actionItems.isb_Clear();
}

int CharacterInventory::ci_FillBufferInventoryItem(uint8_t* count, uint8_t* out, int room, uint8_t boxType, int* sent,
                                                   int limit, const ItemBag* box) const {
    if (!Usable(count, out, room, sent)) return 0;
    // A box given by the caller takes the place of the character's own. The entries still carry
    // the boxType argument, which is why this walk does not use FillBox, as that would write the
    // box's own type.
    if (box == nullptr) box = ci_Box(boxType);
    if (box == nullptr) return 0;
    FillState f{count, out, room, sent, limit, false};
    for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
        Step s = FillCell(f, box->ib_Cell(slot), ItemCellLocation::icl_Make(boxType, uint16_t(slot)), NoRow::Stop,
                          nullptr);
        // An item without a row makes the answer 0 here, whereas the total form answers -1.
        if (s == Step::NoRow) return 0;
        if (s == Step::Full) break;
    }
    return f.written;
}

int CharacterInventory::ci_FillBufferInventoryTotal(uint8_t* count, uint8_t* out, int room, uint8_t boxType,
                                                    int* sent, int limit) const {
    if (!Usable(count, out, room, sent)) return 0;
    // Action items live outside the box table and have their own filler, which takes no limit.
    if (boxType == ItemBoxType::ActionItem) return ci_FillBufferActionItemTotal(count, out, room, sent);
    const ItemBag* box = ci_Box(boxType);
    if (box == nullptr) return 0;
    FillState f{count, out, room, sent, limit, true};
    return FillBox(f, *box, 0, box->ib_Capacity() - 1, NoRow::Stop, nullptr) == Step::NoRow ? -1 : f.written;
}

int CharacterInventory::FillAll(uint8_t* count, uint8_t* out, int room, int* sent, bool total) const {
    if (!Usable(count, out, room, sent)) return 0;
    // One state serves all the boxes, so *sent counts across them in table order. If the first box
    // holds 5 items and *sent is 7, the walk resumes at the third item of the second box.
    FillState f{count, out, room, sent, 0, total};
    for (const ItemBag* box : boxes_) {
        if (box == nullptr) continue;
        // With Skip, an item without a row never ends the walk, so anything but Next means the
        // buffer is full.
        if (FillBox(f, *box, 0, box->ib_Capacity() - 1, NoRow::Skip,
                    "CharacterInventory::ci_fullbuffertotal : Invalid ItemID found") != Step::Next)
            break;
    }
    return f.written;
}

int CharacterInventory::ci_FillBufferAllItem(uint8_t* count, uint8_t* out, int room, int* sent) const {
    return FillAll(count, out, room, sent, false);
}

int CharacterInventory::ci_fullbuffertotal(uint8_t* count, uint8_t* out, int room, int* sent) const {
    return FillAll(count, out, room, sent, true);
}

// *sent counts occupied cells from firstSlot, not from slot 0, so every call of one series must
// pass the same firstSlot.
int CharacterInventory::ias_FillBufferItem(const ItemAccountStorage& storage, uint8_t* count, uint8_t* out, int room,
                                           const char* ownerName, int firstSlot, int lastSlot, int* sent) {
    if (!Usable(count, out, room, sent)) return 0;
    FillState f{count, out, room, sent, 0, false};
    if (firstSlot < 0) firstSlot = 0;
    for (int slot = firstSlot; slot <= lastSlot && slot < storage.ib_Capacity(); ++slot) {
        const ItemInventoryCell& cell = storage.ib_Cell(slot);
        const uint16_t id = cell.iic_Item.ir_ItemID;
        // The last test limits the report to cells not yet dealt with. FillCell then skips the
        // item and raises *sent, so a later portion does not report it again.
        if (!cell.iic_Item.ir_IsEmpty() && !ItemRow::ir_Exists(id) && f.passed >= *sent) {
            g_Assert.ac_AssertFail("CharacterInventory::ias_FillBufferItem : Invalid ItemID found", int(id));
            // The file is opened for appending, and if that fails the item is still skipped and
            // the fill goes on.
            if (FILE* file = fopen("StorageError.txt", "a")) {
                fprintf(file, "%s/%d\n", ownerName ? ownerName : "", int(id));
                fclose(file);
            }
        }
        Step s = FillCell(f, cell, ItemCellLocation::icl_Make(ItemBoxType::AccountStorage, uint16_t(slot)),
                          NoRow::Skip, nullptr);
        if (s != Step::Next) break;
    }
    return f.written;
}

int CharacterInventory::ci_FillBufferActionItemTotal(uint8_t* count, uint8_t* out, int room, int* sent) const {
    if (!Usable(count, out, room, sent)) return 0;
    FillState f{count, out, room, sent, 0, true};
    for (int slot = 0; slot < actionItems.isb_Capacity(); ++slot) {
        const SmallItemInform& small = actionItems.isb_Cell(slot);
        if (small.itemID == ItemRecord::kNoItem) continue;
        // FillCell takes full cells, so each compact record is expanded into a temporary one.
        ItemInventoryCell cell;
        small.sii_CopyTo(cell);
        Step s = FillCell(f, cell, ItemCellLocation::icl_Make(ItemBoxType::ActionItem, uint16_t(slot)), NoRow::Stop,
                          nullptr);
        if (s == Step::NoRow) return -1;
        if (s == Step::Full) break;
    }
    return f.written;
}

int ItemRewardStorage::irs_FillBufferItem(uint8_t* count, uint8_t* out, int room, int* sent) const {
    if (!Usable(count, out, room, sent)) return 0;
    FillState f{count, out, room, sent, 0, false};
    // The outcome can be ignored: with Skip the walk ends either at the last cell or at a full
    // buffer, and both answer the bytes written. Items without a row are passed over without a log
    // line.
    FillBox(f, *this, 0, kCapacity - 1, NoRow::Skip, nullptr);
    return f.written;
}
