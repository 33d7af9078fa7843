#include "itemfeature/ItemFeatureTables.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<ItemMix> gItemMixData;
BinaryDataBox<ItemUpgrade> gItemUpgrade;
BinaryDataBox<ItemDismantle> gItemDismantle;
BinaryDataBox<ChatColor> gChatColor;

bool LoadChatColor() {
    FUNCTION_TRACE("LoadChatColor");
    return startup::ReadTable(gChatColor, "ChatColor.orv");
}

uint8_t ChatColorOf(uint32_t row) {
    const ChatColor* r = gChatColor.bdb_GetRow(row);
    return r != nullptr ? r->raw[0] : 0;
}
