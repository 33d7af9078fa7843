#include "item/DropIndexCluster.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace ItemDropFromMob {

DropIndexCluster g_DropIndexCluster;

namespace {
constexpr const char* kExit = "ItemDropFromMob::DropIndexCluster::dic_Load";
}

void DropIndexCluster::dic_Load(const char* worldName) {
    FUNCTION_TRACE("ItemDropFromMob::DropIndexCluster::dic_Load");
    if (!startup::ReadWorldText(table_, worldName, "ItemDropTable.txt"))
        startup::Stop("DropItemManager::dim_Load : Error in ItemDropTable.txt", table_.ss_ErrorLine(), kExit);
    if (!startup::ReadWorldText(groups_, worldName, "ItemDropGroup.txt"))
        startup::Stop("DropItemManager::dim_Load : Error in ItemDropGroup.txt", groups_.ss_ErrorLine(), kExit);
}

} // namespace ItemDropFromMob
