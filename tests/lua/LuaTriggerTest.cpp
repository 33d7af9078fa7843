// Function triggers, the host utilities and the AI script containers, run by
// real states on the brain fixture's map.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <fstream>

#include "lua/AIScriptContainer.h"
#include "lua/LuaFuncTrigger.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

using namespace brain_test;
using LuaFuncTrigger::g_LuaFuncTriggers;
using LuaFuncTrigger::TriggerKind;

namespace {

// Runs function triggers against one script whose functions note what they hear. Calls made by Run
// register triggers, pulls made from C++ fire them, and Heard gives the notes back. The trigger
// table is global, so it is emptied before and after a test to keep the counts apart.
class LuaTriggers : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        InstallLuaService();
        g_LuaFuncTriggers.ta_Clear();
        ASSERT_TRUE(script.ls_LoadText(
            "heard = {} function Heard(object, player, number, text) heard[#heard + 1] = 'A:' .. tostring(text) end "
            "function Second(object, player, number, text) heard[#heard + 1] = 'B:' .. tostring(text) end "
            "function Used(object, player, number, item) heard[#heard + 1] = 'I:' .. item end",
            "triggers"))
            << script.ls_LastError();
    }
    void TearDown() override {
        g_LuaFuncTriggers.ta_Clear();
        BrainFixture::TearDown();
    }
    // Binds the fixture's script to the monster, so that the function names in its triggers are
    // looked up there.
    OrvelObjectClass::OrvelMob* ScriptedMob(int32_t x, int32_t y) {
        OrvelObjectClass::OrvelMob* m = AddMob(kDeer, x, y);
        m->so_AIBinding().instance = &script;
        return m;
    }
    // The inner parentheses cut the expression to exactly one value. Without them a call with no
    // result would give tostring no argument, which is an error; with them it reads as "nil".
    std::string Run(const std::string& expression) {
        lua_State* L = script.ls_State();
        const std::string chunk = "return tostring((" + expression + "))";
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            std::string e = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + e;
        }
        // The text belongs to Lua and is copied before the stack is emptied.
        std::string out = lua_tostring(L, -1);
        lua_settop(L, 0);
        return out;
    }
    // Reads the notes and then starts a new list, so an answer covers the time since the last one.
    // Run takes an expression, so the assignment is wrapped in a function called on the spot.
    std::string Heard() {
        std::string out = Run("table.concat(heard, ' ')");
        Run("(function() heard = {} end)()");
        return out;
    }
    static std::string H(const OrvelObjectClass::OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }

    zone_test::ScopedTempDir dir;
    LuaScriptScenario script;
};

TEST_F(LuaTriggers, RegistrationChecksItsArgumentsAndKeepsOneCopy) {
    OrvelObjectClass::OrvelMob* m = ScriptedMob(1000, 1000);
    const std::string h = H(*m);
    // The event name is matched by case, a negative range is refused, and so is a handle that
    // finds no object.
    struct Case {
        std::string call, answer;
    } cases[] = {
        {"cTriggerRegist(" + h + ", 'Chat', 'Heard', 10)", "1"},
        {"cTriggerRegist(" + h + ", 'Chat', 'Heard', 10)", "1"},  // the same again: no second copy
        {"cTriggerRegist(" + h + ", 'chat', 'Heard', 10)", "nil"},
        {"cTriggerRegist(" + h + ", 'Chat', 'Heard', -1)", "nil"},
        {"cTriggerRegist(" + h + ", 'Chat', nil, 10)", "nil"},
        {"cTriggerRegist(nil, 'Chat', 'Heard', 10)", "nil"},
        {"cTriggerRegist(65000, 'Chat', 'Heard', 10)", "nil"},
        {"cTriggerRegist(" + h + ", 'Jump', '" + std::string(80, 'f') + "', 10)", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    EXPECT_EQ(g_LuaFuncTriggers.ta_Count(TriggerKind::Chat), 1u);
    EXPECT_EQ(g_LuaFuncTriggers.ta_Count(TriggerKind::Jump), 1u);
    // The 80-character name was kept as its first 63: that function is called.
    Run("(function() _G[string.rep('f', 63)] = function() heard[#heard + 1] = 'jumped' end end)()");
    g_LuaFuncTriggers.ta_PullJump(*AddPlayer(1005, 1000));
    EXPECT_EQ(Heard(), "jumped");
}

TEST_F(LuaTriggers, APullReachesPlayersStrictlyInRangeInRegistrationOrder) {
    OrvelObjectClass::OrvelMob* a = ScriptedMob(1000, 1000);
    OrvelObjectClass::OrvelMob* b = ScriptedMob(1000, 1000);
    ASSERT_EQ(Run("cTriggerRegist(" + H(*a) + ", 'Chat', 'Heard', 10)"), "1");
    ASSERT_EQ(Run("cTriggerRegist(" + H(*b) + ", 'Chat', 'Second', 10)"), "1");
    ASSERT_EQ(Run("cTriggerRegist(" + H(*a) + ", 'ItemUse', 'Used', 10)"), "1");
    // Both monsters stand at x 1000, so this player is 9 away from each and the next one exactly
    // 10, the range itself, which is already outside.
    OrvelObjectClass::OrvelPlayer* near = AddPlayer(1009, 1000);
    OrvelObjectClass::OrvelPlayer* edge = AddPlayer(1010, 1000);
    // The length 5 bounds the text: of "hello!" the functions hear "hello".
    lua::service().tc_PullChatTriggers(*near, "hello!", 5);
    EXPECT_EQ(Heard(), "A:hello B:hello");
    lua::service().tc_PullChatTriggers(*edge, "hello", 5);
    EXPECT_EQ(Heard(), "");
    lua::service().tui_PullItemUseTriggers(*near, 321);
    EXPECT_EQ(Heard(), "I:321");
    // A freed monster's trigger is dropped; a new monster in its slot is not it.
    const ObjectHandle ha = a->so_OwnHandle();
    a->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(ha, 0, 0);
    lua::service().tc_PullChatTriggers(*near, "again", 5);
    EXPECT_EQ(Heard(), "B:again");
    // From two to one: the entry of the freed monster is removed, not just passed over.
    EXPECT_EQ(g_LuaFuncTriggers.ta_Count(TriggerKind::Chat), 1u);
}

TEST_F(LuaTriggers, HostUtilitiesFollowTheirEdgeCases) {
    OrvelObjectClass::OrvelMob* m = AddMob(kDeer, 1000, 1000);
    // The clock's unit is a tenth of a second here: 129 reads as 12.9 seconds, and cCurSec drops
    // the fraction to give 12.
    brain_test::g_now = 129;
    // These inputs have one fixed answer. Equal or reversed bounds give the first bound, a rate of
    // 0 fails and 1000 succeeds, and a key not found gives an empty text while a document not
    // found gives nil.
    struct Case {
        std::string call, answer;
    } cases[] = {
        {"cRandomInt(5, 5)", "5"},
        {"cRandomInt(9, 3)", "9"},
        {"cRandomInt(0, 100)", "0"},
        {"cRandom(-1, 5)", "-1"},
        {"cRandom(3, 3)", "3"},
        {"cRandom()", "0"},
        {"cPermileRate(0)", "nil"},
        {"cPermileRate(1000)", "1"},
        {"cCurSec()", "12"},
        {"cCurrentSecond()", "12.9"},
        {"cGetRegistNumber('12')", "nil"},
        {"cGetRegistNumber(" + H(*m) + ")", "nil"},  // a monster has none
        {"cGetScriptString('ETC', 'NoSuchKey')", ""},
        {"cGetScriptString('NoSuchDocument', 'Key')", "nil"},
        {"cGetScriptString('ETC')", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    for (int i = 0; i < 200; ++i) {
        const int v = std::stoi(Run("cRandomInt(0, 99)"));
        ASSERT_TRUE(v >= 0 && v <= 99) << v;
        const int r = std::stoi(Run("cRandom(10, 12)"));
        ASSERT_TRUE(r >= 10 && r <= 12) << r;
    }
}

TEST_F(LuaTriggers, TheAIContainersLoadWhatExistsAndStopOnABrokenScript) {
    // The containers read relative to the working directory: "../9Data/...".
    const auto work = dir.path() / "work";
    const auto ai = dir.path() / "9Data/Orvel/LuaScript/AIScript";
    const auto pets = dir.path() / "9Data/Orvel/LuaScript/PetSystem";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(ai);
    std::filesystem::create_directories(pets);
    // The working directory belongs to the whole process, so the old one is kept and set again
    // below.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(work);
    AIScriptMobContainer mobs;
    EXPECT_EQ(mobs.aismc_Load(), nullptr) << "no file, no entry, no stop";
    EXPECT_EQ(mobs.aismc_Count(), 0u);
    // A temporary stream closes at the end of its statement, so the file is complete before the
    // load reads it.
    std::ofstream(pets / "PetBase.lua") << "function PetBase(h, m) return 0 end";
    std::ofstream(pets / "PetDummy.lua") << "x = 1";
    AIScriptPetContainer petScripts;
    EXPECT_EQ(petScripts.aispc_Load(), nullptr);
    LuaScriptScenario* first = petScripts.aispc_Find(1);
    ASSERT_NE(first, nullptr);
    // Two reloads make first two generations old by the time it is called below.
    EXPECT_EQ(petScripts.aispc_Reload(), nullptr);
    EXPECT_EQ(petScripts.aispc_Reload(), nullptr);
    EXPECT_EQ(petScripts.aispc_Count(), 2u);
    // A different address shows that a reload makes new scripts beside the old ones instead of
    // refilling them.
    EXPECT_NE(petScripts.aispc_Find(1), first);
    LuaScriptArgument::LuaArgumentMobAI argument(1, nullptr);
    // PetBase itself returns 0, so the 1 is not its result but the answer of lss_FuncExec.
    EXPECT_EQ(first->lss_FuncExec("PetBase", argument), 1) << "a pet bound before the reload keeps its script";
    // Writes over the good file with an unfinished parameter list, which does not compile. The
    // reload then answers the name of the function that stopped instead of null.
    std::ofstream(pets / "PetBase.lua") << "function PetBase(";
    EXPECT_STREQ(petScripts.aispc_Reload(), "AIScriptPetContainer::aispc_Load");
    std::filesystem::current_path(cwd);
    const std::string log = zone_test::AllLogText(dir.path());
    EXPECT_NE(log.find("AIScriptPetContainer::aispc_Load : AIScript load error[../9Data/Orvel/LuaScript/PetSystem/"
                       "PetBase.lua]"),
              std::string::npos)
        << log;
}

} // namespace
