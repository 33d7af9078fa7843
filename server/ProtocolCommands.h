/*
 * Gives each listed packet a compile-time pair of department and command number, for use in place
 * of bare numbers. Word() packs a pair into the 16-bit command word that a frame carries,
 * department in the top 6 bits and command in the low 10, and Is() compares a received word with
 * it. PacketRegistry stores handlers under these pairs, so a number changed here moves those
 * registrations with it. A name alone handles nothing: a dispatch table must hold a handler for
 * it. Being inline constexpr, a constant is one object across all sources that include it.
 */
#pragma once
// The command words of the packets the zone server handles or sends, by the
// names the protocol gives them, in department and command order.
#include "server/ProtocolCommand.h"

namespace proto {

// MISC
inline constexpr ProtocolCommand NC_MISC_S2SCONNECTION_RDY{DEPT_MISC, 1};
// Of the tables pr_FillServer fills, only the operator tool's stores 2/2; the database, log and
// world manager tables store 2/1 in its place. The word is 2 << 10 = 2048 plus 2, which makes 2050
// or 0x0802.
inline constexpr ProtocolCommand NC_MISC_S2SCONNECTION_REQ{DEPT_MISC, 2};
// Four tables in pr_FillServer store this pair: database, log, operator tool and world manager.
// Each binds its own session's handler, so one number serves four links and a change here reaches
// all of them.
inline constexpr ProtocolCommand NC_MISC_S2SCONNECTION_ACK{DEPT_MISC, 3};
// Five tables store 2/4 under this name, but the client table stores it as the plain numbers 2 and
// 4. A change here would leave the client entry behind. The next number, 2/5, has no name and is
// stored by number in all six tables.
inline constexpr ProtocolCommand NC_MISC_HEARTBEAT_REQ{DEPT_MISC, 4};
inline constexpr ProtocolCommand NC_MISC_SEED_REQ{DEPT_MISC, 6};
inline constexpr ProtocolCommand NC_MISC_SEED_ACK{DEPT_MISC, 7};
inline constexpr ProtocolCommand NC_MISC_ZONERINGLINKTEST_RNG{DEPT_MISC, 17};
// The layout for 2/18 is PingLayouts::ClientZoneDB, 92 bytes with the command word. pr_FillServer
// does not store this pair; the client's pings belong to the item subsystem.
inline constexpr ProtocolCommand NC_MISC_PINGTEST_CLIENT_ZONE_DB{DEPT_MISC, 18};
// PingTest handles 2/19 when it comes from the database and passes it to the player. Its 132-byte
// layout still fits the short frame form, whose length byte reaches 255, so the frame takes 133
// bytes. The word is 2048 + 19 = 2067, or 0x0813.
inline constexpr ProtocolCommand NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB{DEPT_MISC, 19};
// One pair with two handlers: the world manager table's entry forwards to the database, and the
// database table's entry forwards to the world manager. The direction follows from the table that
// received the packet, not from the word, which is 2069 both ways.
inline constexpr ProtocolCommand NC_MISC_PINGTEST_TOOL_WM_ZONE_DB{DEPT_MISC, 21};
// Stored in the world manager table alone, since the zone answers this ping itself. The layout is
// 36 bytes, and the word is 2048 + 22 = 2070, or 0x0816.
inline constexpr ProtocolCommand NC_MISC_PINGTEST_TOOL_WM_ZONE{DEPT_MISC, 22};
inline constexpr ProtocolCommand NC_MISC_HIDE_EXCEPT_ME_ON_CMD{DEPT_MISC, 23};
inline constexpr ProtocolCommand NC_MISC_HIDE_EXCEPT_ME_OFF_CMD{DEPT_MISC, 24};
// The server's own list stores this pair and 2/35 in the world manager table only. The same word
// arriving on another link would need an entry in that link's table.
inline constexpr ProtocolCommand NC_MISC_TIMEFROMWORLD_CMD{DEPT_MISC, 33};
inline constexpr ProtocolCommand NC_MISC_START_THE_BOOM_CMD{DEPT_MISC, 35};
inline constexpr ProtocolCommand NC_MISC_WHSHANDLEREPAIR_CMD{DEPT_MISC, 37};
inline constexpr ProtocolCommand NC_MISC_CONNECTFROMWHERE_ACK{DEPT_MISC, 43};
inline constexpr ProtocolCommand NC_MISC_SERVERPARAMETER_REQ{DEPT_MISC, 47};
// The last MISC number is far above its neighbours, yet well inside the 10 bits a command may use:
// 2048 + 101 = 2149, or 0x0865.
inline constexpr ProtocolCommand NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD{DEPT_MISC, 101};

// USER
inline constexpr ProtocolCommand NC_USER_KICKOFFFROMWORLD_CMD{DEPT_USER, 22};
// Department 3 starts at 3 << 10 = 3072, so this word is 3096, or 0x0C18. Names that begin with
// NC_USER_CONNECTION are not in this group; they use department 45.
inline constexpr ProtocolCommand NC_USER_NORMALLOGOUT_CMD{DEPT_USER, 24};
inline constexpr ProtocolCommand NC_USER_CONNECTCUT2ZONE_CMD{DEPT_USER, 25};
inline constexpr ProtocolCommand NC_USER_REGISENUMBER_REQ{DEPT_USER, 35};
inline constexpr ProtocolCommand NC_USER_USE_BEAUTY_SHOP_CMD{DEPT_USER, 50};

// CHAR
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHARDATA_REQ{DEPT_CHAR, 28};
// Department 4 starts at 4096, or 0x1000, which puts this word at 4125, or 0x101D. The separate
// failure packet has the next number, 30, so a table needs an entry for each of the two outcomes.
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHARDATA_ACK{DEPT_CHAR, 29};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHARDATAFAIL_ACK{DEPT_CHAR, 30};
inline constexpr ProtocolCommand NC_CHAR_ZONE_BASE_CMD{DEPT_CHAR, 31};
inline constexpr ProtocolCommand NC_CHAR_ZONE_SHAPE_CMD{DEPT_CHAR, 32};
inline constexpr ProtocolCommand NC_CHAR_ZONE_QUEST_DOING_CMD{DEPT_CHAR, 33};
// The name has two underscores after ZONE, and code that uses it must repeat both.
inline constexpr ProtocolCommand NC_CHAR_ZONE__DONE_CMD{DEPT_CHAR, 34};
inline constexpr ProtocolCommand NC_CHAR_ZONE_ABSTATE_CMD{DEPT_CHAR, 35};
inline constexpr ProtocolCommand NC_CHAR_ZONE_SKILL_CMD{DEPT_CHAR, 36};
inline constexpr ProtocolCommand NC_CHAR_ZONE_PASSIVE_CMD{DEPT_CHAR, 37};
inline constexpr ProtocolCommand NC_CHAR_ZONE_GUILD_CMD{DEPT_CHAR, 41};
// Numbers 42 to 45 have no name here. A gap in this list says only that no constant exists; the
// registry can still store such a pair by its numbers, as it does for 2/5.
inline constexpr ProtocolCommand NC_CHAR_ZONE_ITEM_CMD{DEPT_CHAR, 46};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHESTINFO_CMD{DEPT_CHAR, 47};
inline constexpr ProtocolCommand NC_CHAR_ZONE_GAME_CMD{DEPT_CHAR, 48};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHARTITLE_CMD{DEPT_CHAR, 49};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHARGEDBUFF_CMD{DEPT_CHAR, 50};
inline constexpr ProtocolCommand NC_CHAR_REGISTNUMBER_REQ{DEPT_CHAR, 75};
inline constexpr ProtocolCommand NC_CHAR_REGISTNUMBER_ACK{DEPT_CHAR, 76};
inline constexpr ProtocolCommand NC_CHAR_REVIVE_REQ{DEPT_CHAR, 78};
inline constexpr ProtocolCommand NC_CHAR_CLASSCHANGE_ACK{DEPT_CHAR, 87};
inline constexpr ProtocolCommand NC_CHAR_STAT_INCPOINT_REQ{DEPT_CHAR, 92};
// Success and failure are two commands, 94 and 96, not one command with a result in its name. The
// decrease follows the same spacing with 98, 100 and 102, so the four DB answers need four table
// entries.
inline constexpr ProtocolCommand NC_CHAR_STAT_INCPOINTSUC_DB_ACK{DEPT_CHAR, 94};
inline constexpr ProtocolCommand NC_CHAR_STAT_INCPOINTFAIL_DB_ACK{DEPT_CHAR, 96};
inline constexpr ProtocolCommand NC_CHAR_STAT_DECPOINT_REQ{DEPT_CHAR, 98};
inline constexpr ProtocolCommand NC_CHAR_STAT_DECPOINTSUC_DB_ACK{DEPT_CHAR, 100};
inline constexpr ProtocolCommand NC_CHAR_STAT_DECPOINTFAIL_DB_ACK{DEPT_CHAR, 102};
inline constexpr ProtocolCommand NC_CHAR_PLAYERSEARCH_RNG{DEPT_CHAR, 104};
// Numbers 104 and 105 have near twins at 173 and 174 whose names add BY_NORMAL_USER. They are
// different words, 4201 here against 4270 there, so an entry for one does not catch the other.
inline constexpr ProtocolCommand NC_CHAR_PLAYERFOUND_RNG{DEPT_CHAR, 105};
inline constexpr ProtocolCommand NC_CHAR_PLAYERSUMMON_RNG{DEPT_CHAR, 106};
inline constexpr ProtocolCommand NC_CHAR_KICKPLAYEROUT_RNG{DEPT_CHAR, 107};
inline constexpr ProtocolCommand NC_CHAR_PLAYERBANNED_RNG{DEPT_CHAR, 108};
inline constexpr ProtocolCommand NC_CHAR_LOGOUTREADY_CMD{DEPT_CHAR, 113};
inline constexpr ProtocolCommand NC_CHAR_LOGOUTCANCEL_CMD{DEPT_CHAR, 114};
inline constexpr ProtocolCommand NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK{DEPT_CHAR, 119};
inline constexpr ProtocolCommand NC_CHAR_WEDDINGDATA_ACK{DEPT_CHAR, 129};
// The wedding names are split between departments. This one is 4/132, while
// NC_ACT_WEDDING_PROPOSEACK_ACK is 8/81; the full name has to be read to pick the right constant.
inline constexpr ProtocolCommand NC_CHAR_WEDDING_PROPOSE_ACK{DEPT_CHAR, 132};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_PROPOSE_CANCEL_ACK{DEPT_CHAR, 134};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_ESCAPE_DIVORCE_ACK{DEPT_CHAR, 136};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_DIVORCE_BY_AGREE_ACK{DEPT_CHAR, 138};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_DIVORCE_BY_FORCE_ACK{DEPT_CHAR, 140};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_DIVORCE_DO_ACK{DEPT_CHAR, 142};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_DIVORCE_CANCEL_ACK{DEPT_CHAR, 144};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_DO_ACK{DEPT_CHAR, 146};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_PARTNER_INFO_REQ{DEPT_CHAR, 147};
// This name contains GUILD_ACADEMY but is numbered in department 4, not in department 38 where the
// names starting with NC_GUILD_ACADEMY are. Its word is 4096 + 152 = 4248, or 0x1098.
inline constexpr ProtocolCommand NC_CHAR_GUILD_ACADEMY_ZONE_CMD{DEPT_CHAR, 152};
inline constexpr ProtocolCommand NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK{DEPT_CHAR, 154};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_PARTNER_SUMMON_RNG{DEPT_CHAR, 170};
inline constexpr ProtocolCommand NC_CHAR_WEDDING_REFRESH_INFO_RNG{DEPT_CHAR, 171};
inline constexpr ProtocolCommand NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG{DEPT_CHAR, 173};
inline constexpr ProtocolCommand NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG{DEPT_CHAR, 174};
inline constexpr ProtocolCommand NC_CHAR_DEPOLYMORPH_CMD{DEPT_CHAR, 176};
inline constexpr ProtocolCommand NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG{DEPT_CHAR, 177};
inline constexpr ProtocolCommand NC_CHAR_REGNUM_VARIFICATION_ACK{DEPT_CHAR, 180};
inline constexpr ProtocolCommand NC_CHAR_ZONE_LINK_FROM_CMD{DEPT_CHAR, 184};
// Numbers above 200 still fit one byte, so the upper byte of the word stays 0x10 for this group up
// to command 255: here 4096 + 203 = 4299, or 0x10CB.
inline constexpr ProtocolCommand NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD{DEPT_CHAR, 203};
inline constexpr ProtocolCommand NC_CHAR_ZONE_QUEST_READ_CMD{DEPT_CHAR, 205};
inline constexpr ProtocolCommand NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD{DEPT_CHAR, 208};
inline constexpr ProtocolCommand NC_CHAR_FREESTAT_SET_DB_ACK{DEPT_CHAR, 210};
inline constexpr ProtocolCommand NC_CHAR_ZONE_SINGLE_OPTION_CMD{DEPT_CHAR, 211};
inline constexpr ProtocolCommand NC_CHAR_ZONE_QUEST_REPEAT_CMD{DEPT_CHAR, 214};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CARDCOLLECT_CMD{DEPT_CHAR, 227};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD{DEPT_CHAR, 230};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD{DEPT_CHAR, 233};
// From here the command needs more than 8 bits. 4096 + 258 is 4354, or 0x1102, so the upper byte
// is 0x11 and no longer 0x10. Code must split a word with CommandDepartment and CommandNumber;
// keeping only the low byte would read this command as 2.
inline constexpr ProtocolCommand NC_CHAR_SELFREVIVE_ACCEPT_CMD{DEPT_CHAR, 258};
inline constexpr ProtocolCommand NC_CHAR_SELFREVIVE_REFUSE_CMD{DEPT_CHAR, 259};
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_INFO_ZONE_CMD{DEPT_CHAR, 277};
// The even numbers between these tutorial entries are further down, in the group for the Lua
// globals: 278, 280 and 282 are the REQ names that go with 279, 281 and 283. Whoever adds a
// tutorial packet has to look in both places for a free number.
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_STEP_ACK{DEPT_CHAR, 279};
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_STEP_SAVE_ACK{DEPT_CHAR, 281};
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK{DEPT_CHAR, 283};
inline constexpr ProtocolCommand NC_CHAR_ZONE_CHAT_COLOR_CMD{DEPT_CHAR, 287};
inline constexpr ProtocolCommand NC_CHAR_SUPPORT_REWARD_CMD{DEPT_CHAR, 288};
inline constexpr ProtocolCommand NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD{DEPT_CHAR, 290};
// On and off, normal and charged, make four commands at 292, 294, 296 and 298. Each is a table key
// of its own, so a handler shared by several of them has to be stored once for each.
inline constexpr ProtocolCommand NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ{DEPT_CHAR, 292};
inline constexpr ProtocolCommand NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ{DEPT_CHAR, 294};
inline constexpr ProtocolCommand NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ{DEPT_CHAR, 296};
inline constexpr ProtocolCommand NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ{DEPT_CHAR, 298};
inline constexpr ProtocolCommand NC_CHAR_CHARGEDBUFF_ERASE_REQ{DEPT_CHAR, 302};
// 304 is the highest command number in this header. The field holds up to 1023; a larger one would
// be cut by the 0x3ff mask in MakeCommandWord, so that 1024 would silently become 0.
inline constexpr ProtocolCommand NC_CHAR_SELL_ITEM_INFO_ZONE_CMD{DEPT_CHAR, 304};

// MAP
inline constexpr ProtocolCommand NC_MAP_LOGIN_REQ{DEPT_MAP, 1};
// The name starts with NC_CHAR but the department is MAP. The word is 6 << 10 = 6144 plus 2, which
// makes 6146 or 0x1802; reading the department off the name would give 4098 instead.
inline constexpr ProtocolCommand NC_CHAR_MAPLOGIN_ACK{DEPT_MAP, 2};
inline constexpr ProtocolCommand NC_MAP_LOGINCOMPLETE_CMD{DEPT_MAP, 3};
inline constexpr ProtocolCommand NC_MAP_LOGINFAIL_ACK{DEPT_MAP, 4};
inline constexpr ProtocolCommand NC_MAP_LINKRESERVE_ACK{DEPT_MAP, 14};
// EXPBONUS and ITEMBONUS sit side by side at 16 and 17 and are two separate commands. Neighbouring
// numbers in this list are not to be taken for a question and its answer.
inline constexpr ProtocolCommand NC_MAP_EXPBONUS_RNG{DEPT_MAP, 16};
inline constexpr ProtocolCommand NC_MAP_ITEMBONUS_RNG{DEPT_MAP, 17};
inline constexpr ProtocolCommand NC_MAP_WING_SAVE_REQ{DEPT_MAP, 20};
inline constexpr ProtocolCommand NC_MAP_WING_FLY_REQ{DEPT_MAP, 22};
inline constexpr ProtocolCommand NC_MAP_TOWNPORTAL_REQ{DEPT_MAP, 26};
inline constexpr ProtocolCommand NC_MAP_TONORMALCOORD_CMD{DEPT_MAP, 28};
// The highest MAP number gives 6144 + 31 = 6175, or 0x181F.
inline constexpr ProtocolCommand NC_MAP_MULTY_LINK_SELECT_REQ{DEPT_MAP, 31};

// BRIEFINFO
inline constexpr ProtocolCommand NC_BRIEFINFO_INFORM_CMD{DEPT_BRIEFINFO, 1};

// ACT
inline constexpr ProtocolCommand NC_ACT_CHAT_REQ{DEPT_ACT, 1};
// Department 8 starts at 8192, or 0x2000. Walk is 8195 and run 8197 as REQ names; the similar
// names MOVEWALK and MOVERUN further down are other commands, 23 and 25.
inline constexpr ProtocolCommand NC_ACT_WALK_REQ{DEPT_ACT, 3};
inline constexpr ProtocolCommand NC_ACT_RUN_REQ{DEPT_ACT, 5};
inline constexpr ProtocolCommand NC_ACT_CHANGEMODE_REQ{DEPT_ACT, 8};
inline constexpr ProtocolCommand NC_ACT_NPCCLICK_CMD{DEPT_ACT, 10};
inline constexpr ProtocolCommand NC_ACT_ENDOFTRADE_CMD{DEPT_ACT, 11};
inline constexpr ProtocolCommand NC_ACT_STOP_REQ{DEPT_ACT, 18};
inline constexpr ProtocolCommand NC_ACT_MOVEWALK_CMD{DEPT_ACT, 23};
inline constexpr ProtocolCommand NC_ACT_MOVERUN_CMD{DEPT_ACT, 25};
inline constexpr ProtocolCommand NC_ACT_NPCMENUOPEN_ACK{DEPT_ACT, 29};
// Two commands share the word SHOUT: 30 here and 31 for SOMEONESHOUT. Their words differ in the
// lowest bit only, 8222 and 8223, so a wrong constant compiles without complaint.
inline constexpr ProtocolCommand NC_ACT_SHOUT_CMD{DEPT_ACT, 30};
inline constexpr ProtocolCommand NC_ACT_SOMEONESHOUT_CMD{DEPT_ACT, 31};
inline constexpr ProtocolCommand NC_ACT_EMOTICON_CMD{DEPT_ACT, 32};
inline constexpr ProtocolCommand NC_ACT_EMOTICONSTOP_CMD{DEPT_ACT, 34};
inline constexpr ProtocolCommand NC_ACT_JUMP_CMD{DEPT_ACT, 36};
inline constexpr ProtocolCommand NC_ACT_PITCHTENT_REQ{DEPT_ACT, 39};
inline constexpr ProtocolCommand NC_ACT_FOLDTENT_REQ{DEPT_ACT, 42};
inline constexpr ProtocolCommand NC_ACT_GATHERSTART_REQ{DEPT_ACT, 45};
inline constexpr ProtocolCommand NC_ACT_GATHERCANCEL_CMD{DEPT_ACT, 48};
inline constexpr ProtocolCommand NC_ACT_GATHERCOMPLETE_REQ{DEPT_ACT, 50};
// PRODUCE_CAST is 53 and its abort 57, while the gather commands run 45, 48 and 50. The distance
// between related commands varies, so none can be worked out from another.
inline constexpr ProtocolCommand NC_ACT_PRODUCE_CAST_REQ{DEPT_ACT, 53};
inline constexpr ProtocolCommand NC_ACT_PRODUCE_CASTABORT_CMD{DEPT_ACT, 57};
inline constexpr ProtocolCommand NC_ACT_RIDE_FEEDING_REQ{DEPT_ACT, 68};
inline constexpr ProtocolCommand NC_ACT_ROAR_REQ{DEPT_ACT, 75};
inline constexpr ProtocolCommand NC_ACT_WEDDING_PROPOSEREQ_REQ{DEPT_ACT, 79};
// This name ends in PROPOSEACK_ACK and its partner in PROPOSEREQ_REQ, numbered 81 and 79. The
// outer ending is what tells the two constants apart.
inline constexpr ProtocolCommand NC_ACT_WEDDING_PROPOSEACK_ACK{DEPT_ACT, 81};
inline constexpr ProtocolCommand NC_ACT_WEDDING_HALL_RESERV_REQ{DEPT_ACT, 83};
inline constexpr ProtocolCommand NC_ACT_WEDDING_COUPLE_ENTRANCE_RNG{DEPT_ACT, 85};
inline constexpr ProtocolCommand NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ{DEPT_ACT, 86};
inline constexpr ProtocolCommand NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ{DEPT_ACT, 88};
inline constexpr ProtocolCommand NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ{DEPT_ACT, 91};
inline constexpr ProtocolCommand NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ{DEPT_ACT, 92};
inline constexpr ProtocolCommand NC_ACT_WEDDING_DIVORCE_REFUSE_CMD{DEPT_ACT, 94};
inline constexpr ProtocolCommand NC_ACT_ACTIONBYITEM_REQ{DEPT_ACT, 103};
inline constexpr ProtocolCommand NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ{DEPT_ACT, 112};
// The ordered part of the ACT names ends at 115. Numbers 119, 121 and 125 of the same department
// are listed in the Lua groups at the end, so 116 is not the start of an unused range.
inline constexpr ProtocolCommand NC_ACT_NPC_MENU_CMD{DEPT_ACT, 115};

// BAT
inline constexpr ProtocolCommand NC_BAT_TARGETTING_REQ{DEPT_BAT, 1};
// Department 9 starts at 9216, or 0x2400, and this word is 9224, or 0x2408. TARGETTING is spelled
// with a double T in the constant above it, and code has to use that spelling.
inline constexpr ProtocolCommand NC_BAT_UNTARGET_REQ{DEPT_BAT, 8};
inline constexpr ProtocolCommand NC_BAT_BASHSTART_CMD{DEPT_BAT, 43};
inline constexpr ProtocolCommand NC_BAT_BASHSTOP_CMD{DEPT_BAT, 50};
inline constexpr ProtocolCommand NC_BAT_ASSIST_REQ{DEPT_BAT, 62};
inline constexpr ProtocolCommand NC_BAT_SKILLBASH_OBJ_CAST_REQ{DEPT_BAT, 64};
// The OBJ and FLD casts are two commands, 64 and 65, giving 9280 and 9281. A table entry for one
// leaves the other without a handler, while the abort at 68 has a single number for both.
inline constexpr ProtocolCommand NC_BAT_SKILLBASH_FLD_CAST_REQ{DEPT_BAT, 65};
inline constexpr ProtocolCommand NC_BAT_SKILLBASH_CASTABORT_REQ{DEPT_BAT, 68};
inline constexpr ProtocolCommand NC_BAT_ABSTATE_ERASE_REQ{DEPT_BAT, 84};

// OPTOOL
inline constexpr ProtocolCommand NC_OPTOOL_CONNECT_BRIF_REQ{DEPT_OPTOOL, 7};

// ITEM
inline constexpr ProtocolCommand NC_ITEM_BUY_REQ{DEPT_ITEM, 3};
// Department 12 starts at 12288, or 0x3000, so this is 12294. Item packets are spread over two
// departments: the NC_ITEM names use 12 and the NC_ITEMDB names use 13, each with a numbering of
// its own.
inline constexpr ProtocolCommand NC_ITEM_SELL_REQ{DEPT_ITEM, 6};
inline constexpr ProtocolCommand NC_ITEM_DROP_REQ{DEPT_ITEM, 7};
inline constexpr ProtocolCommand NC_ITEM_PICK_REQ{DEPT_ITEM, 9};
inline constexpr ProtocolCommand NC_ITEM_RELOC_REQ{DEPT_ITEM, 11};
inline constexpr ProtocolCommand NC_ITEM_SPLIT_REQ{DEPT_ITEM, 13};
inline constexpr ProtocolCommand NC_ITEM_EQUIP_REQ{DEPT_ITEM, 15};
// 16 follows EQUIP at 15 but is a second request name, not an answer to it. In words, 12303 and
// 12304 select different handlers.
inline constexpr ProtocolCommand NC_ITEM_RINGEQUIP_REQ{DEPT_ITEM, 16};
inline constexpr ProtocolCommand NC_ITEM_UNEQUIP_REQ{DEPT_ITEM, 18};
inline constexpr ProtocolCommand NC_ITEM_USE_REQ{DEPT_ITEM, 21};
inline constexpr ProtocolCommand NC_ITEM_UPGRADE_REQ{DEPT_ITEM, 23};
inline constexpr ProtocolCommand NC_ITEM_USEABORT_CMD{DEPT_ITEM, 25};
inline constexpr ProtocolCommand NC_ITEM_DEPOSIT_REQ{DEPT_ITEM, 28};
inline constexpr ProtocolCommand NC_ITEM_WITHDRAW_REQ{DEPT_ITEM, 30};
inline constexpr ProtocolCommand NC_ITEM_CHARGEDINVENOPEN_REQ{DEPT_ITEM, 32};
inline constexpr ProtocolCommand NC_ITEM_CHARGED_WITHDRAW_REQ{DEPT_ITEM, 34};
// Storage withdrawals have several constants in this group: 30 for WITHDRAW, 34 for CHARGED, 38
// for GUILD and 47 for GUILD_ACADEMY_REWARD. The number alone decides which handler runs.
inline constexpr ProtocolCommand NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ{DEPT_ITEM, 38};
inline constexpr ProtocolCommand NC_ITEM_STORAGE_PAGE_REQ{DEPT_ITEM, 40};
inline constexpr ProtocolCommand NC_ITEM_DISMANTLE_REQ{DEPT_ITEM, 42};
inline constexpr ProtocolCommand NC_ITEM_REWARDINVENOPEN_REQ{DEPT_ITEM, 44};
inline constexpr ProtocolCommand NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ{DEPT_ITEM, 47};
inline constexpr ProtocolCommand NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ{DEPT_ITEM, 49};
inline constexpr ProtocolCommand NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ{DEPT_ITEM, 51};
inline constexpr ProtocolCommand NC_ITEM_WEAPONENDURE_CHARGE_REQ{DEPT_ITEM, 53};
inline constexpr ProtocolCommand NC_ITEM_REVIVEITEMUSE_CMD{DEPT_ITEM, 57};
inline constexpr ProtocolCommand NC_ITEM_ENCHANT_ADD_GEM_REQ{DEPT_ITEM, 64};
inline constexpr ProtocolCommand NC_ITEM_ENCHANT_REMOVE_GEM_REQ{DEPT_ITEM, 66};
inline constexpr ProtocolCommand NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ{DEPT_ITEM, 68};
inline constexpr ProtocolCommand NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ{DEPT_ITEM, 72};
inline constexpr ProtocolCommand NC_ITEM_AUTO_ARRANGE_INVEN_REQ{DEPT_ITEM, 74};
inline constexpr ProtocolCommand NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD{DEPT_ITEM, 76};
inline constexpr ProtocolCommand NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD{DEPT_ITEM, 77};
inline constexpr ProtocolCommand NC_ITEM_USE_ACTIVESKILL_REQ{DEPT_ITEM, 78};
inline constexpr ProtocolCommand NC_ITEM_MINIMON_EQUIP_REQ{DEPT_ITEM, 80};
inline constexpr ProtocolCommand NC_ITEM_MOVER_UPGRADE_REQ{DEPT_ITEM, 81};
// This is one of three ACK names in the ITEM group, with 98 and 108; the other entries end in REQ
// or CMD. Each of the three stands directly above its REQ: 81 and 82, 97 and 98, 107 and 108.
inline constexpr ProtocolCommand NC_ITEM_MOVER_UPGRADE_ACK{DEPT_ITEM, 82};
inline constexpr ProtocolCommand NC_ITEM_RANDOMOPTION_CHANGE_REQ{DEPT_ITEM, 83};
// The name is written CHATC_OLOR, so a text search for CHAT_COLOR finds 4/287 and 13/182 but not
// this constant.
inline constexpr ProtocolCommand NC_ITEM_CHATC_OLOR_CHANGE_REQ{DEPT_ITEM, 85};
inline constexpr ProtocolCommand NC_ITEM_TERMEXTEND_REQ{DEPT_ITEM, 87};
inline constexpr ProtocolCommand NC_ITEM_REPURCHASE_REQ{DEPT_ITEM, 89};
inline constexpr ProtocolCommand NC_ITEM_CLASS_CHANGE_REQ{DEPT_ITEM, 94};
inline constexpr ProtocolCommand NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ{DEPT_ITEM, 97};
inline constexpr ProtocolCommand NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_ACK{DEPT_ITEM, 98};
inline constexpr ProtocolCommand NC_ITEM_SHIELDENDURE_CHARGE_REQ{DEPT_ITEM, 100};
inline constexpr ProtocolCommand NC_ITEM_MAPLINK_SCROLL_REQ{DEPT_ITEM, 103};
inline constexpr ProtocolCommand NC_ITEM_MIX_ITEM_REQ{DEPT_ITEM, 105};
inline constexpr ProtocolCommand NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ{DEPT_ITEM, 107};
inline constexpr ProtocolCommand NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK{DEPT_ITEM, 108};
inline constexpr ProtocolCommand NC_ITEM_NEW_UPGRADE_REQ{DEPT_ITEM, 109};
// The highest ITEM number gives 12288 + 111 = 12399, or 0x306F. The matching stem in the ITEMDB
// group is numbered 212, which shows that the two departments do not run in step.
inline constexpr ProtocolCommand NC_ITEM_BRACELET_UPGRADE_REQ{DEPT_ITEM, 111};

// ITEMDB
inline constexpr ProtocolCommand NC_ITEMDB_ADMINCREATESUC_ACK{DEPT_ITEMDB, 2};
// Department 13 starts at 13312, or 0x3400. Many operations in this group have one command for
// success and another for failure, here 2 and 3, and so need two entries in a dispatch table.
inline constexpr ProtocolCommand NC_ITEMDB_ADMINCREATEFAIL_ACK{DEPT_ITEMDB, 3};
inline constexpr ProtocolCommand NC_ITEMDB_BUYALLSUC_ACK{DEPT_ITEMDB, 11};
// ALL and LOT are separate commands for the same kind of operation. BUYALLSUC is 11 and this is
// 14, and the sell answers are spaced likewise at 35 and 38.
inline constexpr ProtocolCommand NC_ITEMDB_BUYLOTSUC_ACK{DEPT_ITEMDB, 14};
inline constexpr ProtocolCommand NC_ITEMDB_EQUIPSUC_ACK{DEPT_ITEMDB, 17};
inline constexpr ProtocolCommand NC_ITEMDB_EQUIPFAIL_ACK{DEPT_ITEMDB, 18};
inline constexpr ProtocolCommand NC_ITEMDB_UNEQUIPSUC_ACK{DEPT_ITEMDB, 20};
inline constexpr ProtocolCommand NC_ITEMDB_UNEQUIPFAIL_ACK{DEPT_ITEMDB, 21};
inline constexpr ProtocolCommand NC_ITEMDB_DROPALLSUC_ACK{DEPT_ITEMDB, 23};
inline constexpr ProtocolCommand NC_ITEMDB_DROPALLFAIL_ACK{DEPT_ITEMDB, 24};
inline constexpr ProtocolCommand NC_ITEMDB_DROPALLLOT_ACK{DEPT_ITEMDB, 26};
// The pairing is by number, not by identical stems: DROPALLLOT at 26 is followed by DROPLOTFAIL at
// 27. A search for DROPLOT finds only the failure.
inline constexpr ProtocolCommand NC_ITEMDB_DROPLOTFAIL_ACK{DEPT_ITEMDB, 27};
inline constexpr ProtocolCommand NC_ITEMDB_PICKALLSUC_ACK{DEPT_ITEMDB, 29};
inline constexpr ProtocolCommand NC_ITEMDB_PICKALLFAIL_ACK{DEPT_ITEMDB, 30};
inline constexpr ProtocolCommand NC_ITEMDB_PICKMERGESUC_ACK{DEPT_ITEMDB, 32};
inline constexpr ProtocolCommand NC_ITEMDB_PICKMERGEFAIL_ACK{DEPT_ITEMDB, 33};
inline constexpr ProtocolCommand NC_ITEMDB_SELLALLSUC_ACK{DEPT_ITEMDB, 35};
inline constexpr ProtocolCommand NC_ITEMDB_SELLLOTSUC_ACK{DEPT_ITEMDB, 38};
inline constexpr ProtocolCommand NC_ITEMDB_RELOCSUC_ACK{DEPT_ITEMDB, 41};
inline constexpr ProtocolCommand NC_ITEMDB_RELOCFAIL_ACK{DEPT_ITEMDB, 42};
inline constexpr ProtocolCommand NC_ITEMDB_EXCHANGESUC_ACK{DEPT_ITEMDB, 44};
inline constexpr ProtocolCommand NC_ITEMDB_EXCHANGEFAIL_ACK{DEPT_ITEMDB, 45};
inline constexpr ProtocolCommand NC_ITEMDB_MERGESUC_ACK{DEPT_ITEMDB, 47};
inline constexpr ProtocolCommand NC_ITEMDB_MERGEFAIL_ACK{DEPT_ITEMDB, 48};
inline constexpr ProtocolCommand NC_ITEMDB_SPLIT_N_MERGESUC_ACK{DEPT_ITEMDB, 50};
inline constexpr ProtocolCommand NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK{DEPT_ITEMDB, 51};
inline constexpr ProtocolCommand NC_ITEMDB_SPLITSUC_ACK{DEPT_ITEMDB, 53};
inline constexpr ProtocolCommand NC_ITEMDB_SPLITFAIL_ACK{DEPT_ITEMDB, 54};
inline constexpr ProtocolCommand NC_ITEMDB_PICKMONEYSUC_ACK{DEPT_ITEMDB, 57};
inline constexpr ProtocolCommand NC_ITEMDB_PICKMONEYFAIL_ACK{DEPT_ITEMDB, 58};
// Here the failure has the lower number, 60, and the success 61, the reverse of most pairs above.
// OPENSTORAGE does the same with 69 and 70. Use the names and do not assume that the smaller
// number means success.
inline constexpr ProtocolCommand NC_ITEMDB_ITEMTRADEFAIL_ACK{DEPT_ITEMDB, 60};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMTRADESUC_ACK{DEPT_ITEMDB, 61};
inline constexpr ProtocolCommand NC_ITEMDB_USE_ACK{DEPT_ITEMDB, 64};
inline constexpr ProtocolCommand NC_ITEMDB_SOULSTONEBUYSUC_ACK{DEPT_ITEMDB, 66};
inline constexpr ProtocolCommand NC_ITEMDB_SOULSTONEBUYFAIL_ACK{DEPT_ITEMDB, 67};
inline constexpr ProtocolCommand NC_ITEMDB_OPENSTORAGE_FAIL_ACK{DEPT_ITEMDB, 69};
inline constexpr ProtocolCommand NC_ITEMDB_OPENSTORAGE_ACK{DEPT_ITEMDB, 70};
inline constexpr ProtocolCommand NC_ITEMDB_UPGRADE_ACK{DEPT_ITEMDB, 72};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMCHANGE_ACK{DEPT_ITEMDB, 74};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMTOTALINFORM_ACK{DEPT_ITEMDB, 76};
// The REQ of this stem, 13/77, stands in the group for the Lua globals at the end of the list,
// away from its answers 78 and 79.
inline constexpr ProtocolCommand NC_ITEMDB_CREATEITEMLISTSUC_ACK{DEPT_ITEMDB, 78};
inline constexpr ProtocolCommand NC_ITEMDB_CREATEITEMLISTFAIL_ACK{DEPT_ITEMDB, 79};
inline constexpr ProtocolCommand NC_ITEMDB_GETFROMCHESTSUC_ACK{DEPT_ITEMDB, 81};
inline constexpr ProtocolCommand NC_ITEMDB_GETFROMCHESTFAIL_ACK{DEPT_ITEMDB, 82};
inline constexpr ProtocolCommand NC_ITEMDB_BOOTHTRADE_ACK{DEPT_ITEMDB, 86};
inline constexpr ProtocolCommand NC_ITEMDB_PRODUCE_ACK{DEPT_ITEMDB, 88};
inline constexpr ProtocolCommand NC_ITEMDB_DESTROY_ACK{DEPT_ITEMDB, 90};
inline constexpr ProtocolCommand NC_ITEMDB_QUESTREWARD_ACK{DEPT_ITEMDB, 92};
inline constexpr ProtocolCommand NC_ITEMDB_DEPOSIT_ACK{DEPT_ITEMDB, 96};
inline constexpr ProtocolCommand NC_ITEMDB_WITHDRAW_ACK{DEPT_ITEMDB, 98};
inline constexpr ProtocolCommand NC_ITEMDB_CHARGED_LIST_ACK{DEPT_ITEMDB, 100};
inline constexpr ProtocolCommand NC_ITEMDB_CHARGED_WITHDRAW_ACK{DEPT_ITEMDB, 102};
inline constexpr ProtocolCommand NC_ITEMDB_CREATEMUSHROOMSUC_ACK{DEPT_ITEMDB, 104};
inline constexpr ProtocolCommand NC_ITEMDB_CREATEMUSHROOMFAIL_ACK{DEPT_ITEMDB, 105};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMBREAKSUC_ACK{DEPT_ITEMDB, 107};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMBREAKFAIL_ACK{DEPT_ITEMDB, 108};
// One of two names ending in REQ within this group; the other is BUYCAPSULE at 161. The rest end
// in ACK.
inline constexpr ProtocolCommand NC_ITEMDB_CHESTITEM_REQ{DEPT_ITEMDB, 110};
// The number just below, 13/114, has no name here, but pr_FillServer stores it in the database
// table with a handler named gds_NoOperation. The same goes for 13/131, just below 132.
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_STORAGE_LIST_ACK{DEPT_ITEMDB, 115};
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK{DEPT_ITEMDB, 117};
inline constexpr ProtocolCommand NC_ITEMDB_DISMANTLE_ACK{DEPT_ITEMDB, 119};
inline constexpr ProtocolCommand NC_ITEMDB_INC_DEC_MONEYSUC_ACK{DEPT_ITEMDB, 123};
inline constexpr ProtocolCommand NC_ITEMDB_INC_DEC_MONEYFAIL_ACK{DEPT_ITEMDB, 124};
inline constexpr ProtocolCommand NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK{DEPT_ITEMDB, 126};
inline constexpr ProtocolCommand NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK{DEPT_ITEMDB, 128};
inline constexpr ProtocolCommand NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK{DEPT_ITEMDB, 129};
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK{DEPT_ITEMDB, 132};
// List, withdraw and deposit are numbered 132, 134 and 136 here. The storage without ACADEMY in
// its name has list and withdraw at 115 and 117, so the two kinds never share a word.
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK{DEPT_ITEMDB, 134};
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK{DEPT_ITEMDB, 136};
inline constexpr ProtocolCommand NC_ITEMDB_FURNITURE_ENDURE_ACK{DEPT_ITEMDB, 140};
inline constexpr ProtocolCommand NC_ITEMDB_WEAPONENDURE_CHARGE_ACK{DEPT_ITEMDB, 142};
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK{DEPT_ITEMDB, 145};
inline constexpr ProtocolCommand NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK{DEPT_ITEMDB, 148};
inline constexpr ProtocolCommand NC_ITEMDB_ENCHANT_ADD_GEM_ACK{DEPT_ITEMDB, 151};
inline constexpr ProtocolCommand NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK{DEPT_ITEMDB, 153};
inline constexpr ProtocolCommand NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK{DEPT_ITEMDB, 155};
// ENCHANT_SET_GEM_LOT closes a run of odd numbers, 151 to 157. The REQ names with the ENCHANT stem
// are in department 12 at 64, 66 and 68, and no REQ with this stem is named there.
inline constexpr ProtocolCommand NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK{DEPT_ITEMDB, 157};
inline constexpr ProtocolCommand NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK{DEPT_ITEMDB, 159};
inline constexpr ProtocolCommand NC_ITEMDB_BUYCAPSULE_REQ{DEPT_ITEMDB, 161};
inline constexpr ProtocolCommand NC_ITEMDB_CAPSULEITEM_ACK{DEPT_ITEMDB, 163};
inline constexpr ProtocolCommand NC_ITEMDB_GETFROMCAPSULE_ACK{DEPT_ITEMDB, 165};
inline constexpr ProtocolCommand NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK{DEPT_ITEMDB, 167};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMINFO_ACK{DEPT_ITEMDB, 169};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMREBUILD_ACK{DEPT_ITEMDB, 171};
inline constexpr ProtocolCommand NC_ITEMDB_MOVER_UPGRADE_ACK{DEPT_ITEMDB, 173};
inline constexpr ProtocolCommand NC_ITEMDB_MOVER_RAREMOVER_ACK{DEPT_ITEMDB, 175};
inline constexpr ProtocolCommand NC_ITEMDB_ITEMMONEY_BUY_ACK{DEPT_ITEMDB, 178};
inline constexpr ProtocolCommand NC_ITEMDB_RANDOMOPTION_CHANGE_ACK{DEPT_ITEMDB, 180};
inline constexpr ProtocolCommand NC_ITEMDB_CHAT_COLOR_CHANGE_ACK{DEPT_ITEMDB, 182};
inline constexpr ProtocolCommand NC_ITEMDB_TERMEXTEND_ACK{DEPT_ITEMDB, 184};
inline constexpr ProtocolCommand NC_ITEMDB_REPURCHASE_ALL_ACK{DEPT_ITEMDB, 186};
inline constexpr ProtocolCommand NC_ITEMDB_REPURCHASE_LOT_ACK{DEPT_ITEMDB, 188};
inline constexpr ProtocolCommand NC_ITEMDB_CLASS_CHANGE_ACK{DEPT_ITEMDB, 190};
// UES is spelled the same way in the FRIEND group, where 21/33 and 21/34 carry the same stem.
// Keeping the spelling lets one search find all three constants.
inline constexpr ProtocolCommand NC_ITEMDB_UES_FRIEND_POINT_ACK{DEPT_ITEMDB, 192};
inline constexpr ProtocolCommand NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK{DEPT_ITEMDB, 194};
inline constexpr ProtocolCommand NC_ITEMDB_SHIELDENDURE_CHARGE_ACK{DEPT_ITEMDB, 199};
inline constexpr ProtocolCommand NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK{DEPT_ITEMDB, 202};
inline constexpr ProtocolCommand NC_ITEMDB_MIX_ITEM_ACK{DEPT_ITEMDB, 204};
// The same stem exists as 12/108 in the ITEM group. Only the prefix differs in code, but the words
// are 12396 there and 13518 here, and Is() accepts just the one it was built from.
inline constexpr ProtocolCommand NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK{DEPT_ITEMDB, 206};
inline constexpr ProtocolCommand NC_ITEMDB_NEW_UPGRADE_ACK{DEPT_ITEMDB, 210};
// The highest ITEMDB number gives 13312 + 212 = 13524, or 0x34D4.
inline constexpr ProtocolCommand NC_ITEMDB_BRACELET_UPGRADE_ACK{DEPT_ITEMDB, 212};

// PARTY
inline constexpr ProtocolCommand NC_PARTY_FUNDAMENTAL_CMD{DEPT_PARTY, 1};
// Department 14 starts at 14336, or 0x3800, so this is 14344. Joining and leaving appear again as
// ZONE_JOIN at 96 and ZONE_LEAVE at 97; those are other commands, not other names for 8 and 12.
inline constexpr ProtocolCommand NC_PARTY_JOIN_CMD{DEPT_PARTY, 8};
inline constexpr ProtocolCommand NC_PARTY_LEAVE_CMD{DEPT_PARTY, 12};
inline constexpr ProtocolCommand NC_PARTY_KICKOFF_CMD{DEPT_PARTY, 22};
inline constexpr ProtocolCommand NC_PARTY_DISMISS_CMD{DEPT_PARTY, 31};
inline constexpr ProtocolCommand NC_PARTY_CHANGEMASTER_CMD{DEPT_PARTY, 42};
inline constexpr ProtocolCommand NC_PARTY_MEMBER_STATE_CMD{DEPT_PARTY, 50};
inline constexpr ProtocolCommand NC_PARTY_MEMBER_CLASS_CMD{DEPT_PARTY, 51};
inline constexpr ProtocolCommand NC_PARTY_LOGIN_CMD{DEPT_PARTY, 60};
inline constexpr ProtocolCommand NC_PARTY_LOGOUT_CMD{DEPT_PARTY, 70};
inline constexpr ProtocolCommand NC_PARTY_MEMBERINFOREQ_CMD{DEPT_PARTY, 72};
inline constexpr ProtocolCommand NC_PARTY_MEMBER_LOCATION_CMD{DEPT_PARTY, 73};
// LOGOUT is 70 and MEMBER_LOGOUT is 74. Their words, 14406 and 14410, lead to separate table
// entries.
inline constexpr ProtocolCommand NC_PARTY_MEMBER_LOGOUT_CMD{DEPT_PARTY, 74};
inline constexpr ProtocolCommand NC_PARTY_ITEM_LOOTING_ZONE_CMD{DEPT_PARTY, 77};
inline constexpr ProtocolCommand NC_PARTY_MEMBERINFORM_ACK{DEPT_PARTY, 79};
inline constexpr ProtocolCommand NC_PARTY_LOOTER_ZONE_CMD{DEPT_PARTY, 94};
inline constexpr ProtocolCommand NC_PARTY_ZONE_JOIN_CMD{DEPT_PARTY, 96};
inline constexpr ProtocolCommand NC_PARTY_ZONE_LEAVE_CMD{DEPT_PARTY, 97};

// MENU
inline constexpr ProtocolCommand NC_MENU_SERVERMENU_ACK{DEPT_MENU, 2};

// CHARSAVE
inline constexpr ProtocolCommand NC_CHARSAVE_ALL_ACK{DEPT_CHARSAVE, 2};
// Department 16 starts at 16384, or 0x4000, which makes this 16390. The prefix NC_CHARSAVE is not
// part of department 4, although it begins with the same letters as NC_CHAR.
inline constexpr ProtocolCommand NC_CHARSAVE_QUEST_DOING_ACK{DEPT_CHARSAVE, 6};
inline constexpr ProtocolCommand NC_CHARSAVE_ABSTATE_ACK{DEPT_CHARSAVE, 8};
inline constexpr ProtocolCommand NC_CHARSAVE_SKILL_ACK{DEPT_CHARSAVE, 10};
inline constexpr ProtocolCommand NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK{DEPT_CHARSAVE, 27};
inline constexpr ProtocolCommand NC_CHARSAVE_AUTO_PICK_SAVE_ACK{DEPT_CHARSAVE, 29};
inline constexpr ProtocolCommand NC_CHARSAVE_DB_UI_STATE_SAVE_ACK{DEPT_CHARSAVE, 40};

// QUEST
inline constexpr ProtocolCommand NC_QUEST_SCRIPT_CMD_ACK{DEPT_QUEST, 2};
// Department 17 starts at 17408, or 0x4400, so this is 17412, or 0x4404.
inline constexpr ProtocolCommand NC_QUEST_DB_SET_INFO_ACK{DEPT_QUEST, 4};
inline constexpr ProtocolCommand NC_QUEST_DB_CLEAR_ACK{DEPT_QUEST, 6};
inline constexpr ProtocolCommand NC_QUEST_GIVE_UP_REQ{DEPT_QUEST, 7};
// GIVE_UP has 7 for the REQ and 10 for the DB answer, while READ has 22 and 25. DONE and CLEAR
// have only their DB answer listed in this group.
inline constexpr ProtocolCommand NC_QUEST_DB_GIVE_UP_ACK{DEPT_QUEST, 10};
inline constexpr ProtocolCommand NC_QUEST_CLIENT_SCENARIO_DONE_REQ{DEPT_QUEST, 11};
inline constexpr ProtocolCommand NC_QUEST_SELECT_START_REQ{DEPT_QUEST, 15};
inline constexpr ProtocolCommand NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD{DEPT_QUEST, 17};
inline constexpr ProtocolCommand NC_QUEST_START_REQ{DEPT_QUEST, 20};
inline constexpr ProtocolCommand NC_QUEST_READ_REQ{DEPT_QUEST, 22};
inline constexpr ProtocolCommand NC_QUEST_DB_READ_ACK{DEPT_QUEST, 25};
inline constexpr ProtocolCommand NC_QUEST_DB_DONE_ACK{DEPT_QUEST, 27};
inline constexpr ProtocolCommand NC_QUEST_RESET_TIME_CMD{DEPT_QUEST, 28};
// RESET_TIME and RESET_TIME_ZONE are neighbours at 28 and 29, and both end in CMD. The words are
// 17436 and 17437.
inline constexpr ProtocolCommand NC_QUEST_RESET_TIME_ZONE_CMD{DEPT_QUEST, 29};
inline constexpr ProtocolCommand NC_QUEST_JOBDUNGEON_FIND_RNG{DEPT_QUEST, 31};

// SKILL
inline constexpr ProtocolCommand NC_SKILL_SKILLTEACHSUC_ACK{DEPT_SKILL, 2};
inline constexpr ProtocolCommand NC_SKILL_SKILLTEACHFAIL_ACK{DEPT_SKILL, 3};
// For the empower reset the failure comes first, 12 before 13, whereas SKILLTEACH has success at 2
// and failure at 3. Both orders occur within this one group.
inline constexpr ProtocolCommand NC_SKILL_EMPOW_RESET_DB_FAIL_ACK{DEPT_SKILL, 12};
inline constexpr ProtocolCommand NC_SKILL_EMPOW_RESET_DB_SUC_ACK{DEPT_SKILL, 13};
inline constexpr ProtocolCommand NC_SKILL_EMPOWALLOC_REQ{DEPT_SKILL, 17};
inline constexpr ProtocolCommand NC_SKILL_EMPOWALLOC_DB_ACK{DEPT_SKILL, 19};
inline constexpr ProtocolCommand NC_SKILL_PRODUCTFIELD_REQ{DEPT_SKILL, 34};
inline constexpr ProtocolCommand NC_SKILL_UNLEARN_REQ{DEPT_SKILL, 36};
inline constexpr ProtocolCommand NC_SKILL_ERASE_ACK{DEPT_SKILL, 38};
// The highest SKILL number gives 18 << 10 = 18432 plus 42, which makes 18474 or 0x482A.
inline constexpr ProtocolCommand NC_SKILL_REPLYREVIVE_CMD{DEPT_SKILL, 42};

// TRADE
inline constexpr ProtocolCommand NC_TRADE_PROPOSE_REQ{DEPT_TRADE, 1};
// The two answers to a proposal are commands of their own: ASKNO is 3 and PROPOSEYES is 6. In
// words that is 19459 and 19462, from the department's start at 19456.
inline constexpr ProtocolCommand NC_TRADE_PROPOSE_ASKNO_ACK{DEPT_TRADE, 3};
inline constexpr ProtocolCommand NC_TRADE_PROPOSEYES_ACK{DEPT_TRADE, 6};
inline constexpr ProtocolCommand NC_TRADE_PROPOSE_CANCEL_CMD{DEPT_TRADE, 7};
inline constexpr ProtocolCommand NC_TRADE_CANCEL_REQ{DEPT_TRADE, 10};
inline constexpr ProtocolCommand NC_TRADE_UPBOARD_REQ{DEPT_TRADE, 13};
inline constexpr ProtocolCommand NC_TRADE_DOWNBOARD_REQ{DEPT_TRADE, 17};
inline constexpr ProtocolCommand NC_TRADE_CENBOARDING_REQ{DEPT_TRADE, 21};
inline constexpr ProtocolCommand NC_TRADE_BOARDLOCK_REQ{DEPT_TRADE, 25};
// The numbers climb in uneven steps from 10 through 13, 17, 21 and 25 to 31, so a new trade
// command needs its number from the protocol and not from a pattern.
inline constexpr ProtocolCommand NC_TRADE_DECIDE_REQ{DEPT_TRADE, 31};

// SOULSTONE
inline constexpr ProtocolCommand NC_SOULSTONE_HP_BUY_REQ{DEPT_SOULSTONE, 1};
// HP and SP have separate commands: 1 and 2 for buying, 7 and 9 for using. Department 20 starts at
// 20480, so this word is 20482, or 0x5002.
inline constexpr ProtocolCommand NC_SOULSTONE_SP_BUY_REQ{DEPT_SOULSTONE, 2};
inline constexpr ProtocolCommand NC_SOULSTONE_HP_USE_REQ{DEPT_SOULSTONE, 7};
inline constexpr ProtocolCommand NC_SOULSTONE_SP_USE_REQ{DEPT_SOULSTONE, 9};

// FRIEND
inline constexpr ProtocolCommand NC_FRIEND_UES_FRIEND_POINT_REQ{DEPT_FRIEND, 33};
// The word is 21 << 10 = 21504 plus 34, which makes 21538 or 0x5422.
inline constexpr ProtocolCommand NC_FRIEND_UES_FRIEND_POINT_ACK{DEPT_FRIEND, 34};

// KQ
inline constexpr ProtocolCommand NC_KQ_W2Z_MAKE_CMD{DEPT_KQ, 13};
// Department 22 starts at 22528, or 0x5800. Make, start and destroy take 13, 15 and 17; the next
// two numbers, 18 and 19, are named in the group for the Lua globals.
inline constexpr ProtocolCommand NC_KQ_W2Z_START_CMD{DEPT_KQ, 15};
inline constexpr ProtocolCommand NC_KQ_W2Z_DESTROY_CMD{DEPT_KQ, 17};
inline constexpr ProtocolCommand NC_KQ_REWARDSUC_ACK{DEPT_KQ, 22};
inline constexpr ProtocolCommand NC_KQ_REWARDFAIL_ACK{DEPT_KQ, 23};
inline constexpr ProtocolCommand NC_KQ_ENTRYRESPONCE_ACK{DEPT_KQ, 26};
// Number 51 ends the ordered KQ names, but 54 is also in use and is the last constant of this
// header.
inline constexpr ProtocolCommand NC_KQ_LINK_TO_FORCE_BY_BAN_CMD{DEPT_KQ, 51};

// WT
inline constexpr ProtocolCommand NC_WT_LICENSE_REQ{DEPT_WT, 1};
// SET is 6 and CLR is 8 for the licence answers, so each needs its own entry. The word is 23552 +
// 6 = 23558, or 0x5C06.
inline constexpr ProtocolCommand NC_WT_LICENSE_SET_ACK{DEPT_WT, 6};
inline constexpr ProtocolCommand NC_WT_LICENSE_CLR_ACK{DEPT_WT, 8};
inline constexpr ProtocolCommand NC_WT_MOB_KILLCOUNT_SET_ACK{DEPT_WT, 10};
inline constexpr ProtocolCommand NC_WT_TITLE_SET_ACK{DEPT_WT, 12};

// CT
inline constexpr ProtocolCommand NC_CT_SET_CURRENT_REQ{DEPT_CT, 1};
// Department 24 starts at 24576, so this is 24582. The neighbours 5 and 9 are also taken; they are
// listed with the packets the Lua globals send.
inline constexpr ProtocolCommand NC_CT_CHARTTING_CMD{DEPT_CT, 6};
inline constexpr ProtocolCommand NC_CT_ADD_FRIEND_CMD{DEPT_CT, 7};

// ANNOUNCE
inline constexpr ProtocolCommand NC_ANNOUNCE_Z2W_CMD{DEPT_ANNOUNCE, 1};

// BOOTH
inline constexpr ProtocolCommand NC_BOOTH_OPEN_REQ{DEPT_BOOTH, 1};
// Department 26 starts at 26624, or 0x6800. The numbers rise by three from 1 to 19, but the last
// step, from 19 to 21, is two, so the spacing is no rule to build on.
inline constexpr ProtocolCommand NC_BOOTH_CLOSE_CMD{DEPT_BOOTH, 4};
inline constexpr ProtocolCommand NC_BOOTH_ENTRY_REQ{DEPT_BOOTH, 7};
inline constexpr ProtocolCommand NC_BOOTH_REFRESH_REQ{DEPT_BOOTH, 10};
inline constexpr ProtocolCommand NC_BOOTH_ITEMTRADE_REQ{DEPT_BOOTH, 13};
inline constexpr ProtocolCommand NC_BOOTH_INTERIORSTART_REQ{DEPT_BOOTH, 16};
inline constexpr ProtocolCommand NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ{DEPT_BOOTH, 19};
inline constexpr ProtocolCommand NC_BOOTH_SEARCH_BOOTH_POSITION_REQ{DEPT_BOOTH, 21};

// SCENARIO
inline constexpr ProtocolCommand NC_SCENARIO_AREAENTRY_ACK{DEPT_SCENARIO, 6};
// Only two SCENARIO names stand here. Nine more are in the two Lua message and screen groups
// below, from 4 to 27, so check those before taking a number in this department.
inline constexpr ProtocolCommand NC_SCENARIO_AREALEAVE_ACK{DEPT_SCENARIO, 8};

// GUILD
inline constexpr ProtocolCommand NC_GUILD_ZONE_WAR_START_CMD{DEPT_GUILD, 67};
// War start and end are 67 and 68, in words 29763 and 29764. Department 29 starts at 29696, or
// 0x7400.
inline constexpr ProtocolCommand NC_GUILD_ZONE_WAR_END_CMD{DEPT_GUILD, 68};
inline constexpr ProtocolCommand NC_GUILD_ZONE_LIST_REQ{DEPT_GUILD, 70};
inline constexpr ProtocolCommand NC_GUILD_ZONE_LIST_ACK{DEPT_GUILD, 71};
inline constexpr ProtocolCommand NC_GUILD_ZONE_MAKE_CMD{DEPT_GUILD, 72};
inline constexpr ProtocolCommand NC_GUILD_ZONE_DELETE_CMD{DEPT_GUILD, 73};
// These ZONE names for joining and leaving have counterparts in department 38 at 118 and 119. The
// two sets differ in the department bits as well as in the number.
inline constexpr ProtocolCommand NC_GUILD_ZONE_MEMBER_JOIN_CMD{DEPT_GUILD, 74};
inline constexpr ProtocolCommand NC_GUILD_ZONE_MEMBER_LEAVE_CMD{DEPT_GUILD, 75};
inline constexpr ProtocolCommand NC_GUILD_GUILDWARCONFIRM_ACK{DEPT_GUILD, 121};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_START_CMD{DEPT_GUILD, 129};
inline constexpr ProtocolCommand NC_GUILD_STORAGEOPEN_REQ{DEPT_GUILD, 145};
inline constexpr ProtocolCommand NC_GUILD_STORAGEWITHDRAW_RNG{DEPT_GUILD, 147};
inline constexpr ProtocolCommand NC_GUILD_GUILDWARSTATUS_ACK{DEPT_GUILD, 150};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ{DEPT_GUILD, 156};
inline constexpr ProtocolCommand NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK{DEPT_GUILD, 159};
inline constexpr ProtocolCommand NC_GUILD_RENAME_REQ{DEPT_GUILD, 172};
// RENAME and RETYPE are both spaced by four: 172 and 176, then 180 and 184. The numbers between
// them have no constant here.
inline constexpr ProtocolCommand NC_GUILD_WORLD_RENAME_ACK{DEPT_GUILD, 176};
inline constexpr ProtocolCommand NC_GUILD_RETYPE_REQ{DEPT_GUILD, 180};
inline constexpr ProtocolCommand NC_GUILD_WORLD_RETYPE_ACK{DEPT_GUILD, 184};
inline constexpr ProtocolCommand NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD{DEPT_GUILD, 193};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK{DEPT_GUILD, 199};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ{DEPT_GUILD, 215};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK{DEPT_GUILD, 218};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_OBSERVER_OUT_REQ{DEPT_GUILD, 219};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ{DEPT_GUILD, 227};
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK{DEPT_GUILD, 230};
// The highest GUILD number gives 29696 + 244 = 29940, or 0x74F4. One more GUILD command, 224, is
// listed with the Lua message globals.
inline constexpr ProtocolCommand NC_GUILD_TOURNAMENT_GOLD_REFUND_ZONE_CMD{DEPT_GUILD, 244};

// ZONE
inline constexpr ProtocolCommand NC_ZONE_PRISON_END_CMD{DEPT_ZONE, 18};
// Department 31 is the last whose words leave the top bit clear: 31744 + 19 = 31763, or 0x7C13.
inline constexpr ProtocolCommand NC_ZONE_PRISON_GO_REQ{DEPT_ZONE, 19};

// MINIHOUSE
inline constexpr ProtocolCommand NC_MINIHOUSE_ACTIV_REQ{DEPT_MINIHOUSE, 1};
// From department 32 up a word has its top bit set. This one is 35840 + 3 = 35843, or 0x8C03, and
// would read as -29693 in a signed 16-bit variable, so words must stay in uint16_t.
inline constexpr ProtocolCommand NC_MINIHOUSE_BUILDING_REQ{DEPT_MINIHOUSE, 3};
inline constexpr ProtocolCommand NC_MINIHOUSE_LOGINCOMPLETE_REQ{DEPT_MINIHOUSE, 10};
inline constexpr ProtocolCommand NC_MINIHOUSE_VISITREADY_REQ{DEPT_MINIHOUSE, 14};
inline constexpr ProtocolCommand NC_MINIHOUSE_VISIT_REQ{DEPT_MINIHOUSE, 16};
// This is the only constant here without an ending such as REQ, ACK, CMD or RNG, so a search by
// ending passes over it.
inline constexpr ProtocolCommand NC_MINIHOUSE_KICKOUT{DEPT_MINIHOUSE, 18};
inline constexpr ProtocolCommand NC_MINIHOUSE_EXIT_REQ{DEPT_MINIHOUSE, 24};
inline constexpr ProtocolCommand NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ{DEPT_MINIHOUSE, 29};
inline constexpr ProtocolCommand NC_MINIHOUSE_REARRANGE_REQ{DEPT_MINIHOUSE, 31};
inline constexpr ProtocolCommand NC_MINIHOUSE_CREATE_FURNITURE_REQ{DEPT_MINIHOUSE, 34};
inline constexpr ProtocolCommand NC_MINIHOUSE_DELETE_FURNITURE_REQ{DEPT_MINIHOUSE, 37};
inline constexpr ProtocolCommand NC_MINIHOUSE_MODIFY_PASSWORD_REQ{DEPT_MINIHOUSE, 43};
inline constexpr ProtocolCommand NC_MINIHOUSE_MODIFY_TITLE_REQ{DEPT_MINIHOUSE, 46};
inline constexpr ProtocolCommand NC_MINIHOUSE_CHAR_ACTION_REQ{DEPT_MINIHOUSE, 61};
inline constexpr ProtocolCommand NC_MINIHOUSE_FURNITURE_EFFECT_REQ{DEPT_MINIHOUSE, 64};
inline constexpr ProtocolCommand NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ{DEPT_MINIHOUSE, 67};
inline constexpr ProtocolCommand NC_MINIHOUSE_MODIFY_NOTIFY_REQ{DEPT_MINIHOUSE, 72};
inline constexpr ProtocolCommand NC_MINIHOUSE_PORTAL_OPEN_REQ{DEPT_MINIHOUSE, 80};
inline constexpr ProtocolCommand NC_MINIHOUSE_PORTAL_CLOSE_REQ{DEPT_MINIHOUSE, 83};
inline constexpr ProtocolCommand NC_MINIHOUSE_PORTAL_EFFECT_REQ{DEPT_MINIHOUSE, 86};
inline constexpr ProtocolCommand NC_MINIHOUSE_PORTAL_LIST_ACK{DEPT_MINIHOUSE, 90};
inline constexpr ProtocolCommand NC_MINIHOUSE_VISITOR_COUNT_ACK{DEPT_MINIHOUSE, 92};
// The four ACK names of this group are together at 90, 92, 94 and 96. The entries before and after
// them end in REQ, apart from KICKOUT.
inline constexpr ProtocolCommand NC_MINIHOUSE_PORTAL_ADD_ACK{DEPT_MINIHOUSE, 94};
inline constexpr ProtocolCommand NC_MINIHOUSE_PORTAL_DEL_ACK{DEPT_MINIHOUSE, 96};
inline constexpr ProtocolCommand NC_MINIHOUSE_FURNITURE_EMOTION_REQ{DEPT_MINIHOUSE, 98};
inline constexpr ProtocolCommand NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ{DEPT_MINIHOUSE, 101};

// CHARGED
inline constexpr ProtocolCommand NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK{DEPT_CHARGED, 7};
// The pairs are interleaved: STAT has success at 7 and failure at 9, and SKILLEMPOW has 8 and 10.
// The number after a success therefore belongs to the other operation or its failure, not to the
// same one.
inline constexpr ProtocolCommand NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK{DEPT_CHARGED, 8};
inline constexpr ProtocolCommand NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK{DEPT_CHARGED, 9};
inline constexpr ProtocolCommand NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK{DEPT_CHARGED, 10};

// HOLY_PROMISE
inline constexpr ProtocolCommand NC_HOLY_PROMISE_MYUPPER_ACK{DEPT_HOLY_PROMISE, 50};
// Department 37 starts at 37888, or 0x9400, so this is 37942, or 0x9436.
inline constexpr ProtocolCommand NC_HOLY_PROMISE_CENTRANSFER_RNG{DEPT_HOLY_PROMISE, 54};
inline constexpr ProtocolCommand NC_HOLY_PROMISE_GET_CEN_REWARD_REQ{DEPT_HOLY_PROMISE, 60};
// Both reward exchanges are spaced by three, 60 and 63 here, then 64 and 67 for the withdrawal.
inline constexpr ProtocolCommand NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK{DEPT_HOLY_PROMISE, 63};
inline constexpr ProtocolCommand NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ{DEPT_HOLY_PROMISE, 64};
inline constexpr ProtocolCommand NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK{DEPT_HOLY_PROMISE, 67};

// GUILD_ACADEMY
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK{DEPT_GUILD_ACADEMY, 108};
// The prefix begins like the GUILD names, but the department is 38, not 29. The word is 38912 +
// 109 = 39021, and 39021 >> 10 gives 38 again.
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ{DEPT_GUILD_ACADEMY, 109};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD{DEPT_GUILD_ACADEMY, 111};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK{DEPT_GUILD_ACADEMY, 113};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG{DEPT_GUILD_ACADEMY, 114};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG{DEPT_GUILD_ACADEMY, 116};
// The ZONE names fill 118 to 123 without a gap, so another one cannot be inserted among them.
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_ZONE_MEMBER_JOIN_CMD{DEPT_GUILD_ACADEMY, 118};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD{DEPT_GUILD_ACADEMY, 119};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_ZONE_MASTER_TELEPORT_CMD{DEPT_GUILD_ACADEMY, 120};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_ZONE_MEMBER_GUILD_JOIN_CMD{DEPT_GUILD_ACADEMY, 121};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD{DEPT_GUILD_ACADEMY, 122};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD{DEPT_GUILD_ACADEMY, 123};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG{DEPT_GUILD_ACADEMY, 132};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG{DEPT_GUILD_ACADEMY, 133};
// REWARDSTORAGE is one word here, while the other names of this group write REWARD_STORAGE. A
// search for the longer spelling misses this constant.
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD{DEPT_GUILD_ACADEMY, 134};

// INSTANCE_DUNGEON
inline constexpr ProtocolCommand NC_INSTANCE_DUNGEON_FIND_RNG{DEPT_INSTANCE_DUNGEON, 4};
inline constexpr ProtocolCommand NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK{DEPT_INSTANCE_DUNGEON, 9};
// For both the check and the join, the ECHO_REQ comes one above the ACK: 9 and 10, then 15 and 16.
// The words here are 41993 and 41994.
inline constexpr ProtocolCommand NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ{DEPT_INSTANCE_DUNGEON, 10};
inline constexpr ProtocolCommand NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK{DEPT_INSTANCE_DUNGEON, 13};
inline constexpr ProtocolCommand NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK{DEPT_INSTANCE_DUNGEON, 15};
inline constexpr ProtocolCommand NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ{DEPT_INSTANCE_DUNGEON, 16};

// DICE_TAISAI
inline constexpr ProtocolCommand NC_DICE_TAISAI_GAME_JOIN_REQ{DEPT_DICE_TAISAI, 1};
// The GAMBLE department has its own DICE_TAISAI names. Leaving is 43/5 here, word 44037, and
// 47/104 there, word 48232; an entry for one does not cover the other.
inline constexpr ProtocolCommand NC_DICE_TAISAI_GAME_LEAVE_REQ{DEPT_DICE_TAISAI, 5};
inline constexpr ProtocolCommand NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ{DEPT_DICE_TAISAI, 11};
inline constexpr ProtocolCommand NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK{DEPT_DICE_TAISAI, 13};
inline constexpr ProtocolCommand NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ{DEPT_DICE_TAISAI, 15};
inline constexpr ProtocolCommand NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK{DEPT_DICE_TAISAI, 17};
inline constexpr ProtocolCommand NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ{DEPT_DICE_TAISAI, 19};
inline constexpr ProtocolCommand NC_DICE_TAISAI_RANK_REQ{DEPT_DICE_TAISAI, 22};
inline constexpr ProtocolCommand NC_DICE_TAISAI_DB_RANK_ACK{DEPT_DICE_TAISAI, 24};
inline constexpr ProtocolCommand NC_DICE_TAISAI_BETTING_REQ{DEPT_DICE_TAISAI, 26};
inline constexpr ProtocolCommand NC_DICE_TAISAI_BETTING_CANCEL_REQ{DEPT_DICE_TAISAI, 29};
// The same ending, DB_DICE_ROLL_RESULT_ACK, occurs as 47/121. The prefix NC_DICE or NC_GAMBLE_DICE
// is what selects the right one.
inline constexpr ProtocolCommand NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK{DEPT_DICE_TAISAI, 36};
inline constexpr ProtocolCommand NC_DICE_TAISAI_LARGE_AMOUNT_REQ{DEPT_DICE_TAISAI, 40};
inline constexpr ProtocolCommand NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK{DEPT_DICE_TAISAI, 45};

// RAID
inline constexpr ProtocolCommand NC_RAID_ZONE_MAKE_CMD{DEPT_RAID, 4};
inline constexpr ProtocolCommand NC_RAID_ZONE_DISMISS_CMD{DEPT_RAID, 7};
inline constexpr ProtocolCommand NC_RAID_ZONE_LOOTING_TYPE_CMD{DEPT_RAID, 11};
inline constexpr ProtocolCommand NC_RAID_ZONE_MEMBER_JOIN_CMD{DEPT_RAID, 19};
inline constexpr ProtocolCommand NC_RAID_ZONE_LEAVE_CMD{DEPT_RAID, 23};
inline constexpr ProtocolCommand NC_RAID_ZONE_VANISH_CMD{DEPT_RAID, 28};
// Between 28 and this 33, the pairs 44/29 and 44/31 have no name, but pr_FillServer stores both in
// the world manager table with a handler named wms_NoOperation.
inline constexpr ProtocolCommand NC_RAID_MEMBER_LOGOUT_CMD{DEPT_RAID, 33};
inline constexpr ProtocolCommand NC_RAID_MEMBER_STATE_CMD{DEPT_RAID, 34};
inline constexpr ProtocolCommand NC_RAID_MEMBER_DATA_CMD{DEPT_RAID, 35};
inline constexpr ProtocolCommand NC_RAID_MEMBER_LOCATION_CMD{DEPT_RAID, 38};
inline constexpr ProtocolCommand NC_RAID_ZONE_SLOT_MOVE_CMD{DEPT_RAID, 42};
// The leader and looter settings are five apart: 47, 52, 57 and 62. Setting and deleting a sub
// leader are two commands, so each needs its own entry.
inline constexpr ProtocolCommand NC_RAID_ZONE_SET_LEADER_CMD{DEPT_RAID, 47};
inline constexpr ProtocolCommand NC_RAID_ZONE_SET_SUB_LEADER_CMD{DEPT_RAID, 52};
inline constexpr ProtocolCommand NC_RAID_ZONE_DEL_SUB_LEADER_CMD{DEPT_RAID, 57};
inline constexpr ProtocolCommand NC_RAID_ZONE_SET_LOOTER_CMD{DEPT_RAID, 62};

// USER_CONNECTION
inline constexpr ProtocolCommand NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD{DEPT_USER_CONNECTION, 15};
// Department 45 starts at 46080, or 0xB400, so this is 46096. The DB answer to the same stem is
// 18, not the next number.
inline constexpr ProtocolCommand NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ{DEPT_USER_CONNECTION, 16};
inline constexpr ProtocolCommand NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK{DEPT_USER_CONNECTION, 18};

// GAMBLE
inline constexpr ProtocolCommand NC_GAMBLE_ZONE_PREVMAPNAME_CMD{DEPT_GAMBLE, 1};
// The GAMBLE numbers lie in three separate ranges: 1 to 26, 100 to 121 for DICE_TAISAI and 200 to
// 219 for SLOTMACHINE. Department 47 starts at 48128, or 0xBC00.
inline constexpr ProtocolCommand NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ{DEPT_GAMBLE, 2};
inline constexpr ProtocolCommand NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ{DEPT_GAMBLE, 9};
inline constexpr ProtocolCommand NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK{DEPT_GAMBLE, 11};
inline constexpr ProtocolCommand NC_GAMBLE_COIN_USE_VIPCARD_REQ{DEPT_GAMBLE, 13};
inline constexpr ProtocolCommand NC_GAMBLE_COIN_BUY_REQ{DEPT_GAMBLE, 15};
inline constexpr ProtocolCommand NC_GAMBLE_COIN_DB_BUY_ACK{DEPT_GAMBLE, 18};
inline constexpr ProtocolCommand NC_GAMBLE_COIN_SELL_REQ{DEPT_GAMBLE, 19};
inline constexpr ProtocolCommand NC_GAMBLE_COIN_DB_SELL_ACK{DEPT_GAMBLE, 22};
inline constexpr ProtocolCommand NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ{DEPT_GAMBLE, 23};
inline constexpr ProtocolCommand NC_GAMBLE_COIN_DB_USE_COINITEM_ACK{DEPT_GAMBLE, 26};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ{DEPT_GAMBLE, 100};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ{DEPT_GAMBLE, 104};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ{DEPT_GAMBLE, 107};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK{DEPT_GAMBLE, 109};
// ALL_RANK and CURR_RANK have separate numbers, 107 and 111. Only ALL_RANK has a DB answer named
// in this list, at 109.
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ{DEPT_GAMBLE, 111};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_BETTING_REQ{DEPT_GAMBLE, 113};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ{DEPT_GAMBLE, 116};
inline constexpr ProtocolCommand NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK{DEPT_GAMBLE, 121};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ{DEPT_GAMBLE, 200};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ{DEPT_GAMBLE, 202};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_START_REQ{DEPT_GAMBLE, 204};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ{DEPT_GAMBLE, 206};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ{DEPT_GAMBLE, 208};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK{DEPT_GAMBLE, 212};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK{DEPT_GAMBLE, 214};
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ{DEPT_GAMBLE, 217};
// The highest GAMBLE number gives 48128 + 219 = 48347, or 0xBCDB.
inline constexpr ProtocolCommand NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ{DEPT_GAMBLE, 219};

// COLLECT
inline constexpr ProtocolCommand NC_COLLECT_PEEPING_REQ{DEPT_COLLECT, 1};
inline constexpr ProtocolCommand NC_COLLECT_PEEPING_DB_COLLECT_ACK{DEPT_COLLECT, 3};
// PEEPING has one REQ at 1 and two DB answers, 3 and this one, in words 50179 and 50180. Each
// needs its own entry.
inline constexpr ProtocolCommand NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK{DEPT_COLLECT, 4};
inline constexpr ProtocolCommand NC_COLLECT_CARDREGIST_REQ{DEPT_COLLECT, 8};
inline constexpr ProtocolCommand NC_COLLECT_REGIST_ACK{DEPT_COLLECT, 10};
inline constexpr ProtocolCommand NC_COLLECT_BOOKMARK_REGIST_REQ{DEPT_COLLECT, 12};
inline constexpr ProtocolCommand NC_COLLECT_BOOKMARK_REGIST_DB_ACK{DEPT_COLLECT, 14};
inline constexpr ProtocolCommand NC_COLLECT_REWARD_REQ{DEPT_COLLECT, 16};
// REWARD_REQ is 16 and REWARD_DB_REQ is 18. Both end in REQ, so the DB part of the name is what
// tells them apart.
inline constexpr ProtocolCommand NC_COLLECT_REWARD_DB_REQ{DEPT_COLLECT, 18};

// MOVER
inline constexpr ProtocolCommand NC_MOVER_RIDE_ON_REQ{DEPT_MOVER, 1};
// Riding on and off are 1 and 5 in department 51, which starts at 52224. The mover upgrade packets
// are not here but in departments 12 and 13.
inline constexpr ProtocolCommand NC_MOVER_RIDE_OFF_REQ{DEPT_MOVER, 5};
inline constexpr ProtocolCommand NC_MOVER_LINKDATA_ZONE_CMD{DEPT_MOVER, 12};

// EVENT
inline constexpr ProtocolCommand NC_EVENT_ADD_UPDATE_EVENT_CMD{DEPT_EVENT, 11};
// The word is 52 << 10 = 53248 plus 12, which makes 53260 or 0xD00C.
inline constexpr ProtocolCommand NC_EVENT_DEL_EVENT_CMD{DEPT_EVENT, 12};

// PET
inline constexpr ProtocolCommand NC_PET_SET_NAME_DB_ACK{DEPT_PET, 4};
// 53 is the highest department in use; the 6-bit field would hold up to 63. The word is 54272 + 6
// = 54278, or 0xD406.
inline constexpr ProtocolCommand NC_PET_ASK_NEW_NAME_ACK{DEPT_PET, 6};
inline constexpr ProtocolCommand NC_PET_SET_NAME_REQ{DEPT_PET, 7};
inline constexpr ProtocolCommand NC_PET_SET_NAME_CANCEL_REQ{DEPT_PET, 9};
inline constexpr ProtocolCommand NC_PET_LOAD_INFO_DB_ACK{DEPT_PET, 12};
inline constexpr ProtocolCommand NC_PET_CREATE_DB_ACK{DEPT_PET, 14};
inline constexpr ProtocolCommand NC_PET_LINK_RESUMMON_CMD{DEPT_PET, 18};

// What the Lua globals send (rewards, titles, parties, tutorial)
inline constexpr ProtocolCommand NC_ITEMDB_CREATEITEMLIST_REQ{DEPT_ITEMDB, 77};
// From here on the constants are grouped by what sends them, so departments repeat and numbers no
// longer rise throughout. This one, 4/278, falls between 277 and 279 of the CHAR group.
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_STEP_REQ{DEPT_CHAR, 278};
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_STEP_SAVE_REQ{DEPT_CHAR, 280};
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_FREESTAT_INIT_REQ{DEPT_CHAR, 282};
// STEP_SAVE appears here with two endings, REQ at 280 and CMD at 284, and with ACK at 281 in the
// CHAR group. Three words, 4376, 4380 and 4377, share one stem.
inline constexpr ProtocolCommand NC_CHAR_TUTORIAL_STEP_SAVE_CMD{DEPT_CHAR, 284};
inline constexpr ProtocolCommand NC_CT_ADD_TITLE_CMD{DEPT_CT, 9};
// Listed after 9 although its number is 5; the CT names within this group are not sorted.
inline constexpr ProtocolCommand NC_CT_DB_SET_CMD{DEPT_CT, 5};
inline constexpr ProtocolCommand NC_KQ_SUCCESS_CMD{DEPT_KQ, 18};
// Success and failure are separate commands, 18 and 19, which follow directly on the 17 of the KQ
// group above.
inline constexpr ProtocolCommand NC_KQ_FAIL_CMD{DEPT_KQ, 19};

// What the Lua message globals send
inline constexpr ProtocolCommand NC_SCENARIO_REDWARNING_CMD{DEPT_SCENARIO, 4};
inline constexpr ProtocolCommand NC_SCENARIO_MOBDIALOG_CMD{DEPT_SCENARIO, 12};
inline constexpr ProtocolCommand NC_SCENARIO_NPCCHAT_CMD{DEPT_SCENARIO, 17};
inline constexpr ProtocolCommand NC_SCENARIO_MESSAGE_CMD{DEPT_SCENARIO, 18};
inline constexpr ProtocolCommand NC_SCENARIO_SCRIPTMESSAGE_CMD{DEPT_SCENARIO, 21};
// MOBDIALOG is 12 and MOBDIALOG_FILENAME is 25, in words 27660 and 27673. The longer name is a
// command of its own and not a variant of the first.
inline constexpr ProtocolCommand NC_SCENARIO_MOBDIALOG_FILENAME_CMD{DEPT_SCENARIO, 25};
inline constexpr ProtocolCommand NC_SCENARIO_SYSTEMMESSAGE_CMD{DEPT_SCENARIO, 27};
inline constexpr ProtocolCommand NC_ACT_SCRIPTMSG_CMD{DEPT_ACT, 121};
// The script message has two commands in department 8, 121 and 125, in words 8313 and 8317.
inline constexpr ProtocolCommand NC_ACT_SCRIPTMSG_WORLD_CMD{DEPT_ACT, 125};
inline constexpr ProtocolCommand NC_GUILD_BATTLESTART_MSG_CMD{DEPT_GUILD, 224};

// What the Lua screen and score globals send
inline constexpr ProtocolCommand NC_SCENARIO_TIMER_CMD{DEPT_SCENARIO, 22};
// 22 and 23 lie between the 21 and 25 of the message group above, so both groups have to be read
// to see which SCENARIO numbers are taken.
inline constexpr ProtocolCommand NC_SCENARIO_MAPMARK_CMD{DEPT_SCENARIO, 23};
inline constexpr ProtocolCommand NC_ACT_EFFECTMSG_CMD{DEPT_ACT, 119};
// The last constant is 22 << 10 = 22528 plus 54, which makes 22582 or 0x5836.
inline constexpr ProtocolCommand NC_KQ_SCOREINFO_CMD{DEPT_KQ, 54};

} // namespace proto
