#include "server/ZoneListenSession.h"

#include "server/ServerSessionParsing.h"

void ZoneListenSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "ZoneListenSession::zbs_Parsing", player, g_ZoneListenProtocol);
}

void ZoneListenSession::zls_DummyFunction(ZoneListenSession&, NETCOMMAND* packet, int) {
    uint16_t word = PacketCommandWord(packet);
    g_Assert.ac_AssertFail("ZoneListenSession::zls_DummyFunction", word >> 10, word & 0x3ff);
}

void ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ(ZoneListenSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ");
}

void ZoneListenSession::zls_NoOperation(ZoneListenSession&, NETCOMMAND*, int) {}

// The bodies of these come with the link's own handshake and commands.
void ZoneListenSession::zls_NC_MISC_ZONERINGLINKTEST_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_PLAYERSUMMON_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_KICKPLAYEROUT_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_PLAYERBANNED_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_MAP_EXPBONUS_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
void ZoneListenSession::zls_NC_MAP_ITEMBONUS_RNG(ZoneListenSession&, NETCOMMAND*, int) {}
