#pragma once
// The link from the previous zone of the ring (one at a time).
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
    // number is the head's; null when it has left.
    static OrvelObjectClass::OrvelPlayer* zls_GetOriginPlayer(const NETCOMMAND* packet);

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
