// The statements that set, end and test abnormal states from a scenario:
// on the film's players, on every monster of a name, or on one object.
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillScriptStack.h"
#include "world/AxialListVisitors.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

constexpr int32_t kQisSourceScript = 9;

// Sets the state on one object for keepMs; without a dictionary entry the
// state ends instead.
void QisSet(OrvelObject& o, uint16_t index, uint32_t strength, uint32_t keepMs, bool known) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(o);
    // Without a dictionary entry the strength and time are ignored, and the same two resets run as
    // in QisReset.
    if (!known) {
        states.so_AbnormalState_Reset(o, index);
        states.asl_AbstateReset(o, index);
        return;
    }
    // The object itself is passed in both object arguments, and the one time value from the script
    // fills both time arguments.
    states.so_AbnormalState_SetByIndex(o, &o, index, strength, true, keepMs, keepMs, kQisSourceScript);
}

// Both calls are needed to end a state here, and QisSet repeats the pair, so a change to one place
// belongs in the other as well.
void QisReset(OrvelObject& o, uint16_t index) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(o);
    states.so_AbnormalState_Reset(o, index);
    states.asl_AbstateReset(o, index);
}

// Every monster (kind 5) of the map with that monster id, dead or alive.
class AxialListMobStateSet : public AxialListIterator {
public:
    // One visitor serves both setting and ending. With reset true the strength, time and known
    // flag are never read, which is why OrvelAbstatReset passes 0, 0 and true for them.
    AxialListMobStateSet(uint16_t mobId, uint16_t index, uint32_t strength, uint32_t keepMs, bool known, bool reset)
        : mobId_(mobId), index_(index), strength_(strength), keepMs_(keepMs), known_(known), reset_(reset) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        // The kind is tested first so that only monsters are asked for a monster id. Each path
        // returns true, because the walk must reach every match and not stop at the first.
        if (met->so_ObjectType() != ObjectKind::Mob || met->so_GetMobID() != mobId_) return true;
        if (reset_)
            QisReset(*met, index_);
        else
            QisSet(*met, index_, strength_, keepMs_, known_);
        return true;
    }

private:
    uint16_t mobId_, index_;
    uint32_t strength_, keepMs_;
    bool known_, reset_;
};

// The target variable's value, when the target is a variable.
const char* QisTargetValue(OtherStatement& s, FrameStack* fs) {
    // Gives null both for a target without an identifier and for one without storage. The callers
    // treat null as "no monster name" and turn to a single object.
    ScriptValue* v = s.target.id != nullptr ? s.target.id_Storage(fs) : nullptr;
    return v != nullptr ? v->text : nullptr;
}

} // namespace

// Arguments 0 to 2 are the state's name, its strength and how long it is kept. The target decides
// who gets it: the word "all" means players, a variable holding a monster's name means every such
// monster on the film's map, and anything else means the one object the statement refers to.
int OrvelAbstatSet::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue name, strength, keep, who;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no skip", 0);
        return fs->fs_Pop();
    }
    const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(name.text);
    // A name the dictionary does not know ends the statement quietly, before strength and time are
    // even looked at, so no assertion is raised for those.
    if (index == AbnormalStateDictionary::kUnknownIndex) return fs->fs_Pop();
    if (!os_Argument(1, &strength, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no skip", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(2, &keep, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no keep", 0);
        return fs->fs_Pop();
    }
    // An index found by name may still have no entry behind it. The flag carries that on to
    // QisSet, which then ends the state instead of setting it.
    const bool known = AbnormalStateDictionary::AbState::as_FromIndex(index) != nullptr;
    const uint32_t power = uint32_t(ScriptValueNumber(strength.text));
    const uint32_t keepMs = uint32_t(ScriptValueNumber(keep.text));
    Movie::Theater* t = QuillTheater(fs);
    ScriptValue word;
    // This compares the target as written in the script, not the value of a variable of that name.
    // Lowering it first lets "ALL" and "All" match too.
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    ScriptValueLower(&word);
    if (std::strcmp(word.text, "all") == 0) {
        // The players of the film's map, or of the map where the object of
        // argument 3 stands.
        OrvelObject* centre = nullptr;
        if (os_ArgumentCount() > 3) {
            if (!os_Argument(3, &who, fs)) {
                g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelAbstatSet::sa_Step : no Player with handle", 0);
                return fs->fs_Pop();
            }
            // The script's number is cut to the 16 bits of an object handle. If no object has that
            // handle, or it stands on no FieldMap, the statement ends without setting anything on
            // anyone.
            OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(who.text)));
            FieldMap* map = o != nullptr ? dynamic_cast<FieldMap*>(o->so_GetFieldMap()) : nullptr;
            if (map == nullptr) return fs->fs_Pop();
            centre = map->fm_GetCenterObject();
        }
        AxialListPlayerStateSet set(index, power, known ? AbnormalStateDictionary::AbState::as_FromIndex(index) : nullptr,
                                    keepMs);
        // The centre object stands in for the other map, and the walk starts from it. Without a
        // fourth argument centre stays null, and the film's own map is walked through the theater.
        if (centre != nullptr)
            centre->so_AllInMap1(&set, true);
        else if (t != nullptr)
            t->t_AllInMap(&set);
        return fs->fs_Pop();
    }
    const char* value = QisTargetValue(*this, fs);
    // The variable's value is tried as a monster name before anything else. A value such as "1234"
    // is taken as an object only if no monster bears that name.
    const uint16_t mobId = value != nullptr ? g_MobDataBox.mdb_IndexFromName(value) : MobDataBox::kNoMob;
    if (mobId != MobDataBox::kNoMob) {
        AxialListMobStateSet set(mobId, index, power, keepMs, known, false);
        if (t != nullptr) t->t_AllInMap(&set);
    } else if (OrvelObject* o = os_OrvelObject(fs)) {
        QisSet(*o, index, power, keepMs, known);
    }
    return fs->fs_Pop();
}

// Picks its target as OrvelAbstatSet does for monsters and single objects, with the monster name
// tried first, but needs only the state's name.
int OrvelAbstatReset::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no handle", 0);
        return fs->fs_Pop();
    }
    const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(name.text);
    if (index == AbnormalStateDictionary::kUnknownIndex) return fs->fs_Pop();
    const char* value = QisTargetValue(*this, fs);
    const uint16_t mobId = value != nullptr ? g_MobDataBox.mdb_IndexFromName(value) : MobDataBox::kNoMob;
    if (mobId != MobDataBox::kNoMob) {
        // Strength, time and the known flag are fillers here, as the visitor skips them when its
        // last argument is true.
        AxialListMobStateSet reset(mobId, index, 0, 0, true, true);
        if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&reset);
    } else if (OrvelObject* o = os_OrvelObject(fs)) {
        QisReset(*o, index);
    }
    return fs->fs_Pop();
}

// Arguments are the object's handle, the state's name and the strength to compare. The answer goes
// into the target variable as "1" or "0"; without such a variable there is nowhere to put it, so
// that is checked before all else.
int HasAbstate::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* out = target.id != nullptr ? target.id_Storage(fs) : nullptr;
    if (out == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::HasAbstate::sa_Step", 0);
        return fs->fs_Pop();
    }
    // Written before the arguments are read, so every early exit below leaves a definite "0" and
    // not an answer from an earlier test.
    ScriptValueCopy(out, "0");
    ScriptValue h, name, strength;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelWhoClickMe::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(h.text)));
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::HasAbstate::sa_Step : No obj", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::HasAbstate::sa_Step : no skip", 0);
        return fs->fs_Pop();
    }
    const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(name.text);
    if (index == AbnormalStateDictionary::kUnknownIndex) return fs->fs_Pop();
    if (!os_Argument(2, &strength, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::HasAbstate::sa_Step : no skip", 0);
        return fs->fs_Pop();
    }
    abstate::AbstateFound found;
    // The strength must match exactly; a higher one does not count. A state held at strength 3
    // answers "1" when asked for 3 and "0" when asked for 2.
    if (abstate::ObjectOps::Of(*o).asl_Find(*o, index, &found) &&
        uint32_t(found.strength) == uint32_t(ScriptValueNumber(strength.text)))
        ScriptValueCopy(out, "1");
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
