/*
 * Creates the network objects on first use; stopping ends the acceptor before its workers.
 */
#include "server/ZoneNetwork.h"

ZoneNetwork& TheZoneNetwork() {
    static ZoneNetwork* network = new ZoneNetwork;
    return *network;
}

void ZoneNetwork_Stop() {
    ZoneNetwork& net = TheZoneNetwork();
    net.acceptor.Stop();
    net.pool.Stop();
}
