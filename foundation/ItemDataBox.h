#pragma once
// The item tables: seven binary tables whose rows belong together by item id,
// checked against each other at start, indexed by item id and by index name,
// with the special item ids that the game logic refers to by fixed names. The
// name trie also serves the other item tables' loaders, so this loads first.
#include <cstdint>
#include <memory>

#include "foundation/BTree.h"
#include "foundation/DataBoxLoad.h"
#include "foundation/DataBoxRows.h"
#include "foundation/DataReader.h"

class ItemDataBox {
public:
    static constexpr uint16_t kNoItem = 0xFFFF;
    static constexpr uint8_t kNoSort = 0xFF;
    // ItemSort positions are 8-bit and 0xFF is "unset": at most 255 rows.
    static constexpr uint32_t kMaxSortRows = 255;
    static constexpr uint32_t kSpecialCount = 41;
    static constexpr uint32_t kSpecialKind3 = 32;  // the item whose ItemInfo kind is 3
    // The special index names, by special index (1 and 32 are not looked up).
    static const char* const kSpecialNames[kSpecialCount];

    struct ItemEntry {
        const ItemInfo* info = nullptr;
        const ItemInfoServer* server = nullptr;
        const GradeItemOption* gradeOption = nullptr;
        uint8_t weaponByte = 0;
        uint16_t weaponValue = 0;
        uint16_t userField = 0xFFFF;  // filled by its users
        uint16_t weaponValues[3] = {};
        const ItemDropLog* dropLog = nullptr;
        uint8_t sortIndex = kNoSort;
        uint32_t invenDelValue = 0;
        const ItemMoney* money = nullptr;
    };

    static constexpr const char* kRoot = "../9Data/Orvel/";

    ItemDataBox() = default;
    ItemDataBox(const ItemDataBox&) = delete;
    ItemDataBox& operator=(const ItemDataBox&) = delete;

    // Start-up form: any inconsistency stops the server with the box's texts.
    bool idb_Load();
    // The same steps answering the stop text (null when loaded).
    DataBoxStop idb_TryLoad(const char* root = kRoot);

    // The entry of an item id; null for an id without an ItemInfo row.
    const ItemEntry* operator[](uint32_t id) const;
    // The item id of an index name; kNoItem when unknown.
    uint16_t idb_IndexFromName(const char* name) const;
    // The index name of an item id (the text after the id in its ItemInfo row).
    const char* idb_GetIndexName(uint32_t id) const;
    const uint16_t* idb_GetSpecialID() const { return specialIDs_; }
    uint32_t idb_GetEntryCount() const { return entryCount_; }
    uint32_t idb_GetRowCount() const { return rowCount_; }
    // The ItemSort row of a sort index; null past the table.
    const ItemSort* idb_GetSort(uint8_t index) const { return itemSort_.bdb_GetRow(index); }
    const BTree& idb_NameTrie() const { return names_; }

private:
    ItemEntry* Entry(uint32_t id) const;
    void Clear();
    DataBoxStop CheckCounts();
    DataBoxStop BuildEntries();
    DataBoxStop StoreGradeOptions();
    DataBoxStop MakeSpecialIDs(bool wedding);
    DataBoxStop StoreWeaponAttributes(const char* root);
    DataBoxStop StoreInvenDel();
    DataBoxStop StoreMoney();

    uint32_t rowCount_ = 0;
    uint32_t entryCount_ = 0;
    BTree names_;
    BinaryDataBox<ItemInfo> itemInfo_;
    BinaryDataBox<ItemInfoServer> itemInfoServer_;
    BinaryDataBox<GradeItemOption> gradeItemOption_;
    BinaryDataBox<ItemDropLog> itemDropLog_;
    BinaryDataBox<ItemSort> itemSort_;
    BinaryDataBox<ItemInvenDel> itemInvenDel_;
    BinaryDataBox<ItemMoney> itemMoney_;
    std::unique_ptr<ItemEntry[]> entries_;
    uint16_t specialIDs_[kSpecialCount] = {};
};

extern ItemDataBox g_ItemDataBox;
