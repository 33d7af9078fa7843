/*
 * Builds the two-byte 2/5 packet and sends it back on the session that asked; if the builder
 * refuses the length, the failure is asserted under the handler's name and nothing is sent.
 */
#include "server/ServerSessionParsing.h"

#include "server/ProtocolPacket.h"

void SendHeartbeatAnswer(ZoneBaseSession& session, const char* handlerName) {
    // 2/5, the heartbeat's answer, has no protocol name.
    PacketBuilder<16> out;
    out.pp_SetProtocol(DEPT_MISC, 5);
    if (!out.pp_SetPacketLen(2)) {
        char text[160];
        snprintf(text, sizeof text, "%s : Packet Too Long", handlerName);
        g_Assert.ac_AssertFail(text, 2);
        return;
    }
    out.pp_SendPacket(&session);
}
