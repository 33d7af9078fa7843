/*
 * Sorts item ids into named decks and draws from them. igc_TryLoad walks the item table and passes
 * both group columns to igc_Store, which maps the name to a deck index in names_ and adds the id
 * to the deck at that index. igc_Getitem goes the same way from a name to a card. The item table
 * must be loaded first, since the decks are built from its entries.
 */
#include "item/ItemGroupClassifier.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/UseClassTypeInfo.h"

ItemGroupClassifier g_ItemGroupClassifier;

namespace {
constexpr const char* kStoreExit = "ItemGroupClassifier::igc_Store";
}

ItemGroupClassifier::ItemGroupClassifier() : decks_(new CardDeck[kMaxGroups]) {}

ItemGroupClassifier::~ItemGroupClassifier() = default;

void ItemGroupClassifier::Clear() {
    // Names and decks are reset together, because the values in names_ are indexes into decks_.
    names_.bt_Init();
    decks_.reset(new CardDeck[kMaxGroups]);
    groupCount_ = 0;
    items_ = 0;
}

void ItemGroupClassifier::igc_Load() {
    FUNCTION_TRACE("ItemGroupClassifier::igc_Load");
    DataBoxStopOnFailure(igc_TryLoad());
}

DataBoxStop ItemGroupClassifier::igc_TryLoad() {
    Clear();
    const uint32_t count = g_ItemDataBox.idb_GetEntryCount();
    // Ids stop below 0xFFFF: that value means no item, and igc_Store takes 16 bits.
    for (uint32_t id = 0; id < count && id < kNoItem; ++id) {
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
        if (e == nullptr || e->server == nullptr) continue;
        ++items_;
        for (size_t column : kGroupColumns) {
            DataBoxField::Name name(e->server, column, kGroupNameWidth);
            if (DataBoxStop stop = igc_Store(uint16_t(id), name)) return stop;
        }
    }
    return nullptr;
}

DataBoxStop ItemGroupClassifier::igc_Store(uint16_t itemID, const char* name) {
    if (name == nullptr || name[0] == 0 || name[0] == '-') return nullptr;
    int32_t index = names_.bt_Find(name);
    if (index < 0) {
        if (groupCount_ >= kMaxGroups) {
            g_Assert.ac_AssertFail("ItemGroupClassifier::igc_Load : Too many groups", int(groupCount_));
            return kStoreExit;
        }
        index = int32_t(groupCount_);
        // The name takes the next free index, and the count rises only after the insert worked;
        // with 3 groups stored, a new name gets index 3 and the count becomes 4.
        if (!DataBoxTrieInsert(names_, name, index)) return kStoreExit;
        ++groupCount_;
    } else if (uint32_t(index) >= groupCount_) {
        g_Assert.ac_AssertFail("ItemGroupClassifier::igc_Load : invalid index", index);
        return kStoreExit;
    }
    CardDeck& deck = decks_[index];
    deck.cd_AddFront(itemID);
    deck.cd_Shuffle(1);
    return nullptr;
}

uint16_t ItemGroupClassifier::igc_Getitem(const char* name, uint32_t classMask) {
    FUNCTION_TRACE("ItemGroupClassifier::igc_Getitem");
    if (name == nullptr) return kNoItem;
    const uint16_t single = g_ItemDataBox.idb_IndexFromName(name);
    // An item's own name wins over a group of the same name, and the class mask is not looked at.
    if (single != kNoItem) return single;
    const int32_t index = names_.bt_Find(name);
    if (index < 0) return kNoItem;
    if (uint32_t(index) >= groupCount_) {
        g_Assert.ac_AssertFail("ItemGroupClassifier::operator [] : Invalid group name", name);
        return kNoItem;
    }
    CardDeck& deck = decks_[index];
    deck.cd_Shuffle(1);
    const int cards = deck.l_Count();
    for (int i = 0; i < cards; ++i) {
        CardDeck::Card card = 0;
        if (!deck.l_PopA(&card)) {
            g_Assert.ac_AssertFail("ItemGroupClassifier::operator [] : Empty card stack", 0);
            return kNoItem;
        }
        // Put back before the checks, so the deck keeps the card whichever way the loop ends.
        deck.cd_AddBack(card);
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[card];
        if (e == nullptr) {
            g_Assert.ac_AssertFail("ItemGroupClassifier::igc_Getitem : Invalid Item", int(card));
            return kNoItem;
        }
        const uint32_t useClass = DataBoxField::U32(e->info, kUseClassColumn);
        // One shared bit is enough: a class mask of 6 and an item mask of 4 give 4, so the card is
        // dealt. A class mask of 0 matches no card.
        if ((uint32_t(g_UseClassTypeInfo.ucti_Mask(useClass)) & classMask) != 0) return uint16_t(card);
    }
    return kNoItem;
}

bool ItemGroupClassifier::igc_ChargedDuringUse(const ItemAttributeClass& kind, const ItemInventoryCell& cell) {
    ItemRecord record = cell.iic_Item;
    const uint8_t* date = kind.iac_GetEndDate(record);
    return date != nullptr && date[0] != 0 && date[0] != 255;
}
