// The globals with which scripts change what players see: map marks, client
// timers, effect messages and score lines. Each builds one packet for one
// player, the players in sight of a point or a whole map.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "lua/LuaGlobals.h"
#include "player/PlayerService.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;

namespace {

constexpr int kLuaScreenMarkSize = 15;
// Marks that fit the send buffer after the command word and the count.
constexpr int kLuaScreenMaxMarks = (ProtocolPacket::kMaxSendLength - 4) / kLuaScreenMarkSize;
constexpr uint32_t kLuaScreenEffects = 15;

struct LuaScreenIcon {
    const char* name;
    uint8_t code;
};
// The ten a player or a sight may be shown, in the order they are checked,
// then the four only a whole map may be.
constexpr LuaScreenIcon kLuaScreenIcons[] = {
    {"MobNormal", 27}, {"MobChief", 25}, {"Gate", 5},        {"RedFlag", 16},        {"BlueFlag", 17},
    {"MobDmg", 26},    {"Templer", 12},  {"Mine", 6},        {"Normal", 13},         {"LinkTown", 23},
    {"NotDamaged", 28}, {"AlreadyDamaged", 29}, {"MobChrLocFlag", 30}, {"Kingdom", 4},
};
constexpr int kLuaScreenIconsForOne = 10;

void LuaScreenToMap(OrvelObject& centre, ProtocolPacket& p, int length) {
    AxialListPacketBroadcast broadcast(p, length);
    centre.so_AllInMap1(&broadcast, false);
}

// One player through its packet sender; a frame that does not fit is
// logged under the global's name and not sent.
void LuaScreenToPlayer(OrvelObject& o, ProtocolPacket& p, int length, const char* tooLong) {
    if (!p.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail(tooLong, length);
        return;
    }
    o.so_SendProtocol(p);
}

// Reads field name of the table on top into a number; false when it is no number.
bool LuaScreenNumberField(lua_State* L, int table, const char* name, int64_t* out) {
    lua_getfield(L, table, name);
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) *out = int64_t(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return ok;
}

// The marks of the list at argument arg into 27/23; its frame length, or
// -1 when a mark is incomplete, names an icon not accepted, or the list
// would not fit the send buffer. The stack is left as it was.
int LuaScreenMarks(lua_State* L, int arg, int icons, ProtocolPacket& p) {
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_MAPMARK_CMD);
    const int top = lua_gettop(L);
    uint16_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, arg) != 0) {
        const int mark = lua_gettop(L);
        if (lua_type(L, mark) != LUA_TTABLE || count >= kLuaScreenMaxMarks) {
            lua_settop(L, top);
            return -1;
        }
        int64_t group = 0, x = 0, y = 0, keep = 0;
        bool ok = LuaScreenNumberField(L, mark, "Group", &group) && LuaScreenNumberField(L, mark, "x", &x) &&
                  LuaScreenNumberField(L, mark, "y", &y);
        uint8_t icon = 0;
        if (ok) {
            lua_getfield(L, mark, "IconIndex");
            const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
            ok = false;
            for (int i = 0; name != nullptr && i < icons; ++i)
                if (std::strcmp(name, kLuaScreenIcons[i].name) == 0) {
                    icon = kLuaScreenIcons[i].code;
                    ok = true;
                }
            lua_pop(L, 1);
        }
        ok = ok && LuaScreenNumberField(L, mark, "KeepTime", &keep);
        if (!ok) {
            lua_settop(L, top);
            return -1;
        }
        char* m = d + 4 + kLuaScreenMarkSize * count;
        const uint16_t g16 = uint16_t(group);
        const uint32_t x32 = uint32_t(x), y32 = uint32_t(y), k32 = uint32_t(keep);
        std::memcpy(m, &g16, 2);
        std::memcpy(m + 2, &x32, 4);
        std::memcpy(m + 6, &y32, 4);
        m[10] = char(icon);
        std::memcpy(m + 11, &k32, 4);
        ++count;
        lua_pop(L, 1);  // the value; the key stays for the next step
    }
    lua_settop(L, top);
    std::memcpy(d + 2, &count, 2);
    return 4 + kLuaScreenMarkSize * count;
}

// 2-byte body packets: {command word, 16-bit value}.
void LuaScreenTimer(ProtocolPacket& p, uint16_t time) {
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_TIMER_CMD);
    std::memcpy(d + 2, &time, 2);
}

bool LuaScreenLivingPlayer(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player && !o->so_IsDead();
}

// 22/54 {first, second}: only the first min(count, 2) values are taken.
void LuaScreenScoreLine(lua_State* L, ProtocolPacket& p) {
    char* d = p.pp_SetProtocol(proto::NC_KQ_SCOREINFO_CMD);
    const int32_t count = lg_Int(L, 2);
    const uint32_t first = count >= 1 ? uint32_t(lg_Int(L, 3)) : 0;
    const uint32_t second = count >= 2 ? uint32_t(lg_Int(L, 4)) : 0;
    std::memcpy(d + 2, &first, 4);
    std::memcpy(d + 6, &second, 4);
}

} // namespace

// --- map marks ---

int cMapMark(lua_State* L) {
    FUNCTION_TRACE("cMapMark");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr || !lua_istable(L, 2)) return 0;
    PacketBuilder<> p;
    const int length = LuaScreenMarks(L, 2, int(std::size(kLuaScreenIcons)), p);
    if (length < 0) return 0;
    LuaScreenToMap(*centre, p, length);
    return lg_Push1(L);
}

int cMapMark_Obj(lua_State* L) {
    FUNCTION_TRACE("cMapMark_Obj");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || !lua_istable(L, 2)) return 0;
    PacketBuilder<> p;
    const int length = LuaScreenMarks(L, 2, kLuaScreenIconsForOne, p);
    if (length < 0) return 0;
    LuaScreenToPlayer(*o, p, length, "cMapMark_Obj : Packet Too Long");
    return lg_Push1(L);
}

int cMapMark_FieldSight(lua_State* L) {
    FUNCTION_TRACE("cMapMark_FieldSight");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr || !lua_istable(L, 4)) return 0;
    PacketBuilder<> p;
    const int length = LuaScreenMarks(L, 4, kLuaScreenIconsForOne, p);
    if (length < 0) return 0;
    LocationRecord at{lg_Int(L, 2), lg_Int(L, 3)};
    AxialListPacketBroadcast broadcast(p, length);
    centre->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &at, 0, nullptr, &broadcast, false, kNoObject);
    return lg_Push1(L);
}

// --- timers ---

int cTimer(lua_State* L) {
    FUNCTION_TRACE("cTimer");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    PacketBuilder<16> p;
    LuaScreenTimer(p, uint16_t(lg_Int(L, 2)));
    LuaScreenToMap(*centre, p, 4);
    return lg_Push1(L);
}

int cTimer_Obj(lua_State* L) {
    FUNCTION_TRACE("cTimer_Obj");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) return 0;
    PacketBuilder<16> p;
    LuaScreenTimer(p, uint16_t(lg_Int(L, 2)));
    LuaScreenToPlayer(*o, p, 4, "cTimer_Obj : Packet Too Long");
    return lg_Push1(L);
}

// --- effects ---

int cEffectMsg(lua_State* L) {
    FUNCTION_TRACE("cEffectMsg");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const uint32_t code = uint32_t(lg_Int(L, 2));
    if (o == nullptr || o->so_IsDead() || code >= kLuaScreenEffects) return 0;
    player::ObjectOps::Of(*o).so_ply_EffectMsg(*o, code);
    return 0;
}

int cEffectMsg_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cEffectMsg_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    const uint32_t code = uint32_t(lg_Int(L, 2));
    if (centre == nullptr || code >= kLuaScreenEffects) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_ACT_EFFECTMSG_CMD);
    std::memcpy(d + 2, &code, 4);
    LuaScreenToMap(*centre, p, 6);
    return 0;
}

// --- score lines ---

int cScoreInfo(lua_State* L) {
    FUNCTION_TRACE("cScoreInfo");
    OrvelObject* o = lg_Object(L, 1);
    if (!LuaScreenLivingPlayer(o)) return 0;
    PacketBuilder<16> p;
    LuaScreenScoreLine(L, p);
    LuaScreenToPlayer(*o, p, 10, "cScoreInfo : Packet Too Long");
    return 0;
}

int cScoreInfo_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cScoreInfo_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    PacketBuilder<16> p;
    LuaScreenScoreLine(L, p);
    LuaScreenToMap(*centre, p, 10);
    return 0;
}

} // namespace lua
