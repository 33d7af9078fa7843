/*
 * Plays short scripts as films on a loaded map and hands back the text they leave in the variable
 * r. The monster table and scan rules are loaded once for a suite, while each test has its own
 * directory, map and cinema. A test places its objects first and then calls Run or Eval; both go
 * through Play, which writes the script, reads it onto the shelf, starts the film and steps it.
 * The shelf and the tick source are shared by the whole process, so TearDown resets both.
 */
#pragma once
// A film on a loaded map with real objects, for the tests of the event
// script's functions and statements: players with names and classes, the
// monster table, the sub-layer rules and distances the scans use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/ServerTick.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/BehaviourTestSupport.h"
#include "world/FieldMap.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace quill_film {

namespace fs = std::filesystem;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// Being inline, this is one variable for all files that include the header, so a test can compute
// with the same tick the server reads.
inline uint32_t g_builtinNow = 100000;
inline uint32_t BuiltinNow() { return g_builtinNow; }

class ClassedPlayers : public behaviour_test::NamedPlayerOps {
public:
    uint8_t sp_GetClass(const OrvelObject& self) override {
        auto it = classes.find(self.so_OwnHandle());
        return it == classes.end() ? 0 : it->second;
    }
    std::map<uint16_t, uint8_t> classes;
};

class QuillFilm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::error_code ec;
        // The process id keeps test programs running side by side out of each other's files.
        const fs::path root = fs::temp_directory_path(ec) / ("zone_quill_builtins." + std::to_string(::getpid()));
        fs::create_directories(root, ec);
        worldgen::DataBoxWorld::Sample().Write(root);
        static MobResistTable resists;
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        // A null answer means the load succeeded.
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        fs::remove_all(root, ec);
        scan_test::LoadSubLayerRules();
        scan_test::InitDistanceTable();
    }
    void SetUp() override {
        ASSERT_TRUE(zone_.loaded);
        fs::create_directories(dir_.path() / "Zone");
        // Play writes to a path starting with "../", so working one level down keeps its files
        // inside the test's own directory.
        fs::current_path(dir_.path() / "Zone");
        ServerTick::SetSource(&BuiltinNow);
        QuillKeywordStatements::qks_Build();
        g_ScenarioBookShelf.sbs_Clear();
        map_ = zone_.First();
        cinema_.cc_SetArgument(map_, map_->fm_GetCenterObject());
    }
    void TearDown() override {
        // The film is stopped first, while the objects and the script it works with still exist.
        cinema_.cc_StopFilm("Builtins", nullptr);
        zone_.FreeAll();
        g_ScenarioBookShelf.sbs_Clear();
        ServerTick::SetSource(nullptr);
        fs::current_path(dir_.path());
    }
    // Plays main's lines with the variables r, l, h and done, stepping
    // until the film waits at its end; false when the film ended first.
    bool Play(const std::string& lines, const std::string& list = "", int rounds = 200) {
        const fs::path p = "../9Data/Orvel/ScenarioBookShelf/Builtins.ps";
        fs::create_directories(p.parent_path());
        zone_test::WriteFile(p, "open [main]\n var r \"\" l \"" + list + "\" h 0 done 0 .\n" + lines +
                                    "\n done = 1 .\n pause hour 1 .\nclose\n");
        // Each call rewrites the same script name, so the shelf is emptied to have the new text
        // read, and the old film is stopped so that the new one is what Var finds at place 0.
        g_ScenarioBookShelf.sbs_Clear();
        EXPECT_TRUE(g_ScenarioBookShelf.sbs_Read("Builtins"));
        cinema_.cc_StopFilm("Builtins", nullptr);
        EXPECT_GE(cinema_.cc_PlayFilm("Builtins", nullptr, nullptr), 0);
        for (int i = 0; i < rounds; ++i) cinema_.cc_Routine();
        // done turns 1 only after the last given line, and the hour's pause then keeps the film
        // loaded so its variables can be read. Lines that need more steps than rounds count as a
        // failure.
        return cinema_.cc_Playing() > 0 && Var("done") == "1";
    }
    // Plays the lines, which must reach the end; answers r.
    std::string Run(const std::string& lines, const std::string& list = "") {
        EXPECT_TRUE(Play(lines, list)) << Log();
        return Var("r");
    }
    std::string Eval(const std::string& expression) { return Run(" r = " + expression + " ."); }
    std::string Var(const char* name) {
        Movie::FilmBase* film = cinema_.cc_FilmAt(0);
        // The marked texts keep a missing film or variable apart from one that is merely empty.
        if (film == nullptr) return "<no film>";
        ScriptValue* v = film->fb_Theater.t_Runner.fs_Variables().vs_FindVariable(name);
        return v ? v->text : "<none>";
    }
    OrvelPlayer* Player(const char* name, uint8_t classCode = 1, int32_t x = 500) {
        // Null when the zone has no player to give, so callers check it. All players stand at y
        // 500, which makes their distance the difference in x: 500 and 800 are 300 apart.
        OrvelPlayer* p = zone_.Take<OrvelPlayer>(ObjectKind::Player);
        if (p == nullptr) return nullptr;
        behaviour_test::LoggedIn(*p);
        behaviour_test::MapZone::Place(p, map_, x, 500);
        players_.names[p->so_OwnHandle()] = Name5(name);
        players_.classes[p->so_OwnHandle()] = classCode;
        return p;
    }
    OrvelObject* Placed(uint8_t kind, int32_t x, int32_t y) {
        OrvelObject* o = zone_.Take<OrvelObject>(kind);
        if (o != nullptr) behaviour_test::MapZone::Place(o, map_, x, y);
        return o;
    }
    static std::string H(const OrvelObject* o) { return std::to_string(o->so_OwnHandle()); }
    std::string Log() const { return zone_test::AllLogText(dir_.path()); }

    behaviour_test::MapZone zone_;
    FieldMap* map_ = nullptr;
    ClassedPlayers players_;
    // Points at players_, so it must stay declared after it.
    behaviour_test::Installed<player::ObjectOps> installed_{&players_, {ObjectKind::Player}};
    zone_test::ScopedTempDir dir_;
    ScenarioCinema cinema_;
};

} // namespace quill_film
