// The globals that create and remove world objects: monsters at a point, at
// an object, in a circle, in a rectangle or in a player's dimension; doors
// and their blocks; table NPCs; regeneration groups; ground items; removal,
// self-kill and death; and two map-wide client packets. Every failed spawn
// or build gives its pooled object back, so a script loop cannot drain a
// pool.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/CombatObjectOps.h"
#include "combat/CombatObjectState.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "item/GroundItem.h"
#include "lua/LuaGlobals.h"
#include "mob/MobHatchery.h"
#include "mob/MobService.h"
#include "mob/MobSpawn.h"
#include "mob/NPCManager.h"
#include "script/QuillScriptMobRegenerator.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/AxialListVisitors.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/PacketBuild.h"

namespace lua {

using OrvelObjectClass::OrvelObject;

namespace {

// 2/16: the kingdom-quest timer shown with time 0.
struct __attribute__((packed)) LuaKQTimerWithLife {
    uint16_t command;
    uint8_t one;
    uint16_t seconds;
};
// 2 + 1 + 2 bytes. Without the packed attribute seconds would be aligned to offset 4 and the
// struct would grow to 6.
ZONE_PACKET_LAYOUT(LuaKQTimerWithLife, 5);

// 27/24: a map object's state for the clients.
struct __attribute__((packed)) LuaMapObjectControl {
    uint16_t command;
    char name[32];
    uint8_t value1;
    uint32_t value2;
};
// 2 + 32 + 1 + 4 bytes. Unpacked, value2 would move from offset 35 to 36 and clients would read it
// one byte off.
ZONE_PACKET_LAYOUT(LuaMapObjectControl, 39);

// The object back to its pool after a failed placing, off whatever map the
// placing reached.
void LuaSpawnFree(OrvelObject* o, ObjectHandle handle, int32_t reason) {
    // Unmarking comes before the free; in the other order the pool would hold an object still
    // marked on a map. An object the placing never marked goes straight back.
    if (o != nullptr && o->so_IsMarked()) o->so_Unmark(0, false, 3);
    g_OrvelObjectManager.som_FreeObject(handle, 0, reason);
}

// What the spawn functions gather from their Lua arguments before LuaSpawnMob runs. Both names are
// borrowed pointers, read only when a failure is logged. The dimensions stay 0 unless
// cMobRegen_XY_Layer fills them.
struct LuaSpawnRequest {
    const char* logName = nullptr;  // null: failures are not logged
    Name3 map;
    const char* mobName = nullptr;
    int32_t x = 0, y = 0, degrees = 0;
    uint32_t dimension1 = 0, dimension2 = 0;
};

// Takes a monster object and places the monster; its handle, or 0xFFFF
// (the object given back with reason 22).
uint16_t LuaSpawnMob(const LuaSpawnRequest& r, uint16_t mobId) {
    ObjectHandle handle = kNoObject;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Mob);
    // Nothing was taken from the pool here, so there is nothing to give back.
    if (o == nullptr) {
        if (r.logName != nullptr)
            g_Assert.ac_AssertFail((std::string(r.logName) + " : som_AllocObject fail").c_str(), r.mobName);
        return 0xFFFF;
    }
    // The map name is up to 12 bytes with no terminator of its own; the zeroed 13th byte ends it
    // even when all 12 are used. place.mapName points at this local, so it is good only until this
    // function returns.
    char map[13] = {};
    std::memcpy(map, r.map.fn_Bytes, 12);
    mob::RegenPlace place;
    place.mapName = map;
    place.x = r.x, place.y = r.y;
    place.degrees = r.degrees;
    place.handle = handle;
    place.mobId = mobId;
    place.registNumber = 0xFFFFFFFFu;
    place.level = -1;
    place.dimension1 = r.dimension1, place.dimension2 = r.dimension2;
    // Any answer but 0 is a failure. The code goes into the log line, and the object must then be
    // given back, as no handle reaches the script to remove it by.
    const int answer = mob::ObjectOps::Of(*o).so_mob_Regenerate(*o, place);
    if (answer != 0) {
        if (r.logName != nullptr)
            g_Assert.ac_AssertFail((std::string(r.logName) + " : map regen fail").c_str(), answer);
        LuaSpawnFree(o, handle, 22);
        return 0xFFFF;
    }
    // The life time is set only on a monster that was placed. An id without a data row skips this
    // step and still counts as a successful spawn.
    if (const MobDataBox::MobEntry* e = g_MobDataBox[mobId]) mob::sm_SetLifeTime(*o, e->lifeTime);
    return handle;
}

// Looks up the monster named by a Lua argument. A missing text and an unknown name both come back
// as kNoMob, so callers test one value; the text is handed out through name for the log.
uint16_t LuaSpawnMobId(lua_State* L, int arg, const char** name) {
    *name = lg_Text(L, arg);
    return *name != nullptr ? g_MobDataBox.mdb_IndexFromName(*name) : MobDataBox::kNoMob;
}

// Turns a handle into the return count Lua expects. 0xFFFF becomes zero results, which a script
// that assigns the call to a variable sees as nil.
int LuaSpawnAnswer(lua_State* L, uint16_t handle) { return handle != 0xFFFF ? lg_PushNumber(L, handle) : 0; }

// A random facing for the area spawns, in degrees.
int32_t LuaSpawnRandomDegrees() { return int32_t(g_RandomTable.rt_TableRandom(90)) * 4; }

// Sends the packet to every player of the map.
void LuaSpawnToMap(FieldMap* map, ProtocolPacket& packet, int32_t length) {
    // The walk over a map is a method of an object, so it starts from the map's centre object. A
    // map without one gets no packet, and the caller is not told.
    OrvelObject* centre = lg_Centre(map);
    if (centre == nullptr) return;
    AxialListPacketBroadcast broadcast(packet, length);
    centre->so_AllInMap1(&broadcast, false);
}

// The objects of the map whose monster row's index name is the name leave it.
class AxialListMobIndexVanish : public AxialListIterator {
public:
    explicit AxialListMobIndexVanish(const Name8& name) : name_(name) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(met);
        // Objects that are not monsters, or have no data row, are passed over. The answer is true
        // on every path, match or not.
        if (mob == nullptr || mob->sm_GetMobData() == nullptr) return true;
        Name8 have;
        const char* index = mob->so_GetIndexName();
        // The copy is bounded by the field, so an index name longer than the field is compared by
        // its leading bytes only.
        std::memcpy(have.fn_Bytes, index, strnlen(index, sizeof have.fn_Bytes));
        if (have != name_) return true;
        met->so_RetrateFromMap();
        ++count_;
        return true;
    }
    uint32_t almiv_Count() const { return count_; }

private:
    Name8 name_;
    uint32_t count_ = 0;
};

// A monster kills itself: its own killer, its full hit points as damage.
void alms_SelfKill(OrvelObject& mob) {
    if (mob.so_GetMode() == 3 || mob.so_GetMode() == 0) return;
    // The killer is written before so_KilledBy runs, so whatever the death triggers already finds
    // the monster's own handle there.
    if (mob::MobSpawnState* st = mob::MobSpawnState::Of(mob)) st->killer = mob.so_OwnHandle();
    combat::ObjectOps::Of(mob).so_KilledBy(mob, &mob, int32_t(mob.so_GetMaxHP()), 1000, 1);
}

// Every monster (kind 5) of the map kills itself; collected first, since a
// death may change the lists being walked.
class AxialListMobSuicide : public AxialListIterator {
public:
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        // The handle is kept beside the pointer so that alms_KillAll can tell later whether the
        // pointer still belongs to it.
        if (met != nullptr && met->so_ObjectType() == ObjectKind::Mob) found_.push_back({met->so_OwnHandle(), met});
        return true;
    }
    // Call this only after the walk has ended. One monster's death may remove another or reuse its
    // place, so each pair is looked up again, and a handle that no longer leads to the same object
    // is skipped.
    void alms_KillAll() {
        for (const auto& [handle, o] : found_)
            if (g_OrvelObjectManager.som_GetObject(handle) == o) alms_SelfKill(*o);
    }

private:
    std::vector<std::pair<uint16_t, OrvelObject*>> found_;
};

} // namespace

// --- monster spawns ---

int cMobRegen_XY(lua_State* L) {
    FUNCTION_TRACE("cMobRegen_XY");
    FieldMap* map = lg_Map(L, 1);
    LuaSpawnRequest r;
    const uint16_t id = LuaSpawnMobId(L, 2, &r.mobName);
    // Arguments are map, monster name, x, y and degrees. The lg_Centre test must also cover a null
    // map, because map->fm_Name is read right after it; the other area spawns rely on the same.
    if (lg_Centre(map) == nullptr || id == MobDataBox::kNoMob) return 0;
    r.logName = "cMobRegen_XY";
    r.map = map->fm_Name;
    r.x = lg_Int(L, 3), r.y = lg_Int(L, 4), r.degrees = lg_Int(L, 5);
    return LuaSpawnAnswer(L, LuaSpawnMob(r, id));
}

int cMobRegen_Obj(lua_State* L) {
    FUNCTION_TRACE("cMobRegen_Obj");
    LuaSpawnRequest r;
    const uint16_t id = LuaSpawnMobId(L, 1, &r.mobName);
    OrvelObject* at = lg_Object(L, 2);
    // Takes the monster name first and the object second, with no map argument: the map is the one
    // the object stands on. An object that is on no map spawns nothing.
    if (at == nullptr || at->so_GetFieldMap() == nullptr || id == MobDataBox::kNoMob) return 0;
    r.logName = "cMobRegen_Obj";
    r.map = at->so_GetFieldMap()->fm_Name;
    // Only the position is copied. degrees and both dimensions stay 0, so the monster does not
    // take over the object's facing or dimension.
    r.x = at->so_GetLocationX(), r.y = at->so_GetLocationY();
    return LuaSpawnAnswer(L, LuaSpawnMob(r, id));
}

int cMobRegen_Circle(lua_State* L) {
    FUNCTION_TRACE("cMobRegen_Circle");
    FieldMap* map = lg_Map(L, 1);
    LuaSpawnRequest r;
    const uint16_t id = LuaSpawnMobId(L, 2, &r.mobName);
    if (lg_Centre(map) == nullptr || id == MobDataBox::kNoMob) return 0;
    // logName is left null, so a failed spawn is not logged and the script only sees that no
    // handle came back.
    r.map = map->fm_Name;
    MobRegenClass::RegenCircle circle;
    circle.rc_Set(lg_Int(L, 3), lg_Int(L, 4), lg_Int(L, 5));
    // One point is drawn and tried once. If the monster cannot be placed there the call fails, and
    // the script has to call again for another point.
    circle.rc_RandomPoint(&r.x, &r.y);
    r.degrees = LuaSpawnRandomDegrees();
    return LuaSpawnAnswer(L, LuaSpawnMob(r, id));
}

int cMobRegen_Rectangle(lua_State* L) {
    FUNCTION_TRACE("cMobRegen_Rectangle");
    FieldMap* map = lg_Map(L, 1);
    LuaSpawnRequest r;
    const uint16_t id = LuaSpawnMobId(L, 2, &r.mobName);
    if (lg_Centre(map) == nullptr || id == MobDataBox::kNoMob) return 0;
    r.map = map->fm_Name;
    MobRegenClass::RegenRectangle rectangle;
    rectangle.rr_Set(lg_Int(L, 3), lg_Int(L, 4), lg_Int(L, 5), lg_Int(L, 6), lg_Int(L, 7));
    rectangle.rr_RandomPoint(&r.x, &r.y);
    r.degrees = LuaSpawnRandomDegrees();
    const uint16_t handle = LuaSpawnMob(r, id);
    // logName is null for this request, so LuaSpawnMob stays silent and this is the one log line
    // of a failure. It carries the drawn point, which the script never sees.
    if (handle == 0xFFFF) g_Assert.ac_AssertFail("cMobRegen_Rectangl Fail", r.x, r.y);
    return LuaSpawnAnswer(L, handle);
}

int cMobRegen_XY_Layer(lua_State* L) {
    FUNCTION_TRACE("cMobRegen_XY_Layer");
    FieldMap* map = lg_Map(L, 1);
    LuaSpawnRequest r;
    const uint16_t id = LuaSpawnMobId(L, 2, &r.mobName);
    // The player is required although the monster is not placed at him: his so_MakeDimension
    // builds the dimension value.
    OrvelObject* player = lg_Object(L, 8);
    if (lg_Centre(map) == nullptr || id == MobDataBox::kNoMob || player == nullptr) return 0;
    r.map = map->fm_Name;
    r.x = lg_Int(L, 3), r.y = lg_Int(L, 4), r.degrees = lg_Int(L, 5);
    // Argument 7 goes in first and argument 6 second, the reverse of their order in the script.
    // The 64-bit answer is then split into low and high halves: 0x0000000500000002 gives
    // dimension1 = 2 and dimension2 = 5.
    const uint64_t dimension = player->so_MakeDimension(uint32_t(lg_Nearest(L, 7)), uint32_t(lg_Nearest(L, 6)));
    r.dimension1 = uint32_t(dimension), r.dimension2 = uint32_t(dimension >> 32);
    return LuaSpawnAnswer(L, LuaSpawnMob(r, id));
}

// --- doors, NPCs and groups ---

int cDoorBuild(lua_State* L) {
    FUNCTION_TRACE("cDoorBuild");
    FieldMap* map = lg_Map(L, 1);
    const char* name = lg_Text(L, 2);
    const uint16_t id = name != nullptr ? g_MobDataBox.mdb_IndexFromName(name) : MobDataBox::kNoMob;
    // Doors share the monster name table, so an unknown block name is refused here, before an
    // object is taken from the pool.
    if (lg_Centre(map) == nullptr || id == MobDataBox::kNoMob) return 0;
    ObjectHandle handle = kNoObject;
    OrvelObject* door = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Door);
    if (door == nullptr) return 0;
    // Any answer but 0 is a failure, and the door goes back to the pool. Argument 6 keeps only its
    // low 16 bits: 70000 arrives as 4464.
    if (door->so_door_Build(map, lg_Int(L, 3), lg_Int(L, 4), lg_Int(L, 5), handle, id, uint16_t(lg_Int(L, 6)), 0, 0) !=
        0) {
        LuaSpawnFree(door, handle, 23);
        return 0;
    }
    return lg_PushNumber(L, handle);
}

int cDoorAction(lua_State* L) {
    FUNCTION_TRACE("cDoorAction");
    OrvelObject* door = lg_Object(L, 1);
    // The type is compared exactly because lua_isstring would also accept a number. The object
    // must be a door, since the door calls below depend on it.
    if (door == nullptr || door->so_ObjectType() != ObjectKind::Door || lua_type(L, 2) != LUA_TSTRING) return 0;
    const char* word = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "";
    const Name8 block = lg_Name8(L, 2);
    // One byte longer than the name field and zeroed, so the name is terminated even when it fills
    // the field.
    char name[sizeof(Name8) + 1] = {};
    std::memcpy(name, block.fn_Bytes, sizeof block.fn_Bytes);
    if (std::strcmp(word, "open") == 0)
        door->so_door_DoorAction(name, 1);
    else if (std::strcmp(word, "close") == 0)
        door->so_door_DoorAction(name, 0);
    // The answer tells that the door and block name were accepted, not that the door moved: a
    // missing word, or one other than "open" and "close", changes nothing and still gets here.
    return lg_Push1(L);
}

int cNPCRegen(lua_State* L) {
    FUNCTION_TRACE("cNPCRegen");
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr || lua_type(L, 2) != LUA_TSTRING) return 0;
    const Name8 name = lg_Name8(L, 2);
    // The extra zeroed byte terminates a name that fills the whole field.
    char index[sizeof(Name8) + 1] = {};
    std::memcpy(index, name.fn_Bytes, sizeof name.fn_Bytes);
    return g_NPCManager.nm_DynamicRegenerateNPC(map, index, -1, -1, -1) ? lg_Push1(L) : 0;
}

namespace {
// Finds the regeneration group named by arguments 1 (map) and 2 (group). Null covers a bad
// argument as well as an unknown group, so callers need one test. The group stays the hatchery's
// and must not be deleted.
MobRegenClass::MobBreederGroup* LuaSpawnGroup(lua_State* L) {
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr || lua_type(L, 2) != LUA_TSTRING) return nullptr;
    char mapName[13] = {}, group[21] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    size_t n = 0;
    const char* text = lua_tolstring(L, 2, &n);
    // At most 20 bytes are copied, leaving the last zero as terminator. A 25-byte group name is
    // therefore searched by its first 20 bytes.
    std::memcpy(group, text, std::min<size_t>(n, 20));
    return g_MobHatchery.mh_FindBreederGroup(mapName, group);
}
} // namespace

int cGroupRegen(lua_State* L) {
    FUNCTION_TRACE("cGroupRegen");
    MobRegenClass::MobBreederGroup* group = LuaSpawnGroup(L);
    if (group == nullptr) return 0;
    group->mbg_RegenAll();
    return lg_Push1(L);
}

int cRegenGroupActiv(lua_State* L) {
    FUNCTION_TRACE("cRegenGroupActiv");
    MobRegenClass::MobBreederGroup* group = LuaSpawnGroup(L);
    if (group == nullptr) return 0;
    // The switch defaults to on when argument 3 is missing or not numeric. Numeric text counts as
    // a number, so "0" turns the group off; only the low 8 bits are kept, so 256 is 0 too.
    const uint8_t on = lua_isnumber(L, 3) ? uint8_t(lg_Int(L, 3)) : 1;
    group->mbg_RegenEnable(on);
    return lg_Push1(L);
}

// A running copy of the map's script regeneration group; false when the
// map or the group is unknown. A full hatchery logs and breeds nothing.
bool LuaSpawnGroupInstance(lua_State* L, const int32_t* x, const int32_t* y) {
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr || lua_type(L, 2) != LUA_TSTRING) return false;
    // Both buffers are locals, cut and terminated as in LuaSpawnGroup. x and y are either both
    // null or both set, and go on to psmr_Breed unchanged.
    char mapName[13] = {}, group[21] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    size_t n = 0;
    const char* text = lua_tolstring(L, 2, &n);
    std::memcpy(group, text, std::min<size_t>(n, 20));
    return g_QuillScriptMobRegenerator.psmr_Breed(mapName, group, mapName, x, y);
}

int cGroupRegenInstance(lua_State* L) {
    FUNCTION_TRACE("cGroupRegenInstance");
    return LuaSpawnGroupInstance(L, nullptr, nullptr) ? lg_Push1(L) : 0;
}

int cGroupRegenInstance_XY(lua_State* L) {
    FUNCTION_TRACE("cGroupRegenInstance_XY");
    // Both coordinates are checked before anything is bred, so a call with a missing one does
    // nothing at all.
    if (!lg_IsNumber(L, 3) || !lg_IsNumber(L, 4)) return 0;
    const int32_t x = lg_Int(L, 3), y = lg_Int(L, 4);
    if (!LuaSpawnGroupInstance(L, &x, &y)) return 0;
    lua_pushboolean(L, 1);
    return 1;
}

// --- effects ---

namespace {
// Places a taken effect object; its handle, or nothing with the object
// given back when the placing fails.
int LuaSpawnEffect(lua_State* L, mob::EffectPlace& place, int32_t seconds, const char* logName) {
    ObjectHandle handle = kNoObject;
    OrvelObject* effect = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Effect);
    // Unlike a failed placing below, an empty pool is logged, under the name of the calling
    // global.
    if (effect == nullptr) {
        g_Assert.ac_AssertFail((std::string(logName) + " : som_AllocObject fail").c_str(), 0);
        return 0;
    }
    // The callers leave the handle and the duration to this function. The product is taken in 64
    // bits: 3,000,000 seconds are 3,000,000,000 ms, too many for int32_t but not for uint32_t,
    // while 5,000,000 seconds stop at 4,294,967,295.
    place.handle = uint16_t(handle);
    // Seconds to milliseconds, held in 32 bits; none below 0.
    place.durationMs = uint32_t(std::clamp<int64_t>(int64_t(seconds) * 1000, 0, 0xFFFFFFFFll));
    // A value of 0 means the default of 1000. The callers cut it to 16 bits first, so 65536 also
    // arrives as 0 and becomes 1000.
    if (place.value == 0) place.value = 1000;
    if (mob::ObjectOps::Of(*effect).so_effect_EffectBlast(*effect, place) != 0) {
        LuaSpawnFree(effect, handle, 31);
        return 0;
    }
    return lg_PushNumber(L, uint16_t(handle));
}
} // namespace

// Takes the map as a name, not as a map handle. Arguments 3 to 5 are x, y and degrees, 6 is the
// duration in seconds, 7 the flag and 8 the value.
int cEffectRegen_XY(lua_State* L) {
    FUNCTION_TRACE("cEffectRegen_XY");
    const char* map = lg_Text(L, 1);
    if (map == nullptr || lua_type(L, 2) != LUA_TSTRING) return 0;
    char mapName[13] = {};
    // Copies at most 12 bytes, so the 13th stays zero and ends the name.
    std::memcpy(mapName, map, strnlen(map, 12));
    const Name8 name = lg_Name8(L, 2);
    mob::EffectPlace place;
    place.mapName = mapName;
    place.x = lg_Int(L, 3), place.y = lg_Int(L, 4), place.degrees = lg_Int(L, 5);
    // record points into the local name, and mapName into the local buffer; both must outlive the
    // LuaSpawnEffect call, which is why they are declared in this function.
    place.record = reinterpret_cast<const uint8_t*>(name.fn_Bytes);
    place.flag = uint8_t(lg_Int(L, 7));
    place.value = uint16_t(lg_Int(L, 8));
    return LuaSpawnEffect(L, place, lg_Int(L, 6), "cEffectRegen_XY");
}

int cEffectRegen_Object(lua_State* L) {
    FUNCTION_TRACE("cEffectRegen_Object");
    // A handle of 0 is refused before the object lookup, as is an argument that was not given.
    if (lua_type(L, 2) != LUA_TSTRING || !lg_Given(L, 3) || lg_Handle(L, 3) == 0) return 0;
    OrvelObject* at = lg_Object(L, 3);
    if (at == nullptr) return 0;
    const Name8 name = lg_Name8(L, 2);
    mob::EffectPlace place;
    // The source object stands in for the map name and coordinates, which keep their defaults.
    // With those gone, the duration is argument 4, the flag 5 and the value 6.
    place.source = at;
    place.record = reinterpret_cast<const uint8_t*>(name.fn_Bytes);
    place.flag = uint8_t(lg_Int(L, 5));
    place.value = uint16_t(lg_Int(L, 6));
    return LuaSpawnEffect(L, place, lg_Int(L, 4), "cEffectRegen_Object");
}

// --- drops and films ---

int cSetItemDropMobID(lua_State* L) {
    FUNCTION_TRACE("cSetItemDropMobID");
    if (lg_Handle(L, 1) == 0xFFFF) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    const char* name = lg_Text(L, 2);
    const uint16_t id = name != nullptr ? g_MobDataBox.mdb_IndexFromName(name) : MobDataBox::kNoMob;
    // A missing or unknown name is not refused: it is passed on as 0xFFFF. The script gets no
    // answer either way.
    mob::ObjectOps::Of(*o).so_mob_SetItemDropMobID(*o, id == MobDataBox::kNoMob ? 0xFFFF : id);
    return 0;
}

// Stops the map's film of that name and closes the doors of its block.
int cDropFilm(lua_State* L) {
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr || lua_type(L, 2) != LUA_TSTRING) return 0;
    // The string is still on the Lua stack, so its pointer stays valid for the length of this
    // call.
    map->fm_DropFilm(lua_tostring(L, 2));
    return 0;
}

// --- removal and death ---

int cVanishReserv(lua_State* L) {
    FUNCTION_TRACE("cVanishReserv");
    OrvelObject* o = lg_LiveObject(L, 1);
    // A null or already dead object is passed over, and the script is not told.
    if (o != nullptr && !so_IsAlreadyDead(o)) mob::ObjectOps::Of(*o).so_ReserveVanish(*o, lg_Int(L, 2));
    return 0;
}

int cNPCVanish(lua_State* L) {
    FUNCTION_TRACE("cNPCVanish");
    if (OrvelObject* o = lg_Object(L, 1)) o->so_RetrateFromMap();
    return 0;
}

int cVanishAll(lua_State* L) {
    FUNCTION_TRACE("cVanishAll");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    // An explicit nil counts as no name and so clears the map. With a name the answer is the
    // number of objects removed; that may be 0, which Lua treats as true, so a script has to
    // compare it.
    if (!lua_isnoneornil(L, 2)) {
        AxialListMobIndexVanish vanish(lg_Name8(L, 2));
        centre->so_AllInMap1(&vanish, false);
        return lg_PushNumber(L, vanish.almiv_Count());
    }
    AxialListMobVanish vanish(-1);
    centre->so_AllInMap1(&vanish, false);
    return lg_Push1(L);
}

int cMobSuicide(lua_State* L) {
    FUNCTION_TRACE("cMobSuicide");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    // The argument count decides here, so an explicit nil is not the map-wide form: it falls
    // through to the number check and answers nothing.
    if (lua_gettop(L) < 2) {
        AxialListMobSuicide suicide;
        centre->so_AllInMap1(&suicide, false);
        // Must follow the walk, which only collects. The monsters die in this step.
        suicide.alms_KillAll();
        return lg_Push1(L);
    }
    if (!lg_IsNumber(L, 2) || lg_Int(L, 2) == -1) return 0;
    OrvelObject* mob = lg_Object(L, 2);
    // Only monsters may be named; a handle of another kind is refused without an answer.
    if (mob == nullptr || mob->so_ObjectType() != ObjectKind::Mob) return 0;
    alms_SelfKill(*mob);
    // The constant 2 tells the single kill from the map-wide form.
    return lg_PushNumber(L, 2);
}

int cKillObject(lua_State* L) {
    FUNCTION_TRACE("cKillObject");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    // The killer is optional: a null is handed on to so_KilledBy. The damage is the object's
    // current hit points, where alms_SelfKill uses the maximum.
    OrvelObject* killer = lg_Object(L, 2);
    // The monster's routine broadcasts its death (9/74) once it is a corpse.
    combat::ObjectOps::Of(*o).so_KilledBy(*o, killer, o->so_GetHP(), 0, 1);
    return 0;
}

int cVanishTimer(lua_State* L) {
    FUNCTION_TRACE("cVanishTimer");
    FieldMap* map = lg_Map(L, 1);
    if (lg_Centre(map) == nullptr) return 0;
    PacketBuilder<64> packet;
    LuaKQTimerWithLife* timer = packet.pp_Layout<LuaKQTimerWithLife>({2, 16});
    timer->one = 1;
    // The length is that of the layout, 5 bytes, not the capacity of the builder.
    LuaSpawnToMap(map, packet, sizeof *timer);
    return lg_Push1(L);
}

int cMapObjectControl(lua_State* L) {
    FUNCTION_TRACE("cMapObjectControl");
    FieldMap* map = lg_Map(L, 1);
    if (lg_Centre(map) == nullptr || lua_type(L, 2) != LUA_TSTRING) return 0;
    PacketBuilder<64> packet;
    LuaMapObjectControl* control = packet.pp_Layout<LuaMapObjectControl>({27, 24});
    const Name8 name = lg_Name8(L, 2);
    // A fixed field of 32 bytes is copied whole, so a name that fills it has no terminator in the
    // packet.
    std::memcpy(control->name, name.fn_Bytes, sizeof control->name);
    // Only the low 8 bits are sent: 256 arrives as 0.
    control->value1 = uint8_t(lg_Int(L, 3));
    control->value2 = uint32_t(lg_Nearest(L, 4));
    LuaSpawnToMap(map, packet, sizeof *control);
    return 0;
}

// --- ground items ---

int cDropItem(lua_State* L) {
    FUNCTION_TRACE("cDropItem");
    // Only arguments 2 and 3 are required. A missing argument 5 reads as false, but the number 0
    // reads as true, as only nil and false are false in Lua.
    if (!lg_Given(L, 2) || !lg_Given(L, 3)) return 0;
    const char* name = lg_Text(L, 1);
    const int answer = GroundItem::cDropItem(name, lg_Handle(L, 2), lg_Int(L, 3), uint32_t(lg_Int(L, 4)),
                                             lua_toboolean(L, 5) != 0);
    // Only a negative answer is a failure; 0 is a valid result and is pushed like any other.
    return answer >= 0 ? lg_PushNumber(L, answer) : 0;
}

} // namespace lua
