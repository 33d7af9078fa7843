#pragma once
// The link from the previous zone of the ring (one at a time). Its own
// handlers are the heartbeat's; the ring kinds' handlers live with the
// subsystems whose players and maps they act on.
#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class ZoneListenSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 6;

    ZoneListenSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // True when the packet with this origin zone is back where it started
    // (an origin of 10 or more counts as back wherever it arrives).
    static bool zls_IsFromThisZone(uint8_t originZone);
    // The player who asked: the object of the head's handle whose character
    // number is the head's; null when it has left. The caller has checked
    // that the packet covers the ring head.
    static OrvelObjectClass::OrvelPlayer* zls_GetOriginPlayer(const NETCOMMAND* packet);

    // An unregistered packet: logged, nothing else.
    static void zls_DummyFunction(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MISC_HEARTBEAT_REQ(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NoOperation(ZoneListenSession& session, NETCOMMAND* packet, int n);
};
