#include "server/GameDBSession.h"

#include "server/ServerSessionParsing.h"

void GameDBSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "GameDBSession::zbs_Parsing", player, g_GameDBProtocol);
}

void GameDBSession::gds_DummyFunction(GameDBSession&, NETCOMMAND* packet, int n) {
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("GameDBSession::gds_DummyFunction", detail);
}

void GameDBSession::wms_NC_MISC_HEARTBEAT_REQ(GameDBSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "GameDBSession::wms_NC_MISC_HEARTBEAT_REQ");
}

void GameDBSession::gds_NoOperation(GameDBSession&, NETCOMMAND*, int) {}

// Handled with the link handshake and the database acknowledgements of the
// session itself; the bodies come with them.
void GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_MISC_S2SCONNECTION_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::NC_CHAR_TUTORIAL_STEP_SAVE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_MOVER_UPGRADE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_CLASS_CHANGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK(GameDBSession&, NETCOMMAND*, int) {}
