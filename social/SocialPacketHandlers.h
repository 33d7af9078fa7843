/*
 * Declares the entry points through which the social subsystem receives messages, grouped by the
 * kind of peer that sent them: the game database link, a client, the world manager link and the
 * listening side of the zone links. The groups are structs of static functions without data, so no
 * object is created and a handler finds its state through the session or player it is given.
 * Control starts at SocialPackets_Register, which puts the handlers into the dispatch tables;
 * after that an arriving packet reaches its handler through the table. Registration therefore has
 * to come before the first packet that needs an answer. A handler that is declared here but not
 * registered is not reached by dispatch.
 */
#pragma once
// The received packets the social subsystem answers: one named handler per
// packet, stored in its dispatch table by SocialPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// Static members have no hidden this argument, so their addresses are plain function pointers that
// fit a table of one signature. The parameter list is thus part of the contract: changing it for
// one handler stops it from matching the others in its group.
struct SocialGameDBPackets {
    // The status byte that SocialService::sp_GetWeddingStatus answers has the stage in its low 4
    // bits, so it needs masking before a comparison: a status of 0x23 gives 0x23 & 0x0F = stage 3.
    static void gds_NC_CHAR_WEDDINGDATA_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_PROPOSE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_PROPOSE_CANCEL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_ESCAPE_DIVORCE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_DIVORCE_BY_AGREE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_DIVORCE_BY_FORCE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_DIVORCE_DO_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_DIVORCE_CANCEL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_DO_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_WEDDING_PARTNER_INFO_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_UES_FRIEND_POINT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

// These handlers take the player object itself instead of a session, plus a 16-bit extra argument,
// so they cannot share a table signature with the session groups. The player is a reference and
// needs no null test; the packet is a pointer.
struct SocialClientPackets {
    // An unmarried player has partner number 0xFFFFFFFF, which becomes -1 as an int32_t, the same
    // value an empty party member entry has in charNo. Test for it before looking the partner up
    // among members, or an empty slot can match.
    static void sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // The partner marks set by SocialService::sp_ProposeMark live in memory and go with wd_Clear
    // at the login completion, so an answer cannot count on a mark made before the player logged
    // in again.
    static void sp_NC_ACT_WEDDING_PROPOSEACK_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_HALL_RESERV_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_PARTY_MEMBERINFOREQ_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_FRIEND_UES_FRIEND_POINT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // The tournament queries use different values for no team: gt_GetTeamIndex answers 100,
    // gt_ReviveTeam answers -1. Check for the right one before using the result as an index, since
    // only 0 and 1 are teams in gt_GetTeamIndex.
    static void sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEMDB_CLOSE_GUILD_STORAGE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GUILD_RENAME_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GUILD_RETYPE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_Packet_29_202(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_Packet_29_207(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_Packet_29_211(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GUILD_TOURNAMENT_OBSERVER_OUT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// The world manager numbers the parties and this zone keeps records under those numbers, so party
// and raid handlers work on a copy whose numbering is decided elsewhere.
struct SocialWorldManagerPackets {
    static void wms_Packet_4_178(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // On the wire a member takes 32 bytes (4 + 2 + 2 + 20 + 4 single bytes), so five members take
    // 160. PartyMemberRecord adds an object pointer behind that data, so members must be copied
    // one by one into data; a block copy over the array would shift the second member and
    // overwrite pointers.
    static void wms_NC_PARTY_FUNDAMENTAL_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_PARTY_JOIN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // Members fill slots 0 to memberCount - 1 without gaps. Removing slot 1 of 4 must leave 3
    // members in slots 0 to 2, otherwise a walk up to memberCount meets the hole and misses the
    // last member.
    static void wms_NC_PARTY_LEAVE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_PARTY_KICKOFF_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_PARTY_DISMISS_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // The record has no separate master field: the master is whoever is in slot 0, so a change of
    // master is a change of slot order, and slot numbers remembered from before it may name
    // someone else.
    static void wms_NC_PARTY_CHANGEMASTER_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // A party number of 4000 or more gets the shared empty record, which EmptyPartyRecord resets
    // on each call. Anything written there is lost at the next such call, so check the number
    // before filling in a member.
    static void wms_NC_PARTY_LOGIN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // A member who is offline keeps his entry and name while his object pointer is cleared, so a
    // filled slot does not mean there is a player to send to.
    static void wms_NC_PARTY_LOGOUT_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_PARTY_ITEM_LOOTING_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_PARTY_MEMBERINFORM_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_PARTY_LOOTER_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // Guild number 0 means no guild. Two guildless players both carry 0, so equal numbers alone do
    // not make them guild mates.
    static void wms_NC_GUILD_ZONE_WAR_START_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ZONE_WAR_END_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ZONE_LIST_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ZONE_MAKE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ZONE_DELETE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ZONE_MEMBER_LEAVE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_GUILDWARCONFIRM_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_TOURNAMENT_START_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_GUILDWARSTATUS_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_WORLD_RENAME_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_WORLD_RETYPE_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_TOURNAMENT_GOLD_REFUND_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_HOLY_PROMISE_MYUPPER_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_Packet_37_53(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_ZONE_MEMBER_JOIN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_ZONE_MASTER_TELEPORT_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_ZONE_MEMBER_GUILD_JOIN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // A raid has four parties of at most five members, so 4 * 5 = 20 members is its limit.
    static void wms_NC_RAID_ZONE_MAKE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // PartyRecord::InUse stays true while raidParty is set, even with memberCount 0. Emptying the
    // members alone therefore does not free the record; raidParty has to be cleared too.
    static void wms_NC_RAID_ZONE_DISMISS_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_LOOTING_TYPE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_MEMBER_JOIN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // The raid's member list and its party records have to change together:
    // SocialService::rt_NearMembers answers -2 when a listed member is missing, which is distinct
    // from -1 for an unknown raid.
    static void wms_NC_RAID_ZONE_LEAVE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_VANISH_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_SLOT_MOVE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_SET_LEADER_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_SET_SUB_LEADER_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_DEL_SUB_LEADER_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_RAID_ZONE_SET_LOOTER_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
};

// Messages from other zones arrive with a ZoneListenSession, not a player, so a handler has to
// find the player concerned on this zone and allow for his absence.
struct SocialZoneListenPackets {
    static void zls_NC_CHAR_WEDDING_PARTNER_INFO_ACK(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    // SocialService::sp_HasWeddingRecord is the test to make before a refresh; a player without a
    // record has nothing to renew.
    static void zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_ACT_WEDDING_COUPLE_ENTRANCE_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    // Changes this zone makes itself go to its guild members through
    // SocialService::gsr_StorageChange, a separate path from this handler.
    static void zls_NC_GUILD_STORAGEWITHDRAW_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_HOLY_PROMISE_CENTRANSFER_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
};

// Stores every handler above in its table; run once by the first loading stage.
void SocialPackets_Register();
