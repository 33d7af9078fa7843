/*
 * Gives the pet system access to pet items in the player's inventory through the pets::PetItems
 * interface. Reads go through CellOf and accept any cell, while writes go through MutablePetCell,
 * which accepts pet items alone. The setters change the attribute bytes in the bag directly;
 * pi_Save then sends the finished record to the database, so it belongs after them.
 * InstallPetItems has to run before the pet system can reach these items.
 */
#include "itemfeature/PetItemUse.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemUseResult.h"
#include "item/PlayerMoney.h"
#include "itemfeature/ItemUse.h"
#include "lua/LuaService.h"
#include "mob/PetSystem.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

using OrvelObjectClass::OrvelPlayer;

// The pet item's attribute block: register number, name (16 characters and
// a NUL), summoned flag.
constexpr int kRegist = 0, kName = 8, kNameBytes = 17, kSummoned = 25;
constexpr uint8_t kPetClass = 36;

// Null when the player has no items, the box is absent or the slot is out of range. An empty cell
// is still returned, so callers that need an item test for it.
const ItemInventoryCell* CellOf(OrvelPlayer& p, uint16_t slot) {
    const PlayerItems* items = PlayerItems::Find(p);
    const ItemBag* box = items != nullptr ? items->inventory.ci_Box(ItemBoxType::Inventory) : nullptr;
    if (box == nullptr || slot >= box->ib_Capacity()) return nullptr;
    return &box->ib_Cell(slot);
}

// The class test protects other items: the offsets above mean something else in an attribute block
// that is not a pet's.
ItemInventoryCell* MutablePetCell(OrvelPlayer& p, uint16_t slot) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemBag* box = items.inventory.ci_Box(ItemBoxType::Inventory);
    ItemInventoryCell* cell = box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty() || cell->iic_Kind == nullptr ||
        cell->iic_Kind->iac_ItemClass() != kPetClass)
        return nullptr;
    return cell;
}

uint16_t CellWord(uint16_t slot) { return uint16_t(ItemBoxType::Inventory << 10 | slot); }

class PlayerPetItems : public pets::PetItems {
public:
    // Fills the view step by step and returns true even when it stops early. The flags cell,
    // record and attribute tell how far it came; the registration and name are copied for the pet
    // class alone.
    bool pi_Read(pets::Player& p, uint16_t slot, pets::PetItemView* out) override {
        *out = pets::PetItemView{};
        const ItemInventoryCell* cell = CellOf(p, slot);
        if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return true;
        out->cell = true;
        out->itemId = cell->iic_Item.ir_ItemID;
        const ItemDataBox::ItemEntry* entry = g_ItemDataBox[out->itemId];
        out->record = entry != nullptr && entry->info != nullptr;
        if (out->record)
            std::memcpy(out->indexName, entry->info->raw + ItemInfoField::kIndexName, ItemInfoField::kIndexNameWidth);
        out->attribute = cell->iic_Kind != nullptr;
        if (!out->attribute) return true;
        out->itemClass = cell->iic_Kind->iac_ItemClass();
        if (out->itemClass != kPetClass) return true;
        std::memcpy(&out->regist, cell->iic_Item.ir_Attr + kRegist, 4);
        std::memcpy(out->name, cell->iic_Item.ir_Attr + kName, pets::kNameBytes);
        return true;
    }
    // Gives the coming lock index without using it up; pi_Lock advances it.
    uint16_t pi_LockIndex(pets::Player& p) override { return PlayerItems::OfPlayer(p).inventory.locks.icl_NextIndex(); }
    bool pi_Lock(pets::Player& p, uint16_t index, uint16_t slot) override {
        auto& locks = PlayerItems::OfPlayer(p).inventory.locks;
        const bool locked = locks.icl_OnlyLock(index, ItemBoxType::Inventory, slot);
        // The index moves on whether or not the cell could be locked, so a failed try does not
        // leave its number for the next one.
        locks.icl_AdvanceIndex();
        return locked;
    }
    void pi_Free(pets::Player& p, uint16_t index) override {
        PlayerItems::OfPlayer(p).inventory.locks.icl_Free(&p, index);
    }
    void pi_SetRegist(pets::Player& p, uint16_t slot, int32_t regist) override {
        if (ItemInventoryCell* cell = MutablePetCell(p, slot)) std::memcpy(cell->iic_Item.ir_Attr + kRegist, &regist, 4);
    }
    void pi_SetName(pets::Player& p, uint16_t slot, const char* name) override {
        ItemInventoryCell* cell = MutablePetCell(p, slot);
        if (cell == nullptr) return;
        // All 17 bytes are cleared first, so no tail of a longer old name remains. At most 16 are
        // then copied, which keeps the closing NUL: a name of 20 characters is cut to 16.
        std::memset(cell->iic_Item.ir_Attr + kName, 0, kNameBytes);
        std::memcpy(cell->iic_Item.ir_Attr + kName, name, strnlen(name, kNameBytes - 1));
    }
    void pi_SetSummoned(pets::Player& p, uint16_t slot) override {
        if (ItemInventoryCell* cell = MutablePetCell(p, slot)) cell->iic_Item.ir_Attr[kSummoned] = 1;
    }
    void pi_Save(pets::Player& p, uint16_t slot) override {
        const char* name = "OrvelPlayer::sp_PetItemSave";
        ItemInventoryCell* cell = MutablePetCell(p, slot);
        if (cell == nullptr) {
            g_Assert.ac_AssertFail("OrvelPlayer::sp_PetItemSave : Item class invalid", int(slot));
            return;
        }
        // The request and the lock entry are both filled from this one copy, so they carry the
        // same record.
        const ItemRecord item = cell->iic_Item;
        // A request that cannot leave is told in the use answer's own form.
        auto refused = [&] { item_use::so_ply_ItemUseResultPacket(p, pets::kUseNotNow, item_use::kInventoryBox); };
        ItemDB::Request r(p, 1, name, ItemDB::FailAnswer{{0, 0}, 0});
        if (!r.Ok()) return refused();
        PacketBuild b(r.Packet(), 13, 73);
        b.u16(p.so_GetHandle()).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(r.LockIndex());
        b.bytes(&item.ir_RegNo, 8).u16(item.ir_ItemID);
        b.bytes(item.ir_Attr, cell->iic_Kind->iac_AttributeSize(item.ir_Attr));
        if (!r.Send(b.pb_Length())) return refused();
        // The item is stored back into the cell it came from, which keeps that cell locked under
        // the request's index. This follows a successful Send, so a refused save enters nothing.
        r.Locks().icl_StoreItem(r.LockIndex(), CellWord(slot), item, CellWord(slot), CellWord(slot));
        r.Done();
    }
    void pi_SendCell(pets::Player& p, uint16_t slot) override {
        // Uses the reading lookup, so an empty cell or an item of another class can be shown to
        // the player too.
        if (const ItemInventoryCell* cell = CellOf(p, slot)) PlayerMoney::sp_ChangeCell(p, CellWord(slot), cell->iic_Item, CellWord(slot));
    }
};

} // namespace

void InstallPetItems() {
    // Static because the pet system is handed a pointer to it, which must stay good after this
    // function returns.
    static PlayerPetItems items;
    pets::PetItems::Install(&items);
}
