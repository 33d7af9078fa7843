#include "itemfeature/GatherProduce.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace GatherProduce {

GatherTable g_GatherTable;
RecipeBook g_RecipeBook;

void GatherTable::gt_Load() {
    FUNCTION_TRACE("GatherProduce::GatherTable::gt_Load");
    startup::ReadTableOrStop(rows_, "Gather.orv");
}

void RecipeBook::rb_Load() {
    FUNCTION_TRACE("GatherProduce::RecipeBook::rb_Load");
    startup::ReadTableOrStop(rows_, "Produce.orv");
}

} // namespace GatherProduce
