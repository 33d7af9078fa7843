// The globals with which scripts change what players see and hear rather than
// what happens: the camera and the top view, fog, client timers, casting
// bars, animations, emotions, sounds, object effects, arrows and view slots.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipView.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScreenCommands.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/ActRequests.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Counts bytes, not characters, and fixes both the longest animation name and the name field of
// cObjectSound, so changing it also changes the length of that packet.
constexpr int kViewNameWidth = 32;

// Copying with memcpy keeps writes valid at odd offsets such as d + 3, where a store through a
// uint16_t or uint32_t pointer could be misaligned.
void Put16(char* at, uint16_t v) { std::memcpy(at, &v, 2); }
void Put32(char* at, uint32_t v) { std::memcpy(at, &v, 4); }

// The length goes to the broadcast rather than to pp_SetPacketLen, so callers must count it
// themselves from the fields they wrote.
void ViewToMap(OrvelObject& centre, ProtocolPacket& p, int length) {
    AxialListPacketBroadcast broadcast(p, length);
    centre.so_AllInMap1(&broadcast, false);
}

// One object through its packet sender, or a player through its map packet
// sender; a frame that does not fit is logged under the global's name.
void ViewToOne(OrvelObject& o, ProtocolPacket& p, int length, const char* global, bool mapSender) {
    // The length has to be accepted before either sender sees the packet; on a refusal nothing is
    // sent and the script gets no error.
    if (!p.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail((std::string(global) + " : Packet Too Long").c_str(), length);
        return;
    }
    if (!mapSender) {
        o.so_SendProtocol(p);
    } else if (o.so_ObjectType() == ObjectKind::Player) {
        // With mapSender set, an object that is no player, or a player without a packet sink, is
        // passed over silently.
        if (PacketContainerBase* sink = o.so_GetPacketSink()) sink->pcb_Append(static_cast<OrvelPlayer*>(&o), p);
    }
}

// The type test is what makes the static_cast valid, so it has to come first; null and other kinds
// of object both give null.
OrvelPlayer* ViewPlayer(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(o) : nullptr;
}

// The player of a given handle argument who is alive.
OrvelPlayer* ViewLivingPlayer(lua_State* L, int arg) {
    if (!lg_Given(L, arg)) return nullptr;
    OrvelPlayer* p = ViewPlayer(lg_Object(L, arg));
    return p != nullptr && !p->so_IsDead() ? p : nullptr;
}

// A name of at most 32 bytes, ended by a 0.
struct ViewName {
    // The array starts zeroed and is one byte longer than the copy limit. strncpy writes no ending
    // 0 when the source has 32 bytes or more, so the untouched last byte ends the text: a 40-byte
    // name keeps its first 32.
    char text[kViewNameWidth + 1] = {};
    explicit ViewName(const char* from) {
        if (from != nullptr) std::strncpy(text, from, kViewNameWidth);
    }
};

// 27/20 {type, x, y, AngleXZ, AngleY, Dist} from arguments 2 to 6 and the type.
void ViewCamera(lua_State* L, ProtocolPacket& p, int32_t type) {
    // The fields start at d + 2 and take 1 + 4 + 4 + 2 + 2 + 2 bytes, which gives the length of 17
    // both callers pass. Angles and distance are cut to 16 bits, so an angle of -90 travels as
    // 65446.
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_CAMERAMOVE_CMD);
    d[2] = char(uint8_t(type));
    Put32(d + 3, uint32_t(lg_Int(L, 2)));
    Put32(d + 7, uint32_t(lg_Int(L, 3)));
    Put16(d + 11, uint16_t(lg_Int(L, 4)));
    Put16(d + 13, uint16_t(lg_Int(L, 5)));
    Put16(d + 15, uint16_t(lg_Int(L, 6)));
}

// cTimerStart and cTimerEnd: a number names a living player, a text a map.
void ViewTimerTo(lua_State* L, ProtocolPacket& p, int length, const char* global) {
    // lua_type looks at the real type of the argument. lua_isnumber would also accept a text such
    // as "12" and take a map of that name for a handle. An argument of another type sends nothing.
    if (lua_type(L, 1) == LUA_TNUMBER) {
        OrvelPlayer* player = ViewPlayer(lg_Object(L, 1));
        if (player == nullptr || player->so_IsDead()) return;
        ViewToOne(*player, p, length, global, true);
    } else if (lua_type(L, 1) == LUA_TSTRING) {
        if (OrvelObject* centre = lg_Centre(lg_Map(L, 1))) ViewToMap(*centre, p, length);
    }
}

// Shared by the map and the single-player form, so that both send the same 5 bytes. The value from
// argument 2 is cut to 16 bits: 65536 would arrive as 0.
void ViewKQTimer(lua_State* L, ProtocolPacket& p) {
    char* d = p.pp_SetProtocol(proto::NC_MISC_KQTIMERWITHLIFE_CMD);
    d[2] = 1;
    Put16(d + 3, uint16_t(lg_Int(L, 2)));
}

// 8/123 or 8/124 {handle, 32-bit value} to the players around the object.
int ViewObjectCode(lua_State* L, ProtocolCommand word) {
    // Both arguments must be numbers, as the handle and the value are written into the packet as
    // they come. The frame is 8 bytes: the fields start at 2, with two bytes of handle and four of
    // value.
    if (!lg_IsNumber(L, 1) || !lg_IsNumber(L, 2)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(word);
    Put16(d + 2, lg_Handle(L, 1));
    Put32(d + 4, uint32_t(lg_Int(L, 2)));
    // The script gets a result only if the broadcast reports success, so it can tell a sent code
    // from a lost one.
    return cLuaBroadcast(o, 0xFFFF, &p, 8) ? lg_Push1(L) : 0;
}

} // namespace

// --- camera and view ---

int cCameraMove(lua_State* L) {
    FUNCTION_TRACE("cCameraMove");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    if (centre == nullptr) return 0;
    const int32_t type = lg_Int(L, 7);
    // Tested before the map is touched, so a refused type leaves the top view of the map as it
    // was.
    if (type >= 2) return 0;
    // The type is stored on the map as well as sent. cTopView later asks the map for its top view
    // and widens its distance limit when that is 1.
    map->fm_SetTopView(type);
    PacketBuilder<32> p;
    ViewCamera(L, p, type);
    ViewToMap(*centre, p, 17);
    // Runs after the packet and takes the same x, y and distance, but with the distance in 32 bits
    // where the packet carries only the low 16.
    OrvelObjectClass::so_CameraMoveBriefExchange(centre, lg_Int(L, 2), lg_Int(L, 3), uint32_t(lg_Int(L, 6)));
    return 0;
}

// Takes the same arguments as cCameraMove but moves the camera of one living player. The map's top
// view is not set, so other players and the distance test of cTopView are unaffected.
int cCameraMove_Obj(lua_State* L) {
    FUNCTION_TRACE("cCameraMove_Obj");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    const int32_t type = lg_Int(L, 7);
    if (player == nullptr || type >= 2) return 0;
    PacketBuilder<32> p;
    ViewCamera(L, p, type);
    ViewToOne(*player, p, 17, "cCameraMove_Obj", true);
    OrvelObjectClass::so_BriefExchangeAll(player);
    return 0;
}

// Sends the top view to one object. Only mode 1 is tied to a distance from the object; other modes
// send the point as given.
int cTopView(lua_State* L) {
    FUNCTION_TRACE("cTopView");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    const uint8_t mode = uint8_t(lg_Int(L, 2));
    const int32_t x = lg_Int(L, 3), y = lg_Int(L, 4);
    if (mode == 1) {
        // Within the view distance divided by the square root of 2.
        FieldMapBase* map = o->so_GetFieldMap();
        // Stays 0 for an object without a map, unless its sight state is 1; then only the object's
        // own position passes the test below.
        uint64_t reach = 0;
        if (o->so_GetSightState() == 1 || (map != nullptr && map->fm_GetTopView() == 1)) {
            // Still a limit, not a free pass: half of UINT32_MAX allows points up to about 46340
            // units away.
            reach = UINT32_MAX;
        } else if (map != nullptr) {
            const uint64_t view = map->fm_GetViewDistance();
            reach = view * view;
        }
        const LocationRecord* at = o->so_GetLocation();
        if (at == nullptr) return 0;
        // Widened to 64 bits before subtracting, because the difference of two 32-bit coordinates
        // can overflow 32 bits.
        const int64_t dx = int64_t(x) - at->x, dy = int64_t(y) - at->y;
        // With a view distance of 1000 the reach is 1000000 and the limit 500000. An offset of
        // (500, 500) gives exactly 500000 and passes; (600, 400) gives 520000 and is dropped.
        if (uint64_t(dx * dx) + uint64_t(dy * dy) > reach / 2) return 0;
    }
    PacketBuilder<32> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_TOPVIEW_CMD);
    d[2] = char(mode);
    Put32(d + 3, uint32_t(x));
    Put32(d + 7, uint32_t(y));
    Put16(d + 11, uint16_t(lg_Int(L, 5)));
    Put16(d + 13, uint16_t(lg_Int(L, 6)));
    // The 15 bytes are the fields from d + 2 on: 1 + 4 + 4 + 2 + 2. The object's own packet sender
    // is used, so the target need not be a player.
    ViewToOne(*o, p, 15, "cTopView", false);
    return 0;
}

int cMapFog(lua_State* L) {
    FUNCTION_TRACE("cMapFog");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    // Both values must really be numbers, so a forgotten argument sends no fog instead of a zero
    // value.
    if (centre == nullptr || !lg_IsNumber(L, 2) || !lg_IsNumber(L, 3)) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_MAPFOG_CMD);
    d[2] = char(uint8_t(lg_Int(L, 2)));
    Put16(d + 3, uint16_t(lg_Int(L, 3)));
    ViewToMap(*centre, p, 5);
    return lg_Push1(L);
}

// --- timers and bars ---

int cTimerStart(lua_State* L) {
    // The packet is built before the target is known; ViewTimerTo then picks a player or a map by
    // the type of argument 1. A dead player gets nothing.
    FUNCTION_TRACE("cTimerStart");
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_TIMERSTART_CMD);
    d[2] = 0;
    ViewTimerTo(L, p, 3, "cTimerStart");
    return 0;
}

int cTimerEnd(lua_State* L) {
    FUNCTION_TRACE("cTimerEnd");
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_TIMEREND_CMD);
    // Argument 2 is sent in 32 bits, so the frame is 2 + 4 = 6 bytes, against 3 for cTimerStart
    // with its single zero byte.
    Put32(d + 2, uint32_t(lg_Int(L, 2)));
    ViewTimerTo(L, p, 6, "cTimerEnd");
    return 0;
}

int cEffectTimer(lua_State* L) {
    FUNCTION_TRACE("cEffectTimer");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const int32_t mode = lg_Int(L, 2);
    // Modes from 2 up are refused here, before the mode is cut to one byte; 256 would otherwise be
    // sent as 0.
    if (o == nullptr || mode >= 2) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_EFFECTTIMER_CMD);
    d[2] = char(uint8_t(mode));
    Put16(d + 3, uint16_t(lg_Int(L, 3)));
    ViewToOne(*o, p, 5, "cEffectTimer", false);
    return 0;
}

int cShowKQTimerWithLife(lua_State* L) {
    FUNCTION_TRACE("cShowKQTimerWithLife");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    PacketBuilder<16> p;
    ViewKQTimer(L, p);
    ViewToMap(*centre, p, 5);
    return lg_Push1(L);
}

// Unlike the cTimerStart path, this one does not ask whether the player is alive, so a dead player
// is sent the timer too.
int cShowKQTimerWithLife_Obj(lua_State* L) {
    FUNCTION_TRACE("cShowKQTimerWithLife_Obj");
    OrvelPlayer* player = ViewPlayer(lg_Object(L, 1));
    if (player == nullptr) return 0;
    PacketBuilder<16> p;
    ViewKQTimer(L, p);
    ViewToOne(*player, p, 5, "cShowKQTimerWithLife_Obj", false);
    return lg_Push1(L);
}

int cCastingBar(lua_State* L) {
    FUNCTION_TRACE("cCastingBar");
    if (!lg_Given(L, 1) || !lg_Given(L, 2)) return 0;
    OrvelPlayer* player = ViewPlayer(lg_Object(L, 1));
    // The second object is looked up only to make sure that it exists; what goes on to the casting
    // bar is its handle.
    if (player == nullptr || lg_Object(L, 2) == nullptr) return 0;
    player::ObjectOps::Of(*player).sp_CreateCastingBar(*player, lg_Handle(L, 2), uint16_t(lg_Int(L, 3)),
                                                       lg_Text(L, 4));
    return lg_Push1(L);
}

// --- animations, emotions, sounds and effects ---

int cAnimate(lua_State* L) {
    // A word other than "start" or "stop" does nothing yet still gives a result. A "start" without
    // a name begins an animation with an empty name.
    FUNCTION_TRACE("cAnimate");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const char* word = lg_Text(L, 2);
    if (o == nullptr || word == nullptr) return 0;
    if (std::strcmp(word, "start") == 0) {
        const ViewName name(lg_Text(L, 3));
        o->so_AnimateStart(name.text);
    } else if (std::strcmp(word, "stop") == 0) {
        o->so_AnimateStop();
    }
    return lg_Push1(L);
}

// Stricter than cAnimate: an unknown word, or "start" without a name, gives no result. Stopping
// goes through the same so_AnimateStop.
int cAnimateForcedly(lua_State* L) {
    FUNCTION_TRACE("cAnimateForcedly");
    if (!lg_IsNumber(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const char* word = lg_Text(L, 2);
    if (o == nullptr || word == nullptr) return 0;
    if (std::strcmp(word, "start") == 0) {
        const char* given = lg_Text(L, 3);
        if (given == nullptr) return 0;
        const ViewName name(given);
        o->so_AnimateForcedly(name.text);
        return lg_Push1(L);
    }
    if (std::strcmp(word, "stop") == 0) {
        o->so_AnimateStop();
        return lg_Push1(L);
    }
    return 0;
}

// cEmotion and cEmoticon are this one function.
int cEmoticon(lua_State* L) {
    FUNCTION_TRACE("cEmoticon");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    if (player == nullptr) return 0;
    const uint8_t emotion = uint8_t(lg_Int(L, 2));
    PlayerService::ActionView view;
    // Serves purely as a test that the emotion exists; the view it fills is not read. The number
    // was cut to 8 bits before, so 256 is looked up as 0.
    if (!PlayerService::Get().avi_Find(emotion, &view)) return 0;
    ActRequests::sp_DoEmotion(*player, uint16_t(player->so_OwnHandle()), emotion);
    return 0;
}

int cPlaySound(lua_State* L) {
    FUNCTION_TRACE("cPlaySound");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    size_t n = 0;
    const char* name = lg_Text(L, 2, &n);
    if (player == nullptr || name == nullptr) return 0;
    // The name goes on with the length Lua reported, so it is not cut to 32 bytes here as an
    // object sound is.
    player::ObjectOps::Of(*player).so_ply_PlaySound(*player, name, uint32_t(n));
    return 0;
}

int cObjectSound(lua_State* L) {
    FUNCTION_TRACE("cObjectSound");
    // Asking for a real string keeps numbers out, so lua_tolstring below neither converts the
    // argument in place nor returns null.
    if (!lg_IsNumber(L, 1) || lua_type(L, 2) != LUA_TSTRING) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    PacketBuilder<64> p;
    char* d = p.pp_SetProtocol(proto::NC_ACT_OBJECTSOUND_CMD);
    Put16(d + 2, lg_Handle(L, 1));
    size_t n = 0;
    const char* name = lua_tolstring(L, 2, &n);
    // Clearing the field first pads short names with zeros and keeps stray buffer bytes out of the
    // packet: "bell" is followed by 28 zero bytes. A name of 32 bytes or more fills the field and
    // has no ending 0.
    std::memset(d + 4, 0, kViewNameWidth);
    std::memcpy(d + 4, name, n < size_t(kViewNameWidth) ? n : size_t(kViewNameWidth));
    return cLuaBroadcast(o, 0xFFFF, &p, 4 + kViewNameWidth) ? lg_Push1(L) : 0;
}

// Differs from cActByEventCode only in the protocol word; argument checks, layout and result are
// those of ViewObjectCode.
int cObjectEffect(lua_State* L) {
    FUNCTION_TRACE("cObjectEffect");
    return ViewObjectCode(L, proto::NC_ACT_OBJECTEFFECT_CMD);
}

int cActByEventCode(lua_State* L) {
    FUNCTION_TRACE("cActByEventCode");
    return ViewObjectCode(L, proto::NC_ACT_EVENTCODEACT_CMD);
}

// --- arrows and view slots ---

int cDirectionalArrow(lua_State* L) {
    FUNCTION_TRACE("cDirectionalArrow");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    if (player == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_DIRECTIONALARROW_CMD);
    Put32(d + 2, uint32_t(lg_Int(L, 2)));
    Put32(d + 6, uint32_t(lg_Int(L, 3)));
    // Ten bytes: two 32-bit values from arguments 2 and 3 after the first two bytes. Neither value
    // is checked, so a missing one is sent as whatever lg_Int returns for it.
    ViewToOne(*player, p, 10, "cDirectionalArrow", false);
    return 0;
}

int cDelDirectionalArrow(lua_State* L) {
    FUNCTION_TRACE("cDelDirectionalArrow");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    if (player == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_DELDIRECTIONALARROW_CMD);
    // The packet carries one zero byte and nothing to tell arrows apart, so a script cannot choose
    // which arrow to remove.
    d[2] = 0;
    ViewToOne(*player, p, 3, "cDelDirectionalArrow", false);
    return 0;
}

int cViewSlotEquip(lua_State* L) {
    FUNCTION_TRACE("cViewSlotEquip");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    const char* name = lg_Text(L, 2);
    if (player == nullptr || name == nullptr) return 0;
    // The script names an item, not a slot. An unknown name ends the call before the player's view
    // is touched.
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    if (id == ItemDataBox::kNoItem) return 0;
    EquipView::sp_ViewItemEquip(*player, id);
    return 0;
}

int cViewSlotUnEquipAll(lua_State* L) {
    FUNCTION_TRACE("cViewSlotUnEquipAll");
    OrvelPlayer* player = ViewLivingPlayer(L, 1);
    if (player == nullptr) return 0;
    // Begins at 1, so slot 0 is left as it is; the last slot cleared is kSlots - 1.
    for (int slot = 1; slot < EquipViewTable::kSlots; ++slot) EquipView::sp_ViewItemUnequip(*player, slot);
    return 0;
}

} // namespace lua
