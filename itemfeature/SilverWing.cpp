// The silver wing: a menu instead of a use, a saved place in the item, and
// a portal cast that returns there without spending the wing.
#include <cstring>
#include <string>

#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/TravelItems.h"
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/WingItems.h"
#include "mob/MobPlayerState.h"
#include "mob/ServerMenu.h"
#include "server/MessageScripts.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace wing_items {

namespace {

// This is an index into the special-ID table of the item data box, not an item ID.
constexpr uint8_t kSilverWingSpecial = 2;
// Byte offsets inside the item's attributes: flag at 0, map in 1-2, X in 3-6, Y in 7-10. The
// numbers are packed without alignment, so they are read and written with memcpy. Saved wings
// carry this layout, so moving an offset would misread them.
constexpr int kSavedFlag = 0, kSavedMap = 1, kSavedX = 3, kSavedY = 7;

uint16_t SilverWingID() { return g_ItemDataBox.idb_GetSpecialID()[kSilverWingSpecial]; }

// Gives null when the player has no inventory box or the slot lies past its capacity. A returned
// cell may still be empty or hold another item, so the callers pass it through HoldsSilverWing.
ItemInventoryCell* SilverInventoryCell(Player& p, uint8_t slot) {
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(item_use::kInventoryBox);
    return box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
}

// Accepts null, so the result of SilverInventoryCell can be handed in directly. The item must also
// have its kind resolved, not just a matching ID.
bool HoldsSilverWing(const ItemInventoryCell* cell) {
    return cell != nullptr && !cell->iic_Item.ir_IsEmpty() && cell->iic_Kind != nullptr &&
           cell->iic_Item.ir_ItemID == SilverWingID();
}

void SilverAnswer(Player& p, uint16_t code) { item_use::so_ply_ItemUseResultPacket(p, code, item_use::kInventoryBox); }

// The menu's data carries the wing's cell; anything but an inventory cell
// names no wing.
bool MenuSlot(const uint8_t* data, uint8_t* slot) {
    uint16_t word;
    std::memcpy(&word, data, 2);
    // The upper six bits name the box and the lower ten the cell, so only a word whose upper bits
    // equal kMenuCell passes.
    if ((word & 0xFC00) != kMenuCell) return false;
    *slot = uint8_t(word & 0x3FF);
    // Ten bits can hold up to 1023 but a slot is one byte. Cell 300 would be stored as 44, and the
    // false result here tells the caller not to use it.
    return (word & 0x3FF) <= 0xFF;
}

Player* MenuPlayer(OrvelObjectClass::OrvelObject& object) { return CastToPlayer(&object); }

// The item may have been moved while the menu stood open, so the slot is only a hint here and
// sp_SilverWing_PortalCast looks at the cell again.
void smfm_Silverwing_Portal(OrvelObjectClass::OrvelObject& object, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_Silverwing_Portal");
    Player* p = MenuPlayer(object);
    uint8_t slot;
    if (p != nullptr && MenuSlot(data, &slot)) sp_SilverWing_PortalCast(*p, slot);
}

void smfm_Silverwing_LocSet(OrvelObjectClass::OrvelObject& object, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_Silverwing_LocSet");
    Player* p = MenuPlayer(object);
    uint8_t slot;
    if (p != nullptr && MenuSlot(data, &slot)) sp_silverwing_Setloc(*p, slot);
}

// Answers the use as done although nothing was changed, then resets the menu actor, because
// sp_SilverWingMenu refuses to open while that actor is not empty.
void smfm_Silverwing_Cancel(OrvelObjectClass::OrvelObject& object, uint8_t*) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_Silverwing_Cancel");
    Player* p = MenuPlayer(object);
    if (p == nullptr) return;
    SilverAnswer(*p, UseEffect::kUseDone);
    if (ServerMenuActor* actor = ServerMenu::sp_GetServerMenuActor(*p)) actor->sma_Reset();
}

std::string MenuText(const char* key) { return std::string(g_MenuStringScript.ss_GetScrString(key)); }

} // namespace

// Builds the menu one entry at a time and opens it last. Each entry pairs a callback with the same
// two-byte cell word, which is how the callback later learns which wing was meant.
void sp_SilverWingMenu(Player& p, uint8_t slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SilverWingMenu");
    MobPlayerState* mob = MobPlayerState::Of(p);
    // Returns without an answer if another server menu or an open entry is active, so two menus
    // are never mixed in one actor.
    if (mob == nullptr || !mob->serverMenu.sma_IsEmpty() || mob->openEntry != nullptr) return;
    const ItemInventoryCell* cell = SilverInventoryCell(p, slot);
    if (!HoldsSilverWing(cell)) return;
    // Slot 5 becomes kMenuCell with 5 in its low bits, and MenuSlot turns it back into 5.
    const uint16_t word = uint16_t(kMenuCell | slot);
    ServerMenu::sp_ServerMenuTitle(p, MenuText("SilverWingTitle").c_str());
    // The portal entry is offered only when a place has been saved. A wing without one shows just
    // the save and cancel entries.
    if (cell->iic_Item.ir_Attr[kSavedFlag] != 0)
        ServerMenu::sp_ServerMenuItem(p, &smfm_Silverwing_Portal, MenuText("SilverWingPortal").c_str(), &word, 2);
    ServerMenu::sp_ServerMenuItem(p, &smfm_Silverwing_LocSet, MenuText("SilverWingLocSet").c_str(), &word, 2);
    const std::string cancel(g_ETCScript.ss_GetScrString("Cancel"));
    ServerMenu::sp_ServerMenuItem(p, &smfm_Silverwing_Cancel, cancel.c_str(), &word, 2);
    ServerMenu::sp_ServerMenuOpen(p, 0, ServerMenu::kNoNPC, nullptr, kMenuRange);
}

// Saves the player's present map and position into the wing. The new attributes are written to a
// copy of the item and sent to the database, and the live cell is not touched here.
void sp_silverwing_Setloc(Player& p, uint8_t slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_silverwing_Setloc");
    ItemInventoryCell* cell = SilverInventoryCell(p, slot);
    if (!HoldsSilverWing(cell)) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_silverwing_Setloc : wrong item",
                               cell != nullptr ? int(cell->iic_Item.ir_ItemID) : -1);
        return SilverAnswer(p, UseEffect::kUseEmpty);
    }
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    // Saving needs a field row whose wing-save flag is set. A player without a map gets the same
    // refusal.
    if (row == nullptr || row[FieldListRow::kWingSaveFlag] == 0) return SilverAnswer(p, travel_items::kNoRecall);
    // A cell already waiting for the database keeps its pending change.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsLocked(item_use::kInventoryBox, slot))
        return SilverAnswer(p, UseEffect::kUseLocked);
    // Copying the whole record keeps the item's other data unchanged in the request, and a failed
    // send leaves the held wing as it was.
    ItemRecord copy = cell->iic_Item;
    const int32_t id = g_MapDataBox.mdb_IDFromName(map->fm_Name);
    // The attribute has only 16 bits for the map. An unknown name (negative ID) or an ID such as
    // 70000 is stored as kNoMap instead of being cut to a wrong map.
    const uint16_t mapID = id < 0 || id > 0xFFFF ? kNoMap : uint16_t(id);
    const int32_t x = p.so_GetLocationX(), y = p.so_GetLocationY();
    copy.ir_Attr[kSavedFlag] = 1;
    std::memcpy(copy.ir_Attr + kSavedMap, &mapID, 2);
    std::memcpy(copy.ir_Attr + kSavedX, &x, 4);
    std::memcpy(copy.ir_Attr + kSavedY, &y, 4);
    // The answer reflects whether the change request was accepted, not the database's later reply.
    SilverAnswer(p, item_use::sp_AttrChange2DB(p, slot, copy) ? UseEffect::kUseDone : UseEffect::kUseInvalid);
}

// Starts the skill cast that leads to the portal. The saved place is not read here. It is read
// after the cast by sp_SilverWing_PortalBlast.
void sp_SilverWing_PortalCast(Player& p, uint8_t slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SilverWing_PortalCast");
    ItemInventoryCell* cell = SilverInventoryCell(p, slot);
    if (!HoldsSilverWing(cell)) return SilverAnswer(p, UseEffect::kUseEmpty);
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[cell->iic_Item.ir_ItemID];
    const UseEffect::UsedItemEntry& use = UseEffect::g_UsedItemEffect.uie_GetEntry(cell->iic_Item.ir_ItemID);
    // A wing without a skill in the effect table leaves this null, and the check below then
    // refuses it together with an unknown skill or one that is not ready.
    const SkillDataIndex* skill =
        use.skill != UseEffect::UsedItemEffect::kNoSkill ? g_SkillDataBox.sdb_FindSkill(use.skill) : nullptr;
    if (entry == nullptr || skill == nullptr || skill->SkillInfo == nullptr || !item_use::ItemSkillReady(p, use.skill))
        return SilverAnswer(p, UseEffect::kUseNoSkill);
    item_use::StartItemCast(p, *entry, use.skill, *skill, slot);
}

// Carries out the return once the cast has ended. It never lowers the item count, so the wing
// stays in its cell for the next use.
void sp_SilverWing_PortalBlast(Player& p, uint8_t slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SilverWing_PortalBlast");
    const ItemInventoryCell* cell = SilverInventoryCell(p, slot);
    if (!HoldsSilverWing(cell)) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_silverwing_Setloc : wrong item",
                               cell != nullptr ? int(cell->iic_Item.ir_ItemID) : -1);
        return;
    }
    const uint8_t* attr = cell->iic_Item.ir_Attr;
    uint16_t mapID;
    int32_t x, y;
    std::memcpy(&mapID, attr + kSavedMap, 2);
    std::memcpy(&x, attr + kSavedX, 4);
    std::memcpy(&y, attr + kSavedY, 4);
    // Both a wing with no saved place and a map ID without a row end here, before any packet goes
    // out or the player is moved.
    const MapInfo* row = attr[kSavedFlag] != 0 ? g_MapDataBox[mapID] : nullptr;
    if (row == nullptr) return;
    Name3 map;
    std::memcpy(map.fn_Bytes, reinterpret_cast<const uint8_t*>(row) + MapInfoField::kName, MapInfoField::kNameWidth);
    PacketBuilder<8> done;
    PacketBuild b(done, 12, 26);
    if (b.pb_Finish()) p.so_SendProtocol(done);
    // Both packets are sent before LinkPlayer, which comes last because it starts the move to the
    // other map.
    SilverAnswer(p, UseEffect::kUseDone);
    travel_items::LinkPlayer(p, map, x, y);
}

} // namespace wing_items

namespace UseEffect {

namespace {

// Connects the wing to the general item use: the recall check first, then the menu, and after the
// portal's cast the move itself.
class UseItemSilverWing final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override { return travel_items::sp_CanRecallHere(p); }
    // The slot is passed on without looking at the cell, since sp_SilverWingMenu checks it. The
    // result is true even when that method declines to open a menu.
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell*) const override {
        wing_items::sp_SilverWingMenu(p, slot);
        return true;
    }
    void uib_AfterCast(Player& p, ItemBag& box, uint16_t itemID, uint8_t slot) const override {
        FUNCTION_TRACE("UseEffect::UseItemSilverWing::uib_AfterCast");
        const ItemInventoryCell* cell = slot < box.ib_Capacity() ? box.ib_MutableCell(slot) : nullptr;
        const uint16_t held = cell != nullptr ? cell->iic_Item.ir_ItemID : ItemRecord::kNoItem;
        // The slot may have changed during the cast. An empty or missing cell is compared as
        // kNoItem, so it fails in the same way as a different item.
        if (held != itemID) {
            g_Assert.ac_AssertFail("UseEffect::UseItemSilverWing::uib_AfterCast : Item Changed", int(held), int(itemID));
            return item_use::so_ply_ItemUseResultPacket(p, kUseInvalid, item_use::kInventoryBox);
        }
        wing_items::sp_SilverWing_PortalBlast(p, slot);
    }
};

// The object holds no state of its own, so one constant instance serves all players and the
// reference returned by SilverWing stays valid.
const UseItemSilverWing kSilverWingEffect;

} // namespace

const UseItemBase& SilverWing() { return kSilverWingEffect; }

} // namespace UseEffect
