/*
 * Declares the packet entry points for item work, split into three stateless structs by sender:
 * database, client and world manager. Picking up an item shows the path. The client's request is
 * checked, the change is stored under a lock index and a request goes to the database; the
 * matching database answer later applies or frees that lock. The structs hold no data, so whatever
 * must survive between request and answer lives elsewhere, for picks in the player's lock list and
 * in the queues and holds of ItemPickup. A handler can only be reached through its table once
 * ItemPackets_Register has stored it there.
 */
#pragma once
// The received packets the item subsystem answers: one named handler per
// packet, stored in its dispatch table by ItemPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// The struct serves as a name scope: the members are static and share one signature, so they can
// be stored as plain function pointers of a single type. The session is the database link, not a
// player, so a handler has to find the player from the packet. The pick answers read his handle at
// offset 2 and his character number at offset 4, and do nothing when no such player is found.
struct ItemGameDBPackets {
    static void gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ADMINCREATESUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_BUYALLSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_BUYFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_BUYLOTSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_EQUIPSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_EQUIPFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_UNEQUIPSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_UNEQUIPFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DROPALLSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DROPALLFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DROPALLLOT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DROPLOTFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The answer carries no lock index, so ItemPickup::Success takes the player's oldest pick
    // whose lock is still in use; answers must therefore be handled in the order of their
    // requests. It applies the lock to the inventory first, then removes the ground item, and only
    // if handle and registration number both still match, so another item under a reused handle
    // stays. After that the hold is released, players nearby are told, the picker gets his result
    // and the map's script is notified.
    static void gds_NC_ITEMDB_PICKALLSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Expects a length of 10, two bytes more than the success answer, because the error code at
    // offset 8 is passed on to the client. The lock is freed without being applied and the hold on
    // the ground item is released before the result goes out, so the item can be picked again.
    static void gds_NC_ITEMDB_PICKALLFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Runs the same code as PICKALLSUC. The kind remembered with the waiting pick, not the
    // packet's name, decides what happens to the ground item. The merged stack was already
    // computed and stored under the lock when the request was sent, so the answer needs no item
    // data.
    static void gds_NC_ITEMDB_PICKMERGESUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_PICKMERGEFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SELLALLSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SELLFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SELLLOTSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RELOCSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RELOCFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_EXCHANGESUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_EXCHANGEFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MERGESUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MERGEFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SPLITSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SPLITFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Takes only this player's share off the ground money, which leaves the field when nothing is
    // left. Example: 10 split among 3 members gives shares of 4, 3 and 3; after the first answer 6
    // remain, and the item goes with the third.
    static void gds_NC_ITEMDB_PICKMONEYSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Marks the player as refused in the split and offers his share to the next member who can
    // take it. This has to happen before his hold is released, because releasing the last hold
    // also deletes the split and its member list. With no taker the money stays on the ground.
    static void gds_NC_ITEMDB_PICKMONEYFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMTRADESUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DESTROY_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_QUESTREWARD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DEPOSIT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_WITHDRAW_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMBREAKSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_INC_DEC_MONEYSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_INC_DEC_MONEYFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_BUYCAPSULE_REQ(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMINFO_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMREBUILD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_REPURCHASE_ALL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_REPURCHASE_LOT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Shares its packet name with a handler in ItemClientPackets. The parameters differ, so each
    // sender needs its own function and table entry.
    static void gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(GameDBSession& session, NETCOMMAND* packet, int n);
};

// These handlers receive the player directly, so unlike the database handlers they need no lookup.
// The additional uint16_t makes their function type different, and neither kind can be stored in
// the other's table.
struct ItemClientPackets {
    static void sp_Packet_4_188(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_BUY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_SELL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_DROP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // The packet holds just the ground item's handle at offset 2. ItemPickup refuses the request
    // while the player's lock list is busy or an earlier pick waits. The mode is tested as a bit
    // of 0x46: mode 2 gives 0x46 >> 2 = 0x11, lowest bit set, accepted; mode 3 gives 8, refused.
    // The raid is looked at before the party, so a raid's loot setting wins. Raid money is split
    // under every valid loot type, while party money of type 0 goes to the picker alone.
    static void sp_NC_ITEM_PICK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_RELOC_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_SPLIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_EQUIP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_RINGEQUIP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_UNEQUIP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_DEPOSIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_STORAGE_PAGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_REWARDINVENOPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_ItemDiceRoll(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_MINIMON_EQUIP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_REPURCHASE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_PROPOSE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_PROPOSE_ASKNO_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_PROPOSEYES_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_PROPOSE_CANCEL_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_UPBOARD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_DOWNBOARD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_CENBOARDING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_BOARDLOCK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_TRADE_DECIDE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Has the same parameter shape as the database handlers but another session type, so the two are
// not interchangeable. No player is passed in; a handler that needs one must get him from the
// packet.
struct ItemWorldManagerPackets {
    static void wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
};

// Applies and frees the item locks of the index (a database request's
// answer came back); nothing applied writes "<handler> : <index>" to
// "LockIndexLog".
void ItemLocks_Apply(OrvelObjectClass::OrvelPlayer& player, uint16_t lockIndex, const char* handler);

// Stores every handler above in its table; run once by the first loading stage.
void ItemPackets_Register();
