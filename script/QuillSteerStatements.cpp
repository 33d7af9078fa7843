// The statements that steer single objects (doors, paths, animations,
// aggro, weapon rates, detection range, duplicates, HP and attributes) and
// those that find handles: the n-th monster or player of the map, a player
// by name, who last clicked an object and who killed it.
#include <cstring>

#include "combat/CombatObjectState.h"
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "mob/MobBrain.h"
#include "mob/MobService.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillSceneState.h"
#include "script/SceneObjectOps.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillScriptStack.h"
#include "server/ProtocolPacket.h"
#include "social/GuildTournamentSystem.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/ObjectClassInfo.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

// --- the scene state ---

QuillSceneState* QuillSceneState::Of(OrvelObjectClass::OrvelObject& o) {
    // A player's script slot holds its quests.
    if (o.so_ObjectType() == ObjectKind::Player) return nullptr;
    // The feature state stays with the pool slot, so the serial tells whether it belongs to the
    // present taking: a state marked 7 on an object whose serial is now 8 is wiped before use.
    QuillSceneState& s = o.so_FeatureStateOrMake<QuillSceneState>(ObjectFeature::Script);
    if (s.serial != o.so_GetSerial()) {
        s = QuillSceneState();
        // Set after the reset, which puts the serial back to 0; without it every call would wipe
        // the state again.
        s.serial = o.so_GetSerial();
    }
    return &s;
}

// The reading counterpart of Of: it neither creates nor resets a state, and one left from an
// earlier taking of the slot counts as none.
const QuillSceneState* QuillSceneState::Find(const OrvelObjectClass::OrvelObject& o) {
    if (o.so_ObjectType() == ObjectKind::Player) return nullptr;
    const QuillSceneState* s = o.so_FeatureState<QuillSceneState>(ObjectFeature::Script);
    return s != nullptr && s->serial == o.so_GetSerial() ? s : nullptr;
}

void so_scene_MovePathSet(OrvelObjectClass::OrvelObject& o, int32_t x, int32_t y, uint8_t mode) {
    QuillSceneState* s = QuillSceneState::Of(o);
    // A point past the sixteenth is dropped.
    if (s == nullptr || s->pathCount >= QuillSceneState::kPathPoints) return;
    // Points are appended, so consecutive run and walk statements build one path in script order,
    // each point keeping its own mode.
    s->path[s->pathCount++] = {x, y, mode};
}

void sm_scene_SetWeaponRate(OrvelObjectClass::OrvelObject& o, const uint16_t* rates, int count) {
    QuillSceneState* s = QuillSceneState::Of(o);
    if (s == nullptr) return;
    // The count is held to 0 through 8, which bounds the copy below. Entries past a shorter new
    // list keep their old numbers, so only the first weaponRateCount are valid: after three rates
    // and then one, the second and third are leftovers.
    s->weaponRateCount = count < 0 ? 0 : count > QuillSceneState::kWeaponRates ? QuillSceneState::kWeaponRates : count;
    for (int i = 0; i < s->weaponRateCount; ++i) s->weaponRates[i] = rates[i];
}

// The state keeps the range as given, while the selector gets it clamped to 16 bits: -5 is stored
// as -5 but scans as 0, and 70000 scans as 65535. Objects that are not monsters, or have no brain
// or selector, only keep the value.
void so_scene_DetectRange(OrvelObjectClass::OrvelObject& o, int32_t range) {
    QuillSceneState* s = QuillSceneState::Of(o);
    if (s == nullptr) return;
    s->detectRange = range;
    // The selector scans this far from now on; the range is 16-bit there.
    mob::MobBrain* brain = CastToOrvelMob(&o) != nullptr ? mob::BrainOf(o) : nullptr;
    if (brain != nullptr && brain->selector != nullptr)
        brain->selector->mts_SetSightRange(uint16_t(range < 0 ? 0 : range > 0xFFFF ? 0xFFFF : range));
}

void so_scene_Duplicate(OrvelObjectClass::OrvelObject& o, int32_t number) {
    if (QuillSceneState* s = QuillSceneState::Of(o)) s->duplicate = number;
    SceneObjectOps::DuplicateMob(o, number);
}

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

OrvelObject* QssObjectOf(const ScriptValue& v) {
    return g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v.text)));
}

// The clear is needed because the number is appended to the text: without it a variable holding
// "7" would not simply become "12".
void QssStore(ScriptValue* storage, int32_t n) {
    ScriptValueClear(storage);
    ScriptValueAppendNumber(storage, n);
}

// Shared by the open and close statements, with open as 1 or 0. It finishes in a single step: each
// path, failed or not, pops the statement, so a wrong handle does not hold the script up.
int QssDoor(OtherStatement& s, FrameStack* fs, uint8_t open) {
    OrvelObject* o = s.os_OrvelObject(fs);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Door) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelDoorOpen::sa_Step : Invalid object", 0);
        return fs->fs_Pop();
    }
    ScriptValue block;
    if (!s.os_Argument(0, &block, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelDoorOpen::sa_Step", 1);
        return fs->fs_Pop();
    }
    // Cuts the block name to at most 32 characters before the door sees it.
    block.text[32] = 0;
    o->so_door_DoorAction(block.text, open);
    return fs->fs_Pop();
}

// Shared by run (mode 2) and walk (mode 1). It only adds a point to the object's path, so the
// script goes on without waiting for the object to arrive. An object not in use ends the statement
// before its coordinates are evaluated.
int QssPath(OtherStatement& s, FrameStack* fs, uint8_t mode) {
    OrvelObject* o = s.os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue x, y;
    if (!s.os_Argument(0, &x, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRun::sa_Step : no locx", 0);
        return fs->fs_Pop();
    }
    if (!s.os_Argument(1, &y, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRun::sa_Step : no locy", 0);
        return fs->fs_Pop();
    }
    so_scene_MovePathSet(*o, ScriptValueNumber(x.text), ScriptValueNumber(y.text), mode);
    return fs->fs_Pop();
}

// The target variable and the handle of argument 0, for whoclickme and
// whokillme; null after the statement's message.
OrvelObject* QssWhoTarget(OtherStatement& s, FrameStack* fs, const char* name, const char* noPlayer, const char* noNpc,
                          ScriptValue** storage) {
    *storage = s.target.id_Storage(fs);
    // Only this first failure leaves *storage null; the later ones return null with it already
    // set. Callers therefore test the returned object, and on failure the script's variable keeps
    // its old value.
    if (*storage == nullptr) {
        g_Assert.ac_AssertFail(name, 0);
        return nullptr;
    }
    ScriptValue h;
    if (!s.os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail(noPlayer, 0);
        return nullptr;
    }
    OrvelObject* o = QssObjectOf(h);
    if (o == nullptr) g_Assert.ac_AssertFail(noNpc, 0);
    return o;
}

// Finds the n-th object of a kind and mob id on the film's map.
class QssNthFinder : public AxialListIterator {
public:
    QssNthFinder(uint8_t kind, uint16_t mobId, int32_t skip) : kind_(kind), mobId_(mobId), skip_(skip) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        // Both the kind and the mob id must match, so a search for players needs the id that
        // players answer, which the caller passes as 0xFFFF.
        if (met->so_ObjectType() != kind_ || met->so_GetMobID() != mobId_) return true;
        // The skip counts matches only, not every object met. With a skip of 2 the first two
        // matches are passed over and the third is taken; 0 or a negative number takes the first.
        if (skip_-- > 0) return true;
        found = met->so_OwnHandle();
        return false;
    }
    // Stays 65535 when no match is met or no scan is run, and that is the number the script then
    // receives.
    uint16_t found = 65535;

private:
    uint8_t kind_;
    uint16_t mobId_;
    int32_t skip_;
};

} // namespace

int OrvelDoorOpen::sa_Step(int, FrameStack* fs, int32_t*) { return QssDoor(*this, fs, 1); }
int OrvelDoorClose::sa_Step(int, FrameStack* fs, int32_t*) { return QssDoor(*this, fs, 0); }
int OrvelRun::sa_Step(int, FrameStack* fs, int32_t*) { return QssPath(*this, fs, 2); }
int OrvelWalk::sa_Step(int, FrameStack* fs, int32_t*) { return QssPath(*this, fs, 1); }

// Orders the move directly through the mobile object and stores no path point, so it also works on
// a player, for whom the scene state is null. An object that is not mobile is left alone.
int OrvelPlayerWalk::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue x, y;
    // The y argument is evaluated only when x succeeded.
    if (!os_Argument(0, &x, fs) || !os_Argument(1, &y, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelCostumeTakeOff::sa_Step : no part", 0);
        return fs->fs_Pop();
    }
    if (OrvelObjectClass::OrvelMobileObject* m = CastToMobileObject(o))
        m->so_MoveByServer({ScriptValueNumber(x.text), ScriptValueNumber(y.text)}, 24, 77, 1, 1);
    return fs->fs_Pop();
}

int OrvelAnimate::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    ScriptValue name;
    if (o == nullptr || !os_Argument(0, &name, fs)) return fs->fs_Pop();
    PacketBuilder<64> packet;
    char* p = packet.pp_SetProtocol(27, 13);
    const uint16_t handle = o->so_OwnHandle();
    std::memcpy(p + 2, &handle, 2);
    // The name field is zeroed first, so a short name is padded and no leftover bytes are sent. A
    // name of 32 characters fills the field with no terminator.
    std::memset(p + 4, 0, 32);
    std::memcpy(p + 4, name.text, strnlen(name.text, 32));
    // 36 bytes in all: the handle at 2 and the 32-byte name at 4.
    AxialListPacketBroadcast broadcast(packet, 36);
    o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), 0, nullptr, &broadcast, false, 0xFFFF);
    return fs->fs_Pop();
}

int OrvelAggro::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue holder, amount;
    if (!os_Argument(0, &holder, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelAggro::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    // The holder is resolved before the amount is evaluated. If its handle has no object in use,
    // the statement ends without a message and the amount expression is not run.
    OrvelObject* h = QssObjectOf(holder);
    if (h == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &amount, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelAggro::sa_Step : no aggro", 0);
        return fs->fs_Pop();
    }
    mob::ObjectOps::Of(*o).so_mob_AppendAggro(*o, h, ScriptValueNumber(amount.text));
    return fs->fs_Pop();
}

// The rates are collected locally and handed over together, replacing the earlier list. When the
// first slot already gives 0 or fails, count is 0 and the object is left with no rates.
int OrvelMobWeaponRate::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr || !o->so_GetClassInfo()->oci_IsA(&ObjectClassInfos::OrvelMob)) return fs->fs_Pop();
    uint16_t rates[QuillSceneState::kWeaponRates];
    int count = 0;
    ScriptValue value;
    for (int i = 0; i < QuillSceneState::kWeaponRates; ++i) {
        // An empty slot repeats the value before it.
        if (arguments[i] && !arguments[i]->sa_Value(&value, fs)) break;
        const uint16_t rate = uint16_t(ScriptValueNumber(value.text));
        // A zero ends the list, tested after the cut to 16 bits, so 65536 ends it too. The slots
        // 10, 20, empty, 0 give 10, 20, 20; without a closing zero the trailing empty slots would
        // repeat 20 up to the eighth.
        if (rate == 0) break;
        rates[count++] = rate;
    }
    sm_scene_SetWeaponRate(*o, rates, count);
    return fs->fs_Pop();
}

// A missing object or argument ends the statement without a message of its own for the argument;
// the range is clamped further down, in so_scene_DetectRange.
int OrvelMobDetectRange::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    ScriptValue n;
    if (o != nullptr && os_Argument(0, &n, fs)) so_scene_DetectRange(*o, ScriptValueNumber(n.text));
    return fs->fs_Pop();
}

int OrvelDuplicate::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    ScriptValue n;
    if (o != nullptr && os_Argument(0, &n, fs)) so_scene_Duplicate(*o, ScriptValueNumber(n.text));
    return fs->fs_Pop();
}

int OrvelHeal::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* o = os_OrvelObject(fs);
    ScriptValue n;
    if (o == nullptr || !os_Argument(0, &n, fs)) return fs->fs_Pop();
    o->so_Heal(uint32_t(ScriptValueNumber(n.text)));
    // Runs after the heal, so the pass over the objects around already finds the changed HP.
    o->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), o->so_GetLocation(), 0, nullptr,
                            &OrvelObject::so_ply_Send2WhoTargetMe, false, 0xFFFF);
    return fs->fs_Pop();
}

int OrvelHPSet::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue hp;
    if (!os_Argument(0, &hp, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSpawn::sa_Step : no script", 0);
        return fs->fs_Pop();
    }
    // The target is resolved by hand and not through os_OrvelObject, which lets an unset variable
    // and a handle without an object be logged as two different messages.
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelHPSet::sa_Step", 0);
        return fs->fs_Pop();
    }
    // Only an object in use: a released pool object keeps no HP.
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(storage->text)));
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelHPSet::sa_Step : No Object", 0);
        return fs->fs_Pop();
    }
    // The result of this second evaluation is the one that is set; the first only decided whether
    // the statement goes on to its target.
    if (!os_Argument(0, &hp, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelHPSet::sa_Step : no hp", 0);
        return fs->fs_Pop();
    }
    o->so_SetHP(ScriptValueNumber(hp.text));
    return fs->fs_Pop();
}

// The target's identifier is not a variable here but the name of the attribute, and the object
// comes from argument 0. The word is lowered first, so "Recover" and "recover" are the same. A
// word that matches none of the three changes nothing and is not logged.
int OrvelMobAttribute::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue word, h, value;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    ScriptValueLower(&word);
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChatWindowRange::sa_Step", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = QssObjectOf(h);
    if (o == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &value, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelMobAttribute::sa_Step", 0);
        return fs->fs_Pop();
    }
    const int32_t v = ScriptValueNumber(value.text);
    if (strcmp(word.text, "guild") == 0) {
        // The guild number goes to monsters only; the other two attributes are kept in the scene
        // state, so they reach any object but a player.
        if (OrvelObjectClass::OrvelMob* m = CastToOrvelMob(o)) gt::so_mob_SetGuildRegNum(*m, uint32_t(v));
    } else if (strcmp(word.text, "recover") == 0) {
        if (QuillSceneState* s = QuillSceneState::Of(*o)) s->recover = v;
    } else if (strcmp(word.text, "noaggro") == 0) {
        if (QuillSceneState* s = QuillSceneState::Of(*o)) s->noAggro = v;
    }
    return fs->fs_Pop();
}

int OrvelFindHandle::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step", 0);
        return fs->fs_Pop();
    }
    ScriptValue what, skip;
    if (!os_Argument(0, &what, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no mob", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &skip, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no skip", 0);
        return fs->fs_Pop();
    }
    // Only the copy is lowered, for the comparison with "player"; the monster lookup gets the name
    // as the script spelled it.
    ScriptValue lower(what);
    ScriptValueLower(&lower);
    const bool players = strcmp(lower.text, "player") == 0;
    const uint16_t id = players ? 0xFFFF : g_MobDataBox.mdb_IndexFromName(what.text);
    QssNthFinder finder(players ? ObjectKind::Player : ObjectKind::Mob, id, ScriptValueNumber(skip.text));
    Movie::Theater* t = QuillTheater(fs);
    // An unknown monster name finds nothing.
    if (t != nullptr && (players || id != MobDataBox::kNoMob)) t->t_AllInMap(&finder);
    // The variable is written even when nothing was found: outside a film, for an unknown name or
    // with too large a skip it becomes 65535. Only the failures above leave it as it was.
    QssStore(storage, finder.found);
    return fs->fs_Pop();
}

int OrvelFindPlayer::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step", 0);
        return fs->fs_Pop();
    }
    ScriptValue name, map;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindPlayer::sa_Step : no part", 0);
        return fs->fs_Pop();
    }
    OrvelObjectClass::OrvelPlayer* p = g_OrvelObjectManager.som_FindPlayer(Name5(name.text));
    // The map argument is optional. When given, a player who is on another map, or on none, counts
    // as not found.
    if (os_ArgumentCount() > 1) {
        if (!os_Argument(1, &map, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindPlayer::sa_Step : no area", 0);
            return fs->fs_Pop();
        }
        const FieldMapBase* on = p ? p->so_GetFieldMap() : nullptr;
        // Compares the whole 12-byte names, so a map name that merely begins alike does not match.
        if (on == nullptr || std::memcmp(on->fm_Name.fn_Bytes, Name3(map.text).fn_Bytes, 12) != 0) p = nullptr;
    }
    // A player not found gives 0 here, while OrvelFindHandle gives 65535; a script must test for
    // the value of the statement it used.
    QssStore(storage, p ? p->so_OwnHandle() : 0);
    return fs->fs_Pop();
}

int OrvelWhoClickMe::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* storage = nullptr;
    OrvelObject* o = QssWhoTarget(*this, fs, "QuillEventScriptNode::OrvelWhoClickMe::sa_Step",
                                  "QuillEventScriptNode::OrvelWhoClickMe::sa_Step : no Player",
                                  "QuillEventScriptNode::OrvelWhoClickMe::sa_Step : No npc", &storage);
    // The stored number is a handle as last recorded on the object; whether that clicker is still
    // in use is not checked here.
    if (o != nullptr) QssStore(storage, o->so_GetLastClicker());
    return fs->fs_Pop();
}

int OrvelWhoKillMe::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* storage = nullptr;
    OrvelObject* o = QssWhoTarget(*this, fs, "QuillEventScriptNode::OrvelWhoKillMe::sa_Step",
                                  "QuillEventScriptNode::OrvelWhoKillMe::sa_Step : no Player",
                                  "QuillEventScriptNode::OrvelWhoKillMe::sa_Step : No npc", &storage);
    if (o != nullptr) {
        const CombatObjectState* s = CombatObjectState::Find(*o);
        // An object without a combat state has no recorded killer and gives 65535. Find is enough
        // here, as nothing is changed on the object.
        QssStore(storage, s ? s->killer : 0xFFFF);
    }
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
