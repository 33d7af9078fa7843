#include "command/ZoneStart.h"

#include "world/WorldServiceImpl.h"

void ZoneStart_Install() {
    InstallWorldService();
    ZoneStart_InstallStages();
}
