/*
 * Answers the packets of one operator tool. A parsed packet goes through the tool protocol's table
 * to one of the static handlers, which get the session as an argument. The connection request
 * decides the session's accepted flag, and the status request is answered only while that flag is
 * set. The status counts are gathered afresh from the server links, the owning list and the world
 * for each answer.
 */
#include "server/OPToolSession.h"

#include <cstring>

#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolList.h"
#include "server/OPToolPackets.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"
#include "server/WorldManagerSession.h"
#include "world/WorldService.h"

namespace {

constexpr uint8_t kZoneServerKind = 6;
constexpr uint8_t kOperatorToolKind = 8;

// Tells only whether some link is up, not how many: the first accepted or connected session ends
// the search, and entries without a session are skipped.
bool AnyConnected(ServerLinkSetBase& links) {
    for (int i = 0; i < ServerLinkSetBase::kLinks; ++i) {
        const ZoneBaseSession* s = links.sls_Entry(i).session;
        if (s == nullptr) continue;
        int32_t state = s->zbs_GetState();
        if (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected) return true;
    }
    return false;
}

// Caps the value instead of cutting off its high bits: 70000 becomes 65535, where a plain cast
// would give 4464.
uint16_t Clamp16(uint32_t v) { return v > 0xFFFF ? 0xFFFF : uint16_t(v); }

} // namespace

void OPToolSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "OPToolSession::zbs_Parsing", player, g_OPToolProtocol);
}

void OPToolSession::opts_DummyFunction(OPToolSession&, NETCOMMAND* packet, int) {
    if (!PacketLineAllowed()) return;
    uint16_t word = PacketCommandWord(packet);
    // The command word holds the department in its upper 6 bits and the command in the lower 10:
    // 0x2807 is logged as 10 and 7.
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
    const OPToolConnectionRequest* request = PacketLayout<OPToolConnectionRequest>(kName, packet, n);
    // A packet that does not yield the layout gets no answer and leaves the accepted flag as it
    // was.
    if (request == nullptr) return;
    bool ok = request->askedKind == kZoneServerKind && request->ownKind == kOperatorToolKind;
    PacketBuilder<64> out;
    OPToolConnectionAck* ack = out.pp_Layout<OPToolConnectionAck>(proto::NC_MISC_S2SCONNECTION_ACK);
    ack->identifier = request->identifier;
    ack->result = ok ? 0 : 1;
    // A refusal is stored as well as sent, so a later request with the wrong kinds takes back an
    // earlier acceptance. The handler itself does not close the connection.
    session.opts_SetAccepted(ok);
    out.pp_SendPacket(&session);
}

// Changes nothing: acceptance is decided by the request handler alone.
void OPToolSession::opts_NC_MISC_S2SCONNECTION_ACK(OPToolSession&, NETCOMMAND*, int) {}

void OPToolSession::opts_StatusCounts(const OPToolSession& session, uint16_t counts[kStatusKinds]) {
    // Kinds without a source below stay 0, so the caller's array needs no clearing beforehand.
    for (int i = 0; i < kStatusKinds; ++i) counts[i] = 0;
    counts[2] = AnyConnected(GameDBLinks()) ? 1 : 0;
    counts[3] = AnyConnected(GameLogLinks()) ? 1 : 0;
    counts[5] = AnyConnected(WorldManagerLinks()) ? 1 : 0;
    // Counts the tools of the whole list, not just this session; a session without an owner
    // reports 0.
    counts[8] = session.opts_Owner() != nullptr ? session.opts_Owner()->l_Count() : 0;
    counts[20] = Clamp16(WorldService::Get().som_PlayersInUse());
}

// 10/7 {identifier}: the link and object counts, only after an accepted
// handshake.
void OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ(OPToolSession& session, NETCOMMAND* packet, int n) {
    static const char* const kName = "OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ";
    // Before an accepted handshake the request is dropped without an answer or a log line.
    if (!session.opts_IsAccepted()) return;
    const OPToolBriefRequest* request = PacketLayout<OPToolBriefRequest>(kName, packet, n);
    if (request == nullptr) return;
    uint16_t counts[kStatusKinds];
    opts_StatusCounts(session, counts);
    PacketBuilder<256> out;
    OPToolBriefAck* ack = out.pp_Layout<OPToolBriefAck>({DEPT_OPTOOL, 8});
    // Ties the packed layout to the length constant, 4 + 21 * 8 = 172, so changing one without the
    // other stops the build.
    static_assert(sizeof(OPToolBriefAck) == kStatusLength);
    ack->identifier = request->identifier;
    ack->ownKind = kZoneServerKind;
    for (int i = 0; i < kStatusKinds; ++i) ack->entries[i].count = counts[i];
    out.pp_SendPacket(&session);
}
