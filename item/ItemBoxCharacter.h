#pragma once
// What a player holds of items: its CharacterInventory (equipment, inventory,
// quest item box, mini-house box, action-item bag, lock list, reached by box
// type), the storages it opens, the charged item list; and the fillers that
// write the boxes into client packets and database requests.
#include <cstdint>

#include "item/ItemBox.h"
#include "item/ItemBoxLockList.h"

// The shortened item of the small bags: registration number, id and the
// first 4 attribute bytes, with the kind.
struct SmallItemInform {
    uint64_t regNo = ItemRecord::kNoRegNo;
    uint16_t itemID = ItemRecord::kNoItem;
    uint8_t attr[4] = {};
    const ItemAttributeClass* kind = nullptr;  // null: the default kind

    uint16_t sii_ItemID() const { return itemID; }
    uint8_t* sii_Attr() { return attr; }
    const ItemAttributeClass& sii_Kind() const;
    // Registration number, id and the 4 bytes, from and to a cell.
    void sii_CopyFrom(const ItemInventoryCell& cell);
    void sii_CopyTo(ItemInventoryCell& cell) const;
    void sii_CopyFrom(const SmallItemInform& other);
    void sii_SetEmpty();
};

struct ItemInform_ActionItem : SmallItemInform {};

template <class T, int N>
class ItemSmallBag {
public:
    static constexpr int kCapacity = N;
    int isb_Capacity() const { return N; }
    int isb_UsableSize() const { return N; }
    // The record of a slot; a shared empty record at or above the capacity.
    const T& isb_Cell(int slot) const {
        static const T empty{};
        return slot >= 0 && slot < N ? items_[slot] : empty;
    }
    T* isb_MutableCell(int slot) { return slot >= 0 && slot < N ? &items_[slot] : nullptr; }
    // The first empty slot; -1 when full.
    int isb_FindEmpty() const {
        for (int i = 0; i < N; ++i)
            if (items_[i].itemID == ItemRecord::kNoItem) return i;
        return -1;
    }
    void isb_Clear() {
        for (T& t : items_) t = T{};
    }

protected:
    T items_[N];
};

class ItemActionItemBox : public ItemSmallBag<ItemInform_ActionItem, 42> {
public:
    static constexpr uint8_t kBoxType = ItemBoxType::ActionItem;
    // The records of a database item list of the box type; answers how many
    // it stored (a slot beyond 42 is logged).
    int isb_Initializetotal(int count, const uint8_t* first, int n, uint8_t boxType);
    int isb_CountItems() const;
};

// The charged items the item mall keeps for the player: up to 24 entries of
// four 32-bit values (key, goods number, two more).
class ChargedItemList {
public:
    static constexpr int kMax = 24;
    struct Entry {
        uint32_t key = 0, goodsNo = 0, value2 = 0, value3 = 0;
    };
    void cil_Clear() { count_ = 0; }
    bool cil_Append(const Entry& e);
    const Entry* cil_Find(uint32_t key) const;
    int cil_Count() const { return count_; }

private:
    Entry entries_[kMax];
    int count_ = 0;
};

class CharacterInventory {
public:
    static constexpr int kBoxTable = 17;

    CharacterInventory();
    CharacterInventory(const CharacterInventory&) = delete;
    CharacterInventory& operator=(const CharacterInventory&) = delete;

    // The box of a type: 7 quest items, 8 equipment, 9 inventory, 12 mini
    // house; null for any other.
    ItemBag* ci_Box(uint32_t boxType) { return boxType < kBoxTable ? boxes_[boxType] : nullptr; }
    const ItemBag* ci_Box(uint32_t boxType) const { return boxType < kBoxTable ? boxes_[boxType] : nullptr; }

    // Fillers: each entry is a length byte, the location word (type << 10 |
    // slot) and the item (item form for the client, total form for the
    // database); *count counts the entries (set to 0 first). They walk the
    // whole capacity, write only what fits in room (and at most 255 entries),
    // and resume after *sent occupied cells: the caller sends what was
    // written and calls again with the same *sent.
    //
    // One box (the given one, else the box of the type; none: 0), stopping
    // once the bytes written reach limit. An item without a table row ends
    // the fill: 0 (item form), -1 (total form).
    int ci_FillBufferInventoryItem(uint8_t* count, uint8_t* out, int room, uint8_t boxType, int* sent, int limit,
                                   const ItemBag* box = nullptr) const;
    int ci_FillBufferInventoryTotal(uint8_t* count, uint8_t* out, int room, uint8_t boxType, int* sent,
                                    int limit) const;
    // Every box of types 0 to 16 held; an item without a row is skipped with
    // a line.
    int ci_FillBufferAllItem(uint8_t* count, uint8_t* out, int room, int* sent) const;
    int ci_fullbuffertotal(uint8_t* count, uint8_t* out, int room, int* sent) const;
    // The account storage's occupied cells of slots first to last, item form;
    // an item without a row is logged with the owner's name in
    // "StorageError.txt".
    static int ias_FillBufferItem(const ItemAccountStorage& storage, uint8_t* count, uint8_t* out, int room,
                                  const char* ownerName, int firstSlot, int lastSlot, int* sent);
    // The action-item bag in total form (one entry a held record).
    int ci_FillBufferActionItemTotal(uint8_t* count, uint8_t* out, int room, int* sent) const;

    // Every box emptied and the action-item bag reset.
    void ci_Clear();

    ItemEquipment equipment;
    ItemInventory inventory;
    ItemQuestItemBox questItems;
    ItemMiniHouseBox miniHouse;
    ItemActionItemBox actionItems;
    InventoryLocking::InventoryCellLockList locks;

private:
    int FillAll(uint8_t* count, uint8_t* out, int room, int* sent, bool total) const;

    ItemBag* boxes_[kBoxTable] = {};
};
