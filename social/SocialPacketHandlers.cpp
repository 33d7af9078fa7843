/*
 * Connects packets from the game database, clients, the world manager and zone links to the
 * wedding, guild tournament and friend point code. Most handlers here are thin: they drop the
 * session or length where the target does not need it and pass the rest on, either as the whole
 * packet or as the body after the two-byte command. SocialPackets_Register stores the handlers in
 * one protocol table per kind of link, and until it has run those tables cannot lead to them. The
 * friend point acknowledgement is the one handled in full here: it settles the item lock, may send
 * an announcement to the world manager, and answers the client.
 */
#include "social/SocialPacketHandlers.h"
#include "social/GuildTournamentEntry.h"
#include "server/PacketReader.h"
#include "social/GuildPacketHandlers.h"
#include "social/RaidTask.h"
#include "social/WeddingData.h"
#include "social/WeddingHall.h"
#include "social/WeddingRequests.h"
#include "foundation/AssertClass.h"
#include "server/ZoneServer.h"
#include "foundation/CallTrace.h"
#include "foundation/Names.h"
#include "foundation/SingleData.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/OrvelPlayer.h"
#include "server/ProtocolCommands.h"

// The session is left unnamed in these database handlers because the reply concerns a character,
// not the link it came by. The wedding code gets the packet from its command word on, with n
// counting those two bytes too.
void SocialGameDBPackets::gds_NC_CHAR_WEDDINGDATA_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::so_ply_WeddingData(packet, n);
}
// The wedding acknowledgements from here to the partner info one share gds_Answer, which learns
// from the number which reply it has. The number must therefore agree with the command the handler
// is stored under: the last of them passes 148 and is registered as 4/148. A wrong number would
// still compile and have the packet treated as another reply.
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_PROPOSE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(132, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_PROPOSE_CANCEL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(134, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_ESCAPE_DIVORCE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(136, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_BY_AGREE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(138, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_BY_FORCE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(140, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_DO_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(142, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_CANCEL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(144, packet, n);
}
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_DO_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(146, packet, n);
}
// Partner info comes back over two links: from the database here as 4/148, and over a zone link as
// 4/149, which goes to zls_PartnerInfo instead of gds_Answer.
void SocialGameDBPackets::gds_NC_CHAR_WEDDING_PARTNER_INFO_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    wedding::gds_Answer(148, packet, n);
}
// The tournament functions that take bytes want the body without the command word, so pointer and
// length move together: a 12-byte packet is passed on as 10 bytes starting at offset 2. Changing
// one of the two without the other would make the callee read the wrong range. The wedding
// functions differ, as they take the whole packet.
void SocialGameDBPackets::gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK(GameDBSession&, NETCOMMAND* packet, int n) { gt::gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }

// The request is answered from the player alone, so nothing the client put after the command is
// read. The unnamed last parameter is unused by the client handlers here, but it belongs to the
// signature they share and has to stay for them to fit the client table.
void SocialClientPackets::sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ(p);
}
// Unlike the hall and divorce requests below, a proposal and its answer carry data, so the packet
// and its length go along for the wedding code to read.
void SocialClientPackets::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(p, packet, n);
}
void SocialClientPackets::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(p, packet, n);
}
// The three hall requests pass only the player on. What the wedding code decides has to come from
// its own state and the player's, since the packet is not handed over.
void SocialClientPackets::sp_NC_ACT_WEDDING_HALL_RESERV_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_HALL_RESERV_REQ(p);
}
void SocialClientPackets::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ(p);
}
void SocialClientPackets::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ(p);
}
// Both kinds of divorce and the refusal follow the same pattern: the command itself is the whole
// message, and no partner or other argument is taken from the client.
void SocialClientPackets::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(p);
}
void SocialClientPackets::sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ(p);
}
void SocialClientPackets::sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) {
    wedding::sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD(p);
}
void SocialClientPackets::sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { gt::sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ(p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }
// The length test covers the two-byte command plus the 16-bit value at offset 2, so 4 bytes is the
// least that can be read. A 3-byte packet is dropped without a reply; a longer one is accepted and
// its extra bytes are not looked at here.
void SocialClientPackets::sp_Packet_29_202(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { if (n >= 4) gt::sp_FlagCaptureCast(p, PacketField<uint16_t>(packet, 2)); }
// Same bound as for 29/202: the single argument fills bytes 2 and 3, and gt::sp_UseGuildSkill is
// not called at all when they are not both present.
void SocialClientPackets::sp_Packet_29_207(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { if (n >= 4) gt::sp_UseGuildSkill(p, PacketField<uint16_t>(packet, 2)); }
void SocialClientPackets::sp_Packet_29_211(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { gt::sp_DiceThrow(p); }
// Entering as an observer needs the body of the packet, while leaving, in the next handler, needs
// only the player.
void SocialClientPackets::sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { gt::sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ(p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }
void SocialClientPackets::sp_NC_GUILD_TOURNAMENT_OBSERVER_OUT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { gt::sp_ObserverOut(p); }

// Named by its numbers, department 4 and command 178, and registered with the same pair. The
// wedding function takes the whole packet, command included, unlike the tournament handlers that
// follow.
void SocialWorldManagerPackets::wms_Packet_4_178(WorldManagerSession&, NETCOMMAND* packet, int n) {
    wedding::wms_CancelByCharacter(packet, n);
}
void SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_START_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) { gt::wms_NC_GUILD_TOURNAMENT_START_CMD(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }
void SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) { gt::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }
void SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) { gt::wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }
void SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ(WorldManagerSession&, NETCOMMAND* packet, int n) { gt::wms_NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2); }
void SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_GOLD_REFUND_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}

// Zone-link handlers also ignore the session: whatever the wedding code needs to find the
// character has to be in the packet itself.
void SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_INFO_ACK(ZoneListenSession&, NETCOMMAND* packet, int n) {
    wedding::zls_PartnerInfo(packet, n);
}
void SocialZoneListenPackets::zls_NC_ACT_WEDDING_COUPLE_ENTRANCE_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    wedding::zls_CoupleEntrance(packet, n);
}

// Fills the four protocol tables, and the guild packets' registration is called from here too, so
// a caller needs only this one. The session type in a handler's signature tells which table it
// belongs to. Commands are given either as a proto constant or as a plain department and command
// pair. A new handler needs its line here, because defining the method alone does not connect it
// to any packet.
void SocialPackets_Register() {
    GuildPackets_Register();
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDINGDATA_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDINGDATA_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_PROPOSE_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_PROPOSE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_PROPOSE_CANCEL_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_PROPOSE_CANCEL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_ESCAPE_DIVORCE_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_ESCAPE_DIVORCE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_DIVORCE_BY_AGREE_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_BY_AGREE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_DIVORCE_BY_FORCE_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_BY_FORCE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_DIVORCE_DO_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_DO_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_DIVORCE_CANCEL_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_DIVORCE_CANCEL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_WEDDING_DO_ACK, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_DO_ACK);
    // Stored by its plain numbers; 148 is also what this handler passes to gds_Answer, so the two
    // places have to change together.
    g_GameDBProtocol.pft_Store(4, 148, &SocialGameDBPackets::gds_NC_CHAR_WEDDING_PARTNER_INFO_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_STORAGE_LIST_ACK, &SocialGameDBPackets::gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK, &SocialGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK, &SocialGameDBPackets::gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK, &SocialGameDBPackets::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK, &SocialGameDBPackets::gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK, &SocialGameDBPackets::gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_WEDDING_PARTNER_INFO_REQ, &SocialClientPackets::sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_PROPOSEREQ_REQ, &SocialClientPackets::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_PROPOSEACK_ACK, &SocialClientPackets::sp_NC_ACT_WEDDING_PROPOSEACK_ACK);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_HALL_RESERV_REQ, &SocialClientPackets::sp_NC_ACT_WEDDING_HALL_RESERV_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ, &SocialClientPackets::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ, &SocialClientPackets::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ, &SocialClientPackets::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ, &SocialClientPackets::sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WEDDING_DIVORCE_REFUSE_CMD, &SocialClientPackets::sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_PARTY_MEMBERINFOREQ_CMD, &SocialClientPackets::sp_NC_PARTY_MEMBERINFOREQ_CMD);
    g_ClientProtocol.pft_Store(proto::NC_FRIEND_UES_FRIEND_POINT_REQ, &SocialClientPackets::sp_NC_FRIEND_UES_FRIEND_POINT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ, &SocialClientPackets::sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ);
    // Closing the guild storage comes in as 29/160, so it is found under the guild department's
    // numbers although the handler's name speaks of ITEMDB.
    g_ClientProtocol.pft_Store(29, 160, &SocialClientPackets::sp_NC_ITEMDB_CLOSE_GUILD_STORAGE_CMD);
    // Rename and retype each appear twice in this function: the client's request here, and the
    // world manager's acknowledgement under the NC_GUILD_WORLD names in its own table further
    // down.
    g_ClientProtocol.pft_Store(proto::NC_GUILD_RENAME_REQ, &SocialClientPackets::sp_NC_GUILD_RENAME_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GUILD_RETYPE_REQ, &SocialClientPackets::sp_NC_GUILD_RETYPE_REQ);
    // These three have handlers named after their numbers, so the pair in the call and the pair in
    // the name can be checked against each other.
    g_ClientProtocol.pft_Store(29, 202, &SocialClientPackets::sp_Packet_29_202);
    g_ClientProtocol.pft_Store(29, 207, &SocialClientPackets::sp_Packet_29_207);
    g_ClientProtocol.pft_Store(29, 211, &SocialClientPackets::sp_Packet_29_211);
    g_ClientProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ, &SocialClientPackets::sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_OBSERVER_OUT_REQ, &SocialClientPackets::sp_NC_GUILD_TOURNAMENT_OBSERVER_OUT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_HOLY_PROMISE_GET_CEN_REWARD_REQ, &SocialClientPackets::sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ, &SocialClientPackets::sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ, &SocialClientPackets::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD, &SocialClientPackets::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD);
    // From here on the entries are for what the world manager sends. It is a separate table, so an
    // entry here does not make a command acceptable from a client.
    g_WorldManagerProtocol.pft_Store(4, 178, &SocialWorldManagerPackets::wms_Packet_4_178);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_FUNDAMENTAL_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_FUNDAMENTAL_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_JOIN_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_JOIN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_LEAVE_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_LEAVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_KICKOFF_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_KICKOFF_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_DISMISS_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_DISMISS_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_CHANGEMASTER_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_CHANGEMASTER_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_LOGIN_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_LOGIN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_LOGOUT_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_LOGOUT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_ITEM_LOOTING_ZONE_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_ITEM_LOOTING_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_MEMBERINFORM_ACK, &SocialWorldManagerPackets::wms_NC_PARTY_MEMBERINFORM_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_PARTY_LOOTER_ZONE_CMD, &SocialWorldManagerPackets::wms_NC_PARTY_LOOTER_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_WAR_START_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_WAR_START_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_WAR_END_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_WAR_END_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_LIST_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_LIST_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_MAKE_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_MAKE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_DELETE_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_DELETE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_MEMBER_JOIN_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ZONE_MEMBER_LEAVE_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ZONE_MEMBER_LEAVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_GUILDWARCONFIRM_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_GUILDWARCONFIRM_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_START_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_START_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_GUILDWARSTATUS_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_GUILDWARSTATUS_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_WORLD_RENAME_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_WORLD_RENAME_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_WORLD_RETYPE_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_WORLD_RETYPE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ, &SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_TOURNAMENT_GOLD_REFUND_ZONE_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_TOURNAMENT_GOLD_REFUND_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_HOLY_PROMISE_MYUPPER_ACK, &SocialWorldManagerPackets::wms_NC_HOLY_PROMISE_MYUPPER_ACK);
    g_WorldManagerProtocol.pft_Store(37, 53, &SocialWorldManagerPackets::wms_Packet_37_53);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_ZONE_MEMBER_JOIN_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_JOIN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_ZONE_MASTER_TELEPORT_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MASTER_TELEPORT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_ZONE_MEMBER_GUILD_JOIN_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_GUILD_JOIN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD, &SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD);
    // The raid commands are all stored in the world manager's table and none in the client's, so
    // in this list a raid is made, changed and dismissed on the world manager's word. That fits
    // its role as the one that numbers the raids: the zone's copy follows it.
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_MAKE_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_MAKE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_DISMISS_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_DISMISS_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_LOOTING_TYPE_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_LOOTING_TYPE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_MEMBER_JOIN_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_MEMBER_JOIN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_LEAVE_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_LEAVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_VANISH_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_VANISH_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_SLOT_MOVE_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_SLOT_MOVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_SET_LEADER_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_SET_LEADER_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_SET_SUB_LEADER_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_SET_SUB_LEADER_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_DEL_SUB_LEADER_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_DEL_SUB_LEADER_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_RAID_ZONE_SET_LOOTER_CMD, &SocialWorldManagerPackets::wms_NC_RAID_ZONE_SET_LOOTER_CMD);
    // The zone-link counterpart of 4/148: the number differs by one and so does the table, and the
    // two handlers call different wedding functions.
    g_ZoneListenProtocol.pft_Store(4, 149, &SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_INFO_ACK);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_WEDDING_PARTNER_SUMMON_RNG, &SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_WEDDING_REFRESH_INFO_RNG, &SocialZoneListenPackets::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_ACT_WEDDING_COUPLE_ENTRANCE_RNG, &SocialZoneListenPackets::zls_NC_ACT_WEDDING_COUPLE_ENTRANCE_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_GUILD_STORAGEWITHDRAW_RNG, &SocialZoneListenPackets::zls_NC_GUILD_STORAGEWITHDRAW_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_HOLY_PROMISE_CENTRANSFER_RNG, &SocialZoneListenPackets::zls_NC_HOLY_PROMISE_CENTRANSFER_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG, &SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG, &SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG, &SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG, &SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG);
    // This one belongs to the database table although it stands after the zone-link entries.
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_UES_FRIEND_POINT_ACK, &SocialGameDBPackets::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK);
}

namespace {

#pragma pack(push, 1)
// 13/192: friend points spent on an item.
struct FriendPointAck {
    // The layout starts at the command, so the packet is overlaid from its first byte and n must
    // count the command as well, not only the body.
    uint16_t command;
    // Not read here, but needed to keep charNo at offset 4 and everything after it in place.
    uint8_t unused[2];
    uint32_t charNo;
    // Compared with FriendPointResult::Success to settle the lock, then copied to the client
    // unchanged whatever its value.
    uint16_t result;
    uint16_t itemId;
    uint16_t word;
    // Names the item lock that this reply settles. It is used only on the zone's side and is not
    // part of the client's answer.
    uint16_t lockIndex;
    uint8_t flag;
};
// 21/34, its answer to the client.
struct FriendPointAnswer {
    uint16_t command;
    uint16_t result;
    // word comes before itemId here, while the database's reply has itemId first. The fields
    // therefore have to be copied one by one; a block copy would swap the two.
    uint16_t word;
    uint16_t itemId;
    uint8_t flag;
};
// 21/35, the broadcast item's announcement to the world manager.
struct FriendPointBroadcast {
    uint16_t command;
    // Takes the remaining 20 of the 22 bytes. The name is all the announcement carries: neither
    // the item nor the character number is sent.
    Name5 charName;
};
#pragma pack(pop)
// The sizes are plain sums of the fields, which hold only under the one-byte packing above. Here
// 2+2+4+2+2+2+2+1 gives 17; with ordinary alignment the 32-bit charNo would round the struct up to
// 20 and it would no longer match the wire.
ZONE_PACKET_LAYOUT(FriendPointAck, 17);
ZONE_PACKET_LAYOUT(FriendPointAnswer, 9);
ZONE_PACKET_LAYOUT(FriendPointBroadcast, 22);

// Only this value counts as success; every other result takes the failure path, so a new success
// code from the database would have to be added here and to the test in the handler.
enum class FriendPointResult : uint16_t { Success = 14016 };
// The broadcast has no name of its own.
constexpr ProtocolCommand kFriendPointBroadcast{DEPT_FRIEND, 35};

// Looked up once, on the first call, and kept for the life of the process. The single data has to
// be loaded before the first successful friend point reply, and a later change to the value is not
// noticed.
uint16_t FriendBroadcastItemID() {
    static const uint16_t id = g_SingleData.sd_Get("FriendBroadcastItemID");
    return id;
}

} // namespace

// Finishes a friend point purchase when the database replies. Once the packet fits and the
// character is present, the lock is either applied or freed, never both, and the client then gets
// an answer on both paths. The world manager hears of it only after a success with the one
// configured item.
void SocialGameDBPackets::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    // One tag for the trace, the layout check, the lock and the reply. It says GameDBSession, not
    // the class this method belongs to, so look for that spelling when following a message back to
    // this code.
    const char* name = "GameDBSession::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK";
    FUNCTION_TRACE(name);
    // Has to come before any field is read: a packet that does not fit the layout yields null, and
    // the handler leaves without touching a lock or answering.
    const FriendPointAck* in = PacketLayout<FriendPointAck>(name, packet, n);
    if (in == nullptr) return;
    // The reply arrives some time after the request, so the character may no longer be here. Lock,
    // name and answer all need the player object, so without it there is nothing more this handler
    // can do.
    OrvelObjectClass::OrvelPlayer* p = LinkHandlers::PresentByCharNo(in->charNo);
    if (p == nullptr) return;
    if (in->result == uint16_t(FriendPointResult::Success)) {
        // Success makes the locked change final through the lock index the database sent back.
        // This is done before the announcement and the answer, so neither goes out ahead of the
        // item change.
        ItemLocks_Apply(*p, in->lockIndex, name);
        if (in->itemId == FriendBroadcastItemID()) {
            // Room for 32 bytes, of which the announcement needs 22. If pp_Layout gives no layout
            // the announcement is skipped, and the client is still answered below.
            PacketBuilder<32> out;
            if (FriendPointBroadcast* o = out.pp_Layout<FriendPointBroadcast>(kFriendPointBroadcast)) {
                o->charName = player::ObjectOps::Of(*p).sp_GetCharName(*p);
                WorldManagerLinks().sls_SendPacket(out);
            }
        }
    } else {
        // Any result other than 14016 ends here: the lock is released without being applied, so
        // the item is not left locked by a purchase that failed.
        item::ObjectOps::Of(*p).icl_Free(*p, in->lockIndex);
    }
    // A separate builder from the one in the success branch, whose scope has ended. The answer
    // takes 9 of its 16 bytes.
    PacketBuilder<16> out;
    if (FriendPointAnswer* o = out.pp_Layout<FriendPointAnswer>(proto::NC_FRIEND_UES_FRIEND_POINT_ACK)) {
        // The database's own code is passed on, so the client can tell one failure from another;
        // on success it receives 14016.
        o->result = in->result;
        o->word = in->word;
        o->itemId = in->itemId;
        o->flag = in->flag;
        LinkHandlers::AppendReply(*p, out, name);
    }
}
