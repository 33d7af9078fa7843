#include "itemfeature/PetItemUse.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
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
constexpr uint16_t kLockedCell = 1802;

const ItemInventoryCell* CellOf(OrvelPlayer& p, uint16_t slot) {
    const PlayerItems* items = PlayerItems::Find(p);
    const ItemBag* box = items != nullptr ? items->inventory.ci_Box(ItemBoxType::Inventory) : nullptr;
    if (box == nullptr || slot >= box->ib_Capacity()) return nullptr;
    return &box->ib_Cell(slot);
}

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
    uint16_t pi_LockIndex(pets::Player& p) override { return PlayerItems::OfPlayer(p).inventory.locks.icl_NextIndex(); }
    bool pi_Lock(pets::Player& p, uint16_t index, uint16_t slot) override {
        auto& locks = PlayerItems::OfPlayer(p).inventory.locks;
        const bool locked = locks.icl_OnlyLock(index, ItemBoxType::Inventory, slot);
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
        const ItemRecord item = cell->iic_Item;
        ItemDB::Request r(p, 1, name, ItemDB::FailAnswer{{12, 22}, pets::kUseNotNow});
        if (!r.Ok()) return;
        PacketBuild b(r.Packet(), 13, 73);
        b.u16(p.so_GetHandle()).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(r.LockIndex());
        b.bytes(&item.ir_RegNo, 8).u16(item.ir_ItemID);
        b.bytes(item.ir_Attr, cell->iic_Kind->iac_AttributeSize(item.ir_Attr));
        if (!r.Send(b.pb_Length())) return;
        r.Locks().icl_StoreItem(r.LockIndex(), CellWord(slot), item, CellWord(slot), CellWord(slot));
        r.Done();
    }
    void pi_SendCell(pets::Player& p, uint16_t slot) override {
        if (const ItemInventoryCell* cell = CellOf(p, slot)) PlayerMoney::sp_ChangeCell(p, CellWord(slot), cell->iic_Item, CellWord(slot));
    }
};

#pragma pack(push, 1)
struct ItemUseReq {  // 12/21
    uint16_t command;
    uint8_t slot;
    uint8_t box;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ItemUseReq, 4);

void Refuse(OrvelPlayer& p, uint16_t code, uint8_t box, uint16_t slot) {
    PacketBuilder<16> packet;
    if (auto* out = packet.pp_Layout<pets::ItemUseAck>({12, 22})) {
        out->code = code;
        out->cell = uint16_t(box << 10 | slot);
        out->kind = box;
        p.so_SendProtocol(packet);
    }
}

} // namespace

void PetItemUse_Request(OrvelPlayer& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ";
    const ItemUseReq* in = PacketLayout<ItemUseReq>(name, packet, n);
    if (in == nullptr) return;
    const uint8_t mode = p.so_GetMode();
    if (mode != 1 && mode != 2 && mode != 6) return Refuse(p, pets::kUseNotNow, in->box, in->slot);
    if (in->box != ItemBoxType::Inventory) return Refuse(p, pets::kUseInvalid, in->box, in->slot);
    const ItemInventoryCell* cell = CellOf(p, in->slot);
    if (cell == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : wrong slot", int(in->slot));
        return Refuse(p, pets::kUseInvalid, in->box, in->slot);
    }
    const PlayerItems* items = PlayerItems::Find(p);
    if (items != nullptr && items->inventory.locks.icl_IsLocked(ItemBoxType::Inventory, in->slot))
        return Refuse(p, kLockedCell, in->box, in->slot);
    if (cell->iic_Item.ir_IsEmpty() || g_ItemDataBox[cell->iic_Item.ir_ItemID] == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : Try to use empty cell", 0);
        return Refuse(p, pets::kUseEmpty, in->box, in->slot);
    }
    lua::service().tui_PullItemUseTriggers(p, cell->iic_Item.ir_ItemID);
    if (cell->iic_Kind != nullptr && cell->iic_Kind->iac_ItemClass() == kPetClass) pets::sp_PetSystem_Cast(p, in->slot);
}

void InstallPetItems() {
    static PlayerPetItems items;
    pets::PetItems::Install(&items);
}
