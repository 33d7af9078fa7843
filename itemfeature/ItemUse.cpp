/*
 * Spends a player's items: ordinary use, the paid roar message and items that fire a skill at a
 * target or a point. An ordinary use is checked when it is asked for, runs as a timed cast and is
 * checked again in smo_ply_ItemUse. Spending goes through Consume, which sends the lowered or
 * deleted item to the game database under a cell lock; gds_NC_ITEMDB_USE_ACK later applies that
 * lock or frees it. The player's UseState links request and answer by lock index. Install must run
 * before the operations table and the skill unlearn road can reach this code.
 */
#include "itemfeature/ItemUse.h"
#include "itemfeature/WeaponTitle.h"

#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillTeach.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "house/HouseObjectOps.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/ItemUseResult.h"
#include "item/RideItem.h"
#include "item/UseClassTypeInfo.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/UsedItemEffect.h"
#include "lua/LuaService.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/AnnounceSystem.h"
#include "social/SocialService.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/SubLayerInteract.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace item_use {

namespace {

constexpr const char* kUseReqName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ";
constexpr const char* kInvenName = "OrvelObjectClass::OrvelPlayer::sp_ItemUseReq_Inven";
constexpr const char* kAfterCastName = "UseEffect::UseItemNormal::uib_AfterCast";
constexpr const char* kRoarName = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_ROAR_REQ";
constexpr size_t kRequiredLevel = 127;         // ItemInfo, 32-bit
constexpr size_t kRestrictedMapUsable = 219;   // ItemInfoServer, 8-bit
constexpr uint32_t kConsumableType = 1;
// Ordinary and active-skill use look at the item bit only, through Exclusive. A roar is refused on
// either bit, a mask of 8 | 4 = 12.
constexpr uint16_t kBusyItemBit = 1u << 3, kBusyTradeBit = 1u << 2;
constexpr uint8_t kFlagNoCast = 4, kFlagNoAct = 0x20;
// Counts the handle (2), the character number (4), the two registration words (8), the item id
// (2), this value itself (2) and the lock index (2), which makes 20. A field added to the 13/62
// packet in Consume before the attributes must change it.
constexpr uint16_t kUseLotValue = 20;  // from the command word's end to the attribute bytes
constexpr uint16_t kRoarMessage = 128;

#pragma pack(push, 1)
// The members follow the wire order without padding: 2 + 1 + 1 = 4 bytes, which the layout check
// below holds them to.
struct ItemUseRoadReq {  // 12/21
    uint16_t command;
    uint8_t slot;
    uint8_t box;
};
// Twelve bytes: 2 + 2 + 4 + 2 + 2. The handle and the character number together find the player,
// and lockIndex is the one Consume put into its request.
struct ItemUseDBAck {  // 13/64
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint16_t result;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ItemUseRoadReq, 4);
ZONE_PACKET_LAYOUT(ItemUseDBAck, 12);

void Answer(Player& p, uint16_t code, uint8_t box) { item_use::so_ply_ItemUseResultPacket(p, code, box); }

// Each bit of the mask stands for one player mode. Mode 3 passes when the mask has bit 8 (1 << 3)
// set. Only the low four bits of the mode count, so the shift stays inside the 16-bit mask.
bool InModes(const Player& p, uint16_t mask) { return ((mask >> (p.so_GetMode() & 15)) & 1u) != 0; }

const uint8_t* MapRow(const Player& p) {
    const FieldMapBase* map = p.so_GetFieldMap();
    return map != nullptr ? map->fm_GetFieldRow() : nullptr;
}

// A player on no map, or on a map without a field row, is refused like one on a map whose column
// is zero. Ordinary use, the roar and the active-skill item all pass through this gate.
bool ItemsAllowed(const Player& p) {
    const uint8_t* row = MapRow(p);
    return row != nullptr && row[FieldListRow::kItemDrop] != 0;
}

ItemBag* BoxOf(Player& p, uint8_t type) {
    return PlayerItems::OfPlayer(p).inventory.ci_Box(type);
}

InventoryLocking::InventoryCellLockList* LocksOf(Player& p) { return ItemDB::LockListOf(p); }

// The cell is held by a lock other than the one the ridden item is under.
bool CellLocked(Player& p, uint8_t box, uint8_t slot) {
    // A player without a lock list counts as locked, so callers refuse the use rather than touch a
    // cell whose state they cannot learn.
    InventoryLocking::InventoryCellLockList* l = LocksOf(p);
    if (l == nullptr) return true;
    ride_item::Rider& r = ride_item::RiderOf(p);
    if (r.riddenLocked) return l->icl_IsLocked(box, slot, r.riddenLock);
    return l->icl_IsLocked(box, slot);
}

bool Occupied(Player& p) {
    if (house::ObjectOps::Of(p).sp_GambleSeatCheck(p) != 0) return true;
    return false;
}

// Three conditions that shut out item use: the item bit of the busy flags, a quest reward still
// pending, and the kNoCastState abnormal state. Callers test Occupied separately, and
// sp_InExclusiveActivity joins the two for code outside.
bool Exclusive(Player& p) {
    if ((player::ObjectOps::Of(p).sp_GetBusyFlags(p) & kBusyItemBit) != 0) return true;
    if (script::ObjectOps::Of(p).CQuest_RewardPending(p)) return true;
    return abstate::ObjectOps::Of(p).so_IsAbstateActive(p, kNoCastState);
}

// An item's use skill is not one the player learns: one he has not learned
// has no cool time of his to wait for.
bool ItemSkillCooled(Player& p, uint16_t skill) {
    const CharaterSkillList& skills = CharacterSkillStore::OfPlayer(p).skills;
    return !skills.csl_IsLearn(skill) || skills.csl_CoolTimeCheck(skill);
}

uint32_t RequiredLevel(uint16_t id) { return ItemRow::ir_U32(id, kRequiredLevel); }
uint32_t MaxLot(uint16_t id) { return ItemRow::ir_MaxLotColumn(id); }

// A cell without a kind counts as lot 0. A caller that has turned away lot 0 may therefore use
// iic_Kind without testing it again, as Consume does.
uint32_t LotOf(const ItemInventoryCell& c) { return c.iic_Kind != nullptr ? c.iic_GetLot() : 0; }

// Packs the box type above the low ten bits and the slot into them. The slot is a byte, at most
// 255, so it cannot reach the box bits, which start at 1024.
uint16_t CellWord(uint8_t slot) { return uint16_t(ItemBoxType::Inventory << 10 | slot); }

// The equipped item's item actions (kind 8): 1792 when one ran, else 1826.
uint16_t RunEquipActions(Player& p, uint16_t itemID) {
    // The worn item is not spent here. The player is passed as both objects of the event, and a
    // player without an observer gets the same code as one whose item ran no action.
    itemfeature::ObjectOps& ops = itemfeature::ObjectOps::Of(p);
    ItemActionObserveManager* observer = ops.so_GetItemActionObserver(p);
    if (observer == nullptr) return UseEffect::kUseNoAction;
    const uint32_t words[4] = {8, 1, 10, 0};
    itemfeature::ItemActionResults results;
    return ops.EventRun(p, observer, words, &p, &p, results, itemID) ? UseEffect::kUseDone : UseEffect::kUseNoAction;
}

// One ring serves all players. The index names the slot written last; it starts at 0 and moves
// before each write, so the first roar goes into slot 1.
struct RoarRing {
    RoarSlot slots[kRoarRing];
    uint16_t index = 0;
};
RoarRing& Ring() {
    static RoarRing ring;
    return ring;
}

} // namespace

bool sp_InExclusiveActivity(Player& p) { return Occupied(p) || Exclusive(p); }
bool sp_MapAllowsItems(const Player& p) { return ItemsAllowed(p); }

// The state is made on first use, so callers get a reference and need no null test.
UseState& StateOf(Player& p) { return p.so_FeatureStateOrMake<UseState>(ObjectFeature::ItemFeature); }

// Masking wraps the index in place of a range check, which works only while kRoarRing is a power
// of two.
const RoarSlot& RoarRingSlot(uint16_t i) { return Ring().slots[i & (kRoarRing - 1)]; }

// Runs the checks that both boxes share, from the player's situation down to the cell, and answers
// the first that fails. An equipped item then runs its actions and is answered at once; an
// inventory item goes on to sp_ItemUseReq_Inven. Nothing is locked or spent in this method.
void sp_NC_ITEM_USE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kUseReqName);
    const ItemUseRoadReq* in = PacketLayout<ItemUseRoadReq>(kUseReqName, packet, n);
    if (in == nullptr) return;
    const uint8_t t = in->box;
    if (!InModes(p, kModesItemUse)) return Answer(p, UseEffect::kUseNotNow, t);
    if (!ItemsAllowed(p)) return Answer(p, UseEffect::kUseMap, t);
    if (Occupied(p)) return Answer(p, UseEffect::kUseNotNow, kInventoryBox);
    InventoryLocking::InventoryCellLockList* locks = LocksOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return Answer(p, UseEffect::kUseNotNow, t);
    if (Exclusive(p)) return Answer(p, UseEffect::kUseNotNow, t);
    // The box type comes from the client, so it is held to the two known boxes before BoxOf looks
    // it up. The slot is then held to that box's capacity before the lock list or a cell is read.
    if (t != kEquipBox && t != kInventoryBox) return Answer(p, UseEffect::kUseInvalid, t);
    ItemBag* box = BoxOf(p, t);
    if (box == nullptr || in->slot >= box->ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : wrong slot", int(in->slot));
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : Inventory type", int(t));
        return Answer(p, UseEffect::kUseInvalid, t);
    }
    if (CellLocked(p, t, in->slot)) return Answer(p, UseEffect::kUseLocked, t);
    ItemInventoryCell* cell = box->ib_MutableCell(in->slot);
    // An empty cell is kept away from the table lookup and yields a null entry, so the test below
    // covers an empty cell, an id without an entry and an entry without an info row alike.
    const ItemDataBox::ItemEntry* entry =
        cell != nullptr && !cell->iic_Item.ir_IsEmpty() ? g_ItemDataBox[cell->iic_Item.ir_ItemID] : nullptr;
    if (entry == nullptr || entry->info == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : Try to use empty cell", 0);
        return Answer(p, UseEffect::kUseEmpty, t);
    }
    const uint16_t id = cell->iic_Item.ir_ItemID;
    // Set before the remaining refusals. The database answer sets it again for the same item
    // before it answers, since other items may have been in use in between.
    SetItemInUse(p, id);
    if (player::ObjectOps::Of(p).so_GetLevel(p) < RequiredLevel(id)) return Answer(p, UseEffect::kUseLevel, t);
    const uint32_t lot = LotOf(*cell);
    if (lot == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : Try to use lot 0 item", int(id));
        return Answer(p, UseEffect::kUseEmpty, t);
    }
    if (lot > MaxLot(id)) return Answer(p, UseEffect::kUseInvalid, t);
    const uint8_t* row = MapRow(p);
    // On a map whose flag is set, an item passes only when its server row marks it with a nonzero
    // value. An item without a server row counts as unmarked and is refused.
    if (row != nullptr && row[FieldListRow::kItemUseFlag] != 0 &&
        (entry->server == nullptr || DataBoxField::U8(entry->server, kRestrictedMapUsable) == 0))
        return Answer(p, UseEffect::kUseMap, t);
    // Triggers are pulled once the shared checks pass, and so before the type, class and effect
    // checks of sp_ItemUseReq_Inven, which can still refuse the item.
    lua::service().tui_PullItemUseTriggers(p, id);
    if (t == kEquipBox) return Answer(p, RunEquipActions(p, id), kEquipBox);
    sp_ItemUseReq_Inven(p, in->slot, *cell, *entry);
}

// Takes a cell the caller has already found unlocked, not empty and with a valid lot. It ends in
// one of three ways: a refusal that is answered here, an effect that handles the whole use itself,
// or a cast that leaves the answer for later.
void sp_ItemUseReq_Inven(Player& p, uint8_t slot, ItemInventoryCell& cell, const ItemDataBox::ItemEntry& entry) {
    FUNCTION_TRACE(kInvenName);
    const uint16_t id = cell.iic_Item.ir_ItemID;
    if (ItemRow::ir_Type(id) != kConsumableType) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ItemUseReq_Inven : Try to use not exhause item", int(id));
        return Answer(p, UseEffect::kUseNotConsumable, kInventoryBox);
    }
    const PlayerState* state = PlayerState::Of(p);
    if (state == nullptr || !g_UseClassTypeInfo.ucti_Contains(ItemRow::ir_UseClass(id), state->ClassId()))
        return Answer(p, UseEffect::kUseClass, kInventoryBox);
    // An item without an effect of its own falls back to the default one, so the virtual calls
    // below always have an object. smo_ply_ItemUse makes the same choice after the cast, and the
    // two must stay alike.
    const UseEffect::UsedItemEntry& use = UseEffect::g_UsedItemEffect.uie_GetEntry(id);
    const UseEffect::UseItemBase& effect = use.effect != nullptr ? *use.effect : UseEffect::DefaultEffect();
    // Asked here so that a use that cannot work costs no cast time, and asked again in
    // smo_ply_ItemUse because the player's situation can change while the cast runs.
    const uint16_t code = effect.uib_CanUseItem(p, &cell);
    if (code != UseEffect::kUseDone) return Answer(p, code, kInventoryBox);
    // A true result means the effect has taken over the use: no skill is looked up, no cast starts
    // and no answer is sent from here.
    if (effect.uib_DirectUse(p, slot, &cell)) return;
    const SkillDataIndex* skill =
        use.skill != UseEffect::UsedItemEffect::kNoSkill ? g_SkillDataBox.sdb_FindSkill(use.skill) : nullptr;
    if (skill == nullptr || skill->SkillInfo == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ItemUseReq_Inven : Null Skill", int(id));
        return Answer(p, UseEffect::kUseNoSkill, kInventoryBox);
    }
    const uint8_t flags = p.smo_GetStateByte();
    // The exempt skill gets past the no-cast flag only. The no-act flag stops it like the others.
    if (((flags & kFlagNoCast) != 0 && use.skill != kFearExemptSkill) || (flags & kFlagNoAct) != 0)
        return Answer(p, UseEffect::kUseNotNow, kInventoryBox);
    if (!ItemSkillCooled(p, use.skill)) return Answer(p, UseEffect::kUseNoSkill, kInventoryBox);
    // Zero means that no cast is running. StartItemCast relies on that meaning when it keeps its
    // own end tick away from zero.
    if (skillcast::CastEnd(p) != 0) return Answer(p, UseEffect::kUseCasting, kInventoryBox);
    StartItemCast(p, entry, use.skill, *skill, slot);
}

void StartItemCast(Player& p, const ItemDataBox::ItemEntry& entry, uint16_t skillID, const SkillDataIndex& skill,
                   uint8_t slot) {
    // Nothing is answered before the cast ends.
    skillcast::scs_Clear(p);
    // Filled after the clear, which would otherwise wipe what is written here. The item is neither
    // locked nor lowered at this point, so a cast that ends early leaves nothing to give back.
    skillcast::CastRecord& r = CombatObjectState::Of(p).cast.record;
    r.castEnd = uint32_t(ServerTick::Now() + skillcast::MsToTicks(skill.sdi_CastTime()));
    // The tick is cut to 32 bits, so a sum such as 0x100000000 would be stored as 0 and read as no
    // cast at all. One tick is the price of keeping the two apart.
    if (r.castEnd == 0) r.castEnd = 1;
    p.smo_RaiseCastMark();
    r.skillId = skillID;
    r.hasSkill = true;
    // Keeps the table entry's address and the slot, not the cell. The cell may hold something else
    // when the cast ends, which is why smo_ply_ItemUse reads the slot afresh and compares entries.
    r.itemUse = &entry;
    r.itemArgs[0] = slot;
    r.itemArgs[1] = 0;
    r.itemCoolTime = skill.sdi_CoolTime();
}

bool ItemSkillReady(Player& p, uint16_t skillID) { return ItemSkillCooled(p, skillID); }

// Setting the end tick to zero is enough to call the cast off, since no item has been locked or
// spent before its end. The client gets no answer from here.
void sp_NC_ITEM_USEABORT_CMD(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USEABORT_CMD");
    if (!InModes(p, kModesItemUse)) return;
    CombatObjectState::Of(p).cast.record.castEnd = 0;
}

// Carries out the use once the cast is over. The cell is read again and the effect asked again,
// then the client and the players in view are told, the effect does its work and the map's script
// hears of it. A bad slot, an empty cell or a missing entry ends it without an answer.
void smo_ply_ItemUse(Player& p, const ItemDataBox::ItemEntry* entry, uint8_t slot, uint8_t flag) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::smo_ply_ItemUse");
    ItemBag* box = BoxOf(p, kInventoryBox);
    if (box == nullptr || entry == nullptr || entry->info == nullptr || slot >= box->ib_Capacity()) return;
    ItemInventoryCell* cell = box->ib_MutableCell(slot);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return;
    const uint16_t id = cell->iic_Item.ir_ItemID;
    SetItemInUse(p, id);
    // Entries are compared by address: a different one means the slot now holds another item than
    // the one the caller names, and that item must not be spent in its place.
    if (g_ItemDataBox[id] != entry) {
        // The logged number joins both sides: the first 16-bit word of the expected entry plus
        // 10000 times the id found in the slot. Word 25 and id 312 give 3120025. Words of 10000 or
        // more run into the id's digits.
        if (g_ItemDataBox[id] != nullptr)
            g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(DataBoxField::U16(entry->info, 0)) + 10000 * int(id));
        return;
    }
    if (LotOf(*cell) == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : Try to use lot 0 item", int(id));
        return Answer(p, UseEffect::kUseEmpty, kInventoryBox);
    }
    const UseEffect::UsedItemEntry& use = UseEffect::g_UsedItemEffect.uie_GetEntry(id);
    const UseEffect::UseItemBase& effect = use.effect != nullptr ? *use.effect : UseEffect::DefaultEffect();
    const uint16_t code = effect.uib_CanUseItem(p, cell);
    if (code != UseEffect::kUseDone) return Answer(p, code, kInventoryBox);
    if (flag == 0) {
        PacketBuilder<8> done;
        PacketBuild b(done, 12, 26);
        if (b.pb_Finish()) p.so_SendProtocol(done);
    }
    if (use.show != 0) {
        PacketBuilder<16> shown;
        PacketBuild b(shown, 12, 41);
        b.u16(uint16_t(p.so_GetHandle())).u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY())).u16(id);
        if (b.pb_Finish()) ObjectBroadcast_InView(p, shown, b.pb_Length(), false);
    }
    // This skill's cool time comes from the player's own delay rather than from the skill's data,
    // and is set before the effect runs.
    if (use.skill == kSilverWingSkill)
        combat::ObjectOps::Of(p).sp_SetSkillCoolTime(p, use.skill, itemfeature::ObjectOps::Of(p).sp_SilverWingDelayMs(p), 0, 0, 0);
    effect.uib_AfterCast(p, *box, id, slot);
    // The script gets the id copied earlier, as the cell may have changed by now. uib_AfterCast
    // reports nothing back, so the event goes out whether or not the effect managed to spend the
    // item. A map that is not a FieldMap gets no event.
    if (FieldMap* map = dynamic_cast<FieldMap*>(p.so_GetFieldMap())) {
        LuaScriptArgument::LuaArgumentPlayerItemUse argument(map, &p, id);
        map->fm_ScriptEvent(kScriptEventItemUse, argument);
    }
}

// Asks the database to take one piece of the item and records what its answer is to bring about.
// True means that the request has left, not that the item is gone: the cell keeps its content
// until the answer. On false the client has already been answered here, so callers return without
// a second answer.
bool Consume(Player& p, const UseEffect::UseItemBase& effect, uint16_t itemID, uint8_t slot) {
    FUNCTION_TRACE(kAfterCastName);
    ItemBag* box = BoxOf(p, kInventoryBox);
    ItemInventoryCell* cell = box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
    const uint16_t held = cell != nullptr ? cell->iic_Item.ir_ItemID : ItemRecord::kNoItem;
    // The slot must still hold the item the caller checked. A cell that is missing reads as
    // kNoItem, so the log shows which of the two cases it was.
    if (cell == nullptr || held != itemID) {
        g_Assert.ac_AssertFail("UseEffect::UseItemNormal::uib_AfterCast : Item Changed", int(held), int(itemID));
        Answer(p, UseEffect::kUseInvalid, kInventoryBox);
        return false;
    }
    const uint32_t lot = LotOf(*cell);
    if (lot == 0) {
        g_Assert.ac_AssertFail("UseEffect::UseItemNormal::uib_AfterCast : Zero lot", int(lot));
        Answer(p, UseEffect::kUseInvalid, kInventoryBox);
        return false;
    }
    // Two copies are kept: the item as it was, for the effect, and the one to be stored. A lot of
    // 5 is lowered to 4 in the copy and goes out as 13/62. A lot of 1 is not lowered, as the whole
    // item is deleted with 13/63. The cell itself stays untouched.
    const ItemRecord used = cell->iic_Item;
    ItemRecord lowered = used;
    if (lot > 1 && !cell->iic_Kind->iac_SetLot(lowered, lot - 1)) {
        Answer(p, UseEffect::kUseInvalid, kInventoryBox);
        return false;
    }
    // A request that cannot leave locks nothing: the client hears 1794 and
    // keeps the item (the lock would otherwise wait for an answer that never
    // comes).
    ItemDB::Request req(p, 2, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ", ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) {
        Answer(p, UseEffect::kUseInvalid, kInventoryBox);
        return false;
    }
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    PacketBuild b(req.Packet(), 13, lot == 1 ? 63 : 62);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(used.ir_RegWord(0)).u32(used.ir_RegWord(1));
    if (lot == 1) {
        b.u16(req.LockIndex()).u16(itemID);
    } else {
        b.u16(itemID).u16(kUseLotValue).u16(req.LockIndex());
        uint8_t attributes[ItemRecord::kAttributeBytes + 16];
        // The attributes are written from the lowered copy, so the database stores the new lot.
        // Their length depends on the item's kind and is taken from the returned end pointer.
        const uint8_t* end = cell->iic_Kind->iac_WriteAttribute(lowered, attributes);
        b.bytes(attributes, int32_t(end - attributes));
    }
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_USE_REQ : Packet Too Long", b.pb_Length());
        Answer(p, UseEffect::kUseInvalid, kInventoryBox);
        return false;
    }
    // The recorded step must match the packet sent above: clear the cell for 13/63, store the
    // lowered item for 13/62. Otherwise the zone and the database would hold different items after
    // the answer.
    const uint16_t word = CellWord(slot);
    if (lot == 1)
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, lowered, word, word);
    // The effect gets the item as it was before lowering, so it can still read it after the last
    // piece is gone. It is passed by address and must outlive the wait for the answer.
    req.Locks().icl_UseItem(req.LockIndex(), used, word, &effect);
    UseState& s = StateOf(p);
    // Effects are told apart by address, which needs Roar() to return the same object each time.
    // The index lets a refusal find the roar it belongs to.
    if (&effect == &UseEffect::Roar()) s.roarLockIndex = req.LockIndex();
    // Keyed by lock index, so several uses may wait at once and each answer finds its own item.
    s.usesAtDatabase[req.LockIndex()] = itemID;
    // Reached only when the packet has left and all steps are recorded; each earlier return leaves
    // the request without it.
    req.Done();
    return true;
}

void gds_NC_ITEMDB_USE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_USE_ACK";
    FUNCTION_TRACE(name);
    const ItemUseDBAck* in = PacketLayout<ItemUseDBAck>(name, packet, n);
    if (in == nullptr) return;
    // Packed fields are copied out before anything takes them by reference.
    const uint16_t lockIndex = in->lockIndex, result = in->result;
    // Looks the player up by handle and character number together, because a handle may belong to
    // someone else by the time the answer comes. Without a match the answer is dropped.
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    UseState& s = StateOf(*p);
    const auto used = s.usesAtDatabase.find(lockIndex);
    // The entry is removed on success and on refusal alike, so that a later use under the same
    // lock index does not meet an old item id.
    if (used != s.usesAtDatabase.end()) {
        SetItemInUse(*p, used->second);
        s.usesAtDatabase.erase(used);
    }
    if (result == UseEffect::kUseDone) return so_NC_ITEMDB_USE_ACK(*p, lockIndex);
    // On a refusal the client hears the database's own code, and the lock is freed without being
    // applied, so the item stays as it was.
    Answer(*p, result, kInventoryBox);
    ItemDB::Free(*p, lockIndex);
    // Both tests are needed. The index alone could match an old roar, since it is not cleared
    // afterwards, and the pending mark alone would let the refusal of some other item cancel a
    // roar still waiting.
    if (s.roarPending && s.roarLockIndex == lockIndex) s.roarPending = false;
}

// The success code goes out before the lock is applied, so the client hears that the use worked
// ahead of anything that applying it sends.
void so_NC_ITEMDB_USE_ACK(Player& p, uint16_t lockIndex) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_NC_ITEMDB_USE_ACK");
    Answer(p, UseEffect::kUseDone, kInventoryBox);
    ItemDB::Apply(p, lockIndex, "OrvelObjectClass::OrvelPlayer::so_NC_ITEMDB_USE_ACK");
}

// The table entry is looked up by the id in the copied record, not by the cell, which may be empty
// by now. A null effect leaves nothing to do.
void ApplyUseEffect(Player& p, const ItemRecord& used, const UseEffect::UseItemBase* effect) {
    if (effect == nullptr) return;
    effect->uib_Effect(p, used, UseEffect::g_UsedItemEffect.uie_GetEntry(used.ir_ItemID));
}

// Sends an item's changed attributes to the database and records the same change for the cell
// under the lock. The slot's present item is not compared with the changed record, so the caller
// must pass the record of the very item in that slot. False means that no request went out; the
// client is not told here.
bool sp_AttrChange2DB(Player& p, uint8_t slot, const ItemRecord& changed) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_AttrChange2DB";
    FUNCTION_TRACE(name);
    ItemBag* box = BoxOf(p, kInventoryBox);
    ItemInventoryCell* cell = box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
    if (cell == nullptr || cell->iic_Kind == nullptr) return false;
    ItemDB::Request req(p, 1, name, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), 13, 73);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(req.LockIndex());
    b.u32(changed.ir_RegWord(0)).u32(changed.ir_RegWord(1)).u16(changed.ir_ItemID);
    // The kind decides how many attribute bytes count, so only that part of the fixed field is
    // sent.
    b.bytes(changed.ir_Attr, cell->iic_Kind->iac_AttributeSize(changed.ir_Attr));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_AttrChange2DB : Packet Too Long", b.pb_Length());
        return false;
    }
    const uint16_t word = CellWord(slot);
    req.Locks().icl_StoreItem(req.LockIndex(), word, changed, word, word);
    req.Done();
    return true;
}

void gds_NC_ITEMDB_ITEMCHANGE_ACK(const NETCOMMAND* packet, int n) { ride_item::gds_NC_ITEMDB_ITEMCHANGE_ACK(packet, n); }

// --- roar ---

namespace {
void RoarAnswer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(8, 76), code);
}
} // namespace

// Reads the slot at byte 2, the text length at byte 3 and the text from byte 4. The roar item is
// spent through Consume, and the text is kept until the database answers;
// so_ply_RoarItemUseSuccess announces it. Refusals go out as 8/76, except for the busy case and
// those that Consume answers itself.
void sp_NC_ACT_ROAR_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kRoarName);
    if (!PacketHasLength(kRoarName, n, 4)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    const uint8_t length = PacketField<uint8_t>(packet, 3);
    if (!InModes(p, kModesRoar)) return RoarAnswer(p, UseEffect::kUseNotNow);
    if (!ItemsAllowed(p)) return RoarAnswer(p, UseEffect::kUseMap);
    if ((player::ObjectOps::Of(p).sp_GetBusyFlags(p) & (kBusyItemBit | kBusyTradeBit)) != 0)
        return player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 12), kRoarBusy);
    ItemBag* box = BoxOf(p, kInventoryBox);
    if (box == nullptr || slot >= box->ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_ROAR_REQ : wrong slot", int(slot));
        return RoarAnswer(p, UseEffect::kUseInvalid);
    }
    if (CellLocked(p, kInventoryBox, slot)) return RoarAnswer(p, UseEffect::kUseLocked);
    ItemInventoryCell* cell = box->ib_MutableCell(slot);
    // The roar item's id is read from the data tables, so the slot must hold exactly that item and
    // no other consumable.
    const uint16_t roar = g_ItemDataBox.idb_GetSpecialID()[18];
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty() || cell->iic_Item.ir_ItemID != roar)
        return RoarAnswer(p, UseEffect::kUseInvalid);
    if (LotOf(*cell) == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_ROAR_REQ : Try to use lot 0 item", int(slot));
        return RoarAnswer(p, UseEffect::kUseEmpty);
    }
    if (g_ItemDataBox[roar] == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_EQUIP_REQ : Try to equip empty cell", int(slot));
        return RoarAnswer(p, UseEffect::kUseEmpty);
    }
    // A message that does not fit the ring's field or runs past the packet
    // is refused before the item is spent.
    if (length > kRoarMessage || 4 + int(length) > n) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_ROAR_REQ : wrong length", int(length));
        return RoarAnswer(p, UseEffect::kUseInvalid);
    }
    if (const FieldMap* map = dynamic_cast<const FieldMap*>(p.so_GetFieldMap());
        map != nullptr && SocialService::Get().gt_IsRegisterPlayer(map, p))
        return RoarAnswer(p, kRoarTournament);
    UseState& s = StateOf(p);
    // One paid message at a time: the first waits for its answer.
    if (s.roarPending) return RoarAnswer(p, UseEffect::kUseNotNow);
    // Consume has answered its own failure. The ring and the pending mark are touched only
    // afterwards, so a failed request takes no ring slot and does not block the next roar.
    if (!Consume(p, UseEffect::Roar(), roar, slot)) return;
    RoarRing& ring = Ring();
    // Moves on before writing and wraps from the last slot to 0. The oldest message is overwritten
    // without a look at whether its owner still waits, which is why the player keeps a copy.
    ring.index = uint16_t((ring.index + 1) & (kRoarRing - 1));
    RoarSlot& r = ring.slots[ring.index];
    r.handle = uint16_t(p.so_GetHandle());
    // The whole field is cleared first, so a short text carries no remains of the longer one that
    // used the slot before.
    std::memset(r.message, 0, sizeof r.message);
    std::memcpy(r.message, reinterpret_cast<const uint8_t*>(packet) + 4, length);
    r.length = length;
    s.roarSlot = ring.index;
    s.roarPending = true;
    std::memcpy(s.roarMessage, r.message, sizeof s.roarMessage);
    s.roarLength = length;
}

// Announces the waiting text once. The pending mark is lowered before the announcement, so a
// second call finds nothing waiting, writes a log line and returns.
void so_ply_RoarItemUseSuccess(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_RoarItemUseSuccess");
    UseState& s = StateOf(p);
    if (!s.roarPending || s.roarSlot >= kRoarRing) {
        const std::string who(p.so_GetName().fn_Data(), p.so_GetName().fn_Length());
        Logs::ChargedItemLog << "Roar Null return " << int(s.roarSlot) << " " << who.c_str() << TextLog::endl;
        return;
    }
    s.roarPending = false;
    // The paid message is the player's own copy: later roars that reuse the
    // ring slot do not take it away.
    char message[kRoarMessage] = {};
    // Leaves room for the closing zero: a text of 128 bytes is cut to 127 with the zero at index
    // 127, while one of 40 bytes is kept whole with the zero at index 40.
    const uint8_t length = s.roarLength > kRoarMessage - 1 ? kRoarMessage - 1 : s.roarLength;
    std::memcpy(message, s.roarMessage, length);
    message[length] = 0;
    gAnnounceSystem.AnnounceRoar(p.so_GetName(), message);
    RoarAnswer(p, UseEffect::kUseDone);
}

// --- the active-skill item ---

namespace {

constexpr uint16_t kShieldState = 291, kBarredState = 499;
constexpr int32_t kPlayerBodyRadius = 50;

// Answers on this road normally go out as 12/79. Callers pass 78 for a slot outside the box and
// for a shielded target that is not a monster.
void ActiveAnswer(Player& p, uint16_t code, uint32_t command = 79) {
    PacketBuilder<8> out;
    PacketBuild b(out, 12, command);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

// The squared distance in 64 bits: far points do not wrap.
uint64_t DistanceSquared(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return uint64_t(dx * dx) + uint64_t(dy * dy);
}

// Handed to so_FindBlockLocate as its test for a cell. A map without block information blocks
// nothing, so no point is refused on its account; the move test below follows the same rule.
bool ActiveItemAttackBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    if (m == nullptr || m->fm_GetBlockInfo() == nullptr) return false;
    return m->fm_GetBlockInfo()->mbi_IsAttackBlock(uint32_t(x), uint32_t(y));
}

bool ActiveItemMoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    if (m == nullptr || m->fm_GetBlockInfo() == nullptr) return false;
    return m->fm_GetBlockInfo()->mbi_IsMoveBlock(uint32_t(x), uint32_t(y));
}

// Objects of the Bandit kind count as monsters only when their mob type is 5. The answer decides
// whether a shield may be broken and whether the heal test is waived.
bool ActiveItemTargetIsMonster(OrvelObjectClass::OrvelObject& o) {
    if (o.so_ObjectType() == ObjectKind::Mob) return true;
    const auto* mob = o.so_ObjectType() == ObjectKind::Bandit ? CastToOrvelMob(&o) : nullptr;
    return mob != nullptr && mob->sm_GetMobType() == 5;
}

// The target tests after the kind: layers, the barrier states, the skill's
// states, damage or heal, the partner summon. A monster's short shield is
// broken by the attempt.
// A shielded player is refused in a 12/78 frame (*command).
uint16_t ActiveItemTargetRefusal(Player& p, OrvelObjectClass::OrvelObject& target, const SkillDataIndex* skill,
                                 uint32_t* command) {
    if (!SubLayer::smo_SubLayer_CanAttack(&p, &target)) return kActiveTarget;
    abstate::ObjectOps& theirs = abstate::ObjectOps::Of(target);
    if (theirs.so_IsAbstateActive(target, kBarredState)) return kActiveTarget;
    if (theirs.so_IsAbstateActive(target, kShieldState)) {
        if (!ActiveItemTargetIsMonster(target)) {
            *command = 78;
            return kActiveTarget;
        }
        uint32_t ms = 0;
        // The remaining time is cut to whole seconds before the comparison: 3600999 ms gives 3600
        // and the shield is broken, 3601000 ms gives 3601 and the target is refused. When no
        // remaining time can be read, the shield is broken too.
        if (theirs.so_AbstateRemain(target, kShieldState, &ms) && ms / 1000 > 3600) return kActiveTarget;
        theirs.so_AbnormalState_Reset(target, kShieldState);
    }
    if (!skillcast::sp_StatesCanHold(skill, target)) return kActiveTarget;
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    // Target types 0 and 7 need the right to damage the target. Of the others, only a skill of
    // kind 5 with no area width needs the right to heal it, and target type 8 waives that for
    // monsters. Whatever fits neither branch passes without a test of rights.
    const int32_t targetType = skill->sdi_TargetType();
    if (targetType == 0 || targetType == 7) {
        if (!combat.so_mobile_ICanDamageTo(p, &target, "NC_ITEM_USE_ACTIVESKILL_REQ")) return kActiveTarget;
    } else if (skill->sdi_SkillKind() == 5 && skill->sdi_Read<int32_t>(skill->SkillInfo, SkillDataIndex::kAreaWidth) == 0) {
        const bool exempt = targetType == 8 && ActiveItemTargetIsMonster(target);
        if (!exempt && !combat.smo_ICanHealTo(p, &target)) return kActiveTarget;
    }
    if (skillcast::sp_IsPartnerSummon(skill) && !player::ObjectOps::Of(p).sp_MapSearchCheck(p)) return kActiveTarget;
    return kActiveDone;
}

} // namespace

// The caster's body radius is added to the skill's range, so a range of 300 is tested as a reach
// of 350. A distance exactly on the limit still counts as in range.
uint16_t ActiveSkillRangeCheck(int32_t skillRange, int64_t dx, int64_t dy) {
    const uint64_t limit = skillcast::ReachLimitSquared(int64_t(kPlayerBodyRadius) + skillRange);
    return DistanceSquared(0, 0, dx, dy) > limit ? kActiveRange : kActiveDone;
}

// Uses an item whose skill is fired at once, at a target or at a point on the ground. The 13 bytes
// are the command word, slot (1), target handle (2), x (4) and y (4). All tests come before
// Consume, so a refused request spends nothing.
void sp_NC_ITEM_USE_ACTIVESKILL_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 13)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    const uint16_t targetHandle = PacketField<uint16_t>(packet, 3);
    int32_t x = PacketField<int32_t>(packet, 5), y = PacketField<int32_t>(packet, 9);
    if (!InModes(p, kModesActiveSkill)) return ActiveAnswer(p, kActiveNotNow);
    if (!ItemsAllowed(p)) return ActiveAnswer(p, kActiveMap);
    InventoryLocking::InventoryCellLockList* locks = LocksOf(p);
    abstate::ObjectOps& states = abstate::ObjectOps::Of(p);
    const uint8_t flags = p.smo_GetStateByte();
    if (Occupied(p) || locks == nullptr || locks->icl_IsBusy() || locks->icl_IsLocked(kInventoryBox, slot) ||
        Exclusive(p) || states.so_IsAbstateActive(p, kShieldState) || states.so_IsAbstateActive(p, kBarredState) ||
        skillcast::CastEnd(p) != 0 || (flags & kFlagNoCast) != 0 || (flags & kFlagNoAct) != 0 ||
        states.smo_SkillBlastOption(p) == 2)
        return ActiveAnswer(p, kActiveNotNow);
    ItemBag* box = BoxOf(p, kInventoryBox);
    if (box == nullptr || slot >= box->ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : wrong slot", int(slot));
        return ActiveAnswer(p, kActiveBadItem, 78);
    }
    if (CellLocked(p, kInventoryBox, slot)) return ActiveAnswer(p, kActiveNotNow);
    ItemInventoryCell* cell = box->ib_MutableCell(slot);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return ActiveAnswer(p, kActiveBadItem);
    const uint16_t id = cell->iic_Item.ir_ItemID;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    if (entry == nullptr || entry->info == nullptr || entry->server == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : Try to use empty cell", int(id));
        return ActiveAnswer(p, kActiveBadItem);
    }
    SetItemInUse(p, id);
    if (player::ObjectOps::Of(p).so_GetLevel(p) < RequiredLevel(id)) return ActiveAnswer(p, kActiveLevel);
    const uint32_t lot = LotOf(*cell);
    if (lot == 0) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : Try to use lot 0 item", int(id));
        return ActiveAnswer(p, kActiveEmpty);
    }
    if (lot > MaxLot(id)) return ActiveAnswer(p, kActiveBadItem);
    const uint8_t* row = MapRow(p);
    if (row == nullptr) return ActiveAnswer(p, kActiveMap);
    if (row[FieldListRow::kItemUseFlag] == 1 && DataBoxField::U8(entry->server, kRestrictedMapUsable) == 1)
        return ActiveAnswer(p, kActiveMap);
    const UseEffect::UsedItemEntry& use = UseEffect::g_UsedItemEffect.uie_GetEntry(id);
    // Unlike the inventory road, there is no default effect to fall back on: Consume needs the
    // item's own effect, so an item without one is refused.
    if (use.effect == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : Useeffect null", int(id));
        return ActiveAnswer(p, kActiveNoSkill);
    }
    const SkillDataIndex* skill =
        use.skill != UseEffect::UsedItemEffect::kNoSkill ? g_SkillDataBox.sdb_FindSkill(use.skill) : nullptr;
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : Skill null", int(id));
        return ActiveAnswer(p, kActiveNoSkill);
    }
    if (skill->SkillInfo == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : Skill data null", int(id));
        return ActiveAnswer(p, kActiveNoSkill);
    }
    if (skill->ServerInfo == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_ITEM_USE_ACTIVESKILL_REQ : Skill server data null", int(id));
        return ActiveAnswer(p, kActiveNoSkill);
    }
    if (skill->sdi_IsToggle()) return ActiveAnswer(p, kActiveNoSkill);
    if (skillcast::sp_MovingRefuses(p, skill)) return ActiveAnswer(p, kActiveNotNow);
    if (!ItemSkillCooled(p, use.skill)) return ActiveAnswer(p, kActiveNotNow);
    OrvelObjectClass::OrvelObject* target = nullptr;
    // The handle 0xFFFF means that no target was chosen, and the point from the packet is used.
    // With a target, its present position replaces that point, so the reach and range tests below
    // measure where it stands now.
    if (targetHandle != 0xFFFF) {
        target = g_OrvelObjectManager.som_GetObject(targetHandle);
        if (target == nullptr || target->so_IsDead()) return ActiveAnswer(p, kActiveTarget);
        // An object without a mob id carries 0xFFFF and skips the kill test, so that value is not
        // looked up in the mob table.
        if (const uint16_t kind = target->so_GetMobID(); kind != 0xFFFF && !g_MobDataBox.mdb_CanIKill(kind, 2)) {
            combat::ObjectOps::Of(p).smo_BashStop(p, false);
            return ActiveAnswer(p, kActiveTarget);
        }
        x = target->so_GetLocationX(), y = target->so_GetLocationY();
        uint32_t command = 79;
        const uint16_t refusal = ActiveItemTargetRefusal(p, *target, skill, &command);
        if (refusal != kActiveDone) return ActiveAnswer(p, refusal, command);
    }
    // The point must be reachable: the nearest attack-free cell is the point
    // itself, and for a dash the nearest move-free cell too.
    LocationRecord aim{};
    aim.x = x, aim.y = y;
    LocationRecord reached{};
    bool reachable = p.so_FindBlockLocate(aim, 10000, &reached, &ActiveItemAttackBlocked) && reached.x == x && reached.y == y;
    // A dash moves the player to the point, so the cell must be free to stand on as well as to
    // attack. The second search overwrites the first result, which has been judged by then.
    if (reachable && skillcast::sp_IsDash(skill))
        reachable = p.so_FindBlockLocate(aim, 10000, &reached, &ActiveItemMoveBlocked) && reached.x == x && reached.y == y;
    if (!reachable) {
        combat::ObjectOps::Of(p).smo_BashStop(p, false);
        return ActiveAnswer(p, kActiveUnreachable);
    }
    // The positions are widened to 64 bits before the subtraction, so points at far ends of the
    // coordinate range do not overflow.
    if (ActiveSkillRangeCheck(skill->sdi_Range(), int64_t(x) - p.so_GetLocationX(), int64_t(y) - p.so_GetLocationY()) !=
        kActiveDone)
        return ActiveAnswer(p, kActiveRange);
    skillcast::sp_SwingResume(p, skill);
    const UseEffect::UseItemBase& effect = *use.effect;
    // A failure was answered by Consume with the ordinary use result, so no 12/79 follows. On
    // success the cast starts as soon as the request has left, without waiting for the database,
    // whose answer settles only the item.
    if (!Consume(p, effect, id, slot)) return;
    states.aeo_Attack(p);
    skillcast::smo_ply_SetItemEffect(p, use.skill);
    // Older casts are cancelled before the new one begins; the other way round, the cast just
    // started could be cancelled too.
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    LocationRecord point{};
    point.x = x, point.y = y;
    // Either the target or the point is passed, never both: with a target the point is null, and
    // without one the target is null.
    skillcast::smo_SkillBash_Casting(p, skill, target, target == nullptr ? &point : nullptr, -1);
    skillcast::sp_CastStarted(p);
    ActiveAnswer(p, kActiveDone);
}

// --- the player operations ---

namespace {

// Connects the operations table to the functions above. The table works with plain objects, so the
// methods cast to a player first and, when the cast fails, do nothing, return false or leave the
// work to the base class.
class ItemUsePlayerOps : public charged::ChargedPlayerOps {
public:
    void smo_ply_ItemUse(OrvelObjectClass::OrvelObject& self, const void* itemEntry, uint8_t slot,
                         uint8_t flag) override {
        if (Player* p = CastToPlayer(&self))
            item_use::smo_ply_ItemUse(*p, static_cast<const ItemDataBox::ItemEntry*>(itemEntry), slot, flag);
    }
    bool sp_ReviveItemConsume(OrvelObjectClass::OrvelObject& self, uint8_t slot) override {
        Player* p = CastToPlayer(&self);
        if (p == nullptr) return false;
        ItemBag* box = BoxOf(*p, kInventoryBox);
        const ItemInventoryCell* cell = box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
        if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return false;
        // The id is taken from the cell itself, so the slot alone decides what is spent; the
        // caller must have checked that it holds a revive item. True means that the request has
        // left.
        return Consume(*p, UseEffect::JustReviveAtDead(), cell->iic_Item.ir_ItemID, slot);
    }
    // The item actions' routine runs from the tick its manager named, or
    // once its mark says the manager named an earlier one.
    void sp_ItemActionRoutine(OrvelObjectClass::OrvelObject& self) override {
        Player* p = CastToPlayer(&self);
        if (p == nullptr) return charged::ChargedPlayerOps::sp_ItemActionRoutine(self);
        if (p->sp_HasRoutineWork(Player::kWorkItemAction) || p->sp_ItemActionDue(ServerTick::Now())) {
            charged::ChargedPlayerOps::sp_ItemActionRoutine(self);
            const ItemActionObserveManager* m = item_action::ManagerOf(self);
            uint32_t due = 0;
            p->sp_SetItemActionDue(m != nullptr && m->NextDue(&due), due);
            p->sp_LowerRoutineWork(Player::kWorkItemAction);
        }
        // Runs on each call for a player, whether or not the item actions were due.
        soul_stone::sp_StoneReserv(*p);
    }
    bool sp_WeaponTitleMobKill(OrvelObjectClass::OrvelObject& self, uint16_t mobId) override {
        Player* p = CastToPlayer(&self);
        return p != nullptr && weapon_title::so_weapontitle(*p, mobId);
    }
    void iic_WeaponTitleSave(OrvelObjectClass::OrvelObject& self, int equipSlot) override {
        if (Player* p = CastToPlayer(&self)) weapon_title::iic_WeaponTitleSave(*p, equipSlot);
    }
    void smo_ply_ItemProduce(OrvelObjectClass::OrvelObject& self, uint16_t skillId) override {
        if (Player* p = CastToPlayer(&self)) gather_road::smo_ply_ItemProduce(*p, skillId);
    }
    void uib_ApplyUseEffect(OrvelObjectClass::OrvelObject& self, const ItemRecord& used, const void* effect) override {
        if (Player* p = CastToPlayer(&self))
            ApplyUseEffect(*p, used, static_cast<const UseEffect::UseItemBase*>(effect));
    }
    void so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(OrvelObjectClass::OrvelObject& self,
                                                               const uint8_t* body, int n) override {
        if (Player* p = CastToPlayer(&self)) randopt_change::so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(*p, body, n);
    }
    void sp_SetMoverUpgradeWaiting(OrvelObjectClass::OrvelObject& self, int value) override {
        if (Player* p = CastToPlayer(&self)) item_use::StateOf(*p).moverUpgradeWaiting = value != 0;
    }
    // A character registering starts without a mount merge waiting.
    void sp_ItemActionRegister(OrvelObjectClass::OrvelObject& self) override {
        charged::ChargedPlayerOps::sp_ItemActionRegister(self);
        if (Player* p = CastToPlayer(&self)) item_use::StateOf(*p).moverUpgradeWaiting = false;
    }
};

// The skill unlearn request spends its erase item on this road.
bool EraseItemUse(Player& p, uint8_t slot, uint16_t itemID) {
    return Consume(p, UseEffect::SkillErase(), itemID, slot);
}

} // namespace

// The operations object is static because the table is given its address and uses it long after
// this call. It is installed for the player kind only.
void Install() {
    skillteach::SetEraseItemUse(&EraseItemUse);
    static ItemUsePlayerOps ops;
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &ops);
}

} // namespace item_use
