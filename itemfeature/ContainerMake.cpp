/*
 * Builds bought chests and capsules together with what is inside them, reached through the hooks
 * that Install sets in ItemCreate. A chest gets contents drawn by weight from its container row; a
 * capsule gets an end date and one inner item from its reward row. Both then take one free
 * inventory cell, send the complete records and the price to the database and stage the container
 * and the payment under one lock index. The contents get no inventory cells here, since they come
 * out when the container is opened.
 */
#include "itemfeature/ContainerMake.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/TreasureChestMaker.h"
#include "itemfeature/CLCReward.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ChestOpen.h"
#include "itemfeature/MagicContainer.h"
#include "mob/MobPlayerState.h"
#include "platform/Clock.h"
#include "player/PlayerService.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace container_make {

namespace {

constexpr uint8_t kInventory = ItemBoxType::Inventory;
constexpr int32_t kChestClass = 15, kCapsuleClass = 29;
constexpr const char* kTooLong = "OrvelObjectClass::OrvelPlayer::sp_KQReward : Packet Too Long";
// 13/160: the capsule's record from body byte 30, the inner one from 141;
// the packet ends 109 bytes into the inner record.
constexpr int kCapsuleBuyLength = 252, kInnerAt = 141;
// ChargedEffect.orv: the item name at 2, the hours at 34.

void BuyAnswer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 4), code);
}

uint32_t McCharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// A negative map index is sent as 0xFFFF, so the database does not receive it as an ordinary map
// number.
uint16_t MapIdOf(Player& p) {
    const int16_t index = p.so_mapindex();
    return index < 0 ? 0xFFFF : uint16_t(index);
}

// The record is cleared before it gets its registration number, as clearing afterwards would wipe
// the number. The id must be a known item, since it picks the attribute class that applies the
// option.
void NewRecord(ItemRecord& item, uint16_t id, uint8_t creationType) {
    item.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, creationType, uint32_t(own.zone), uint32_t(own.world));
    ItemAttributeClassContainer::Get()[id].iac_ApplyOption(id, item, "-o");
}

bool MakeChestHook(Player& p, const ItemRecord& item, uint32_t a, uint32_t b) {
    return sp_MagicContainerMake(p, item, a, b);
}

void MakeCapsuleHook(Player& p, const ItemRecord& item, uint64_t money, uint32_t fame, uint32_t coins) {
    so_MakeCapsuleItem(p, item, money, fame, coins);
}

} // namespace

// A highest value at or below the lowest, or a gap above 99, gives the lowest without a draw. For
// 3 and 7 the draw is made with 4 and added to 3.
uint8_t ContentUpgrade(uint8_t lowest, uint8_t highest) {
    const int spread = int(highest) - int(lowest);
    if (spread < 1 || spread > 99) return lowest;
    return uint8_t(lowest + g_RandomTable.rt_TableRandom(spread));
}

// A reversed range gives its lowest value. For 2 and 5 the draw is made with 5 - 2 + 1 = 4 and
// added to 2.
int ContentCount(uint16_t lowest, uint16_t highest) {
    if (highest < lowest) return lowest;
    return lowest + g_RandomTable.rt_TableRandom(highest - lowest + 1);
}

// On false the caller's hours stay as they were.
bool CapsuleHours(uint16_t capsuleID, int* hours) {
    const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByItem(capsuleID);
    if (row == nullptr) return false;
    *hours = row->hours;
    return true;
}

// The return value does not tell whether a chest was made. True also covers an empty item, a
// missing container row and a failed request or send; false covers a wrong class, an empty maker,
// no free cell and contents that could not be written.
bool sp_MagicContainerMake(Player& p, const ItemRecord& item, uint32_t a, uint32_t b) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_MagicContainerMake";
    FUNCTION_TRACE(name);
    if (item.ir_IsEmpty()) return true;
    if (ItemRow::ir_Class(item.ir_ItemID) != kChestClass) return false;
    TreasureChestMaker maker(item.ir_ItemID, kChestCreation, 0);
    if (maker.tcm_Count() == 0) return false;
    const MagicContainer::Container* c = g_MagicContainer.mc_Find(item.ir_ItemID);
    if (c == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MagicContainerMake : Null Container", int(item.ir_ItemID));
        return true;
    }
    const int count = ContentCount(c->lowest, c->highest);
    for (int i = 0; i < count; ++i) {
        const int pick = MagicContainer::mc_PickContent(*c, g_RandomTable.rt_Million());
        // A draw that hits no content is logged and skipped, so the chest can end up with fewer
        // items than count.
        if (pick < 0) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MagicContainerMake : Content Null", int(c->contentIndex), i);
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MagicContainerMake : Content Null2", 0);
            continue;
        }
        const MagicContainer::Content& content = c->contents[size_t(pick)];
        ItemRecord made;
        NewRecord(made, content.itemID, kChestCreation);
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[content.itemID];
        // A lot of 5 becomes the text -L5 and an upgrade of 2 becomes -U2. The buffer is used
        // twice, so the first option must be applied before the second is printed.
        char option[16];
        std::snprintf(option, sizeof option, "-L%u", unsigned(content.lot));
        kind.iac_ApplyOption(content.itemID, made, option);
        std::snprintf(option, sizeof option, "-U%u", unsigned(ContentUpgrade(content.lowestUpgrade, content.highestUpgrade)));
        kind.iac_ApplyOption(content.itemID, made, option);
        maker.tcm_ItemMake(made);
    }
    // One cell is enough, as the contents travel inside the chest's own record list.
    const std::vector<uint16_t> slots = chest_open::FreeInventorySlots(p, 1);
    if (slots.empty()) return false;
    const uint16_t loc = ItemCellLocation::icl_Make(kInventory, slots[0]);
    // The price is a and b together, and a payment adds a second record. The count here must agree
    // with what is staged after the send.
    const bool paid = a != 0 || b != 0;
    ItemDB::Request req(p, paid ? 2 : 1, kTooLong, ItemDB::FailAnswer{{12, 4}, kBuyRefused});
    if (!req.Ok()) return true;
    const uint32_t charNo = McCharNo(p);
    PacketBuild h(req.Packet(), 13, 77);
    h.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo).u16(req.LockIndex()).u16(MapIdOf(p)).u32(a).u32(b);
    // The maker writes its records straight behind the header in the same packet, so the header
    // must be complete first. Its byte count is then added to the header's length for the send.
    uint8_t* list = reinterpret_cast<uint8_t*>(req.Packet().pp_Data()) + h.pb_Length();
    const int room = int(req.Packet().pp_Capacity()) - h.pb_Length() - 2;
    const int written = maker.tcm_PutInto(0, list, room, slots[0], nullptr, kInventory);
    if (written <= 0) return false;
    if (!req.Send(h.pb_Length() + written)) {
        g_Assert.ac_AssertFail(kTooLong, h.pb_Length() + written);
        return true;
    }
    req.Locks().icl_StoreItem(req.LockIndex(), loc, maker.tcm_Cell(0), loc, loc);
    if (paid) req.Locks().icl_StoreMoney(req.LockIndex(), a, b, -1);
    req.Done();
    return true;
}

void so_MakeCapsuleItem(Player& p, const ItemRecord& given, uint64_t money, uint32_t fame, uint32_t coins) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_MakeCapsuleItem";
    FUNCTION_TRACE(name);
    int hours = 0;
    // The order matters: the id is read after the empty test, and hours is filled by the last
    // condition, so it is valid once this check is passed.
    if (given.ir_IsEmpty() || ItemRow::ir_Class(given.ir_ItemID) != kCapsuleClass || !CapsuleHours(given.ir_ItemID, &hours))
        return BuyAnswer(p, kBuyRefused);
    ItemRecord capsule = given;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[capsule.ir_ItemID];
    const struct tm local = platform::LocalTime();
    kind.iac_SetCapsuleEndDate(capsule, hours, local, local.tm_hour);
    const std::vector<uint16_t> slots = chest_open::FreeInventorySlots(p, 1);
    if (slots.empty()) return BuyAnswer(p, kBuyNoCell);
    const CLCReward::Reward* reward = g_CLCReward.clcr_GetReward(capsule.ir_ItemID);
    const uint16_t innerID =
        reward != nullptr ? g_ItemDataBox.idb_IndexFromName(reward->itemName.c_str()) : ItemDataBox::kNoItem;
    // A missing reward row has become kNoItem and is refused here, so reward->lot can be read
    // further down.
    if (innerID == ItemDataBox::kNoItem || !ItemRow::ir_Exists(innerID)) return BuyAnswer(p, kBuyRefused);
    ItemRecord inner;
    NewRecord(inner, innerID, ItemCreation::Bought);
    ItemCreate::ApplyRandomOptions(inner);
    const ItemAttributeClass& innerKind = ItemAttributeClassContainer::Get()[innerID];
    if (innerKind.iac_IsLotItem()) innerKind.iac_SetLot(inner, reward->lot);
    // The capsule carries its inner item's registration number in its first eight attribute bytes,
    // so this has to follow NewRecord, which makes that number.
    std::memcpy(capsule.ir_Attr, &inner.ir_RegNo, 8);
    // Each comparison adds 0 or 1: money and coins without fame give 1 + 1 + 0 + 1 = 3, matching
    // the stores made after the send.
    const int records = 1 + (money != 0) + (fame != 0) + (coins != 0);
    ItemDB::Request req(p, records, name, ItemDB::FailAnswer{{12, 4}, kBuyRefused});
    if (!req.Ok()) return;
    const uint16_t loc = ItemCellLocation::icl_Make(kInventory, slots[0]);
    const MobPlayerState* mob = MobPlayerState::Of(p);
    PacketBuild b(req.Packet(), 13, 160);
    b.u16(uint16_t(p.so_GetHandle())).u32(McCharNo(p)).u16(mob != nullptr ? mob->openHandle : uint16_t(0xFFFF));
    // The fields up to the location take 2+4+2+2+2+8+4+4+2 = 30 bytes, which puts the capsule at
    // 30. With the inner record at 141, an ItemRecord must be 111 bytes long.
    b.u16(req.LockIndex()).u16(MapIdOf(p)).bytes(&money, 8).u32(fame).u32(coins).u16(loc);
    b.bytes(&capsule, int32_t(sizeof capsule));
    b.bytes(&inner, kCapsuleBuyLength - 2 - kInnerAt);
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail(kTooLong, b.pb_Length());
        return;
    }
    InventoryLocking::InventoryCellLockList& locks = req.Locks();
    // The capsule alone is staged for the inventory; the inner record goes just to the database.
    locks.icl_StoreItem(req.LockIndex(), loc, capsule, loc, loc);
    // The 64-bit price is split into low and high halves: 5000000000 gives 705032704 and 1.
    if (money != 0) locks.icl_StoreMoney(req.LockIndex(), uint32_t(money), uint32_t(money >> 32), -1);
    if (fame != 0) locks.icl_StoreFame(req.LockIndex(), fame, -1);
    if (coins != 0) locks.icl_StoreGBCoin(req.LockIndex(), coins, 0, -1, 0);
    req.Done();
}

// Must run before ItemCreate makes a chest or a capsule, since these pointers are what leads it
// here.
void Install() {
    ItemCreate::TheHooks().magicContainerMake = &MakeChestHook;
    ItemCreate::TheHooks().makeCapsule = &MakeCapsuleHook;
}

} // namespace container_make
