#include "server/ZoneNetwork.h"

ZoneNetwork& TheZoneNetwork() {
    static ZoneNetwork* network = new ZoneNetwork;
    return *network;
}
