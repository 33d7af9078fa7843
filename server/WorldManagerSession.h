#pragma once
// One of the four links to the world manager. Its handshake and the world
// manager's commands that the link answers itself are members here; the
// commands of the game's features are handled in the folders of those
// features (their *PacketHandlers.h).
#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class WorldManagerSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 5;

    WorldManagerSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // An unregistered packet: logged, nothing else.
    static void wms_DummyFunction(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_S2SCONNECTION_RDY(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_S2SCONNECTION_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_HEARTBEAT_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NoOperation(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_TIMEFROMWORLD_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_START_THE_BOOM_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);

    // 22/16 {key} on the session (none: not sent), then the quest's
    // contribution list is cleared.
    static void wms_EndOfKQPacket(WorldManagerSession* session, uint32_t questKey);
};
