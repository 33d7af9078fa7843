// The event-script statements that drop loot by chance beside an object
// ("itemdrop") and dress a player in a script costume or take it off
// ("costumecreate", "costumetakeoff").
#include <cstring>

#include "combat/CombatObjectState.h"
#include "foundation/AssertClass.h"
#include "foundation/ItemDataBox.h"
#include "item/DropIndexCluster.h"
#include "item/GroundItem.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemReloc.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillStatementServices.h"
#include "script/quill/QuillScriptStack.h"
#include "server/ZoneServer.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

constexpr int kHeadAccessory = 27, kBodyAccessory = 8;

// The equipment part a costume word names; -1 for any other word.
int CostumePart(const ScriptValue& word) {
    // Lowered in a copy, so the script's own value keeps its case and "HeadAcc" matches as well.
    ScriptValue lower;
    ScriptValueCopy(&lower, word.text);
    ScriptValueLower(&lower);
    if (std::strcmp(lower.text, "headacc") == 0) return kHeadAccessory;
    if (std::strcmp(lower.text, "bodyacc") == 0) return kBodyAccessory;
    return -1;
}

// The player the target variable names, null when it has no storage or
// names nothing in use.
OrvelObjectClass::OrvelPlayer* CostumeWearer(Identify& target, FrameStack* fs) {
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) return nullptr;
    const int32_t handle = ScriptValueNumber(storage->text);
    // Checked before the cast to 16 bits: 65537 would otherwise turn into handle 1 and pick a
    // different object.
    if (handle < 0 || handle > 0xFFFF) return nullptr;
    return CastToPlayer(g_OrvelObjectManager.som_GetObject(uint16_t(handle)));
}

} // namespace

// Runs in three stages: read and check the arguments, roll the chance, then build an item record
// and put it on the ground. A failure at one stage ends the statement before the next.
int OrvelItemDrop::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* dropper = os_OrvelObject(fs);
    if (dropper == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemDrop::sa_Step : Null dropper", 0);
        return fs->fs_Pop();
    }
    // The loot goes to the dropper's killer while one is in use under its
    // handle; otherwise anybody may take it.
    OrvelObject* killer = g_OrvelObjectManager.som_GetObject(CombatObjectState::Of(*dropper).killer);
    ScriptValue item, rate;
    if (!os_Argument(0, &item, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemDrop::sa_Step : no item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(item.text);
    // Two tests, since a name may have no index and an index may have no entry; the entry is
    // dereferenced further down.
    if (id == ItemDataBox::kNoItem || g_ItemDataBox[id] == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemDrop::sa_Step : Item Not Found", item.text);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &rate, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemDrop::sa_Step : no droprate", 0);
        return fs->fs_Pop();
    }
    const int32_t perMillion = ScriptValueNumber(rate.text);
    // The rate must exceed the draw: 250000 passes on 249999 and fails on 250000. Zero and below
    // are refused first, because a negative rate cast to unsigned would beat the draw. That test
    // also spares the draw.
    if (perMillion <= 0 || uint32_t(perMillion) <= ItemDropFromMob::g_DropDraw(1000000)) return fs->fs_Pop();

    ItemRecord record;
    // Cleared first, so that fields not set below do not hold leftover stack bytes.
    record.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(record, id, ItemCreation::Dropped, uint32_t(own.zone), uint32_t(own.world));
    record.ir_ItemID = id;
    // A drop block of one lot, as a monster's table would give.
    uint8_t block[ItemDropFromMob::GroupRow::kSize] = {};
    // Low and high are both 1, which leaves no range for the lot; the rest of the block stays
    // zero.
    block[ItemDropFromMob::GroupRow::kLotLow] = 1;
    block[ItemDropFromMob::GroupRow::kLotHigh] = 1;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    // A second draw, apart from the chance roll, goes into setting up the item. If the set-up
    // fails, nothing is dropped.
    if (!kind.iac_InitNewItem(record, block, int(ItemDropFromMob::g_DropDraw(1000)), dropper->so_GetMobID()))
        return fs->fs_Pop();
    if (g_ItemDataBox[id]->server == nullptr) return fs->fs_Pop();
    ItemCreate::ApplyRandomOptions(record);
    // Stays as constructed when no killer was found, which is the case where anybody may take the
    // loot.
    OrvelMultiTypeHandle owner;
    if (killer != nullptr) owner.SetPlayer(killer);
    if (!GroundItem::so_IsDropping(*dropper, record, owner))
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemDrop::sa_Step : Drop fail", 0);
    return fs->fs_Pop();
}

// The player, part, item and text are settled before ItemReloc is called, so a bad statement
// changes nothing on the player. Missing arguments are asserted; an unknown player, part word or
// item name ends the statement quietly.
int OrvelCostumeCreate::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObjectClass::OrvelPlayer* p = CostumeWearer(target, fs);
    if (p == nullptr) return fs->fs_Pop();
    ScriptValue word, item, text;
    if (!os_Argument(0, &word, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelCostumeCreate::sa_Step : no part", 0);
        return fs->fs_Pop();
    }
    const int part = CostumePart(word);
    if (part < 0) return fs->fs_Pop();
    if (!os_Argument(1, &item, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelCostumeCreate::sa_Step : no item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(item.text);
    if (id == ItemDataBox::kNoItem || g_ItemDataBox[id] == nullptr) return fs->fs_Pop();
    if (!os_Argument(2, &text, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelCostumeCreate::sa_Step : no item", 0);
        return fs->fs_Pop();
    }
    ItemReloc::so_ply_Script_CostumeCreate(*p, part, id, text.text);
    return fs->fs_Pop();
}

// Takes the same target, part word and item name as OrvelCostumeCreate, without the text.
int OrvelCostumeTakeOff::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObjectClass::OrvelPlayer* p = CostumeWearer(target, fs);
    if (p == nullptr) return fs->fs_Pop();
    ScriptValue word, item;
    if (!os_Argument(0, &word, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelCostumeTakeOff::sa_Step : no part", 0);
        return fs->fs_Pop();
    }
    const int part = CostumePart(word);
    if (part < 0) return fs->fs_Pop();
    if (!os_Argument(1, &item, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelCostumeTakeOff::sa_Step : no item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(item.text);
    if (id == ItemDataBox::kNoItem || g_ItemDataBox[id] == nullptr) return fs->fs_Pop();
    // The item goes along with the part, so the call says which costume is to come off as well as
    // where.
    ItemReloc::so_ply_Script_CostumeTakeOff(*p, part, id);
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
