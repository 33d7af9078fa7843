#pragma once
// The process's connections: the completion pool, the acceptor, the client
// sessions and the single operator-tool and zone-ring sessions. Made once
// and never destroyed (worker threads may outlive main's return).
#include "server/ClientSessionManager.h"
#include "server/IOCPWorkerPool.h"
#include "server/OPToolSession.h"
#include "server/SocketAcceptor.h"
#include "server/ZoneConnectSession.h"
#include "server/ZoneListenSession.h"

struct ZoneNetwork {
    IOCPWorkerPool pool;
    SocketAcceptor acceptor;
    ClientSessionManager clients;
    OPToolSession opTool;
    ZoneListenSession zoneListen;
    ZoneConnectSession zoneConnect;
};

ZoneNetwork& TheZoneNetwork();
