// The event script's built-in functions, run as films on a loaded map with
// real objects: edges of the arithmetic, lists in texts, names, counts and
// lists of the map's objects, creation that fails, the kingdom-quest
// ranking sent to the players and the tournament's winner.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QuillFilmFixture.h"
#include "social/GuildTournamentSystem.h"

namespace {

using namespace quill_film;

class QuillBuiltins : public QuillFilm {};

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
        // The widest differences: 2147483648 reads as -2^31.
        {"@Distance(2147483647 0 2147483648 0)", "4294967295"},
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
    EXPECT_FALSE(Play(" r = @GetObjectList(" + H(centre) + " \"ghost\") ."));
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

TEST_F(QuillBuiltins, KQTopListTellsEveryPlayerItsOwnPlace) {
    OrvelPlayer* a = Player("Alpha");
    OrvelPlayer* b = Player("Bravo");
    ASSERT_NE(b, nullptr);
    const std::string top = Eval("@KQTopList(\"plain\" 1 5)");
    EXPECT_TRUE(top == H(a) + " " || top == H(b) + " ") << top;
    int places = 0;
    for (OrvelPlayer* p : {a, b}) {
        std::vector<std::string> frames;
        for (const std::string& f : behaviour_test::Frames(p->sp_OutputBatch()))
            if (behaviour_test::Word(f) == behaviour_test::Command(22, 33)) frames.push_back(f);
        ASSERT_EQ(frames.size(), 1u);
        const std::string& f = frames[0];
        ASSERT_EQ(f.size(), 2u + 18 + 32);
        EXPECT_EQ(uint8_t(f[2]), 1);
        EXPECT_EQ(behaviour_test::Int(f, 3), 5);
        places += uint8_t(f[7]);
        EXPECT_EQ(behaviour_test::Int(f, 16), 5);
    }
    // One is first (0), the other second (1).
    EXPECT_EQ(places, 1);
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
