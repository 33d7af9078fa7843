#pragma once
// Item feature tables the loading stages read themselves, and the small
// loader of the chat colours.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

extern BinaryDataBox<ItemMix> gItemMixData;
extern BinaryDataBox<ItemUpgrade> gItemUpgrade;
extern BinaryDataBox<ItemDismantle> gItemDismantle;
extern BinaryDataBox<ChatColor> gChatColor;

// The mix's map from an item's index name to its product's, built from
// gItemMixData once it is read; a name given twice fails the build.
bool ItemMixData_Build();
// The product's index name for an item's; null when none.
const char* ItemMixData_Find(const char* itemName);

// "ChatColor.orv"; false (after the reader's lines) when it does not load.
bool LoadChatColor();
// Byte 0 of a colour row; 0 past the last row.
uint8_t ChatColorOf(uint32_t row);

// The deletable charged buffs: itemfeature/ChargedItemEffect.h.
#include "itemfeature/ChargedItemEffect.h"
