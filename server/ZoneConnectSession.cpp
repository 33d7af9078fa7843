#include "server/ZoneConnectSession.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/ProtocolPacket.h"

void ZoneConnectSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer*, uint16_t) {
    FUNCTION_TRACE("ZoneRingLinkageSession::zbs_Parsing");
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    out.pp_SetProtocol(2, 5);
    if (!out.pp_SetPacketLen(2)) {
        g_Assert.ac_AssertFail("ZoneConnectSession::zbs_Parsing : Packet Too Long", 2);
        return;
    }
    out.pp_SendPacket(this);
}
