#include "command/ZoneStart.h"

#include "command/PacketFillers.h"
#include "mob/MobServiceImpl.h"
#include "player/PlayerServiceImpl.h"
#include "script/ScriptServiceImpl.h"
#include "world/WorldServiceImpl.h"

void ZoneStart_Install() {
    InstallWorldService();
    PacketFillers_AddAll();
    InstallPlayerService();
    InstallScriptService();
    InstallMobService();
    ZoneStart_InstallStages();
}
