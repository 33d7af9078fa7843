#include "itemfeature/ItemFeatureTables.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<ItemMix> gItemMixData;
BinaryDataBox<ItemUpgrade> gItemUpgrade;
BinaryDataBox<ItemDismantle> gItemDismantle;
BinaryDataBox<ChatColor> gChatColor;
CChargedDeletableBuff g_ChargedDeletableBuff;

bool LoadChatColor() {
    FUNCTION_TRACE("LoadChatColor");
    return startup::ReadTable(gChatColor, "ChatColor.orv");
}

bool CChargedDeletableBuff::cdb_Load() {
    FUNCTION_TRACE("CChargedDeletableBuff::cdb_Load");
    return reader_.dr_Load(startup::DataFile("ChargedDeletableBuff.orv").c_str());
}
