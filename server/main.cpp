// The zone server's process entry. The executable links every subsystem, so this is
// where the later subsystems install their real services before the server starts.
#include "command/PacketFillers.h"
#include "player/PlayerClientPort.h"
#include "player/PlayerLinkPort.h"
#include "server/ZoneServer.h"
#include "world/WorldServiceImpl.h"

int main(int argc, char** argv) {
    InstallWorldService();
    PacketFillers_AddAll();
    PlayerClientPort_Install();
    PlayerLinkPort_Install();
    return ZoneMain(argc, argv);
}
