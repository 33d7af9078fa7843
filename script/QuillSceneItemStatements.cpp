// The item statements of the event scripts: make, erase, change and find
// items of players ("itemcreate", "itemerase", "itemattrset", "invensearch",
// "itemowner").
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/SceneItems.h"
#include "script/ScriptService.h"
#include "script/quill/QuillScriptStack.h"
#include "world/AxialListVisitors.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

// A name that is not in the item data gives kNoItem, so callers have to test for it wherever a
// real item is needed.
uint16_t QsiItemOf(const ScriptValue& name) { return g_ItemDataBox.idb_IndexFromName(name.text); }

// The first inventory cell holding the item id, -1 when none; objects
// without an inventory hold nothing.
int QsiFirstCell(OrvelObject& o, uint16_t itemID) {
    // The player test must come first, because the inventory below is reached through
    // PlayerItems::OfPlayer. Rejecting kNoItem here lets OrvelItemOwner pass an unknown name
    // straight through: it simply finds no holder.
    if (CastToPlayer(&o) == nullptr || itemID == ItemDataBox::kNoItem) return -1;
    const ItemInventory& inv = PlayerItems::OfPlayer(o).inventory.inventory;
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        const ItemRecord& r = inv.ib_Cell(s).iic_Item;
        // Cells are scanned upwards, so the lowest index wins when several hold the item. An id
        // left in an empty cell does not count as a match.
        if (!r.ir_IsEmpty() && r.ir_ItemID == itemID) return s;
    }
    return -1;
}

class QsiEraseAll : public AxialListIterator {
public:
    explicit QsiEraseAll(uint16_t id) : id_(id) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        // -1 is the same count that OrvelItemErase passes when the script gives no number.
        script::ObjectOps::Of(*met).so_scene_EraseItem(*met, id_, -1);
        return true;
    }

private:
    uint16_t id_;
};

// AxialListFindItemOwner: the handles of the objects holding the item,
// joined by the delimiter.
class QsiFindOwner : public AxialListIterator {
public:
    // Only pointers to the delimiter and the target are kept, so both must outlive the walk.
    QsiFindOwner(uint16_t id, const char* delimiter, ScriptValue* target)
        : id_(id), delimiter_(delimiter), target_(target) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (QsiFirstCell(*met, id_) < 0) return true;
        // The first holder clears the variable and later ones put the delimiter before their
        // handle, so holders 12 and 40 with "," give "12,40" and no delimiter at either end.
        // Clearing waits for a first holder, so when there is none the variable keeps its earlier
        // value.
        if (found_++ == 0)
            ScriptValueClear(target_);
        else
            ScriptValueAppend(target_, delimiter_);
        ScriptValueAppendNumber(target_, int32_t(met->so_OwnHandle()));
        return true;
    }

private:
    uint16_t id_;
    const char* delimiter_;
    ScriptValue* target_;
    int found_ = 0;
};

} // namespace

int OrvelItemCreate::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemCreate::sa_Step : no Item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = QsiItemOf(name);
    // An unknown item name creates nothing and raises no assert.
    if (id != ItemDataBox::kNoItem) SceneItems::so_scene_CreateItem(*o, id);
    return fs->fs_Pop();
}

int OrvelItemErase::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemErase::sa_Step : no Item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = QsiItemOf(name);
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    ScriptValueLower(&word);
    // Handled before the single object is looked up, so "all" needs no object, and a number given
    // as second argument is not read.
    if (std::strcmp(word.text, "all") == 0) {
        QsiEraseAll erase(id);
        if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&erase);
        return fs->fs_Pop();
    }
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    int32_t count = -1;
    // The argument count separates a number left out, which keeps -1, from one that is present but
    // cannot be read, which asserts and erases nothing.
    if (os_ArgumentCount() > 1) {
        ScriptValue n;
        if (!os_Argument(1, &n, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemErase::sa_Step : no Num", 0);
            return fs->fs_Pop();
        }
        count = ScriptValueNumber(n.text);
    }
    script::ObjectOps::Of(*o).so_scene_EraseItem(*o, id, count);
    return fs->fs_Pop();
}

int OrvelItemAttrSet::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue name, text;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemAttrSet::sa_Step : no Item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = QsiItemOf(name);
    // An unknown item is an error here and raises an assert, unlike in OrvelItemCreate, which
    // passes over it.
    if (id == ItemDataBox::kNoItem) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemAttrSet::sa_Step : Item Invalid", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &text, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemAttrSet::sa_Step : no Item", 0);
        return fs->fs_Pop();
    }
    // The attribute text is handed on as written; this method does not parse it.
    SceneItems::so_scene_ItemAttrSet(*o, id, text.text);
    return fs->fs_Pop();
}

int OrvelInvenSearch::sa_Step(int, FrameStack* fs, int32_t*) {
    const char* name = "QuillEventScriptNode::OrvelInvenSearch::sa_Step";
    // The target here is the variable that receives the answer and not a word to compare, so
    // without storage there is nothing to do.
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail(name, 0);
        return fs->fs_Pop();
    }
    // Cleared before the arguments are checked, so each later failure leaves the variable empty
    // instead of holding the result of an earlier search.
    ScriptValueClear(storage);
    ScriptValue h, item;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInvenSearch::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(h.text)));
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInvenSearch::sa_Step : No player", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &item, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInvenSearch::sa_Step : no Item", 0);
        return fs->fs_Pop();
    }
    const uint16_t id = QsiItemOf(item);
    if (id == ItemDataBox::kNoItem) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInvenSearch::sa_Step : Item Invalid", 0);
        return fs->fs_Pop();
    }
    const int cell = QsiFirstCell(*o, id);
    // Cell 0 is a valid place, so the test is for -1 and not for zero. The script sees "0" for the
    // first cell and an empty variable when the item is not found.
    if (cell >= 0) ScriptValueAppendNumber(storage, cell);
    return fs->fs_Pop();
}

int OrvelItemOwner::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue item, delimiter;
    if (!os_Argument(0, &item, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemOwner::sa_Step : no item", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &delimiter, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemOwner::sa_Step : no delimiter", 0);
        return fs->fs_Pop();
    }
    // Asked for only after both arguments are read, so a failed argument leaves the variable as it
    // was.
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelItemOwner::sa_Step : No variable", 0);
        return fs->fs_Pop();
    }
    // `delimiter` is a local of this method and lives past the walk, as the pointer kept by the
    // visitor requires.
    QsiFindOwner find(QsiItemOf(item), delimiter.text, storage);
    if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&find);
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
