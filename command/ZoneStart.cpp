#include "command/ZoneStart.h"

#include "command/PacketFillers.h"
#include "player/PlayerClientPort.h"
#include "world/WorldServiceImpl.h"

void ZoneStart_Install() {
    InstallWorldService();
    PacketFillers_AddAll();
    PlayerClientPort_Install();
    ZoneStart_InstallStages();
}
