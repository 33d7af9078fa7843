// Monster tuning and field scripts run by a real Lua state on the brain
// fixture's map: AI scenarios from the shelf, detection range and skill
// rates.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"
#include "script/ScenarioBookShelf.h"
#include "support/TempDir.h"
#include "script/QuillSceneState.h"
#include "tests/lua/LuaRun.h"
#include "world/FieldMap.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// Runs the monster tuning and AI script globals in a real Lua state and checks what they leave on
// the C++ objects. Each test writes a call as Lua text, names its objects by the decimal handle
// from H, and reads the result back through QuillSceneState or the monster's AI binding. Set-up
// also moves the process into a Zone directory under the temporary one, because script books are
// found by paths relative to it. The working directory, the scenario shelf and the installed Lua
// service are shared by the whole process, so what a test changes there must be put back.
class TuningBindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
        // Kept before the move below, since TearDown can return only to a path saved here.
        here = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() / "Zone");
        std::filesystem::current_path(dir.path() / "Zone");
    }
    void TearDown() override {
        lua_close(L);
        std::filesystem::current_path(here);
        BrainFixture::TearDown();
    }
    std::string Run(const std::string& call) { return lua_test::Run(L, call); }
    static std::string H(const OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }

    lua_State* L = nullptr;
    std::filesystem::path here;
};

TEST_F(TuningBindings, SkillRatesStopAtTheFirstZeroOrNonNumberAndKeepTheHandleFirst) {
    AddMob(kDeer, 900, 1000);  // takes handle 0, which would end the list at once
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    ASSERT_NE(m->so_OwnHandle(), 0);
    const std::string h = H(*m);
    struct Case {
        std::string args;
        std::vector<uint16_t> rates;
    };
    const Case cases[] = {
        {"500, 0, 300", {m->so_OwnHandle(), 500}},
        {"500, 'x', 300", {m->so_OwnHandle(), 500}},
        {"1, 2, 3, 4, 5, 6, 7, 8", {m->so_OwnHandle(), 1, 2, 3, 4, 5, 6, 7}},  // arguments 1 to 8 only
        {"65536", {m->so_OwnHandle()}},                                    // low 16 bits 0
    };
    // All cases use the same monster, so each call must replace the list before it: the last one
    // leaves one entry where the third had left eight.
    for (const Case& c : cases) {
        EXPECT_EQ(Run("cMobWeaponRate(" + h + ", " + c.args + ")"), "");
        const QuillSceneState* s = QuillSceneState::Find(*m);
        ASSERT_NE(s, nullptr);
        // Copies only the counted entries; whatever lies in the array past weaponRateCount is not
        // compared.
        std::vector<uint16_t> got(s->weaponRates, s->weaponRates + s->weaponRateCount);
        EXPECT_EQ(got, c.rates) << c.args;
    }
    auto* p = AddPlayer(1100, 1000);
    Run("cMobWeaponRate(" + H(*p) + ", 500)");
    EXPECT_EQ(QuillSceneState::Find(*p), nullptr) << "not of the monster family";

    // The loop above has already shown that this monster has a scene state, so Find is
    // dereferenced unchecked from here on.
    Run("cMobDetectRange(" + h + ", '700')");
    EXPECT_EQ(QuillSceneState::Find(*m)->detectRange, -1) << "a numeric text is no number";
    Run("cMobDetectRange(" + h + ", 700)");
    EXPECT_EQ(QuillSceneState::Find(*m)->detectRange, 700);
}

TEST_F(TuningBindings, AnAIScriptIsLearntFromALuaBookWithItsRoutineName) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    InstallLuaService();
    g_ScenarioBookShelf.sbs_Clear();
    // Relative to the Zone directory entered in SetUp, so the book lands beside Zone, inside the
    // temporary directory.
    const std::filesystem::path book = "../9Data/Orvel/LuaScript/Tamer.lua";
    std::filesystem::create_directories(book.parent_path());
    zone_test::WriteFile(book, "function Entrance(handle, map) return 0 end\n");
    ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Tamer"));
    LuaScriptScenario* scenario = g_ScenarioBookShelf.sbs_GetScenarioBook("Tamer")->sb_LuaScenario();
    ASSERT_NE(scenario, nullptr);
    // The book was read under the service from InstallLuaService; the fixture's own one returns
    // before any global is called.
    lua::Install(&lua);

    struct Case {
        std::string call, answer;
    };
    const Case refusals[] = {
        {"cSetAIScript('NoSuchBook', " + h + ")", ""},
        {"cSetAIScript(nil, " + h + ")", ""},
        {"cSetAIScript('Tamer', nil)", ""},
        {"cSetAIScript('Tamer', 65000)", ""},
    };
    for (const Case& c : refusals) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    EXPECT_EQ(m->so_GetAIBinding().instance, nullptr);
    // Plants a name from an earlier script, so that the empty MobAttack below proves learning
    // clears it.
    m->so_AIBinding().ab_SetName(AIScriptBinding::MobAttack, "Old");
    EXPECT_EQ(Run("cSetAIScript('Tamer', " + h + ")"), "1");
    EXPECT_EQ(m->so_GetAIBinding().instance, scenario);
    EXPECT_STREQ(m->so_GetAIBinding().names[AIScriptBinding::Entrance], "Entrance");
    EXPECT_STREQ(m->so_GetAIBinding().names[AIScriptBinding::MobAttack], "") << "the other names start empty";
    // The event functions may now be named.
    EXPECT_EQ(Run("cAIScriptFunc(" + h + ", 'MobAttack', 'Swing')"), "1");
    // The shelf outlives the test, and the monster still points at a scenario obtained from it, so
    // both are emptied.
    g_ScenarioBookShelf.sbs_Clear();
    m->so_AIBinding() = AIScriptBinding{};

    // Field scripts need a known map.
    EXPECT_EQ(Run("cSetFieldScript('NoMap', nil)"), "");
    EXPECT_EQ(Run("cFieldScriptFunc('NoMap', 'MapLogin', 'f')"), "");
}

} // namespace
