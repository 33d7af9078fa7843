/*
 * Holds the installed port and the two neutral operations that send packets, both built in the
 * shared packet.
 */
#include "server/LinkPort.h"

#include "foundation/AssertClass.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"

namespace {
LinkPort g_neutral;
// Starts at the neutral port, so TheLinkPort has an object to return before an install.
LinkPort* g_port = &g_neutral;
bool g_guildZoneListAsked = false;
} // namespace

void LinkPort::fc_MapRegist(ZoneBaseSession& session) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(6, 15);
    p[2] = 0;
    p[3] = 0;
    if (!out.pp_SetPacketLen(4)) {
        g_Assert.ac_AssertFail("FieldContainer::fc_MapRegist : Packet Too Long", 4);
        return;
    }
    out.pp_SendPacket(&session);
}

void LinkPort::Send_NC_GUILD_ZONE_LIST_REQ() {
    if (g_guildZoneListAsked) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    out.pp_SetProtocol(29, 70);
    // A refused length returns with the flag still false, so a later call tries again.
    if (!out.pp_SetPacketLen(2)) return;
    // Asked again at the next confirmation when no link could carry it.
    g_guildZoneListAsked = WorldManagerLinks().sls_SendPacket(out);
}

LinkPort& TheLinkPort() { return *g_port; }

// The pointer is kept, not owned: the installed port must outlive its use here.
void LinkPort_Install(LinkPort* port) { g_port = port != nullptr ? port : &g_neutral; }
