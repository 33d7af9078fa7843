#pragma once
// Moving an item from one cell to another (12/11): a move onto an empty
// cell, an exchange, a merge of a whole stack or a split-and-merge that tops
// a stack up, between the inventory, the account storage, the guild storage
// (out only), the reward storage (out only) and the small-item bag. Both
// cells are locked with their contents-to-be and nothing changes before the
// database's success answer.
#include <cstdint>

#include "item/ItemBox.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// One side of a relocation: the cell word, the box and cell it names and
// the owner number the database files the box under.
struct ItemCellCursor {
    uint16_t word = 0;
    ItemBag* box = nullptr;
    ItemInventoryCell* cell = nullptr;
    uint32_t owner = 0;
    uint8_t Type() const { return ItemCellLocation::icl_Box(word); }
    uint16_t Slot() const { return ItemCellLocation::icl_Slot(word); }
};

namespace ItemRelocationManager {
using Player = OrvelObjectClass::OrvelPlayer;
void irm_Move(Player& p, const ItemCellCursor& from, const ItemCellCursor& to);
void irm_Exchange(Player& p, const ItemCellCursor& from, const ItemCellCursor& to);
void irm_Merge(Player& p, const ItemCellCursor& from, const ItemCellCursor& to, uint32_t sourceLot);
void irm_Split_N_Merge(Player& p, const ItemCellCursor& from, const ItemCellCursor& to, uint32_t movedLot);
} // namespace ItemRelocationManager

namespace ItemReloc {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kDone = 577,
    kNotNow = 578,
    kBadBox = 579,
    kBadSlot = 580,
    kNothing = 581,
    kClosed = 582,
    kBelong = 586,
    kGuildExchange = 588,
    kNoAcademy = 589,
    kNoGuild = 590,
    kNoRight = 591,
    kNoFreeCell = 522,
    kNoMiniHouse = 4484,
};

// The box a cell word names for the player, with its owner number; a
// refusal code otherwise.
struct BoxPick {
    uint16_t code = 0;
    ItemBag* box = nullptr;
    uint32_t owner = 0;
};
// What a request lets a side name and the codes it refuses with: the move
// and the split answer in their own code ranges.
struct BoxRules {
    bool reward = false;         // the reward storage may be named
    bool guild = false;          // the guild storage may be named (else guildClosed)
    uint16_t miniHouse = 0;      // furniture boxes' refusal; 0 = not a box here
    uint16_t accountClosed = 0;  // the account storage is not open
    uint16_t guildClosed = 0;    // no guild storage open for the player
    uint16_t noGuild = 0;        // the guild's storage element is gone
    uint16_t badBox = 0;         // any other box
    const char* badText = "";    // the assert line for any other box
};
BoxPick PickBox(Player& p, uint8_t type, const BoxRules& rules);
BoxPick SourceBox(Player& p, uint8_t type);
BoxPick DestinationBox(Player& p, uint8_t type);

void sp_NC_ITEM_RELOC_REQ(Player& p, const NETCOMMAND* packet, int n);
// The worker behind the gate (the arrangement calls it too).
void sp_ItemReloc(Player& p, uint16_t fromWord, uint16_t toWord);
void sp_SmallItemReloc(Player& p, uint16_t fromWord, uint16_t toWord);

// Puts the item of from into to, destroying the item to holds: the
// destruction is asked first with both cells locked, and the move follows
// when the database has confirmed it (13/90), so nothing is emptied before
// the database agrees and a refusal keeps both items. False in every case:
// the answers come later.
bool sp_DestroyNReloc(Player& p, uint16_t fromWord, uint16_t toWord);
// A costume taken off by a script: the equipment slot's item goes into the
// first unlocked inventory cell holding the item id, whose item is
// destroyed; with the slot empty that item is only destroyed.
bool so_ply_Script_CostumeTakeOff(Player& p, int slot, uint16_t itemId);
// A costume put on by a script: a new item (creation type 7, "-o" and then
// every "-" option of the text) asked into the free equipment slot with
// 13/1; it is worn when the database confirms. False when the slot is
// outside the equipment or locked, or nothing was sent.
bool so_ply_Script_CostumeCreate(Player& p, int slot, uint16_t itemId, const char* options);
void gds_NC_ITEMDB_DESTROY_ACK(const NETCOMMAND* packet, int n);

void gds_NC_ITEMDB_RELOCSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_RELOCFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_EXCHANGESUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_EXCHANGEFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_MERGESUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_MERGEFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemReloc
