#pragma once
// One of the four links to the game database server. The handshake and the
// heartbeat answer are members here; the acknowledgements of the game's
// features are handled in the folders of those features (their
// *PacketHandlers.h), under the qualified names their logs carry.
#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class GameDBSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 2;

    GameDBSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // An unregistered packet: logged with its department, command and n.
    static void gds_DummyFunction(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MISC_S2SCONNECTION_RDY(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MISC_S2SCONNECTION_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_HEARTBEAT_REQ(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NoOperation(GameDBSession& session, NETCOMMAND* packet, int n);
};
