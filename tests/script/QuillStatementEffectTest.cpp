// The keyword statements that steer objects, talk to players and switch
// battles, run as films on a loaded map: their edges and refusals, and what
// the players are sent or given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuillFilmFixture.h"
#include "combat/CombatObjectState.h"
#include "foundation/KQScriptManager.h"
#include "foundation/OrvelScript.h"
#include "script/QuillPlayerStatements.h"
#include "script/QuillSceneState.h"
#include "social/GuildTournamentSystem.h"
#include "social/WeddingHall.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"

namespace {

using namespace quill_film;

// Each test plays short films on the fixture's map and then looks at what they left behind: the
// state of objects, the frames in a player's output batch, the log, or the film's answer in `r`,
// which Run returns. A refused statement often only writes to the log, so several films put a
// refusal first and check that the statements after it still took effect.
class QuillStatements : public QuillFilm {
protected:
    // The frames of one command a player was sent.
    static std::vector<std::string> Sent(OrvelPlayer* p, uint32_t department, uint32_t command) {
        std::vector<std::string> out;
        // Frames are picked by their leading word and returned whole. The command takes the first
        // two bytes, so what a statement sent starts at offset 2.
        for (const std::string& f : behaviour_test::Frames(p->sp_OutputBatch()))
            if (behaviour_test::Word(f) == behaviour_test::Command(department, command)) out.push_back(f);
        return out;
    }
};

// --- objects ---

TEST_F(QuillStatements, DoorsPathsRatesAndHP) {
    OrvelObject* npc = Placed(ObjectKind::NPC, 600, 600);
    OrvelObject* mob = Placed(ObjectKind::Mob, 650, 600);
    ASSERT_NE(mob, nullptr);
    std::string walks;
    // Seventeen walks with x from 700 to 716 are one more than a path holds. The last is dropped,
    // so the path ends at 715.
    for (int i = 0; i < 17; ++i) walks += " walk h " + std::to_string(700 + i) + " 700 .\n";
    // The NPC is no door, so dooropen is refused and logged, and the film goes on to the walks.
    Run(" h = " + H(npc) + " .\n dooropen h \"Gate\" .\n" + walks);
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelDoorOpen::sa_Step : Invalid object"), std::string::npos);
    const QuillSceneState* s = QuillSceneState::Find(*npc);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pathCount, 16);
    EXPECT_EQ(s->path[15].x, 715);
    EXPECT_EQ(s->path[0].mode, 1);

    // A rate of 0 ends the list, so the 100 behind it is not taken. Without a 0 the last rate is
    // repeated until there are eight. Rates are kept in 16 bits: 70000 - 65536 leaves 4464.
    const struct {
        const char* rates;
        std::vector<uint16_t> list;
    } cases[] = {{"300 0 100", {300}}, {"300 200", {300, 200, 200, 200, 200, 200, 200, 200}}, {"70000", std::vector<uint16_t>(8, 4464)}};
    for (const auto& c : cases) {
        Run(" h = " + H(mob) + " .\n mobweaponrate h " + c.rates + " .");
        s = QuillSceneState::Find(*mob);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<uint16_t>(s->weaponRates, s->weaponRates + s->weaponRateCount), c.list) << c.rates;
    }
}

TEST_F(QuillStatements, HPSetReadsItsArgumentTwiceAndOnlyOnAnObjectInUse) {
    OrvelObject* mob = Placed(ObjectKind::Mob, 650, 600);
    ASSERT_NE(mob, nullptr);
    mob->so_SetHP(1);
    // Starting from 1 makes the result telling. The first reading takes the 1 out of "1,0" and the
    // second gets the 0, so a single reading would leave the HP at 1.
    ASSERT_EQ(mob->so_GetHP(), 1);
    // The argument changes between its two readings: the second is set.
    Run(" h = " + H(mob) + " .\n hpset h @RemoveFirst(\"l\" \",\") .", "1,0");
    EXPECT_EQ(mob->so_GetHP(), 0);
    // The handle is written down while the object is still in use. The film afterwards names an
    // object that has been freed.
    const std::string released = H(mob);
    mob->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(mob->so_OwnHandle(), 0, 0);
    Run(" h = " + released + " .\n hpset h 5 .");
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelHPSet::sa_Step : No Object"), std::string::npos);
}

TEST_F(QuillStatements, FindersAnswerTheirOwnNone) {
    OrvelPlayer* a = Player("Alpha");
    ASSERT_NE(a, nullptr);
    // Places count from 0, so with one player on the map place 1 is empty. This finder answers
    // 65535 for none, while findplayer answers 0.
    EXPECT_EQ(Run(" findhandle r \"player\" 1 ."), "65535");
    OrvelPlayer* b = Player("Bravo");
    const std::string second = Run(" findhandle r \"PLAYER\" 1 .");
    // The order of the two players is not fixed, so either handle will do here. Place 0 must then
    // give a different one. The kind is matched without regard to case.
    EXPECT_TRUE(second == H(a) || second == H(b)) << second;
    EXPECT_NE(Run(" findhandle r \"player\" 0 ."), second);
    EXPECT_EQ(Run(" findhandle r \"NoSuchMob\" 0 ."), "65535");
    EXPECT_EQ(Run(" findplayer r \"Alpha\" ."), H(a));
    // The player exists but is not on the named map, which counts as not found.
    EXPECT_EQ(Run(" findplayer r \"Alpha\" \"Elsewhere\" ."), "0");
    EXPECT_EQ(Run(" findplayer r \"Nobody\" ."), "0");

    OrvelObject* npc = Placed(ObjectKind::NPC, 600, 600);
    // Clicker and killer are two different players, so an answer taken from the wrong field would
    // show.
    npc->so_SetLastClicker(b->so_OwnHandle());
    CombatObjectState::Of(*npc).killer = a->so_OwnHandle();
    EXPECT_EQ(Run(" whoclickme r " + H(npc) + " ."), H(b));
    EXPECT_EQ(Run(" whokillme r " + H(npc) + " ."), H(a));
}

// --- players ---

TEST_F(QuillStatements, TheDialogFormatFillsOnlyTextsItIsGiven) {
    // The count bounds the reading, not the array, which holds two texts in each case. With three
    // %s and a count of 2 the last one becomes nothing, and the blank before it stays.
    const std::string texts[2] = {"Ann", "Bo"};
    const struct {
        const char* format;
        int count;
        const char* result;
    } cases[] = {
        {"Hi %s and %s", 2, "Hi Ann and Bo"},
        {"%s %s %s", 2, "Ann Bo "},
        {"100%% sure, %s", 1, "100% sure, Ann"},
        // Other conversions stay as written and read nothing.
        {"%d %x %n %s", 1, "%d %x %n Ann"},
        {"trailing %", 0, "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuillFormatDialog(c.format, texts, c.count), c.result) << c.format;
}

TEST_F(QuillStatements, NoticesLightAndWindowsReachThePlayers) {
    OrvelPlayer* a = Player("Alpha");
    ASSERT_NE(a, nullptr);
    // Without a dialog script a window shows nothing; the notice is the text.
    Run(" chatwin \"Slime\" \"KQGreet\" \"x\" .\n broadcast all \"NoSuchKey\" .\n maplight 1 2 3 .\n"
        " BroadcastCode all \"ERR_OTHER\" .\n BroadcastCode all \"ERR_NOERR_TIMEATK_WARNING\" .");
    EXPECT_TRUE(Sent(a, 27, 12).empty());
    ASSERT_EQ(players_.heard[a->so_OwnHandle()], (std::vector<std::string>{"NoSuchKey"}));
    const auto light = Sent(a, 27, 10);
    ASSERT_EQ(light.size(), 1u);
    // The second and third numbers change places on the wire: 1 2 3 is sent as 1, 3, 2.
    EXPECT_EQ(light[0].substr(2), std::string("\x01\x03\x02", 3));
    const auto codes = Sent(a, 27, 4);
    // Two codes were broadcast but one frame is expected. The check must stop the test, since the
    // next line reads the first frame.
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(behaviour_test::Int(codes[0], 2), 8225);
}

TEST_F(QuillStatements, DialogWindowsFromTheFilmsScriptAndTheirLimit) {
    OrvelPlayer* a = Player("Alpha");
    ASSERT_NE(a, nullptr);
    const std::string text =
        "; dialogs\n#table\tScript\n#columntype\tindex\tstring[256]\n#columnname\tScrIndex\tScrString\n"
        "#record\tGreet\tHi %s%d\n#record\tTriple\t%s%s%s\n#end\n";
    // The rows are read before the key is made over their ScrIndex column, which holds the names
    // the chatwin statements use.
    if (OrvelScript* doc = g_KQScriptManager.kqsm_AddScript("TestDialog")) {
        ASSERT_TRUE(doc->ss_ReadBytes("TestDialog.txt", text.data(), text.size()));
        ASSERT_TRUE(doc->ss_MakePrimaryKey("Script", "ScrIndex"));
    }
    // Three texts of 100 bytes make 300: too long for the window.
    Run(" scriptfile \"TestDialog\" .\n chatwin \"Slime\" \"Greet\" \"Bo\" .\n chatwin \"Slime\" \"Triple\" l l l .\n"
        " chatwin \"Slime\" \"NoSuchKey\" \"x\" .",
        std::string(100, 'x'));
    const auto windows = Sent(a, 27, 12);
    // Three windows were asked for and two are sent. The one over the limit is left out
    // altogether, not cut short, and the statement after it still runs.
    ASSERT_EQ(windows.size(), 2u);
    // The text starts at byte 5, right behind its length in byte 4. The %d stays as written, so
    // "Hi Bo%d" has 7 characters.
    EXPECT_EQ(windows[0].substr(5), "Hi Bo%d");
    EXPECT_EQ(uint8_t(windows[0][4]), 7);
    // A key the script does not hold: an empty window.
    EXPECT_EQ(windows[1].size(), 5u);
}

TEST_F(QuillStatements, TeleportAllSplitsAndCollectGathersNoGuildZero) {
    std::vector<OrvelPlayer*> five;
    for (const char* n : {"P1", "P2", "P3", "P4", "P5"}) five.push_back(Player(n));
    ASSERT_NE(five.back(), nullptr);
    Run(" teleportall split 100 100 900 900 .\n collect guild \"Field\" 500 500 0 .");
    int first = 0, second = 0;
    for (OrvelPlayer* p : five) {
        // The reserved point tells the groups apart, as the film sends one to x 100 and the other
        // to x 900.
        ASSERT_EQ(p->sp_LinkState().teleportReserved, 1);
        (p->sp_LinkState().teleportPoint.x == 900 ? second : first)++;
    }
    // With an odd number of players the first group gets the extra one: five split into 3 and 2.
    EXPECT_EQ(second, 2);
    EXPECT_EQ(first, 3);
    // Guild number 0 stands for no guild, so the collect statement reserves nobody.
    EXPECT_TRUE(players_.reserved.empty());
}

// --- battles, tournament, wedding ---

TEST_F(QuillStatements, BattlesSwitchTheMapAndTellItsPlayers) {
    OrvelPlayer* a = Player("Alpha");
    ASSERT_NE(a, nullptr);
    Run(" battlestart pk .");
    EXPECT_EQ(map_->fm_GetBattleFlag(), 1);
    // The guild battle names one guild instead of two and "duel" is no known battle. Both are
    // refused and logged, and the flag stays at 0.
    Run(" battlestop pk .\n battlestart guild 5 .\n battlestart duel .");
    EXPECT_EQ(map_->fm_GetBattleFlag(), 0);
    EXPECT_EQ(Sent(a, 6, 18).size(), 1u);
    EXPECT_EQ(Sent(a, 6, 19).size(), 1u);
    EXPECT_TRUE(Sent(a, 29, 131).empty());
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelBattleStart::sa_Step : Argument error"), std::string::npos);
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelBattleStart::sa_Step : invalid flag"), std::string::npos);
    Run(" battlestart guild 5 6 .");
    // Guild places count from 0, so place 1 holds the second guild, 6.
    EXPECT_EQ(map_->fm_GetGuildBattle(1), 6u);
    EXPECT_EQ(Sent(a, 29, 131).size(), 1u);
}

TEST_F(QuillStatements, TournamentResultWithoutATournamentCarriesZeroes) {
    OrvelPlayer* a = Player("Alpha");
    ASSERT_NE(a, nullptr);
    Run(" gtresult result 7 1 .");
    const auto result = Sent(a, 29, 226);
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0].size(), 22u);
    EXPECT_EQ(behaviour_test::Int(result[0], 2), 7);
    // The last twelve of the 22 bytes are zero. The string is built from a count because a literal
    // would end at its first zero byte.
    EXPECT_EQ(result[0].substr(10), std::string(12, '\0'));
    // The dice game needs a tournament: on an ordinary map the film ends.
    EXPECT_FALSE(Play(" DiceGameStart 30 ."));
    GuildTournamentSystem gt;
    map_->fm_SetGuildTournamentSystem(&gt);
    Run(" DiceGameStart 4294967295 .");
    // The largest value is kept as it is, while an ordinary 30 becomes 300 ticks. Ten times
    // 4294967295 would not fit into 32 bits.
    EXPECT_EQ(gt.gts_DiceTicks(), 4294967295u);
    Run(" DiceGameStart 30 .");
    EXPECT_EQ(gt.gts_DiceTicks(), 300u);
    // The map keeps a plain pointer to the local tournament, so it is taken back before that
    // object goes out of scope.
    map_->fm_SetGuildTournamentSystem(nullptr);
}

TEST_F(QuillStatements, EndOfKQWithoutAQuestStillClearsTheMap) {
    OrvelObject* mob = Placed(ObjectKind::Mob, 650, 600);
    ASSERT_NE(mob, nullptr);
    Run(" endofkq .");
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelEndOfKingdomQuest::sa_Step : Invalid Orvel Quest"),
              std::string::npos);
    // The mob is marked for removal and not yet gone, so its pointer can still be asked.
    EXPECT_TRUE(CastToMobileObject(mob)->smo_IsRemoveMarked());
    // A partner gone from the zone: nothing is reported, the film goes on.
    OrvelPlayer* a = Player("Bride");
    g_WeddingHall.wh_SetPartners(players_.sp_GetCharNo(*a), 424242);
    Run(" weddingcomplete 1 2 .");
    // The wedding hall is global, so the invented partners would otherwise carry over to later
    // tests.
    g_WeddingHall.wh_SetPartners(0, 0);
}

} // namespace
