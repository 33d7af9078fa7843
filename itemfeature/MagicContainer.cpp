#include "itemfeature/MagicContainer.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

MagicContainer g_MagicContainer;

void MagicContainer::mc_Load() {
    FUNCTION_TRACE("MagicContainer::mc_Load");
    if (!doc_.ss_ReadFile("../9Data/Orvel/World/TreasureReward.txt"))
        startup::Stop("MagicContainer::mc_Load : Option read error", doc_.ss_ErrorLine(), "MagicContainer::mc_Load");
}
