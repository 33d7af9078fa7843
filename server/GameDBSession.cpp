/*
 * Handles the link control packets of a game database session. zbs_Parsing runs incoming packets
 * against g_GameDBProtocol; the handlers are static and take the session as a parameter, so they
 * fit the table's plain function pointers. The ready packet is answered with this session's kind,
 * and the acknowledgement marks the link verified.
 */
#include "server/GameDBSession.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "house/HouseService.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"

void GameDBSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "GameDBSession::zbs_Parsing", player, g_GameDBProtocol);
}

void GameDBSession::gds_DummyFunction(GameDBSession&, NETCOMMAND* packet, int n) {
    if (!PacketLineAllowed()) return;
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("GameDBSession::gds_DummyFunction", detail);
}

void GameDBSession::wms_NC_MISC_HEARTBEAT_REQ(GameDBSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "GameDBSession::wms_NC_MISC_HEARTBEAT_REQ");
}

void GameDBSession::gds_NoOperation(GameDBSession&, NETCOMMAND*, int) {}

void GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY(GameDBSession& session, NETCOMMAND*, int) {
    FUNCTION_TRACE("GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY");
    SendConnectionAnswer(session, uint8_t(kKind), "GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY");
}

// Neither packet nor n is read, so there is no layout to check. The ranking request is made again
// for each acknowledgement that arrives.
void GameDBSession::gds_NC_MISC_S2SCONNECTION_ACK(GameDBSession& session, NETCOMMAND*, int) {
    GameDBLinks().sls_SetVerified(session);
    HouseService::Get().smjpr_RankingReq();
}
