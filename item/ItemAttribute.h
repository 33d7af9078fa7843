#pragma once
// Item kinds: one stateless behaviour object per item class reads, writes,
// sizes, creates, stacks, upgrades and dates the attribute bytes of an item
// record. Code asks the kind rather than reading attribute bytes itself.
//
// Wire forms: the attribute form is what iac_WriteAttribute writes (a fixed
// size, or a fixed head and a counted tail); the item form puts the 16-bit
// item id in front, the total form the registration number and the id.
#include <cstdint>
#include <ctime>
#include <string_view>

#include "item/ItemRecord.h"

struct OrvelReward;

class ItemAttributeClass {
public:
    // Largest forms: no kind writes more than the record's attribute bytes.
    static constexpr int kMaxAttributeForm = ItemRecord::kAttributeBytes;
    static constexpr int kMaxItemForm = 2 + kMaxAttributeForm;
    static constexpr int kMaxTotalForm = 10 + kMaxAttributeForm;
    static constexpr uint8_t kNoClass = 255;

    ItemAttributeClass() = default;
    ItemAttributeClass(const ItemAttributeClass&) = delete;
    ItemAttributeClass& operator=(const ItemAttributeClass&) = delete;
    virtual ~ItemAttributeClass() = default;

    // --- wire forms ---
    // Writes the attribute form at out (at most kMaxAttributeForm bytes);
    // answers the end of what it wrote.
    virtual uint8_t* iac_WriteAttribute(const ItemRecord& record, uint8_t* out) const;
    // Reads the attribute form from [in, end) into the record; answers the
    // end of what it read, or null (logged, the record's attributes left
    // unusable) when the form runs past end or its counted tail is above
    // its maximum.
    virtual const uint8_t* iac_ReadAttribute(ItemRecord& record, const uint8_t* in, const uint8_t* end) const;
    // Size of the attribute form of these attribute bytes (101 of them);
    // a counted tail is sized from its count byte, cut to its maximum.
    virtual int iac_AttributeSize(const uint8_t* attr) const;

    // --- creation ---
    virtual void iac_InitFromReward(uint16_t itemID, const OrvelReward& row, ItemRecord& cell) const;
    // One creation option ("-o", "-L5", "-P3/70", ...). Answers the item id,
    // 0xFFFF when the item became empty.
    virtual uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* option) const;
    // row: a table row holding two 16-bit lot bounds at its bytes 60 and 62.
    virtual bool iac_InitNewItem(ItemRecord& cell, const uint8_t* row, int perMille, uint16_t mobID) const;

    // --- lots ---
    virtual bool iac_IsLotItem() const { return true; }
    virtual uint32_t iac_GetLot(const ItemRecord& record) const;
    // False, with a log line, for a lot above the kind's width; kinds that
    // do not count lots ignore it.
    virtual bool iac_SetLot(ItemRecord& record, uint32_t lot) const;
    // The largest lot the kind's attribute holds: 255, 65,535, 2^32 - 1, or 1
    // for the kinds that do not count lots.
    virtual uint32_t iac_LotWidth() const { return 1; }

    // --- equipment ---
    // The equipment-change packet of this kind into out (room for 11 bytes);
    // answers its length, 0 for none. The weapon also answers its title.
    virtual int iac_MakeEquipPacket(uint16_t owner, uint8_t* out, const ItemRecord& record, uint8_t equipSlot,
                                    uint16_t* titleMob, uint8_t* titleLevel) const;
    virtual uint8_t iac_ItemClass() const { return kNoClass; }
    virtual uint8_t iac_GetUpgradeLevel(const ItemRecord& cell) const;

    // --- dates (the packed dates of PackedDateTime) ---
    virtual uint8_t* iac_GetEndDate(ItemRecord& record) const;
    // hours <= 0: no end; else local time with its hour set to hours +
    // hourOfDay, normalised and packed.
    virtual uint8_t* iac_SetEndDate(ItemRecord& record, int hours, const struct tm& local, int hourOfDay) const;
    virtual uint8_t* iac_GetCapsuleEndDate(ItemRecord& record) const;
    virtual uint8_t* iac_SetCapsuleEndDate(ItemRecord& record, int hours, const struct tm& local,
                                           int hourOfDay) const;

    // --- riding ---
    virtual void iac_AddHGPoint(ItemRecord& cell, int change, int maximum) const;
    virtual int iac_GetHGPoint(const ItemRecord& cell) const;
    virtual bool iac_GetRideFlag(const ItemRecord& record) const;
    virtual void iac_SetRideFlag(ItemRecord& record, bool flag) const;
    // A missing record does nothing and answers 0.
    virtual void iac_SetRideValue(ItemRecord* cell, uint32_t value) const;
    virtual uint32_t iac_GetRideValue(const ItemRecord* cell) const;
    virtual void iac_SetRideByte(ItemRecord* cell, uint8_t value) const;
    virtual uint8_t iac_GetRideByte(const ItemRecord* cell) const;
    virtual void iac_SetRideWord(ItemRecord* cell, uint16_t value) const;
    virtual uint16_t iac_GetRideWord(const ItemRecord* cell) const;

    // --- chests, titles, steps, amounts ---
    virtual uint8_t* iac_GetChestContents(ItemRecord& cell) const;
    // 0 added, 1 already counted, 2 no free counter, 3 not a weapon.
    virtual int iac_AddTitleMonster(ItemRecord& cell, uint16_t mobID, const char* titleText) const;
    // The new count (previous + kills, held at 2^28 - 1), -1 when no
    // counter counts the monster.
    virtual int64_t iac_AddTitleKill(ItemRecord& cell, uint16_t mobID, uint32_t kills) const;
    // Licence slot i (0-2): its monster (0xFFFF empty) and kill count;
    // false for an item without licence slots.
    virtual bool iac_GetTitleSlot(const ItemRecord& cell, int slot, uint16_t* mobID, uint32_t* kills) const;
    // Empties the slot of the monster, its count back to 0; false when no
    // slot holds it.
    virtual bool iac_ClearTitleMonster(ItemRecord& cell, uint16_t mobID) const;
    virtual std::string_view iac_GetTitleText(const ItemRecord& cell) const;
    virtual bool iac_SetTitleText(ItemRecord& cell, const char* text) const;
    // The weapon title a licence grants (by its index name from the fifth
    // character on); 0xFFFF when unknown.
    virtual uint16_t iac_GetLicenceTitle(const ItemRecord& cell) const;
    virtual int32_t iac_GetKQStep(const ItemRecord& record) const;
    virtual int64_t iac_GetAmount(const ItemRecord& record) const;
    virtual void iac_SetAmount(ItemRecord& record, uint32_t value) const;

    // --- random options, option byte, stats ---
    virtual uint8_t* iac_GetRandomOption(ItemRecord& record) const;
    virtual uint8_t iac_GetOptionByte(const ItemRecord& record) const;
    virtual void iac_SetOptionByte(ItemRecord& record, uint8_t value) const;
    virtual uint16_t iac_GetStat(const ItemRecord& record, uint32_t statKind) const;
    virtual void iac_SetStat(ItemRecord* record, uint32_t statKind, uint16_t value) const;
    virtual void iac_ClearStats(ItemRecord& record) const;

    // --- furniture (a missing record does nothing and answers 0) ---
    virtual void iac_SetFurnitureSlot(ItemRecord* cell, uint16_t place) const;
    virtual uint8_t* iac_GetEndureDate(ItemRecord* record) const;
    virtual bool iac_ExtendEndureDate(ItemRecord* record, int addedHours, int limitHours,
                                      const struct tm& local) const;
    virtual bool iac_SetEndureDate(ItemRecord* record, uint32_t date) const;
    virtual void iac_SetFurnitureState(ItemRecord* cell, uint8_t value) const;

    // --- charges and belonging ---
    virtual uint32_t iac_GetCharge(const ItemRecord& cell) const;
    virtual void iac_SetCharge(ItemRecord& cell, uint32_t value) const;
    virtual uint32_t iac_GetBelongWord(const ItemRecord& cell) const;
    virtual int iac_SetBelongWord(ItemRecord& cell, uint32_t value) const;

    // Sizes of the item and total forms of a record.
    int iac_ItemSize(const ItemRecord& r) const { return 2 + iac_AttributeSize(r.ir_Attr); }
    int iac_TotalSize(const ItemRecord& r) const { return 10 + iac_AttributeSize(r.ir_Attr); }
};

// An item record and its kind; an empty cell has the default kind.
class ItemInventoryCell {
public:
    ItemInventoryCell();

    void iic_Clear();
    // Copies the record and takes the kind of its item id.
    void iic_Store(const ItemInventoryCell& source) { iic_Store(source.iic_Item); }
    void iic_Store(const ItemRecord& source);
    uint32_t iic_GetLot() const { return iic_Kind->iac_GetLot(iic_Item); }

    uint8_t* iic_WriteAttribute(const ItemAttributeClass& kind, uint8_t* out) const;
    uint8_t* iic_WriteItem(const ItemAttributeClass& kind, uint16_t itemID, uint8_t* out) const;
    uint8_t* iic_WriteTotal(const ItemAttributeClass& kind, uint16_t itemID, uint8_t* out) const;
    // Fills the record (and the kind) from the total form in [in, end);
    // null, the cell left empty, when the form does not read.
    const uint8_t* iic_ReadTotal(const uint8_t* in, const uint8_t* end);

    ItemRecord iic_Item;
    const ItemAttributeClass* iic_Kind;
};

// The 39 kinds and the item class -> kind table, built once.
class ItemAttributeClassContainer {
public:
    static constexpr uint32_t kKinds = 39;

    static const ItemAttributeClassContainer& Get();

    // The kind of an item id: by its item table row's class; the default
    // kind for an id without a row, and (logged) for a class outside 0-38.
    const ItemAttributeClass& operator[](uint32_t itemID) const;
    // The kind of a class number; the default kind outside 0-38 (no log).
    const ItemAttributeClass& iacc_OfClass(int64_t itemClass) const;
    const ItemAttributeClass& iacc_Default() const { return *kinds_[32]; }
    // An item's real maximum lot: its table column cut to its kind's lot
    // width; 1 for an id without a row.
    uint32_t iacc_MaxLot(uint32_t itemID) const;

private:
    ItemAttributeClassContainer();
    const ItemAttributeClass* kinds_[kKinds];
};
