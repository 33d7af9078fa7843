#pragma once
// Item boxes: fixed arrays of inventory cells with a box type, a capacity and
// a usable size that may depend on the owner's purchased extensions; the
// cursors every other item feature walks them with; the loaders of the game
// database's item lists.
#include <cstdint>

#include "item/ItemAttribute.h"

// The owner's purchased extensions (the player's extension record).
struct ItemBoxOwner {
    uint8_t inventoryExtensions = 0;
    uint8_t storageExtensions = 0;
};

class ItemBag {
public:
    ItemBag(ItemInventoryCell* cells, int capacity) : cells_(cells), capacity_(capacity) {}
    ItemBag(const ItemBag&) = delete;
    ItemBag& operator=(const ItemBag&) = delete;
    virtual ~ItemBag() = default;

    // The cell of a slot; the shared empty cell at or above the capacity.
    virtual const ItemInventoryCell& ib_Cell(int slot) const;
    // How many slots, from 0, the owner may use.
    virtual int ib_UsableSize(const ItemBoxOwner* owner) const = 0;
    virtual int ib_Capacity() const { return capacity_; }
    virtual uint8_t ib_BoxType() const = 0;

    // The cell to write; null outside the capacity (writers take their slot
    // from a cursor or check it against the usable size first).
    ItemInventoryCell* ib_MutableCell(int slot) {
        return slot >= 0 && slot < capacity_ ? &cells_[slot] : nullptr;
    }
    // Occupied cells over the whole capacity.
    int ib_CountItems() const;
    // The lots of the cells holding the id.
    uint64_t ib_TotalLot(uint16_t itemID) const;
    // Stores the records of a database item list that belong to this box
    // (count records in n bytes, each: length byte, location word, total
    // form); answers how many it stored. A slot beyond the capacity, a record
    // that does not read and one that runs past n are logged and dropped.
    int ib_Initializetotal(int count, const uint8_t* first, int n, uint8_t boxType);
    // Every cell made empty.
    void ib_clear();

    // The shared empty cell.
    static const ItemInventoryCell& EmptyCell();

protected:
    ItemInventoryCell* cells_;
    int capacity_;
};

// A box of N cells.
template <int N, uint8_t Type>
class ItemBagOf : public ItemBag {
public:
    static constexpr int kCapacity = N;
    static constexpr uint8_t kBoxType = Type;
    ItemBagOf() : ItemBag(cells_, N) {}
    uint8_t ib_BoxType() const override { return Type; }
    int ib_UsableSize(const ItemBoxOwner*) const override { return N; }

private:
    ItemInventoryCell cells_[N];
};

class ItemInventory : public ItemBagOf<144, ItemBoxType::Inventory> {
public:
    // 48 + 24 for each of 0 to 4 extensions, else everything.
    int ib_UsableSize(const ItemBoxOwner* owner) const override;
};
class ItemEquipment : public ItemBagOf<30, ItemBoxType::Equipment> {};
class ItemQuestItemBox : public ItemBagOf<5, ItemBoxType::QuestItem> {};
class ItemAccountStorage : public ItemBagOf<576, ItemBoxType::AccountStorage> {
public:
    // 72 + 36 for each of 0 to 2 extensions, else 144: never more.
    int ib_UsableSize(const ItemBoxOwner* owner) const override;
};
class ItemMiniHouseBox : public ItemBagOf<35, ItemBoxType::MiniHouse> {};
class ItemGuildStorage : public ItemBagOf<36, ItemBoxType::GuildStorage> {};
class ItemGuildAcademyRewardStorage : public ItemBagOf<72, ItemBoxType::GuildAcademyReward> {};
class ItemFurnicherBox : public ItemBagOf<98, ItemBoxType::Furniture> {};
class ItemRewardStorage : public ItemBagOf<24, ItemBoxType::Reward> {
public:
    // Walked by capacity: no slot for an owner.
    int ib_UsableSize(const ItemBoxOwner*) const override { return 0; }
    // The k-th record of the list (whatever its type) goes to cell k when its
    // type is this box's; answers how many it stored.
    int irs_Initializetotal(int count, const uint8_t* first, int n, uint8_t boxType);
    // Every occupied cell, location 2 << 10 | slot, item form; resumes after
    // *sent occupied cells and stops where the next entry would pass room.
    int irs_FillBufferItem(uint8_t* count, uint8_t* out, int room, int* sent) const;
};

// --- cursors ---

// Stops at every cell; its end is the owner's usable size, else the capacity.
class ItemBoxIterator {
public:
    explicit ItemBoxIterator(const ItemBag& box, const ItemBoxOwner* owner = nullptr)
        : box_(box), end_(owner ? box.ib_UsableSize(owner) : box.ib_Capacity()) {
        if (end_ > box.ib_Capacity()) end_ = box.ib_Capacity();
    }
    virtual ~ItemBoxIterator() = default;

    // Position 0; true when it passes, else the next that does.
    bool ibi_Home();
    // The next cell that passes; false when none is left before the end.
    bool ibi_Next();
    const ItemInventoryCell& ibi_Cell() const { return box_.ib_Cell(position_); }
    int ibi_Position() const { return position_; }
    int ibi_End() const { return end_; }
    const ItemBag& ibi_Box() const { return box_; }
    virtual bool ibi_Test(const ItemInventoryCell& cell) const { return (void)cell, true; }

private:
    const ItemBag& box_;
    int end_;
    int position_ = 0;
};

class ItemBoxIterItem : public ItemBoxIterator {
public:
    using ItemBoxIterator::ItemBoxIterator;
    bool ibi_Test(const ItemInventoryCell& cell) const override { return !cell.iic_Item.ir_IsEmpty(); }
};

class ItemBoxIterEmpty : public ItemBoxIterator {
public:
    using ItemBoxIterator::ItemBoxIterator;
    bool ibi_Test(const ItemInventoryCell& cell) const override { return cell.iic_Item.ir_IsEmpty(); }
};

class ItemBoxIterIdent : public ItemBoxIterator {
public:
    ItemBoxIterIdent(const ItemBag& box, const ItemBoxOwner* owner, uint16_t itemID)
        : ItemBoxIterator(box, owner), id_(itemID) {}
    bool ibi_Test(const ItemInventoryCell& cell) const override { return cell.iic_Item.ir_ItemID == id_; }

private:
    uint16_t id_;
};

class ItemBoxIterItemRegNo : public ItemBoxIterator {
public:
    ItemBoxIterItemRegNo(const ItemBag& box, const ItemBoxOwner* owner, uint64_t regNo)
        : ItemBoxIterator(box, owner), regNo_(regNo) {}
    bool ibi_Test(const ItemInventoryCell& cell) const override { return cell.iic_Item.ir_RegNo == regNo_; }

private:
    uint64_t regNo_;
};

namespace InventoryLocking {
class InventoryCellLockList;
}

// A cursor that also skips the cells the lock list holds.
class UnlockedItemIterator {
public:
    UnlockedItemIterator(ItemBoxIterator& cursor, const InventoryLocking::InventoryCellLockList* locks,
                         uint8_t boxType)
        : cursor_(cursor), locks_(locks), boxType_(boxType) {}

    bool uii_Home();
    bool uii_Next();
    const ItemInventoryCell& uii_Cell() const { return cursor_.ibi_Cell(); }
    int uii_Position() const { return cursor_.ibi_Position(); }
    int uii_Index() const { return uii_Position(); }

private:
    bool Unlocked() const;

    ItemBoxIterator& cursor_;
    const InventoryLocking::InventoryCellLockList* locks_;
    uint8_t boxType_;
};

// One entry of a filler: the length byte, the location word and the item
// (item form, or total form with the registration number), made in buf;
// its size, or -1 when the id has no item table row.
constexpr int kItemBoxEntryMax = 3 + ItemAttributeClass::kMaxTotalForm;
int ItemBox_MakeEntry(const ItemInventoryCell& cell, uint16_t location, bool total, uint8_t (&buf)[kItemBoxEntryMax]);
