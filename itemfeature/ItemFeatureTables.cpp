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
