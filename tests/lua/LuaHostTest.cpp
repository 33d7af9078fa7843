// The Lua host run by real states on the brain fixture's map: calls and
// their answers, the failure report, the sandbox, the shared readers and the
// registration of the globals.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <cmath>
#include <fstream>
#include <limits>

#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

using namespace brain_test;
using LuaScriptArgument::LuaArgumentDefault;
using LuaScriptArgument::LuaArgumentFuncExec;
using LuaScriptArgument::LuaArgumentMobAI;
using LuaScriptArgument::LuaArgumentNPCClick;

namespace {

// Exercises the script host through LuaScriptScenario: a text is loaded, its functions are called
// with argument objects, and the results are read from those objects or from the Lua state. Load
// builds a new state each time, so a lua_State pointer taken earlier must not be used after it.
// Show evaluates an expression in the current state, which lets a test see globals that a called
// function left behind. The observer and the last check text are shared by the whole process, so
// TearDown resets both.
class LuaHost : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        InstallLuaService();
    }
    void TearDown() override {
        g_LuaObserver.lo_SetObserver(nullptr);
        lua::SetLastCheckText("", 0);
        BrainFixture::TearDown();
    }
    void Load(const std::string& text) { ASSERT_TRUE(script.ls_LoadText(text, "test")) << script.ls_LastError(); }
    // tostring of the expression evaluated in the script's state.
    std::string Show(const std::string& expression) {
        lua_State* L = script.ls_State();
        // The inner parentheses cut the expression to exactly one value, so a call with no result
        // shows as nil and further results are dropped.
        const std::string chunk = "return tostring((" + expression + "))";
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            // Copied before the stack is cleared, because the text belongs to Lua.
            std::string e = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + e;
        }
        std::string out = lua_tostring(L, -1);
        lua_settop(L, 0);
        return out;
    }
    static std::string H(const OrvelObjectClass::OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }

    zone_test::ScopedTempDir dir;
    LuaScriptScenario script;
};

// Fractions are cut toward zero, so -3.9 gives -3 and not -4. A text counts when it reads as a
// number, and of several results the first is taken.
TEST_F(LuaHost, TheAIAnswerIsTheNumberTruncatedAndAnythingElseIsMinusOne) {
    Load("function Two() return 2.7 end function None() end function Word() return 'abc' end "
         "function Text() return '12' end function Neg() return -3.9 end function Many() return 5, 6 end "
         "function Args(h, m) return h + #m end");
    struct Case {
        const char* function;
        int32_t result;
    } cases[] = {{"Two", 2}, {"None", -1}, {"Word", -1}, {"Text", 12}, {"Neg", -3}, {"Many", 5}};
    for (const Case& c : cases) {
        LuaArgumentMobAI argument(7, nullptr);
        EXPECT_EQ(script.lss_FuncExec(c.function, argument), 1) << c.function;
        EXPECT_EQ(argument.la_Result(), c.result) << c.function;
    }
    LuaArgumentMobAI onMap(40, map->map.get());
    script.lss_Routine("Args", onMap);
    // Args adds the handle to the length of its second argument, which proves that the map's name
    // arrives there. lss_Routine stores the answer just as lss_FuncExec does.
    EXPECT_EQ(onMap.la_Result(), 40 + int32_t(map->map->fm_Name.fn_Length()));
    EXPECT_EQ(lua_gettop(script.ls_State()), 0);
}

TEST_F(LuaHost, AFailedCallIsReportedWithTheLastCheckTextAndLeavesTheStackAsItWas) {
    Load("function Fails() cExecCheck('half way') error('boom') end function Fine() return 1 end");
    lua_State* L = script.ls_State();
    lua_pushinteger(L, 99);  // something the caller keeps there
    // Repeated so that a slot left behind by each failure would pile up; the stack must still hold
    // only the 99.
    for (int i = 0; i < 1000; ++i) {
        LuaArgumentMobAI argument(1, nullptr);
        ASSERT_EQ(script.lss_FuncExec("Missing", argument), 0);
        EXPECT_EQ(argument.la_Result(), -1);
    }
    EXPECT_EQ(lua_gettop(L), 1);
    LuaArgumentDefault none;
    EXPECT_EQ(script.lss_FuncExec("Fails", none), 0);
    script.lss_Routine("Fails", none);
    EXPECT_EQ(lua_gettop(L), 1);
    LuaArgumentMobAI fine(1, nullptr);
    EXPECT_EQ(script.lss_FuncExec("Fine", fine), 1);
    EXPECT_EQ(fine.la_Result(), 1);
    const std::string log = zone_test::AllLogText();
    // Nothing has run cExecCheck yet, so the part after the colon is empty; Fails sets its text
    // before it raises the error. Each entry point reports under its own name.
    EXPECT_NE(log.find("LuaScriptScenario::lss_FuncExec : function call error[Missing:]"), std::string::npos) << log;
    EXPECT_NE(log.find("LuaScriptScenario::lss_FuncExec : function call error[Fails:half way]"), std::string::npos);
    EXPECT_NE(log.find("LuaScriptScenario::lss_Routine : function call error[Fails:half way]"), std::string::npos);
    // The check text keeps 255 characters and is not cleared by a call.
    Load("function Long() cExecCheck(string.rep('x', 300)) end function Plain() cExecCheck() end");
    // 300 characters are cut to 255. Plain then calls cExecCheck without an argument, which leaves
    // the stored text alone.
    script.lss_FuncExec("Long", none);
    script.lss_FuncExec("Plain", none);
    EXPECT_EQ(lua::LastCheckText(), std::string(255, 'x'));
}

TEST_F(LuaHost, TheSandboxOffersNoWayOutAndARunawayCallFailsAlone) {
    const std::string modules = (dir.path() / "?.lua").string();
    {
        std::ofstream(dir.path() / "helper.lua") << "return { twice = function(x) return 2 * x end }";
        // A precompiled module: its bytes start with the binary signature.
        std::ofstream(dir.path() / "binary.lua", std::ios::binary) << "\x1bLua\x52";
    }
    // Lua reads this variable while the new state opens its package library, so it must be set
    // before Load. The path stays in the state, so the later require of 'binary' still searches
    // this folder.
    setenv("LUA_PATH", modules.c_str(), 1);
    Load("helper = require 'helper'");
    unsetenv("LUA_PATH");
    struct Case {
        const char* expression;
        const char* shown;
    } cases[] = {
        {"io", "nil"},
        {"os", "nil"},
        {"debug", "nil"},
        {"dofile", "nil"},
        {"loadfile", "nil"},
        {"package.loadlib", "nil"},
        {"#package.searchers", "2"},
        {"package.cpath", ""},
        {"helper.twice(21)", "42"},
        {"pcall(require, 'binary')", "false"},
        {"load(string.dump(function() return 1 end))", "nil"},
        {"load('return 5')()", "5"},
        {"bit32.band(6, 3)", "2"},
        {"coroutine.wrap(function() return 4 end)()", "4"},
    };
    // The two searchers left are enough for helper to load. Text chunks pass through load, while
    // dumped bytecode is refused both there and through require.
    for (const Case& c : cases) EXPECT_EQ(Show(c.expression), c.shown) << c.expression;

    // Limits are shared by the process but taken up by a state when it is loaded, so they are
    // lowered just around Load and put back before the calls.
    lua::SandboxLimits saved = lua::Limits();
    lua::Limits().memoryBytes = 4u << 20;
    lua::Limits().instructions = 200000;
    Load("function Spin() while true do end end "
         "function Hog() local t = {} for i = 1, 1e9 do t[i] = string.rep('y', 64) .. i end end "
         "function CoSpin() coroutine.wrap(function() while true do end end)() end "
         "function Fine() local n = 0 for i = 1, 10000 do n = n + i end return n % 7 end");
    lua::Limits() = saved;
    LuaArgumentMobAI argument(1, nullptr);
    // Fine runs after each runaway to show that one call's spending does not count against the
    // next. CoSpin loops inside a coroutine, so the limit has to reach threads other than the main
    // one.
    for (const char* runaway : {"Spin", "Hog", "CoSpin"}) {
        EXPECT_EQ(script.lss_FuncExec(runaway, argument), 0) << runaway;
        EXPECT_EQ(script.lss_FuncExec("Fine", argument), 1) << "after " << runaway;
        // The numbers from 1 to 10000 add up to 50005000, and the remainder by 7 is 3.
        EXPECT_EQ(argument.la_Result(), 50005000 % 7);
    }
}

// The failures cover a text that does not parse, one that raises an error while it runs, and a
// file that is not there.
TEST_F(LuaHost, ASyntaxErrorOrAFailingChunkIsAFailedLoadAndAReloadReplacesTheState) {
    EXPECT_FALSE(script.ls_LoadText("function (", "bad"));
    EXPECT_FALSE(script.ls_LoadText("error('at load')", "bad"));
    EXPECT_FALSE(script.ls_Load((dir.path() / "absent.lua").string().c_str()));
    Load("function F() return 1 end");
    Load("function F() return 2 end");
    LuaArgumentMobAI argument(1, nullptr);
    script.lss_FuncExec("F", argument);
    EXPECT_EQ(argument.la_Result(), 2);
}

// A C++ cast of NaN or of a number out of range is undefined, so the helper settles those first:
// NaN gives 0 and the rest stop at the 64-bit ends. The narrow form keeps the low 32 bits of the
// wide one, so the largest value becomes -1, the smallest 0, and 4294967303 becomes 7.
TEST_F(LuaHost, EveryDoubleHasAnInteger) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int64_t wide;
        int32_t narrow;
    } cases[] = {
        {std::nan(""), 0, 0},
        {inf, INT64_MAX, -1},
        {-inf, INT64_MIN, 0},
        {1e300, INT64_MAX, -1},
        {-2.7, -2, -2},
        {65536.0 + 5, 65541, 65541},
        {4294967296.0 + 7, 4294967303LL, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lua::ToInteger64(c.value), c.wide) << c.value;
        EXPECT_EQ(lua::ToInteger32(c.value), c.narrow) << c.value;
    }
}

// The registered tonumber replaces Lua's own and reads a decimal number from the front of the
// text, giving 0 if there is none. So '0x10' stops at the x, '1e' drops the unfinished exponent,
// the base 16 is ignored, and '7\0009' ends at the zero byte. Values that are neither number nor
// text give nil.
TEST_F(LuaHost, TheGlobalsAreRegisteredInTheirOrderAndTonumberReadsDecimalText) {
    const auto globals = lua::lg_Globals();
    ASSERT_EQ(globals.size(), 245u);
    EXPECT_STREQ(globals[0].name, "tonumber");
    EXPECT_STREQ(globals[1].name, "cExecCheck");
    EXPECT_STREQ(globals[53].name, "cTriggerRegist");
    EXPECT_STREQ(globals[244].name, "cSendGameLogDataType_5");
    EXPECT_STREQ(globals[129].name, "cEmotion");
    // Two neighbouring entries share one function, so a table with a name left out or shifted
    // would show here.
    EXPECT_EQ(globals[129].function, globals[130].function);
    Load("");
    for (const lua::LuaGlobalEntry& e : globals) EXPECT_EQ(Show("type(" + std::string(e.name) + ")"), "function");
    struct Case {
        const char* expression;
        const char* shown;
    } cases[] = {
        {"tonumber(1/3)", "0.33333333333333"},
        {"tonumber('12abc')", "12"},
        {"tonumber('  -4.5e2x')", "-450"},
        {"tonumber('1e')", "1"},
        {"tonumber('abc')", "0"},
        {"tonumber('0x10')", "0"},
        {"tonumber('inf')", "0"},
        {"tonumber('ff', 16)", "0"},
        {"tonumber(nil)", "nil"},
        {"tonumber({})", "nil"},
        {"tonumber('7\\0009')", "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(c.expression), c.shown) << c.expression;
}

TEST_F(LuaHost, TheReadersTellAbsentFromNilAndWrapHandles) {
    OrvelObjectClass::OrvelMob* m = AddMob(kDeer, 1000, 1000);
    Load("");
    lua_State* L = script.ls_State();
    auto objectOf = [&](const std::string& args) {
        lua_settop(L, 0);
        luaL_loadstring(L, ("return " + args).c_str());
        lua_pcall(L, 0, LUA_MULTRET, 0);
        return lua::lg_Object(L, 1);
    };
    // Presence refuses only nil: a value beyond the last reads as handle 0.
    EXPECT_EQ(objectOf("nil"), nullptr);
    lua_settop(L, 0);
    EXPECT_TRUE(lua::lg_Given(L, 1));
    EXPECT_EQ(lua::lg_Int(L, 1), 0);
    // Handles keep 16 bits, so adding 65536 still names the same mob.
    EXPECT_EQ(objectOf(std::to_string(65536 + m->so_OwnHandle())), m);
    EXPECT_EQ(objectOf("'" + H(*m) + "'"), m) << "a numeric text counts";
    EXPECT_EQ(objectOf("65535"), nullptr);
    // 0/0 is NaN, which reads as 0, so the answer is whatever the manager holds under handle 0,
    // possibly nothing.
    EXPECT_EQ(objectOf("0/0"), g_OrvelObjectManager.som_GetObject(0));
    lua_settop(L, 0);
    // A list that does not fit the stack is refused with its line.
    EXPECT_FALSE(lua::lg_StackRoom(L, 2000000, "cGetPlayerList"));
    EXPECT_NE(zone_test::AllLogText().find("cGetPlayerList Lua Stack Lack - "), std::string::npos);
}

TEST_F(LuaHost, AnArgumentWithAMissingObjectPushesItsNeutralValues) {
    OrvelObjectClass::OrvelPlayer* p = AddPlayer(1000, 1000);
    OrvelObjectClass::OrvelMob* m = AddMob(kDeer, 1010, 1000);
    // The script joins its arguments into the global seen; the tests then read it through the C++
    // helper that has the same name.
    Load("function Show(...) local t = {...} for i = 1, #t do t[i] = tostring(t[i]) end "
         "seen = table.concat(t, ',') end");
    LuaArgumentNPCClick missing(nullptr, p, "hi");
    script.lss_FuncExec("Show", missing);
    // The player is given, but without the NPC all three numbers turn to -1 and the text is empty,
    // hence the comma at the end.
    EXPECT_EQ(Show("seen"), "-1,-1,-1,");
    // The length of 5 cuts the text to its first word.
    LuaArgumentNPCClick chat(m, p, "hello there", 5);
    script.lss_FuncExec("Show", chat);
    EXPECT_EQ(Show("seen"), H(*m) + "," + H(*p) + "," + std::to_string(p->so_GetRegistNumber()) + ",hello");
    LuaScriptArgument::LuaArgumentNPCAction noPlayer(map->map.get(), m, nullptr);
    script.lss_FuncExec("Show", noPlayer);
    // The name is taken by its length and not up to a zero byte.
    const std::string mapName(map->map->fm_Name.fn_Bytes, map->map->fm_Name.fn_Length());
    EXPECT_EQ(Show("seen"), mapName + "," + H(*m) + ",-1,-1");
    LuaArgumentFuncExec text("word");
    script.lss_FuncExec("Show", text);
    EXPECT_EQ(Show("seen"), "word");
}

// The player is unmarked and freed while still set as observer, so the observer must find that he
// is gone and not use a stale pointer: the message is refused and the lookup gives null.
TEST_F(LuaHost, TheObserverHearsFailuresUntilHeLeaves) {
    OrvelObjectClass::OrvelPlayer* p = AddPlayer(1000, 1000);
    EXPECT_FALSE(g_LuaObserver.lo_Message("nobody", nullptr));
    g_LuaObserver.lo_SetObserver(p);
    EXPECT_TRUE(g_LuaObserver.lo_Message("function call error", "F:x"));
    p->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
    // The fixture's list still names the freed player, so it is emptied before teardown.
    players.clear();
    EXPECT_FALSE(g_LuaObserver.lo_Message("function call error", "F:x"));
    EXPECT_EQ(g_LuaObserver.lo_Observer(), nullptr);
}

} // namespace
