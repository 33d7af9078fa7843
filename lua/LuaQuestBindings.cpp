// The globals with which scripts drive quests and kingdom quests: scripted
// kills, the kingdom quest's result, reward and end, its limit, team battle,
// team types and joiners.
#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "lua/LuaGlobals.h"
#include "player/PlayerService.h"
#include "script/KQRewardPay.h"
#include "script/KingdomQuest.h"
#include "script/ScriptService.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/AxialListVisitors.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;

namespace {

// The objects the result leaves on the map's clearing: NPCs, monsters,
// doors and bandits; the end keeps the bandits.
constexpr uint32_t kQuestResultClear = 432, kQuestEndClear = 176;
// The answer of cGetKQTeamType for anything that has no side, so that a script can tell it from a
// side the object does report.
constexpr uint8_t kQuestNoTeam = 2;

// The kingdom quest of the map; null without one.
KingdomQuest::KQElement* QuestKQOf(const FieldMap* map) {
    // -1 marks a map that belongs to no kingdom quest, so the container is not searched for it.
    // Callers may pass a null map and need only test the result.
    if (map == nullptr || map->fm_GetKQHandle() == -1) return nullptr;
    return KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(map->fm_GetKQHandle());
}

// The gate before each scripted kill. The order counts: null, kind and death are settled before
// the quest service is asked about the object.
bool QuestHasQuests(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player && !o->so_IsDead() &&
           script::ObjectOps::Of(*o).CQuestZone_Has(*o);
}

// One scripted kill for the player's quests (-1: every quest in progress);
// 0 when it counted for none.
int QuestKill(OrvelObject& player, int32_t quest, uint16_t mob) {
    script::ObjectOps& ops = script::ObjectOps::Of(player);
    // Only -1 selects the variant for all quests. Any other number is cut to 16 bits and taken as
    // one quest's number.
    return quest == -1 ? ops.CQuestZone_QuestScriptMobKill(player, mob)
                       : ops.CQuestZone_QuestScriptMobKillOfQuest(player, uint16_t(quest), mob);
}

uint16_t QuestMobOf(lua_State* L, int arg) {
    const char* name = lg_Text(L, arg);
    return name != nullptr ? g_MobDataBox.mdb_IndexFromName(name) : MobDataBox::kNoMob;
}

// The result's visit, then the command word alone to each player.
class QuestResultVisit : public AxialListKQEndLua {
public:
    // The packet is held by reference, so it has to outlive the visit. cQuestResult keeps both on
    // its own stack, with the packet built first.
    QuestResultVisit(ProtocolPacket& packet, int32_t result) : AxialListKQEndLua(nullptr, result), packet_(packet) {}
    bool ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) override {
        // The inherited work comes first for every object met, then the packet for players only.
        // The base's answer is dropped and true is returned each time.
        AxialListKQEndLua::ali_Work(scanner, met, d);
        if (met != nullptr && met->so_ObjectType() == ObjectKind::Player) met->so_SendProtocol(packet_);
        return true;
    }

private:
    ProtocolPacket& packet_;
};

} // namespace

int cQuestMobKill(lua_State* L) {
    FUNCTION_TRACE("cQuestMobKill");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const uint16_t mob = QuestMobOf(L, 3);
    if (!QuestHasQuests(o) || mob == MobDataBox::kNoMob) return 0;
    // The number of quests reached is not passed on: the script gets no result whether the kill
    // counted or not.
    QuestKill(*o, lg_Int(L, 2), mob);
    return 0;
}

int cQuestMobKill_AllInMap(lua_State* L) {
    FUNCTION_TRACE("cQuestMobKill_AllInMap");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    const uint16_t mob = QuestMobOf(L, 3);
    if (centre == nullptr || mob == MobDataBox::kNoMob) return 0;
    // Here -1 has the same meaning as in cQuestMobKill, every quest in progress, and it is applied
    // to each player in turn.
    const int32_t quest = lg_Int(L, 2);
    AxialListPlayerList players;
    centre->so_AllInMap1(&players, false);
    // At most min(count, players) kills each, as the kill loop always did.
    const int64_t times = std::min<int64_t>(lg_Int(L, 4), int64_t(players.objects.size()));
    // With 10 kills asked and 3 players on the map the limit is 3, so each player is credited up
    // to 3 times. The limit uses all players found, including those the gate below skips. A count
    // of 0 or less credits nobody.
    for (OrvelObject* p : players.objects) {
        if (!QuestHasQuests(p)) continue;
        // The first kill that counts for no quest ends this player's turn, and the next player
        // starts afresh.
        for (int64_t i = 0; i < times; ++i)
            if (QuestKill(*p, quest, mob) == 0) break;
    }
    return 0;
}

int cQuestResult(lua_State* L) {
    FUNCTION_TRACE("cQuestResult");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    const char* word = lg_Text(L, 2);
    if (centre == nullptr || word == nullptr) return 0;
    ProtocolCommand c{0, 0};
    // The words must match exactly, capital letter included. Any other word leaves before a packet
    // is sent or an object is cleared.
    if (std::strcmp(word, "Success") == 0)
        c = proto::NC_KQ_SUCCESS_CMD;
    else if (std::strcmp(word, "Fail") == 0)
        c = proto::NC_KQ_FAIL_CMD;
    else
        return 0;
    PacketBuilder<8> p;
    p.pp_SetProtocol(c);
    // Two bytes are the command word alone; the packet carries no body.
    if (!p.pp_SetPacketLen(2)) return 0;
    QuestResultVisit visit(p, int32_t(c.command));
    centre->so_AllInMap1(&visit, false);
    // Clearing waits until the visit is done, because the visit still walks the objects that this
    // call takes off the map.
    map->fm_ClearObject(kQuestResultClear);
    return lg_Push1(L);
}

int cReward(lua_State* L) {
    FUNCTION_TRACE("cReward");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    const char* kind = lg_Text(L, 2);
    if (centre == nullptr || kind == nullptr) return 0;
    // Only "KQ" pays anything out here. Another word does nothing, yet still answers 1.
    if (std::strcmp(kind, "KQ") == 0) {
        KingdomQuest::KQElement* quest = QuestKQOf(map);
        if (quest == nullptr) {
            g_Assert.ac_AssertFail("cReward : No KQ info", 0);
            return 0;
        }
        // The quest's handle and its required kills go to the visitor, which then settles the
        // reward for each object it meets.
        AxialListKQRewardLua reward(quest->kqe_Handle(), quest->kqe_RequiredKills());
        centre->so_AllInMap1(&reward, false);
    }
    return lg_Push1(L);
}

int cEndOfKingdomQuest(lua_State* L) {
    FUNCTION_TRACE("cEndOfKingdomQuest");
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr) return 0;
    KingdomQuest::KQElement* quest = QuestKQOf(map);
    if (quest == nullptr) {
        g_Assert.ac_AssertFail("cEndOfKingdomQuest : Invalid Orvel Quest", 0);
        return 0;
    }
    // The world manager is told with the quest's handle before the map is cleared. Without a quest
    // neither step happens and an assertion is logged.
    WorldManagerSession::wms_EndOfKQPacket(WorldManagerLinks().sls_GetSession(), uint32_t(quest->kqe_Handle()));
    map->fm_ClearObject(kQuestEndClear);
    return lg_Push1(L);
}

int cKQRewardIndex(lua_State* L) {
    FUNCTION_TRACE("cKQRewardIndex");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const char* name = lg_Text(L, 2);
    if (o == nullptr || o->so_IsDead() || name == nullptr || o->so_ObjectType() != ObjectKind::Player) return 0;
    KQRewardPay::so_ply_KQRewardIndex(*o, name);
    return 0;
}

int cGetKQLimitSecond(lua_State* L) {
    FUNCTION_TRACE("cGetKQLimitSecond");
    // The map has to be named by text here; any value lg_Text cannot read ends the call before the
    // map is looked up.
    if (lg_Text(L, 1) == nullptr) return 0;
    KingdomQuest::KQElement* quest = QuestKQOf(lg_Map(L, 1));
    if (quest == nullptr) return 0;
    // The record holds minutes: 30 gives 1800. The value becomes a double before it is multiplied.
    return lg_PushNumber(L, double(quest->U16(KingdomQuest::Record::kTimeLimit)) * 60);
}

int cGetKQTeamType(lua_State* L) {
    FUNCTION_TRACE("cGetKQTeamType");
    OrvelObject* o = lg_Given(L, 1) ? lg_Object(L, 1) : nullptr;
    uint8_t team = kQuestNoTeam;
    // Players and monsters have a side of their own. Everything else, a missing object included,
    // keeps the no-team value, so a script always gets an integer.
    if (o != nullptr && (o->so_ObjectType() == ObjectKind::Player || CastToOrvelMob(o) != nullptr))
        team = o->so_GetKingdomQuestSide();
    lua_pushinteger(L, team);
    return 1;
}

int cIsKQJoiner(lua_State* L) {
    FUNCTION_TRACE("cIsKQJoiner");
    OrvelObject* o = lg_Given(L, 1) ? lg_Object(L, 1) : nullptr;
    bool joiner = false;
    if (o != nullptr && o->so_ObjectType() == ObjectKind::Player) {
        // The object gives its map as the base type. If the map is no FieldMap the cast yields
        // null, which QuestKQOf answers with null, and the player counts as no joiner.
        KingdomQuest::KQElement* quest = QuestKQOf(dynamic_cast<FieldMap*>(o->so_GetFieldMap()));
        joiner = quest != nullptr &&
                 quest->players.kqpil_Find(player::ObjectOps::Of(*o).sp_GetCharNo(*o)) != nullptr;
    }
    lua_pushboolean(L, joiner ? 1 : 0);
    return 1;
}

int cSetTeamBattle(lua_State* L) {
    FUNCTION_TRACE("cSetTeamBattle");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    KingdomQuest::KQElement* quest = QuestKQOf(map);
    if (centre == nullptr || quest == nullptr) return 0;
    // Lua's own truth rule applies: only nil, false or a missing argument switch the battle off.
    // The number 0 switches it on.
    const bool on = lua_toboolean(L, 2) != 0;
    // The quest's flag is set before the players are told, with command 40 for on and 41 for off.
    quest->teamBattle = on ? 1 : 0;
    PacketBuilder<8> p;
    p.pp_SetProtocol(DEPT_MAP, on ? 40 : 41);
    if (!p.pp_SetPacketLen(2)) return 0;
    AxialListPlayerList players;
    centre->so_AllInMap1(&players, false);
    for (OrvelObject* player : players.objects) player->so_SendProtocol(p);
    return 0;
}

} // namespace lua
