// A script's camera move on a busy map of 1,500 players: the camera packet
// to every player of the map, then each player shown what lies within the
// camera's distance of its point. The main round that sends what the move
// queued runs outside the measure.
#include <benchmark/benchmark.h>

#include <lua5.2/lua.hpp>

#include <string>

#include "bench/BusyMapScene.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"

namespace {

void BM_LuaCameraMoveBusyMap(benchmark::State& state) {
    InstallLuaService();
    busymap::Options o;
    o.quiet = true;
    busymap::Scene scene(o);
    LuaScriptScenario script;
    if (!script.ls_LoadText("", "camera")) busymap::Fail("the camera script does not load");
    lua_State* L = script.ls_State();
    FieldMap& map = *busymap::TheWorld().map;
    const std::string name(map.fm_Name.fn_Bytes, map.fm_Name.fn_Length());
    const std::string chunk = "cCameraMove('" + name + "', " + std::to_string(map.fm_Width / 2) + ", " +
                              std::to_string(map.fm_Height / 2) + ", 10, 20, " + std::to_string(state.range(0)) +
                              ", 0)";
    if (luaL_loadstring(L, chunk.c_str()) != 0) busymap::Fail("the camera chunk does not load");
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        if (lua_pcall(L, 0, 0, 0) != 0) busymap::Fail("the camera move failed");
        state.PauseTiming();
        scene.Between();
        scene.Round();
        state.ResumeTiming();
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    state.counters["players"] = double(scene.Clients().size());
}
BENCHMARK(BM_LuaCameraMoveBusyMap)->Arg(300)->Arg(1000)->ArgName("distance")->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
