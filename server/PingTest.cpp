#include "server/PingTest.h"

// The bodies come with the ping test.
void PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(GameDBSession&, NETCOMMAND*, int) {}
void PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(GameDBSession&, NETCOMMAND*, int) {}
void PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(GameDBSession&, NETCOMMAND*, int) {}
void PingTest::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PingTest::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(WorldManagerSession&, NETCOMMAND*, int) {}
void PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE(WorldManagerSession&, NETCOMMAND*, int) {}
