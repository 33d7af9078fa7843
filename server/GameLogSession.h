#pragma once
// One of the four links to the game log server.
#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class GameLogSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 3;

    GameLogSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // An unregistered packet: logged, nothing else.
    static void gls_DummyFunction(GameLogSession& session, NETCOMMAND* packet, int n);
    static void gls_NC_MISC_S2SCONNECTION_RDY(GameLogSession& session, NETCOMMAND* packet, int n);
    static void gls_NC_MISC_S2SCONNECTION_ACK(GameLogSession& session, NETCOMMAND* packet, int n);
    static void gls_NC_MISC_HEARTBEAT_REQ(GameLogSession& session, NETCOMMAND* packet, int n);
    static void gls_NoOperation(GameLogSession& session, NETCOMMAND* packet, int n);
};
