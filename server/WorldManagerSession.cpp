/*
 * Answers the world manager's commands that concern the link itself, and reports the end of a
 * kingdom quest to it. zbs_Parsing gives the shared parser this session and the world manager's
 * protocol table; the handlers are static and get the session as an argument. In the handshake the
 * RDY handler answers with the link's kind, and the ACK handler marks the link verified before it
 * registers the maps and asks for the guild list.
 */
#include "server/WorldManagerSession.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/ScriptService.h"
#include "server/CurrentServerTime.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"
#include "social/SocialService.h"
#include "world/WorldService.h"

namespace {

#pragma pack(push, 1)
// 2/33: the world's local time as nine 32-bit fields of a struct tm.
struct TimeFromWorld {
    uint16_t command;
    // Packed, the fields start at byte 2 and the size is 2 + 9 * 4 = 38; natural alignment would
    // put them at byte 4 and make it 40.
    int32_t fields[9];
};
// 22/16, the end of a kingdom quest.
struct EndOfKingdomQuest {
    uint16_t command;
    uint32_t questKey;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(TimeFromWorld, 38);
ZONE_PACKET_LAYOUT(EndOfKingdomQuest, 6);

// The year field of the world's time (the one a bad message is logged with).
constexpr int kYearField = 5;
// The kingdom quest's end to the world manager (no name of its own).
constexpr ProtocolCommand kEndOfKingdomQuest{DEPT_KQ, 16};

} // namespace

void WorldManagerSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "WorldManagerSession::zbs_Parsing", player, g_WorldManagerProtocol);
}

void WorldManagerSession::wms_DummyFunction(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // Asked before the detail is formatted, so a refused line costs no formatting and the packet
    // is dropped silently.
    if (!PacketLineAllowed()) return;
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("WorldManagerSession::wms_DummyFunction", detail);
}

void WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ(WorldManagerSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ");
}

// Accepts a command without acting on it or logging it, unlike wms_DummyFunction.
void WorldManagerSession::wms_NoOperation(WorldManagerSession&, NETCOMMAND*, int) {}

void WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY(WorldManagerSession& session, NETCOMMAND*, int) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY");
    SendConnectionAnswer(session, uint8_t(kKind), "WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY");
}

void WorldManagerSession::wms_NC_MISC_S2SCONNECTION_ACK(WorldManagerSession& session, NETCOMMAND*, int) {
    WorldManagerLinks().sls_SetVerified(session);
    if (!WorldService::Get().fc_MapRegist(session)) {
        // No world: an empty map list, the command word and a count of 0.
        PacketBuilder<8> out;
        out.pp_SetProtocol(ProtocolCommand{DEPT_MAP, 15});
        // The count follows the 2-byte command word, so the length set below is 2 + 2 = 4.
        std::memset(out.pp_Data() + 2, 0, 2);
        out.pp_SetPacketLen(4);
        out.pp_SendPacket(&session);
    }
    // Requested whether the maps were registered or the empty list was sent.
    SocialService::Get().Send_NC_GUILD_ZONE_LIST_REQ();
}

void WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD";
    FUNCTION_TRACE(name);
    const TimeFromWorld* in = PacketLayout<TimeFromWorld>(name, packet, n);
    if (in == nullptr) return;
    if (!WorldTime_TakeMessage(packet + 2)) {
        char text[128];
        snprintf(text, sizeof text, "%s : Invalid time", name);
        // Logs the year as received; struct tm counts it from 1900, so 2024 appears as 124.
        g_Assert.ac_AssertFail(text, in->fields[kYearField]);
    }
}

void WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD(WorldManagerSession&, NETCOMMAND*, int) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD");
}

void WorldManagerSession::wms_EndOfKQPacket(WorldManagerSession* session, uint32_t questKey) {
    PacketBuilder<16> out;
    // Without a layout nothing is sent, but the clearing below still happens.
    if (EndOfKingdomQuest* o = out.pp_Layout<EndOfKingdomQuest>(kEndOfKingdomQuest)) {
        o->questKey = questKey;
        out.pp_SendPacket(session);
    }
    script::service().kqcl_Clear(questKey);
}
