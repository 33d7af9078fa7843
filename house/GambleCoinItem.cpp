// Coin items (item class 28): used from the inventory, the item's charged-
// effect row of kind 32 names the coins it gives. The database takes the
// item and gives the coins in one request (47/25 → 47/26); nothing changes
// before its success answer.
#include "house/GambleCoinItem.h"

#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace gamble_coins {

namespace {

constexpr uint32_t kCoinItemClass = 28;
constexpr uint32_t kCoinEffectKind = 32;
constexpr uint8_t kInventoryBox = 9;

void UseResult(Player& p, uint16_t code) { item_use::so_ply_ItemUseResultPacket(p, code, kInventoryBox); }

class UseItemGBCoin final : public UseEffect::UseItemBase {
public:
    // Lets each item of the class through, because the real checks sit in the request, which
    // answers its own refusals.
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return UseEffect::kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        // The effect reports true even after a refusal, since the player has then already been
        // answered through UseResult.
        NC_GAMBLE_COIN_DB_USE_COINITEM_REQ(p, slot, cell);
        return true;
    }
};

// One stateless object serves all coin items. RegisterCoinItems hands out its address, so it has
// to live as long as the effect table uses it.
const UseItemGBCoin kCoinItemEffect;

} // namespace

// Leaves *amount untouched without a row but writes it before the kind is judged, so callers may
// use it only on true.
bool CoinItemAmount(uint16_t itemID, uint16_t* amount) {
    const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByItem(itemID);
    if (row == nullptr) return false;
    const uint32_t kind = row->kind;
    *amount = row->value;
    return kind == kCoinEffectKind;
}

void NC_GAMBLE_COIN_DB_USE_COINITEM_REQ(Player& p, uint8_t slot, const ItemInventoryCell* cell) {
    const char* name = "OrvelObjectClass::OrvelPlayer::NC_GAMBLE_COIN_DB_USE_COINITEM_REQ";
    FUNCTION_TRACE(name);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return UseResult(p, UseEffect::kUseInvalid);
    uint32_t kind = 0;
    gamble_player::sp_GetGambleKind(p, &kind);
    if (kind != 0) return UseResult(p, UseEffect::kUseNotNow);
    uint16_t amount = 0;
    if (!CoinItemAmount(cell->iic_Item.ir_ItemID, &amount)) return UseResult(p, UseEffect::kUseInvalid);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory);
    // The item's data comes from the cell but the lock word from the slot, so both must name the
    // same place; otherwise one item would be sent and another cleared.
    if (box == nullptr || slot >= box->ib_Capacity() || box->ib_MutableCell(slot) != cell)
        return UseResult(p, UseEffect::kUseInvalid);
    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return UseResult(p, UseEffect::kUseNotNow);
    const ItemRecord item = cell->iic_Item;
    const uint16_t word = ItemCellLocation::icl_Make(ItemBoxType::Inventory, slot);
    PacketBuild b(req.Packet(), 47, 25);
    b.u16(uint16_t(p.so_OwnHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p));
    // Coins travel as two 32-bit halves; the amount has 16 bits, so the upper half is 0. The lock
    // index goes along to tie the request to its locks.
    b.bytes(&item.ir_RegNo, 8).u32(amount).u32(0).u16(req.LockIndex());
    // Locks are stored only once the request has left, so a failed send leaves no change waiting
    // for an answer.
    if (!req.Send(b.pb_Length())) return UseResult(p, UseEffect::kUseInvalid);
    // Coins from an item are not bought: the day's exchange stays.
    req.Locks().icl_StoreGBCoin(req.LockIndex(), amount, 0, 1, 0);
    // Shares the index with the coins, so the one answer settles both together.
    req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    req.Done();
}

void RegisterCoinItems() {
    UseEffect::UsedItemEffect& effects = UseEffect::g_UsedItemEffect;
    const uint16_t skill = effects.uie_UseSkillID("UseSkill");
    const uint32_t count = g_ItemDataBox.idb_GetEntryCount();
    // IDs are 16 bits wide: the loop ends at 0xFFFE at the latest, and empty entries are skipped
    // before their class is read.
    for (uint32_t id = 0; id < count && id < 0xFFFF; ++id)
        if (g_ItemDataBox[id] != nullptr && uint32_t(ItemRow::ir_Class(uint16_t(id))) == kCoinItemClass)
            effects.uie_SetEffect(uint16_t(id), &kCoinItemEffect, skill);
}

} // namespace gamble_coins
