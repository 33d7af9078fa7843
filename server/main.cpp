// The zone server's process entry. The executable links every subsystem, so this is
// where the later subsystems install their real services before the server starts.
#include "command/ZoneStart.h"
#include "server/ZoneServer.h"

int main(int argc, char** argv) {
    ZoneStart_Install();
    return ZoneMain(argc, argv);
}
