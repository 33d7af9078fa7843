// The action view table's lookup: the first row whose first byte is the
// emotion.
#include "player/PlayerServiceImpl.h"
#include "player/PlayerTables.h"

bool PlayerServiceImpl::avi_Find(uint8_t emotion, ActionView* out) {
    const uint32_t rows = gActionViewInfo.dr_GetRecordCount();
    for (uint32_t i = 0; i < rows; ++i) {
        const ActionViewInfo* row = gActionViewInfo.bdb_GetRow(i);
        if (row == nullptr || row->id != emotion) continue;
        if (out != nullptr) *out = {int32_t(i), row->type, row->petReaction};
        return true;
    }
    return false;
}
