/*
 * Gives code that holds just an OrvelObject access to a player's items, through one operations
 * object installed for the player kind. Many operations forward to the module that does the work;
 * others act on the PlayerItems kept in the object's Item feature slot. Those that change this
 * state directly fetch it with OfPlayer, which makes it when absent, while the reading ones use
 * Find and answer zero or kNoItem for a player without it. At login sp_ResetItemsForLogin has to
 * run before the ib_Initializetotal calls, because those add to whatever the boxes hold.
 * InstallPlayerItemBoxes must run before any of this can be reached.
 */
#include "item/ItemBoxPlayer.h"

#include <cstring>
#include <limits>

#include "item/AutoPickup.h"
#include "item/CostumeCharge.h"
#include "item/EquipParameters.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemPing.h"
#include "item/ItemUseResult.h"
#include "item/PlayerItemRequests.h"
#include "item/RideItem.h"
#include "item/ItemService.h"
#include "item/ItemStorage.h"
#include "item/MinimonUse.h"
#include "item/PlayerTrade.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObject.h"

namespace {

using OrvelObjectClass::OrvelObject;

// Holds no fields, so a single instance serves all players and whatever must last between calls
// lives in PlayerItems. The static_casts to OrvelPlayer rest on the installation for
// ObjectKind::Player; installing this object for another kind would make them invalid.
class PlayerBoxOps : public item::ObjectOps {
public:
    // Empties what a previous login may have left in the item state. The equip view is not touched
    // here: it has its own call, sp_ResetEquipViewForLogin.
    void sp_ResetItemsForLogin(OrvelObject& self) override {
        PlayerItems& s = PlayerItems::OfPlayer(self);
        s.inventory.ci_Clear();
        s.accountStorage.ib_clear();
        s.rewardStorage.ib_clear();
        s.charged.cil_Clear();
        s.storageMoney = 0;
        s.sold.simg_Reset();
        s.itemMoneyBuyWaiting = false;
        s.lots.ili_Clear();
        s.storage = ItemStorage::PlayerStorage{};
        // Money-change answers are matched by order, not by index, so an entry left from before
        // would be paired with the first answer of the new login and shift all later ones.
        s.moneyChanges.clear();
        s.minimon = Minimon::PlayerMinimon{};
        s.arrange = InventoryArrange::State{};
    }
    bool sp_ItemInvenDelete(OrvelObject& self, uint32_t code) override {
        return InventoryArrange::sp_ItemInvenDelete(static_cast<OrvelObjectClass::OrvelPlayer&>(self), code);
    }
    // --- minimons (item/MinimonUse.h) ---
    void sp_SetMiniMonInfo(OrvelObject& self, const uint8_t* info, uint16_t value) override {
        // The world manager's 50-byte record: 48 bytes, then its last two.
        uint8_t record[sizeof(Minimon::Record)];
        // info must hold at least 48 readable bytes. They fill record bytes 0 to 47, and value
        // fills bytes 48 and 49 in the machine's own byte order.
        std::memcpy(record, info, 48);
        std::memcpy(record + 48, &value, 2);
        Minimon::SetRecord(static_cast<OrvelObjectClass::OrvelPlayer&>(self), record);
    }
    void sp_SendUseItemMinimonInfo_Client(OrvelObject& self) override {
        Minimon::sp_SendUseItemMinimonInfo_Client(static_cast<OrvelObjectClass::OrvelPlayer&>(self));
    }
    void sp_AutoPickAtLogin(OrvelObject& self) override {
        AutoPickup::sp_AutoPickAtLogin(static_cast<OrvelObjectClass::OrvelPlayer&>(self));
    }
    void sp_UseItemMinimon_Routine(OrvelObject& self) override {
        auto& player = static_cast<OrvelObjectClass::OrvelPlayer&>(self);
        // The work flag is tested first, so a player without minimon work costs no more than this
        // check.
        if (player.sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkMinimon)) Minimon::sp_UseItemMinimon_Routine(player);
    }
    void sp_SaveUseItemMinimonInfo_DB(OrvelObject& self) override {
        Minimon::sp_SaveUseItemMinimonInfo_DB(static_cast<OrvelObjectClass::OrvelPlayer&>(self));
    }
    void sp_SaveUseItemMinimonInfo_World(OrvelObject& self, uint16_t worldManagerHandle) override {
        Minimon::sp_SaveUseItemMinimonInfo_World(static_cast<OrvelObjectClass::OrvelPlayer&>(self), worldManagerHandle);
    }
    void sp_ResetEquipViewForLogin(OrvelObject& self) override { PlayerItems::OfPlayer(self).equip.Reset(); }
    void sp_EquipParameters(OrvelObject& self, Parameter::Container& c) override {
        EquipParameters::sp_EquipParameters(self, c);
    }
    void so_ply_SetSellItemInfo(OrvelObject& self, const uint8_t* data, int n) override {
        SellItemManager::so_ply_SetSellItemInfo(self, data, n);
    }
    void so_ply_SendSellItemInfo_World(OrvelObject& self, uint16_t worldManagerHandle) override {
        SellItemManager::so_ply_SendSellItemInfo_World(self, worldManagerHandle);
    }
    void sp_DestroyItemB(OrvelObject& self, uint16_t itemID, int32_t count, const MapLinkRecord& link) override {
        // The link arrives as a reference and goes on as a pointer, so on this path
        // sp_DestroyItemB gets a link each time.
        ItemDestroy::sp_DestroyItemB(static_cast<OrvelObjectClass::OrvelPlayer&>(self), itemID, count, &link);
    }
    void sp_SetItemMoneyBuyWaiting(OrvelObject& self, int value) override {
        // Any non-zero value sets the flag, negative ones included.
        PlayerItems::OfPlayer(self).itemMoneyBuyWaiting = value != 0;
    }
    // Loads count database records, held in n bytes, into the box of the given type and answers
    // what the box reports as stored. The box functions take count before records and n, the
    // reverse of the order here.
    int ib_Initializetotal(OrvelObject& self, uint8_t boxType, const uint8_t* records, int n, int count) override {
        PlayerItems& s = PlayerItems::OfPlayer(self);
        // Records add to the box (a box may come in several records); the
        // login emptied it.
        if (boxType == ItemBoxType::ActionItem) {
            // The action-item bag is an ItemSmallBag, not an ItemBag, so it can't go through the
            // common path below and has its own loader.
            return s.inventory.actionItems.isb_Initializetotal(count, records, n, boxType);
        }
        // The account storage lies beside the character inventory, not inside it, so ci_Box would
        // not find it. For a type that has no box ci_Box gives null, and the records are passed
        // over with 0 stored.
        ItemBag* box = boxType == ItemBoxType::AccountStorage ? &s.accountStorage : s.inventory.ci_Box(boxType);
        if (box == nullptr) return 0;
        return box->ib_Initializetotal(count, records, n, boxType);
    }
    // Answers the bytes written, and passes on the -1 with which the filler reports an item
    // without a table row; callers must tell that apart from 0, nothing written.
    int ci_FillBufferInventoryTotal(const OrvelObject& self, uint8_t boxType, uint8_t* count, uint8_t* out, int room,
                                    int* sent, int limit) override {
        const PlayerItems* s = PlayerItems::Find(self);
        if (s == nullptr) {
            // The filler would have set the count itself. Without item state it isn't called, so
            // the count is cleared here, or the caller could send an entry count that matches no
            // bytes.
            if (count) *count = 0;
            return 0;
        }
        return s->inventory.ci_FillBufferInventoryTotal(count, out, room, boxType, sent, limit);
    }
    void sp_SetStorageMoney(OrvelObject& self, uint64_t money) override {
        PlayerItems::OfPlayer(self).storageMoney = money;
    }
    int32_t ib_GetItemLot(const OrvelObject& self, Box box, uint16_t itemID) override {
        const PlayerItems* s = PlayerItems::Find(self);
        if (s == nullptr) return 0;
        // Any box value other than Inventory is read as the equipment.
        const ItemBag& bag = box == Inventory ? static_cast<const ItemBag&>(s->inventory.inventory)
                                              : static_cast<const ItemBag&>(s->inventory.equipment);
        const uint64_t lot = bag.ib_TotalLot(itemID);
        // so_GetItemLot adds two of these: each stays below half the range.
        constexpr uint64_t kMost = uint64_t(std::numeric_limits<int32_t>::max() / 2);
        // Caps instead of wrapping. The limit is 2147483647 / 2 = 1073741823, so two capped
        // results add up to 2147483646 and still fit an int32_t; a total of 3000000000 is answered
        // as 1073741823.
        return int32_t(lot < kMost ? lot : kMost);
    }
    uint16_t so_EquipItemID(const OrvelObject& self, int slot) override {
        const PlayerItems* s = PlayerItems::Find(self);
        // Without item state the slot reads as kNoItem, so the caller needs no separate test for a
        // missing state.
        if (s == nullptr) return ItemRecord::kNoItem;
        return s->inventory.equipment.ib_Cell(slot).iic_Item.ir_ItemID;
    }
    uint32_t sp_CostumeCharge(const OrvelObject& self, bool shield) override {
        // shield picks the costume kind here and in the two operations below: true for the
        // shield's, false for the weapon's.
        return costume::Charge(self, shield ? costume::Shield : costume::Weapon);
    }
    bool sp_HasCostume(const OrvelObject& self, bool shield) override {
        return costume::Worn(self, shield ? costume::Shield : costume::Weapon);
    }
    void smo_ply_CostumChargeDecrease(OrvelObject& self, bool shield, bool notify) override {
        costume::Decrease(self, shield ? costume::Shield : costume::Weapon, notify);
    }
    void sp_CostumChargeReport(OrvelObject& self) override { costume::Report(self); }
    bool icl_Apply_N_Free(OrvelObject& self, uint16_t lockIndex) override {
        InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(self);
        // A player without a lock list answers false, the same as a lock that could not be
        // applied.
        return l != nullptr && l->icl_Apply_N_Free(self, lockIndex, 0);
    }
    void icl_Free(OrvelObject& self, uint16_t lockIndex) override {
        if (InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(self)) l->icl_Free(&self, lockIndex);
    }
    // Answers true when CheckLinks does, and false for a player without link work.
    bool sp_ItemDBLinkCheck(OrvelObject& self) override {
        auto& player = static_cast<OrvelObjectClass::OrvelPlayer&>(self);
        // Stands before the return on purpose: the && below skips CheckLinks for players without
        // requests in flight, but the ride item's round has to be looked at on each call, whatever
        // that flag says.
        ride_item::RoundIfDue(player);
        // Only a player with requests in flight has links to watch.
        return player.sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkItemLinks) && ItemDB::CheckLinks(player);
    }
    // --- the stat reset and the class exchange (item/PlayerItemRequests.h) ---
    bool sp_FindInventoryItem(const OrvelObject& self, uint16_t itemID, CellItem* out) override {
        return PlayerItemRequests::FindInventoryItem(self, itemID, out);
    }
    bool sp_InventoryCellItem(const OrvelObject& self, uint8_t slot, CellItem* out) override {
        return PlayerItemRequests::InventoryCellItem(self, slot, out);
    }
    bool sp_InventoryCellRecord(const OrvelObject& self, uint8_t slot, uint32_t lot, uint8_t* out, int room,
                                int* size) override {
        return PlayerItemRequests::InventoryCellRecord(self, slot, lot, out, room, size);
    }
    // --- the client pings and the zone-change hand-over (item/ItemPing.h) ---
    bool sp_PingItem(const OrvelObject& self, item::PingItem* out) override { return item_ping::PingItem(self, out); }
    int sp_PingItemData(const OrvelObject& self, uint8_t* out, int room) override {
        return item_ping::PingItemData(self, out, room);
    }
    void sp_PingItemAdvance(OrvelObject& self) override { item_ping::PingItemAdvance(self); }
    int so_SaveItemBoxPart(const OrvelObject& self, int boxType, int* cursor, uint8_t* out, int room, int* bytes,
                           bool* last) override {
        return item_handover::SaveItemBoxPart(self, boxType, cursor, out, room, bytes, last);
    }
    void so_ply_ItemUseResultPacket(OrvelObject& self, uint16_t code, uint8_t boxType) override {
        // A checked cast, unlike the static_casts elsewhere in this class: an object that is no
        // OrvelPlayer gets no packet.
        if (auto* p = dynamic_cast<OrvelObjectClass::OrvelPlayer*>(&self))
            item_use::so_ply_ItemUseResultPacket(*p, code, boxType);
    }
    int ib_CountItems(const OrvelObject& self, uint8_t boxType) override {
        return PlayerItemRequests::CountItems(self, boxType);
    }
    int ib_Capacity(const OrvelObject& self, uint8_t boxType) override {
        return PlayerItemRequests::Capacity(self, boxType);
    }
    bool icl_IsLocked(const OrvelObject& self, uint8_t boxType, uint16_t slot) override {
        return PlayerItemRequests::IsLocked(self, boxType, slot);
    }
    // The answer depends on the class id alone, so the object is left unnamed and any player may
    // be passed.
    ClassChangeTypes sp_ClassChangeTypes(const OrvelObject&, uint8_t classId) override {
        return PlayerItemRequests::ClassTypes(classId);
    }
    int32_t sp_ItemDBRequest(OrvelObject& self, const ItemRequest& request) override {
        return PlayerItemRequests::Send(self, request);
    }
    void sp_AccountStorageOpen(OrvelObject& self, uint8_t openKind) override {
        ItemStorage::AskAllPages(static_cast<OrvelObjectClass::OrvelPlayer&>(self), openKind);
    }
    // The database refused the storage: the charged buff's bit goes.
    void sp_ClearStorageOpenWaiting(OrvelObject& self) override {
        if (PlayerState* s = PlayerState::Of(static_cast<OrvelObjectClass::OrvelPlayer&>(self)))
            s->storageRemoteOpen = false;
    }
    void so_CloseTradeMenu(OrvelObject& self) override { PlayerTrade::so_CloseTradeMenu(self); }
    void sp_tradebreak(OrvelObject& self) override { PlayerTrade::sp_tradebreak(self); }
    OrvelObject* sp_TradePartner(const OrvelObject& self) override {
        // BoardPartner takes a non-const object while this operation promises a const one, hence
        // the cast; the partner is handed back as a mutable object.
        return PlayerTrade::BoardPartner(const_cast<OrvelObject&>(self));
    }
    bool sp_TradeInDatabase(const OrvelObject& self) override { return PlayerTrade::InDatabase(self); }
    int32_t icl_IsBusy(const OrvelObject& self) override {
        const PlayerItems* s = PlayerItems::Find(self);
        // No item state means no locks, so such a player counts as not busy.
        return s ? s->inventory.locks.icl_IsBusy() : 0;
    }
};

} // namespace

// Makes the state on first use, so the reference is valid even for a player who had none. Calling
// it just to look would leave an empty state behind; use Find for that.
PlayerItems& PlayerItems::OfPlayer(OrvelObject& player) {
    return player.so_FeatureStateOrMake<PlayerItems>(ObjectFeature::Item);
}

// Doesn't create anything, which lets it work on a const player. Callers must test the result for
// null.
const PlayerItems* PlayerItems::Find(const OrvelObject& player) {
    return player.so_FeatureState<PlayerItems>(ObjectFeature::Item);
}

void InstallPlayerItemBoxes() {
    // Static because the table is given its address: the object has to outlive this call. It is
    // built on the first call, and a repeated call installs the same object again.
    static PlayerBoxOps ops;
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &ops);
}
