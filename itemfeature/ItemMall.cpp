#include "itemfeature/ItemMall.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

ItemMall g_ItemMall;

void ItemMall::im_Load() {
    FUNCTION_TRACE("ItemMall::im_Load");
    startup::ReadTableOrStop(rows_, "ItemShop.orv");
}
