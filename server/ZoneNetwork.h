#pragma once
// The process's connections: the completion pool, the acceptor, the client
// sessions and the single zone-ring sessions (operator tools: OPToolList). Made once
// and never destroyed (worker threads may outlive main's return).
#include "server/ClientSessionManager.h"
#include "server/IOCPWorkerPool.h"
#include "server/SocketAcceptor.h"
#include "server/ZoneConnectSession.h"
#include "server/ZoneListenSession.h"

struct ZoneNetwork {
    IOCPWorkerPool pool;
    SocketAcceptor acceptor;
    ClientSessionManager clients;
    ZoneListenSession zoneListen;
    ZoneConnectSession zoneConnect;
};

ZoneNetwork& TheZoneNetwork();

// Stops the acceptor and the completion workers (after the main loop ended).
void ZoneNetwork_Stop();
