// The Lua host on a busy map: a main round where every monster's routine
// calls its AI script (the sample lurker's form, answering 0), against the
// same round without scripts; and a chat pulled among thousands of triggers,
// of which a handful stand in range; and two map scans a script asks for,
// the count of the map's monsters and the list of objects nearest a point.
#include <benchmark/benchmark.h>

#include <lua5.2/lua.hpp>

#include <string>

#include "bench/BusyMapScene.h"
#include "lua/LuaFuncTrigger.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"
#include "server/CurrentServerTime.h"

namespace {

LuaScriptScenario& LuaBenchScript() {
    static LuaScriptScenario* script = [] {
        auto* s = new LuaScriptScenario;
        if (!s->ls_LoadText("calls = 0\n"
                            "function Lurker(handle, map) calls = calls + 1 return 0 end\n"
                            "function Heard(object, player, number, text) calls = calls + #text end\n"
                            "setmetatable(_G, {__index = function() return Heard end})\n",
                            "bench"))
            busymap::Fail("the bench script does not load");
        return s;
    }();
    return *script;
}

busymap::Scene& LuaBenchScene() {
    static busymap::Scene* scene = [] {
        InstallLuaService();
        busymap::Options o;
        o.players = 300;
        o.monsters = 2000;
        o.townSide = 3000;
        o.crowdMonsters = true;
        o.quiet = true;
        return new busymap::Scene(o);
    }();
    return *scene;
}

std::vector<OrvelObjectClass::OrvelObject*> LuaBenchObjects(uint8_t kind) {
    std::vector<OrvelObjectClass::OrvelObject*> out;
    const ObjectKindRange r = kObjectKindRanges[kind];
    for (uint32_t i = 0; i < r.capacity; ++i)
        if (OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(r.first + i))) out.push_back(o);
    return out;
}

void LuaBenchBind(bool scripted) {
    for (OrvelObjectClass::OrvelObject* m : LuaBenchObjects(ObjectKind::Mob)) {
        m->so_ClearAIBinding();
        if (!scripted) continue;
        m->so_AIBinding().instance = &LuaBenchScript();
        m->so_AIBinding().ab_SetName(AIScriptBinding::Entrance, "Lurker");
    }
}

void BM_LuaBusyMapRound(benchmark::State& state) {
    busymap::Scene& scene = LuaBenchScene();
    const bool scripted = state.range(0) != 0;
    LuaBenchBind(scripted);
    g_WorldTimeRecord.received = 1;
    for (auto _ : state) scene.Round();
    LuaBenchBind(false);
    state.counters["monsters"] = double(LuaBenchObjects(ObjectKind::Mob).size());
}
BENCHMARK(BM_LuaBusyMapRound)->Arg(0)->Arg(1)->ArgName("scripted")->Unit(benchmark::kMillisecond);

void BM_LuaChatAmongTriggers(benchmark::State& state) {
    LuaBenchScene();
    auto monsters = LuaBenchObjects(ObjectKind::Mob);
    auto players = LuaBenchObjects(ObjectKind::Player);
    if (monsters.empty() || players.empty()) busymap::Fail("no monster or player");
    LuaFuncTrigger::g_LuaFuncTriggers.ta_Clear();
    const size_t triggers = size_t(state.range(0));
    for (size_t i = 0; i < triggers; ++i) {
        OrvelObjectClass::OrvelObject& m = *monsters[i % monsters.size()];
        m.so_AIBinding().instance = &LuaBenchScript();
        // Distinct names, so none is an identical registration.
        const std::string name = "Heard" + std::string(i < monsters.size() ? "" : std::to_string(i));
        LuaFuncTrigger::g_LuaFuncTriggers.ta_Regist(m, LuaFuncTrigger::TriggerKind::Chat, name.c_str(), 100);
    }
    OrvelObjectClass::OrvelObject& speaker = *players.front();
    for (auto _ : state) LuaFuncTrigger::g_LuaFuncTriggers.ta_PullChat(speaker, "hello", 5);
    LuaFuncTrigger::g_LuaFuncTriggers.ta_Clear();
    LuaBenchBind(false);
}
BENCHMARK(BM_LuaChatAmongTriggers)->Arg(1000)->Arg(5000)->ArgName("triggers");

// One global called through a compiled chunk on the busy map; the chunk's
// text names the map as %s.
void LuaBenchScan(benchmark::State& state, const std::string& call) {
    LuaBenchScene();
    lua_State* L = LuaBenchScript().ls_State();
    const std::string map(busymap::TheWorld().map->fm_Name.fn_Bytes, busymap::TheWorld().map->fm_Name.fn_Length());
    std::string chunk = "return " + call;
    chunk.replace(chunk.find("%s"), 2, "'" + map + "'");
    if (luaL_loadstring(L, chunk.c_str()) != 0) busymap::Fail("the scan chunk does not load");
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    double results = 0, first = -1;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) busymap::Fail("the scan failed");
        results = lua_gettop(L);
        first = results > 0 ? lua_tonumber(L, 1) : -1;
        lua_settop(L, 0);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    state.counters["results"] = results;
    state.counters["first"] = first;
}

void BM_LuaObjectCount(benchmark::State& state) { LuaBenchScan(state, "cObjectCount(%s, 5)"); }
BENCHMARK(BM_LuaObjectCount)->Unit(benchmark::kMicrosecond);

void BM_LuaNearObjListByCoord(benchmark::State& state) {
    // Around a monster of the crowd: the 20 nearest of the monsters within 600.
    LuaBenchScene();
    const std::vector<OrvelObjectClass::OrvelObject*> monsters = LuaBenchObjects(ObjectKind::Mob);
    if (monsters.empty()) busymap::Fail("no monster");
    const LocationRecord at = *monsters[monsters.size() / 2]->so_GetLocation();
    LuaBenchScan(state, "cGetNearObjListByCoord(%s, " + std::to_string(at.x) + ", " + std::to_string(at.y) +
                            ", 600, 5, 'so_ObjectType', 20)");
}
BENCHMARK(BM_LuaNearObjListByCoord)->Unit(benchmark::kMicrosecond);

} // namespace
