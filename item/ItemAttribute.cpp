// The default kind's answers (every kind without its own body), the cell and
// the container.
#include "item/ItemAttribute.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemTableRows.h"

// --- the default kind ---

uint8_t* ItemAttributeClass::iac_WriteAttribute(const ItemRecord&, uint8_t* out) const { return out; }
// Answering in unchanged means no bytes were consumed, which iic_ReadTotal takes as success. Only
// null signals a failed read, so a kind without attribute bytes must not answer null here.
const uint8_t* ItemAttributeClass::iac_ReadAttribute(ItemRecord&, const uint8_t* in, const uint8_t*) const {
    return in;
}
// Must agree with the write and read above, which move by no bytes. With 0 here iac_ItemSize gives
// 2 and iac_TotalSize gives 10, just the id and registration number.
int ItemAttributeClass::iac_AttributeSize(const uint8_t*) const { return 0; }
void ItemAttributeClass::iac_InitFromReward(uint16_t, const OrvelReward&, ItemRecord&) const {}
// Any option empties the record, whatever its text, so the caller has to go on with the answered
// id and not the one it passed in.
uint16_t ItemAttributeClass::iac_ApplyOption(uint16_t, ItemRecord& cell, const char*) const {
    cell.ir_Clear();
    return ItemRecord::kNoItem;
}
bool ItemAttributeClass::iac_InitNewItem(ItemRecord&, const uint8_t*, int, uint16_t) const { return true; }
uint32_t ItemAttributeClass::iac_GetLot(const ItemRecord&) const { return 1; }
// Accepts every lot without storing it: after setting 50, iac_GetLot still answers 1.
bool ItemAttributeClass::iac_SetLot(ItemRecord&, uint32_t) const { return true; }

// Shows the slot as empty by sending the unequip packet. The two title outputs are left untouched,
// so a caller that reads them must set them beforehand.
int ItemAttributeClass::iac_MakeEquipPacket(uint16_t owner, uint8_t* out, const ItemRecord&, uint8_t equipSlot,
                                            uint16_t*, uint8_t*) const {
    return ItemKinds::MakeUnequipPacket(owner, out, equipSlot);
}
uint8_t ItemAttributeClass::iac_GetUpgradeLevel(const ItemRecord&) const { return 0; }
// Null means the kind has no such field. Callers of this and the other pointer getters must test
// for it before reading or writing through the result.
uint8_t* ItemAttributeClass::iac_GetEndDate(ItemRecord&) const { return nullptr; }
uint8_t* ItemAttributeClass::iac_SetEndDate(ItemRecord&, int, const struct tm&, int) const { return nullptr; }
uint8_t* ItemAttributeClass::iac_GetCapsuleEndDate(ItemRecord&) const { return nullptr; }
uint8_t* ItemAttributeClass::iac_SetCapsuleEndDate(ItemRecord&, int, const struct tm&, int) const { return nullptr; }
void ItemAttributeClass::iac_AddHGPoint(ItemRecord&, int, int) const {}
int ItemAttributeClass::iac_GetHGPoint(const ItemRecord&) const { return 0; }
bool ItemAttributeClass::iac_GetRideFlag(const ItemRecord&) const { return false; }
void ItemAttributeClass::iac_SetRideFlag(ItemRecord&, bool) const {}
void ItemAttributeClass::iac_SetRideValue(ItemRecord*, uint32_t) const {}
uint32_t ItemAttributeClass::iac_GetRideValue(const ItemRecord*) const { return 0; }
void ItemAttributeClass::iac_SetRideByte(ItemRecord*, uint8_t) const {}
uint8_t ItemAttributeClass::iac_GetRideByte(const ItemRecord*) const { return 0; }
void ItemAttributeClass::iac_SetRideWord(ItemRecord*, uint16_t) const {}
uint16_t ItemAttributeClass::iac_GetRideWord(const ItemRecord*) const { return 0; }
uint8_t* ItemAttributeClass::iac_GetChestContents(ItemRecord&) const { return nullptr; }
int ItemAttributeClass::iac_AddTitleMonster(ItemRecord&, uint16_t, const char*) const { return 3; }
int64_t ItemAttributeClass::iac_AddTitleKill(ItemRecord&, uint16_t, uint32_t) const { return 0; }
// False leaves both outputs unwritten.
bool ItemAttributeClass::iac_GetTitleSlot(const ItemRecord&, int, uint16_t*, uint32_t*) const { return false; }
bool ItemAttributeClass::iac_ClearTitleMonster(ItemRecord&, uint16_t) const { return false; }
std::string_view ItemAttributeClass::iac_GetTitleText(const ItemRecord&) const { return {}; }
bool ItemAttributeClass::iac_SetTitleText(ItemRecord&, const char*) const { return false; }
uint16_t ItemAttributeClass::iac_GetLicenceTitle(const ItemRecord&) const { return 0xFFFF; }
int32_t ItemAttributeClass::iac_GetKQStep(const ItemRecord&) const { return -1; }
// The 64-bit answer keeps -1 apart from every amount, since iac_SetAmount takes 32 bits and even
// 4,294,967,295 stays positive.
int64_t ItemAttributeClass::iac_GetAmount(const ItemRecord&) const { return -1; }
void ItemAttributeClass::iac_SetAmount(ItemRecord&, uint32_t) const {}
uint8_t* ItemAttributeClass::iac_GetRandomOption(ItemRecord&) const { return nullptr; }
uint8_t ItemAttributeClass::iac_GetOptionByte(const ItemRecord&) const { return 255; }
void ItemAttributeClass::iac_SetOptionByte(ItemRecord&, uint8_t) const {}
uint16_t ItemAttributeClass::iac_GetStat(const ItemRecord&, uint32_t) const { return 0; }
void ItemAttributeClass::iac_SetStat(ItemRecord*, uint32_t, uint16_t) const {}
void ItemAttributeClass::iac_ClearStats(ItemRecord&) const {}
void ItemAttributeClass::iac_SetFurnitureSlot(ItemRecord*, uint16_t) const {}
uint8_t* ItemAttributeClass::iac_GetEndureDate(ItemRecord*) const { return nullptr; }
bool ItemAttributeClass::iac_ExtendEndureDate(ItemRecord*, int, int, const struct tm&) const { return false; }
bool ItemAttributeClass::iac_SetEndureDate(ItemRecord*, uint32_t) const { return false; }
void ItemAttributeClass::iac_SetFurnitureState(ItemRecord*, uint8_t) const {}
uint32_t ItemAttributeClass::iac_GetCharge(const ItemRecord&) const { return 0; }
void ItemAttributeClass::iac_SetCharge(ItemRecord&, uint32_t) const {}
uint32_t ItemAttributeClass::iac_GetBelongWord(const ItemRecord&) const { return 0; }
int ItemAttributeClass::iac_SetBelongWord(ItemRecord&, uint32_t) const { return 0; }

// --- the cell ---

ItemInventoryCell::ItemInventoryCell() : iic_Kind(&ItemAttributeClassContainer::Get().iacc_Default()) {}

// Record and kind are reset together. A kind left over from the previous item would apply its own
// offsets to an empty record.
void ItemInventoryCell::iic_Clear() {
    iic_Item.ir_Clear();
    iic_Kind = &ItemAttributeClassContainer::Get().iacc_Default();
}

// The kind is looked up anew from the item id, so it cannot disagree with the copied record. An id
// without a table row gets the default kind, which keeps iic_Kind non-null.
void ItemInventoryCell::iic_Store(const ItemRecord& source) {
    iic_Item = source;
    iic_Kind = &ItemAttributeClassContainer::Get()[source.ir_ItemID];
}

// Uses the kind passed in, not iic_Kind. It has to fit the layout of the stored attribute bytes,
// or fields are taken from the wrong offsets.
uint8_t* ItemInventoryCell::iic_WriteAttribute(const ItemAttributeClass& kind, uint8_t* out) const {
    return kind.iac_WriteAttribute(iic_Item, out);
}

// The id also comes from the caller and not from the record. It goes out low byte first: 0x1234
// becomes 0x34, 0x12. out needs room for kMaxItemForm bytes.
uint8_t* ItemInventoryCell::iic_WriteItem(const ItemAttributeClass& kind, uint16_t itemID, uint8_t* out) const {
    out[0] = uint8_t(itemID);
    out[1] = uint8_t(itemID >> 8);
    return kind.iac_WriteAttribute(iic_Item, out + 2);
}

// The registration number fills bytes 0-7, low byte first, and the item form follows, so the id
// lands at 8-9 and the attributes start at 10. iic_ReadTotal relies on the same offsets.
uint8_t* ItemInventoryCell::iic_WriteTotal(const ItemAttributeClass& kind, uint16_t itemID, uint8_t* out) const {
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(iic_Item.ir_RegNo >> (8 * i));
    return iic_WriteItem(kind, itemID, out + 8);
}

const uint8_t* ItemInventoryCell::iic_ReadTotal(const uint8_t* in, const uint8_t* end) {
    // Clearing first makes every early return below leave an empty cell.
    iic_Clear();
    // Ten bytes are the fixed front: eight of registration number and two of item id.
    if (in == nullptr || end - in < 10) return nullptr;
    // Parsing goes into a local record, so a form that fails halfway never reaches the cell.
    ItemRecord r;
    r.ir_RegNo = 0;
    for (int i = 0; i < 8; ++i) r.ir_RegNo |= uint64_t(in[i]) << (8 * i);
    r.ir_ItemID = uint16_t(in[8] | in[9] << 8);
    // The id must be known before the attributes are read, because the kind decides how many bytes
    // they take.
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[r.ir_ItemID];
    const uint8_t* next = kind.iac_ReadAttribute(r, in + 10, end);
    if (next == nullptr) return nullptr;
    iic_Item = r;
    iic_Kind = &kind;
    // The end of this form is where a caller can start reading whatever follows it in the buffer.
    return next;
}

// --- the container ---

const ItemAttributeClassContainer& ItemAttributeClassContainer::Get() {
    // Built on the first call, so cells constructed during static initialisation already find a
    // filled table. The language guarantees a single construction even with several threads.
    static const ItemAttributeClassContainer container;
    return container;
}

// Each of the 39 entries must be set here: the lookups dereference them without a null test, and
// entry 32 serves as the default kind.
ItemAttributeClassContainer::ItemAttributeClassContainer() { ItemKinds::FillTable(kinds_); }

const ItemAttributeClass& ItemAttributeClassContainer::iacc_OfClass(int64_t itemClass) const {
    if (itemClass < 0 || itemClass >= int64_t(kKinds)) return iacc_Default();
    return *kinds_[itemClass];
}

const ItemAttributeClass& ItemAttributeClassContainer::operator[](uint32_t itemID) const {
    const ItemInfo* row = ItemRow::ir_Info(itemID);
    if (!row) return iacc_Default();
    // The unsigned column is viewed as signed, so 0xFFFFFFFF becomes -1 and is caught by the lower
    // bound instead of being used as an index.
    const int32_t itemClass = int32_t(DataBoxField::U32(row, ItemInfoField::kItemClass));
    if (itemClass < 0 || itemClass >= int32_t(kKinds)) {
        g_Assert.ac_AssertFail("ItemAttributeClassContainer::operator [] : Invalid item class", itemClass);
        return iacc_Default();
    }
    return *kinds_[itemClass];
}

uint32_t ItemAttributeClassContainer::iacc_MaxLot(uint32_t itemID) const {
    const ItemInfo* row = ItemRow::ir_Info(itemID);
    if (!row) return 1;
    const uint32_t column = DataBoxField::U32(row, ItemInfoField::kMaxLot);
    const uint32_t width = (*this)[itemID].iac_LotWidth();
    // The smaller bound wins: a column of 1,000 with a width of 255 gives 255, a column of 20
    // gives 20. Kinds that don't count lots have width 1 and so never exceed 1.
    return column < width ? column : width;
}
