/*
 * Carries out gathering and item production for a player, from the client's requests to the
 * database's answer. A gathering start stores the object's handle and registration number and sets
 * a timer; the timer or the client's own request then completes it, and a cancel drops it. A
 * production cast only fills the cast record, while the production itself plans the cells, sends
 * the database one request and stores the future cell contents under a lock index. The inventory
 * change and the mastery wait for the answer carrying that index. Both halves share the
 * per-character GatherState, where 0xFFFF as the object means that nothing is being gathered.
 */
#include "itemfeature/GatherRoad.h"

#include <algorithm>
#include <cstring>

#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillTeach.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/NPCShop.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/GatherProduce.h"
#include "itemfeature/ItemUse.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "server/ServerClock.h"
#include "server/ZoneServer.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace gather_road {

using namespace GatherProduce;

namespace {

constexpr const char* kStartName = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERSTART_REQ";
constexpr const char* kCompleteName = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERCOMPLETE_REQ";
constexpr const char* kCancelName = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERCANCEL_CMD";
constexpr const char* kCastName = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_PRODUCE_CAST_REQ";
constexpr const char* kProduceName = "OrvelObjectClass::OrvelPlayer::smo_ply_ItemProduce";
constexpr const char* kFieldName = "OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_PRODUCTFIELD_REQ";
constexpr const char* kAckName = "GameDBSession::gds_NC_ITEMDB_PRODUCE_ACK";

// The box number of the inventory, used both to ask for cell locks and to build cell locations.
constexpr uint8_t kInventory = 9;
// Adds up as 2 bytes of command word, 11 up to the new-item flag, 38 for the product and 1 for the
// number of raws. It has to change together with the fields written in smo_ply_ItemProduce.
constexpr size_t kProduceHead = 52;  // up to the raw records
// One raw: flag 1, item 2, count 2, registration number 8 and two 16-bit words.
constexpr size_t kRawRecord = 17;
constexpr size_t kPendingProductions = 16;

// The mask has one bit for each mode, so 0x0006 admits modes 1 and 2. Masking the mode with 15
// keeps the shift inside the 16 bits.
bool GatherInModes(const Player& p, uint16_t mask) { return ((mask >> (p.so_GetMode() & 15)) & 1u) != 0; }

uint16_t OwnHandle(const Player& p) { return uint16_t(p.so_OwnHandle()); }

void GatherToSelf(Player& p, PacketBuilder<64>& out, PacketBuild& b, const char* name) {
    // A packet that can't be finished is logged under the caller's name and not sent.
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(name, b.pb_Length());
        return;
    }
    p.so_SendProtocol(out);
}

void GatherAround(Player& p, PacketBuilder<64>& out, PacketBuild& b) {
    // Without a map there is nobody to tell, so the message is dropped without a log line.
    if (p.so_GetFieldMap() == nullptr || !b.pb_Finish()) return;
    ObjectBroadcast_InView(p, out, b.pb_Length(), false);
}

void RefuseThroughError(Player& p, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(8, command), code);
}

void GatherStartAnswer(Player& p, uint16_t tool, uint16_t object, uint16_t code) {
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 46);
    b.u16(tool).u16(object).u16(code);
    GatherToSelf(p, out, b, kStartName);
}

void GatherCompleteAnswer(Player& p, uint16_t code, uint16_t object) {
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 51);
    b.u16(code).u16(object);
    GatherToSelf(p, out, b, kCompleteName);
}

void ProduceResult(Player& p, uint16_t product, uint16_t code) {
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 59);
    b.u16(product).u16(code);
    GatherToSelf(p, out, b, kProduceName);
}

int GatherScheduled(Player& p) {
    // The timer's way into the completion. Origin 1 marks it, while the client's request passes 2.
    sp_GatherComplete(p, 1);
    return 0;
}

// The raw object the player gathers, when it is still that object.
Object* RawObject(const GatherState& s) {
    if (s.rawObject == 0xFFFF) return nullptr;
    Object* o = g_OrvelObjectManager.som_GetObject(s.rawObject);
    // A handle can be given to another object in the meantime, so the registration number saved at
    // the start has to match as well.
    return o != nullptr && o->so_GetRegistNumber() == s.rawIdentity ? o : nullptr;
}

ItemInventory& InventoryOf(Player& p) { return PlayerItems::OfPlayer(p).inventory.inventory; }

// Null for a player without charged effects; callers then use their neutral values, a rate of 1000
// or no fast gathering.
const charged::ChargedEffectParameters* ChargedBlock(Player& p) {
    const charged::ChargedState* s = charged::Find(p);
    return s != nullptr ? &s->block : nullptr;
}

CharaterSkillList& SkillsOf(Player& p) { return CharacterSkillStore::OfPlayer(p).skills; }

} // namespace

GatherState& StateOf(Player& p) {
    GatherState& s = item_use::StateOf(p).gather;
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    // The state is tied to a character number. When another character is found in its place, the
    // old gathering and the pending productions are dropped, so they can't be credited to the
    // wrong one.
    if (s.charNo != charNo) {
        s = GatherState{};
        s.charNo = charNo;
    }
    return s;
}

// --- gathering ---

uint16_t sp_GatherCheck(Player& p, int32_t kind, uint16_t* tool) {
    const ItemInventory& inv = InventoryOf(p);
    // Searches the whole capacity of the inventory. Cell locks aren't looked at, since a tool is
    // only shown and not used up.
    return g_GatherTable.gt_Check(kind, [&inv](uint16_t item) {
        for (int s = 0; s < inv.ib_Capacity(); ++s)
            if (inv.ib_Cell(s).iic_Item.ir_ItemID == item) return true;
        return false;
    }, tool);
}

uint16_t so_mob_CanGathered(Object& object, Player& p, uint16_t* tool) {
    *tool = kNoItem;
    if (object.so_ObjectType() != ObjectKind::Mob) return kNotGatherable;
    switch (g_MobDataBox.mdb_GetType(object.so_GetMobID())) {
    case 8:
    case 22: {
        // These types need a tool in hand. An entry whose three tool slots are empty passes the
        // table check with no tool, so that case is turned into kNoTool here; the other types
        // accept it.
        const uint16_t code = sp_GatherCheck(p, 1, tool);
        return *tool == kNoItem ? uint16_t(kNoTool) : code;
    }
    case 9:
    case 21: return sp_GatherCheck(p, 0, tool);
    case 10: return sp_GatherCheck(p, 2, tool);
    default: return kNotGatherable;
    }
}

bool RawObjectReachable(Player& p, Object& object) {
    FieldMapBase* map = p.so_GetFieldMap();
    // Being on the same map isn't enough: dimension, layer and sublayer must agree too. Start and
    // completion both use this test.
    if (map == nullptr || object.so_GetFieldMap() != map || !p.so_IsSameDimension(&object)) return false;
    if (object.so_IsDead() || object.so_GetHP() <= 0) return false;
    const FieldStateRecord* a = p.so_GetFieldState();
    const FieldStateRecord* b = object.so_GetFieldState();
    if (a == nullptr || b == nullptr || a->layer != b->layer || a->subLayer != b->subLayer) return false;
    const uint64_t view = map->fm_GetViewDistance();
    // Compares squares and so needs no root: a view distance of 1000 admits squares up to and
    // including 1000000. The 64-bit product can't overflow for a 32-bit distance.
    return uint64_t(p.so_DistanceSquare(&object)) <= view * view;
}

void sp_NC_ACT_GATHERSTART_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kStartName);
    // Two bytes of command word and two of object handle.
    if (!PacketHasLength(kStartName, n, 4)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint16_t answer = MakeCommandWord(8, 46);
    if (!GatherInModes(p, kModesGather)) return player::ObjectOps::Of(p).so_SendErrorCode(p, answer, kMode);
    GatherState& s = StateOf(p);
    // One gathering at a time; starting a second would overwrite the object that the running timer
    // is to complete.
    if (s.rawObject != 0xFFFF) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERSTART_REQ : During other gathering",
                               int(s.rawObject));
        return player::ObjectOps::Of(p).so_SendErrorCode(p, answer, kAlreadyGathering);
    }
    Object* object = g_OrvelObjectManager.som_GetObject(handle);
    // Only an object the player could see is his to gather.
    if (object == nullptr || !RawObjectReachable(p, *object)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERSTART_REQ : Invalid Object", int(handle));
        return player::ObjectOps::Of(p).so_SendErrorCode(p, answer, kNotGatherable);
    }
    uint16_t tool = kNoItem;
    const uint16_t code = so_mob_CanGathered(*object, p, &tool);
    // From here on the tool check's result goes out in the regular 8/46 answer, whether it passed
    // or not. The refusals above use the error message instead.
    GatherStartAnswer(p, tool, handle, code);
    if (code != kDone) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERSTART_REQ : No Skill", int(code));
        return;
    }
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 47);
    b.u16(OwnHandle(p)).u16(handle).u16(tool);
    GatherAround(p, out, b);
    // The object is remembered only after each check has passed, so a refused start leaves the
    // player idle.
    s.rawObject = handle;
    s.rawIdentity = object->so_GetRegistNumber();
    const charged::ChargedEffectParameters* block = ChargedBlock(p);
    // The flag halves the time: a table value of 3 seconds gives 1500 ms instead of 3000.
    const bool fast = block != nullptr && block->u8(charged::Block::kFastGather) != 0;
    const uint32_t ms = GatherTimeMs(g_SingleData.sd_Get("Gather_MaxTime_Gatherable"), fast);
    // Completes the gathering when the time is up, unless the client's completion or a cancel
    // comes first and removes the timer.
    if (PlayerState* ps = PlayerState::Of(p)) ps->scheduler.ts_Set(&GatherScheduled, 0, TimeScheduler::Cast, ms);
}

void sp_NC_ACT_GATHERCOMPLETE_REQ(Player& p) {
    FUNCTION_TRACE(kCompleteName);
    // The timer is cancelled only when it holds the gathering action, so that another scheduled
    // action survives. Left running, it would call the completion a second time.
    if (PlayerState* ps = PlayerState::Of(p))
        if (ps->scheduler.ts_IsPending() && ps->scheduler.ts_Action() == &GatherScheduled) ps->scheduler.ts_Cancel();
    sp_GatherComplete(p, 2);
}

void sp_GatherComplete(Player& p, int origin) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_GatherComplete");
    if (!GatherInModes(p, kModesGather)) return GatherCompleteAnswer(p, kMode, 0xFFFF);
    GatherState& s = StateOf(p);
    if (s.rawObject == 0xFFFF) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERCOMPLETE_REQ : During other gathering",
                               origin);
        return GatherCompleteAnswer(p, kNotGathering, 0xFFFF);
    }
    // Both are read before the state is cleared, because RawObject needs the stored handle and the
    // messages below still name it.
    Object* object = RawObject(s);
    const uint16_t handle = s.rawObject;
    // Cleared before the object is tested again, so the player is free for a new gathering whether
    // this one succeeds or fails.
    s.rawObject = 0xFFFF;
    // Checked again: the object may have moved, died or left meanwhile.
    if (object == nullptr || !RawObjectReachable(p, *object)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERCOMPLETE_REQ : RawObject Not found",
                               int(handle));
        return GatherCompleteAnswer(p, kNotGatherable, 0xFFFF);
    }
    GatherCompleteAnswer(p, kDone, handle);
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 52);
    b.u16(OwnHandle(p)).u16(handle);
    GatherAround(p, out, b);
    const uint32_t type = g_MobDataBox.mdb_GetType(object->so_GetMobID());
    // Only types 8, 9 and 10 pass on whether the timer or the client finished the gathering; the
    // others, such as 21 and 22, report 1.
    const int killOrigin = type == 8 || type == 9 || type == 10 ? origin : 1;
    // Gathering ends the object through the ordinary kill path, with the player as killer and its
    // remaining HP as the amount.
    combat::ObjectOps::Of(*object).so_KilledBy(*object, &p, object->so_GetHP(), 0, killOrigin);
    mob::ObjectOps::Of(p).sp_PetSystem_AddFactor(p, kPetGatherFactor);
}

void sp_NC_ACT_GATHERCANCEL_CMD(Player& p) {
    FUNCTION_TRACE(kCancelName);
    if (!GatherInModes(p, kModesGather)) return;
    GatherState& s = StateOf(p);
    if (s.rawObject == 0xFFFF) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERSTART_REQ : During other gathering", 0);
        return;
    }
    Object* object = RawObject(s);
    const uint16_t handle = s.rawObject;
    // Frees the player first; the handle kept above still serves the message to those around.
    s.rawObject = 0xFFFF;
    if (object == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERCANCEL_CMD : Object Null", int(handle));
        return;
    }
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 49);
    b.u16(OwnHandle(p)).u16(handle);
    GatherAround(p, out, b);
    // As in the completion request, a scheduled action other than the gathering is left alone.
    if (PlayerState* ps = PlayerState::Of(p))
        if (ps->scheduler.ts_IsPending() && ps->scheduler.ts_Action() == &GatherScheduled) ps->scheduler.ts_Cancel();
}

// --- production fields ---

void sp_NC_SKILL_PRODUCTFIELD_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kFieldName);
    if (!PacketHasLength(kFieldName, n, 4)) return;
    const uint16_t skill = PacketField<uint16_t>(packet, 2);
    uint16_t code = kDone;
    uint16_t fields[kFieldCount];
    FieldSkills(fields);
    const CharaterSkillList& skills = SkillsOf(p);
    // Counts the field skills already learned, skipping fields without a skill. The limit below is
    // two.
    int known = 0;
    for (uint16_t f : fields)
        if (f != kNoItem && skills.csl_IsLearn(f)) ++known;
    // The order decides the answer. A player who knows two fields gets kFieldKnown when asking for
    // one of them again, and kFieldsFull when asking for a third.
    if (!GatherInModes(p, kModesField)) {
        code = kMode;
    } else if (skill == kNoItem || std::find(fields, fields + kFieldCount, skill) == fields + kFieldCount) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_PRODUCTFIELD_REQ : ProductField Error",
                               int(skill));
        code = kNotFieldSkill;
    } else if (skills.csl_IsLearn(skill)) {
        code = kFieldKnown;
    } else if (known >= 2) {
        code = kFieldsFull;
    }
    PacketBuilder<64> out;
    PacketBuild b(out, 18, 35);
    b.u16(skill).u16(code);
    GatherToSelf(p, out, b, kFieldName);
    // The skill is taught by a separate request, which goes out only after the answer and only
    // when no check refused.
    if (code == kDone) skillteach::sp_SendTeachRequest(p, skill, false);
}

// --- the production cast ---

void sp_NC_ACT_PRODUCE_CAST_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kCastName);
    if (!PacketHasLength(kCastName, n, 4)) return;
    const uint16_t skillId = PacketField<uint16_t>(packet, 2);
    if (!GatherInModes(p, kModesGather)) return RefuseThroughError(p, 54, kMode);
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    // Production is allowed only on maps whose row has the production flag set. A player without a
    // map or a map without a row is refused the same way.
    if (row == nullptr || row[FieldListRow::kProduce] == 0) return RefuseThroughError(p, 54, kNoProduceMap);
    if (const PlayerState* ps = PlayerState::Of(p); ps != nullptr && ps->scheduler.ts_IsSwing())
        return RefuseThroughError(p, 54, kSwinging);
    const CharaterSkillList& skills = SkillsOf(p);
    // A skill not learned and a skill still cooling get the same code, so the client can't tell
    // them apart by it.
    if (!skills.csl_IsLearn(skillId) || !skills.csl_CoolTimeCheck(skillId)) return RefuseThroughError(p, 54, kCooling);
    // The cast record is cleared before the recipe is looked up, so the fields written below start
    // from a cleared record.
    skillcast::scs_Clear(p);
    const Recipe* recipe = g_RecipeBook.rb_Find(skillId);
    if (recipe == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_PRODUCE_CAST_REQ : Skill cannot found", 0);
        return RefuseThroughError(p, 54, kNoRecipe);
    }
    if (recipe->product == kNoItem) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_PRODUCE_CAST_REQ : Invalid Item Produce", 0);
        return RefuseThroughError(p, 54, kNoRecipe);
    }
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(skillId);
    if (skill == nullptr || skill->SkillInfo == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_GATHERCOMPLETE_REQ : Invalid skill", int(skillId));
        return RefuseThroughError(p, 54, kNoRecipe);
    }
    const charged::ChargedEffectParameters* block = ChargedBlock(p);
    // The neutral rate is 1000; a higher one shortens the cast. A stored 0 is taken as 1000 by
    // ProduceCastTicks.
    const uint32_t rate = block != nullptr ? block->u16(charged::Block::kProduceCast) : 1000;
    skillcast::CastRecord& r = CombatObjectState::Of(p).cast.record;
    r.castEnd = ServerTick::Now() + ProduceCastTicks(skill->sdi_CastTime(), rate);
    // A castEnd of 0 means that no cast is running, as the abort below tests. If the tick sum
    // wraps to exactly 0, it is moved to 1 so that the cast isn't lost.
    if (r.castEnd == 0) r.castEnd = 1;
    p.smo_RaiseCastMark();
    r.skillId = skillId;
    r.hasSkill = true;
    // Marks the record as a production, which lets the abort tell it from other casts.
    r.production = 1;
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 56);
    b.u16(OwnHandle(p)).u16(recipe->product);
    GatherAround(p, out, b);
}

void sp_NC_ACT_PRODUCE_CASTABORT_CMD(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_PRODUCE_CASTABORT_CMD");
    if (!GatherInModes(p, kModesGather)) return;
    const CombatObjectState* c = CombatObjectState::Find(p);
    // Only a running production cast can be aborted this way; without one the command is ignored
    // and no message goes out.
    if (c == nullptr || c->cast.record.castEnd == 0 || c->cast.record.production == 0) return;
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 58);
    b.u16(OwnHandle(p));
    GatherAround(p, out, b);
    skillcast::scs_Clear(p);
}

// --- the production ---

void smo_ply_ItemProduce(Player& p, uint16_t skillId) {
    FUNCTION_TRACE(kProduceName);
    const Recipe* recipe = g_RecipeBook.rb_Find(skillId);
    if (recipe == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::smo_ply_ItemProduce : Invalid skill", int(skillId));
        return ProduceResult(p, kNoItem, kNoRecipe);
    }
    const uint16_t product = recipe->product;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A busy lock list refuses before the plan is made, and the client is told kNoRoom.
    if (locks == nullptr || locks->icl_IsBusy()) return ProduceResult(p, product, kNoRoom);
    if (product == kNoItem || !ItemRow::ir_Exists(product)) {
        g_Assert.ac_AssertFail("ItemProducer::ip_WhereProductStore : Invalid Item", int(product));
        return ProduceResult(p, product, kNoProductItem);
    }

    // The cells as the producer sees them.
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemInventory& inv = items.inventory.inventory;
    // The plan covers only cells that are both usable and present. A negative size becomes an
    // empty list below, which ends in kNoRoom.
    const int end = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    std::vector<ProducerCell> cells(size_t(std::max(end, 0)));
    for (int s = 0; s < end; ++s) {
        const ItemInventoryCell& c = inv.ib_Cell(s);
        // Set before empty cells are skipped, because a locked empty cell must not be chosen for
        // the product either.
        cells[size_t(s)].locked = locks->icl_IsLocked(kInventory, uint16_t(s));
        if (c.iic_Item.ir_IsEmpty() || c.iic_Kind == nullptr) continue;
        cells[size_t(s)].item = c.iic_Item.ir_ItemID;
        cells[size_t(s)].lot = c.iic_GetLot();
    }
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[product];
    ProductPlace place;
    uint16_t code = ip_WhereProductStore(cells, product, recipe->productLot,
                                         ItemAttributeClassContainer::Get().iacc_MaxLot(product), &place);
    std::vector<RawTake> takes;
    // The product's slot is skipped, since one request writes each cell once: taking raws from it
    // would give the same cell two different results.
    if (code == kDone) code = ip_FindRaw(cells, *recipe, place.slot, &takes);
    if (code != kDone) return ProduceResult(p, product, code);

    // The product as it will be.
    ItemRecord made;
    // A new item gets its own registration number and options, and a lot only if its kind has one.
    if (place.newItem) {
        made.ir_Clear();
        const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
        MakeItemRegNo(made, product, ItemCreation::Produced, uint32_t(own.zone), uint32_t(own.world));
        if (kind.iac_ApplyOption(product, made, "-o") == ItemRecord::kNoItem)
            return ProduceResult(p, product, kNoProductItem);
        if (kind.iac_IsLotItem() && !kind.iac_SetLot(made, place.lot)) return ProduceResult(p, product, kNoRoom);
    } else {
        // A growing stack keeps its record and registration number, and only the lot changes. The
        // work is done on a copy, so a refusal leaves the inventory as it was.
        made = inv.ib_Cell(place.slot).iic_Item;
        if (!kind.iac_SetLot(made, place.lot)) return ProduceResult(p, product, kNoRoom);
    }
    // The raws' cells as they will be (a used-up cell is cleared).
    std::vector<ItemRecord> kept(takes.size());
    // Used-up cells need no record, as they will be cleared. A partly used one gets a copy with
    // the remaining lot, made by the raw's own kind.
    for (size_t i = 0; i < takes.size(); ++i) {
        if (takes[i].whole) continue;
        const ItemInventoryCell& c = inv.ib_Cell(takes[i].slot);
        kept[i] = c.iic_Item;
        if (!c.iic_Kind->iac_SetLot(kept[i], takes[i].left)) return ProduceResult(p, product, kNoRaws);
    }

    // Sized for one product cell and each cell that gives raws. The refusals above come before any
    // lock, so they have nothing to undo.
    ItemDB::Request req(p, int(1 + takes.size()), kProduceName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return ProduceResult(p, product, kNoRoom);
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    const uint16_t productCell = ItemCellLocation::icl_Make(kInventory, uint16_t(place.slot));
    // Body offsets of the attribute blocks (counted from the byte after the
    // command word): the product's first, then the partial takes'.
    uint8_t attributes[(kMaxTakes + 1) * (ItemRecord::kAttributeBytes + 16)];
    size_t used = 0;
    // The blocks follow the last raw record. With three takes the first lies at 52 + 3 * 17 - 2 =
    // 101, because offsets leave out the two bytes of the command word.
    const size_t blocksAt = kProduceHead + kRawRecord * takes.size() - 2;
    // Returns where the block starts and then moves used past it. If the product's block at 101 is
    // 20 bytes long, the next one starts at 121.
    auto block = [&](const ItemAttributeClass& k, const ItemRecord& item) {
        const uint16_t at = uint16_t(blocksAt + used);
        used = size_t(k.iac_WriteAttribute(item, attributes + used) - attributes);
        return at;
    };
    const uint16_t productBlock = block(kind, made);
    // A whole take has no attribute block and keeps offset 0.
    std::vector<uint16_t> rawBlocks(takes.size(), 0);
    for (size_t i = 0; i < takes.size(); ++i)
        if (!takes[i].whole) rawBlocks[i] = block(*inv.ib_Cell(takes[i].slot).iic_Kind, kept[i]);

    PacketBuild b(req.Packet(), 13, 87);
    b.u16(OwnHandle(p)).u32(charNo).u16(req.LockIndex()).u16(product).u8(place.newItem ? 1 : 0);
    if (place.newItem) {
        uint8_t mapName[12] = {};
        uint32_t x = 0, y = 0;
        NPCShop::PlaceOf(p, mapName, &x, &y);
        b.u32(charNo).bytes(mapName, 12).u32(x).u32(y).u16(productCell).bytes(&made.ir_RegNo, 8).u16(product);
        b.u16(productBlock);
    } else {
        // The fields of a growing stack take 12 bytes, so 26 more fill them up to the 38 of a new
        // item. The number of raws then stands at the same place in both forms, as kProduceHead
        // requires.
        const uint8_t unused[26] = {};
        b.bytes(&made.ir_RegNo, 8).u16(productBlock).u16(productCell).bytes(unused, sizeof unused);
    }
    b.u8(uint8_t(takes.size()));
    for (size_t i = 0; i < takes.size(); ++i) {
        const RawTake& t = takes[i];
        const ItemRecord& raw = inv.ib_Cell(t.slot).iic_Item;
        const uint16_t cell = ItemCellLocation::icl_Make(kInventory, uint16_t(t.slot));
        // The cast to 16 bits loses nothing, because ip_FindRaw refuses larger takes, merged ones
        // included.
        b.u8(t.whole ? 1 : 0).u16(t.item).u16(uint16_t(t.taken)).bytes(&raw.ir_RegNo, 8);
        // The last two words depend on the flag: a used-up cell sends its location and then 0, a
        // partly used one its block offset and then its location.
        if (t.whole)
            b.u16(cell).u16(0);
        else
            b.u16(rawBlocks[i]).u16(cell);
    }
    // The blocks go out in the order in which they were written, which the offsets above count on.
    b.bytes(attributes, int32_t(used));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::smo_ply_ItemProduce : Packet Too Long", b.pb_Length());
        return ProduceResult(p, product, kNoRoom);
    }
    InventoryLocking::InventoryCellLockList& list = req.Locks();
    // Stores the future content of each cell under the lock index. The database's success applies
    // it and a refusal frees it, so nothing changes in the inventory yet.
    list.icl_StoreItem(req.LockIndex(), productCell, made, productCell, productCell);
    for (size_t i = 0; i < takes.size(); ++i) {
        const uint16_t cell = ItemCellLocation::icl_Make(kInventory, uint16_t(takes[i].slot));
        if (takes[i].whole)
            list.icl_ClearItem(req.LockIndex(), cell, cell, cell);
        else
            list.icl_StoreItem(req.LockIndex(), cell, kept[i], cell, cell);
    }
    // The mastery follows the database's success, not the request.
    const charged::ChargedEffectParameters* charges = ChargedBlock(p);
    // Mastery is scaled per mille: a gain of 30 at 1500 becomes 45, and at the neutral 1000 it
    // stays 30. The product is made in 64 bits before the division.
    const uint32_t yield = charges != nullptr ? charges->u16(charged::Block::kProduceMastery) : 1000;
    GatherState& s = StateOf(p);
    // Answers a cut link never brings leave their entries; the oldest go.
    if (s.pending.size() >= kPendingProductions) s.pending.erase(s.pending.begin());
    // The lock index is the key by which the answer finds this entry. The scaled gain is stored,
    // so a charged effect that ends before the answer doesn't alter it.
    s.pending.push_back({req.LockIndex(), skillId, uint32_t(uint64_t(recipe->masteryGain) * yield / 1000)});
    req.Done();
    mob::ObjectOps::Of(p).sp_PetSystem_AddFactor(p, kPetProduceFactor);
}

void gds_NC_ITEMDB_PRODUCE_ACK(const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kAckName);
    // The 14 bytes are the command word, handle, character number, lock index, product and code.
    if (!PacketHasLength(kAckName, n, 14)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint32_t charNo = PacketField<uint32_t>(packet, 4);
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 8);
    const uint16_t product = PacketField<uint16_t>(packet, 10);
    const uint16_t code = PacketField<uint16_t>(packet, 12);
    // The answer has to match both handle and character number, so a handle that has passed to
    // someone else gets nothing.
    Player* p = ItemDB::AnswerPlayer(handle, charNo);
    if (p == nullptr) return;
    GatherState& s = StateOf(*p);
    auto pending = std::find_if(s.pending.begin(), s.pending.end(),
                                [lockIndex](const GatherState::Pending& e) { return e.lockIndex == lockIndex; });
    // On success the stored cells are applied first, and the message to those around and the
    // mastery follow. Without a pending entry the items still arrive, but no mastery is added.
    if (code == kDone) {
        ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_PRODUCE_ACK");
        PacketBuilder<64> out;
        PacketBuild b(out, 8, 60);
        b.u16(OwnHandle(*p)).u16(product);
        GatherAround(*p, out, b);
        if (pending != s.pending.end() && pending->mastery > 0)
            SkillsOf(*p).csl_AddMastery(*p, pending->skill, pending->mastery);
    } else {
        ItemDB::Free(*p, lockIndex);
    }
    // Erased after success and failure alike, and only now, because the mastery above still reads
    // the entry.
    if (pending != s.pending.end()) s.pending.erase(pending);
    // The player gets the database's own code, so success and refusal share one answer.
    ProduceResult(*p, product, code);
}

} // namespace gather_road
