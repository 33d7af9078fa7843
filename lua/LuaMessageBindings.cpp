// The globals with which scripts put text in front of players: scenario and
// script messages, monster and NPC speech, dialog boxes, notices, red
// warnings, and server, NPC and class-change menus. Each builds one packet
// and hands it to one player, the players in sight, a whole map or the
// world manager. Fixed text fields are copied bounded and zero-padded; a
// text behind a length byte travels as exactly as many bytes as that byte
// says.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/KQScriptManager.h"
#include "foundation/MobDataBox.h"
#include "lua/LuaGlobals.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuFuncter.h"
#include "player/ClassChange.h"
#include "player/PlayerHooks.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/ActRequests.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/AxialListVisitors.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// The packet layouts depend on this count: five length bytes at 34 put the texts at 39, and at 36
// they put them at 41.
constexpr int kLuaMsgArgs = 5;
// One value with three uses: as a target it means everyone in view, as a speaker no object, and as
// a mob id an unusable name.
constexpr uint16_t kLuaMsgNoHandle = 0xFFFF;
// The server menu of a script: kind 0, no NPC, range 1000.
constexpr uint8_t kLuaMsgMenuKind = 0;
constexpr uint16_t kLuaMsgMenuRange = 1000;

// Bytes of the text into a fixed field of size bytes: at most keep bytes,
// the rest zero.
void LuaMsgFixed(char* field, size_t size, std::string_view text, size_t keep) {
    // Clearing first keeps stack bytes out of the packet. With keep one less than size the field
    // always ends in a zero; with keep equal to size a long text fills it without one.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min({text.size(), keep, size}));
}

// The view points into Lua's own string, so use it while the argument is on the stack. An empty
// text and a missing one give the same empty view, and given tells them apart.
std::string_view LuaMsgText(lua_State* L, int arg, bool* given) {
    size_t n = 0;
    const char* t = lg_Text(L, arg, &n);
    *given = t != nullptr;
    return t != nullptr ? std::string_view(t, n) : std::string_view();
}

// The "ScrString" text of a key (argument keyArg) in a document (argument
// docArg); false for a missing text or an unknown document.
bool LuaMsgDocument(lua_State* L, int docArg, int keyArg, std::string* out) {
    const char* doc = lg_Text(L, docArg);
    const char* key = lg_Text(L, keyArg);
    if (doc == nullptr || key == nullptr) return false;
    // Documents come from the KQ script manager alone; the two names cGetScriptString treats
    // specially have no special path here.
    OrvelScript* script = g_KQScriptManager.kqsm_GetScript(doc);
    if (script == nullptr) return false;
    *out = std::string(script->ss_GetScrString(key));
    return true;
}

uint16_t LuaMsgMobId(lua_State* L, int arg) {
    const char* name = lg_Text(L, arg);
    // A missing name gives the same 0xFFFF that callers refuse as no mob.
    return name != nullptr ? g_MobDataBox.mdb_IndexFromName(name) : kLuaMsgNoHandle;
}

void LuaMsgToMap(OrvelObject& centre, ProtocolPacket& p, int length) {
    // The packet must be complete before this call, since the scan sends it as it stands with the
    // length given here.
    AxialListPacketBroadcast broadcast(p, length);
    centre.so_AllInMap1(&broadcast, false);
}

// The players in sight of a point (range 0: the map's view distance).
void LuaMsgAround(OrvelObject& scanner, const LocationRecord* at, uint32_t range, ProtocolPacket& p, int length) {
    AxialListPacketBroadcast broadcast(p, length);
    // The scanner and the point may belong to different objects: cScriptMsg scans from the map's
    // centre around the speaker's location. Each scan takes a fresh serial.
    scanner.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), at, range, nullptr, &broadcast, false, kNoObject);
}

// One player through its packet sender or its map packet sender; a frame
// that does not fit is logged under the global's name and not sent.
bool LuaMsgToPlayer(OrvelObject& o, ProtocolPacket& p, int length, const char* global, bool mapSender) {
    // Sets the length in the packet before either sender gets it, as neither is passed a length of
    // its own.
    if (!p.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail((std::string(global) + " : Packet Too Long").c_str(), length);
        return false;
    }
    // Callers may pass any object; this test also makes the cast below valid.
    if (o.so_ObjectType() != ObjectKind::Player) return false;
    if (mapSender) {
        if (PacketContainerBase* sink = o.so_GetPacketSink()) sink->pcb_Append(static_cast<OrvelPlayer*>(&o), p);
    } else {
        o.so_SendProtocol(p);
    }
    // True means that the frame fitted and the object is a player. It is also the answer when the
    // player has no map packet sender and nothing went out.
    return true;
}

// The five argument texts from firstArg on: their length bytes at lengths,
// their bytes from texts on. Answers the bytes appended. A text longer
// than its length byte holds travels cut to what the byte says.
int LuaMsgArguments(lua_State* L, int firstArg, uint8_t* lengths, char* texts) {
    int at = 0;
    for (int i = 0; i < kLuaMsgArgs; ++i) {
        size_t n = 0;
        const char* t = lg_Text(L, firstArg + i, &n);
        // Keeps the low eight bits, so 300 characters travel as 44 and 256 as none. The copy below
        // uses the same byte, which keeps the lengths and the bytes in step.
        const uint8_t length = t != nullptr ? uint8_t(n) : 0;
        lengths[i] = length;
        if (length != 0) std::memcpy(texts + at, t, length);
        at += length;
    }
    // At most 5 * 255 = 1275 bytes, which is why callers that pass arguments use the default
    // PacketBuilder and not a small one.
    return at;
}

// 27/21 {message[32] (31 bytes and a 0), five lengths, texts}; its length.
int LuaMsgScenarioScript(ProtocolPacket& p, lua_State* L, std::string_view message, int firstArg) {
    // The first two bytes at d are the command word, so fields start at d + 2 and the returned
    // lengths include those two.
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_SCRIPTMESSAGE_CMD);
    LuaMsgFixed(d + 2, 32, message, 31);
    // 2 for the command and 32 for the message put the lengths at 34, and five of them put the
    // texts at 39.
    return 39 + LuaMsgArguments(L, firstArg, reinterpret_cast<uint8_t*>(d + 34), d + 39);
}

// 8/121 or 8/125 {speaker, message[32], five lengths, texts}; its length.
int LuaMsgActScript(ProtocolPacket& p, ProtocolCommand word, uint16_t speaker, lua_State* L, std::string_view message,
                    int firstArg) {
    char* d = p.pp_SetProtocol(word);
    std::memcpy(d + 2, &speaker, 2);
    // All 32 bytes may be text here, so a long message has no closing zero, unlike the 31 kept by
    // LuaMsgScenarioScript.
    LuaMsgFixed(d + 4, 32, message, 32);
    // A negative firstArg means no arguments. The five length bytes are still sent, as zeros, and
    // the packet is 2 + 2 + 32 + 5 = 41 bytes.
    if (firstArg < 0) {
        std::memset(d + 36, 0, kLuaMsgArgs);
        return 41;
    }
    return 41 + LuaMsgArguments(L, firstArg, reinterpret_cast<uint8_t*>(d + 36), d + 41);
}

// 27/12 {mob id, length, text}; its length.
int LuaMsgMobDialog(ProtocolPacket& p, uint16_t mobId, std::string_view text) {
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_MOBDIALOG_CMD);
    std::memcpy(d + 2, &mobId, 2);
    // Callers refuse texts of 256 bytes or more before coming here, so the byte holds the full
    // size and the packet is at most 5 + 255 = 260 bytes, within their 320.
    d[4] = char(uint8_t(text.size()));
    std::memcpy(d + 5, text.data(), uint8_t(text.size()));
    return 5 + int(uint8_t(text.size()));
}

// The object's centre object (the map's), through which its map is scanned.
OrvelObject* LuaMsgCentreOf(OrvelObject& o) {
    FieldMapBase* map = o.so_GetFieldMap();
    return map != nullptr ? map->fm_GetCenterObject() : nullptr;
}

// Passes null through, so callers test once for both a missing object and one that is not mobile.
OrvelObjectClass::OrvelMobileObject* LuaMsgMobile(OrvelObject* o) { return o != nullptr ? CastToMobileObject(o) : nullptr; }

} // namespace

// --- speech and chat ---

int cMessage(lua_State* L) {
    FUNCTION_TRACE("cMessage");
    OrvelObject* o = lg_Object(L, 1);
    bool given = false;
    const std::string_view message = LuaMsgText(L, 2, &given);
    if (o == nullptr || !given) return 0;
    PacketBuilder<32> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_MESSAGE_CMD);
    // 16 characters and a closing zero; with the command word that makes the 19 bytes sent.
    LuaMsgFixed(d + 2, 17, message, 16);
    // Just a value of type number names a target. Nil, nothing or a numeric text sends to everyone
    // in view.
    const uint16_t target = lg_IsNumber(L, 3) ? lg_Handle(L, 3) : kLuaMsgNoHandle;
    // The length must be set first, because cLuaBroadcast hands a single player the packet without
    // one. The script sees nil when the target is no living, linked player.
    if (!p.pp_SetPacketLen(19) || !cLuaBroadcast(o, target, &p, 19)) return 0;
    return lg_Push1(L);
}

int cNPCChat(lua_State* L) {
    FUNCTION_TRACE("cNPCChat");
    OrvelObject* o = lg_Object(L, 1);
    bool given = false;
    const std::string_view text = LuaMsgText(L, 2, &given);
    if (o == nullptr || !given) return 0;
    PacketBuilder<64> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_NPCCHAT_CMD);
    LuaMsgFixed(d + 2, 33, text, 32);
    // The speaker's handle follows the 33-byte text field at 35, which gives the 37 bytes sent. It
    // is read from the object, not from the script's argument.
    const uint16_t handle = uint16_t(o->so_OwnHandle());
    std::memcpy(d + 35, &handle, 2);
    const uint16_t target = lg_IsNumber(L, 3) ? lg_Handle(L, 3) : kLuaMsgNoHandle;
    if (!p.pp_SetPacketLen(37) || !cLuaBroadcast(o, target, &p, 37)) return 0;
    return lg_Push1(L);
}

int cNPCChatTest(lua_State* L) {
    FUNCTION_TRACE("cNPCChatTest");
    if (!lg_Given(L, 1)) return 0;
    OrvelObjectClass::OrvelMobileObject* o = LuaMsgMobile(lg_Object(L, 1));
    bool given = false;
    const std::string_view text = LuaMsgText(L, 2, &given);
    if (o == nullptr || !given) return 0;
    const bool targeted = lg_Given(L, 3);
    const uint16_t target = targeted ? lg_Handle(L, 3) : kLuaMsgNoHandle;
    // The chat packet carries one length byte: the text is cut there.
    const std::string said(text.substr(0, 255));
    // The last value tells so_Chat whether the script named a target, so it has to agree with the
    // handle passed.
    ActRequests::so_Chat(*o, target, said.c_str(), uint8_t(said.size()), targeted ? 1 : 0);
    return 0;
}

int cMobChat(lua_State* L) {
    FUNCTION_TRACE("cMobChat");
    if (!lg_Given(L, 1)) return 0;
    OrvelObjectClass::OrvelMobileObject* o = LuaMsgMobile(lg_Object(L, 1));
    std::string text;
    if (o == nullptr || !LuaMsgDocument(L, 2, 3, &text)) return 0;
    // A longer document text is cut, not refused, so that its size fits the one-byte length passed
    // on.
    text.resize(std::min<size_t>(text.size(), 255));
    // Lua's own truth rule applies: nil, false or no argument gives 0, while the number 0 counts
    // as true and gives 1.
    ActRequests::so_Chat(*o, kLuaMsgNoHandle, text.c_str(), uint8_t(text.size()), lua_toboolean(L, 4) ? 1 : 0);
    return 0;
}

int cMobShout(lua_State* L) {
    FUNCTION_TRACE("cMobShout");
    if (!lg_Given(L, 1)) return 0;
    OrvelObjectClass::OrvelMobileObject* o = LuaMsgMobile(lg_Object(L, 1));
    std::string text;
    if (o == nullptr || !LuaMsgDocument(L, 2, 3, &text)) return 0;
    text.resize(std::min<size_t>(text.size(), 255));
    // Cut to 255 as in cMobChat. The shout names no target.
    ActRequests::smo_Shout(*o, kLuaMsgNoHandle, nullptr, text.c_str(), uint8_t(text.size()));
    return 0;
}

int cSomebodyShout(lua_State* L) {
    FUNCTION_TRACE("cSomebodyShout");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    const uint16_t mobId = LuaMsgMobId(L, 2);
    std::string text;
    // A text of 256 bytes or more is refused here, where cMobChat and cMobShout cut it.
    if (centre == nullptr || !LuaMsgDocument(L, 3, 4, &text) || mobId == kLuaMsgNoHandle || text.size() >= 256)
        return 0;
    PacketBuilder<320> p;
    char* d = p.pp_SetProtocol(proto::NC_ACT_SOMEONESHOUT_CMD);
    // The speaker field is 20 bytes wide and a mob id uses two of them; the other 18 go out as
    // zeros.
    std::memset(d + 2, 0, 20);
    std::memcpy(d + 2, &mobId, 2);
    d[22] = 2;  // the speaker field holds a mob id
    d[23] = char(uint8_t(text.size()));
    std::memcpy(d + 24, text.data(), text.size());
    // 2 for the command, 20 for the speaker, one for its kind and one for the length put the text
    // at 24.
    LuaMsgToMap(*centre, p, 24 + int(text.size()));
    return lg_Push1(L);
}

// --- dialog boxes ---

int cMobDialog(lua_State* L) {
    FUNCTION_TRACE("cMobDialog");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    std::string text;
    if (centre == nullptr || lg_Text(L, 2) == nullptr || !LuaMsgDocument(L, 3, 4, &text)) return 0;
    const uint16_t mobId = LuaMsgMobId(L, 2);
    // 0xFFFF is what LuaMsgMobId gives when there is no usable name, so it must not reach the
    // packet as a mob id.
    if (mobId == kLuaMsgNoHandle || text.size() >= 256) return 0;
    PacketBuilder<320> p;
    // The inner call fills p and gives its length before LuaMsgToMap starts, and p goes by
    // reference, so the finished packet is what is sent.
    LuaMsgToMap(*centre, p, LuaMsgMobDialog(p, mobId, text));
    return 0;
}

int cMobDialog_Obj(lua_State* L) {
    FUNCTION_TRACE("cMobDialog_Obj");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_IsDead() || o->so_ObjectType() != ObjectKind::Player) return 0;
    if (lg_Text(L, 2) == nullptr || lg_Text(L, 3) == nullptr || lg_Text(L, 4) == nullptr) return 0;
    // The centre is not used for sending; the test makes the call give up for a player who is not
    // on a map.
    if (LuaMsgCentreOf(*o) == nullptr) return 0;
    const uint16_t mobId = LuaMsgMobId(L, 2);
    std::string text;
    if (mobId == kLuaMsgNoHandle || !LuaMsgDocument(L, 3, 4, &text) || text.size() >= 256) return 0;
    PacketBuilder<320> p;
    // Goes out through so_SendProtocol, while the script messages use the player's map packet
    // sender.
    LuaMsgToPlayer(*o, p, LuaMsgMobDialog(p, mobId, text), "cMobDialog_Obj", false);
    return 0;
}

int cMobDialog_Range(lua_State* L) {
    FUNCTION_TRACE("cMobDialog_Range");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_IsDead()) return 0;
    // Argument 3 is the range, so the document and the key are arguments 4 and 5 here.
    if (lg_Text(L, 2) == nullptr || lg_Text(L, 4) == nullptr || lg_Text(L, 5) == nullptr) return 0;
    if (LuaMsgCentreOf(*o) == nullptr) return 0;
    const uint16_t mobId = LuaMsgMobId(L, 2);
    std::string text;
    if (mobId == kLuaMsgNoHandle || !LuaMsgDocument(L, 4, 5, &text) || text.size() >= 256) return 0;
    PacketBuilder<320> p;
    const int length = LuaMsgMobDialog(p, mobId, text);
    // A negative range would become a huge unsigned one, so it is raised to 0, which scans the
    // map's view distance.
    LuaMsgAround(*o, o->so_GetLocation(), uint32_t(std::max(0, lg_Int(L, 3))), p, length);
    return 0;
}

int cMobDialog_FileName(lua_State* L) {
    FUNCTION_TRACE("cMobDialog_FileName");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    bool given = false;
    const std::string_view file = LuaMsgText(L, 2, &given);
    std::string text;
    // The file name is sent as given, without a mob lookup; an empty one passes, a missing one
    // does not.
    if (centre == nullptr || !given || !LuaMsgDocument(L, 3, 4, &text) || text.size() >= 256) return 0;
    PacketBuilder<320> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_MOBDIALOG_FILENAME_CMD);
    // The 33-byte name field ends at 35, where the length byte stands, and the text follows at 36.
    LuaMsgFixed(d + 2, 33, file, 32);
    d[35] = char(uint8_t(text.size()));
    std::memcpy(d + 36, text.data(), text.size());
    LuaMsgToMap(*centre, p, 36 + int(text.size()));
    return 0;
}

int cMobDialog_String(lua_State* L) {
    FUNCTION_TRACE("cMobDialog_String");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    bool given = false;
    const std::string_view text = LuaMsgText(L, 3, &given);
    // The text comes straight from the script, and the limit is one lower than for document texts:
    // 254 bytes pass, 255 do not.
    if (centre == nullptr || lg_Text(L, 2) == nullptr || !given || text.size() >= 255) return 0;
    const uint16_t mobId = LuaMsgMobId(L, 2);
    if (mobId == kLuaMsgNoHandle) return 0;
    PacketBuilder<320> p;
    LuaMsgToMap(*centre, p, LuaMsgMobDialog(p, mobId, text));
    return 0;
}

// --- script messages ---

int cScriptMessage(lua_State* L) {
    FUNCTION_TRACE("cScriptMessage");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    bool given = false;
    const std::string_view message = LuaMsgText(L, 2, &given);
    if (centre == nullptr || !given) return 0;
    PacketBuilder<> p;
    // Arguments 3 to 7 are the five texts; those the script leaves out travel with length 0.
    LuaMsgToMap(*centre, p, LuaMsgScenarioScript(p, L, message, 3));
    return 0;
}

int cScriptMessage_Obj(lua_State* L) {
    FUNCTION_TRACE("cScriptMessage_Obj");
    OrvelObject* o = lg_Object(L, 1);
    bool given = false;
    const std::string_view message = LuaMsgText(L, 2, &given);
    // The kind is tested before the packet is built, so a call on another object costs no work.
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || !given) return 0;
    PacketBuilder<> p;
    LuaMsgToPlayer(*o, p, LuaMsgScenarioScript(p, L, message, 3), "cScriptMessage_Obj", true);
    return 0;
}

int cScriptMessage_Range(lua_State* L) {
    FUNCTION_TRACE("cScriptMessage_Range");
    OrvelObject* o = lg_Object(L, 1);
    const int32_t range = lg_Int(L, 2);
    bool given = false;
    const std::string_view message = LuaMsgText(L, 3, &given);
    // Range 0 is refused, since the scan would take it as the map's view distance.
    if (o == nullptr || range == 0 || !given) return 0;
    PacketBuilder<> p;
    const int length = LuaMsgScenarioScript(p, L, message, 4);
    // The players are gathered first and sent to after the scan, so sending does not run inside
    // the walk. Each send checks the frame again, and one that does not fit is logged once for
    // each player found.
    AxialListNearObjectList near(ObjectKind::Player);
    o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), uint32_t(range), nullptr, &near, false,
                            kNoObject);
    for (OrvelObject* player : near.objects) LuaMsgToPlayer(*player, p, length, "cScriptMessage_Range", true);
    return 0;
}

int cScriptMsg(lua_State* L) {
    FUNCTION_TRACE("cScriptMsg");
    if (!lg_Given(L, 1)) return 0;
    const uint16_t speaker = lg_Given(L, 2) ? lg_Handle(L, 2) : kLuaMsgNoHandle;
    bool given = false;
    const std::string_view message = LuaMsgText(L, 3, &given);
    if (!given) return 0;
    PacketBuilder<> p;
    // Built before the receiver is known, because both branches below send the same packet.
    const int length = LuaMsgActScript(p, proto::NC_ACT_SCRIPTMSG_CMD, speaker, L, message, 4);
    // The Lua type decides: a number is a player's handle and a string is a map name, even "12".
    // Any other type sends nothing. Test before reading the argument with lg_Text, which would
    // turn a number into a string.
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const uint16_t handle = lg_Handle(L, 1);
        OrvelObject* o = handle != kLuaMsgNoHandle ? lg_Object(L, 1) : nullptr;
        if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_IsDead()) return 0;
        LuaMsgToPlayer(*o, p, length, "cScriptMsg", true);
    } else if (lua_type(L, 1) == LUA_TSTRING) {
        OrvelObject* centre = lg_Centre(lg_Map(L, 1));
        if (centre == nullptr) return 0;
        // With a speaker still registered, the players in sight of it get the message. Without
        // one, or when its slot is empty, the whole map does.
        OrvelObject* from = speaker != kLuaMsgNoHandle ? g_OrvelObjectManager.som_GetObject(speaker) : nullptr;
        if (from != nullptr)
            LuaMsgAround(*centre, from->so_GetLocation(), 0, p, length);
        else
            LuaMsgToMap(*centre, p, length);
    }
    return 0;
}

int cScriptMsg_World(lua_State* L) {
    FUNCTION_TRACE("cScriptMsg_World");
    const uint16_t speaker = lg_Given(L, 1) ? lg_Handle(L, 1) : kLuaMsgNoHandle;
    bool given = false;
    const std::string_view message = LuaMsgText(L, 2, &given);
    if (!given) return 0;
    PacketBuilder<> p;
    const int length = LuaMsgActScript(p, proto::NC_ACT_SCRIPTMSG_WORLD_CMD, speaker, L, message, 3);
    // This packet goes to the world manager and not through LuaMsgToPlayer, so the length check
    // and its log line are repeated here.
    if (!p.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail("cScriptMsg_World : Packet Too Long", length);
        return 0;
    }
    p.pp_SendPacket(WorldManagerLinks().sls_GetSession());
    return 0;
}

int cSimpleChatScriptMsg(lua_State* L) {
    FUNCTION_TRACE("cSimpleChatScriptMsg");
    // Tests exact types, so a numeric text as handle or a number as message is refused.
    if (lua_type(L, 1) != LUA_TNUMBER || lua_type(L, 2) != LUA_TSTRING) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    size_t n = 0;
    const char* message = lua_tolstring(L, 2, &n);
    // Enough because no argument texts follow: the packet is 41 bytes whatever the message, which
    // is cut to 32.
    PacketBuilder<64> p;
    const int length =
        LuaMsgActScript(p, proto::NC_ACT_SCRIPTMSG_CMD, uint16_t(o->so_OwnHandle()), L, std::string_view(message, n), -1);
    // The object is the speaker and also the centre of the view, so those who see it get the
    // message.
    if (!p.pp_SetPacketLen(length) || !cLuaBroadcast(o, kLuaMsgNoHandle, &p, length)) return 0;
    return lg_Push1(L);
}

int cSystemMessage_Obj(lua_State* L) {
    FUNCTION_TRACE("cSystemMessage_Obj");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    std::string text;
    // There is no test for a player here; LuaMsgToPlayer refuses other objects and nothing is
    // sent.
    if (o == nullptr || !LuaMsgDocument(L, 2, 3, &text) || text.size() >= 256) return 0;
    PacketBuilder<320> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_SYSTEMMESSAGE_CMD);
    d[2] = char(uint8_t(text.size()));
    std::memcpy(d + 3, text.data(), text.size());
    LuaMsgToPlayer(*o, p, 3 + int(text.size()), "cSystemMessage_Obj", false);
    return 0;
}

// --- notices and announcements ---

int cNotice(lua_State* L) {
    FUNCTION_TRACE("cNotice");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    std::string text;
    if (centre == nullptr || !LuaMsgDocument(L, 2, 3, &text)) return 0;
    // The wall is given a pointer into text, so text has to outlive the scan below.
    AxialListWall wall(text.c_str());
    centre->so_AllInMap1(&wall, false);
    return 0;
}

int cNoticeString(lua_State* L) {
    FUNCTION_TRACE("cNoticeString");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    bool given = false;
    const std::string_view text = LuaMsgText(L, 2, &given);
    if (centre == nullptr || !given) return 0;
    // The wall takes a plain C text with no length, so a zero byte inside the script's string ends
    // the notice there.
    const std::string said(text);
    AxialListWall wall(said.c_str());
    centre->so_AllInMap1(&wall, false);
    return 0;
}

int cNotice_Obj(lua_State* L) {
    FUNCTION_TRACE("cNotice_Obj");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    // The kind is tested before so_ply_Notice is called, and dead players get no notice.
    if (o == nullptr || o->so_IsDead() || o->so_ObjectType() != ObjectKind::Player) return 0;
    std::string text;
    if (!LuaMsgDocument(L, 2, 3, &text)) return 0;
    o->so_ply_Notice(text.c_str());
    return 0;
}

int cNoticeRedWarningCode(lua_State* L) {
    FUNCTION_TRACE("cNoticeRedWarningCode");
    const char* name = lg_Text(L, 2);
    if (name == nullptr || std::strlen(name) < 2) return 0;
    static const struct {
        const char* name;
        uint32_t code;
    } kWarnings[] = {{"Started", 8224}, {"Remain30sec", 8225}, {"BeAwakened", 8226}, {"Remain1min", 8227}};
    // 0 means that no name matched, so an entry added to the table must have a code other than 0.
    // The comparison is exact and minds upper and lower case.
    uint32_t code = 0;
    for (const auto& w : kWarnings)
        if (std::strcmp(name, w.name) == 0) code = w.code;
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (code == 0 || centre == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_REDWARNING_CMD);
    std::memcpy(d + 2, &code, 4);
    LuaMsgToMap(*centre, p, 6);
    // Answers the boolean true, where the other globals here answer the number 1; a script
    // comparing with 1 would not match.
    lua_pushboolean(L, 1);
    return 1;
}

int cStartMsg_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cStartMsg_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_GUILD_BATTLESTART_MSG_CMD);
    const uint32_t value = 5;
    std::memcpy(d + 2, &value, 4);
    // The command word and the four-byte value make 6 bytes.
    LuaMsgToMap(*centre, p, 6);
    return 0;
}

// --- menus ---

int cServerMenu(lua_State* L) {
    FUNCTION_TRACE("cServerMenu");
    if (!lg_Given(L, 1) || !lg_Given(L, 2)) return 0;
    OrvelObject* player = lg_Object(L, 1);
    const char* title = lg_Text(L, 3);
    if (player == nullptr || player->so_ObjectType() != ObjectKind::Player || title == nullptr) return 0;
    ServerMenuFuncter::LuaMenuEntry entry{};
    entry.owner = lg_Handle(L, 2);
    // The owner as it is now: a later owner of the slot never answers.
    OrvelObject* owner = g_OrvelObjectManager.som_GetObject(entry.owner);
    // An empty slot gives 0xFFFFFFFF. The menu still opens, because the owner is not needed to
    // show it.
    entry.ownerSerial = owner != nullptr ? owner->so_GetSerial() : 0xFFFFFFFFu;
    // The title starts the menu, the items are added next and the open call comes last, so this
    // order must be kept.
    ServerMenu::sp_ServerMenuTitle(*player, title);
    // Each item is a pair of text and function name: k = 1 reads arguments 4 and 5, k = 2 reads 6
    // and 7. The first pair with a missing half ends the list, and past the last argument lg_Text
    // gives null, so the loop ends. With no pair at all the menu opens empty.
    for (int k = 1;; ++k) {
        const char* item = lg_Text(L, 2 * k + 2);
        size_t n = 0;
        const char* function = lg_Text(L, 2 * k + 3, &n);
        if (item == nullptr || function == nullptr) break;
        // The one entry is reused for each item. Clearing the whole field keeps the end of a
        // longer earlier name out of a shorter one, and a name that fills the field has no closing
        // zero.
        LuaMsgFixed(entry.function, sizeof entry.function, std::string_view(function, n), sizeof entry.function);
        ServerMenu::sp_ServerMenuItem(*player, &ServerMenuFuncter::smfm_LuaFuncExec, item, &entry, sizeof entry);
    }
    ServerMenu::sp_ServerMenuOpen(*player, kLuaMsgMenuKind, ServerMenu::kNoNPC, nullptr, kLuaMsgMenuRange);
    return lg_Push1(L);
}

int cNPCMenuOpen(lua_State* L) {
    FUNCTION_TRACE("cNPCMenuOpen");
    if (!lg_Given(L, 1) || !lg_Given(L, 2)) return 0;
    OrvelObject* npc = lg_Object(L, 1);
    OrvelObject* player = lg_Object(L, 2);
    // An object without a mob id cannot open an NPC menu.
    if (npc == nullptr || player == nullptr || npc->so_GetMobID() == 0xFFFF) return 0;
    // Answers 1 even when the second object is not a player and no request was sent.
    if (OrvelPlayer* p = CastToPlayer(player)) PlayerHooks::so_ply_SendMenuOpenReq(*p, *npc);
    return lg_Push1(L);
}

int cClassChangeOpen(lua_State* L) {
    FUNCTION_TRACE("cClassChangeOpen");
    if (!lg_Given(L, 1)) return 0;
    OrvelPlayer* p = CastToPlayer(lg_Object(L, 1));
    // Any object that is not a player gives nil and opens nothing.
    if (p == nullptr) return 0;
    ClassChange::sp_OpenClassChangeMenu(*p);
    return lg_Push1(L);
}

} // namespace lua
