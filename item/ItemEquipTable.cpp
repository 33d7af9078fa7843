#include "item/ItemEquipTable.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

ItemEquipTable g_ItemEquipTable;

void ItemEquipTable::iet_Load() {
    FUNCTION_TRACE("ItemEquipTable::iet_Load");
    if (!startup::ReadTable(rows_, "ItemServerEquipTypeInfo.orv") || rows_.dr_GetRecordCount() == 0)
        startup::Stop("ItemEquipTable::iet_Load : LoadError", "ItemServerEquipTypeInfo.orv", "ItemEquipTable::iet_Load");
}
