// The event script's built-in functions, run as films on a loaded map with
// real objects: edges of the arithmetic, lists in texts, names, counts and
// lists of the map's objects, creation that fails, the kingdom-quest
// ranking sent to the players and the tournament's winner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <iterator>
#include <map>
#include <vector>

#include <unistd.h>

#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/ServerTick.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillBuiltinFunctions.h"
#include "social/GuildTournamentSystem.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/BehaviourTestSupport.h"
#include "world/ScanTestSupport.h"
#include "world/FieldMap.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

namespace fs = std::filesystem;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

uint32_t g_builtinNow = 100000;
uint32_t BuiltinNow() { return g_builtinNow; }

class ClassedPlayers : public behaviour_test::NamedPlayerOps {
public:
    uint8_t sp_GetClass(const OrvelObject& self) override {
        auto it = classes.find(self.so_OwnHandle());
        return it == classes.end() ? 0 : it->second;
    }
    std::map<uint16_t, uint8_t> classes;
};

class QuillBuiltins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::error_code ec;
        const fs::path root = fs::temp_directory_path(ec) / ("zone_quill_builtins." + std::to_string(::getpid()));
        fs::create_directories(root, ec);
        worldgen::DataBoxWorld::Sample().Write(root);
        static MobResistTable resists;
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        fs::remove_all(root, ec);
        scan_test::LoadSubLayerRules();
        scan_test::InitDistanceTable();
    }
    void SetUp() override {
        ASSERT_TRUE(zone_.loaded);
        fs::create_directories(dir_.path() / "Zone");
        fs::current_path(dir_.path() / "Zone");
        ServerTick::SetSource(&BuiltinNow);
        QuillKeywordStatements::qks_Build();
        g_ScenarioBookShelf.sbs_Clear();
        map_ = zone_.First();
        cinema_.cc_SetArgument(map_, map_->fm_GetCenterObject());
    }
    void TearDown() override {
        cinema_.cc_StopFilm("Builtins", nullptr);
        zone_.FreeAll();
        g_ScenarioBookShelf.sbs_Clear();
        ServerTick::SetSource(nullptr);
        fs::current_path(dir_.path());
    }
    // Runs main's lines with the variables r, l and done; answers r.
    std::string Run(const std::string& lines, const std::string& list = "") {
        const fs::path p = "../9Data/Orvel/ScenarioBookShelf/Builtins.ps";
        fs::create_directories(p.parent_path());
        zone_test::WriteFile(p, "open [main]\n var r \"\" l \"" + list + "\" done 0 .\n" + lines +
                                    "\n done = 1 .\n pause hour 1 .\nclose\n");
        g_ScenarioBookShelf.sbs_Clear();
        EXPECT_TRUE(g_ScenarioBookShelf.sbs_Read("Builtins"));
        cinema_.cc_StopFilm("Builtins", nullptr);
        EXPECT_GE(cinema_.cc_PlayFilm("Builtins", nullptr, nullptr), 0);
        for (int i = 0; i < 60; ++i) cinema_.cc_Routine();
        EXPECT_EQ(Var("done"), "1") << Log();
        return Var("r");
    }
    std::string Eval(const std::string& expression) { return Run(" r = " + expression + " ."); }
    std::string Var(const char* name) {
        Movie::PSFilm* film = cinema_.cc_FilmAt(0);
        if (film == nullptr) return "<no film>";
        ScriptValue* v = film->fb_Theater.t_Runner.fs_Variables().vs_FindVariable(name);
        return v ? v->text : "<none>";
    }
    OrvelPlayer* Player(const char* name, uint8_t classCode = 1, int32_t x = 500) {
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
    behaviour_test::Installed<player::ObjectOps> installed_{&players_, {ObjectKind::Player}};
    zone_test::ScopedTempDir dir_;
    ScenarioCinema cinema_;
};

TEST_F(QuillBuiltins, ArithmeticEdges) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"@Random(5 5)", "5"},
        // A reversed range is empty: the low end.
        {"@Random(7 3)", "7"},
        {"@Random(7 6)", "7"},
        {"@SquarRoot(10)", "3"},
        // The number wraps to -1; the root is taken of the unsigned word.
        {"@SquarRoot(4294967295)", "65535"},
        {"@Distance(0 0 3 4)", "5"},
        // Squares that overflow 32 bits together.
        {"@Distance(0 0 40000 40000)", "56568"},
        {"@Range(1 3 \"asc\")", "1 2 3 "},
        {"@Range(1 3 \"DESC\")", "3 2 1 "},
        {"@Range(1 3 \"sideways\")", "0 0 0 "},
        {"@Range(3 1 \"asc\")", ""},
        {"@Range(1 (4 / 0) \"asc\")", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    EXPECT_NE(Log().find("SysFuncOrvelRange::sfb_Calculate : Invalid order"), std::string::npos);
    for (int i = 0; i < 20; ++i) {
        const int n = std::stoi(Eval("@Random(1 10)"));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10);
    }
}

TEST_F(QuillBuiltins, RangeBuildsOnlyWhatFitsAndShuffleKeepsTheNumbers) {
    const std::string wide = Eval("@Range(1 2000000000 \"asc\")");
    EXPECT_LE(wide.size(), 255u);
    EXPECT_EQ(wide.rfind("1 2 3 ", 0), 0u);
    EXPECT_EQ(wide.back(), ' ');
    std::istringstream in(Eval("@Range(1 6 \"shuffle\")"));
    std::multiset<int> got{std::istream_iterator<int>(in), std::istream_iterator<int>()};
    EXPECT_EQ(got, (std::multiset<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(QuillBuiltins, RemoveFirstTakesTheHeadAndLeavesTheRest) {
    const struct {
        const char* list;
        const char* head;
        const char* rest;
    } cases[] = {{"a,b,c", "a", "b,c"}, {"a,,b", "a", "b"}, {"last", "last", ""}, {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Run(" r = @RemoveFirst(\"l\" \",\") .", c.list), c.head) << c.list;
        EXPECT_EQ(Var("l"), c.rest) << c.list;
    }
}

TEST_F(QuillBuiltins, NamesClassesAndDistancesOfObjects) {
    OrvelPlayer* cleric = Player("Healer", 6, 500);
    OrvelPlayer* odd = Player("Oddity", 2, 800);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Eval("@CharClass(" + H(cleric) + ")"), "Cleric");
    EXPECT_EQ(Eval("@CharClass(" + H(odd) + ")"), "");
    EXPECT_EQ(Eval("@CharName(" + H(odd) + ")"), "Oddity");
    EXPECT_EQ(Eval("@CharName(99999)"), "");
    EXPECT_EQ(Eval("@DistanceBetween(" + H(cleric) + " " + H(odd) + ")"), "300");
    EXPECT_EQ(Eval("@DistanceBetween(" + H(cleric) + " 99999)"), "999999999");
    EXPECT_NE(Log().find("SysFuncOrvelDistance::sfb_Calculate : Invalid Object"), std::string::npos);
}

TEST_F(QuillBuiltins, CountsPlayersAndMonstersOfTheMap) {
    EXPECT_EQ(Eval("@Count(\"player\")"), "0");
    EXPECT_EQ(Eval("@Count(\"NoSuchMob\")"), "0");
    EXPECT_NE(Log().find("SysFuncOrvelCount::sfb_Calculate : MobName wrong"), std::string::npos);
    Player("One");
    Player("Two");
    EXPECT_EQ(Eval("@Count(\"player\")"), "2");
    EXPECT_EQ(Eval("@PlayerInArea(\"player\" \"NoSuchArea\")"), "0");
}

TEST_F(QuillBuiltins, GetObjectListStopsAt64HandlesAnd240Characters) {
    OrvelPlayer* centre = Player("Centre");
    // Monsters have short handles: the 64-entry cap binds first.
    for (int i = 0; i < 70; ++i) ASSERT_NE(Placed(ObjectKind::Mob, 600 + i, 600), nullptr);
    std::istringstream mobs(Eval("@GetObjectList(" + H(centre) + " \"MOB\")"));
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(mobs), std::istream_iterator<std::string>()), 64);
    // NPC handles have five digits: the text limit binds first.
    for (int i = 0; i < 50; ++i) ASSERT_NE(Placed(ObjectKind::NPC, 700 + i, 700), nullptr);
    const std::string npcs = Eval("@GetObjectList(" + H(centre) + " \"npc\")");
    EXPECT_LE(npcs.size(), 240u);
    EXPECT_EQ(npcs.size(), 240u);
    // An unknown kind word fails the function, and with it the film.
    const fs::path p = "../9Data/Orvel/ScenarioBookShelf/Builtins.ps";
    zone_test::WriteFile(p, "open [main]\n var r \"\" done 0 .\n r = @GetObjectList(" + H(centre) +
                                " \"ghost\") .\n done = 1 .\n pause hour 1 .\nclose\n");
    g_ScenarioBookShelf.sbs_Clear();
    ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Builtins"));
    cinema_.cc_StopFilm("Builtins", nullptr);
    ASSERT_GE(cinema_.cc_PlayFilm("Builtins", nullptr, nullptr), 0);
    for (int i = 0; i < 20; ++i) cinema_.cc_Routine();
    EXPECT_EQ(cinema_.cc_Playing(), 0);
    EXPECT_NE(Log().find("SysFuncOrvelGetObjectList::sfb_Calculate : Invalid flag"), std::string::npos);
}

TEST_F(QuillBuiltins, MobRegenOfAnUnknownMonsterAnswers65535AndKeepsNothing) {
    auto inUse = [] {
        int n = 0;
        for (uint32_t h = 0; h < 8000; ++h) n += g_OrvelObjectManager.som_GetObject(uint16_t(h)) != nullptr;
        return n;
    };
    const int before = inUse();
    EXPECT_EQ(Eval("@mobregen(\"NoSuchMob\" 700 800 0)"), "65535");
    EXPECT_EQ(inUse(), before);
}

TEST_F(QuillBuiltins, RestSecCountsDownAndWrapsOncePassed) {
    EXPECT_EQ(Run(" timelimit m 1 .\n r = @RestSec() ."), "60");
    // No limit set: the end tick 0 has passed, read unsigned.
    EXPECT_EQ(Eval("@RestSec()"), std::to_string((uint32_t(0) - g_builtinNow) / 10));
}

TEST_F(QuillBuiltins, KQResultListRanksThePlayersAndTellsThemAll) {
    OrvelPlayer* a = Player("Alpha");
    OrvelPlayer* b = Player("Bravo");
    ASSERT_NE(b, nullptr);
    a->sp_OutputBatch().pcb_Clear();
    // Outside a kingdom quest every counter is 0: the score is the base.
    EXPECT_EQ(Eval("@KQResultList(\"plain\" 7 8)"), "");
    const std::string all = Eval("@KQResultList(\"plain\" 7 0)");
    EXPECT_TRUE(all == H(a) + " " + H(b) + " " || all == H(b) + " " + H(a) + " ") << all;
    std::vector<std::string> frames;
    for (const std::string& f : behaviour_test::Frames(a->sp_OutputBatch()))
        if (behaviour_test::Word(f) == behaviour_test::Command(22, 20)) frames.push_back(f);
    ASSERT_EQ(frames.size(), 2u);
    const std::string& f = frames.back();
    ASSERT_EQ(f.size(), 2u + 5 + 2 * 38);
    EXPECT_EQ(uint8_t(f[2]), 2);
    EXPECT_EQ(behaviour_test::Int(f, 3), 7);
    const std::string first(f.data() + 7);
    EXPECT_TRUE(first == "Alpha" || first == "Bravo") << first;
    EXPECT_EQ(uint8_t(f[7 + 20]), 1);
    EXPECT_EQ(uint8_t(f[7 + 38 + 20]), 2);
    EXPECT_EQ(behaviour_test::Int(f, 7 + 34), 7);
}

TEST_F(QuillBuiltins, TournamentWinnerIsNoneOnATie) {
    GuildTournamentSystem gt;
    map_->fm_SetGuildTournamentSystem(&gt);
    gt.gts_SetTeam(0, 11, 3);
    gt.gts_SetTeam(1, 22, 3);
    EXPECT_EQ(Eval("@GetWinnerGuild()"), "none");
    gt.gts_SetTeam(1, 22, 5);
    EXPECT_EQ(Eval("@GetWinnerGuild()"), "22");
    EXPECT_EQ(Eval("@GetLoseGuild()"), "11");
    map_->fm_SetGuildTournamentSystem(nullptr);
    // No tournament: the function leaves its work value alone and the film goes on.
    EXPECT_EQ(Eval("@GetWinnerGuild()"), "");
}

} // namespace
