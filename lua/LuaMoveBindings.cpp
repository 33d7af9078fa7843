// The globals through which scripts move objects: walks and runs the server
// starts (shown with 8/24 or 8/26 and kept as the last movement packet),
// stops, turns, teleports, links to other maps, fixed speeds, a player's
// dimension, and three movement questions.
#include <lua5.2/lua.hpp>

#include <cmath>
#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "lua/LuaGlobals.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListVisitors.h"
#include "combat/CombatValues.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MapLinkRecord.h"
#include "world/MovePackets.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/ObjectPackets.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/PacketBuild.h"
#include "world/ServerMove.h"
#include "world/ZoneFields.h"

namespace lua {

using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelObject;

namespace {

// Second number of the shown move's command, after 8; LuaMoveStart sends the run one for kind 2
// and the walk one for other kinds.
constexpr uint16_t kLuaMoveWalk = 24, kLuaMoveRun = 26;

// speed x rate / 1000 without overflow, held at 65535.
uint16_t LuaMoveScaled(uint32_t speed, uint32_t rate) {
    // The product is taken in 64 bits: 100000 x 50000 is already past 32. Speed 300 at rate 1500
    // gives 450; 40000 at rate 2000 gives 80000, which is held at 65535 instead of wrapping to
    // 14464.
    const uint64_t v = uint64_t(speed) * rate / 1000;
    return uint16_t(std::min<uint64_t>(v, 0xFFFF));
}

// The optional per-mille rate: only a number counts, else 1000.
uint32_t LuaMoveRate(lua_State* L, int arg) {
    // The default of 1000 leaves the speed unchanged. A given 0 is kept as 0 and not replaced by
    // the default.
    if (!lg_IsNumber(L, arg)) return 1000;
    return uint32_t(lg_Int(L, arg));
}

// Starts the move (the object turns to the destination) and shows it to the
// players in sight, not the mover; the body is kept for players who come
// into view later.
void LuaMoveStart(OrvelMobileObject& o, const LocationRecord& to, uint16_t speed, int kind) {
    // Copied before the move starts, because the packet must show the point the object set out
    // from, whatever the start does to its location.
    const LocationRecord from = *o.so_GetLocation();
    o.so_MoveStartFacing(&to, speed, kind, false);
    PacketBuilder<64> packet;
    ActMoveShown* m = packet.pp_Layout<ActMoveShown>({8, kind == 2 ? kLuaMoveRun : kLuaMoveWalk});
    m->handle = uint16_t(o.so_GetHandle());
    m->from = ToPacketPoint(from);
    m->to = ToPacketPoint(to);
    m->speed = speed;
    m->flags = 0;
    // The stored body begins at the handle, past the command, which is passed separately and cut
    // to its low ten bits. The packet must be filled in completely before this, as the bytes are
    // taken from it.
    o.smo_StoreLastMovePacket(m->command & 0x3FF, reinterpret_cast<const uint8_t*>(&m->handle), m->flags);
    ObjectBroadcast_InView(o, packet, sizeof *m, false);
}

// The test cRunToUntilBlock hands to the path search. Whatever cannot be looked up counts as
// blocked: a map that is no FieldMap, one without block information, or a negative coordinate. The
// sign is tested before the cast, since -1 would turn into 4294967295.
bool LuaMoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const auto* field = dynamic_cast<const FieldMap*>(map);
    const MapBlock::MapBlockInformation* blocks = field != nullptr ? field->fm_GetBlockInfo() : nullptr;
    return blocks == nullptr || x < 0 || y < 0 || blocks->mbi_IsMoveBlock(uint32_t(x), uint32_t(y));
}

// The link record of cLinkTo: every byte these globals do not set is zero.
bool LuaMoveLinkRecord(lua_State* L, int mapArg, MapLinkRecord* link) {
    // Asks for a real string, because lua_tolstring would accept a number too and convert it in
    // place on the stack.
    if (lua_type(L, mapArg) != LUA_TSTRING) return false;
    size_t n = 0;
    const char* text = lua_tolstring(L, mapArg, &n);
    // One byte more than is ever copied, so the name stays terminated; a longer text is cut to 12
    // bytes.
    char client[13] = {};
    std::memcpy(client, text, std::min<size_t>(n, 12));
    // The script gives the client's map name. The field list row found by it holds the map's own
    // name, and the link needs both.
    const uint8_t* row = ZoneFields().fc_FindMapIDClient(client);
    if (row == nullptr) return false;
    Name3 map;
    std::memcpy(map.fn_Bytes, row + FieldListRow::kName, 12);
    // The row's map must also be known to the map data. The link is written only after this last
    // check, so a false return leaves it untouched.
    if (g_MapDataBox.mdb_IDFromName(map) < 0) return false;
    std::memset(link->bytes, 0, sizeof link->bytes);
    link->mlr_SetClientMap(Name3(client));
    link->mlr_SetMap(map);
    link->mlr_SetPoint(lg_Int(L, mapArg + 1), lg_Int(L, mapArg + 2));
    return true;
}

} // namespace

// Arguments are the object, x, y and the optional rate. A result of 1 means that the run was
// started, not that the object has arrived.
int cRunTo(lua_State* L) {
    FUNCTION_TRACE("cRunTo");
    OrvelMobileObject* o = CastToMobileObject(lg_Object(L, 1));
    if (o == nullptr) return 0;
    const LocationRecord to{lg_Int(L, 2), lg_Int(L, 3)};
    LuaMoveStart(*o, to, LuaMoveScaled(o->so_GetRunSpeed(), LuaMoveRate(L, 4)), 2);
    return lg_Push1(L);
}

// Unlike cRunTo it answers with a boolean in both cases, so a script gets false, not an empty
// result, for a dead object or one that cannot move.
int cWalkTo(lua_State* L) {
    FUNCTION_TRACE("cWalkTo");
    OrvelObject* object = lg_Object(L, 1);
    OrvelMobileObject* o = CastToMobileObject(object);
    if (o == nullptr || object->so_IsDead()) {
        lua_pushboolean(L, false);
        return 1;
    }
    const LocationRecord to{lg_Int(L, 2), lg_Int(L, 3)};
    LuaMoveStart(*o, to, LuaMoveScaled(o->so_GetWalkSpeed(), LuaMoveRate(L, 4)), 1);
    lua_pushboolean(L, true);
    return 1;
}

int cRunToUntilBlock(lua_State* L) {
    FUNCTION_TRACE("cRunToUntilBlock");
    OrvelMobileObject* o = CastToMobileObject(lg_LiveObject(L, 1));
    if (o == nullptr) return 0;
    const LocationRecord to{lg_Int(L, 2), lg_Int(L, 3)};
    // Widened to double before subtracting, as the difference of two far 32-bit coordinates would
    // not fit in 32 bits.
    const double dx = double(to.x) - o->so_GetLocationX(), dy = double(to.y) - o->so_GetLocationY();
    const double length = std::sqrt(dx * dx + dy * dy);
    LocationRecord reach{};
    // The length is limited before it is cast to 32 bits; two extreme corners can lie about 6e9
    // apart, more than the cast could hold. When the search fails, nothing moves and the script
    // gets no result.
    if (length > 4e9 || !o->so_FindBlockLocate(to, uint32_t(length), &reach, &LuaMoveBlocked)) return 0;
    LuaMoveStart(*o, reach, LuaMoveScaled(o->so_GetRunSpeed(), LuaMoveRate(L, 4)), 2);
    return lg_Push1(L);
}

// Result 1 means the target is near enough or a run towards it has begun; no result means it is
// beyond the far distance or one of the objects cannot be used.
int cFollow(lua_State* L) {
    FUNCTION_TRACE("cFollow");
    if (!lg_Given(L, 1) || !lg_Given(L, 2)) return 0;
    OrvelMobileObject* o = CastToMobileObject(lg_LiveObject(L, 1));
    OrvelObject* target = lg_Object(L, 2);
    if (o == nullptr || target == nullptr) return 0;
    // Kept in 64 bits because both are squared below: 100000 squared is 10000000000. Squares are
    // compared so that the root is needed only when a move is due.
    int64_t nearD = lg_Int(L, 3), farD = lg_Int(L, 4);
    if (nearD == 0) nearD = 100;
    if (farD == 0) farD = 1000;
    const uint64_t d = o->so_DistanceSquare(target);
    // Strictly nearer than the near distance: with the default of 100, a squared distance of 9999
    // stays put and 10000 goes on.
    if (d < uint64_t(nearD * nearD)) return lg_Push1(L);
    if (d > uint64_t(farD * farD)) return 0;
    const int64_t root = int64_t(std::sqrt(double(d)));
    if (root == 0) return lg_Push1(L);
    const double x = o->so_GetLocationX(), y = o->so_GetLocationY();
    const double tx = target->so_GetLocationX(), ty = target->so_GetLocationY();
    // What is left to run so that the follower ends the near distance short of the target. It is
    // not negative for a positive near distance, since nearer targets have returned above.
    const float rest = float(root - nearD);
    // Own position plus the unit direction times that rest, cut towards zero. From (0, 0) to a
    // target at (512, 0) with near 100: root 512, rest 412, destination (412, 0).
    const LocationRecord to{int32_t(x + std::trunc((1.0 / double(root)) * (tx - x) * rest)),
                            int32_t(y + std::trunc(rest * ((1.0 / double(root)) * (ty - y))))};
    LuaMoveStart(*o, to, o->so_GetRunSpeed(), 2);
    return lg_Push1(L);
}

// A dead object is left as it is, and the script gets no result in either case.
int cMoveStop(lua_State* L) {
    FUNCTION_TRACE("cMoveStop");
    OrvelObject* object = lg_Object(L, 1);
    if (OrvelMobileObject* o = CastToMobileObject(object); o != nullptr && !object->so_IsDead())
        o->so_mobile_StopHere();
    return 0;
}

int cWaitIdle(lua_State* L) {
    FUNCTION_TRACE("cWaitIdle");
    // Until scenes give monsters their actions, every object is idle.
    return lg_Object(L, 1) != nullptr ? lg_Push1(L) : 0;
}

// Either of the two low bits of the action block is enough to refuse: 0x02 gives no result, while
// 0x04 alone does not count.
int cWillMovement(lua_State* L) {
    FUNCTION_TRACE("cWillMovement");
    OrvelMobileObject* o = CastToMobileObject(lg_Object(L, 1));
    if (o == nullptr || (CombatValues::cv_Container(o).AbsActionBlock & 0x03) != 0 || o->smo_StateBit2()) return 0;
    return lg_Push1(L);
}

int cMove2Where(lua_State* L) {
    FUNCTION_TRACE("cMove2Where");
    OrvelObject* object = lg_Object(L, 1);
    if (object == nullptr) return 0;
    // The fallback answer, taken from the object itself before the mount is looked up; a rider
    // whose mount has no destination is therefore reported at his own location.
    LocationRecord at = *object->so_GetLocation();
    OrvelMobileObject* o = CastToMobileObject(object);
    // For a rider it is the mount that moves, so the mount's destination is the one asked for.
    if (OrvelObject* mount = o != nullptr ? player::ObjectOps::Of(*o).sp_GetRidingMover(*o) : nullptr)
        o = CastToMobileObject(mount);
    if (o != nullptr && o->so_GetDestination() != nullptr) at = *o->so_GetDestination();
    lua_pushnumber(L, at.x);
    lua_pushnumber(L, at.y);
    return 2;
}

int cSetObjectDirect(lua_State* L) {
    FUNCTION_TRACE("cSetObjectDirect");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_IsDead() || !lg_IsNumber(L, 2)) return 0;
    // Cut to a byte first and brought below 180 further down, so 300 becomes 44.
    uint8_t facing = uint8_t(lg_Int(L, 2));
    bool includeSelf = false;
    // The type of the third argument decides the form: absent or nil for a plain facing, a boolean
    // for whether the object itself is shown the turn, a number for a point to face.
    switch (lua_type(L, 3)) {
    case LUA_TNONE:
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: includeSelf = lua_toboolean(L, 3) != 0; break;
    case LUA_TNUMBER:
        // In this form arguments 2 and 3 are x and y, so the facing read above is replaced by the
        // direction from the object to that point.
        facing = g_DirectDistanceTable.ddt_Direction(lg_Int(L, 2) - o->so_GetLocationX(),
                                                     lg_Int(L, 3) - o->so_GetLocationY());
        includeSelf = !lua_isnoneornil(L, 4) && lua_toboolean(L, 4) != 0;
        break;
    // Returns before anything is set or sent; a numeric text also ends here, since lua_type
    // reports it as a string.
    default: return 0;
    }
    // A full turn is 180 steps, so 200 becomes 20 before it is stored and sent.
    if (facing >= 180) facing = uint8_t(facing % 180);
    o->so_SetFacing(facing);
    PacketBuilder<64> packet;
    ObjectByteShown* shown = packet.pp_Layout<ObjectByteShown>({47, 28});
    shown->handle = uint16_t(o->so_GetHandle());
    shown->value = facing;
    ObjectBroadcast_InView(*o, packet, sizeof *shown, includeSelf);
    return 0;
}

int cLocationRotate(lua_State* L) {
    FUNCTION_TRACE("cLocationRotate");
    DirectDistancePoint p{lg_Int(L, 1), lg_Int(L, 2)};
    // The remainder keeps the sign in C++, so a negative angle needs one more full turn: -30
    // becomes 150, and 370 becomes 10.
    int32_t angle = lg_Int(L, 3) % 180;
    if (angle < 0) angle += 180;
    RotateByOrvelRadian(p, angle);
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int cCastTeleport(lua_State* L) {
    FUNCTION_TRACE("cCastTeleport");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || lua_type(L, 2) != LUA_TSTRING) return 0;
    const char* word = lua_tostring(L, 2);
    if (std::strcmp(word, "AnyWhere") == 0) {
        player::ObjectOps::Of(*o).so_TeleportAnywhere(*o);
    } else if (std::strcmp(word, "SpecificCoord") == 0) {
        const LocationRecord to{lg_Int(L, 3), lg_Int(L, 4)};
        // A player's teleport is only reserved here, while other objects are put at the point at
        // once. A script must not count on a player standing there when the call returns.
        if (o->so_ObjectType() == ObjectKind::Player)
            o->so_TeleportReserv(to);
        else
            o->so_SetLocation(to, 0);
    } else {
        return 0;
    }
    return lg_Push1(L);
}

int cLinkTo(lua_State* L) {
    FUNCTION_TRACE("cLinkTo");
    OrvelObject* o = lg_Object(L, 1);
    MapLinkRecord link;
    if (o == nullptr || !LuaMoveLinkRecord(L, 2, &link)) return 0;
    // Out of a tent first, then the link is reserved.
    AxialListLinkToLua linker(link);
    // The visitor is called directly for this one object, so a single link does the same work as
    // each visit made by cLinkToAll.
    linker.ali_Work(nullptr, o, 0);
    return lg_Push1(L);
}

// The link is read and checked once before the walk, so a bad map name moves nobody and everybody
// visited gets the same link. The result says that the walk was made, not how many were linked.
int cLinkToAll(lua_State* L) {
    FUNCTION_TRACE("cLinkToAll");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    MapLinkRecord link;
    if (centre == nullptr || !LuaMoveLinkRecord(L, 2, &link)) return 0;
    AxialListLinkToLua linker(link);
    centre->so_AllInMap1(&linker, false);
    return lg_Push1(L);
}

// Argument 2 is the switch and argument 3 the speed. Lua counts the number 0 as true, so a script
// has to pass false or nil to switch it off.
int cStaticWalkSpeed(lua_State* L) {
    FUNCTION_TRACE("cStaticWalkSpeed");
    if (OrvelObject* o = lg_Object(L, 1)) o->so_SetForcedWalkSpeed(lua_toboolean(L, 2) ? 1 : 0, uint16_t(lg_Int(L, 3)));
    return 0;
}

// Takes the same arguments as cStaticWalkSpeed, and likewise gives no result.
int cStaticRunSpeed(lua_State* L) {
    FUNCTION_TRACE("cStaticRunSpeed");
    if (OrvelObject* o = lg_Object(L, 1)) o->so_SetForcedRunSpeed(lua_toboolean(L, 2) ? 1 : 0, uint16_t(lg_Int(L, 3)));
    return 0;
}

// The per-mille speed factors of a player and of the mount he owns, at
// least 1000; other kinds give no result.
int cStaticSpeed(lua_State* L) {
    FUNCTION_TRACE("cStaticSpeed");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) return 0;
    const int32_t factor = lg_Int(L, 2);
    // Compared while still signed, so -5 is raised to 1000 instead of turning into a huge factor;
    // 2500 passes unchanged.
    player::ObjectOps::Of(*o).sp_SetEditSpeed(*o, factor < 1000 ? 1000u : uint32_t(factor));
    return lg_Push1(L);
}

int cStaticMoverSpeed(lua_State* L) {
    FUNCTION_TRACE("cStaticMoverSpeed");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) return 0;
    const int32_t factor = lg_Int(L, 2);
    // The same floor as in cStaticSpeed, applied to the mount's factor; the player's own is not
    // touched here.
    player::ObjectOps::Of(*o).sp_SetMoverSpeed(*o, factor < 1000 ? 1000u : uint32_t(factor));
    return lg_Push1(L);
}

// Argument 3 is passed ahead of argument 2, so the script's order is the reverse of the call's. No
// result is given, whether or not the player entered.
int cMoveLayer(lua_State* L) {
    FUNCTION_TRACE("cMoveLayer");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_IsDead()) return 0;
    // A player who has a dimension already is left as he is.
    o->so_EnterDimension(uint32_t(lg_Nearest(L, 3)), uint32_t(lg_Nearest(L, 2)));
    return 0;
}

} // namespace lua
