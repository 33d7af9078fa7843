#pragma once
// neutral-owner: item
// What the lower subsystems call in the item, inventory and trade subsystem.
// Header only: the neutral bodies answer until the subsystem installs its
// service and its behaviour for the kinds (ObjectOpsTable) at start.
#include <cstdint>

#include "foundation/AssertClass.h"
#include "foundation/ServiceSlot.h"
#include "world/ObjectOpsTable.h"

namespace Parameter {
class Container;
}

struct MapLinkRecord;
class ItemInventoryCell;
struct OrvelMultiTypeHandle;

namespace item {

// The test item of the client ping (inventory cell 0).
struct PingItem {
    uint16_t id = 0;
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};

// What is not about one world object.
class Service {
public:
    virtual ~Service() = default;
    // The item id of an inventory cell (its 32-bit field); false while the
    // cells are not built, so the operator texts write nothing for a cell.
    virtual bool iic_ItemId(const ItemInventoryCell& cell, uint32_t* id) { return (void)cell, (void)id, false; }
    // dic_ItemDrop: the monster's drop lists for the killer or the looter,
    // from the drop table of the monster id.
    virtual void dic_ItemDrop(OrvelObjectClass::OrvelObject* killer, uint16_t dropMobId,
                              OrvelObjectClass::OrvelObject& monster, const OrvelMultiTypeHandle& looter,
                              int dropArgument) {
        (void)killer, (void)dropMobId, (void)monster, (void)looter, (void)dropArgument;
    }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }
// Null restores the neutral service.
inline void Install(Service* s) { ServiceSlot<Service>::Install(s); }

class ObjectOps {
public:
    // The two boxes so_GetItemLot counts.
    enum Box : uint8_t { Inventory = 0, Second = 1 };

    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // A fresh login's item state: the equipment, inventory, quest item and
    // mini-house boxes emptied, the action-item bag reset and the 42 buy-back
    // entries cleared (sp_ResetItemsForLogin); the equipment's 30 view
    // entries and its 15-entry list reset (sp_ResetEquipViewForLogin); the
    // item-action group cool times emptied.
    virtual void sp_ResetItemsForLogin(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ResetEquipViewForLogin(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // 12/22, the one answer of every item use, with the item-in-use id
    // (item/ItemUseResult.h) for the roads that live below item.
    virtual void so_ply_ItemUseResultPacket(OrvelObjectClass::OrvelObject& self, uint16_t code, uint8_t boxType) {
        (void)self, (void)code, (void)boxType;
    }
    // neutral-owner: itemfeature
    virtual void sp_ClearItemActionCoolTimes(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // neutral-owner: item
    // --- the character's boxes (the world manager's and the database's records) ---
    // ib_Initializetotal: a box of that type (9 inventory, 8 equipment, 12
    // mini house, 15 action items, 6 account storage) loaded with count item
    // records (each: its length byte, then that many bytes), their extent
    // checked; answers the items it holds.
    virtual int ib_Initializetotal(OrvelObjectClass::OrvelObject& self, uint8_t boxType, const uint8_t* records,
                                   int n, int count) {
        return (void)self, (void)boxType, (void)records, (void)n, count;
    }
    // CharacterInventory::ci_FillBufferInventoryTotal: the box of a type (9,
    // 8, 12, 15) written for the client or the database in total form, each
    // entry a length byte, the location word and the item; only what fits in
    // room, resuming after *sent items (the caller sends and calls again with
    // the same *sent). Answers the bytes written, -1 at an item without a
    // table row, kNoBoxes while the player keeps no boxes.
    static constexpr int kNoBoxes = -2;
    virtual int ci_FillBufferInventoryTotal(const OrvelObjectClass::OrvelObject& self, uint8_t boxType,
                                            uint8_t* count, uint8_t* out, int room, int* sent, int limit) {
        return (void)self, (void)boxType, (void)count, (void)out, (void)room, (void)sent, (void)limit, kNoBoxes;
    }
    // The account storage's money.
    virtual void sp_SetStorageMoney(OrvelObjectClass::OrvelObject& self, uint64_t money) { (void)self, (void)money; }
    // InventoryLocking::InventoryCellLockList's busy test: 0 while no item
    // operation waits for the database.
    virtual int32_t icl_IsBusy(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // ItemBag::ib_GetItemLot of one of the player's boxes.
    virtual int32_t ib_GetItemLot(const OrvelObjectClass::OrvelObject& self, Box box, uint16_t itemID) {
        (void)self, (void)box, (void)itemID;
        return 0;
    }
    // The worn costume weapon's (shield: the costume shield's) charge;
    // 0xFFFFFFFF when none is worn.
    virtual uint32_t sp_CostumeCharge(const OrvelObjectClass::OrvelObject& self, bool shield) {
        return (void)self, (void)shield, 0xFFFFFFFFu;
    }
    virtual bool sp_HasCostume(const OrvelObjectClass::OrvelObject& self, bool shield) {
        return (void)self, (void)shield, false;
    }
    // smo_ply_CostumWeaponChargeDecrease / ...ShieldChargeDecrease: one charge used.
    virtual void smo_ply_CostumChargeDecrease(OrvelObjectClass::OrvelObject& self, bool shield, bool notify) {
        (void)self, (void)shield, (void)notify;
    }
    // neutral-owner: itemfeature
    // The attack stop's notices (12/55, 12/102) and saves (13/143, 13/200).
    virtual void sp_CostumChargeReport(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The item id in an equipment slot (0 to 29); 0xFFFF for none.
    virtual uint16_t so_EquipItemID(const OrvelObjectClass::OrvelObject& self, int slot) {
        (void)self, (void)slot;
        return 0xFFFF;
    }
    // so_CloseTradeMenu: frees the trade's cell locks, resets the trade and
    // sets trade state 2.
    virtual void so_CloseTradeMenu(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The trade with another player (the player's own operations ask these):
    // the break of a running trade or a waiting proposal, the board partner
    // and whether the trade's request is with the database.
    virtual void sp_tradebreak(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual OrvelObjectClass::OrvelObject* sp_TradePartner(const OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    virtual bool sp_TradeInDatabase(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // sp_DestroyItemB: destroys count items of the id (all for 0 or less)
    // from the unlocked inventory cells with one database request that keeps
    // the link record, so the player moves when the database confirms. A
    // count above what the cells hold is logged and nothing happens; without
    // an inventory nothing is held.
    virtual void sp_DestroyItemB(OrvelObjectClass::OrvelObject& self, uint16_t itemID, int32_t count,
                                 const MapLinkRecord& link) {
        (void)self, (void)itemID, (void)link;
        if (count > 0)
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_DestroyItem : Try to delete too many lot", count);
    }

    // --- what the database's acknowledgements do to a player's items ---
    // InventoryLocking::InventoryCellLockList: applies and frees the locks of
    // an index (false when nothing was applied), or only frees them.
    virtual bool icl_Apply_N_Free(OrvelObjectClass::OrvelObject& self, uint16_t lockIndex) {
        return (void)self, (void)lockIndex, false;
    }
    virtual void icl_Free(OrvelObjectClass::OrvelObject& self, uint16_t lockIndex) { (void)self, (void)lockIndex; }
    // Each round of the player: requests sent on a database link that has
    // since been cut are in doubt; their locks are freed unapplied and the
    // player is cut so that his next login reads the database. True when cut.
    virtual bool sp_ItemDBLinkCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The waits a database request holds until its answer.
    virtual void sp_ClearStorageOpenWaiting(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The account storage asked of the database page by page (open kind 0
    // at the store manager, 1 through the charged buff) and emptied until
    // the pages come.
    virtual void sp_AccountStorageOpen(OrvelObjectClass::OrvelObject& self, uint8_t openKind) {
        (void)self, (void)openKind;
    }
    virtual void sp_SetItemMoneyBuyWaiting(OrvelObjectClass::OrvelObject& self, int value) { (void)self, (void)value; }
    // The world manager's minimon record (48 bytes and a 16-bit value) and
    // the player's sold-item list (the record after its head).
    virtual void sp_SetMiniMonInfo(OrvelObjectClass::OrvelObject& self, const uint8_t* info, uint16_t value) {
        (void)self, (void)info, (void)value;
    }
    virtual void so_ply_SetSellItemInfo(OrvelObjectClass::OrvelObject& self, const uint8_t* data, int n) {
        (void)self, (void)data, (void)n;
    }
    // 16/55: the sold-item list to the world manager at the end of the
    // zone-link save (nothing for an empty list).
    virtual void so_ply_SendSellItemInfo_World(OrvelObjectClass::OrvelObject& self, uint16_t worldManagerHandle) {
        (void)self, (void)worldManagerHandle;
    }
    // --- the ping test ---
    // The item in inventory cell 0; false when the cell is empty.
    virtual bool sp_PingItem(const OrvelObjectClass::OrvelObject& self, PingItem* out) {
        return (void)self, (void)out, false;
    }
    // A copy of that item with its counter plus one, as the item kind writes
    // it for the database, into out (at most room bytes): its size, or -1.
    virtual int sp_PingItemData(const OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) {
        return (void)self, (void)out, (void)room, -1;
    }
    virtual void sp_PingItemAdvance(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_RecalcEquipParam's walk of the equipment box: each counted item adds
    // its columns, options and upgrades to sources 1 to 6.
    virtual void sp_EquipParameters(OrvelObjectClass::OrvelObject& self, Parameter::Container& c) { (void)self, (void)c; }
    // The zone-change hand-over of an item box (box type 9, 8, 12 or 15): from
    // item *cursor on, items as {length byte, location word, item data} at out
    // while they fit room bytes; *cursor moves past them, *bytes is what was
    // written and *last says the box is done. The item count, or -1 when the
    // box cannot be written. Until the boxes are built every box is empty.
    // --- what stat resets and class exchanges ask of the inventory ---
    // An inventory cell's item as the database requests carry it.
    struct CellItem {
        uint8_t slot = 0;
        uint16_t id = 0xFFFF;
        uint64_t key = 0;  // its registration number
        uint32_t lot = 0;
        bool hasEntry = false;     // the item table has the id
        bool hasRows = false;      // with its information and server rows
        bool hasAttribute = false; // the cell's item kind reads it
    };
    // The first inventory cell holding the item id; false when none.
    virtual bool sp_FindInventoryItem(const OrvelObjectClass::OrvelObject& self, uint16_t itemID, CellItem* out) {
        return (void)self, (void)itemID, (void)out, false;
    }
    // The item of an inventory slot; false when the cell is empty.
    virtual bool sp_InventoryCellItem(const OrvelObjectClass::OrvelObject& self, uint8_t slot, CellItem* out) {
        return (void)self, (void)slot, (void)out, false;
    }
    // ItemBag::ib_CountItems and the capacity of a box type (8 equipment, 9 inventory).
    virtual int ib_CountItems(const OrvelObjectClass::OrvelObject& self, uint8_t boxType) {
        return (void)self, (void)boxType, 0;
    }
    virtual int ib_Capacity(const OrvelObjectClass::OrvelObject& self, uint8_t boxType) {
        return (void)self, (void)boxType, 0;
    }
    // The class-change type of a class (the first of the use-class types 5,
    // 13, 19, 25, 32, 34 whose mask holds it; 0 none), its own type (the
    // type whose mask is the class alone; 0 none), and its partner (the one
    // class left in the change type's mask; 0 unless exactly one is left,
    // and 0 for types 0 and 34).
    struct ClassChangeTypes {
        uint32_t changeType = 0;
        uint32_t ownType = 0;
        uint8_t partner = 0;
    };
    virtual ClassChangeTypes sp_ClassChangeTypes(const OrvelObjectClass::OrvelObject& self, uint8_t classId) {
        return (void)self, (void)classId, ClassChangeTypes{};
    }
    // One inventory cell held by a pending request.
    virtual bool icl_IsLocked(const OrvelObjectClass::OrvelObject& self, uint8_t boxType, uint16_t slot) {
        return (void)self, (void)boxType, (void)slot, false;
    }
    // One request to the game database on the item road (item/ItemDB.h):
    // the request's lock index is written into the packet at lockAt, the
    // packet leaves on a verified link, and only then are its records
    // stored under that index: inventory cells whose lot becomes newLot when
    // the answer applies the index (0 empties the cell), and money added
    // (moneySign +1) or taken (-1). A refusal sends the fail code. Answers
    // the lock index, or -1 when nothing left.
    struct ItemRequest {
        struct Cell {
            uint8_t slot;
            uint32_t newLot;
        };
        uint8_t* packet = nullptr;
        int n = 0;
        int lockAt = -1;
        const char* name = "";
        uint16_t failCommand = 0;
        uint16_t failCode = 0;
        int cellCount = 0;
        Cell cells[2] = {};
        uint64_t money = 0;
        int moneySign = 0;
        // More cells than the two (at most kMaxMoreCells), and a second
        // place in the packet for the lock index (-1: none).
        static constexpr int kMaxMoreCells = 64;
        const Cell* moreCells = nullptr;
        int moreCount = 0;
        int lockAt2 = -1;
    };
    // The stored form of an inventory cell's item with its stack set to lot
    // (the 111-byte item record); false for an empty cell.
    virtual bool sp_InventoryCellRecord(const OrvelObjectClass::OrvelObject& self, uint8_t slot, uint32_t lot,
                                        uint8_t* out, int room, int* size) {
        return (void)self, (void)slot, (void)lot, (void)out, (void)room, (void)size, false;
    }
    virtual int32_t sp_ItemDBRequest(OrvelObjectClass::OrvelObject& self, const ItemRequest& request) {
        return (void)self, (void)request, -1;
    }

    virtual int so_SaveItemBoxPart(const OrvelObjectClass::OrvelObject& self, int boxType, int* cursor, uint8_t* out,
                                   int room, int* bytes, bool* last) {
        (void)self, (void)boxType, (void)cursor, (void)out, (void)room;
        *bytes = 0;
        *last = true;
        return 0;
    }
    // --- minimons ---
    // 4/291 to the player and 4/300 to those around, at map login.
    virtual void sp_SendUseItemMinimonInfo_Client(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The login's automatic pick-up step: the saved flag shown, and
    // re-applied (its notice sent) while an auto-pick minimon is worn.
    virtual void sp_AutoPickAtLogin(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The auto-use minimon's round: it uses the listed items it may.
    virtual void sp_UseItemMinimon_Routine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The minimon record with every save: 16/53 to the database, 16/54 to
    // the world manager.
    virtual void sp_SaveUseItemMinimonInfo_DB(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_SaveUseItemMinimonInfo_World(OrvelObjectClass::OrvelObject& self, uint16_t worldManagerHandle) {
        (void)self, (void)worldManagerHandle;
    }
    // At login: the inventory items the item table marks with the delete
    // code are destroyed (false: nothing was asked).
    virtual bool sp_ItemInvenDelete(OrvelObjectClass::OrvelObject& self, uint32_t code) {
        return (void)self, (void)code, false;
    }
};

} // namespace item
