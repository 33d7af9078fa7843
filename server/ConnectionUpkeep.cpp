// The main loop's connection steps: closing dead and overdue sessions, the
// intake of accepted connections, one packet per link and ring session, and
// the reconnection of lost links. The sessions and links fill these in.
#include "server/ZoneServer.h"

void ZoneServer::zs_disconnect() {}

void ZoneServer::zs_connect() {}

void ZoneServer::zs_LinkParse() {}

void ZoneServer::zs_RingParse() {}

void ZoneServer::zs_LinkReconnect() {}
