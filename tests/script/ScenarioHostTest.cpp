// The scenario host and the statements that shape a film's course: films of
// parsed books stepped by a map's complex, waits against an injected clock,
// the time limit, and the script interrupts a film arms and waits on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/ServerTick.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillKeywordValues.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "script/quill/StatementPrototypeTable.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs small scenario books through a cinema without a map and reads the outcome from script
// variables, interrupt units and log text. A test writes a book with Book or Main, starts it with
// Play, moves the clock by hand and lets Step run the cinema's routine. Var then shows how far the
// script came. The clock, the shelf and the statement table are global, so SetUp prepares them
// before a book is read, and TearDown empties the shelf and gives the clock back.
uint32_t g_hostNow = 0;
uint32_t HostNow() { return g_hostNow; }

class ScenarioHost : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "Zone");
        fs::current_path(dir_.path() / "Zone");
        ServerTick::SetSource(&HostNow);
        g_hostNow = 100000;
        QuillKeywordStatements::qks_Build();
        g_ScenarioBookShelf.sbs_Clear();
    }
    void TearDown() override {
        g_ScenarioBookShelf.sbs_Clear();
        ServerTick::SetSource(nullptr);
        fs::current_path(dir_.path());
    }
    // A book on the shelf from its text.
    void Book(const std::string& name, const std::string& text) {
        // A name may hold a folder, as "Sample/Case" does, so the parent folders are made from the
        // full path.
        const fs::path p = fs::path("../9Data/Orvel/ScenarioBookShelf") / (name + ".ps");
        fs::create_directories(p.parent_path());
        zone_test::WriteFile(p, text);
        // Reading succeeds even for a text that does not parse; the parse shows only in whether
        // the book has a script.
        ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read(name.c_str()));
    }
    // main of a book: the lines given, then a long wait so that its
    // variables stay readable.
    void Main(const std::string& lines, const std::string& vars = "done 0 got \"\" value \"\" n 0") {
        // "done" turns 1 once the given lines are behind the film, so a test can tell waiting from
        // going on. The closing pause holds the film as long as the clock is not moved an hour.
        Book("Film", "open [main]\n var " + vars + " .\n" + lines + "\n done = 1 .\n pause hour 1 .\nclose\n");
    }
    // Returns the theater at position 0, which is the newest film, so a second Play hides the
    // first one from Var. The reference is good only while that film plays.
    Movie::Theater& Play(const char* argument = nullptr) {
        EXPECT_GE(cinema_.cc_PlayFilm("Film", argument, nullptr), 0);
        return cinema_.cc_FilmAt(0)->fb_Theater;
    }
    // The clock does not move here: the rounds let the script run until it waits, and a test that
    // wants time to pass changes g_hostNow first. Long scripts need more rounds than the default.
    void Step(int rounds = 40) {
        for (int i = 0; i < rounds; ++i) cinema_.cc_Routine();
    }
    // Values come back as text, numbers too. The two bracketed answers tell an ended film from a
    // variable that was never declared.
    std::string Var(const char* name) {
        Movie::FilmBase* film = cinema_.cc_FilmAt(0);
        if (!film) return "<no film>";
        ScriptValue* v = film->fb_Theater.t_Runner.fs_Variables().vs_FindVariable(name);
        return v ? v->text : "<none>";
    }
    std::string Log() const { return zone_test::AllLogText(dir_.path()); }

    zone_test::ScopedTempDir dir_;
    ScenarioCinema cinema_;
};

TEST_F(ScenarioHost, KeywordStatementsFollowTheBuiltInOnesInTheirOrder) {
    const StatementPrototypeTable& t = g_StatementPrototypeTable;
    ASSERT_EQ(t.spt_Count(), 10 + QuillKeywordStatements::kKeywordCount);
    // The cast is unchecked, so it is used only from index 10 on, after the ten built-in
    // statements.
    auto at = [&](int i) { return static_cast<const QuillEventScriptNode::OtherStatement*>(t.spt_At(i)); };
    EXPECT_STREQ(at(10)->keyword, "printf");
    EXPECT_STREQ(at(16)->keyword, "waitinterrupt");
    EXPECT_EQ(at(17)->minimum, 6);
    EXPECT_EQ(at(17)->maximum, 7);
    // The nine named ones last, in their own order; BroadcastCode with a
    // subject and one argument.
    EXPECT_STREQ(at(10 + 84)->keyword, "RegisterGTPortal");
    EXPECT_STREQ(at(10 + 92)->keyword, "GTMobRegenKey");
    EXPECT_STREQ(at(10 + 90)->keyword, "BroadcastCode");
    EXPECT_EQ(at(10 + 90)->hasTarget, 1);
    EXPECT_EQ(at(10 + 90)->maximum, 1);
    // A node of a prototype is of the prototype's class.
    EXPECT_NE(dynamic_cast<QuillEventScriptNode::OrvelPause*>(at(29)->sb_New().get()), nullptr);
}

TEST_F(ScenarioHost, TheNineNamedStatementsAndTheKeywordValuesFollowTheirTables) {
    struct Row {
        const char* keyword;
        int subject, least, most;
    } rows[] = {{"RegisterGTPortal", 0, 4, 4}, {"SaveLinkto", 0, 4, 4},       {"ClearSaveLinkto", 0, 0, 0},
                {"NPCChatNoFacecut", 1, 1, 1}, {"ScinarioCodeParty", 1, 1, 1}, {"HasAbstate", 1, 3, 3},
                {"BroadcastCode", 1, 1, 1},    {"GTRegisterNPC", 0, 2, 2},    {"GTMobRegenKey", 0, 3, 3}};
    const StatementPrototypeTable& t = g_StatementPrototypeTable;
    // Row i sits at index 94 + i, so the nine rows cover 94 to 102 and their order here must match
    // the table's.
    for (int i = 0; i < 9; ++i) {
        const auto* s = static_cast<const QuillEventScriptNode::OtherStatement*>(t.spt_At(10 + 84 + i));
        EXPECT_STREQ(s->keyword, rows[i].keyword);
        EXPECT_EQ(s->hasTarget, rows[i].subject) << rows[i].keyword;
        EXPECT_EQ(s->minimum, rows[i].least) << rows[i].keyword;
        EXPECT_EQ(s->maximum, rows[i].most) << rows[i].keyword;
    }
    // 42 distinct words, compared byte for byte.
    std::set<std::string> words;
    // The set drops repeated words, so a size of 42 shows that no two of them are equal.
    for (int i = 0; i < QuillKeywordValues::kCount; ++i) words.insert(QuillKeywordValues::qkv_All()[i]->text);
    EXPECT_EQ(words.size(), 42u);
    EXPECT_TRUE(words.count("guildtournamentstart") && words.count("mobindex") && words.count("all"));
    EXPECT_TRUE(QuillKeywordValues::qkv_Is("areaentry", QuillKeywordValues::areaentry));
    EXPECT_FALSE(QuillKeywordValues::qkv_Is("AreaEntry", QuillKeywordValues::areaentry));
    EXPECT_FALSE(QuillKeywordValues::qkv_Is("areaentry ", QuillKeywordValues::areaentry));
    // A null text equals no keyword and must not be read.
    EXPECT_FALSE(QuillKeywordValues::qkv_Is(nullptr, QuillKeywordValues::all));
}

TEST_F(ScenarioHost, ABookThatDoesNotParseIsKeptWithoutAScriptAndItsFilmEndsAtOnce) {
    struct Case {
        const char* text;
        bool loads;
    } cases[] = {
        {"open [main]\n mobregen x \"Slime\" 1 2 3 4 .\nclose\n", false},  // 5 arguments, 6 needed
        {"open [main]\n interruptset admin \"n\" 5 .\nclose\n", false},     // 2 of 3
        {"open [main]\n HasAbstate \"a\" \"b\" \"c\" .\nclose\n", false},     // no subject
        {"open [main]\n HasAbstate x \"a\" \"b\" .\nclose\n", false},        // two of three
        {"open [main]\n HasAbstate x \"a\" \"b\" \"c\" .\nclose\n", true},
        {"open [main]\n suicide all 1 2 3 4 5 .\nclose\n", true},           // any number
        {"open [main]\n npcchat x \"key\" .\nclose\n", true},
    };
    for (const Case& c : cases) {
        // The cases share one book name, so the shelf is emptied before the next text is read
        // under it.
        g_ScenarioBookShelf.sbs_Clear();
        Book("Sample/Case", c.text);
        const auto* book = g_ScenarioBookShelf.sbs_GetScenarioBook("Sample/Case");
        // The book is found even when its text failed; callers have to test its script separately.
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->sb_QuillScript() != nullptr, c.loads) << c.text;
    }
    // The failure names the book and the line; its film does not start and
    // takes no slot, and the map goes on.
    EXPECT_NE(Log().find("Sample/Case"), std::string::npos);
    g_ScenarioBookShelf.sbs_Clear();
    Book("Broken", "open [main]\n var a 0 .\n pause sec .\nclose\n");
    EXPECT_NE(Log().find("Broken"), std::string::npos);
    // The book is on the shelf, but without a script the start itself fails with -1, before a step
    // is run.
    EXPECT_EQ(cinema_.cc_PlayFilm("Broken", nullptr, nullptr), -1);
    EXPECT_NE(Log().find("Movie::Theater::t_PlayFilm : Null PSScript"), std::string::npos);
    EXPECT_NE(Log().find("Script Error"), std::string::npos);
    EXPECT_EQ(cinema_.cc_Playing(), 0);
    EXPECT_FALSE(cinema_.cc_IsDuringPlay("Broken"));
}

TEST_F(ScenarioHost, EightFilmsPlayAndANinthIsRefusedUntilOneEnds) {
    Main("");
    Book("Short", "open [main]\n var a InitFlag .\nclose\n");
    // Seven films leave one slot open, so the refusal of "Lost" below comes from its missing book
    // and not from a full house.
    for (int i = 0; i < ScenarioCinema::kSlots - 1; ++i) Play("arg");
    // No step has run yet: the argument is in InitFlag from the start of the film.
    EXPECT_EQ(Var("InitFlag"), "arg");
    EXPECT_EQ(cinema_.cc_PlayFilm("Lost", nullptr, nullptr), -1);
    EXPECT_EQ(cinema_.cc_Playing(), 7);
    EXPECT_EQ(cinema_.cc_PlayFilm("Short", nullptr, nullptr), 1);
    // "Short" holds the eighth slot until a step lets it end, so this start finds none.
    EXPECT_EQ(cinema_.cc_PlayFilm("Film", nullptr, nullptr), -1);
    EXPECT_NE(Log().find("Movie::CinemaComplex::cc_PlayFilm : Too many film"), std::string::npos);
    // The short film ends by itself and frees its slot.
    Step();
    EXPECT_EQ(cinema_.cc_Playing(), 7);
    EXPECT_FALSE(cinema_.cc_IsDuringPlay("Short"));
    EXPECT_EQ(cinema_.cc_PlayFilm("Film", nullptr, nullptr), 0);
    cinema_.cc_StopFilm("Film", nullptr);
    EXPECT_EQ(cinema_.cc_Playing(), 7);
}

TEST_F(ScenarioHost, APauseWaitsItsTicksWhateverTheCaseOfItsUnit) {
    struct Case {
        const char* unit;
        int amount;
        uint32_t ticks;
    } cases[] = {{"SEC", 5, 50}, {"millisec", 50, 0}, {"minute", 1, 600}, {"Hour", 1, 36000}};
    // A second is 10 ticks, so 5 seconds are 50, a minute 600 and an hour 36000. 50 milliseconds
    // are less than one tick and come to 0, yet the pause still lasts until the next tick.
    for (const Case& c : cases) {
        // The last case's film must go first, or the new one would play beside it; in the first
        // round there is nothing to stop.
        cinema_.cc_StopFilm("Film", nullptr);
        g_ScenarioBookShelf.sbs_Clear();
        Main(std::string(" pause ") + c.unit + " " + std::to_string(c.amount) + " .");
        Play();
        // The pause begins during the Step below while the clock stands, so its end is exactly
        // start plus the ticks.
        const uint32_t start = g_hostNow;
        Step();
        EXPECT_EQ(Var("done"), "0") << c.unit;
        g_hostNow = start + c.ticks;
        Step();
        EXPECT_EQ(Var("done"), "0") << c.unit;  // a tick equal to now still waits
        g_hostNow = start + c.ticks + 1;
        Step();
        EXPECT_EQ(Var("done"), "1") << c.unit;
    }
    // An unknown unit goes on at once.
    cinema_.cc_StopFilm("Film", nullptr);
    g_ScenarioBookShelf.sbs_Clear();
    Main(" pause week 1 .");
    Play();
    Step();
    EXPECT_EQ(Var("done"), "1");
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelWait::sa_Step : Invalid flag"), std::string::npos);
}

TEST_F(ScenarioHost, ATimeLimitCountsInItsUnitAndGoesNegativeOncePassed) {
    struct Case {
        const char* unit;
        uint32_t ticks;
    } cases[] = {{"minute", 18000}, {"m", 18000}, {"H", 1080000}, {"x", 300}};
    // 30 minutes are 30 * 600 = 18000 ticks and 30 hours 1080000, with the unit read in either
    // case. The unknown "x" counts as seconds: 30 * 10 = 300.
    for (const Case& c : cases) {
        cinema_.cc_StopFilm("Film", nullptr);
        g_ScenarioBookShelf.sbs_Clear();
        Main(std::string(" timelimit ") + c.unit + " 30 .");
        Movie::Theater& t = Play();
        Step();
        EXPECT_EQ(Var("done"), "1");
        EXPECT_EQ(t.t_TimeLimit.tl_EndTick - g_hostNow, c.ticks) << c.unit;
        // The limit is kept as an end tick but told in seconds, ten ticks each.
        EXPECT_EQ(t.t_TimeLimit.tl_GetTimeLimit(), int32_t(c.ticks / 10));
        g_hostNow += c.ticks + 25;
        // 25 ticks past the end are -2.5 seconds, cut toward zero to -2.
        EXPECT_EQ(t.t_TimeLimit.tl_GetTimeLimit(), -2);
        g_hostNow -= c.ticks + 25;
    }
    // Without its argument the film ends.
    cinema_.cc_StopFilm("Film", nullptr);
    g_ScenarioBookShelf.sbs_Clear();
    // The line has its words, so the book parses and the film starts; the division by zero leaves
    // the statement without a number only when it is run.
    Book("Film", "open [main]\n var a 0 .\n timelimit sec a / 0 .\n pause hour 1 .\nclose\n");
    Play();
    Step();
    EXPECT_EQ(cinema_.cc_Playing(), 0);
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelTimeLimit::sa_Step: wrong argument"), std::string::npos);
}

TEST_F(ScenarioHost, AnIntervalUnitFiresEachPeriodUntilItsCountRunsOut) {
    // Three firings of ten seconds each are asked for, but the loop waits five times, so the film
    // stays in its fourth wait and n shows how many firings arrived.
    Main(" interruptset Sec \"tick\" 3 10 \"blk\" .\n"
         " while n < 5\n open\n  waitinterrupt got \"value\" .\n  n = n + 1 .\n close");
    Movie::Theater& t = Play();
    Step();
    ASSERT_EQ(t.t_Interrupts.sim_Count(), 1);
    // This refers to the manager's own unit, which is gone once its count runs out; nothing reads
    // it after the loop.
    const ScriptInterrupt::ScriptInterruptArgument& u = t.t_Interrupts.sim_At(0);
    // Ten seconds are kept as 100 ticks.
    EXPECT_EQ(u.period, 100u);
    EXPECT_EQ(u.count, 3);
    EXPECT_STREQ(u.key, "tick");
    EXPECT_STREQ(u.blockName.text, "blk");
    const uint32_t start = g_hostNow;
    for (int fire = 1; fire <= 3; ++fire) {
        // One tick before the period is up nothing may fire. The unit fires on the tick itself,
        // unlike a pause, which ends one tick after.
        g_hostNow = start + 100 * uint32_t(fire) - 1;
        Step();
        EXPECT_EQ(Var("n"), std::to_string(fire - 1));
        g_hostNow += 1;
        Step();
        EXPECT_EQ(Var("n"), std::to_string(fire));
        // The first variable of waitinterrupt receives the block name of the unit that fired.
        EXPECT_EQ(Var("got"), "blk");
    }
    EXPECT_EQ(t.t_Interrupts.sim_Count(), 0);
    // A hundred further periods bring nothing, since the spent unit has left the list.
    g_hostNow += 10000;
    Step();
    EXPECT_EQ(Var("n"), "3");
}

TEST_F(ScenarioHost, InterruptKindsByWordAndTheirLimits) {
    // The four good lines make units 0 to 3: admin, winguild, sec and deadindex; "foo" makes none.
    // The loop then adds u0 to u15, which fills the twenty places, and u16 to u19 are refused.
    Main(" interruptset admin \"n\" 5 \"x\" .\n"
         " interruptset foo \"n\" 1 \"blk\" .\n"
         " interruptset winguild \"k\" 2 \"won\" .\n"
         " interruptset sec \"n\" 1 1 \"b\" .\n"
         " interruptset deadindex \"a-very-long-unit-name\" 1 \"_NONE_\" \"dead\" .\n"
         " while n < 20\n open\n  interruptset sec \"u\" % n 1 100 \"b\" .\n  n = n + 1 .\n close");
    Movie::Theater& t = Play();
    Step(400);
    // Neither the unknown word nor the refused units stop the film; it still reaches its end mark.
    ASSERT_EQ(Var("done"), "1");
    ScriptInterrupt::ScriptInterruptManager& m = t.t_Interrupts;
    ASSERT_EQ(m.sim_Count(), 20);
    // admin: every count becomes 9999999, the block name empty.
    EXPECT_EQ(m.sim_At(0).count, 9999999);
    EXPECT_STREQ(m.sim_At(0).blockName.text, "");
    // A named kind answers to its word in any case, keyed by its name.
    EXPECT_STREQ(m.sim_At(1).key, "WinGuild");
    EXPECT_STREQ(m.sim_At(1).blockName.text, "won");
    // The key is cut to 16 bytes; "_NONE_" marks any death.
    EXPECT_EQ(std::string(m.sim_At(3).key, 16), "a-very-long-unit");
    // The name "_NONE_" is stored as -1 in place of a mob number.
    EXPECT_EQ(m.sim_At(3).number[0], -1);
    const std::string log = Log();
    EXPECT_NE(log.find("QuillEventScriptNode::OrvelInterruptSet::sa_Step : Invalid flag"), std::string::npos);
    EXPECT_NE(log.find("foo"), std::string::npos);
    EXPECT_NE(log.find("ScriptInterrupt::ScriptInterruptManager::sim_Alloc : Too many ScriptInterrupt"),
              std::string::npos);

    // Erasing a name removes its units of every kind and nothing else.
    m.sim_InterruptErase("n");
    // The admin and the sec unit were both named "n", so 20 become 18 and the guild unit moves up
    // to position 0.
    EXPECT_EQ(m.sim_Count(), 18);
    EXPECT_STREQ(m.sim_At(0).key, "WinGuild");

    // The guild win fires the named unit with the guild number.
    ScriptValue block, value;
    // The event only marks the matching unit; the block name and value come out of the
    // sim_InterruptBlast call that follows. The sec units stay quiet because the clock has not
    // moved.
    m.sim_UnitEvent(ScriptInterrupt::InterruptEventWinGuild(77));
    ASSERT_TRUE(m.sim_InterruptBlast(&block, &value, &t.t_TimeLimit, nullptr));
    EXPECT_STREQ(block.text, "won");
    EXPECT_STREQ(value.text, "77");
    // The unit was set with a count of 2, so one firing leaves it in the list with 1.
    EXPECT_EQ(m.sim_At(0).count, 1);
    // A film that never set a limit times out at its first check.
    ASSERT_NE(m.sim_Alloc("t", &ScriptInterrupt::Kinds::TimeOut, "late", 1), nullptr);
    m.sim_InterruptErase("WinGuild");
    // Clears the interval units as well, leaving the death unit, which has had no event, and the
    // new timeout unit to answer.
    for (int i = 0; i < 16; ++i) m.sim_InterruptErase(("u" + std::to_string(i)).c_str());
    EXPECT_TRUE(m.sim_InterruptBlast(&block, &value, &t.t_TimeLimit, nullptr));
    EXPECT_STREQ(block.text, "late");
}

TEST_F(ScenarioHost, InterruptSetReadsItsWordInAnyCaseAndFillsEachKindsParameters) {
    // What follows the count depends on the kind: an area name, two numbers for hplow, an item
    // name. For guildeliminate the block name stands between its two numbers.
    Main(" interruptset AreaEntry \"e\" 1 \"Centre\" \"in\" .\n"
         " interruptset hplow \"h\" 2 17 300 \"low\" .\n"
         " interruptset guildeliminate \"g\" 1 7 \"gone\" 50 .\n"
         " interruptset pickupitemindex \"p\" 1 \"NoSuchItem\" \"picked\" .");
    Movie::Theater& t = Play();
    Step(100);
    ASSERT_EQ(Var("done"), "1");
    ScriptInterrupt::ScriptInterruptManager& m = t.t_Interrupts;
    ASSERT_EQ(m.sim_Count(), 4);
    // Kinds are compared by address, as each is a single shared object.
    EXPECT_EQ(m.sim_At(0).kind, &ScriptInterrupt::Kinds::AreaEntry);
    EXPECT_STREQ(m.sim_At(0).text, "Centre");
    EXPECT_STREQ(m.sim_At(0).blockName.text, "in");
    EXPECT_EQ(m.sim_At(1).kind, &ScriptInterrupt::Kinds::HPLow);
    EXPECT_EQ(m.sim_At(1).number[0], 17);
    EXPECT_EQ(m.sim_At(1).number[1], 300);
    EXPECT_STREQ(m.sim_At(1).blockName.text, "low");
    EXPECT_EQ(m.sim_At(2).number[0], 7);
    EXPECT_EQ(m.sim_At(2).number[1], 50);
    EXPECT_STREQ(m.sim_At(2).blockName.text, "gone");
    // An item name that is not known still makes a unit with its block name.
    EXPECT_STREQ(m.sim_At(3).blockName.text, "picked");
}

TEST_F(ScenarioHost, WaitLoginWithoutAPlayerGivesUpAfter2400Ticks) {
    // The film has no map, so no player can log in and the wait ends by time alone.
    Main(" waitlogin got .");
    Play();
    const uint32_t start = g_hostNow;
    Step();
    EXPECT_EQ(Var("done"), "0");
    g_hostNow = start + 2400;
    Step();
    EXPECT_EQ(Var("done"), "0");
    // 2400 ticks are four minutes, and the wait ends on the first tick after them. The variable
    // then holds 0 for no player.
    g_hostNow = start + 2401;
    Step();
    EXPECT_EQ(Var("done"), "1");
    EXPECT_EQ(Var("got"), "0");
}

TEST_F(ScenarioHost, StatementsOfLaterFeaturesAndUnknownScenariosGoOnAtOnce) {
    Main(" npcchat got \"key\" .\n spawn \"Nowhere\" .\n printf \"hello\" .");
    Play();
    Step();
    EXPECT_EQ(Var("done"), "1");
    // The unknown scenario adds no film, so the spawning one plays alone.
    EXPECT_EQ(cinema_.cc_Playing(), 1);
}

TEST_F(ScenarioHost, AStopEndsTheNewestFilmOfItsNameAndAnUnknownStartTakesNoSlot) {
    Book("Film", "open [main]\n var got InitFlag .\n pause hour 1 .\nclose\n");
    // This failed start takes slot 0 and gives it back at the end of the chain, which is why the
    // films below begin with slot 1.
    EXPECT_EQ(cinema_.cc_PlayFilm("Nowhere", nullptr, nullptr), -1);
    EXPECT_EQ(cinema_.cc_Playing(), 0);
    Play("older");
    Play("newer");
    // The film copies InitFlag into its own variable only when it is stepped, and Var reads that
    // copy below.
    Step(10);
    EXPECT_EQ(cinema_.cc_StopFilm("Film", nullptr), 1);
    ASSERT_EQ(cinema_.cc_Playing(), 1);
    EXPECT_EQ(Var("got"), "older");
    EXPECT_EQ(cinema_.cc_StopFilm("Film", nullptr), 1);
    // The return tells how many films were stopped: 1 for a hit, 0 when none of that name is left.
    EXPECT_EQ(cinema_.cc_StopFilm("Film", nullptr), 0);
    // All eight slots are there again, the freed ones taken in turn.
    for (int i = 0; i < ScenarioCinema::kSlots; ++i) EXPECT_GE(cinema_.cc_PlayFilm("Film", nullptr, nullptr), 0);
    EXPECT_EQ(cinema_.cc_PlayFilm("Film", nullptr, nullptr), -1);
    // Slots given back join the end of the free chain: 0 (the unknown
    // start's), then 2 and 1 (the stops'), after the never used 3 to 7.
    EXPECT_EQ(cinema_.cc_SlotAt(7), 3);
    // Positions count from the newest film. The eight were started in slots 3, 4, 5, 6, 7, 0, 2,
    // 1, so position 7 is the first of them and position 0 the last.
    EXPECT_EQ(cinema_.cc_SlotAt(2), 0);
    EXPECT_EQ(cinema_.cc_SlotAt(1), 2);
    EXPECT_EQ(cinema_.cc_SlotAt(0), 1);
}

TEST_F(ScenarioHost, AReloadedBookLeavesPlayingFilmsTheirScriptAndNewFilmsTakeTheNewOne) {
    Book("Film", "open [main]\n var v \"old\" .\n pause sec 1 .\n v = \"old-end\" .\n pause hour 1 .\nclose\n");
    Play();
    Step(10);
    EXPECT_EQ(Var("v"), "old");
    zone_test::WriteFile("../9Data/Orvel/ScenarioBookShelf/Film.ps",
                         "open [main]\n var v \"new\" .\n pause hour 1 .\nclose\n");
    g_ScenarioBookShelf.sbsReLoad("Film");
    // Reloading a name the shelf does not hold must leave the other books as they are.
    g_ScenarioBookShelf.sbsReLoad("Unknown");
    // The playing film goes on in the script it started with.
    g_hostNow += 20;
    Step(10);
    // This value stands only in the first text, so it proves which script the film is running.
    EXPECT_EQ(Var("v"), "old-end");
    Play();
    Step(10);
    EXPECT_EQ(Var("v"), "new");
    // A reload that does not parse leaves no script: new films are refused.
    zone_test::WriteFile("../9Data/Orvel/ScenarioBookShelf/Film.ps", "open [main]\n pause sec .\nclose\n");
    g_ScenarioBookShelf.sbsReLoad("Film");
    EXPECT_EQ(cinema_.cc_PlayFilm("Film", nullptr, nullptr), -1);
    Step(10);
    // The refused start added no film, so position 0 is still the second one, untouched by the
    // failed reload.
    EXPECT_EQ(Var("v"), "new");
}

TEST_F(ScenarioHost, ALuaBookWithoutTheLuaHostEndsAtItsFirstStep) {
    const fs::path p = "../9Data/Orvel/LuaScript/Lua.lua";
    fs::create_directories(p.parent_path());
    zone_test::WriteFile(p, "function Main(map) end\n");
    // The same call finds Lua books in a folder of their own, with no .ps file of that name
    // present.
    ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Lua"));
    // Unlike a book without a script, a Lua book is accepted and takes a slot; the missing host
    // shows only when the film is stepped.
    EXPECT_EQ(cinema_.cc_PlayFilm("Lua", nullptr, nullptr), 0);
    EXPECT_TRUE(cinema_.cc_IsDuringPlay("Lua"));
    Step(1);
    EXPECT_FALSE(cinema_.cc_IsDuringPlay("Lua"));
    EXPECT_NE(Log().find("Movie::Theater::t_Routine : Lua Null"), std::string::npos);
}

} // namespace
