// The statements that populate and clear a scenario's map: monsters, bandits,
// NPCs, doors and effects made at a point or in another object's place,
// summoned monsters, and monsters that leave or die. An object taken from
// its pool for a placing that fails goes back exactly once.
#include <cstring>
#include <vector>

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "mob/MobDeadCount.h"
#include "mob/MobService.h"
#include "mob/MobHatchery.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillScriptMobRegenerator.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/ScriptBreed.h"
#include "script/quill/QuillScriptStack.h"
#include "server/ProtocolPacket.h"
#include "world/BlockDistribute.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/ZoneFields.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

// Gives a new object back to its pool unless it is free already.
void QuillReleaseNew(uint16_t handle, int32_t code) {
    // A failed placing may already have freed the object; looking the handle up first keeps it
    // from being freed twice.
    if (g_OrvelObjectManager.som_GetObject(handle) != nullptr) g_OrvelObjectManager.som_FreeObject(handle, 0, code);
}

// Replaces the variable's text with the handle in decimal digits, which later statements read back
// as a number. The clear has to come first because the number is appended: a variable holding "12"
// would otherwise become "1234" for handle 34.
void QuillStoreHandle(ScriptValue* storage, uint16_t handle) {
    if (storage == nullptr) return;
    ScriptValueClear(storage);
    ScriptValueAppendNumber(storage, handle);
}

// A facing is held in steps of two degrees: facing 45 gives 90 degrees.
int32_t QuillDegrees(const OrvelObject& o) { return int32_t(o.so_GetFacing()) * 2; }

// Places an object that is already allocated and returns 0 on success. It does not release the
// object on failure; that is left to the callers. Doors are built on the map pointer and other
// kinds by mapName, so callers pass both. doorValue matters only for a door, look only for the
// other kinds.
int QuillPlace(OrvelObject* object, FieldMapBase* map, const char* mapName, int32_t x, int32_t y, int32_t degrees,
               uint16_t handle, uint16_t mobId, uint16_t doorValue, OrvelObject* look) {
    // A door without a map yields 1, which callers handle like any other failed placing.
    if (object->so_ObjectType() == ObjectKind::Door)
        return map ? object->so_door_Build(map, x, y, degrees, handle, mobId, doorValue, 0, 0) : 1;
    mob::RegenPlace place;
    place.mapName = mapName;
    place.x = x, place.y = y;
    place.degrees = degrees;
    place.handle = handle;
    place.mobId = mobId;
    place.source = look;
    return mob::ObjectOps::Of(*object).so_mob_Regenerate(*object, place);
}

// Objects of a map chosen by a test, collected before anything acts on
// them (a death or a retreat must not change the list being walked).
class QuillCollect : public AxialListIterator {
public:
    using Test = bool (*)(OrvelObject* o, uint16_t mobId);
    QuillCollect(Test test, uint16_t mobId) : test_(test), mobId_(mobId) {}
    // Stores the handle and not the pointer, because acting on one object may remove another that
    // was collected. The walk gets true whether or not the object passes the test.
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (test_(met, mobId_)) handles.push_back(met->so_OwnHandle());
        return true;
    }
    // In the order the walk met the objects. A handle may be out of date by the time it is used,
    // so users look each one up again.
    std::vector<uint16_t> handles;

private:
    Test test_;
    uint16_t mobId_;
};

// Ignores the id, which is there only to fit the Test signature; callers pass 0.
bool QuillIsMonster(OrvelObject* o, uint16_t) { return o->so_ObjectType() == ObjectKind::Mob; }
// Checks the kind as well as the id, so "suicide" with a mob name leaves an NPC with the same id
// alone.
bool QuillIsMonsterOf(OrvelObject* o, uint16_t id) { return o->so_ObjectType() == ObjectKind::Mob && o->so_GetMobID() == id; }
// Has no check of the kind, so "vanish" with "mobindex" is not limited to monsters.
bool QuillIsOfMobId(OrvelObject* o, uint16_t id) { return o->so_GetMobID() == id; }

// Without a theater the list comes back empty, and the callers' loops then do nothing.
std::vector<uint16_t> QuillObjectsOfMap(FrameStack* fs, QuillCollect::Test test, uint16_t mobId) {
    QuillCollect c(test, mobId);
    if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&c);
    return c.handles;
}

// A null name gives the same kNoMob as an unknown one, so callers need a single check.
uint16_t QuillMobId(const char* name) { return name ? g_MobDataBox.mdb_IndexFromName(name) : MobDataBox::kNoMob; }

} // namespace

// --- placing ---

bool OtherStatement::os_ObjectRegen(FrameStack* fs, OrvelObject* object, uint16_t handle, OrvelObject* look) {
    // Argument 0 is the mob name, 1 and 2 the point, 3 the degrees and 4 the value a door is built
    // with. The object comes in already allocated, and this method owns its release on failure.
    static const char* const kName = "QuillEventScriptNode::OtherStatement::os_ObjectRegen";
    // Failures leave through here: a report when there is a text, then the release of the new
    // object. The caller must not release it again, unlike after os_ObjectChange.
    auto fail = [&](const char* text, int detail) {
        if (text) g_Assert.ac_AssertFail(text, detail);
        QuillReleaseNew(handle, 22);
        return false;
    };
    // Checked before anything is placed, so that no object ends up on the map without a variable
    // to hold its handle.
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) return fail(kName, 0);
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) return fail(kName, 0);
    const uint16_t mobId = QuillMobId(name.text);
    if (mobId == MobDataBox::kNoMob) {
        // Reported here together with the name; fail then gets a null text so that the same fault
        // is not reported twice.
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Invalid mob", name.text);
        return fail(nullptr, 0);
    }
    // n[i] holds argument i, and n[0] stays 0 because argument 0 is the name. A missing argument
    // reports its position as the detail.
    int32_t n[6] = {};
    for (int i = 1; i <= 5; ++i) {
        ScriptValue v;
        if (!os_Argument(i, &v, fs)) return fail(kName, i);
        n[i] = ScriptValueNumber(v.text);
    }
    char mapName[13];
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || !t->t_MapNameServer(mapName))
        return fail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Not map name", 0);
    // A null map does not end the statement at once: kinds other than doors are placed by name,
    // and only a door or a random point needs the pointer.
    FieldMap* map = ZoneFields().fc_FindFieldMap(mapName);
    int32_t x = n[1], y = n[2];
    // A zero in either coordinate asks for a random point, and then both are replaced: (0, 500)
    // does not keep the 500.
    if (x == 0 || y == 0) {
        const BlockDistribute::BlockingDistribute* d =
            map && map->fm_GetBlockInfo() ? map->fm_GetBlockInfo()->mbi_Distribution() : nullptr;
        // No block information, no distribution and no point found all end the same way: the
        // object goes back without a report.
        uint32_t rx = 0, ry = 0;
        if (d == nullptr || !d->bd_RandomPoint(&rx, &ry)) return fail(nullptr, 0);
        x = int32_t(rx), y = int32_t(ry);
    }
    const int result = QuillPlace(object, map, mapName, x, y, n[3], handle, mobId, uint16_t(n[4]), look);
    if (result != 0) return fail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Marking fail", result);
    // Written only after the placing succeeded, so a failed statement leaves the variable's old
    // text in place.
    QuillStoreHandle(storage, handle);
    return true;
}

// Puts the new object on the old one's map, at its position and facing, and stores the new handle.
// On failure the new object stays allocated and the caller must release it. The old object is
// neither unmarked nor freed here.
bool OtherStatement::os_ObjectChange(FrameStack* fs, OrvelObject* object, uint16_t handle) {
    static const char* const kName = "QuillEventScriptNode::OtherStatement::os_ObjectChange";
    OrvelObject* old = os_OrvelObject(fs);
    if (old == nullptr) return false;
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail(kName, 0);
        return false;
    }
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail(kName, 0);
        return false;
    }
    const uint16_t mobId = QuillMobId(name.text);
    if (mobId == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Invalid mob", name.text);
        return false;
    }
    FieldMapBase* map = old->so_GetFieldMap();
    if (map == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::os_ObjectChange : Null map", 0);
        return false;
    }
    // Twelve bytes are copied into a zeroed buffer of thirteen, so a name that fills all twelve
    // still ends in a zero.
    char mapName[13] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    if (QuillPlace(object, map, mapName, old->so_GetLocationX(), old->so_GetLocationY(), QuillDegrees(*old), handle,
                   mobId, 1000, nullptr) != 0)
        return false;
    QuillStoreHandle(storage, handle);
    return true;
}

namespace {

// Allocates an object of the kind and places it at the statement's point.
void QuillRegenAt(OtherStatement& s, FrameStack* fs, uint8_t kind, OrvelObject* look, const char* tooMany) {
    ObjectHandle h = 0xFFFF;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
    if (o == nullptr) {
        g_Assert.ac_AssertFail(tooMany, 0);
        return;
    }
    // The result is not needed: on failure os_ObjectRegen has already released the object.
    s.os_ObjectRegen(fs, o, h, look);
}

// "change2mob", "change2npc": a bandit turns into the kind in place;
// anything else gets a new object of the kind where it stands.
void QuillChangeTo(OtherStatement& s, FrameStack* fs, uint8_t kind, int32_t code) {
    OrvelObject* old = s.os_OrvelObject(fs);
    if (old == nullptr) return;
    // The bandit's own object is changed, so nothing is allocated and no new handle is stored.
    if (old->so_ObjectType() == ObjectKind::Bandit) {
        old->so_bandit_ChangeType(kind);
        return;
    }
    ObjectHandle h = 0xFFFF;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelChange2Mob::sfb_Calculate : Too many mob", 0);
        return;
    }
    // os_ObjectChange leaves a failed object with its caller, so it is released here, with code 25
    // for "change2mob" and 27 for "change2npc".
    if (!s.os_ObjectChange(fs, o, h)) QuillReleaseNew(h, code);
}

} // namespace

// Six arguments give a plain monster. A seventh gives a bandit when it is "beggar" or the handle
// of an existing object; a handle that finds no object leaves the plain monster.
int OrvelMobRegen::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelMobRegen::sa_Step");
    uint8_t kind = ObjectKind::Mob;
    OrvelObject* look = nullptr;
    if (arguments[6]) {
        ScriptValue v;
        if (!arguments[6]->sa_Value(&v, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelMobRegen::sa_Step", 4);
            return fs->fs_Pop();
        }
        // A copy is lower-cased so that "Beggar" matches too, while v keeps its text for reading
        // the handle.
        ScriptValue lower(v);
        ScriptValueLower(&lower);
        if (ScriptValueEquals(lower.text, "beggar")) {
            kind = ObjectKind::Bandit;
        } else if (OrvelObject* source = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v.text)))) {
            // Only a player's look is copied; any other object gives the
            // default look.
            kind = ObjectKind::Bandit;
            if (source->so_ObjectType() == ObjectKind::Player) look = source;
        }
    }
    QuillRegenAt(*this, fs, kind, look, "QuillEventScriptNode::OrvelMobRegen::sa_Step : Too many mob");
    return fs->fs_Pop();
}

// No look is passed, because QuillPlace takes the door branch and does not use it.
int OrvelDoorBuild::sa_Step(int, FrameStack* fs, int32_t*) {
    QuillRegenAt(*this, fs, ObjectKind::Door, nullptr, "QuillEventScriptNode::OrvelDoorBuild::sa_Step : Too many mob");
    return fs->fs_Pop();
}

int OrvelNPCStand::sa_Step(int, FrameStack* fs, int32_t*) {
    QuillRegenAt(*this, fs, ObjectKind::NPC, nullptr, "QuillEventScriptNode::OrvelNPCStand::sa_Step : Too many mob");
    return fs->fs_Pop();
}

int OrvelChange2Mob::sa_Step(int, FrameStack* fs, int32_t*) {
    QuillChangeTo(*this, fs, ObjectKind::Mob, 25);
    return fs->fs_Pop();
}

int OrvelChange2NPC::sa_Step(int, FrameStack* fs, int32_t*) {
    QuillChangeTo(*this, fs, ObjectKind::NPC, 27);
    return fs->fs_Pop();
}

// Has no shortcut for a bandit as QuillChangeTo does: a bandit too gets a separate new door where
// it stands.
int OrvelChange2Door::sa_Step(int, FrameStack* fs, int32_t*) {
    ObjectHandle h = 0xFFFF;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Door);
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelChange2Mob::sfb_Calculate : Too many mob", 0);
        return fs->fs_Pop();
    }
    if (!os_ObjectChange(fs, o, h)) QuillReleaseNew(h, 26);
    return fs->fs_Pop();
}

// Replaces the object where "change2mob" would add one: the old object is freed first, then a
// monster is made at its point. The kind is checked before the freeing, so a refused object is
// left untouched.
int OrvelExchange2Mob::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObject* old = os_OrvelObject(fs);
    if (old == nullptr) return fs->fs_Pop();
    const uint8_t oldKind = old->so_ObjectType();
    // Only a monster-like object or a door is replaced; a player, a ground
    // item, an effect or a map's flag stays where it is.
    if (oldKind != ObjectKind::NPC && oldKind != ObjectKind::Mob && oldKind != ObjectKind::Bandit &&
        oldKind != ObjectKind::Door) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelExchange2Mob::sa_Step : Invalid object", oldKind);
        return fs->fs_Pop();
    }
    // Read now, because the old object must not be used once som_FreeObject has run.
    const int32_t x = old->so_GetLocationX(), y = old->so_GetLocationY(), degrees = QuillDegrees(*old);
    const uint16_t oldHandle = old->so_OwnHandle();
    // Unmarking needs the object still allocated, so it comes before the freeing; an object that
    // is not marked skips it.
    if (old->so_IsMarked()) old->so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(oldHandle, 0, 28);

    // The old object is already gone at this point, and no failure below brings it back.
    ObjectHandle h = 0xFFFF;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelExchange2Mob::sa_Step : Too many mob", 0);
        return fs->fs_Pop();
    }
    char mapName[13];
    ScriptValue name;
    // The map name comes from the theater and not from the old object, which can no longer be
    // asked.
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || !t->t_MapNameServer(mapName)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelExchange2Mob::os_ObjectRegen : Not map name", 0);
    } else if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelExchange2Mob::os_ObjectChange", 0);
    } else if (QuillMobId(name.text) == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Invalid mob", name.text);
    } else {
        FieldMapBase* map = ZoneFields().fc_FindFieldMap(mapName);
        const int result = QuillPlace(o, map, mapName, x, y, degrees, h, QuillMobId(name.text), 0, nullptr);
        if (result == 0) {
            QuillStoreHandle(target.id_Storage(fs), h);
            return fs->fs_Pop();
        }
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Marking fail", result);
    }
    // Each failed branch above falls through to this release; a successful placing has already
    // returned.
    QuillReleaseNew(h, 29);
    return fs->fs_Pop();
}

// --- leaving and dying ---

int OrvelObjectVanish::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kInvalid = "QuillEventScriptNode::OrvelObjectVanish::sa_Step : Invalid mob id";
    ScriptValue word, work, argument;
    const char* w = target.id_Name(fs, &work);
    ScriptValueCopy(&word, w ? w : "");
    ScriptValueLower(&word);
    // Looks each handle up again and skips those without an object, since an earlier retreat in
    // the list may have removed a later one.
    auto retreat = [](const std::vector<uint16_t>& handles) {
        for (uint16_t h : handles)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) o->so_RetrateFromMap();
    };
    // The words "all", "mobindex" and "handle" are tried before an object is looked up, so a
    // target spelled like one of them is not taken as an object. The word was lower-cased, so
    // "ALL" works as well.
    if (ScriptValueEquals(word.text, "all")) {
        retreat(QuillObjectsOfMap(fs, QuillIsMonster, 0));
    } else if (ScriptValueEquals(word.text, "mobindex")) {
        // A missing argument does not end the statement; it is read as empty text and goes through
        // the same lookup as a given one.
        if (!os_Argument(0, &argument, fs)) ScriptValueClear(&argument);
        const uint16_t id = QuillMobId(argument.text);
        if (id == MobDataBox::kNoMob)
            g_Assert.ac_AssertFail(kInvalid, argument.text);
        else
            retreat(QuillObjectsOfMap(fs, QuillIsOfMobId, id));
    } else if (ScriptValueEquals(word.text, "handle")) {
        if (!os_Argument(0, &argument, fs)) ScriptValueClear(&argument);
        if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(argument.text))))
            o->so_RetrateFromMap();
        else
            g_Assert.ac_AssertFail(kInvalid, argument.text);
    } else if (OrvelObject* o = os_OrvelObject(fs)) {
        o->so_RetrateFromMap();
    } else {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelObjectVanish::sa_Step : Invalid mob Object Token", word.text);
    }
    return fs->fs_Pop();
}

// The target is the word "all", a handle or a mob name. Each form only fills chosen, and the
// killing starts once the list is complete.
int OrvelSuicide::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue word, work;
    const char* w = target.id_Name(fs, &work);
    ScriptValueCopy(&word, w ? w : "");
    ScriptValueLower(&word);
    std::vector<uint16_t> chosen;
    ScriptValue printed;
    // Recognises a number by printing it back: "1200" returns as "1200" and is taken as a handle,
    // while "0012" or "12ab" come back different and are looked up as mob names.
    ScriptValueAppendNumber(&printed, ScriptValueNumber(word.text));
    if (ScriptValueEquals(word.text, "all")) {
        chosen = QuillObjectsOfMap(fs, QuillIsMonster, 0);
    } else if (!word.empty() && ScriptValueEquals(printed.text, word.text)) {
        chosen.push_back(uint16_t(ScriptValueNumber(word.text)));
    } else {
        // Looks the name up as the script wrote it, not in its lower-cased form.
        const uint16_t id = QuillMobId(w);
        if (id == MobDataBox::kNoMob)
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSuicide::sa_Step : Invalid mob id", word.text);
        else
            chosen = QuillObjectsOfMap(fs, QuillIsMonsterOf, id);
    }
    // A handle typed in the script, or one whose object went away during the loop, may find
    // nothing and is skipped.
    for (uint16_t h : chosen)
        if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) AxialListMobSuicide::alms_SelfKill(o);
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode

// Kills an object in its own name and then tells those in view with a packet built by hand.
void AxialListMobSuicide::alms_SelfKill(OrvelObjectClass::OrvelObject* o) {
    // An object already dead or at 0 HP is left alone, so its death is not carried out and
    // announced a second time.
    if (o == nullptr || o->so_IsDead() || o->so_GetHP() == 0) return;
    // The object is passed as its own killer, with the HP it still has at this moment.
    combat::ObjectOps::Of(*o).so_KilledBy(*o, o, o->so_GetHP(), 1000, 1);
    PacketBuilder<32> p;
    char* d = p.pp_SetProtocol(9, 60);
    const uint16_t handle = o->so_OwnHandle();
    // Read after the kill, so the packet carries the HP that so_KilledBy left behind.
    const uint16_t hp = uint16_t(o->so_GetHP());
    const uint16_t kind = 792;
    auto* mobile = dynamic_cast<OrvelObjectClass::OrvelMobileObject*>(o);
    // Only a mobile object has a point sequence; for others the cast gives null and the field is
    // 0.
    const uint16_t sequence = mobile ? mobile->smo_NextPointSequence() : 0;
    // Clears offsets 2 to 14; with the two bytes before them that makes the 15 bytes sent below.
    // The copies fill offsets 2 to 3 and 8 to 13, so 4 to 7 and 14 go out as zero. A change to the
    // layout must keep the cleared size and the sent length in step.
    std::memset(d + 2, 0, 13);
    std::memcpy(d + 2, &handle, 2);
    std::memcpy(d + 8, &hp, 2);
    std::memcpy(d + 10, &kind, 2);
    std::memcpy(d + 12, &sequence, 2);
    ObjectBroadcast_InView(*o, p, 15, false);
}

namespace QuillEventScriptNode {

int OrvelSummonMob::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kNoMob = "QuillEventScriptNode::OrvelSummonMob::sa_Step : no mob";
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue name, count;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail(kNoMob, 0);
        return fs->fs_Pop();
    }
    // esr_Summon is given the name and not the id, so this lookup serves only to stop and report
    // an unknown name.
    if (QuillMobId(name.text) == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail(kNoMob, name.text);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &count, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSummonMob::sa_Step : no number", 0);
        return fs->fs_Pop();
    }
    // An object that stands on no map summons nothing, and this is not reported.
    if (FieldMapBase* map = o->so_GetFieldMap()) {
        char mapName[13] = {};
        std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
        ScriptBreed::esr_Summon(mapName, name.text, o->so_GetLocationX(), o->so_GetLocationY(),
                                ScriptValueNumber(count.text));
    }
    return fs->fs_Pop();
}

// --- effects ---

int OrvelEffectObject::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kNoEffect = "QuillEventScriptNode::OrvelEffectObject::sa_Step : no effect";
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectObject::sa_Step", 0);
        return fs->fs_Pop();
    }
    // In order: the object's handle, the effect record's name, the duration in milliseconds and
    // the effect's value.
    ScriptValue v[4];
    if (!os_Argument(0, &v[0], fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectObject::sa_Step : no Object", 0);
        return fs->fs_Pop();
    }
    OrvelObject* object = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v[0].text)));
    // An unknown handle ends the statement without a report. Nothing has been allocated yet, so
    // there is nothing to release.
    if (object == nullptr) return fs->fs_Pop();
    for (int i = 1; i <= 3; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail(kNoEffect, 0);
            return fs->fs_Pop();
        }
    ObjectHandle h = 0xFFFF;
    OrvelObject* effect = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Effect);
    if (effect == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectObject::sa_Step : Too many Effect", 0);
        return fs->fs_Pop();
    }
    // The effect is already allocated here, so this exit has to give it back.
    if (object->so_GetFieldMap() == nullptr) {
        QuillReleaseNew(h, 31);
        return fs->fs_Pop();
    }
    // EffectPlace only points at this local buffer, so the blast must be started before the
    // function returns.
    uint8_t record[32];
    ScriptInterrupt::CopyField(reinterpret_cast<char*>(record), sizeof record, v[1].text);
    mob::EffectPlace place;
    place.handle = h;
    // The effect's place is given by its source object; unlike "effectloc", no map name or
    // coordinates are set.
    place.source = object;
    place.record = record;
    place.durationMs = uint32_t(ScriptValueNumber(v[2].text));
    place.value = uint16_t(ScriptValueNumber(v[3].text));
    const int result = mob::ObjectOps::Of(*effect).so_effect_EffectBlast(*effect, place);
    QuillStoreHandle(storage, h);
    if (result != 0) QuillReleaseNew(h, 31);
    return fs->fs_Pop();
}

int OrvelEffectLocate::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectLocate::sa_Step", 0);
        return fs->fs_Pop();
    }
    // In order: the effect record's name, x, y, degrees, the duration in milliseconds and the
    // effect's value.
    ScriptValue v[6];
    if (!os_Argument(0, &v[0], fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectObject::sa_Step : no effect", 0);
        return fs->fs_Pop();
    }
    for (int i = 1; i <= 5; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectObject::sa_Step : no Coord", 0);
            return fs->fs_Pop();
        }
    ObjectHandle h = 0xFFFF;
    OrvelObject* effect = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Effect);
    if (effect == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEffectLocate::sa_Step : Too many Effect", 0);
        return fs->fs_Pop();
    }
    // Only the theater tells which map is meant, as no object is involved. Without a name the
    // effect, allocated just above, goes back to its pool.
    char mapName[13] = {};
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || !t->t_MapNameServer(mapName)) {
        QuillReleaseNew(h, 32);
        return fs->fs_Pop();
    }
    uint8_t record[32];
    ScriptInterrupt::CopyField(reinterpret_cast<char*>(record), sizeof record, v[0].text);
    mob::EffectPlace place;
    place.handle = h;
    // Points at the local array above, which lives until the statement returns.
    place.mapName = mapName;
    place.x = ScriptValueNumber(v[1].text);
    place.y = ScriptValueNumber(v[2].text);
    place.degrees = ScriptValueNumber(v[3].text);
    place.record = record;
    place.durationMs = uint32_t(ScriptValueNumber(v[4].text));
    place.value = uint16_t(ScriptValueNumber(v[5].text));
    const int result = mob::ObjectOps::Of(*effect).so_effect_EffectBlast(*effect, place);
    QuillStoreHandle(storage, h);
    if (result != 0) QuillReleaseNew(h, 32);
    return fs->fs_Pop();
}

int OrvelDeathCountClear::sa_Step(int, FrameStack* fs, int32_t*) {
    Movie::Theater* t = QuillTheater(fs);
    // The counts are reached through the theater's map. With no theater, no map or a map that is
    // not a FieldMap, the cast gives null and the statement does nothing.
    if (auto* map = t ? dynamic_cast<FieldMap*>(t->t_Map) : nullptr) MobDeadCount(*map).mdc_Clear();
    return fs->fs_Pop();
}

int OrvelRegenGroup::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue map, group;
    if (!os_Argument(0, &map, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegenGroup::sa_Step : no map", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &group, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegenGroup::sa_Step : no index", 0);
        return fs->fs_Pop();
    }
    char mapName[13];
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || !t->t_MapNameServer(mapName)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegenGroup::sa_Step : Not map name", 0);
        return fs->fs_Pop();
    }
    ScriptValue x, y;
    // The point counts only when both coordinates are there. The table allows two to four
    // arguments; with three, y is missing, at is false and x is dropped too.
    const bool at = os_Argument(2, &x, fs) && os_Argument(3, &y, fs);
    const int32_t px = at ? ScriptValueNumber(x.text) : 0, py = at ? ScriptValueNumber(y.text) : 0;
    // Null pointers say that no point was given, which keeps that case apart from a coordinate
    // that really is 0.
    if (!g_QuillScriptMobRegenerator.psmr_Breed(map.text, group.text, mapName, at ? &px : nullptr, at ? &py : nullptr))
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelMobRegen::sa_Step : No regen index", 0);
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode

// --- the built-in functions' breeder ---

OrvelObjectClass::OrvelObject* ScriptMobBreeder::smb_OrvelObject(uint16_t handle) {
    // Reports a missing object itself, so a caller has only to handle the null.
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr) g_Assert.ac_AssertFail("ScriptMobBreeder::smb_OrvelObject : NO Object", 1);
    return o;
}

namespace {

// 0 placed; else the object went back to its pool.
bool SmbPlace(OrvelObjectClass::OrvelObject* object, uint16_t handle, FieldMapBase* map, const char* mapName,
              int32_t x, int32_t y, int32_t degrees, uint16_t mobId, const char* invalid, int kindShown) {
    // Only an NPC, a monster or a door may be placed this way; a bandit or an effect is reported
    // and released.
    const uint8_t kind = object->so_ObjectType();
    if (kind != ObjectKind::NPC && kind != ObjectKind::Mob && kind != ObjectKind::Door) {
        g_Assert.ac_AssertFail(invalid, kindShown);
        QuillEventScriptNode::QuillReleaseNew(handle, 22);
        return false;
    }
    // Each false result leaves the object released, so callers pass the result on and must not
    // release it again. The 1000 reaches only a door.
    if (QuillEventScriptNode::QuillPlace(object, map, mapName, x, y, degrees, handle, mobId, 1000, nullptr) == 0) return true;
    QuillEventScriptNode::QuillReleaseNew(handle, 22);
    return false;
}

} // namespace

bool ScriptMobBreeder::smb_ObjectRegen(QuillScriptStack::FrameStack* fs, OrvelObjectClass::OrvelObject* object,
                                       uint16_t handle, QuillEventScriptNode::ArgumentList* arguments) {
    // The arguments are the mob name, x, y and degrees, and all four are required.
    static const char* const kName = "ScriptMobBreeder::smb_ObjectRegen";
    ScriptValue v[4];
    // A null list fails on the first pass, with the same report and release as a missing argument.
    for (int i = 0; i < 4; ++i)
        if (arguments == nullptr || !arguments->al_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail(kName, i);
            QuillEventScriptNode::QuillReleaseNew(handle, 22);
            return false;
        }
    char mapName[13];
    Movie::Theater* t = QuillEventScriptNode::QuillTheater(fs);
    if (t == nullptr || !t->t_MapNameServer(mapName)) {
        g_Assert.ac_AssertFail(kName, 0);
        QuillEventScriptNode::QuillReleaseNew(handle, 22);
        return false;
    }
    // The coordinates are used as given: a 0 does not ask for a random point as it does in
    // os_ObjectRegen. The handle is not written to a script variable here.
    return SmbPlace(object, handle, ZoneFields().fc_FindFieldMap(mapName), mapName, ScriptValueNumber(v[1].text),
                    ScriptValueNumber(v[2].text), ScriptValueNumber(v[3].text), QuillEventScriptNode::QuillMobId(v[0].text),
                    "ScriptMobBreeder::smb_ObjectRegen : Invalid ObjType", object->so_ObjectType());
}

bool ScriptMobBreeder::smb_ObjectChange(QuillScriptStack::FrameStack* fs, OrvelObjectClass::OrvelObject* object,
                                        uint16_t handle, QuillEventScriptNode::ArgumentList* arguments) {
    // Argument 0 is the handle of the object whose place is taken, argument 1 the mob name of the
    // new one.
    static const char* const kName = "ScriptMobBreeder::smb_ObjectChange";
    ScriptValue v[2];
    for (int i = 0; i < 2; ++i)
        if (arguments == nullptr || !arguments->al_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail(kName, 0);
            QuillEventScriptNode::QuillReleaseNew(handle, 22);
            return false;
        }
    OrvelObjectClass::OrvelObject* old = smb_OrvelObject(uint16_t(ScriptValueNumber(v[0].text)));
    FieldMapBase* map = old ? old->so_GetFieldMap() : nullptr;
    // A missing object was already reported by smb_OrvelObject, so only a missing map is reported
    // here. Both cases leave map null and share the release below.
    if (old != nullptr && map == nullptr) g_Assert.ac_AssertFail("ScriptMobBreeder::smb_ObjectChange : Null map", 2);
    if (map == nullptr) {
        QuillEventScriptNode::QuillReleaseNew(handle, 22);
        return false;
    }
    char mapName[13] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    // The old object is only read for its position and facing; it stays on the map beside the new
    // one.
    return SmbPlace(object, handle, map, mapName, old->so_GetLocationX(), old->so_GetLocationY(), QuillEventScriptNode::QuillDegrees(*old),
                    QuillEventScriptNode::QuillMobId(v[1].text), "ScriptMobBreeder::smb_ObjectChange : Invalid ObjType", old->so_ObjectType());
}
