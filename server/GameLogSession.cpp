#include "server/GameLogSession.h"

#include "server/ServerSessionParsing.h"

void GameLogSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "GameLogSession::zbs_Parsing", player, g_GameLogProtocol);
}

void GameLogSession::gls_DummyFunction(GameLogSession&, NETCOMMAND* packet, int n) {
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("GameLogSession::gls_DummyFunction", detail);
}

void GameLogSession::gls_NC_MISC_HEARTBEAT_REQ(GameLogSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "GameLogSession::gls_NC_MISC_HEARTBEAT_REQ");
}

void GameLogSession::gls_NoOperation(GameLogSession&, NETCOMMAND*, int) {}

// The bodies of these come with the link's own handshake and commands.
void GameLogSession::gls_NC_MISC_S2SCONNECTION_RDY(GameLogSession&, NETCOMMAND*, int) {}
void GameLogSession::gls_NC_MISC_S2SCONNECTION_ACK(GameLogSession&, NETCOMMAND*, int) {}
