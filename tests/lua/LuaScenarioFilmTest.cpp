// Lua books on the scenario shelf played as films by the real Lua host:
// "Main" every round with the map's name, "InstanceDungeonClear" when the
// film is stopped, and reloads that replace the state inside the same
// scenario object, or keep it when the new file is broken.
#include <gtest/gtest.h>

#include <lua5.2/lua.hpp>

#include <filesystem>
#include <string>

#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/FieldMap.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVigilText = R"(rounds = 0
maps = ""
cleared = ""
function Main(map) rounds = rounds + 1 maps = map end
function InstanceDungeonClear(map) cleared = map .. ":" .. rounds end
)";

class LuaScenarioFilm : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "Zone");
        fs::current_path(dir_.path() / "Zone");
        InstallLuaService();
        g_ScenarioBookShelf.sbs_Clear();
        map_.fm_Name = Name3("Vig");
        cinema_.cc_SetArgument(&map_, nullptr);
        Write("Vigil", kVigilText);
        ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Vigil"));
        scenario_ = g_ScenarioBookShelf.sbs_GetScenarioBook("Vigil")->sb_LuaScenario();
        ASSERT_NE(scenario_, nullptr);
    }
    void TearDown() override {
        while (cinema_.cc_Playing() > 0) cinema_.cc_StopFilm(cinema_.cc_NameAt(0), &map_);
        g_ScenarioBookShelf.sbs_Clear();
        lua::Install(nullptr);
        fs::current_path(dir_.path());
    }
    static void Write(const std::string& name, const std::string& text) {
        const fs::path p = fs::path("../9Data/Orvel/LuaScript") / (name + ".lua");
        fs::create_directories(p.parent_path());
        zone_test::WriteFile(p, text);
    }
    // A global of the scenario's state, as text.
    std::string Global(const char* name) const {
        lua_State* L = scenario_->ls_State();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string out = text ? text : "nil";
        lua_pop(L, 1);
        return out;
    }

    zone_test::ScopedTempDir dir_;
    FieldMap map_;
    ScenarioCinema cinema_;
    LuaScriptScenario* scenario_ = nullptr;
};

TEST_F(LuaScenarioFilm, MainRunsEveryRoundUntilTheStopCallsTheClearFirst) {
    ASSERT_EQ(cinema_.cc_PlayFilm("Vigil", nullptr, &map_), 0);
    for (int i = 0; i < 5; ++i) cinema_.cc_Routine();
    EXPECT_EQ(Global("rounds"), "5");
    EXPECT_EQ(Global("maps"), "Vig");
    EXPECT_TRUE(cinema_.cc_IsDuringPlay("Vigil"));
    EXPECT_EQ(cinema_.cc_StopFilm("Vigil", &map_), 1);
    EXPECT_EQ(Global("cleared"), "Vig:5");
    EXPECT_FALSE(cinema_.cc_IsDuringPlay("Vigil"));
    cinema_.cc_Routine();
    EXPECT_EQ(Global("rounds"), "5");
    EXPECT_EQ(cinema_.cc_StopFilm("Vigil", &map_), 0);
}

TEST_F(LuaScenarioFilm, AReloadReplacesTheStateInTheSameObjectOrKeepsItWhenBroken) {
    ASSERT_EQ(cinema_.cc_PlayFilm("Vigil", nullptr, &map_), 0);
    cinema_.cc_Routine();
    Write("Vigil", "rounds = 100\nfunction Main(map) rounds = rounds + 10 end\n");
    g_ScenarioBookShelf.sbsReLoad("Vigil");
    EXPECT_EQ(g_ScenarioBookShelf.sbs_GetScenarioBook("Vigil")->sb_LuaScenario(), scenario_);
    // The playing film's next round runs the new file.
    cinema_.cc_Routine();
    EXPECT_EQ(Global("rounds"), "110");

    // A broken file at run time: logged, and the scenario keeps its state.
    Write("Vigil", "function Main(map) rounds = \n");
    g_ScenarioBookShelf.sbsReLoad("Vigil");
    EXPECT_NE(zone_test::AllLogText(dir_.path()).find("ScenarioBookShelf::ScenarioBookLua::sb_Load : Lua load error"),
              std::string::npos);
    cinema_.cc_Routine();
    EXPECT_EQ(Global("rounds"), "120");
}

} // namespace
