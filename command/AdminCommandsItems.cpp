// Operator commands on the operator's items, money and inventory.
#include <cstring>
#include <string>
#include <vector>

#include "command/AdminCommandSupport.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipView.h"
#include "item/InventoryArrange.h"
#include "item/ItemBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreateCommand.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemPickup.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ServiceItems.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

// Carries out operator commands that make, destroy and arrange items, give money, and change
// charged effects, cooldowns and viewed equipment. The methods turn the typed words into numbers
// or an item id and hand the work to an item service, casting the operator to a player first where
// the service needs one. A failed cast ends the command without a reply. Clearing the inventory
// does more here: it gathers the slots of the unlocked cells first and destroys them in one call
// afterwards.
void AmpersandCommand::ac_MakeItem(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_MakeItem");
    std::vector<std::string> words{"&makeitem"};
    // argc counts the command word, but args starts after it, so the last argument is args[argc -
    // 2]. With argc 3 the loop takes args[0] and args[1].
    for (int i = 0; i + 1 < argc; ++i) words.emplace_back(args[i]);
    if (words.size() < 2) return;
    if (const char* reply = ItemCreate::ac_MakeItem(player, words)) ac_wall(player, reply);
}

void AmpersandCommand::ac_ClearInventory(uint16_t, OrvelObject& player, int, AmpArgs&) {
    const char* name = "AmpersandCommand::ac_ClearInventory";
    FUNCTION_TRACE(name);
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    PlayerItems& items = PlayerItems::OfPlayer(*p);
    const ItemBag* bag = items.inventory.ci_Box(ItemBoxType::Inventory);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
    if (bag == nullptr || locks == nullptr) return;
    ItemBoxIterItem cursor(*bag, &items.owner);
    UnlockedItemIterator unlocked(cursor, locks, ItemBoxType::Inventory);
    // Slots are gathered before anything is destroyed, because destroying inside the loop would
    // change the bag under the iterator.
    std::vector<uint16_t> slots;
    for (bool ok = unlocked.uii_Home(); ok; ok = unlocked.uii_Next()) {
        const uint16_t id = unlocked.uii_Cell().iic_Item.ir_ItemID;
        if (g_ItemDataBox[id] == nullptr) {
            // One number reports both item and cell: id 1234 in slot 7 gives 71234. The cell is
            // then left out of the list, so an item without a data row is not destroyed.
            g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(id) + 10000 * unlocked.uii_Position());
            continue;
        }
        slots.push_back(uint16_t(unlocked.uii_Position()));
    }
    // Requests of at most 127 items, each under its own lock index: the
    // count of one request has 7 bits.
    if (!slots.empty()) ItemDestroy::sp_DestroyInventoryItems(*p, slots, name);
}

void AmpersandCommand::ac_ArrangeInventory(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ArrangeInventory");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // The budget lives in the player's own item state and is not an argument of the call, so it is
    // written first.
    PlayerItems::OfPlayer(*p).arrange.budget = 144;
    InventoryArrange::so_ply_ArrangeInven(*p);
}

void AmpersandCommand::ac_GetMoney(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_GetMoney");
    OrvelPlayer* p = CastToPlayer(&player);
    const int32_t amount = ac_Scanf(args[0]);
    // Zero, text or a negative amount gives nothing; the money's own check
    // keeps it from passing its limit.
    if (p == nullptr || amount <= 0) return;
    // The cast comes after the sign check, since -1 would turn into 4294967295 here.
    ItemPickup::so_ply_PickupMoney(*p, uint32_t(amount), 0xFFFF);
}

void AmpersandCommand::ac_ChargedItem(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ChargedItem");
    // The typed number is cut to 16 bits, so 65537 arrives as 1.
    if (OrvelPlayer* p = CastToPlayer(&player)) charged::sp_ChargedItemTest(*p, uint16_t(ac_Scanf(args[0])));
}

void AmpersandCommand::ac_EraseChargeBuff(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_EraseChargeBuff");
    if (OrvelPlayer* p = CastToPlayer(&player)) charged::sp_RemoveAllChargeBuff(*p);
}

void AmpersandCommand::ac_ItemActionCoolTimeReset(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ItemActionCoolTimeReset");
    if (itemfeature::ObjectOps::Of(player).sp_ItemActionCoolTimeReset(player)) ac_wall(player, "Item Action CoolTime Reset");
}

void AmpersandCommand::ac_EquipBelongedCancelUse(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_EquipBelongedCancelUse");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    char packet[4] = {};
    // The command word packs 12 above the low ten bits and 72 into them: 12 * 1024 + 72 = 12360.
    // It fills the first two of the four bytes.
    const uint16_t word = uint16_t(12 << 10 | 72);
    std::memcpy(packet, &word, 2);
    // The arguments go in reversed: typing 5 9 puts 9 in packet[2] and 5 in packet[3].
    packet[2] = char(uint8_t(ac_Scanf(args[1])));
    packet[3] = char(uint8_t(ac_Scanf(args[0])));
    service_items::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(*p, packet, int(sizeof packet));
}

void AmpersandCommand::ac_ViewItemEquip(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ViewItemEquip");
    OrvelPlayer* p = CastToPlayer(&player);
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(args[0]);
    // The id is used only if it has a data row, so an unknown name ends here.
    if (p == nullptr || g_ItemDataBox[id] == nullptr) return;
    EquipView::sp_ViewItemEquip(*p, id);
}

void AmpersandCommand::ac_ViewItemUnequip(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ViewItemUnequip");
    if (OrvelPlayer* p = CastToPlayer(&player)) EquipView::sp_ViewItemUnequip(*p, ac_Scanf(args[0]));
}

void AmpersandCommand::ac_ViewItemUnequipAll(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ViewItemUnequipAll");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // Runs over slots 1 to 29, both included; slot 0 is not touched.
    for (int slot = 1; slot <= 29; ++slot) EquipView::sp_ViewItemUnequip(*p, slot);
}
