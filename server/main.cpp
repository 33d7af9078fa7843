// The zone server's process entry. The subsystems above the server library
// install what the server calls in them before anything starts.
#include "command/PacketFillers.h"
#include "player/PlayerClientPort.h"
#include "player/PlayerLinkPort.h"
#include "server/ZoneServer.h"
#include "world/WorldServiceImpl.h"

int main(int argc, char** argv) {
    InstallWorldService();
    PlayerClientPort_Install();
    PlayerLinkPort_Install();
    PacketFillers_AddAll();
    return ZoneMain(argc, argv);
}
