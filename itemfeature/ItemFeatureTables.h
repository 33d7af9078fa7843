#pragma once
// Item feature tables the loading stages read themselves, and the small
// loaders of the chat colours and the deletable charged buffs.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

extern BinaryDataBox<ItemMix> gItemMixData;
extern BinaryDataBox<ItemUpgrade> gItemUpgrade;
extern BinaryDataBox<ItemDismantle> gItemDismantle;
extern BinaryDataBox<ChatColor> gChatColor;

// "ChatColor.orv"; false (after the reader's lines) when it does not load.
bool LoadChatColor();

// Charged buffs a player may delete ("ChargedDeletableBuff.orv", read
// without a header check).
class CChargedDeletableBuff {
public:
    bool cdb_Load();

private:
    CDataReader reader_;
};

extern CChargedDeletableBuff g_ChargedDeletableBuff;
