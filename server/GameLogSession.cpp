/*
 * Handles the link control packets of a game log session. zbs_Parsing runs incoming packets
 * against g_GameLogProtocol, whose handlers get the session as their first argument. A ready
 * packet is answered with this session's kind, and the acknowledgement marks the link verified,
 * with nothing further requested.
 */
#include "server/GameLogSession.h"

#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"

void GameLogSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "GameLogSession::zbs_Parsing", player, g_GameLogProtocol);
}

void GameLogSession::gls_DummyFunction(GameLogSession&, NETCOMMAND* packet, int n) {
    // Checked before any formatting, so a suppressed line costs no more than this call.
    if (!PacketLineAllowed()) return;
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("GameLogSession::gls_DummyFunction", detail);
}

void GameLogSession::gls_NC_MISC_HEARTBEAT_REQ(GameLogSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "GameLogSession::gls_NC_MISC_HEARTBEAT_REQ");
}

void GameLogSession::gls_NoOperation(GameLogSession&, NETCOMMAND*, int) {}

void GameLogSession::gls_NC_MISC_S2SCONNECTION_RDY(GameLogSession& session, NETCOMMAND*, int) {
    FUNCTION_TRACE("GameLogSession::gls_NC_MISC_S2SCONNECTION_RDY");
    SendConnectionAnswer(session, uint8_t(kKind), "GameLogSession::gls_NC_MISC_S2SCONNECTION_RDY");
}

void GameLogSession::gls_NC_MISC_S2SCONNECTION_ACK(GameLogSession& session, NETCOMMAND*, int) {
    GameLogLinks().sls_SetVerified(session);
}
