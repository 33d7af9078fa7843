#include "item/ItemGroupClassifier.h"

#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"

ItemGroupClassifier g_ItemGroupClassifier;

void ItemGroupClassifier::igc_Load() {
    FUNCTION_TRACE("ItemGroupClassifier::igc_Load");
    items_ = g_ItemDataBox.idb_GetRowCount();
}
