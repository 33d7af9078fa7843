// Operator commands on quests, kingdom quests, scenarios and Lua: quest
// requests as the operator's client would send them, rewards, scenarios
// played, stopped and reloaded, the operator's interrupt, the Lua observer,
// a function of a target's script and the pet scripts.
#include <lua5.2/lua.hpp>

#include <cstring>

#include "combat/CombatService.h"
#include "command/AdminCommandSupport.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "lua/AIScriptContainer.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaService.h"
#include "script/KQContribute.h"
#include "script/KQRewardPay.h"
#include "script/KingdomQuest.h"
#include "script/KingdomQuestReward.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScriptPacketHandlers.h"
#include "script/ScriptService.h"
#include "script/quill/ScriptValue.h"
#include "server/ProtocolCommands.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapBlockInformation.h"
#include "world/MapClusterManager.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/ScriptInterrupts.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

namespace {

// The kinds "&bigbang" clears: NPCs, monsters, doors, bandits, effects.
constexpr uint32_t kBigBangKinds = 944;

// Builds the packet a client would send and calls its handler directly, so a quest started or read
// by command passes through the same handling as one from the client. The start flag picks both
// the command word and the handler, and the two choices must match.
void RunQuestRequest(OrvelObject& player, int argc, AmpArgs& args, bool start) {
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // Four bytes: the command word in the first two and the quest number in the last two. The
    // alignment lets the buffer be viewed as a NETCOMMAND.
    alignas(8) char packet[4] = {};
    const ProtocolCommand word = start ? proto::NC_QUEST_START_REQ : proto::NC_QUEST_READ_REQ;
    const uint16_t command = word.Word();
    // Without exactly one argument the number is 0xFFFF. "300" goes out as 300; only the low 16
    // bits of a number are kept.
    const uint16_t quest = argc == 2 ? uint16_t(std::strtoul(args[0], nullptr, 10)) : 0xFFFF;
    std::memcpy(packet, &command, 2);
    std::memcpy(packet + 2, &quest, 2);
    NETCOMMAND* request = reinterpret_cast<NETCOMMAND*>(packet);
    if (start)
        ScriptClientPackets::sp_NC_QUEST_START_REQ(*p, request, int(sizeof packet), 0);
    else
        ScriptClientPackets::sp_NC_QUEST_READ_REQ(*p, request, int(sizeof packet), 0);
}

void KQLogLine(const char* what, const char* script) { Logs::KQLog << what << script << TextLog::endl; }

// Globals every Lua state has and no script defines: they reach files and
// code from text, so operator text must never name them.
bool StandardGlobal(const char* name) {
    // Names are compared whole and with case. The list is still needed beside the C function test
    // in ScriptDefines: a script that redefines print in Lua would pass that test, and its name is
    // refused here.
    static const char* const kStandard[] = {"dofile", "loadfile", "load", "loadstring", "require", "module",
                                            "collectgarbage", "rawset", "rawget", "setmetatable", "getmetatable",
                                            "pcall", "xpcall", "error", "print", "select", "next", "pairs",
                                            "ipairs", "tostring", "tonumber", "type", "assert", "rawequal",
                                            "rawlen", "unpack"};
    for (const char* s : kStandard)
        if (std::strcmp(s, name) == 0) return true;
    return false;
}

// True when the script's own chunk defines the global as a Lua function:
// library and bound functions are C functions and are refused.
bool ScriptDefines(LuaScriptScenario& script, const char* name) {
    lua_State* L = script.ls_State();
    // Checked before the Lua stack is touched: a script without a state has nothing to ask, and an
    // empty name or a standard one is refused outright.
    if (L == nullptr || name[0] == '\0' || StandardGlobal(name)) return false;
    // Pushes exactly one value, also for an unknown name, where it is nil and fails the function
    // test. The pop below restores the stack on both outcomes; without it each call would leave
    // one more value on the script's stack.
    lua_getglobal(L, name);
    const bool own = lua_isfunction(L, -1) && !lua_iscfunction(L, -1);
    lua_pop(L, 1);
    return own;
}

} // namespace

void AmpersandCommand::ac_QuestStart(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_QuestStart");
    RunQuestRequest(player, argc, args, true);
}

void AmpersandCommand::ac_QuestRead(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_QuestRead");
    RunQuestRequest(player, argc, args, false);
}

void AmpersandCommand::ac_QuestComplete(uint16_t, OrvelObject&, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_QuestComplete");
    (void)ac_Scanf(args[0]);
}

void AmpersandCommand::ac_KQReward(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_KQReward");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // The reward is looked up by the low 16 bits of the number. An id with no row pays nothing and
    // gives no answer.
    if (const KingdomQuestRew* row = g_KingdomQuestReward.kqr_FindById(uint16_t(ac_Scanf(args[0]))))
        KQRewardPay::sp_KQReward(*p, *row);
}

// Takes a map, a script and a text for the script. It resolves the map to its data for a default
// position, sends the operator there and then plays the script on the field of that map.
void AmpersandCommand::ac_KingdomQuest(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_KingdomQuest");
    const uint8_t* row = ZoneFields().fc_FindMapIDClient(args[0]);
    Name3 mapName;
    // The row is found by the first argument, but holds in its name column the name the map data
    // is filed under. That second name serves for the data lookup here and for the client's map in
    // the link below.
    if (row != nullptr) std::memcpy(mapName.fn_Bytes, row + FieldListRow::kName, 12);
    // A missing row becomes -1, the same as a negative answer from the lookup, so both cases end
    // in the one "Invalid map name" reply.
    const int32_t id = row != nullptr ? g_MapDataBox.mdb_IDFromName(mapName) : -1;
    // The index is unsigned, so the negative id must be sorted out before the cast: -1 would turn
    // into 4294967295.
    const MapInfo* info = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    if (info == nullptr) {
        ac_wall(player, "Invalid map name");
        return;
    }
    MapLinkRecord link{};
    link.mlr_SetMap(Name3(args[0]));
    link.mlr_SetClientMap(mapName);
    link.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info)));
    player.so_LinkTo(link, 6, 9);
    // Looked up by the first argument again, not by the data name. When no such field is found,
    // the move requested above still stands, but no script is played.
    FieldMap* map = ZoneFields().fc_FindFieldMap(Name3(args[0]));
    if (map == nullptr) {
        g_Assert.ac_AssertFail("AmpersandCommand::ac_KingdomQuest : Map not found", 0);
        return;
    }
    KQLogLine("&kingdomquet script load/", args[1]);
    ScriptValue argument(args[2]);
    map->fm_PlayFilm(args[1], argument.text);
}

// The counterpart of ac_KingdomQuest: clears the map of its objects, stops the named script there
// and closes the doors. The operator and the other players are not moved by it.
void AmpersandCommand::ac_BigBang(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_BigBang");
    FieldMap* map = ZoneFields().fc_FindFieldMap(Name3(args[0]));
    if (map == nullptr) {
        g_Assert.ac_AssertFail("AmpersandCommand::ac_KingdomQuest : Map not found", 0);
        ac_wall(player, "Invalid map name");
        return;
    }
    KQLogLine("&bigbang script unload/", args[1]);
    map->fm_ClearObject(kBigBangKinds);
    // A map may have no scenario player or no block information. Each part is tested for itself,
    // so a missing one does not keep the other from being tidied.
    if (Movie::CinemaComplex* cinema = map->fm_GetScenarioPlayer()) cinema->cc_StopFilm(args[1], map);
    if (MapBlock::MapBlockInformation* blocks = map->fm_GetBlockInfo()) blocks->mbi_Doors().mda_CloseAllDoor(*blocks);
}

// The one argument serves as the name of the script book and as the name of the map cluster, so it
// works for scripts named like their map. An unknown book leaves running scripts alone.
void AmpersandCommand::ac_ReloadKingdomQuest(uint16_t, OrvelObject&, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReloadKingdomQuest");
    if (g_ScenarioBookShelf.sbs_GetScenarioBook(args[0]) == nullptr) return;
    // Scripts are dropped before the book is loaded again, so that none goes on playing from a
    // book that is being replaced.
    MapClusterManager::g_ClusterManager.cm_AllDropFilm(Name3(args[0]));
    g_ScenarioBookShelf.sbsReLoad(args[0]);
}

void AmpersandCommand::ac_EndOfKQ(uint16_t, OrvelObject&, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_EndOfKQ");
    if (WorldManagerSession* session = WorldManagerLinks().sls_GetSession())
        WorldManagerSession::wms_EndOfKQPacket(session, uint32_t(ac_Scanf(args[0])));
}

// Reports the number of kingdom quest entries and then, when the operator's map belongs to a
// quest, his own kills in it. The first line is printed in any case.
void AmpersandCommand::ac_AmIBusy(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_AmIBusy");
    Say(player, "TotalKQList : %d", int(KQContribute::g_KQContributeList.kqcl_Count()));
    const FieldMap* map = MapOf(player);
    // No map and a map without a quest both give -1 and so share the "No KQ" answer. A handle that
    // is set but not in the container is reported apart from that, with its number.
    const int32_t handle = map != nullptr ? map->fm_GetKQHandle() : -1;
    if (handle == -1) {
        ac_wall(player, "No KQ");
        return;
    }
    if (KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(handle) == nullptr) {
        Say(player, "KQElement[%d] not found", int(handle));
        return;
    }
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    Say(player, "MyKill : %d", int(KQContribute::g_KQContributeList.kqcl_GetMobKill(handle, charNo)));
}

// Raises the operator interrupt on the map where the operator stands and passes the name of the
// script block to call. Both refusals are answered, since otherwise a mistyped command would look
// like a script that did nothing.
void AmpersandCommand::ac_ScriptInterrupt(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ScriptInterrupt");
    if (argc != 2) {
        ac_wall(player, "Called block needed");
        return;
    }
    FieldMap* map = MapOf(player);
    if (map == nullptr) {
        ac_wall(player, "Null map");
        return;
    }
    ScriptInterrupt::AdminEvent event{};
    // The event starts zeroed and at most its size less one byte is copied, so the block name
    // always ends in a zero; a longer name is cut.
    std::strncpy(event.block, args[0], sizeof event.block - 1);
    event.value = uint16_t(player.so_GetHandle());
    map->fm_ScriptInterrupt(ScriptInterrupt::sim_AdminInterrupt, &event);
}

// Plays the script of the instance dungeon row for level 1 on a free map of the cluster the
// operator is in. Nothing here moves the operator to that map.
void AmpersandCommand::ac_PlayInstanceDungeon(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_PlayInstanceDungeon");
    const FieldMap* here = MapOf(player);
    if (here == nullptr) return;
    const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMapLevel(here->fm_Name, 1);
    const int32_t regnum = int32_t(player::ObjectOps::Of(player).sp_GetCharNo(player));
    FieldMap* empty =
        MapClusterManager::g_ClusterManager.cm_FindEmptyByRegnum(here->fm_Name, regnum, 0, 1, ServerTick::Now());
    if (row == nullptr || empty == nullptr) return;
    // One byte more than the column and zeroed, because a film name that fills its column has no
    // end mark of its own. ac_ReloadInstanceDungeon reads the column the same way.
    char film[MapClusterManager::DungeonRowColumn::kFilmWidth + 1] = {};
    std::memcpy(film, row + MapClusterManager::DungeonRowColumn::kFilm, sizeof film - 1);
    ScriptValue argument;
    empty->fm_PlayFilm(film, argument.text);
}

// Like ac_ReloadKingdomQuest, but the film name comes from the dungeon row of level 1 instead of
// from the argument. The scripts on the map's cluster are dropped first and the book is loaded
// again after that.
void AmpersandCommand::ac_ReloadInstanceDungeon(uint16_t, OrvelObject&, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReloadInstanceDungeon");
    const Name3 map(args[0]);
    const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMapLevel(map, 1);
    if (row == nullptr) return;
    char film[MapClusterManager::DungeonRowColumn::kFilmWidth + 1] = {};
    std::memcpy(film, row + MapClusterManager::DungeonRowColumn::kFilm, sizeof film - 1);
    MapClusterManager::g_ClusterManager.cm_AllDropFilm(map);
    g_ScenarioBookShelf.sbsReLoad(film);
}

void AmpersandCommand::ac_LuaObserver(uint16_t, OrvelObject& player, int argc, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_LuaObserver");
    // Only the presence of an argument counts, not its text: "0" makes the operator the observer
    // just as "1" does. Calling it with no argument clears the observer.
    g_LuaObserver.lo_SetObserver(argc >= 2 ? &player : nullptr);
}

// Calls a function in the script of the object the operator has targeted, with one text argument.
// Having no target or no function name ends the command silently, while a refused name is
// answered.
void AmpersandCommand::ac_LuaFuncExec(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_LuaFuncExec");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr || argc < 2) return;
    LuaScriptScenario* script = target->so_GetAIBinding().instance;
    // The name is typed by the operator, so it must pass ScriptDefines before it reaches the call:
    // only functions written in Lua and not named like a standard global may run.
    if (script == nullptr || !ScriptDefines(*script, args[0])) {
        Say(player, "Not a function of the script : %s", args[0]);
        return;
    }
    LuaScriptArgument::LuaArgumentFuncExec argument(args[1]);
    target->so_AIScriptFuncExec2(args[0], argument);
}

void AmpersandCommand::ac_ReloadPetLua(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReloadPetLua");
    g_AIScriptPetContainer.aispc_Reload();
    // Nothing has failed here: the assert channel is used to leave a record of the reload beside
    // the answer to the operator.
    g_Assert.ac_AssertFail("Pet Lua Reloaded", 0);
    ac_wall(player, "Pet Lua Reloaded");
}
