// The globals with which battle events show scores: score boards, the
// seasonal board, the two-column ranking table and the top and result lists
// built from Lua tables. Each builds one packet for one player, the listed
// players or a whole map; a wrongly typed field sends nothing. Lists write at
// most the entries their layouts hold, so the count byte never wraps and no
// frame passes the send buffer.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScreenCommands.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

constexpr int kScoreNameWidth = 20;
constexpr int kScoreRankingEntries = 20, kScoreRankingEntrySize = 25, kScoreRankingSecond = 502;
constexpr int kScoreRankingLength = 1002;
constexpr int kScoreTopEntries = 32, kScoreTopEntrySize = 32, kScoreTopHead = 20;
// 7 + 38 x 215 = 8177 bytes, the most the send buffer holds.
constexpr int kScoreResultEntries = 215, kScoreResultEntrySize = 38, kScoreResultHead = 7;

void Put32(char* at, uint32_t v) { std::memcpy(at, &v, 4); }

void ScoreName(char* field, const char* text, size_t n) {
    std::memset(field, 0, kScoreNameWidth);
    std::memcpy(field, text, std::min<size_t>(n, kScoreNameWidth));
}

bool ScoreLivingPlayer(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player && !o->so_IsDead();
}

// A listed player who may be shown the lists: present, alive, placed and
// not view-restricted.
OrvelPlayer* ScoreListedPlayer(uint16_t handle) {
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (!ScoreLivingPlayer(o) || o->so_GetMode() == 0) return nullptr;
    OrvelPlayer* p = static_cast<OrvelPlayer*>(o);
    return p->so_ply_IsHideExceptMe() ? nullptr : p;
}

void ScoreToMap(OrvelObject& centre, ProtocolPacket& p, int length) {
    AxialListPacketBroadcast broadcast(p, length);
    centre.so_AllInMap1(&broadcast, false);
}

bool ScoreToPlayer(OrvelObject& o, ProtocolPacket& p, int length, const char* global, bool mapSender) {
    if (!p.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail((std::string(global) + " : Packet Too Long").c_str(), length);
        return false;
    }
    if (mapSender) {
        if (PacketContainerBase* sink = o.so_GetPacketSink()) sink->pcb_Append(static_cast<OrvelPlayer*>(&o), p);
    } else {
        o.so_SendProtocol(p);
    }
    return true;
}

// 22/60 {flag, A, B <= 5, C <= 99, D <= 5, E <= 99} from arguments 2 to 7.
void ScoreBoard(lua_State* L, ProtocolPacket& p) {
    char* d = p.pp_SetProtocol(proto::NC_KQ_SCOREBOARD_CMD);
    static constexpr uint8_t kMost[5] = {255, 5, 99, 5, 99};
    d[2] = char(lua_toboolean(L, 2) ? 1 : 0);
    for (int i = 0; i < 5; ++i) d[3 + i] = char(std::min(uint8_t(lg_Int(L, 3 + i)), kMost[i]));
}

// --- entry tables ---

// Reads field name of the table at index t; false when its type is not the
// one asked (the value stays on the stack either way).
bool ScoreField(lua_State* L, int t, const char* name, int type) {
    lua_getfield(L, t, name);
    return lua_type(L, -1) == type;
}

struct ScoreEntry {
    const char* name = nullptr;
    size_t nameLength = 0;
    int32_t kill = 0, death = 0, score = 0;
    uint16_t handle = 0xFFFF;
    uint32_t random = 0;
};

enum class ScoreRule { Hero, NewHero, Plain };

ScoreRule ScoreRuleOf(lua_State* L) {
    const char* rule = lg_Text(L, 2);
    if (rule != nullptr && std::strcmp(rule, "ConditionOfHero") == 0) return ScoreRule::Hero;
    if (rule != nullptr && std::strcmp(rule, "NewConditionOfHero") == 0) return ScoreRule::NewHero;
    return ScoreRule::Plain;
}

// The fields of the entry table at index t, in their order, each of its
// type; the score rule applied (draws: how often the ring for 10 advances).
bool ScoreReadEntry(lua_State* L, int t, ScoreRule rule, int32_t bonus, int draws, ScoreEntry* e) {
    if (!ScoreField(L, t, "CharName", LUA_TSTRING)) return false;
    e->name = lua_tolstring(L, -1, &e->nameLength);
    if (!ScoreField(L, t, "Kill", LUA_TNUMBER)) return false;
    e->kill = lg_Nearest(L, -1);
    if (!ScoreField(L, t, "Death", LUA_TNUMBER)) return false;
    e->death = lg_Nearest(L, -1);
    if (!ScoreField(L, t, "Score", LUA_TNUMBER)) return false;
    e->score = lg_Nearest(L, -1);
    if (!ScoreField(L, t, "Handle", LUA_TNUMBER)) return false;
    e->handle = lg_Handle(L, -1);
    // Plain 32-bit sums, as the client's fields are.
    switch (rule) {
    case ScoreRule::Hero: {
        e->kill = int32_t(uint32_t(e->kill) + 500u);
        uint32_t r = 0;
        for (int i = 0; i < draws; ++i) r = g_RandomTable.rt_TableRandom(10);
        e->random = r;
        e->score = int32_t(uint32_t(e->kill) - uint32_t(e->death) + r + uint32_t(bonus));
        break;
    }
    case ScoreRule::NewHero:
        e->score = int32_t(uint32_t(e->score) + uint32_t(bonus));
        break;
    case ScoreRule::Plain:
        e->score = int32_t(uint32_t(e->kill) - uint32_t(e->death) + uint32_t(bonus));
        break;
    }
    return true;
}

// The count byte: the entries written, lowered to a maximum other than 0.
int ScoreCount(int written, int32_t maximum) {
    if (maximum != 0 && maximum < written) return std::max(maximum, 0);
    return written;
}

// One ranking list from the table at arg into its 20 entries at d; false
// when a field has the wrong type. A table with more entries fills 20.
bool ScoreRanking(lua_State* L, int arg, char* d) {
    if (!lua_istable(L, arg)) return true;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    for (int i = 0; i < kScoreRankingEntries && lua_next(L, arg) != 0; ++i) {
        const int value = lua_gettop(L);
        char* e = d + kScoreRankingEntrySize * i;
        if (!ScoreField(L, value, "nRanking", LUA_TNUMBER)) return lua_settop(L, top), false;
        e[0] = char(uint8_t(lg_Int(L, -1)));
        if (!ScoreField(L, value, "sCharID", LUA_TSTRING)) return lua_settop(L, top), false;
        size_t n = 0;
        const char* name = lua_tolstring(L, -1, &n);
        ScoreName(e + 1, name, n);
        if (!ScoreField(L, value, "nScore", LUA_TNUMBER)) return lua_settop(L, top), false;
        Put32(e + 21, uint32_t(lg_Int(L, -1)));
        lua_settop(L, value - 1);  // the key stays for the next step
    }
    lua_settop(L, top);
    return true;
}

} // namespace

int cScoreBoard(lua_State* L) {
    FUNCTION_TRACE("cScoreBoard");
    OrvelObject* o = lg_Object(L, 1);
    if (!ScoreLivingPlayer(o)) return 0;
    PacketBuilder<16> p;
    ScoreBoard(L, p);
    ScoreToPlayer(*o, p, 8, "cScoreBoard", false);
    return 0;
}

int cScoreBoard_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cScoreBoard_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    PacketBuilder<16> p;
    ScoreBoard(L, p);
    ScoreToMap(*centre, p, 8);
    return 0;
}

int cWinter_Event_ScoreBoard_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cWinter_Event_ScoreBoard_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(proto::NC_KQ_WINTER_EVENT_SCOREBOARD_CMD);
    d[2] = 0;
    d[3] = char(uint8_t(lg_Int(L, 2)));
    d[4] = 0;
    d[5] = char(uint8_t(lg_Int(L, 3)));
    ScoreToMap(*centre, p, 6);
    return 0;
}

int cSendRankingList(lua_State* L) {
    FUNCTION_TRACE("cSendRankingList");
    OrvelObject* o = lg_Object(L, 1);
    if (!ScoreLivingPlayer(o)) return 0;
    PacketBuilder<kScoreRankingLength + 16> p;
    char* d = p.pp_SetProtocol(proto::NC_SCENARIO_RANKINGLIST_CMD);
    std::memset(d + 2, 0, kScoreRankingLength - 2);
    if (!ScoreRanking(L, 2, d + 2) || !ScoreRanking(L, 3, d + kScoreRankingSecond)) return 0;
    // The script may have freed the player while its tables were read.
    if (g_OrvelObjectManager.som_GetObject(lg_Handle(L, 1)) != o) return 0;
    ScoreToPlayer(*o, p, kScoreRankingLength, "cSendRankingList", true);
    return 0;
}

int cScoreTopList(lua_State* L) {
    FUNCTION_TRACE("cScoreTopList");
    if (lg_Centre(lg_Map(L, 1)) == nullptr || !lua_istable(L, 5)) return 0;
    const ScoreRule rule = ScoreRuleOf(L);
    const int32_t bonus = lg_Nearest(L, 3);
    const int32_t maximum = lg_Nearest(L, 4);
    PacketBuilder<> p;
    char* d = p.pp_SetProtocol(proto::NC_KQ_SCORETOPLIST_CMD);
    ScoreEntry entries[kScoreTopEntries];
    int n = 0;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (n < kScoreTopEntries && lua_next(L, 5) != 0) {
        const int value = lua_gettop(L);
        ScoreEntry& e = entries[n];
        if (!lua_istable(L, value) || !ScoreReadEntry(L, value, rule, bonus, 2, &e)) return lua_settop(L, top), 0;
        char* at = d + kScoreTopHead + kScoreTopEntrySize * n;
        ScoreName(at, e.name, e.nameLength);
        Put32(at + 20, uint32_t(e.kill));
        Put32(at + 24, uint32_t(e.death));
        Put32(at + 28, uint32_t(e.score));
        ++n;
        lua_settop(L, value - 1);
    }
    lua_settop(L, top);
    if (n == 0) return 0;
    const int count = ScoreCount(n, maximum);
    d[2] = char(uint8_t(count));
    Put32(d + 3, uint32_t(bonus));
    const int length = kScoreTopHead + kScoreTopEntrySize * count;
    for (int i = 0; i < n; ++i) {
        OrvelPlayer* player = ScoreListedPlayer(entries[i].handle);
        if (player == nullptr) break;
        d[7] = char(uint8_t(i));
        Put32(d + 8, uint32_t(entries[i].kill));
        Put32(d + 12, uint32_t(entries[i].death));
        Put32(d + 16, uint32_t(entries[i].score));
        ScoreToPlayer(*player, p, length, "cScoreTopList", true);
    }
    return 0;
}

int cScoreResultList(lua_State* L) {
    FUNCTION_TRACE("cScoreResultList");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr || !lua_istable(L, 5)) return 0;
    const ScoreRule rule = ScoreRuleOf(L);
    const int32_t bonus = lg_Nearest(L, 3);
    const int32_t maximum = lg_Nearest(L, 4);
    PacketBuilder<> p;
    char* d = p.pp_SetProtocol(proto::NC_KQ_SCORERESULTLIST_CMD);
    int n = 0;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (n < kScoreResultEntries && lua_next(L, 5) != 0) {
        const int value = lua_gettop(L);
        ScoreEntry e;
        if (!lua_istable(L, value) || !ScoreReadEntry(L, value, rule, bonus, 1, &e)) return lua_settop(L, top), 0;
        OrvelPlayer* player = ScoreListedPlayer(e.handle);
        const PlayerState* s = player != nullptr ? PlayerState::Of(*player) : nullptr;
        if (s == nullptr) return lua_settop(L, top), 0;
        char* at = d + kScoreResultHead + kScoreResultEntrySize * n;
        ScoreName(at, e.name, e.nameLength);
        const uint8_t place = n < 3 ? uint8_t(n + 1) : 0;
        at[20] = char(place | (s->shape & 0x80u));
        at[21] = char(s->ClassId());
        Put32(at + 22, uint32_t(e.kill));
        Put32(at + 26, uint32_t(e.death));
        Put32(at + 30, e.random);
        Put32(at + 34, uint32_t(e.score));
        ++n;
        lua_settop(L, value - 1);
    }
    lua_settop(L, top);
    if (n == 0) return 0;
    const int count = ScoreCount(n, maximum);
    d[2] = char(uint8_t(count));
    Put32(d + 3, uint32_t(bonus));
    ScoreToMap(*centre, p, kScoreResultHead + kScoreResultEntrySize * count);
    return 0;
}

} // namespace lua
