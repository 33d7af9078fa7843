// The start thread's loading: what comes before the stages, and the hook
// through which the process hands over its stage sequence.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "server/ServerClock.h"
#include "server/ZoneServer.h"
#include "world/WorldService.h"

namespace {

constexpr const char* kLuaFolder = "../9Data/Orvel/LuaScript/?.lua";
// Lua's own default search path, which an unset LUA_PATH stands for.
constexpr const char* kLuaDefaultPath = ";;";

ZoneServer::StageSequence& Sequence() {
    static ZoneServer::StageSequence sequence = nullptr;
    return sequence;
}

} // namespace

void ZoneServer::zs_SetStageSequence(StageSequence sequence) { Sequence() = sequence; }

std::string ZoneServer::zs_SetLuaPath() {
    const char* former = getenv("LUA_PATH");
    std::string value = std::string(former ? former : kLuaDefaultPath) + ";" + kLuaFolder;
    setenv("LUA_PATH", value.c_str(), 1);
    // Lua 5.2 reads LUA_PATH_5_2 before LUA_PATH: an inherited one would hide ours.
    setenv("LUA_PATH_5_2", value.c_str(), 1);
    return value;
}

void ZoneServer::zs_LoadStages() {
    FUNCTION_TRACE("ZoneServer::zs_StartThread");
    zs_ReadServerInformation();
    WorldService& world = WorldService::Get();
    // The distance table is filled on a thread of its own while the stages
    // load; a stage that asks for a direction first waits for it, and the
    // start waits for it whole below, before the clients' port opens.
    world.ddt_FillBeside();
    world.som_Initialize();
    zs_SetLuaPath();
    g_ServerClock.sc_Init();
    ClearMessageFile();
    if (FILE* f = fopen("MapLoad.txt", "w")) fclose(f);
    PrintMessageLine("ZoneServer::zs_start_old");
    if (!Sequence()) {
        g_Assert.ac_AssertFail("ZoneServer::zs_LoadStages : No loading stages", 0);
        g_Assert.ac_AssertExit("ZoneServer::zs_start_old");
    }
    Sequence()(*this);
    world.ddt_AwaitFill();
}
