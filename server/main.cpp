// The zone server's process entry.
#include "command/PacketFillers.h"
#include "player/PlayerClientPort.h"
#include "server/ZoneServer.h"

int main(int argc, char** argv) {
    // The subsystems above the server library hook in before anything starts.
    PacketFillers_AddAll();
    PlayerClientPort_Install();
    return ZoneMain(argc, argv);
}
