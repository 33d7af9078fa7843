// The globals that search a map or the surroundings of an object or point:
// one handle, a truth value, or a list of handles answered as that many
// results. Ranges and distances are squared in 64 bits.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "combat/CombatObjectOps.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "lua/LuaGlobals.h"
#include "mob/MobService.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "world/AxialListVisitors.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"

namespace lua {

using OrvelObjectClass::OrvelObject;

// The enemies of the asking object near a point: at most 200, none in mode
// 0 or 3 or under abnormal state 291 or 499 (the near scan's own tests).
class AxialListEnemyInAray : public AxialListNearScan {
public:
    // The asking object is borrowed for the length of one scan; this class neither copies nor
    // frees it.
    explicit AxialListEnemyInAray(OrvelObject* asker) : asker_(asker) {}
    // The near scan's filter: an object is kept only when the asker counts it as an enemy. Both
    // pointers are tested first because the asker is dereferenced to reach its operations.
    bool alns_ValidObject(OrvelObject* object) override {
        return asker_ != nullptr && object != nullptr &&
               combat::ObjectOps::Of(*asker_).so_mobile_IsEnemy(*asker_, object);
    }

private:
    OrvelObject* asker_;
};

namespace {

// The sign is dropped before the cast, so -3 gives 9. The widest range an int can hold,
// 2147483647, squares to about 4.6e18 and still fits.
uint64_t LuaScanSquare(int64_t v) { return uint64_t(v < 0 ? -v : v) * uint64_t(v < 0 ? -v : v); }

// No root is taken, so the result may only be compared with another square. An object at (13, 24)
// seen from (10, 20) gives 9 + 16 = 25, which lies inside range 6 because 36 is larger.
uint64_t LuaScanDistance(const OrvelObject& o, int64_t x, int64_t y) {
    return LuaScanSquare(o.so_GetLocationX() - x) + LuaScanSquare(o.so_GetLocationY() - y);
}

// A range argument as the scans take it: negative reads as 0.
uint32_t LuaScanRange(lua_State* L, int arg) { return uint32_t(std::max(lg_Int(L, arg), 0)); }

// The selector of cObjectFind and its kin, with its key value.
struct LuaScanSelector {
    // While the kind is None, Keeps refuses every object.
    enum Kind { None, IndexName, ObjectType } kind = None;
    bool hasText = false;
    Name8 text;
    int32_t number = 0;

    // Decides whether an object matches the script's selector and key. A null object is refused
    // here, so callers can pass scan results straight in.
    bool Keeps(OrvelObject* o) const {
        if (o == nullptr) return false;
        switch (kind) {
        case IndexName: {
            if (!hasText) return false;
            Name8 have;
            if (const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(o)) {
                const char* index = mob->so_GetIndexName();
                // strnlen stops at the field's width, so a long index name is cut and never
                // overruns the buffer.
                std::memcpy(have.fn_Bytes, index, strnlen(index, sizeof have.fn_Bytes));
            }
            // The whole field is compared, so case matters and a name that is only the beginning
            // of the other does not match. Names longer than the field are told apart only by the
            // bytes that fit.
            return std::memcmp(have.fn_Bytes, text.fn_Bytes, sizeof have.fn_Bytes) == 0;
        }
        case ObjectType: return o->so_ObjectType() == number;
        default: return false;
        }
    }
};

// Key value at keyArg, selector text at selectorArg; false when the
// selector is no text.
bool LuaScanReadSelector(lua_State* L, int keyArg, int selectorArg, LuaScanSelector* out) {
    // A number is refused here too, although Lua could convert it to text.
    if (lua_type(L, selectorArg) != LUA_TSTRING) return false;
    const Name8 selector = lg_Name8(L, selectorArg);
    // Read before lua_tolstring below, which turns a number on the Lua stack into a string in
    // place.
    out->number = lg_Int(L, keyArg);
    // Only these two types give lua_tolstring something to return; for others it yields null,
    // which must not reach the memcpy.
    out->hasText = lua_type(L, keyArg) == LUA_TSTRING || lua_type(L, keyArg) == LUA_TNUMBER;
    if (out->hasText) {
        size_t n = 0;
        const char* key = lua_tolstring(L, keyArg, &n);
        std::memcpy(out->text.fn_Bytes, key, std::min(n, sizeof out->text.fn_Bytes));
    }
    if (selector == Name8("so_mobile_GetIdxName"))
        out->kind = LuaScanSelector::IndexName;
    else if (selector == Name8("so_ObjectType"))
        out->kind = LuaScanSelector::ObjectType;
    // An unknown selector text also ends here, with the kind still None: the caller then scans as
    // usual and finds nothing.
    return true;
}

// Collects every object within range of the point, the scanning object included.
std::vector<OrvelObject*> LuaScanCollect(OrvelObject& scanner, const LocationRecord& at, uint32_t range) {
    AxialListObjectCollect collect;
    // The true lets the scanning object into its own results, where the other range scans here
    // pass false. cObjectFind can therefore answer with the asking object itself, at distance 0,
    // if it matches the selector.
    scanner.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &at, range, nullptr, &collect, true, kNoObject);
    return collect.aloc_List();
}

// The kept object nearest the point, strictly below range squared (first
// kept wins a tie); 0xFFFF for none.
uint16_t LuaScanNearest(const std::vector<OrvelObject*>& found, const LuaScanSelector& selector, int64_t x, int64_t y,
                        uint32_t range) {
    const uint64_t limit = LuaScanSquare(range);
    // Starting at the limit makes one comparison serve both as range test and as search for the
    // minimum. With range 100 the limit is 10000: an offset of (60, 80) gives exactly 10000 and is
    // out, (60, 79) gives 9841 and is taken. Range 0 can find nothing.
    uint64_t best = limit;
    uint16_t handle = 0xFFFF;
    for (OrvelObject* o : found) {
        if (!selector.Keeps(o)) continue;
        const uint64_t d = LuaScanDistance(*o, x, y);
        if (d < best) best = d, handle = o->so_OwnHandle();
    }
    return handle;
}

// Pushes the handles, or writes the stack text and pushes nothing.
int LuaScanPushList(lua_State* L, const std::vector<OrvelObject*>& list, const char* name) {
    // Lua guarantees a C function only a small number of free slots, so room for the whole list is
    // secured before the first push. The cap keeps the size from turning negative as an int.
    if (!lg_StackRoom(L, int(std::min<size_t>(list.size(), INT32_MAX)), name)) return 0;
    for (OrvelObject* o : list) lua_pushnumber(L, o->so_OwnHandle());
    // Must equal the number of pushes above, since Lua takes that many values from the top as
    // results. An empty list gives the script no result at all.
    return int(list.size());
}

// The block test handed to the path search in cFindAttackBlockLocate. Ground that cannot be looked
// up, for want of a field map or block data, counts as blocked. Negative coordinates are caught
// before the casts, which would turn -1 into 4294967295.
bool LuaScanAttackBlock(const FieldMapBase* map, int32_t x, int32_t y) {
    const auto* field = dynamic_cast<const FieldMap*>(map);
    const MapBlock::MapBlockInformation* blocks = field != nullptr ? field->fm_GetBlockInfo() : nullptr;
    return blocks == nullptr || x < 0 || y < 0 || blocks->mbi_IsAttackBlock(uint32_t(x), uint32_t(y));
}

} // namespace

// Takes an object, a range, a key and a selector, and answers the nearest match around that object
// or no result.
int cObjectFind(lua_State* L) {
    FUNCTION_TRACE("cObjectFind");
    OrvelObject* o = lg_Object(L, 1);
    LuaScanSelector selector;
    if (o == nullptr || !LuaScanReadSelector(L, 3, 4, &selector)) return 0;
    const uint32_t range = LuaScanRange(L, 2);
    // Copied once, so the scan and the distance measuring use the same point.
    const LocationRecord at = *o->so_GetLocation();
    const uint16_t h = LuaScanNearest(LuaScanCollect(*o, at, range), selector, at.x, at.y, range);
    return h != 0xFFFF ? lg_PushNumber(L, h) : 0;
}

int cGetNearestObjByCoord(lua_State* L) {
    FUNCTION_TRACE("cGetNearestObjByCoord");
    // The map's centre object only carries out the scan; the search point comes from arguments 2
    // and 3.
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    LuaScanSelector selector;
    if (centre == nullptr || !LuaScanReadSelector(L, 5, 6, &selector)) return 0;
    const LocationRecord at{lg_Int(L, 2), lg_Int(L, 3)};
    const uint32_t range = LuaScanRange(L, 4);
    const uint16_t h = LuaScanNearest(LuaScanCollect(*centre, at, range), selector, at.x, at.y, range);
    return h != 0xFFFF ? lg_PushNumber(L, h) : 0;
}

int cGetNearObjListByCoord(lua_State* L) {
    FUNCTION_TRACE("cGetNearObjListByCoord");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    LuaScanSelector selector;
    if (centre == nullptr || !LuaScanReadSelector(L, 5, 6, &selector)) return 0;
    const LocationRecord at{lg_Int(L, 2), lg_Int(L, 3)};
    // Each distance is stored beside its object, so the sort does not work it out again for every
    // comparison.
    std::vector<std::pair<uint64_t, OrvelObject*>> kept;
    for (OrvelObject* o : LuaScanCollect(*centre, at, LuaScanRange(L, 4)))
        if (selector.Keeps(o)) kept.push_back({LuaScanDistance(*o, at.x, at.y), o});
    // Only the distances are compared, and the stable sort leaves objects at equal distance in the
    // order the scan met them.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int32_t maximum = lg_Int(L, 7);
    size_t n = kept.size();
    // A maximum of 0 or less means no cap. With five objects kept, 3 returns the three nearest and
    // 0 returns all five.
    if (maximum > 0) n = std::min(n, size_t(maximum));
    std::vector<OrvelObject*> list;
    for (size_t i = 0; i < n; ++i) list.push_back(kept[i].second);
    return LuaScanPushList(L, list, "cGetNearObjListByCoord");
}

int cFindNearPlayer(lua_State* L) {
    FUNCTION_TRACE("cFindNearPlayer");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || !lua_istable(L, 3)) return 0;
    std::vector<int32_t> classes;
    // A nil key starts the table walk; lua_next then replaces the key with the next key and its
    // value.
    lua_pushnil(L);
    while (lua_next(L, 3) != 0) {
        const int32_t c = ToInteger32(lua_tonumber(L, -1));
        // lua_tonumber reads 0 for a value that is no number, so such entries drop out here
        // together with real zeros.
        if (c != 0) classes.push_back(c);
        // Removes the value alone, because lua_next needs the key to continue.
        lua_pop(L, 1);
    }
    // The nearest visited object not in mode 3 whose class line is listed.
    std::vector<OrvelObject*> found;
    AxialListObjectCollect collect;
    o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), LuaScanRange(L, 2), nullptr, &collect, false,
                            kNoObject);
    // This start value also caps the reach, whatever range was asked: a distance of 9999 squares
    // to 99980001 and can win, 10000 squares to 100000000 and cannot.
    uint64_t best = 99999999;
    uint16_t handle = 0xFFFF;
    for (OrvelObject* met : collect.aloc_List()) {
        // The mobile test must come before the character class is read on the next line.
        if (met->so_GetMode() == 3 || CastToMobileObject(met) == nullptr) continue;
        const int32_t base = smo_GetCharClass(*met).cc_GetLineBase();
        if (base == 0 || std::find(classes.begin(), classes.end(), base) == classes.end()) continue;
        const uint64_t d = met->so_DistanceSquare(o);
        // The strict comparison keeps the first of several players at the same distance.
        if (d < best) best = d, handle = met->so_OwnHandle();
    }
    return handle != 0xFFFF ? lg_PushNumber(L, handle) : 0;
}

int cFindNearestMobList(lua_State* L) {
    FUNCTION_TRACE("cFindNearestMobList");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    const char* name = lg_Text(L, 2);
    // kNoMob, used when no name is given, acts as a wildcard in the loop below and lets mobs of
    // every kind through.
    const uint16_t id = name != nullptr ? g_MobDataBox.mdb_IndexFromName(name) : MobDataBox::kNoMob;
    AxialListObjectCollect collect;
    centre->so_AllInMap1(&collect, false);
    std::vector<OrvelObject*> list;
    for (OrvelObject* o : collect.aloc_List())
        if (o->so_ObjectType() == ObjectKind::Mob && (id == MobDataBox::kNoMob || o->so_GetMobID() == id))
            list.push_back(o);
    // The handles go out in the order of the map scan, with no sorting by distance.
    return LuaScanPushList(L, list, "cFindNearestMobList");
}

int cGetPlayerList(lua_State* L) {
    FUNCTION_TRACE("cGetPlayerList");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    AxialListPlayerList players;
    centre->so_AllInMap1(&players, false);
    return LuaScanPushList(L, players.objects, "cGetPlayerList");
}

int cGetAreaObjectList(lua_State* L) {
    FUNCTION_TRACE("cGetAreaObjectList");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    // The name is tested here because it is read again as a fixed-width name for the area visitor.
    if (centre == nullptr || lg_Text(L, 2) == nullptr) return 0;
    AxialListAreaObjectList area(map, lg_Name8(L, 2), uint8_t(lg_Int(L, 3)));
    centre->so_AllInMap1(&area, false);
    return LuaScanPushList(L, area.alaol_GetList(), "cGetAreaObjectList");
}

int cNearObjectList(lua_State* L) {
    FUNCTION_TRACE("cNearObjectList");
    OrvelObject* o = lg_Object(L, 1);
    const uint32_t range = LuaScanRange(L, 2);
    // Narrowed to a byte before the zero test, so 256 becomes 0 and is refused, while 257 is read
    // as 1.
    const uint8_t kind = uint8_t(lg_Int(L, 3));
    // Range 0 is refused here, not read as the sight distance.
    if (o == nullptr || range == 0 || kind == 0) return 0;
    AxialListNearObjectList near(kind);
    o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), range, nullptr, &near, false, kNoObject);
    return LuaScanPushList(L, near.objects, "cNearObjectList");
}

int cGetTargetList(lua_State* L) {
    FUNCTION_TRACE("cGetTargetList");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    const LocationRecord at{lg_Int(L, 2), lg_Int(L, 3)};
    // Enmity is judged from the object in argument 1, while the range is measured from the point
    // in arguments 2 and 3.
    AxialListEnemyInAray enemies(o);
    o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &at, LuaScanRange(L, 4), nullptr, &enemies, false, kNoObject);
    const int n = int(enemies.alns_GetCount());
    // If the stack cannot grow, the script gets no results rather than part of the list.
    if (!lua_checkstack(L, n)) return 0;
    for (int i = 0; i < n; ++i) lua_pushnumber(L, enemies.alns_GetObject(uint32_t(i))->so_OwnHandle());
    return n;
}

int cAggroList(lua_State* L) {
    FUNCTION_TRACE("cAggroList");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    std::vector<uint16_t> handles;
    mob::ObjectOps::Of(*o).so_mob_GetAggroList(*o, handles);
    if (!lua_checkstack(L, int(std::min<size_t>(handles.size(), INT32_MAX)))) return 0;
    for (uint16_t h : handles) lua_pushnumber(L, h);
    return int(handles.size());
}

int cAggroListSize(lua_State* L) {
    FUNCTION_TRACE("cAggroListSize");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    std::vector<uint16_t> handles;
    mob::ObjectOps::Of(*o).so_mob_GetAggroList(*o, handles);
    // An empty list pushes the number 0, so a script can tell it from an unknown object, which
    // gives no result.
    return lg_PushNumber(L, double(handles.size()));
}

// Answers 1 when the object's position lies in the named area and no result otherwise, so the
// script sees nil rather than 0 or false.
int cGetAreaObject(lua_State* L) {
    FUNCTION_TRACE("cGetAreaObject");
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr || lg_Text(L, 2) == nullptr || !lg_Given(L, 3)) return 0;
    OrvelObject* o = lg_Object(L, 3);
    if (o == nullptr) return 0;
    return map->fm_IsInArea(lg_Name8(L, 2), uint32_t(o->so_GetLocationX()), uint32_t(o->so_GetLocationY()))
               ? lg_Push1(L)
               : 0;
}

int cFindAttackBlockLocate(lua_State* L) {
    FUNCTION_TRACE("cFindAttackBlockLocate");
    OrvelObject* o = lg_Object(L, 1);
    auto* mobile = CastToMobileObject(o);
    bool clear = false;
    if (mobile != nullptr && !o->so_IsDead()) {
        const LocationRecord to{lg_Int(L, 2), lg_Int(L, 3)};
        LocationRecord reach{};
        // Finding a place is not enough: the place reached must be the target itself, so a path
        // that stops short counts as not clear.
        clear = mobile->so_FindBlockLocate(to, 10000, &reach, &LuaScanAttackBlock) && reach.x == to.x &&
                reach.y == to.y;
    }
    // A boolean is pushed on every path; an object that is dead or not mobile gives false, not an
    // absent result.
    lua_pushboolean(L, clear);
    return 1;
}

} // namespace lua
