#pragma once
// The connection of one operator tool. Every tool has a session of its own
// (OPToolList keeps one per slot), so a second tool never takes over the
// connection of the first.
#include <cstdint>

#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class OPToolList;

class OPToolSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 8;
    // The status answer 10/8: command, identifier, own kind, 21 entries of 8.
    static constexpr int kStatusKinds = 21;
    static constexpr int kStatusLength = 4 + kStatusKinds * 8;

    OPToolSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // Whether the tool's handshake (2/2) was accepted; cleared for every new
    // connection.
    bool opts_IsAccepted() const { return accepted_; }
    void opts_SetAccepted(bool accepted) { accepted_ = accepted; }
    // The list whose slot the session belongs to (its tool count goes into
    // the status answer); null for a session outside any list.
    OPToolList* opts_Owner() const { return owner_; }
    void opts_SetOwner(OPToolList* owner) { owner_ = owner; }

    // The 21 counts of the status answer, by server kind.
    static void opts_StatusCounts(const OPToolSession& session, uint16_t counts[kStatusKinds]);

    // An unregistered packet: logged, nothing else.
    static void opts_DummyFunction(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_MISC_S2SCONNECTION_REQ(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_MISC_S2SCONNECTION_ACK(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_MISC_HEARTBEAT_REQ(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NoOperation(OPToolSession& session, NETCOMMAND* packet, int n);
    static void opts_NC_OPTOOL_CONNECT_BRIF_REQ(OPToolSession& session, NETCOMMAND* packet, int n);

private:
    bool accepted_ = false;
    OPToolList* owner_ = nullptr;
};
