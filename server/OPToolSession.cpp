#include "server/OPToolSession.h"

#include <cstring>

#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolList.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"
#include "server/WorldManagerSession.h"
#include "world/WorldService.h"

namespace {

constexpr uint8_t kZoneServerKind = 6;
constexpr uint8_t kOperatorToolKind = 8;

bool AnyConnected(ServerLinkSetBase& links) {
    for (int i = 0; i < ServerLinkSetBase::kLinks; ++i) {
        const ZoneBaseSession* s = links.sls_Entry(i).session;
        if (s == nullptr) continue;
        int32_t state = s->zbs_GetState();
        if (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected) return true;
    }
    return false;
}

uint16_t Clamp16(uint32_t v) { return v > 0xFFFF ? 0xFFFF : uint16_t(v); }

} // namespace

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

// 2/2 {identifier, the kind asked for, the tool's own kind}: accepted only
// for a tool (8) asking for a zone server (6).
void OPToolSession::opts_NC_MISC_S2SCONNECTION_REQ(OPToolSession& session, NETCOMMAND* packet, int n) {
    static const char* const kName = "OPToolSession::opts_NC_MISC_S2SCONNECTION_REQ";
    if (!PacketHasLength(kName, n, 5)) return;
    uint8_t identifier = PacketField<uint8_t>(packet, 2);
    bool ok = PacketField<uint8_t>(packet, 3) == kZoneServerKind && PacketField<uint8_t>(packet, 4) == kOperatorToolKind;
    uint16_t result = ok ? 0 : 1;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* data = out.pp_SetProtocol(2, 3);
    data[2] = char(identifier);
    memcpy(data + 3, &result, 2);
    session.opts_SetAccepted(ok);
    if (!out.pp_SetPacketLen(5)) {
        g_Assert.ac_AssertFail("OPToolSession::opts_NC_MISC_S2SCONNECTION_REQ : Packet Too Long", 5);
        return;
    }
    out.pp_SendPacket(&session);
}

void OPToolSession::opts_NC_MISC_S2SCONNECTION_ACK(OPToolSession&, NETCOMMAND*, int) {}

void OPToolSession::opts_StatusCounts(const OPToolSession& session, uint16_t counts[kStatusKinds]) {
    for (int i = 0; i < kStatusKinds; ++i) counts[i] = 0;
    counts[2] = AnyConnected(GameDBLinks()) ? 1 : 0;
    counts[3] = AnyConnected(GameLogLinks()) ? 1 : 0;
    counts[5] = AnyConnected(WorldManagerLinks()) ? 1 : 0;
    counts[8] = session.opts_Owner() != nullptr ? session.opts_Owner()->l_Count() : 0;
    counts[20] = Clamp16(WorldService::Get().som_PlayersInUse());
}

// 10/7 {identifier}: the link and object counts, only after an accepted
// handshake.
void OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ(OPToolSession& session, NETCOMMAND* packet, int n) {
    static const char* const kName = "OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ";
    if (!session.opts_IsAccepted()) return;
    if (!PacketHasLength(kName, n, 3)) return;
    uint16_t counts[kStatusKinds];
    opts_StatusCounts(session, counts);
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* data = out.pp_SetProtocol(10, 8);
    data[2] = char(PacketField<uint8_t>(packet, 2));
    data[3] = char(kZoneServerKind);
    for (int i = 0; i < kStatusKinds; ++i) {
        char* entry = data + 4 + i * 8;
        memset(entry, 0, 8);
        memcpy(entry, &counts[i], 2);
    }
    if (!out.pp_SetPacketLen(kStatusLength)) {
        g_Assert.ac_AssertFail("OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ : Packet Too Long", kStatusLength);
        return;
    }
    out.pp_SendPacket(&session);
}
