// The main loop's operator-tool step: each connected tool's routine. The
// operator tool link fills it in.
#include "server/ZoneServer.h"

void ZoneServer::zs_OPToolRoutine() {}
