#pragma once
// Items given to a player without a trade: operators, event scripts,
// quests and weddings make an item and ask the game database to create it
// in a cell (13/1). The cell is locked with the item it will hold; the
// database's 13/2 fills it, 13/3 only frees it. Nothing reaches the cell
// before the database confirms.
#include <cstdint>

#include "item/ItemRecord.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ItemCreate {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint16_t kNoKindCode = 515;  // on 12/4

// The pet table's pet id for a pet item's index name; -1 when none.
int32_t PetIdOfItemFromTable(const char* itemIndexName);

// What creation asks of features built elsewhere; each answers "nothing
// done" until its feature installs a body.
struct Hooks {
    // The pet id of the pet table's row for a pet item's index name; -1
    // when the table has none (then the item is not made).
    int32_t (*petIdOfItem)(const char* itemIndexName) = &PetIdOfItemFromTable;
    // A capsule made with its inner item for the price (0 when given); the
    // capsule feature sends its own request and answers 12/4 on a refusal.
    void (*makeCapsule)(Player& player, const ItemRecord& item, uint64_t money, uint32_t fame, uint32_t coins) = nullptr;
    // A treasure chest made with its contents, for the money's two halves
    // (0 when given); true when it took the item.
    bool (*magicContainerMake)(Player& player, const ItemRecord& item, uint32_t a, uint32_t b) = nullptr;
    // ItemRandomOption: rolls the options of the random-option set named by
    // a 32-byte key into an option block; false when no set has that name.
    bool (*rollRandomOption)(const uint8_t* setKey, uint8_t* optionBlock) = nullptr;
    // Item_ForcedUpgrade: a new item raised to the level (already cut to
    // its limit); the 8-byte result as the upgrade fills it. False when
    // the item takes no upgrade.
    bool (*forcedUpgrade)(ItemRecord& item, uint8_t level, uint8_t result[8]) = nullptr;
    // AccUpGradeDataBox::augdb_StepOption: one accessory option step of an
    // amulet (delta, new level); false when nothing changed.
    bool (*accessoryStep)(ItemRecord& item, uint8_t out[3], int delta, uint8_t level) = nullptr;
};
Hooks& TheHooks();

// The random options of a new item: when its server row names a set and
// its kind keeps an option block, the set's roll fills the block.
void ApplyRandomOptions(ItemRecord& item);

// 13/1 for the item into box type boxType, slot slot (9 inventory, 8
// equipment). True when the request left. A cell that is locked, out of
// range or not empty is not asked for: the database would fill a cell the
// zone could not give it.
bool sp_CreateItemByAdmin(Player& player, uint8_t boxType, uint16_t slot, const ItemRecord& item);
// The first unlocked empty inventory cell within the usable size; nothing
// without one.
bool sp_MakeItem(Player& player, const ItemRecord& item);
// Makes the item (registration number of the creation type, the "-o"
// option, the lot) and gives it; false for an item without an item-table
// row or a lot the kind cannot hold.
bool sp_MakeItem(Player& player, uint8_t creationType, uint16_t itemID, uint32_t lot);

// 13/2 and 13/3.
void gds_NC_ITEMDB_ADMINCREATESUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemCreate
