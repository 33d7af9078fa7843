#pragma once
// The link from the previous zone of the ring (one at a time).
#include "server/DispatchTables.h"
#include "server/ZoneBaseSession.h"

class ZoneListenSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 6;

    ZoneListenSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // An unregistered packet: logged, nothing else.
    static void zls_DummyFunction(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MISC_HEARTBEAT_REQ(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NoOperation(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MISC_ZONERINGLINKTEST_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERSEARCH_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERFOUND_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERSUMMON_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_KICKPLAYEROUT_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERBANNED_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MAP_EXPBONUS_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MAP_ITEMBONUS_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
};
