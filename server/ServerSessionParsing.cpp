#include "server/ServerSessionParsing.h"

#include "server/ProtocolPacket.h"

void SendHeartbeatAnswer(ZoneBaseSession& session, const char* handlerName) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    out.pp_SetProtocol(2, 5);
    if (!out.pp_SetPacketLen(2)) {
        char text[160];
        snprintf(text, sizeof text, "%s : Packet Too Long", handlerName);
        g_Assert.ac_AssertFail(text, 2);
        return;
    }
    out.pp_SendPacket(&session);
}
