/*
 * Creates items for a player without payment and has the database confirm them. A call by item
 * number builds a record, the next overload finds a free inventory cell, and sp_CreateItemByAdmin
 * checks that cell, sends 13/1 and records the item in the player's lock list. The two
 * acknowledgement handlers then apply or free that lock index. Capsules and containers leave this
 * path through the hook table, which the purchase code shares.
 */
#include "item/ItemCreate.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemStorage.h"
#include "item/ItemTableRows.h"
#include "item/PlayerMoney.h"
#include "mob/PupDataBox.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemCreate {

namespace {

using Loc = ItemCellLocation;
constexpr ProtocolCommand kNoKindAnswer{12, 4};
constexpr int32_t kCapsuleClass = 29, kPetClass = 36;
// Where the item follows in 13/1, counted from offset 2.
constexpr uint16_t kItemOffset = 46;

} // namespace

// The table's 64-bit id is narrowed only when it fits; a negative or too large value becomes -1,
// which sp_CreateItemByAdmin treats as no pet.
int32_t PetIdOfItemFromTable(const char* itemIndexName) {
    const int64_t id = g_PupDataBox.pupdb_GetPetIDOfItem(itemIndexName);
    return id < 0 || id > INT32_MAX ? -1 : int32_t(id);
}

// Every caller gets the same modifiable table, created on first use. An entry may be unset, so the
// callers test a pointer before calling through it.
Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

// The item number must already be set, as it selects both the option key and the attribute layout.
// The item is left as it is when there is no roller, no server row or no option block for its
// kind.
void ApplyRandomOptions(ItemRecord& item) {
    if (TheHooks().rollRandomOption == nullptr) return;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[item.ir_ItemID];
    if (entry == nullptr || entry->server == nullptr) return;
    uint8_t* block = ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_GetRandomOption(item);
    if (block == nullptr) return;
    TheHooks().rollRandomOption(entry->server->raw + ItemInfoServerField::kRandomOptionKey, block);
}

// True means the request was sent, not that the item is in its cell; that follows with the
// acknowledgement. False does not prove that nothing happened, because capsules and containers
// passed to a maker also return false.
bool sp_CreateItemByAdmin(Player& p, uint8_t boxType, uint16_t slot, const ItemRecord& given) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_CreateItemByAdmin";
    FUNCTION_TRACE(name);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    if (!ItemRow::ir_Exists(given.ir_ItemID)) {
        ops.so_SendErrorCode(p, kNoKindAnswer.Word(), kNoKindCode);
        return false;
    }
    ItemRecord item = given;
    const int32_t itemClass = ItemRow::ir_Class(item.ir_ItemID);
    if (itemClass == kCapsuleClass) {
        if (TheHooks().makeCapsule != nullptr) TheHooks().makeCapsule(p, item, 0, 0, 0);
        return false;
    }
    if (itemClass == kPetClass) {
        const char* index = ItemRow::ir_IndexName(item.ir_ItemID);
        const int32_t pet = TheHooks().petIdOfItem != nullptr && index != nullptr ? TheHooks().petIdOfItem(index) : -1;
        if (pet < 0) return false;
        // No pet registered yet, the pet's id, an empty name, not summoned.
        ItemKinds::Put32(item.ir_Attr, 0, 0xFFFFFFFFu);
        ItemKinds::Put32(item.ir_Attr, 4, uint32_t(pet));
        ItemKinds::Zero(item.ir_Attr, 8, 17);
        item.ir_Attr[25] = 0;
    }
    // The maker is offered every class that gets this far and decides by its return value; true
    // ends the ordinary creation here.
    if (TheHooks().magicContainerMake != nullptr && TheHooks().magicContainerMake(p, item, 0, 0)) return false;
    if (p.so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::OrvelInvenSearch::sp_CreateItemByAdmin : Invalid so_Field",
                               0);
        return false;
    }
    // The cell the database will fill: one the player owns, free and unlocked.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemBag* box = boxType == ItemBoxType::Inventory || boxType == ItemBoxType::Equipment
                       ? items.inventory.ci_Box(boxType)
                       : nullptr;
    // The inventory is limited to the size its owner may use, equipment to its full capacity.
    // Another box type leaves box null and end 0, so every slot is rejected below.
    const int end = box == nullptr ? 0
                    : boxType == ItemBoxType::Inventory ? box->ib_UsableSize(&items.owner)
                                                        : box->ib_Capacity();
    // The order matters: the null and range tests come first so that ib_Cell is reached only with
    // a valid box and slot.
    if (locks == nullptr || box == nullptr || int(slot) >= end || !box->ib_Cell(slot).iic_Item.ir_IsEmpty() ||
        locks->icl_IsLocked(boxType, slot)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_CreateItemByAdmin : Cell not free",
                               int(Loc::icl_Make(boxType, slot)));
        return false;
    }
    const bool equipment = boxType == ItemBoxType::Equipment;
    // Equipment needs a second record for the equip location stored after the send, in addition to
    // the item itself.
    ItemDB::Request r(p, equipment ? 2 : 1, name, {{0, 0}, 0});
    if (!r.Ok()) return false;
    const uint16_t loc = Loc::icl_Make(boxType, slot);
    const uint32_t charNo = ops.sp_GetCharNo(p);
    char map[12] = {};
    std::memcpy(map, &p.so_GetFieldMap()->fm_Name, sizeof map);
    PacketBuild b(r.Packet(), 13, 1);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u16(r.LockIndex()).u32(charNo).bytes(map, 12);
    b.u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY())).u16(loc);
    // kItemOffset matches the bytes written so far: 34 up to the location, 8 and 2 for the item
    // and 2 for the offset itself make 46. A changed field above means a changed constant.
    b.bytes(&item.ir_RegNo, 8).u16(item.ir_ItemID).u16(kItemOffset);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    uint8_t* w = reinterpret_cast<uint8_t*>(r.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* tail = kind.iac_WriteAttribute(item, w);
    // The attributes were written behind PacketBuild's own fields, so their length is added by
    // hand. Nothing is stored in the lock list if the send fails.
    if (!r.Send(b.pb_Length() + int(tail - w))) return false;
    r.Locks().icl_StoreItem(r.LockIndex(), loc, item, loc, loc);
    if (equipment) r.Locks().icl_EquipLocation(r.LockIndex(), int32_t(slot), int32_t(loc), -1, 0);
    r.Done();
    return true;
}

// Tries only the first cell that is empty and unlocked; if creation fails there, no other cell is
// attempted.
bool sp_MakeItem(Player& p, const ItemRecord& item) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_MakeItem");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return false;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    for (int s = 0; s < end; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            return sp_CreateItemByAdmin(p, ItemBoxType::Inventory, uint16_t(s), item);
    return false;
}

bool sp_MakeItem(Player& p, uint8_t creationType, uint16_t itemID, uint32_t lot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_MakeItem 2");
    if (!ItemRow::ir_Exists(itemID)) return false;
    ItemRecord item;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, itemID, creationType, uint32_t(own.zone), uint32_t(own.world));
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[itemID];
    // Unlike the shop's NewItem, this stops when the options give no item or the kind rejects the
    // count, so no request is made from a half-built record.
    if (kind.iac_ApplyOption(itemID, item, "-o") == ItemRecord::kNoItem) return false;
    if (!kind.iac_SetLot(item, lot)) return false;
    return sp_MakeItem(p, item);
}

void gds_NC_ITEMDB_ADMINCREATESUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ADMINCREATESUC_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // The lock index in the packet identifies the stored cell, and applying it completes the
    // creation. A player who cannot be found has returned above.
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
}

void gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // The player's failure notice tells the client nothing: only the locks go.
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
}

} // namespace ItemCreate
