#pragma once
// Item groups named by two columns of the item server rows: each group a
// shuffled deck of item ids that deals a random member, optionally only one
// that a set of character classes may use. Treasure chests and rewards that
// name a group draw from it.
#include <cstdint>
#include <memory>

#include "foundation/BTree.h"
#include "foundation/CardDeck.h"
#include "foundation/DataBoxLoad.h"

class ItemAttributeClass;
class ItemInventoryCell;

class ItemGroupClassifier {
public:
    static constexpr uint32_t kMaxGroups = 1000;
    static constexpr uint16_t kNoItem = 0xFFFF;
    // The two 20-byte group-name columns of an ItemInfoServer row.
    static constexpr size_t kGroupColumns[2] = {57, 97};
    static constexpr size_t kGroupNameWidth = 20;
    // The use-class column of an ItemInfo row (32-bit).
    static constexpr size_t kUseClassColumn = 207;

    ItemGroupClassifier();
    ~ItemGroupClassifier();

    // Start-up, after the item table: files every item by its two columns; a
    // fault stops the server.
    void igc_Load();
    // The same, answering the fatal exit's text (null when loaded).
    DataBoxStop igc_TryLoad();
    // Files one item; an empty name or one starting with '-' files nothing.
    DataBoxStop igc_Store(uint16_t itemID, const char* name);
    // An item index name answers its id; a group deals the first member whose
    // use classes share a bit with the class mask; 0xFFFF for none.
    uint16_t igc_Getitem(const char* name, uint32_t classMask);
    // The item carries a real end date (year byte neither 0 nor 255).
    static bool igc_ChargedDuringUse(const ItemAttributeClass& kind, const ItemInventoryCell& cell);

    uint32_t igc_GroupCount() const { return groupCount_; }
    // The deck of a group, for the tests; null outside the groups.
    const CardDeck* igc_Deck(uint32_t index) const { return index < groupCount_ ? &decks_[index] : nullptr; }
    uint32_t igc_ItemCount() const { return items_; }

private:
    void Clear();

    BTree names_;
    std::unique_ptr<CardDeck[]> decks_;
    uint32_t groupCount_ = 0;
    uint32_t items_ = 0;
};

extern ItemGroupClassifier g_ItemGroupClassifier;
