#pragma once
// One of the four links to the game database server. The handshake, the
// heartbeat answer and the acknowledgements the link answers itself are
// members here; the acknowledgements of the game's features are handled in
// the folders of those features (their *PacketHandlers.h).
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
    static void NC_CHAR_TUTORIAL_STEP_SAVE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MOVER_UPGRADE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MOVER_RAREMOVER_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CLASS_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_UES_FRIEND_POINT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MIX_ITEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};
