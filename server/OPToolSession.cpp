#include "server/OPToolSession.h"

#include "server/ServerSessionParsing.h"

void OPToolSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "OPToolSession::zbs_Parsing", player, g_OPToolProtocol);
}

void OPToolSession::opts_DummyFunction(OPToolSession&, NETCOMMAND* packet, int) {
    uint16_t word = PacketCommandWord(packet);
    g_Assert.ac_AssertFail("OPToolSession::opts_DummyFunction", word >> 10, word & 0x3ff);
}

void OPToolSession::opts_NC_MISC_HEARTBEAT_REQ(OPToolSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "OPToolSession::opts_NC_MISC_HEARTBEAT_REQ");
}

void OPToolSession::opts_NoOperation(OPToolSession&, NETCOMMAND*, int) {}

// The bodies of these come with the link's own handshake and commands.
void OPToolSession::opts_NC_MISC_S2SCONNECTION_REQ(OPToolSession&, NETCOMMAND*, int) {}
void OPToolSession::opts_NC_MISC_S2SCONNECTION_ACK(OPToolSession&, NETCOMMAND*, int) {}
void OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ(OPToolSession&, NETCOMMAND*, int) {}
