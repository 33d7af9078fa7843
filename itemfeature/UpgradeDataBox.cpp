#include "itemfeature/UpgradeDataBox.h"

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemRecord.h"
#include "item/ItemTableRows.h"
#include "server/StartupLoad.h"

UpgradeDataBox g_UpgradeDataBox;

namespace {

// Where the upgradable kinds keep their level: the jewels (amulet,
// bracelet) at attribute byte 8, weapons and armour at byte 0.
int LevelByteOf(int32_t itemClass) {
    if (itemClass == 4 || itemClass == 38) return 8;
    if (itemClass >= 5 && itemClass <= 8) return 0;
    return -1;
}

} // namespace

void UpgradeDataBox::udb_Load() {
    FUNCTION_TRACE("UpgradeDataBox::udb_Load");
    startup::ReadTableOrStop(rows_, "UpGradeInfo.orv");
    ItemCreate::TheHooks().forcedUpgrade = &Item_ForcedUpgrade;
}

bool Item_ForcedUpgrade(ItemRecord& item, uint8_t level, uint8_t result[8]) {
    if (result == nullptr) return false;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[item.ir_ItemID];
    if (entry == nullptr || entry->info == nullptr) return false;
    const uint8_t limit = DataBoxField::U8(entry->info, ItemInfoField::kUpgradeLimit);
    const int at = LevelByteOf(ItemRow::ir_Class(item.ir_ItemID));
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    if (limit == 0 || at < 0 || kind.iac_GetUpgradeLevel(item) >= limit) return false;
    const uint8_t before = item.ir_Attr[at];
    item.ir_Attr[at] = uint8_t(before + level);
    // A kind whose level lives elsewhere is left as it was.
    if (kind.iac_GetUpgradeLevel(item) != uint8_t(before + level)) {
        item.ir_Attr[at] = before;
        return false;
    }
    result[0] = level;
    result[2] = item.ir_Attr[at];
    result[3] = 0;
    for (int i = 4; i < 8; ++i) result[i] = 0;
    return true;
}
