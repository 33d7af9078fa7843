// The main loop's operator-tool step: each connected tool's routine.
#include "server/OPToolList.h"
#include "server/ZoneServer.h"

void ZoneServer::zs_OPToolRoutine() { TheOPToolList().otl_Routine(); }
