#pragma once
// The ping test: timing packets that travel client -> zone -> database and
// back, or from the operator's tool through the world manager and the
// zone. The zone stamps its receive and send times and passes them on.
#include "server/DispatchTables.h"

struct PingTest {
    static void gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(GameDBSession& session, NETCOMMAND* packet, int n);
    static void sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_PINGTEST_TOOL_WM_ZONE(WorldManagerSession& session, NETCOMMAND* packet, int n);
};
