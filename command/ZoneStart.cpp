#include "command/ZoneStart.h"

#include "command/PacketFillers.h"
#include "mob/MobServiceImpl.h"
#include "player/PlayerClientPort.h"
#include "player/PlayerLinkPort.h"
#include "script/ScriptServiceImpl.h"
#include "world/WorldServiceImpl.h"

void ZoneStart_Install() {
    InstallWorldService();
    PacketFillers_AddAll();
    PlayerClientPort_Install();
    PlayerLinkPort_Install();
    InstallScriptService();
    InstallMobService();
    ZoneStart_InstallStages();
}
