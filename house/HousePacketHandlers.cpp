/*
 * Connects the housing, dice, gamble house and collection packets to their handlers.
 * HousePackets_Register first installs the gamble service and then stores handlers in three
 * tables, one for each link: game database, client and world manager. The functions above it are
 * thin adapters: they take the parameters the tables call with, drop those the housing code has no
 * use for, and pass the rest to a function of the same name in namespace house. No state is kept
 * here, so a change in how a packet behaves belongs in the house function, and a change in which
 * packet reaches it belongs in the registration.
 */
#include "house/HousePacketHandlers.h"
#include "house/DiceTaiSaiPackets.h"
#include "house/GambleService.h"
#include "house/MiniHousePlayer.h"
#include "server/ProtocolCommands.h"

// The house:: qualifier is needed in these adapters. Inside a member function the bare name finds
// the member itself first, which wants the session as well, so the call with two arguments would
// not compile. The session is left unnamed because the house functions do not take it; they get
// just the packet and its length.
void HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK(packet, n); }
// The portal effect has a separate answer with a nearly equal name,
// NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK. It has no adapter among these and is wired by
// a lambda in HousePackets_Register.
void HouseGameDBPackets::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(packet, n); }
// List, add and delete answers for portals have the same parameters, so a mix-up between these
// three would compile without a word. The name in front of the braces and the one inside them have
// to match.
void HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_LIST_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_MINIHOUSE_PORTAL_LIST_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_MINIHOUSE_VISITOR_COUNT_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_MINIHOUSE_VISITOR_COUNT_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_ADD_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_MINIHOUSE_PORTAL_ADD_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_DEL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_MINIHOUSE_PORTAL_DEL_ACK(packet, n); }
// The database answers for the DICE_TAISAI packets start here. The gamble house's own dice answers
// carry GAMBLE_ in front and are stored separately, so a change to one family does not reach the
// other.
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RANK_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_DICE_TAISAI_DB_RANK_ACK(packet, n); }
// The roll result exists in both dice families. This one leads to house::, while
// NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK has its own entry further down.
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(packet, n); }
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK(packet, n); }

// Client adapters get the player as a reference, so there is no null to test for. The trailing
// uint16_t has to stay in the parameter list, since the table's handlers are called with it, but
// it goes unnamed and is not passed on.
void HouseClientPackets::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_ACTIV_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_ACTIV_REQ(p, packet, n);
}
// n goes on exactly as it was received. Nothing is measured or read from the packet at this level,
// so the house function is the place where the length has to be compared with what it reads.
void HouseClientPackets::sp_NC_MINIHOUSE_BUILDING_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_BUILDING_REQ(p, packet, n);
}
void HouseClientPackets::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ(p, packet, n);
}
// VISITREADY and VISIT are separate commands with separate house functions. Neither adapter calls
// the other or checks which came first, so an order between them can be enforced only where the
// player's state is at hand.
void HouseClientPackets::sp_NC_MINIHOUSE_VISITREADY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_VISITREADY_REQ(p, packet, n);
}
void HouseClientPackets::sp_NC_MINIHOUSE_VISIT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_VISIT_REQ(p, packet, n);
}
// This client command has no _REQ at its end, unlike its neighbours, yet it is stored in the
// client table in the same way.
void HouseClientPackets::sp_NC_MINIHOUSE_KICKOUT(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_KICKOUT(p, packet, n);
}
void HouseClientPackets::sp_NC_MINIHOUSE_EXIT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_EXIT_REQ(p, packet, n);
}
// FUNITURE is spelled this way in the command constant, the member and the house function alike.
// Correcting one of them alone breaks the build, so a rename has to cover all three.
void HouseClientPackets::sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ(p, packet, n);
}
void HouseClientPackets::sp_NC_MINIHOUSE_REARRANGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_REARRANGE_REQ(p, packet, n);
}
// Create, delete and rearrange share one parameter list. As with the portal answers, the compiler
// cannot tell them apart, and a wrong name here would run the wrong furniture operation.
void HouseClientPackets::sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ(p, packet, n);
}
void HouseClientPackets::sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    house::sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ(p, packet, n);
}
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_TITLE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_MODIFY_TITLE_REQ(p, packet, n); }
// The one client adapter in this list whose command is stored by its number pair, 35/50, instead
// of a proto constant. A search for the constant's name will therefore not lead to its
// registration.
void HouseClientPackets::sp_NC_ACT_INNERMH_RESET_MAX_PLAYER(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_ACT_INNERMH_RESET_MAX_PLAYER(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_CHAR_ACTION_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_CHAR_ACTION_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ(p, packet, n); }
// Opening, closing and the effect of a portal each have their own request. The add and delete
// answers above come from the database instead, so portal work arrives here over two different
// links.
void HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_OPEN_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_PORTAL_OPEN_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ(p, packet, n); }
// Starting and cancelling an emotion are two commands, not one with a flag, and a change to the
// emotion's rules has to look at both house functions.
void HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ(p, packet, n); }
// From here on come the requests of the DICE_TAISAI family. GambleSlotPort and GamblePlayerState
// do not appear on this path; whatever state these games need is reached by the house functions
// through the player.
void HouseClientPackets::sp_NC_DICE_TAISAI_GAME_JOIN_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_GAME_JOIN_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ(p, packet, n); }
// For the expected income, the income receipt and the rank there is both a client request here and
// a database answer above. The two arrive on different links as separate calls, so nothing held in
// local variables by the first is there for the second.
void HouseClientPackets::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_DICE_TAISAI_RANK_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_RANK_REQ(p, packet, n); }
// Placing and cancelling a bet exist in the gamble house family too, under NC_GAMBLE_DICE_TAISAI_
// names.
void HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_BETTING_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { house::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ(p, packet, n); }
void HouseClientPackets::sp_NC_DICE_TAISAI_LARGE_AMOUNT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}


// A packet needs both its handler and a line here; a handler that is defined but not stored is not
// reached through these tables. Handlers of one table share their parameters, so a constant paired
// with the wrong one still compiles. Keeping the same name on both sides of a line is what makes
// such a slip visible.
void HousePackets_Register() {
    // Comes first so that the house service slot and the slot-machine port are filled before a
    // packet can reach a handler stored below. It also ties this function to an order at startup:
    // the loot dice must have registered their hooks already, because the gamble service takes
    // over the slot they share. Both installed objects are function statics, so they outlive this
    // call.
    InstallGambleService();
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CREATEMUSHROOMSUC_ACK, &HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CREATEMUSHROOMFAIL_ACK, &HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK, &HouseGameDBPackets::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_FURNITURE_ENDURE_ACK, &HouseGameDBPackets::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_MINIHOUSE_PORTAL_LIST_ACK, &HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_LIST_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_MINIHOUSE_VISITOR_COUNT_ACK, &HouseGameDBPackets::gds_NC_MINIHOUSE_VISITOR_COUNT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_MINIHOUSE_PORTAL_ADD_ACK, &HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_ADD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_MINIHOUSE_PORTAL_DEL_ACK, &HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_DEL_ACK);
    // Stored by its pair 13/138 with a lambda in place of a named member. The lambda captures
    // nothing and takes the same parameters as the adapters above, so it does the same job: it
    // drops the session and forwards the packet and its length.
    g_GameDBProtocol.pft_Store(13, 138, [](GameDBSession&, NETCOMMAND* packet, int n) { house::gds_NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK(packet, n); });
    g_GameDBProtocol.pft_Store(proto::NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_DICE_TAISAI_DB_RANK_ACK, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RANK_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK);
    // Answers to the exchanged coin request, which does not come from the client:
    // NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ is stored in the world manager table at the end.
    // Following this exchange means reading two tables.
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK, &HouseGameDBPackets::gds_NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK);
    // The sp_ prefix is otherwise used by the client handlers, but this is a member of
    // HouseGameDBPackets and handles a database answer. The table decides the link a handler
    // serves, not the prefix.
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_COIN_DB_BUY_ACK, &HouseGameDBPackets::sp_NC_GAMBLE_COIN_DB_BUY_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_COIN_DB_SELL_ACK, &HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_SELL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_COIN_DB_USE_COINITEM_ACK, &HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_USE_COINITEM_ACK);
    // Here the GAMBLE_ dice answers begin. Their commands differ from the NC_DICE_TAISAI_DB_ ones
    // above although the rest of the names is alike, so a rank or roll change has to pick the
    // right family.
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK, &HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK, &HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_COLLECT_PEEPING_DB_COLLECT_ACK, &HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK, &HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK);
    // No DB in this name, though the line stands among database answers and is stored in that
    // table.
    g_GameDBProtocol.pft_Store(proto::NC_COLLECT_REGIST_ACK, &HouseGameDBPackets::gds_NC_COLLECT_REGIST_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_COLLECT_BOOKMARK_REGIST_DB_ACK, &HouseGameDBPackets::gds_NC_COLLECT_BOOKMARK_REGIST_DB_ACK);
    // Ends in _REQ and still belongs in this table: it is a message that comes in over the
    // database link, not one the zone sends. Moving it to the client table because of its name
    // would leave the database's message without its handler.
    g_GameDBProtocol.pft_Store(proto::NC_COLLECT_REWARD_DB_REQ, &HouseGameDBPackets::gds_NC_COLLECT_REWARD_DB_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ, &HouseClientPackets::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_ACTIV_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_ACTIV_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_BUILDING_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_BUILDING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_LOGINCOMPLETE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_VISITREADY_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_VISITREADY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_VISIT_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_VISIT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_KICKOUT, &HouseClientPackets::sp_NC_MINIHOUSE_KICKOUT);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_EXIT_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_EXIT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_REARRANGE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_REARRANGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_CREATE_FURNITURE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_DELETE_FURNITURE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_MODIFY_PASSWORD_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_MODIFY_TITLE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_TITLE_REQ);
    // The pair 35/50 is written out here, so a change of numbering in the proto constants does not
    // carry over to this line.
    g_ClientProtocol.pft_Store(35, 50, &HouseClientPackets::sp_NC_ACT_INNERMH_RESET_MAX_PLAYER);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_CHAR_ACTION_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_CHAR_ACTION_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_FURNITURE_EFFECT_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_MODIFY_NOTIFY_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_PORTAL_OPEN_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_OPEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_PORTAL_CLOSE_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_PORTAL_EFFECT_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_FURNITURE_EMOTION_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ, &HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ);
    // Join, leave, bet and cancel of this family stand apart from the NC_GAMBLE_DICE_TAISAI_ lines
    // below. Both sets go into the same client table and can coexist because their commands are
    // different constants.
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_GAME_JOIN_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_GAME_JOIN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_GAME_LEAVE_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_RANK_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_RANK_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_BETTING_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_BETTING_CANCEL_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ);
    g_ClientProtocol.pft_Store(proto::NC_DICE_TAISAI_LARGE_AMOUNT_REQ, &HouseClientPackets::sp_NC_DICE_TAISAI_LARGE_AMOUNT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ, &HouseClientPackets::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_COIN_USE_VIPCARD_REQ, &HouseClientPackets::sp_NC_GAMBLE_COIN_USE_VIPCARD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_COIN_BUY_REQ, &HouseClientPackets::sp_NC_GAMBLE_COIN_BUY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_COIN_SELL_REQ, &HouseClientPackets::sp_NC_GAMBLE_COIN_SELL_REQ);
    // The stand mark itself is shown to others by sp_SetStandMark as 47/28, an outgoing packet
    // that needs no entry in these tables.
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ, &HouseClientPackets::sp_NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_BETTING_REQ, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ);
    // The collection requests share this registration with the housing packets although they have
    // no adapter above. Their database side is stored in the first table, so a new collection
    // packet may need a line in both.
    g_ClientProtocol.pft_Store(proto::NC_COLLECT_PEEPING_REQ, &HouseClientPackets::sp_NC_COLLECT_PEEPING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_COLLECT_CARDREGIST_REQ, &HouseClientPackets::sp_NC_COLLECT_CARDREGIST_REQ);
    g_ClientProtocol.pft_Store(proto::NC_COLLECT_BOOKMARK_REGIST_REQ, &HouseClientPackets::sp_NC_COLLECT_BOOKMARK_REGIST_REQ);
    g_ClientProtocol.pft_Store(proto::NC_COLLECT_REWARD_REQ, &HouseClientPackets::sp_NC_COLLECT_REWARD_REQ);
    // Coins travel under different pairs in each direction: this table receives 4/221, while
    // sp_Gamble_CoinDataSave2World sends 16/44. Changing one pair does not change the other.
    g_WorldManagerProtocol.pft_Store(4, 221, &HouseWorldManagerPackets::wms_GambleCharCoinData);
    g_WorldManagerProtocol.pft_Store(proto::NC_GAMBLE_ZONE_PREVMAPNAME_CMD, &HouseWorldManagerPackets::wms_NC_GAMBLE_ZONE_PREVMAPNAME_CMD);
    // Although the name speaks of the database, this request arrives over the world manager link.
    // Its answer under the same base name is stored in the database table.
    g_WorldManagerProtocol.pft_Store(proto::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ, &HouseWorldManagerPackets::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ);
}
