/*
 * Hands packets from the previous zone to the handlers registered in g_ZoneListenProtocol. It also
 * gives those handlers two checks on the ring head: whether a packet has come home, and which
 * player asked for it.
 */
#include "server/ZoneListenSession.h"

#include "server/ServerSessionParsing.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneRing.h"
#include "world/WorldService.h"

void ZoneListenSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "ZoneListenSession::zbs_Parsing", player, g_ZoneListenProtocol);
}

void ZoneListenSession::zls_DummyFunction(ZoneListenSession&, NETCOMMAND* packet, int) {
    if (!PacketLineAllowed()) return;
    // The top six bits are the department and the low ten the command: 4201 splits into 4 and 105.
    uint16_t word = PacketCommandWord(packet);
    g_Assert.ac_AssertFail("ZoneListenSession::zls_DummyFunction", word >> 10, word & 0x3ff);
}

void ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ(ZoneListenSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ");
}

// For packets that are expected but need no action: unlike zls_DummyFunction it writes no line.
void ZoneListenSession::zls_NoOperation(ZoneListenSession&, NETCOMMAND*, int) {}

bool ZoneListenSession::zls_IsFromThisZone(uint8_t originZone) {
    // The same test as kAtOrigin in zr_Where; the two must stay in step.
    return originZone >= ZoneRing::kFirstForeignOrigin || originZone == g_ZoneIPContainer.zipc_OwnMachine();
}

OrvelObjectClass::OrvelPlayer* ZoneListenSession::zls_GetOriginPlayer(const NETCOMMAND* packet) {
    // Reads nine bytes without a length check. If handle 7 has since passed from character 100 to
    // character 200, a head of 7 and 100 gives null.
    ZoneRing::RingHead head = ZoneRing::zr_ReadHead(packet);
    WorldService& world = WorldService::Get();
    WorldService::Player* p = world.som_GetPlayer(head.originHandle);
    // The handle's player is the one who asked only while it is still the
    // character of the head's number (a handle is reused once it left).
    return p != nullptr && world.som_FindPlayer(head.originCharNo) == p ? p : nullptr;
}
