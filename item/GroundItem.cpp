/*
 * Puts item records on the map as ground objects and logs the drops. A producer builds a fresh
 * record or passes one it already has; then an object is taken from the pool, PlaceOrFree hands
 * both to so_ItemDrop, and a failed placing returns the object. The record must be complete before
 * that, because the placing is given its bytes and the log is written from it. The service class
 * ties this to monster deaths, with a quest step behind a function pointer that starts out null.
 */
#include "item/GroundItem.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/DropIndexCluster.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "combat/CombatObjectState.h"
#include "combat/HitMeList.h"
#include "item/ItemService.h"
#include "mob/MobSpawn.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneServer.h"
#include "world/FieldMap.h"
#include "world/OrvelObjectManager.h"

using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelObject;

namespace GroundItem {

namespace {

// The number of the dropper the drop log carries: a player's character
// number, a monster's number from its spawn.
uint32_t DropperNumber(OrvelObject& dropper) {
    if (dropper.so_ObjectType() == ObjectKind::Player) return player::ObjectOps::Of(dropper).sp_GetCharNo(dropper);
    if (mob::MobSpawnState* state = mob::MobSpawnState::Of(dropper)) return state->registNumber;
    return dropper.so_GetRegistNumber();
}

// Game log 1/920, 36 bytes: item id, lot, registration number, dropper, map, x, y.
void SendDropLog(const ItemDataBox::ItemEntry& entry, const ItemRecord& record, OrvelDropItem& item,
                 OrvelObject& dropper) {
    if (entry.dropLog == nullptr || DataBoxField::U32(entry.dropLog, ItemDropLogField::kID) != record.ir_ItemID)
        return;
    PacketBuilder<64> out;
    uint8_t* p = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(1, 920));
    const uint16_t lot = uint16_t(ItemAttributeClassContainer::Get()[record.ir_ItemID].iac_GetLot(record));
    // The packet has two bytes for the dropper, so only the low 16 bits of its number are sent:
    // 70000 goes out as 4464.
    const uint16_t number = uint16_t(DropperNumber(dropper));
    const uint32_t x = uint32_t(item.so_GetLocationX()), y = uint32_t(item.so_GetLocationY());
    // Offsets count from the command word in bytes 0 and 1: id 2, lot 4, registration number 6,
    // dropper 14, map 16, x 28, y 32. The last field ends at 36, the length set below.
    std::memcpy(p + 2, &record.ir_ItemID, 2);
    std::memcpy(p + 4, &lot, 2);
    std::memcpy(p + 6, &record.ir_RegNo, 8);
    std::memcpy(p + 14, &number, 2);
    std::memcpy(p + 16, item.sdi_DropMap().fn_Bytes, 12);
    std::memcpy(p + 28, &x, 4);
    std::memcpy(p + 32, &y, 4);
    if (out.pp_SetPacketLen(36)) GameLogLinks().sls_SendPacket(out);
}

// A ground-item object for a drop; null (logged with the caller's line) when none is free.
OrvelDropItem* AllocGroundItem(ObjectHandle* handle, const char* fullLine) {
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(handle, ObjectKind::DropItem);
    if (o == nullptr) {
        g_Assert.ac_AssertFail(fullLine, 0);
        return nullptr;
    }
    return static_cast<OrvelDropItem*>(o);
}

// Places the record; on failure the object goes back to its pool.
bool PlaceOrFree(OrvelDropItem* item, ObjectHandle handle, OrvelObject& dropper, const ItemRecord& record,
                 const OrvelMultiTypeHandle& owner, uint8_t questDrop, const char* failLine) {
    // Any result but kPlaced counts as a failure. The handle from the allocation is what gives the
    // object back, so it must stay with the item until the placing has succeeded.
    if (so_ItemDrop(item, handle, &dropper, record, owner, questDrop) == kPlaced) return true;
    g_Assert.ac_AssertFail(failLine, 0);
    g_OrvelObjectManager.som_FreeObject(handle, 0, kFreeFailedDrop);
    return false;
}

class GroundItemService : public item::Service {
public:
    // The cell's item id (0xFFFF for an empty cell), for the operator texts.
    bool iic_ItemId(const ItemInventoryCell& cell, uint32_t* id) override {
        if (id == nullptr) return false;
        *id = cell.iic_Item.ir_ItemID;
        return true;
    }
    void dic_ItemDrop(OrvelObject* killer, uint16_t dropMobId, OrvelObject& monster, const OrvelMultiTypeHandle& looter,
                      int dropArgument) override {
        // The table drops are asked for whoever killed, even a null killer. Quest drops need a
        // player as killer and an installed hook, so the pointer is tested before the call.
        ItemDropFromMob::g_DropIndexCluster.dic_ItemDrop(killer, dropMobId, monster, looter, dropArgument);
        if (killer != nullptr && killer->so_ObjectType() == ObjectKind::Player && TheQuestKillDrops() != nullptr)
            TheQuestKillDrops()(*killer, monster);
    }
};

} // namespace

uint16_t so_ItemDrop(OrvelObject* object, ObjectHandle own, OrvelObject* dropper, const ItemRecord& record,
                     const OrvelMultiTypeHandle& owner, uint8_t questDrop) {
    if (object == nullptr || object->so_ObjectType() != ObjectKind::DropItem) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_ItemDrop", 0);
        return kNotGroundItem;
    }
    auto* item = static_cast<OrvelDropItem*>(object);
    const uint16_t result =
        item->sdi_Drop(own, dropper, reinterpret_cast<const uint8_t*>(&record), owner, questDrop);
    if (result != kPlaced) return result;
    // Logged only after the placing succeeded, since SendDropLog reads map and position from the
    // item object. An id without a table row is placed but not logged.
    if (const ItemDataBox::ItemEntry* entry = g_ItemDataBox[record.ir_ItemID])
        SendDropLog(*entry, record, *item, *dropper);
    return kPlaced;
}

bool so_IsDropping(OrvelObject& dropper, const ItemRecord& record, const OrvelMultiTypeHandle& owner) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_IsDropping");
    ObjectHandle handle = kNoObject;
    OrvelDropItem* item = AllocGroundItem(&handle, "OrvelObjectClass::OrvelObject::so_IsDropping : itembuf full");
    if (item == nullptr) return false;
    return PlaceOrFree(item, handle, dropper, record, owner, 0,
                       "OrvelObjectClass::OrvelObject::so_IsDropping : Drop mark fail");
}

// Tests a record by a round trip: its attribute bytes are written into a buffer, their number must
// equal the size the kind gives for them, and reading them into a new record must end at exactly
// the same point. The values read back are not compared, just the length consumed.
bool IsSoundRecord(const ItemRecord& record) {
    if (record.ir_IsEmpty() || g_ItemDataBox[record.ir_ItemID] == nullptr) return false;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[record.ir_ItemID];
    uint8_t form[ItemAttributeClass::kMaxAttributeForm];
    const uint8_t* end = kind.iac_WriteAttribute(record, form);
    if (end == nullptr || end < form || end - form > ItemAttributeClass::kMaxAttributeForm) return false;
    if (kind.iac_AttributeSize(record.ir_Attr) != end - form) return false;
    ItemRecord back;
    back.ir_ItemID = record.ir_ItemID;
    return kind.iac_ReadAttribute(back, form, end) == end;
}

bool so_IsDroppingFromScript(OrvelObject& dropper, const ItemRecord& record, const OrvelMultiTypeHandle& owner) {
    if (!IsSoundRecord(record)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_IsDropping : Invalid item", record.ir_ItemID);
        return false;
    }
    return so_IsDropping(dropper, record, owner);
}

int cDropItem(const char* itemIndexName, uint16_t dropperHandle, int32_t looterHandle, uint32_t ratePerMillion,
              bool ownerFlag) {
    FUNCTION_TRACE("cDropItem");
    // The draw comes before any name is looked up.
    if (ratePerMillion <= ItemDropFromMob::g_DropDraw(1000000)) return 0;
    const uint16_t id = itemIndexName != nullptr ? g_ItemDataBox.idb_IndexFromName(itemIndexName) : ItemDataBox::kNoItem;
    if (id == ItemDataBox::kNoItem || g_ItemDataBox[id] == nullptr) {
        g_Assert.ac_AssertFail("cDropItem : Item Not Found", itemIndexName != nullptr ? itemIndexName : "");
        return -1;
    }
    ItemRecord record;
    record.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(record, id, ItemCreation::Dropped, uint32_t(own.zone), uint32_t(own.world));
    record.ir_ItemID = id;
    OrvelObject* dropper = g_OrvelObjectManager.som_GetObject(dropperHandle);
    if (dropper == nullptr) {
        g_Assert.ac_AssertFail("cDropItem : Null pDropper", 0);
        return -1;
    }
    // This must follow the null check, because -1 reads the killer from the dropper. Any other
    // handle is cut to its low 16 bits, so 65541 becomes 5.
    const uint16_t looterAt =
        looterHandle == -1 ? CombatObjectState::Of(*dropper).killer : uint16_t(uint32_t(looterHandle));
    OrvelObject* looter = g_OrvelObjectManager.som_GetObject(looterAt);
    // The drop block: a lot of 1 to 1, nothing else.
    uint8_t block[ItemDropFromMob::GroupRow::kSize] = {};
    block[ItemDropFromMob::GroupRow::kLotLow] = 1;
    block[ItemDropFromMob::GroupRow::kLotHigh] = 1;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    // The kind sets up the record from the block, a second draw and the dropper's mob id. A
    // refusal answers 0 like a failed rate, and no ground object has been taken yet.
    if (!kind.iac_InitNewItem(record, block, int(ItemDropFromMob::g_DropDraw(1000)), dropper->so_GetMobID())) return 0;
    if (g_ItemDataBox[id]->info == nullptr) return -1;
    ItemCreate::ApplyRandomOptions(record);
    OrvelMultiTypeHandle owner;
    // With ownerFlag the looter found above is ignored: a monster's hit list names the owner, and
    // a dropper of another kind leaves the owner at its default.
    if (ownerFlag) {
        if (dropper->so_ObjectType() == ObjectKind::Mob) owner = HitMeList::EnemyListOf(*dropper).el_FindLooter();
    } else if (looter != nullptr) {
        owner.SetPlayer(looter);
    }
    if (!so_IsDropping(*dropper, record, owner)) {
        g_Assert.ac_AssertFail("cDropItem : Drop fail", 0);
        return -1;
    }
    return 1;
}

// Builds the record without a draw and takes an object from the pool. The place acts as the
// dropper, so its number goes into the drop log, while the owner is the player. An id without a
// table row answers false with no log line.
bool sp_QuestItemGet(OrvelObject& player, uint16_t itemID, OrvelObject& place) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_QuestItemGet");
    if (g_ItemDataBox[itemID] == nullptr) return false;
    ItemRecord record;
    record.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(record, itemID, ItemCreation::Reward, uint32_t(own.zone), uint32_t(own.world));
    record.ir_ItemID = itemID;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[itemID];
    kind.iac_ApplyOption(itemID, record, "-o");
    kind.iac_SetLot(record, 1);
    ObjectHandle handle = kNoObject;
    OrvelDropItem* item = AllocGroundItem(&handle, "DropItemGroupScope::ElementItemIdent::eii_dropitem : itembuf full");
    if (item == nullptr) return false;
    OrvelMultiTypeHandle owner;
    owner.SetPlayer(&player);
    return PlaceOrFree(item, handle, place, record, owner, 1,
                       "OrvelObjectClass::OrvelPlayer::sp_QuestItemGet : Drop mark fail");
}

// Returns a reference to the one stored pointer, so the quest feature installs its function by
// assigning through it.
QuestKillDrops& TheQuestKillDrops() {
    static QuestKillDrops drops = nullptr;
    return drops;
}

void InstallGroundItems() {
    // Static, so the pointer handed to Install stays valid after this function returns.
    static GroundItemService service;
    item::Install(&service);
}

} // namespace GroundItem
