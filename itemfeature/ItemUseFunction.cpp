#include "itemfeature/ItemUseFunction.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

ItemUseFunction g_ItemUseFunction;

void ItemUseFunction::iuf_Load() {
    FUNCTION_TRACE("ItemUseFunction::iuf_Load");
    if (!doc_.ss_ReadFile("../9Data/Orvel/World/ItemUseFunction.txt"))
        startup::Stop("ItemUseFunction::iuf_Load : Option read error", doc_.ss_ErrorLine(), "ItemUseFunction::iuf_Load");
}
