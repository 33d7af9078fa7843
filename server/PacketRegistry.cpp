/*
 * Fills the six dispatch tables that map a department and command pair to a handler, and checks
 * that none came out with the wrong number of entries. Subsystems hand in their fillers through
 * pr_AddFiller first; pr_FillTables then stores the server's own handlers, runs the fillers in the
 * order they were added and compares each table's count with its constant. The filler list and the
 * tables are global state, so a second fill needs pr_Reset and a new round of pr_AddFiller before
 * it.
 */
#include "server/PacketRegistry.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/ClientPackets.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/PingTest.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneListenSession.h"
#include "server/ProtocolCommands.h"

namespace PacketRegistry {
namespace {
// Raising this limit is enough to admit more subsystems, since the array and the check in
// pr_AddFiller both use it.
constexpr int kMaxFillers = 16;
Filler g_fillers[kMaxFillers] = {};
int g_fillerCount = 0;

// The match must be exact, so one registration too many stops the start just as one too few does.
// The log line names the table and carries the actual count, then the expected one. A handler
// added to or removed from a filler needs the matching constant in the header changed with it.
void CheckCount(const char* table, uint32_t count, uint32_t expected) {
    if (count == expected) return;
    char text[160];
    snprintf(text, sizeof text, "PacketRegistry::pr_FillTables : Registration count of %s", table);
    g_Assert.ac_AssertFail(text, int(count), int(expected));
    g_Assert.ac_AssertExit("PacketRegistry::pr_FillTables");
}
} // namespace

void pr_AddFiller(Filler filler) {
    if (filler == nullptr) return;
    // The search for a duplicate comes before the check for a full list, so adding a known filler
    // again does nothing even when all 16 places are taken.
    for (int i = 0; i < g_fillerCount; ++i)
        if (g_fillers[i] == filler) return;
    if (g_fillerCount == kMaxFillers) {
        g_Assert.ac_AssertFail("PacketRegistry::pr_AddFiller : Too many fillers", g_fillerCount);
        g_Assert.ac_AssertExit("PacketRegistry::pr_AddFiller");
    }
    g_fillers[g_fillerCount++] = filler;
}

void pr_FillTables() {
    FUNCTION_TRACE("PacketRegistry::pr_FillTables");
    // The counts are compared only after the last filler has run, because the expected numbers are
    // totals over the server's list and the fillers together.
    pr_FillServer();
    for (int i = 0; i < g_fillerCount; ++i) g_fillers[i]();
    CheckCount("GameDBSession", g_GameDBProtocol.pft_Count(), kGameDBCount);
    CheckCount("OrvelObjectClass::OrvelPlayer", g_ClientProtocol.pft_Count(), kClientCount);
    CheckCount("GameLogSession", g_GameLogProtocol.pft_Count(), kGameLogCount);
    CheckCount("OPToolSession", g_OPToolProtocol.pft_Count(), kOPToolCount);
    CheckCount("WorldManagerSession", g_WorldManagerProtocol.pft_Count(), kWorldManagerCount);
    CheckCount("ZoneListenSession", g_ZoneListenProtocol.pft_Count(), kZoneListenCount);
}

// The server's own list is not an added filler, so it survives this call and pr_FillTables stores
// it again. Clearing the tables matters as much as clearing the list: a pair still stored from an
// earlier run would count as stored twice.
void pr_Reset() {
    g_GameDBProtocol.pft_Clear();
    g_ClientProtocol.pft_Clear();
    g_GameLogProtocol.pft_Clear();
    g_OPToolProtocol.pft_Clear();
    g_WorldManagerProtocol.pft_Clear();
    g_ZoneListenProtocol.pft_Clear();
    g_fillerCount = 0;
}

// Stores 8 database, 2 client, 4 log, 5 operator tool, 10 world manager and 2 zone listen
// handlers. The log and operator tool tables are thereby complete; the fillers must bring the
// rest, for example 195 - 8 = 187 for the database and 244 - 2 = 242 for the client.
void pr_FillServer() {
    // GameDBSession
    g_GameDBProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_RDY, &GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &GameDBSession::gds_NC_MISC_S2SCONNECTION_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &GameDBSession::wms_NC_MISC_HEARTBEAT_REQ);
    g_GameDBProtocol.pft_Store(2, 5, &GameDBSession::gds_NoOperation);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB, &PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, &PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB);
    // The pairs written as plain numbers have no constant in ProtocolCommands.h, apart from the
    // client's 2/4, so a search by packet name does not find them.
    g_GameDBProtocol.pft_Store(13, 114, &GameDBSession::gds_NoOperation);
    g_GameDBProtocol.pft_Store(13, 131, &GameDBSession::gds_NoOperation);
    // the game client
    g_ClientProtocol.pft_Store(2, 4, &ClientPackets::sp_NoOperation);
    g_ClientProtocol.pft_Store(2, 5, &ClientPackets::sp_NoOperation);
    // GameLogSession
    g_GameLogProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_RDY, &GameLogSession::gls_NC_MISC_S2SCONNECTION_RDY);
    g_GameLogProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &GameLogSession::gls_NC_MISC_S2SCONNECTION_ACK);
    g_GameLogProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &GameLogSession::gls_NC_MISC_HEARTBEAT_REQ);
    g_GameLogProtocol.pft_Store(2, 5, &GameLogSession::gls_NoOperation);
    // OPToolSession
    g_OPToolProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_REQ, &OPToolSession::opts_NC_MISC_S2SCONNECTION_REQ);
    g_OPToolProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &OPToolSession::opts_NC_MISC_S2SCONNECTION_ACK);
    g_OPToolProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &OPToolSession::opts_NC_MISC_HEARTBEAT_REQ);
    g_OPToolProtocol.pft_Store(2, 5, &OPToolSession::opts_NoOperation);
    g_OPToolProtocol.pft_Store(proto::NC_OPTOOL_CONNECT_BRIF_REQ, &OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ);
    // WorldManagerSession
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_RDY, &WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &WorldManagerSession::wms_NC_MISC_S2SCONNECTION_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ);
    g_WorldManagerProtocol.pft_Store(2, 5, &WorldManagerSession::wms_NoOperation);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, &PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_ZONE, &PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_TIMEFROMWORLD_CMD, &WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_START_THE_BOOM_CMD, &WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD);
    g_WorldManagerProtocol.pft_Store(44, 29, &WorldManagerSession::wms_NoOperation);
    g_WorldManagerProtocol.pft_Store(44, 31, &WorldManagerSession::wms_NoOperation);
    // ZoneListenSession
    g_ZoneListenProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ);
    g_ZoneListenProtocol.pft_Store(2, 5, &ZoneListenSession::zls_NoOperation);
}

} // namespace PacketRegistry
