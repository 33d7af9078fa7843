#pragma once
// The connection of the operator tool (one at a time).
#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class OPToolSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 8;

    OPToolSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // An unregistered packet: logged, nothing else.
    static void opts_DummyFunction(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_MISC_S2SCONNECTION_REQ(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_MISC_S2SCONNECTION_ACK(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_MISC_HEARTBEAT_REQ(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NoOperation(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_OPTOOL_CONNECT_BRIF_REQ(OPToolSession& session, NETCOMMAND* packet, int n);
};
