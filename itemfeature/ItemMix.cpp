/*
 * Answers a player's mix request: checks the three offered cells, makes the product in a local
 * record, then asks the game database and locks the cells. Checks run first, and until the
 * database request is opened a refusal has changed nothing, so it only needs an answer code. The
 * cells themselves are never written here: spent items and product are handed to the lock list
 * under one lock index, and that same index travels in the packet.
 */
#include "itemfeature/ItemMix.h"

#include <algorithm>

#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "itemfeature/AccUpGradeDataBox.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/UpgradeDataBox.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace item_mix {

namespace {

constexpr uint8_t kMixBox = ItemBoxType::Inventory;
// Bit n stands for mode n: 2 + 4 + 64 = 70.
constexpr uint16_t kMixModes = 70;  // modes 1, 2, 6
constexpr int32_t kAmuletClass = 4, kCapsuleClass = 29, kPetClass = 36;

// Carries only refusals found before the database request is opened; success is not answered from
// here.
void MixAnswer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 106), code);
}

#pragma pack(push, 1)
// Packed so that the size is 2 + 3 = 5 bytes; with normal alignment it would be padded to 6 and no
// longer match the packet.
struct MixReq {
    uint16_t command;
    uint8_t catalyst, first, second;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(MixReq, 5);

// Filled only when OfferedAt returns 0. The pointer refers to the bag's own cell, not to a copy,
// so it shows whatever the cell holds at the time of reading.
struct Offered {
    uint8_t slot = 0;
    const ItemInventoryCell* cell = nullptr;
    uint32_t lot = 0;
};

// Compares registration numbers, not item ids, so another worn item of the same kind does not
// count. A missing equipment bag counts as nothing worn.
bool InEquipment(Player& p, uint64_t regNo) {
    const ItemBag* equip = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Equipment);
    if (equip == nullptr) return false;
    for (int s = 0; s < equip->ib_Capacity(); ++s) {
        const ItemRecord& r = equip->ib_Cell(s).iic_Item;
        if (!r.ir_IsEmpty() && r.ir_RegNo == regNo) return true;
    }
    return false;
}

// An offered cell: within the usable inventory, unlocked, holding an item
// with its row and kind and a stack count above 0; else `bad`. 0 when fine.
uint16_t OfferedAt(Player& p, uint8_t slot, uint16_t bad, Offered* out) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* box = items.inventory.ci_Box(kMixBox);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (box == nullptr || locks == nullptr) return bad;
    // The usable size can differ from the capacity; the smaller of the two keeps the index inside
    // the bag for ib_Cell below.
    if (slot >= std::min(box->ib_UsableSize(&items.owner), box->ib_Capacity())) return bad;
    if (locks->icl_IsLocked(kMixBox, slot)) return bad;
    const ItemInventoryCell& c = box->ib_Cell(slot);
    if (c.iic_Item.ir_IsEmpty() || c.iic_Kind == nullptr || !ItemRow::ir_Exists(c.iic_Item.ir_ItemID)) return bad;
    const uint32_t lot = c.iic_GetLot();
    if (lot == 0) return bad;
    // The one refusal that ignores `bad`: the player gets kEquipped whichever of the three cells
    // it was.
    if (InEquipment(p, c.iic_Item.ir_RegNo)) return kEquipped;
    out->slot = slot;
    out->cell = &c;
    out->lot = lot;
    return 0;
}

// The lowest usable cell that is both empty and unlocked, or -1. The lock test matters because a
// cell awaiting a product is still empty while its request is pending.
int FirstFreeSlot(Player& p) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* box = items.inventory.ci_Box(kMixBox);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (box == nullptr || locks == nullptr) return -1;
    const int usable = std::min(box->ib_UsableSize(&items.owner), box->ib_Capacity());
    for (int s = 0; s < usable; ++s)
        if (box->ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(kMixBox, uint16_t(s))) return s;
    return -1;
}

// One of an offered stack spent: a single item leaves, a larger stack is
// stored one fewer when the success applies it.
void LockSpentOne(ItemDB::Request& req, const Offered& o) {
    // The cell's own location is passed for every place the lock call takes, since the item does
    // not move.
    const uint16_t word = ItemCellLocation::icl_Make(kMixBox, o.slot);
    if (o.lot <= 1) {
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
        return;
    }
    // The count is lowered on a copy: a stack of 5 is handed to the lock as 4 while the cell still
    // shows 5.
    ItemRecord lower = o.cell->iic_Item;
    o.cell->iic_Kind->iac_SetLot(lower, o.lot - 1);
    req.Locks().icl_StoreItem(req.LockIndex(), word, lower, word, word);
}

} // namespace

// The function's static is set on the first call, so the single data must be loaded before that;
// later changes to it are not seen.
uint16_t MixCatalystID() {
    static const uint16_t id = g_SingleData.sd_Get("AddMixItem");
    return id;
}

uint8_t MixLeastUpgrade() {
    static const uint8_t least = uint8_t(g_SingleData.sd_Get("MixMinUpgrade"));
    return least;
}

// Works on a local record and writes `out` only at the very end, so a refused mix leaves the
// caller's record untouched.
uint16_t MakeMixProduct(uint16_t itemID, ItemRecord* out) {
    const char* product = ItemMixData_Find(ItemRow::ir_IndexName(itemID));
    if (product == nullptr) return kBadItem;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(product);
    if (id == ItemDataBox::kNoItem || !ItemRow::ir_Exists(id)) return kBadItem;
    const int32_t itemClass = ItemRow::ir_Class(id);
    // The class must be one the attribute container knows before the item's kind is fetched and
    // used.
    if (itemClass < 0 || itemClass >= int32_t(ItemAttributeClassContainer::kKinds)) return kCannotMake;
    // A capsule comes from the capsule maker, which would charge and consume
    // nothing here: it is not a mix product.
    if (itemClass == kCapsuleClass) return kCannotMake;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    ItemRecord item;
    item.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, ItemCreation::Bought, uint32_t(own.zone), uint32_t(own.world));
    kind.iac_ApplyOption(id, item, "-o");
    ItemCreate::ApplyRandomOptions(item);
    // The level is read after the random options are applied. Level 3 runs steps 1, 2 and 3 in
    // order, level 0 runs none, and a step that fails ends the loop but keeps the options of the
    // steps before it.
    if (itemClass == kAmuletClass) {
        const uint8_t level = Item_GetUpgradeLevel(item);
        for (int i = 1; i <= level; ++i) {
            uint8_t option[3] = {0, 0, 0};
            if (!g_AccUpGradeDataBox.augdb_StepOption(item, option, 1, uint8_t(i))) break;
        }
    }
    if (itemClass == kPetClass) {
        const char* index = ItemRow::ir_IndexName(id);
        // A missing hook, a missing index name and an unknown pet all end as a negative id, which
        // is refused below.
        const int32_t pet = ItemCreate::TheHooks().petIdOfItem != nullptr && index != nullptr
                                ? ItemCreate::TheHooks().petIdOfItem(index)
                                : -1;
        if (pet < 0) return kCannotMake;
        // No pet registered yet, the pet's id, an empty name, not summoned.
        ItemKinds::Put32(item.ir_Attr, 0, 0xFFFFFFFFu);
        ItemKinds::Put32(item.ir_Attr, 4, uint32_t(pet));
        // The pet fields follow one another: bytes 0 to 3, 4 to 7, then 17 bytes from 8 through
        // 24, then byte 25.
        ItemKinds::Zero(item.ir_Attr, 8, 17);
        item.ir_Attr[25] = 0;
    }
    if (kind.iac_GetLot(item) == 0) return kBadItem;
    *out = item;
    return kDone;
}

void sp_NC_ITEM_MIX_ITEM_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MIX_ITEM_REQ";
    FUNCTION_TRACE(name);
    const MixReq* in = PacketLayout<MixReq>(name, packet, n);
    if (in == nullptr) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A wrong mode or a lock list still busy with another request drops the packet without an
    // answer. The & 15 keeps the shift within 16 bits.
    if (((kMixModes >> (p.so_GetMode() & 15)) & 1u) == 0 || locks == nullptr || locks->icl_IsBusy()) return;
    Offered catalyst, first, second;
    // The catalyst is checked first, so its code wins when several cells are bad.
    if (const uint16_t code = OfferedAt(p, in->catalyst, kBadCatalyst, &catalyst)) return MixAnswer(p, code);
    if (catalyst.cell->iic_Item.ir_ItemID != MixCatalystID()) return MixAnswer(p, kBadCatalyst);
    // One cell offered twice would turn one item into two of the mix.
    if (in->first == in->catalyst || in->second == in->catalyst || in->first == in->second)
        return MixAnswer(p, kBadItem);
    if (const uint16_t code = OfferedAt(p, in->first, kBadItem, &first)) return MixAnswer(p, code);
    if (const uint16_t code = OfferedAt(p, in->second, kBadItem, &second)) return MixAnswer(p, code);
    const uint16_t itemID = first.cell->iic_Item.ir_ItemID;
    if (second.cell->iic_Item.ir_ItemID != itemID) return MixAnswer(p, kDiffer);
    for (const Offered* o : {&first, &second}) {
        // The level is asked of a copy, so the call cannot alter the item in the cell.
        ItemRecord copy = o->cell->iic_Item;
        if (Item_AdjUpgradeLevel(copy, 0) < MixLeastUpgrade()) return MixAnswer(p, kBelowLeast);
    }
    // MakeMixProduct looks the product up again; doing it here first makes an item without a mix
    // answer kBadItem even when the inventory is full.
    const char* productName = ItemMixData_Find(ItemRow::ir_IndexName(itemID));
    const uint16_t productID = productName != nullptr ? g_ItemDataBox.idb_IndexFromName(productName) : ItemDataBox::kNoItem;
    if (productID == ItemDataBox::kNoItem || !ItemRow::ir_Exists(productID)) return MixAnswer(p, kBadItem);
    // The offered cells still hold their items, so the product's cell can never be one of them. A
    // full inventory is refused even if the mix would empty a cell.
    const int freeSlot = FirstFreeSlot(p);
    if (freeSlot < 0) return MixAnswer(p, kCannotMake);
    ItemRecord product;
    if (const uint16_t code = MakeMixProduct(itemID, &product); code != kDone) return MixAnswer(p, code);

    // From here on failures return without MixAnswer; the request itself was given the 12/106
    // answer with kCannotMake.
    ItemDB::Request req(p, 4, name, ItemDB::FailAnswer{{12, 106}, kCannotMake});
    if (!req.Ok()) return;
    const uint16_t productCell = ItemCellLocation::icl_Make(kMixBox, uint16_t(freeSlot));
    PacketBuild b(req.Packet(), 13, 203);
    // Each offered cell adds 8 + 2 + 4 = 14 bytes, 42 for the three, in the order catalyst, first,
    // second. The count sent is the whole stack before one is spent.
    b.u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle()));
    for (const Offered* o : {&catalyst, &first, &second})
        b.bytes(&o->cell->iic_Item.ir_RegNo, 8).u16(o->cell->iic_Item.ir_ItemID).u32(o->lot);
    b.u16(productCell).bytes(&product, int32_t(sizeof product)).u16(req.LockIndex());
    // The locks below are set only once the packet is sent, so a failed send leaves no spent item
    // or product recorded.
    if (!req.Send(b.pb_Length())) return;
    for (const Offered* o : {&catalyst, &first, &second}) LockSpentOne(req, *o);
    // The record stored here is the one copied into the packet, so the zone and the database hold
    // the same registration number and options.
    req.Locks().icl_StoreItem(req.LockIndex(), productCell, product, productCell, productCell);
    // Reached only when the request was sent and all four cells are recorded; the early returns
    // above skip it.
    req.Done();
}

} // namespace item_mix
