// The globals that ask about one object, one map or one table entry. None
// changes game state but cObjectHP, whose maximum of a player is recomputed
// first (and the hit points lowered to it). A missing object gives each its
// own answer: nothing, 1, "", true, false or 99999999.
#include <lua5.2/lua.hpp>

#include <cmath>
#include <cstring>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "combat/SkillDataBox.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatValues.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "item/EquipEnumChanger.h"
#include "item/ItemService.h"
#include "lua/LuaGlobals.h"
#include "mob/PetSystem.h"
#include "lua/LuaScriptScenario.h"
#include "mob/MobHatchery.h"
#include "mob/MobScriptHooks.h"
#include "mob/MobSpawn.h"
#include "mob/MobTargetSelector.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "world/AxialListVisitors.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"
#include "world/OrvelServant.h"
#include "world/ScanVisitors.h"

namespace lua {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelObject;

namespace {

// What cDistanceSquar pushes when it has no pair of objects to measure. It is one less than 10000
// squared, so a script that compares squared distances reads it as just under 10000 units away.
constexpr double kLuaQueryNoDistance = 99999999;
constexpr uint32_t kLuaQueryOtherMap = 999999999;

// Pushes a first and b second, so a script receives them in that order, and returns the result
// count that a binding has to hand back to Lua. A 32-bit integer passes through a double without
// loss.
int LuaQueryPush2(lua_State* L, double a, double b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}

// Pushes a fixed-width text field that need not be terminated: strnlen stops at the first zero
// byte or at width, whichever comes first. Lua copies the bytes, so the field may change or go
// away afterwards.
int LuaQueryPushText(lua_State* L, const char* text, size_t width) {
    lua_pushlstring(L, text, strnlen(text, width));
    return 1;
}

// The movement-blocking bits (0 and 1) of the parameter totals.
bool LuaQueryMoveBlocked(const OrvelObject* o) { return (CombatValues::cv_Container(o).AbsActionBlock & 0x03) != 0; }

// An abnormal state named by the argument: its index, or 0xFFFF.
uint16_t LuaQueryAbstateOf(lua_State* L, int arg) {
    const char* name = lg_Text(L, arg);
    // A missing name and the value the callers test for are folded into one: both cGetAbstate and
    // cAbstateRestTime only have to compare the index with 0xFFFF.
    return name != nullptr ? AbnormalStateDictionary::AbState::as_IndexFromName(name) : 0xFFFF;
}

} // namespace

// --- existence, death and kind ---

int cPlayerExist(lua_State* L) {
    FUNCTION_TRACE("cPlayerExist");
    // No kind is compared here, so the handle of a monster that lg_LiveObject accepts answers 1 as
    // well. Returning 0 results reads as nil in the script.
    return lg_LiveObject(L, 1) != nullptr ? lg_Push1(L) : 0;
}

// The absent argument is turned away first, because lg_LiveObject returning null is what counts as
// dead here. Without that test a call with no handle would answer 1. A handle that no longer leads
// to an object does answer 1.
int cIsObjectDead(lua_State* L) {
    FUNCTION_TRACE("cIsObjectDead");
    if (!lg_Given(L, 1)) return 0;
    return lg_LiveObject(L, 1) == nullptr ? lg_Push1(L) : 0;
}

int cIsObjectAlreadyDead(lua_State* L) {
    FUNCTION_TRACE("cIsObjectAlreadyDead");
    // Pushes a boolean in every case. so_IsAlreadyDead takes null as dead, so an unknown handle
    // gives true.
    lua_pushboolean(L, so_IsAlreadyDead(lg_Object(L, 1)));
    return 1;
}

int cGetObjectMode(lua_State* L) {
    // The position in this table is the mode number, so the order must not change: mode 0 is
    // "linking", 3 is "corpse", 7 is "logoutwait". cGetWhoKillMe and cGetMaster compare the same
    // numbers directly.
    static constexpr const char* kModes[] = {"linking", "normal", "fight",  "corpse",
                                             "house",   "booth",  "riding", "logoutwait"};
    if (!lg_IsNumber(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    // The upper bound keeps the index inside the eight names. A mode of 8 or more gives nothing
    // instead of reading past the table.
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_GetMode() > 7) return 0;
    lua_pushstring(L, kModes[o->so_GetMode()]);
    return 1;
}

int cObjectType(lua_State* L) {
    FUNCTION_TRACE("cObjectType");
    OrvelObject* o = lg_Object(L, 1);
    return o != nullptr ? lg_PushNumber(L, o->so_ObjectType()) : 0;
}

// --- identity ---

int cGetCharNo(lua_State* L) {
    FUNCTION_TRACE("cGetCharNo");
    OrvelObject* o = lg_Object(L, 1);
    // A dead player gives nothing here, although the object still exists. The death test comes
    // before the kind test, but either one alone is enough to refuse.
    if (o == nullptr || o->so_IsDead() || o->so_ObjectType() != ObjectKind::Player) return 0;
    return lg_PushNumber(L, o->so_GetRegistNumber());
}

// Asks the player service for any living object, without a test of its kind, unlike cGetCharNo.
int cGetAdminLevel(lua_State* L) {
    FUNCTION_TRACE("cGetAdminLevel");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_IsDead()) return 0;
    return lg_PushNumber(L, player::ObjectOps::Of(*o).sp_GetAdminLevel(*o));
}

int cGetPlayerName(lua_State* L) {
    FUNCTION_TRACE("cGetPlayerName");
    OrvelObject* o = lg_LiveObject(L, 1);
    // The result is a string on every path, so a script can join it to other text without testing
    // for nil first.
    if (o == nullptr) {
        lua_pushstring(L, "");
        return 1;
    }
    if (o->so_ObjectType() != ObjectKind::Player) {
        // A monster-like kind's name is its row's display name.
        const OrvelMob* mob = CastToOrvelMob(o);
        // The row may be missing for an object that is no mob, or lack its info part. In both
        // cases the code falls through to the object's own name at the end.
        const MobDataBox::MobEntry* e = mob != nullptr ? mob->sm_GetMobData() : nullptr;
        if (e != nullptr && e->info != nullptr) {
            const char* name = reinterpret_cast<const char*>(e->info->raw) + MobInfoColumn::kDisplayName;
            // The smaller of the column's width and the size of Name5 bounds the read, so the name
            // neither runs into the next column nor grows longer than a player's name may be.
            return LuaQueryPushText(L, name, std::min<size_t>(MobInfoColumn::kDisplayNameWidth, sizeof(Name5)));
        }
    }
    return LuaQueryPushText(L, o->so_GetName().fn_Bytes, sizeof(Name5));
}

int cGetMobID(lua_State* L) {
    FUNCTION_TRACE("cGetMobID");
    OrvelObject* o = lg_Object(L, 1);
    // 0xFFFF stands for an object without a mob row and gives nothing. An ID of 0 is a real answer
    // and is pushed.
    return o != nullptr && o->so_GetMobID() != 0xFFFF ? lg_PushNumber(L, o->so_GetMobID()) : 0;
}

// A servant is asked through its master, so a script sees the owner's level for it. A servant
// without a master falls back to its own level.
int cGetLevel(lua_State* L) {
    FUNCTION_TRACE("cGetLevel");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    OrvelObject* asked = o;
    if (auto* servant = CastToServant(o))
        if (OrvelObject* master = servant->smo_GetMaster()) asked = master;
    uint32_t level = mob::LevelOf(*asked);
    // Only a player's level is held to 1 to 150: 0 becomes 1 and 151 becomes 150. The final test
    // for 0 can therefore turn away only other kinds, for which 0 means there is no level to
    // report.
    if (asked->so_ObjectType() == ObjectKind::Player) level = std::clamp<uint32_t>(level, 1, 150);
    return level != 0 ? lg_PushNumber(L, level) : 0;
}

int cGetBaseClass(lua_State* L) {
    FUNCTION_TRACE("cGetBaseClass");
    OrvelObject* o = lg_Object(L, 1);
    // The class is asked only of mobile objects, so a null or an immobile object has to be sorted
    // out before smo_GetCharClass is called.
    if (o == nullptr || CastToMobileObject(o) == nullptr) return 0;
    return lg_PushNumber(L, smo_GetCharClass(*o).cc_GetLineBase());
}

// --- life, speeds, place ---

int cObjectHP(lua_State* L) {
    FUNCTION_TRACE("cObjectHP");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    // Before the maximum: a player's maximum may lower it.
    const int32_t hp = o->so_GetHP();
    // The maximum is raised to at least 1, so a script that divides the first result by the second
    // never divides by zero. The hit points sit in a local because C++ leaves open which argument
    // is evaluated first, and the maximum must not be asked before them.
    return LuaQueryPush2(L, uint32_t(hp), std::max<uint32_t>(o->so_GetMaxHP(), 1));
}

int cGetWalkSpeed(lua_State* L) {
    FUNCTION_TRACE("cGetWalkSpeed");
    OrvelObject* o = lg_Object(L, 1);
    return o != nullptr ? lg_PushNumber(L, o->so_GetWalkSpeed()) : 0;
}

int cGetRunSpeed(lua_State* L) {
    FUNCTION_TRACE("cGetRunSpeed");
    OrvelObject* o = lg_Object(L, 1);
    return o != nullptr ? lg_PushNumber(L, o->so_GetRunSpeed()) : 0;
}

int cObjectLocate(lua_State* L) {
    FUNCTION_TRACE("cObjectLocate");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    return LuaQueryPush2(L, uint32_t(o->so_GetLocationX()), uint32_t(o->so_GetLocationY()));
}

int cObjectLocateDirection(lua_State* L) {
    FUNCTION_TRACE("cObjectLocateDirection");
    OrvelObject* o = lg_Object(L, 1);
    // Valid facings are 0 to 179. Anything else gives no results at all, not even the position, so
    // the script gets three values or none.
    if (o == nullptr || o->so_GetFacing() >= 180) return 0;
    LuaQueryPush2(L, uint32_t(o->so_GetLocationX()), uint32_t(o->so_GetLocationY()));
    // A facing counts steps of two degrees: 45 is pushed as 90, and 179 as 358.
    lua_pushnumber(L, o->so_GetFacing() * 2);
    return 3;
}

// Gives the facing in degrees with the same doubling as cObjectLocateDirection, but without its
// range test.
int cGetDirect(lua_State* L) {
    FUNCTION_TRACE("cGetDirect");
    OrvelObject* o = lg_Object(L, 1);
    return o != nullptr ? lg_PushNumber(L, o->so_GetFacing() * 2) : 0;
}

int cGetAroundCoord(lua_State* L) {
    FUNCTION_TRACE("cGetAroundCoord");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    // Modulo 360 on the sign of the angle, then wrapped into the 180 facings.
    int32_t angle = lg_Int(L, 2) % 360;
    // The remainder in C++ takes the sign of the dividend: -450 leaves -90, which becomes 270 here
    // and facing 135 below. Without this step a negative index would go into the table.
    if (angle < 0) angle += 360;
    DirectDistancePoint p{o->so_GetLocationX(), o->so_GetLocationY()};
    // Halving drops an odd degree, so 91 and 90 both use facing 45. The index stays within 0 to
    // 179. The point p goes in as the object's place and comes out moved by the third argument.
    g_DirectDistanceTable.ddt_Advance(angle / 2, lg_Int(L, 3), p);
    return LuaQueryPush2(L, p.x, p.y);
}

int cDistanceSquar(lua_State* L) {
    FUNCTION_TRACE("cDistanceSquar");
    // The third argument decides between the two forms: a number means x1, y1, x2, y2, anything
    // else means two handles. The numbers 0, 0, 3, 4 give 25. Lua also takes a string that reads
    // as a number for one.
    if (lua_isnumber(L, 3)) {
        // The Lua numbers as they are, never truncated.
        const double dx = lua_tonumber(L, 1) - lua_tonumber(L, 3);
        const double dy = lua_tonumber(L, 2) - lua_tonumber(L, 4);
        return lg_PushNumber(L, dx * dx + dy * dy);
    }
    // The result is a square with no root taken, so a script compares it with the square of its
    // radius: 90000 for 300 units. If either handle is absent or leads nowhere, control drops to
    // the far-away value below.
    if (lg_Given(L, 1) && lg_Given(L, 2)) {
        OrvelObject* a = lg_Object(L, 1);
        OrvelObject* b = lg_Object(L, 2);
        if (a != nullptr && b != nullptr) return lg_PushNumber(L, a->so_DistanceSquare(b));
    }
    return lg_PushNumber(L, kLuaQueryNoDistance);
}

int cGetCurMapIndex(lua_State* L) {
    FUNCTION_TRACE("cGetCurMapIndex");
    OrvelObject* o = lg_Object(L, 1);
    const FieldMapBase* map = o != nullptr ? o->so_GetFieldMap() : nullptr;
    // A map with an empty name is treated like no map, so a script never receives "" as a map
    // index.
    if (map == nullptr || map->fm_Name.fn_IsEmpty()) return 0;
    return LuaQueryPushText(L, map->fm_Name.fn_Bytes, sizeof(Name3));
}

int cIsInMap(lua_State* L) {
    FUNCTION_TRACE("cIsInMap");
    OrvelObject* o = lg_Object(L, 1);
    FieldMap* map = lg_Map(L, 2);
    // The null test on the map matters for more than the call: an object that stands on no map
    // would otherwise equal a map that was not found, and the answer would be 1.
    return o != nullptr && map != nullptr && o->so_GetFieldMap() == map ? lg_Push1(L) : 0;
}

int cIsInArea(lua_State* L) {
    FUNCTION_TRACE("cIsInArea");
    OrvelObject* o = lg_Object(L, 1);
    FieldMap* map = lg_Map(L, 2);
    const char* area = lg_Text(L, 3);
    bool inside = false;
    // The text is tested for null before lg_Name8 reads the same argument. Whatever is missing,
    // the script still gets a boolean, false.
    if (o != nullptr && map != nullptr && area != nullptr)
        inside = map->fm_IsInArea(lg_Name8(L, 3), uint32_t(o->so_GetLocationX()), uint32_t(o->so_GetLocationY()));
    lua_pushboolean(L, inside);
    return 1;
}

// --- movement and states ---

int cGetMoveState(lua_State* L) {
    FUNCTION_TRACE("cGetMoveState");
    OrvelMobileObject* o = CastToMobileObject(lg_Object(L, 1));
    if (o == nullptr) return 0;
    const uint32_t state = o->smo_IsMovingWatched() ? 1 : 0;
    const uint32_t tick = o->smo_MoveWatchTick();
    // A tick of 0 means that no movement has been noted yet. It has to be refused before the
    // subtraction, which would otherwise report the whole running time of the server.
    if (tick == 0) return 0;
    // Ticks are tenths of a second and the division is whole: 57 ticks since the watched change
    // give 5. The first result is 1 for moving and 0 for standing.
    return LuaQueryPush2(L, state, (ServerTick::Now() - tick) / 10);
}

int cIsMovable(lua_State* L) {
    FUNCTION_TRACE("cIsMovable");
    // An absent argument and an unknown object differ here: the first gives nothing, the second
    // counts as movable and gives 1. The null test below also keeps LuaQueryMoveBlocked from
    // dereferencing null.
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    return o == nullptr || !LuaQueryMoveBlocked(o) ? lg_Push1(L) : 0;
}

// Takes the opposite view of cIsMovable on bad input: without a number or without an object the
// answer is 1, that is, blocked. A script that asks before acting then holds back.
int cIsNoAttacOrNoMove(lua_State* L) {
    FUNCTION_TRACE("cIsNoAttacOrNoMove");
    if (!lg_IsNumber(L, 1)) return lg_Push1(L);
    OrvelObject* o = lg_Object(L, 1);
    return o == nullptr || CombatValues::cv_Container(o).c_IsActionBlocked() ? lg_Push1(L) : 0;
}

int cGetAbstate(lua_State* L) {
    FUNCTION_TRACE("cGetAbstate");
    OrvelMobileObject* o = CastToMobileObject(lg_Object(L, 1));
    const uint16_t index = LuaQueryAbstateOf(L, 2);
    if (o == nullptr || index == 0xFFFF) return 0;
    const uint8_t strength = o->smo_AbstateStrength(index);
    const uint32_t rest = o->smo_AbstateRestSeconds(index);
    // Both values have to be present. A state with a strength but no time left counts as over, so
    // the script never sees a zero in either result.
    if (strength == 0 || rest == 0) return 0;
    return LuaQueryPush2(L, strength, rest);
}

// Looks at the remaining time alone, while cGetAbstate also demands a strength. A rest of 0 gives
// nothing, so the pushed number is at least 1.
int cAbstateRestTime(lua_State* L) {
    FUNCTION_TRACE("cAbstateRestTime");
    OrvelMobileObject* o = CastToMobileObject(lg_Object(L, 1));
    const uint16_t index = LuaQueryAbstateOf(L, 2);
    if (o == nullptr || index == 0xFFFF) return 0;
    const uint32_t rest = o->smo_AbstateRestSeconds(index);
    return rest != 0 ? lg_PushNumber(L, rest) : 0;
}

int cGetWhoKillMe(lua_State* L) {
    FUNCTION_TRACE("cGetWhoKillMe");
    OrvelObject* o = lg_Object(L, 1);
    // Mode 3 is "corpse" in the table of cGetObjectMode, so the killer can be asked only while the
    // victim lies there.
    if (o == nullptr || o->so_GetMode() != 3) return 0;
    const uint16_t killer = CombatObjectState::Of(*o).killer;
    // The stored handle may have outlived its object. Looking it up first means the script
    // receives only a handle that leads to something at this moment.
    return killer != 0xFFFF && g_OrvelObjectManager.som_GetObject(killer) != nullptr ? lg_PushNumber(L, killer) : 0;
}

int cGetMaster(lua_State* L) {
    FUNCTION_TRACE("cGetMaster");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    OrvelObject* master = nullptr;
    if (auto* servant = CastToServant(o)) {
        master = servant->smo_GetMaster();
        const uint8_t mode = master != nullptr ? master->so_GetMode() : 0;
        // Of the modes only 1, 2 and 4 pass, which cGetObjectMode calls "normal", "fight" and
        // "house". A master who is riding or keeping a booth gives nothing, as does one on another
        // map. The null test must stay first, since the later terms use the pointer.
        if (master == nullptr || master->so_IsDead() || (mode != 1 && mode != 2 && mode != 4) ||
            master->so_GetFieldMap() != o->so_GetFieldMap())
            master = nullptr;
    } else if (o->so_ObjectType() == ObjectKind::Pet) {
        // A pet's master is its owner while he stands with it (never the
        // mobile master slot, which pets leave empty).
        if (auto* pet = dynamic_cast<OrvelObjectClass::OrvelPet*>(o)) master = pets::spt_GetMaster(*pet);
    }
    return master != nullptr ? lg_PushNumber(L, master->so_OwnHandle()) : 0;
}

// --- searches by name ---

int cGetQuestHero_NPC(lua_State* L) {
    FUNCTION_TRACE("cGetQuestHero_NPC");
    if (!lg_Given(L, 2)) return 0;
    OrvelObject* o = lg_Object(L, 2);
    if (o == nullptr) return 0;
    uint16_t handle = 0xFFFF, party = 0xFFFF;
    AxialQuesterFind find(lg_Int(L, 1), &handle, &party);
    // A negative range is raised to 0 before it becomes unsigned. Otherwise -1 would turn into
    // 4294967295 and cover everything.
    const uint32_t range = uint32_t(std::max(lg_Int(L, 3), 0));
    // The visitor writes its find into handle and party through the pointers given above, so both
    // must outlive the scan. Each scan takes a fresh serial number. A handle still at 0xFFFF means
    // nobody was found.
    if (o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), range, nullptr, &find, false, kNoObject) ||
        handle == 0xFFFF)
        return 0;
    // A hero without a party is reported with -1 as the second result, because 0xFFFF would look
    // like an ordinary party number to a script.
    return LuaQueryPush2(L, handle, party == 0xFFFF ? -1 : party);
}

int cGetQuestHero_ItemUse(lua_State* L) {
    FUNCTION_TRACE("cGetQuestHero_ItemUse");
    (void)L;
    return 0;
}

int cGetItemLot(lua_State* L) {
    FUNCTION_TRACE("cGetItemLot");
    OrvelObject* o = lg_Object(L, 1);
    const char* name = lg_Text(L, 2);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || name == nullptr) return 0;
    item::ObjectOps& items = item::ObjectOps::Of(*o);
    // While the inventory is busy the script gets nothing, which is not the same as 0. It has to
    // treat nil as "ask again", not as "has none".
    if (items.icl_IsBusy(*o) != 0) return 0;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    // An unknown item name leaves this at 0 and still answers. The two boxes are added in 64 bits,
    // so their sum cannot wrap. The second result is a constant 0.
    int64_t lot = 0;
    if (id != ItemDataBox::kNoItem)
        lot = int64_t(items.ib_GetItemLot(*o, item::ObjectOps::Inventory, id)) +
              items.ib_GetItemLot(*o, item::ObjectOps::Second, id);
    return LuaQueryPush2(L, double(lot), 0);
}

int cGetNPCHandle(lua_State* L) {
    FUNCTION_TRACE("cGetNPCHandle");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = map != nullptr ? map->fm_GetCenterObject() : nullptr;
    if (centre == nullptr || lg_Text(L, 2) == nullptr) return 0;
    uint16_t handle = 0xFFFF;
    AxialListNPCSearch search(lg_Name8(L, 2), &handle);
    // The search walks the map from its centre object and reports through the handle variable,
    // which keeps 0xFFFF if no name matched.
    centre->so_AllInMap1(&search, false);
    return handle != 0xFFFF ? lg_PushNumber(L, handle) : 0;
}

int cObjectCount(lua_State* L) {
    FUNCTION_TRACE("cObjectCount");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = map != nullptr ? map->fm_GetCenterObject() : nullptr;
    // A missing map counts as 0 objects and not as nil, so a script can compare the result with a
    // number at once.
    if (centre == nullptr) return lg_PushNumber(L, 0);
    // The kind is cut to one byte: 257 would be read as 1. The same value steers the scan and the
    // monster test below.
    const uint8_t kind = uint8_t(lg_Int(L, 2));
    AxialListNearScanObjectType scan(kind, 0);
    centre->so_AllInMap1(&scan, false);
    uint32_t count = 0;
    for (uint32_t i = 0; i < scan.alns_GetCount(); ++i) {
        OrvelObject* met = scan.alns_GetObject(i);
        // Corpses stay out of the count. An object that is not mobile passes, since
        // so_IsAlreadyDead calls only mobile ones and null dead.
        if (so_IsAlreadyDead(met)) continue;
        if (kind == ObjectKind::Mob) {
            // A monster whose row says it is not counted (byte 82 is 1).
            const OrvelMob* mob = CastToOrvelMob(met);
            const MobDataBox::MobEntry* e = mob != nullptr ? mob->sm_GetMobData() : nullptr;
            if (e != nullptr && e->info != nullptr && e->info->raw[82] == 1) continue;
        }
        ++count;
    }
    return lg_PushNumber(L, count);
}

int cGetMapName(lua_State* L) {
    FUNCTION_TRACE("cGetMapName");
    const char* key = lg_Text(L, 1);
    if (key == nullptr) return 0;
    const int32_t id = g_MapDataBox.mdb_IDFromName(Name3(key));
    const MapInfo* info = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    if (info == nullptr) return 0;
    // The text wanted here starts directly behind the column at kName and ends where the
    // kViewDistance column begins. The difference of the two offsets is therefore its greatest
    // width.
    const size_t at = MapInfoField::kName + MapInfoField::kNameWidth;
    return LuaQueryPushText(L, reinterpret_cast<const char*>(info->raw) + at, MapInfoWorldField::kViewDistance - at);
}

int cGetItemIndex(lua_State* L) {
    FUNCTION_TRACE("cGetItemIndex");
    const int32_t id = lg_Int(L, 1);
    // IDs from 0 to 65534 are looked up. A negative number is refused before the cast could make
    // it a huge index.
    const char* name = id >= 0 && id < 0xFFFF ? g_ItemDataBox.idb_GetIndexName(uint32_t(id)) : nullptr;
    if (name == nullptr) return 0;
    const size_t n = strnlen(name, 32);
    // A length of 32 means that no zero byte was met within the 32 bytes read, so only names of 1
    // to 31 characters are accepted.
    if (n < 1 || n > 31) return 0;
    lua_pushlstring(L, name, n);
    return 1;
}

int cMobIDFind(lua_State* L) {
    FUNCTION_TRACE("cMobIDFind");
    const char* name = lg_Text(L, 1);
    if (name == nullptr) return 0;
    // An unknown name is not filtered out: the script gets whatever the lookup answers, the same
    // value that QuestMobOf hands to its callers for comparison with kNoMob.
    return lg_PushNumber(L, g_MobDataBox.mdb_IndexFromName(name));
}

int cGetCoord_Circle(lua_State* L) {
    // All three numbers are required, since a missing one would otherwise shape the circle. The
    // point is drawn at random, so equal arguments may give different places.
    if (!lg_IsNumber(L, 1) || !lg_IsNumber(L, 2) || !lg_IsNumber(L, 3)) return 0;
    MobRegenClass::RegenCircle circle;
    circle.rc_Set(lg_Int(L, 1), lg_Int(L, 2), lg_Int(L, 3));
    int32_t x = 0, y = 0;
    circle.rc_RandomPoint(&x, &y);
    return LuaQueryPush2(L, uint32_t(x), uint32_t(y));
}

// 1 when the equipment slot the item is worn in (the first its equip type
// allows) holds exactly that item; 0 for every kind but the player.
int cIsEquipItem(lua_State* L) {
    FUNCTION_TRACE("cIsEquipItem");
    OrvelObject* o = lg_Object(L, 1);
    const char* name = lg_Text(L, 2);
    if (o == nullptr || name == nullptr) return 0;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    if (id == ItemDataBox::kNoItem || g_ItemDataBox[id] == nullptr) return 0;
    // From here on the answer is a number: a known item on a monster gives 0, while an unknown
    // item above gives nothing.
    if (o->so_ObjectType() != ObjectKind::Player) return lg_PushNumber(L, 0);
    // The walk starts before the first slot; eec_Next moves it on and the loop stops at the first
    // slot the item may go into. An item that fits nowhere runs the walk to its end, which is why
    // the slot's range is tested again below.
    int slot = -1;
    while (EquipEnumChanger::eec_Next(slot))
        if (EquipEnumChanger::eec_IsEquipLocation(id, slot)) break;
    const bool worn = slot >= 1 && slot < EquipEnumChanger::kSlots &&
                      item::ObjectOps::Of(*o).so_EquipItemID(*o, slot) == id;
    return lg_PushNumber(L, worn ? 1 : 0);
}

// A monster's current skill: its index name and the server time (seconds)
// until which it is held back.
int cGetCurrentSkillInfo(lua_State* L) {
    OrvelObject* o = lg_Object(L, 1);
    OrvelMob* mob = o != nullptr && o->so_ObjectType() == ObjectKind::Mob ? CastToOrvelMob(o) : nullptr;
    if (mob == nullptr) return 0;
    const int32_t i = mob->sm_GetSkillIndex();
    const MobDataBox::MobEntry* e = mob->sm_GetMobData();
    // The index must lie inside the weapon list of the monster's row. The sign is tested first,
    // because the cast would turn -1 into 4294967295.
    if (i < 0 || e == nullptr || uint32_t(i) >= e->weaponCount) return 0;
    const uint16_t skill = uint16_t(e->weapons[i].skillIndex);
    // Skill 0 and 0xFFFF both mean that this weapon entry has no skill, so no lookup is made for
    // them.
    const SkillDataIndex* row = skill == 0 || skill == 0xFFFF ? nullptr : g_SkillDataBox.sdb_FindSkill(skill);
    if (row == nullptr) return 0;
    // Room for both results is secured before the first push, so the script gets the pair or
    // nothing.
    if (!lg_StackRoom(L, 2, "cGetCurrentSkillInfo")) return 0;
    const char* name = row->sdi_InxName();
    lua_pushlstring(L, name, strnlen(name, 32));
    // Divided as a double, so the tenth survives: tick 1234 gives 123.4, where the whole division
    // in cGetMoveState would give 123.
    lua_pushnumber(L, double(mob->sm_GetSkillReadyTick(i)) / 10.0);
    return 2;
}

// --- the shared tests ---

bool so_IsAlreadyDead(OrvelObject* o) {
    // Null counts as dead, so cObjectCount skips it and a stale handle answers true. An object
    // that is not mobile is never dead. For the rest either sign is enough: the dead flag, or hit
    // points at 0 while the flag is not yet set.
    if (o == nullptr) return true;
    const OrvelMobileObject* m = CastToMobileObject(o);
    if (m == nullptr) return false;
    return m->smo_GetDeadFlag() != 0 || o->so_GetHP() == 0;
}

} // namespace lua
