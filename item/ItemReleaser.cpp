/*
 * Carries out the effects of confirmed lock records on their owner: money, fame and coin totals,
 * box cells, furniture, cards, links and the sell list. A releaser is picked by name or by box
 * type, keeps no per-request state and reads what it needs from the record. Cell releasers find
 * the cell, change it and collect inventory lot changes in one shared analyser, whose totals are
 * reported afterwards. Variants for guild storage, furniture and cards wrap the plain clear or
 * change, so anything they need from the old cell is read before that call.
 */
#include "item/AcademyStorage.h"
#include "item/ItemReleaser.h"

#include <cstring>
#include <limits>

#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "house/HouseObjectOps.h"
#include "house/CardService.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemReleaserMessages.h"
#include "item/ItemStorage.h"
#include "item/MinimonUse.h"
#include "item/PlayerMoney.h"
#include "item/SellItemManager.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MinimonDataBox.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "world/OrvelPlayer.h"

namespace InventoryLocking {

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;

// The object kind is checked before the static_cast, since a releaser is handed a general object.
// Null means the owner is not a player, and the player-only releasers then change nothing.
OrvelPlayer* AsPlayer(OrvelObject& o) {
    return o.so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(&o) : nullptr;
}

// The cell a location word names in the owner's boxes; null for none.
ItemInventoryCell* CellOf(OrvelPlayer& p, uint16_t location) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    // The word 0x2405 splits into box 9 (inventory) and slot 5.
    const uint8_t box = Loc::icl_Box(location);
    // Account, guild and academy storage are not reached through the inventory's box table, so
    // they are picked out first. Any other type is looked up there.
    ItemBag* bag = box == ItemBoxType::AccountStorage       ? &items.accountStorage
                   : box == ItemBoxType::GuildStorage       ? ItemStorage::GuildBoxOf(p)
                   : box == ItemBoxType::GuildAcademyReward ? GuildAcademyRewardStorage::AcademyBoxOf(p)
                                                            : items.inventory.ci_Box(box);
    // Furniture lives in the mini house the owner stands in.
    if (ItemBoxType::IsFurniture(box)) house::ObjectOps::Of(p).so_ply_MH_GetFurnitureBox(p, box, &bag);
    // A missing box ends as a null cell, which callers must check before they touch the item.
    return bag != nullptr ? bag->ib_MutableCell(Loc::icl_Slot(location)) : nullptr;
}

// The record holds an amount and a direction, not a final balance. The new balance is worked out
// from the one the player has at apply time, so changes made since the request are kept.
class CenChange final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CenChange"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const AmountData d = r.lc_Data<AmountData>();
        // ApplyChange gets the upper limit and one text for each way out of range: below zero and
        // over the maximum.
        PlayerMoney::sp_SetMoney(
            *p, PlayerMoney::ApplyChange(PlayerMoney::sp_GetMoney(*p), d.amount, d.direction,
                                         std::numeric_limits<uint64_t>::max(),
                                         "InventoryLocking::InvenCellReleaser_CenChange::icr_Apply : Minus money",
                                         "InventoryLocking::InvenCellReleaser_CenChange::icr_Apply : Money over maximum"));
        // Called after the set, so that it works from the new balance.
        PlayerMoney::so_ply_ChangeCen(*p);
    }
    void icr_Reserv(ReservedQuantity& q, const LockedCell& r) const override {
        const AmountData d = r.lc_Data<AmountData>();
        // Masking the top bit keeps the amount non-negative as an int64_t before the sign is
        // applied. An amount of 500 adds 500 to the reserve when the direction is above 0, and
        // takes 500 off for any other direction.
        q.money += (d.direction > 0 ? 1 : -1) * int64_t(d.amount & 0x7FFFFFFFFFFFFFFFull);
    }
};

// Works as CenChange does, but with a 32-bit ceiling and a separate save call after the change.
class FameChange final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_FameChange"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const AmountData d = r.lc_Data<AmountData>();
        PlayerMoney::sp_SetFame(
            *p, uint32_t(PlayerMoney::ApplyChange(
                    PlayerMoney::sp_GetFame(*p), d.amount, d.direction, std::numeric_limits<uint32_t>::max(),
                    "InventoryLocking::InvenCellReleaser_FameChange::icr_Apply : Minus fame",
                    "InventoryLocking::InvenCellReleaser_FameChange::icr_Apply : Fame over maximum")));
        PlayerMoney::so_ply_ChangeFame(*p);
        PlayerMoney::so_ply_SaveFame(*p);
    }
    void icr_Reserv(ReservedQuantity& q, const LockedCell& r) const override {
        const AmountData d = r.lc_Data<AmountData>();
        // The amount is cut to 32 bits, the width of fame, and then widened to signed 64 bits so
        // that a loss can be counted as a negative number.
        q.fame += (d.direction > 0 ? 1 : -1) * int64_t(uint32_t(d.amount));
    }
};

// Keeps two totals: the coins themselves and the part of them gained by exchange.
class CoinChange final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CoinChange"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const AmountData d = r.lc_Data<AmountData>();
        constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
        const uint64_t coins = PlayerMoney::ApplyChange(
            PlayerMoney::sp_GetCoin(*p), d.amount, d.direction, kMax,
            "InventoryLocking::InvenCellReleaser_CoinChange::icr_Apply : Minus money",
            "InventoryLocking::InvenCellReleaser_CoinChange::icr_Apply : Coin over maximum");
        // The exchanged total grows only on a gain marked as exchanged. Spending coins leaves it
        // as it is, so it is not a share of the current balance.
        if (d.direction > 0 && d.exchanged == 1) {
            PlayerMoney::sp_SetExchangedCoin(
                *p, PlayerMoney::ApplyChange(PlayerMoney::sp_GetExchangedCoin(*p), d.amount, 1, kMax, "",
                                             "InventoryLocking::InvenCellReleaser_CoinChange::icr_Apply : Exchanged "
                                             "coin over maximum"));
            PlayerMoney::so_Gamble_ChangeExchangedCoin(*p);
        }
        PlayerMoney::sp_SetCoin(*p, coins);
        PlayerMoney::so_Gamble_ChangeCoin(*p);
    }
    void icr_Reserv(ReservedQuantity& q, const LockedCell& r) const override {
        const AmountData d = r.lc_Data<AmountData>();
        // Same masking and sign rule as for money, counted in the coin reserve.
        q.coins += (d.direction > 0 ? 1 : -1) * int64_t(d.amount & 0x7FFFFFFFFFFFFFFFull);
    }
};

// Empties one cell. It is also the base of the guild, academy, furniture and card variants, which
// add their own steps around it.
class CellClear : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CellClear"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        // CardRegist sends its record through here as well, so the cell must be readable as
        // CellData from the same bytes that it reads as CardRegistData.
        const uint16_t loc = r.lc_Data<CellData>().cell;
        ItemInventoryCell* cell = CellOf(*p, loc);
        if (cell == nullptr) return;
        // The id is kept now because iic_Clear wipes it, and the minimon check below needs the old
        // one.
        const uint16_t old = cell->iic_Item.ir_IsEmpty() ? 0xFFFF : cell->iic_Item.ir_ItemID;
        // This has to come before the clear: the analyser skips empty items, so a later call would
        // record no loss.
        ItemLotAnalyser::TheLotAnalyser().ila_Store(loc, cell->iic_Item, -1);
        cell->iic_Clear();
        PlayerMoney::sp_ChangeCell(*p, loc, cell->iic_Item, r.cellB);
        // There is no box condition here, so clearing an auto-use minimon from any cell switches
        // both off. CellChange does this for equipment cells only.
        if (g_MinimonDataBox.mmdb_GetMinimonType(old) == CMinimonDataBox::kAutoUse) Minimon::SwitchOffBoth(*p);
    }
};

// Puts the record's item into a cell, replacing what was there. It is the base of the guild,
// academy, furniture and card-opening variants.
class CellChange : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CellChange"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const CellItemData d = r.lc_Data<CellItemData>();
        ItemInventoryCell* cell = CellOf(*p, d.cell);
        if (cell == nullptr) return;
        ItemLotAnalyser::LotAnalyser& lots = ItemLotAnalyser::TheLotAnalyser();
        const uint16_t old = cell->iic_Item.ir_IsEmpty() ? 0xFFFF : cell->iic_Item.ir_ItemID;
        // The old item is counted out before the store and the new one counted in after it. A
        // stack of 30 replaced by 50 of the same item leaves a net +20 for that id.
        lots.ila_Store(d.cell, cell->iic_Item, -1);
        cell->iic_Store(d.item);
        // Passes on the item as the cell now holds it, so this must follow the store.
        PlayerMoney::sp_ChangeCell(*p, d.cell, cell->iic_Item, r.cellB);
        lots.ila_Store(d.cell, cell->iic_Item, +1);
        // An auto-use minimon replaced in its equipment slot takes its lists off.
        if (Loc::icl_Box(d.cell) == ItemBoxType::Equipment &&
            g_MinimonDataBox.mmdb_GetMinimonType(old) == CMinimonDataBox::kAutoUse)
            Minimon::SwitchOffBoth(*p);
    }
};

// Hands the whole store to so_ply_StoreItem instead of finding the cell itself, and records no lot
// change in this class.
class CellChangeSmall final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CellChangeSmall"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const CellItemData d = r.lc_Data<CellItemData>();
        PlayerMoney::so_ply_StoreItem(*p, d.cell, d.item, r.cellB);
    }
};

// The shared storages tell this zone and the ring after the cell changed.
class GuildStorageClear final : public CellClear {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_GuildStorageClear"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int result) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        ItemInventoryCell* cell = CellOf(*p, r.lc_Data<CellData>().cell);
        // The item and its lot are copied before the base call empties the cell, because the
        // message reports what was removed. Without a cell the message carries id 0xFFFF and lot
        // 0.
        const ItemRecord before = cell != nullptr ? cell->iic_Item : g_EmptyItemRecord;
        const uint32_t lot = cell != nullptr ? cell->iic_GetLot() : 0;
        CellClear::icr_Apply(owner, r, result);
        ReleaserMessages::GuildStorageChange(*p, 0, uint8_t(r.cellA), 0, before.ir_ItemID, lot);
    }
};

// Reports the size and direction of the change rather than the new total, so the old lot has to be
// read before the base call overwrites the cell.
class GuildStorageChange final : public CellChange {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_GuildStorageChange"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int result) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const CellItemData d = r.lc_Data<CellItemData>();
        ItemInventoryCell* cell = CellOf(*p, d.cell);
        // An empty or missing cell counts as 0, so filling it reports the full new lot as growth.
        const uint32_t oldLot = cell != nullptr && !cell->iic_Item.ir_IsEmpty() ? cell->iic_GetLot() : 0;
        CellChange::icr_Apply(owner, r, result);
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[d.item.ir_ItemID];
        const uint32_t newLot = d.item.ir_IsEmpty() ? 0 : kind.iac_GetLot(d.item);
        // The smaller lot is always taken from the larger, so the unsigned difference cannot wrap.
        // Going from 30 to 50 sends grew 1 and lot 20; going from 50 to 30 sends grew 0 and lot
        // 20.
        const bool grew = newLot > oldLot;
        ReleaserMessages::GuildStorageChange(*p, kind.iac_IsLotItem() ? 1 : 0, uint8_t(r.cellA), grew ? 1 : 0,
                                             d.item.ir_ItemID, grew ? newLot : oldLot - newLot);
    }
};

// Clears exactly as CellClear does and differs only in its name. Two singletons share this type,
// one for relocation and one for withdrawal.
class AcademyClear final : public CellClear {
public:
    explicit AcademyClear(const char* name) : name_(name) {}
    const char* icr_Name() const override { return name_; }

private:
    // The pointer is kept, not the text, so it must outlive the singleton. The accessors pass
    // string literals, which do.
    const char* name_;
};

// The storing counterpart of AcademyClear: CellChange under a name given at construction, used for
// both change and relocation.
class AcademyChange final : public CellChange {
public:
    explicit AcademyChange(const char* name) : name_(name) {}
    const char* icr_Name() const override { return name_; }

private:
    const char* name_;
};

// Changes no cell and only sends the message about an academy storage change. It derives from the
// plain base, so icr_IsNone stays true even though applying it has an effect.
class AcademyInfo final : public InvenCellReleaser {
public:
    const char* icr_Name() const override {
        return "InventoryLocking::InvenCellReleaser_GuildAcademyRewardStorageInfoZoneRng";
    }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) {
            // Unlike the other player-only releasers, this one raises an assertion when the owner
            // is not a player.
            g_Assert.ac_AssertFail("InvenCellReleaser_GuildAcademyRewardStorageInfoZoneRng::icr_Apply - orvelobject null",
                                   0);
            return;
        }
        ReleaserMessages::AcademyRewardStorageChange(*p, r.lc_Data<AcademyData>());
    }
};

// Stores a furniture item and then announces whether it was placed, moved or taken up, judged from
// the placed bit before and after.
class FurnitureReloc final : public CellChange {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_FurnitureReloc"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int result) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        const CellItemData d = r.lc_Data<CellItemData>();
        ItemInventoryCell* cell = CellOf(*p, d.cell);
        // Bit 0 of the first attribute byte marks a placed item. It must be read before CellChange
        // overwrites the cell; a missing or empty cell counts as not placed.
        const bool before = cell != nullptr && !cell->iic_Item.ir_IsEmpty() && (cell->iic_Item.ir_Attr[0] & 1) != 0;
        const bool after = !d.item.ir_IsEmpty() && (d.item.ir_Attr[0] & 1) != 0;
        CellChange::icr_Apply(owner, r, result);
        ReleaserMessages::FurnitureMoved(*p, d.item, before, after);
        // Runs last, when the cell already holds the new item and the messages are out.
        house::ObjectOps::Of(*p).so_ply_MH_FurnitureApplied(*p, d.item, d.cell, before, after);
    }
    void icr_OnFree(OrvelObject* owner) const override {
        // The owner may be null here, so it is tested before AsPlayer, which takes a reference.
        OrvelPlayer* p = owner != nullptr ? AsPlayer(*owner) : nullptr;
        if (p != nullptr) player::ObjectOps::Of(*p).so_SendErrorCode(*p, MakeCommandWord(35, 32), 4558);
    }
};

// Clears a furniture cell and, in one case, first announces that the item was taken out.
class FurnitureCellClear final : public CellClear {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_FurnitureCellClear"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int result) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        // The announcement is made only when both cell words of the record are equal. If they
        // differ, the cell is cleared without it.
        if (r.cellA == r.cellB) {
            ItemInventoryCell* cell = CellOf(*p, r.lc_Data<CellData>().cell);
            // The message takes its place number from the item's attributes, so it must go out
            // before the clear zeroes them.
            ReleaserMessages::FurnitureTakenOut(*p, cell != nullptr ? cell->iic_Item : g_EmptyItemRecord);
        }
        CellClear::icr_Apply(owner, r, result);
    }
};

// Reads nothing from the record. The recalculation works on the player's state at that moment, so
// it should apply after the cell changes it is meant to reflect.
class EquipLocation final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_EquipLocation"; }
    void icr_Apply(OrvelObject& owner, const LockedCell&, int) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        player::ObjectOps::Of(*p).so_allparametercalculate(*p);
    }
};

// Has no effect when applied, but icr_IsNone answers false, so callers still see it as a real
// releaser.
class UnEquipInfo final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_UnEquipInfo"; }
};

class ItemUse final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_ItemUse"; }
    // The database consumed the item: its use effect runs.
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        // The owner's kind is not checked here; the object is passed on as it is, together with
        // the item copy and effect from the record.
        const UseItemData d = r.lc_Data<UseItemData>();
        itemfeature::ObjectOps::Of(owner).uib_ApplyUseEffect(owner, d.item, d.effect);
    }
};

// Leaves the effect to PlayerMoney, and itself only counts the amount into the reserve.
class PointStone final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_PointStone"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        if (OrvelPlayer* p = AsPlayer(owner)) PlayerMoney::so_ply_InvenCellReleaser_PointStone(*p, r);
    }
    void icr_Reserv(ReservedQuantity& q, const LockedCell& r) const override {
        const PointStoneData d = r.lc_Data<PointStoneData>();
        // The kind is used as an index, and only 0 and 1 are accepted. Any other kind adds nothing
        // to the reserve. The amount is added as it stands, with no direction as money has.
        if (d.kind < 2) q.stone[d.kind] += d.amount;
    }
};

// Passes the whole record on, and reserves nothing because icr_Reserv is not overridden.
class QuestReward final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_QuestReward"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        if (OrvelPlayer* p = AsPlayer(owner)) PlayerMoney::so_ply_InvenCellReleaser_QuestReward(*p, r);
    }
};

// Uses up the card item and then registers the card, reading one record both as a cell and as card
// data.
class CardRegist final : public CellClear {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CardRegist"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int result) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        // The item leaves its cell before the reply goes out and the card service is told.
        CellClear::icr_Apply(owner, r, result);
        const CardRegistData d = r.lc_Data<CardRegistData>();
        ReleaserMessages::CardRegistered(*p, d);
        CardService::Get().so_ply_CardRegist(*p, d.cardNo, d.value, uint8_t(d.cardByte), d.count);
    }
};

// Stores the item that came out of the card, then replies to the player with it.
class CardOpen final : public CellChange {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_CardOpen"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int result) const override {
        OrvelPlayer* p = AsPlayer(owner);
        if (p == nullptr) return;
        CellChange::icr_Apply(owner, r, result);
        // The slot in the reply comes from cellA, while the item was stored at the cell named in
        // the record's data. It is cut to one byte: cellA 0x2405 gives slot 5.
        ReleaserMessages::CardOpened(*p, r.lc_Data<CellItemData>(), uint8_t(Loc::icl_Slot(r.cellA)));
    }
};

// Starts a map link from link data carried in the record; an owner that is not a player is
// skipped.
class LinkInfo final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_LinkInfo"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        if (OrvelPlayer* p = AsPlayer(owner)) ReleaserMessages::LinkTo(*p, r.lc_Data<LinkData>());
    }
};

// Adds a sold item to the owner's sell list under its registration number. ItemRepurchase is the
// reverse step.
class ItemSell final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_ItemSell"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        const SellData d = r.lc_Data<SellData>();
        SellItemManager::so_ply_SellItemList_Insert(owner, d.regNo, d.item);
    }
};

// Takes an entry off the sell list by its key. No cell or money changes here.
class ItemRepurchase final : public InvenCellReleaser_NotNone {
public:
    const char* icr_Name() const override { return "InventoryLocking::InvenCellReleaser_ItemRepurchase"; }
    void icr_Apply(OrvelObject& owner, const LockedCell& r, int) const override {
        SellItemManager::so_ply_SellItemList_Remove(owner, r.lc_Data<RepurchaseData>().key);
    }
};

} // namespace

// Each accessor owns one function-local static, built on its first call and the same object from
// then on, so a returned reference stays valid while the program runs. Trailing arguments go to
// the constructor, which is how the academy types get their names.
#define ZONE_RELEASER(Name, Type, ...)                \
    const InvenCellReleaser& Releasers::Name() {    \
        static const Type r{__VA_ARGS__};             \
        return r;                                     \
    }
// Where an accessor and its class share a name, the word class is required: inside the member
// function the plain name finds the function and hides the type.
ZONE_RELEASER(Base, InvenCellReleaser)
ZONE_RELEASER(CenChange, class CenChange)
ZONE_RELEASER(FameChange, class FameChange)
ZONE_RELEASER(CoinChange, class CoinChange)
ZONE_RELEASER(CellClear, class CellClear)
ZONE_RELEASER(CellChange, class CellChange)
ZONE_RELEASER(CellChangeSmall, class CellChangeSmall)
ZONE_RELEASER(GuildStorageClear, class GuildStorageClear)
ZONE_RELEASER(GuildStorageChange, class GuildStorageChange)
ZONE_RELEASER(GuildAcademyRewardStorageRelocClear, AcademyClear,
              "InventoryLocking::InvenCellReleaser_GuildAcademyRewardStorageRelocClear")
ZONE_RELEASER(GuildAcademyRewardStorageWithdrawClear, AcademyClear,
              "InventoryLocking::InvenCellReleaser_GuildAcademyRewardStorageWithdrawClear")
ZONE_RELEASER(GuildAcademyRewardStorageChange, AcademyChange,
              "InventoryLocking::InvenCellReleaser_GuildAcademyRewardStorageChange")
ZONE_RELEASER(GuildAcademyRewardStorageReloc, AcademyChange,
              "InventoryLocking::InvenCellReleaser_GuildAcademyRewardStorageReloc")
ZONE_RELEASER(GuildAcademyRewardStorageInfoZoneRng, AcademyInfo)
ZONE_RELEASER(FurnitureReloc, class FurnitureReloc)
ZONE_RELEASER(FurnitureCellClear, class FurnitureCellClear)
ZONE_RELEASER(EquipLocation, class EquipLocation)
ZONE_RELEASER(UnEquipInfo, class UnEquipInfo)
ZONE_RELEASER(ItemUse, class ItemUse)
ZONE_RELEASER(PointStone, class PointStone)
ZONE_RELEASER(QuestReward, class QuestReward)
ZONE_RELEASER(CardRegist, class CardRegist)
ZONE_RELEASER(CardOpen, class CardOpen)
ZONE_RELEASER(LinkInfo, class LinkInfo)
ZONE_RELEASER(ItemSell, class ItemSell)
ZONE_RELEASER(ItemRepurchase, class ItemRepurchase)
#undef ZONE_RELEASER

const InvenCellReleaser& Releasers::ForClear(uint16_t cellA) {
    // Only the box part decides; the slot is ignored. For example 0x1003 is box 4, slot 3, and
    // gets GuildStorageClear.
    const uint8_t box = Loc::icl_Box(cellA);
    if (box == ItemBoxType::GuildStorage) return GuildStorageClear();
    if (ItemBoxType::IsFurniture(box)) return FurnitureCellClear();
    // Academy cells get the withdrawal variant here. The relocation one has to be asked for by
    // name.
    if (box == ItemBoxType::GuildAcademyReward) return GuildAcademyRewardStorageWithdrawClear();
    return CellClear();
}

const InvenCellReleaser& Releasers::ForStore(uint16_t cellA) {
    // Mirrors ForClear with the storing releasers. The order of the tests does not matter, since a
    // word has just one box type.
    const uint8_t box = Loc::icl_Box(cellA);
    if (ItemBoxType::IsFurniture(box)) return FurnitureReloc();
    if (box == ItemBoxType::GuildStorage) return GuildStorageChange();
    if (box == ItemBoxType::GuildAcademyReward) return GuildAcademyRewardStorageChange();
    return CellChange();
}

} // namespace InventoryLocking

namespace ItemLotAnalyser {

LotAnalyser& TheLotAnalyser() {
    // One list serves all cell releasers, and pairs build up in it until la_Clear is called.
    // Without that call, one answer's changes would be counted into the next.
    static LotAnalyser a;
    return a;
}

void LotAnalyser::ila_Store(uint16_t cellLocation, const ItemRecord& item, int sign) {
    // Only inventory cells count. An item moved from the inventory to a storage box therefore
    // shows as a loss, while a move between two inventory cells cancels out.
    if (ItemCellLocation::icl_Box(cellLocation) != ItemBoxType::Inventory || item.ir_IsEmpty()) return;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    // Widened to signed 64 bits before the sign is applied, so that a loss becomes a negative
    // number.
    const int64_t change = int64_t(kind.iac_GetLot(item)) * sign;
    // Changes to the same item are summed into one pair: -10 from one cell and +10 in another
    // leave a pair with lot 0, which stays in the list.
    for (int i = 0; i < count_; ++i)
        if (pairs_[i].itemId == item.ir_ItemID) {
            pairs_[i].lot += change;
            return;
        }
    // Checked after the search, so a full list still accepts changes to ids it already holds. A
    // change for a new id is dropped with an assertion.
    if (count_ >= kCapacity) {
        g_Assert.ac_AssertFail("ItemLotAnalyser::ItemLotAnalyser::ila_Store : List leck", 0);
        return;
    }
    pairs_[count_++] = Pair{item.ir_ItemID, change};
}

void ReportLotChanges(OrvelObjectClass::OrvelObject& owner, const LotAnalyser& lots) {
    if (owner.so_ObjectType() != ObjectKind::Player) return;
    auto& p = static_cast<OrvelObjectClass::OrvelPlayer&>(owner);
    for (int i = 0; i < lots.la_Count(); ++i) {
        // The minimon lists are asked once the whole index is applied: in the
        // middle of a move the item may seem gone from the inventory.
        if (lots.la_At(i).lot < 0) Minimon::LotChanged(p, lots.la_At(i).itemId);
        // Pairs whose total came to 0 are passed on too. For a loss, the minimon check runs before
        // this call.
        script::ObjectOps::Of(owner).so_ply_ItemLotChange(owner, lots.la_At(i).itemId, lots.la_At(i).lot);
    }
}

} // namespace ItemLotAnalyser
