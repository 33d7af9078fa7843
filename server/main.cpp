// The zone server's process entry.
#include "command/ZoneStart.h"
#include "server/ZoneServer.h"

int main(int argc, char** argv) {
    ZoneStart_Install();
    return ZoneMain(argc, argv);
}
