// The zone server's process entry.
#include "server/ZoneServer.h"

int main(int argc, char** argv) { return ZoneMain(argc, argv); }
