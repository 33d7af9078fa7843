#pragma once
// Item feature tables the loading stages read themselves, and the small
// loader of the chat colours.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

extern BinaryDataBox<ItemMix> gItemMixData;
extern BinaryDataBox<ItemUpgrade> gItemUpgrade;
extern BinaryDataBox<ItemDismantle> gItemDismantle;
extern BinaryDataBox<ChatColor> gChatColor;

// "ChatColor.orv"; false (after the reader's lines) when it does not load.
bool LoadChatColor();
// Byte 0 of a colour row; 0 past the last row.
uint8_t ChatColorOf(uint32_t row);

// The deletable charged buffs: itemfeature/ChargedItemEffect.h.
#include "itemfeature/ChargedItemEffect.h"
