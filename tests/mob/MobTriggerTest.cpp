// NPC reactions under a fixed clock: the trigger files and the dictionary,
// the conditions' windows and the distance rule, the actions, and a monster
// meeting the players around it through their observer lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "combat/CombatObjectOps.h"
#include "combat/NormalAttack.h"
#include "mob/MobBrainFixture.h"
#include "mob/MobPlayerState.h"
#include "mob/MobTrigger.h"
#include "mob/NPCAction.h"
#include "mob/NeighborhoodChecker.h"
#include "player/PlayerObserver.h"
#include "support/LogFiles.h"

namespace {

using namespace brain_test;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// Runs a monster's reactions from their text tables to what the player receives, on a clock the
// tests move by hand. LoadManagers turns rows into numbered conditions and actions, and Deer ties
// those numbers to a monster, so LoadManagers has to come first. so_NeighborhoodCheck then meets
// the players in sight and leaves observers on them; later moves and events reach the conditions
// through PlayerObserver::Notify. Results are read from the player's output batch and from the
// state recorder. The dictionary and the managers are shared by the whole process, so the fixture
// empties them.
constexpr uint16_t kMarkState = 7;

// A document of "#" commands read from text.
struct Doc {
    OrvelScript doc;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a constructor; a
    // failed read is reported and the test goes on.
    explicit Doc(const std::string& text) { EXPECT_TRUE(doc.ss_ReadBytes("t", text.data(), text.size())); }
    // The name must be a table of the text, since the result is dereferenced at once.
    const ORTable& Table(const char* name) { return *doc.ss_FindTable(name); }
};

// Row order is kept, and it matters: ReadTriggers groups neighbouring rows. The pair {1, 2}
// becomes a record with condition 1 and action 2.
std::string TriggerTable(const std::vector<std::pair<int, int>>& rows) {
    std::string s = "#table\tTrigger\n#columntype\tdwrd\tdwrd\n#columnname\tConditionID\tActionID\n";
    for (auto [c, a] : rows) s += "#record\t" + std::to_string(c) + "\t" + std::to_string(a) + "\n";
    return s + "#end\n";
}

// Puts both tables into one text, so a single file serves both loaders. Callers leave out the row
// number, which is added here from the position.
std::string NPCActionFile(const std::vector<std::string>& conditions, const std::vector<std::string>& actions) {
    std::string s = "#table\tNPCCondition\n#columntype\tbyte\tstring[33]\tstring[33]\tdwrd\tdwrd\tstring[33]\t"
                    "string[33]\tdwrd\tdwrd\n#columnname\tNo\tC\tArg\tA\tB\tIn\tInArg\tInA\tInB\n";
    int n = 0;
    for (const std::string& c : conditions) s += "#record\t" + std::to_string(++n) + "\t" + c + "\n";
    s += "#table\tNPCAction\n#columntype\tbyte\tstring[33]\tstring[33]\tdwrd\n#columnname\tNo\tA\tArg\tV\n";
    // Counting starts again at 1, so conditions and actions are numbered independently of each
    // other.
    n = 0;
    for (const std::string& a : actions) s += "#record\t" + std::to_string(++n) + "\t" + a + "\n";
    return s + "#end\n";
}

// Records what the reactions ask of a player's states.
struct MobTriggerStateRecorder : FakeAbstates {
    // Both kinds of heal share one list so that their order can be checked too.
    std::vector<std::pair<char, int32_t>> heals; // 'H' or 'S', amount
    std::vector<uint16_t> set, reset;
    void so_mobile_HPHealOverTime(OrvelObject&, OrvelObject*, int32_t amount, uint16_t) override {
        heals.push_back({'H', amount});
    }
    void so_mobile_SPHealOverTime(OrvelObject&, OrvelObject*, int32_t amount) override { heals.push_back({'S', amount}); }
    bool so_AbnormalState_SetDefault(OrvelObject& self, OrvelObject*, int index, uint32_t, bool) override {
        set.push_back(uint16_t(index));
        // The state also counts as held from now on, as if it had really been set.
        held.insert({&self, uint16_t(index)});
        return true;
    }
    // A reset is only noted; the pair stays in held.
    void so_AbnormalState_Reset(OrvelObject&, uint16_t index) override { reset.push_back(index); }
};

// The players' events go to their observers, as the player subsystem sends them.
struct ObservedPlayerOps : move_test::TestPlayerOps {
    void so_NotifyObservers(OrvelObject& self, int event) override { PlayerObserver::Notify(self, event, 0, 0); }
    // These maxima make the restored amounts easy to follow, as the rate counts in thousandths: HP
    // at 100 gives 2000 * 100 / 1000 = 200, and SP at 50 gives 500 * 50 / 1000 = 25.
    uint32_t so_GetMaxHP(const OrvelObject&) override { return 2000; }
    uint32_t so_GetMaxSP(const OrvelObject&) override { return 500; }
};

class Triggers : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        // Installed after the base set-up, so these replace whatever it put in place for players.
        // The tables keep pointers to members of the fixture.
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &playerOps);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &realCombat);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
        // The deer sees 400 around it.
        auto* info = const_cast<MobInfo*>(g_MobDataBox[kDeer]->info);
        // The tests' distances are chosen around this value: a player 300 or 350 away is met, one
        // 500 away is not.
        SetU16(*info, MobInfoColumn::kSight, 400);
        // Lets the rows name the state as StaMark. StaNone is left unregistered, and the tests use
        // it as the unknown name.
        AbnormalStateDictionary::AbStateNameTrie().bt_Insert("StaMark", kMarkState);
        NPCAction::ClearManagers();
    }
    void TearDown() override {
        // Taken down in the reverse of the order things depend on each other: observers, then
        // triggers, then the conditions and actions that the triggers point to. The base comes
        // last because the player list is still needed here.
        for (OrvelPlayer* p : players) normal_attack::PlayerSwingOf(*p)->observers.clear();
        NPCAction::g_TriggerDictionary.Clear();
        NPCAction::ClearManagers();
        BrainFixture::TearDown();
    }
    static void SetU16(MobInfo& row, size_t at, uint16_t v) { worldgen::SetU16(row, at, v); }

    // The managers from rows ("word\targ\tA\tB\tinner\tinnerArg\tinnerA\tinnerB", "word\targ\tvalue").
    void LoadManagers(const std::vector<std::string>& conditions, const std::vector<std::string>& actions) {
        const std::filesystem::path file = dir.path() / "NPCAction.txt";
        zone_test::WriteFile(file, NPCActionFile(conditions, actions));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(NPCAction_LoadConditions(file.string().c_str()));
        ASSERT_TRUE(NPCAction_LoadActions(file.string().c_str()));
    }
    // A deer with the triggers of the rows, placed and shown to the dictionary.
    OrvelObjectClass::OrvelMob* Deer(const std::vector<std::pair<int, int>>& rows, int32_t x, int32_t y) {
        Doc d(TriggerTable(rows));
        // ReadTriggers looks the numbers up at once and stops the process on a bad one, so the
        // managers must already be filled. The monster is then given the stored list, not a copy
        // of its own.
        NPCAction::g_TriggerDictionary.Store(kDeer, NPCAction::ReadTriggers(d.Table("Trigger")));
        OrvelObjectClass::OrvelMob* m = AddMob(kDeer, x, y);
        State(*m).triggers = NPCAction::g_TriggerDictionary.Find(kDeer);
        return m;
    }
    // The 8/2 lines the player was told by the speaker.
    static std::vector<std::string> Lines(OrvelPlayer& p, uint16_t speaker) {
        // A frame starts with the command word, then the speaker's handle with its low byte first,
        // and the text's length in byte 4; the text begins at byte 8. The size is tested before
        // those bytes are read. Reading does not empty the batch, so a later call returns the
        // earlier lines as well.
        std::vector<std::string> out;
        for (const std::string& f : zone_test::BatchFrames(p.sp_OutputBatch()))
            if (zone_test::FrameCommand(f) == MakeCommandWord(8, 2) && f.size() >= 8 &&
                uint16_t(uint8_t(f[2]) | uint8_t(f[3]) << 8) == speaker)
                out.push_back(f.substr(8, uint8_t(f[4])));
        return out;
    }
    // Counts the mark left by the meeting together with the triggers still waiting for an event.
    static size_t Watching(OrvelPlayer& p) { return normal_attack::PlayerSwingOf(p)->observers.size(); }

    ObservedPlayerOps playerOps;
    combat::MobileObjectOps realCombat;
    MobTriggerStateRecorder states;
};

TEST_F(Triggers, TriggersGroupByRunsOfOneConditionAndBadNumbersStop) {
    LoadManagers({"None\t-\t0\t0\t-\t-\t0\t0", "Die\t-\t0\t0\t-\t-\t0\t0"},
                 {"Notice\ta\t0", "Notice\tb\t0", "Notice\tc\t0", "Notice\td\t0"});
    // Runs are formed as the rows are read: condition 1 with actions 1 and 2, condition 2 with
    // action 3, then condition 1 again with action 4.
    Doc d(TriggerTable({{1, 1}, {1, 2}, {2, 3}, {1, 4}}));
    const NPCAction::TriggerList list = NPCAction::ReadTriggers(d.Table("Trigger"));
    ASSERT_EQ(list.size(), 3u) << "a condition split by another's rows makes two triggers";
    EXPECT_EQ(list[0].condition(), NPCAction::Condition(1));
    EXPECT_EQ(list[0].actions(), (std::vector<const NPCAction::IAction*>{NPCAction::Action(1), NPCAction::Action(2)}));
    EXPECT_EQ(list[1].condition(), NPCAction::Condition(2));
    EXPECT_EQ(list[2].actions(), std::vector<const NPCAction::IAction*>{NPCAction::Action(4)});
    // With two conditions and four actions loaded, condition 0 lies below the first number,
    // condition 3 and action 5 past the last. The second list shows that a good first row does not
    // help.
    for (auto rows : std::vector<std::vector<std::pair<int, int>>>{{{0, 1}}, {{1, 1}, {3, 1}}, {{1, 5}}}) {
        Doc bad(TriggerTable(rows));
        // The statement runs in a child process, so its exit leaves this process and its managers
        // as they were.
        EXPECT_EXIT(NPCAction::ReadTriggers(bad.Table("Trigger")), ::testing::ExitedWithCode(kFatalExitStatus), "");
    }
}

TEST_F(Triggers, AFileOfAnUnknownMonsterReachesNobody) {
    LoadManagers({"None\t-\t0\t0\t-\t-\t0\t0"}, {"Notice\thi\t0"});
    const std::filesystem::path folder = dir.path() / "9Data" / "Orvel" / "MobSetting" / "Action";
    std::filesystem::create_directories(folder);
    zone_test::WriteFile(folder / "Deer.txt", TriggerTable({{1, 1}}));
    zone_test::WriteFile(folder / "Unicorn.txt", TriggerTable({{1, 1}}));
    const std::filesystem::path here = std::filesystem::current_path();
    // The trigger folder is found relative to the working directory, here from a sibling of 9Data.
    // The directory belongs to the whole process, so it is put back afterwards.
    std::filesystem::current_path(dir.path() / "Zone");
    EXPECT_TRUE(NPCAction::Util::loadTriggers());
    std::filesystem::current_path(here);
    EXPECT_EQ(NPCAction::Util::triggerOwners(), (std::vector<std::string>{"Deer", "Unicorn"}));
    EXPECT_NE(NPCAction::g_TriggerDictionary.Find(kDeer), nullptr);
    EXPECT_EQ(NPCAction::g_TriggerDictionary.Size(), 2u) << "the unicorn's list is kept under 0xFFFF";
    EXPECT_EQ(NPCAction::g_TriggerDictionary.Find(0xFFFF), nullptr) << "objects without a monster id get none";
    EXPECT_EQ(NPCAction::g_TriggerDictionary.Find(kHornet), nullptr);
}

TEST_F(Triggers, UnknownWordsAndNames) {
    // An unknown condition word is logged and still takes up its number, so the rows after it
    // would keep theirs.
    LoadManagers({"Sneeze\t-\t0\t0\t-\t-\t0\t0"}, {"Notice\thi\t0"});
    ASSERT_EQ(NPCAction::ConditionCount(), 1u);
    EXPECT_TRUE(NPCAction::Condition(1)->checkOnMeeting(*AddPlayer(0, 0), *AddPlayer(0, 0))) << "a plain None";
    EXPECT_NE(zone_test::AllLogText().find("Unsupported Condition"), std::string::npos);
    // A known word with an unknown name is treated more strictly than an unknown word: it ends the
    // process.
    const NPCAction::ConditionRow badState{"AbState", "StaNone", 0, 0, "", "", 0, 0};
    EXPECT_EXIT(NPCAction::createCondition_(badState), ::testing::ExitedWithCode(kFatalExitStatus), "");
    const NPCAction::ConditionRow badClass{"Class", "Baker", 0, 0, "", "", 0, 0};
    EXPECT_EXIT(NPCAction::createCondition_(badClass), ::testing::ExitedWithCode(kFatalExitStatus), "");
    // Unlike a condition, an action with an unknown word is fatal as well.
    for (const NPCAction::ActionRow& bad : {NPCAction::ActionRow{"Dance", "-", 0},
                                            NPCAction::ActionRow{"RestoreRate", "LP", 10},
                                            NPCAction::ActionRow{"Dispell", "StaNone", 0}})
        EXPECT_EXIT(NPCAction::createAction_(bad), ::testing::ExitedWithCode(kFatalExitStatus), "") << bad.word;
    EXPECT_EQ(NPCAction::ClassFromName("Fighter"), 1);
    EXPECT_EQ(NPCAction::ClassFromName("Savior"), 27);
}

// "Term" over "AbState", 2000 / 10000 ms: the state counts only between 2
// and 10 seconds after the meeting, and the observer goes after 10.
TEST_F(Triggers, ATermOverAStateReactsInsideItsWindowOnly) {
    auto c = NPCAction::createCondition_({"Term", "-", 2000, 10000, "AbState", "StaMark", 0, 0});
    OrvelPlayer* p = AddPlayer(100, 100);
    OrvelObjectClass::OrvelMob* m = AddMob(kDeer, 100, 150);
    EXPECT_TRUE(c->needsObserving());
    // At the meeting the window has not opened yet, so the condition can only ask to be observed.
    EXPECT_FALSE(c->checkOnMeeting(*m, *p));
    // Elapsed time is in ticks of 100 ms, so 20 is the 2000 ms start and 100 the 10000 ms end,
    // both included. Answer 0 does nothing, 1 acts and 2 drops the observer. At 101 the answer is
    // 2 even without a matching event.
    const struct {
        uint32_t elapsed;
        int32_t kind, value;
        uint32_t answer;
    } cases[] = {{19, 3, kMarkState, 0}, {20, 3, kMarkState, 1}, {60, 3, kMarkState + 1, 0}, {60, 0, 0, 0},
                 {100, 3, kMarkState, 1}, {101, 3, kMarkState, 2}, {101, 0, 0, 2}};
    for (const auto& k : cases) {
        // 5000 is the meeting's tick in the context below; the condition works with the
        // difference.
        g_now = 5000 + k.elapsed;
        IntervalTimer timer;
        NPCAction::NotifyContext ctx{m, p, k.kind, k.value, 0, 5000, &timer};
        EXPECT_EQ(c->notify(ctx), k.answer) << "elapsed " << k.elapsed << " kind " << k.kind;
    }
    NPCAction::NotifyContext gone{nullptr, p, 3, kMarkState, 0, 5000, nullptr};
    EXPECT_EQ(c->notify(gone), 2u);
    states.held.insert({p, kMarkState});
    // Without Term around it, the same condition looks at what the player holds right now and
    // needs no later event.
    auto bare = NPCAction::createCondition_({"AbState", "StaMark", 0, 0, "", "", 0, 0});
    EXPECT_TRUE(bare->checkOnMeeting(*m, *p)) << "the player holds it at the meeting";
}

TEST_F(Triggers, LocationActsWithinTheInnerRadiusAndLetsGoBeyondTheOuter) {
    // Both radii are inclusive: 100 still acts and 300 is still kept, while 101 only waits and 301
    // lets go.
    const struct {
        uint32_t d, answer;
    } cases[] = {{0, 1}, {100, 1}, {101, 0}, {300, 0}, {301, 2}};
    for (const auto& k : cases) EXPECT_EQ(NPCAction::LocationRule(k.d, 100, 300), k.answer) << k.d;

    // A sentry of sight 400 that says "Halt" at each move within 100.
    LoadManagers({"Location\t-\t100\t300\t-\t-\t0\t0"}, {"Notice\tHalt\t0"});
    OrvelObjectClass::OrvelMob* m = Deer({{1, 1}}, 1000, 1000);
    // 350 away is inside the sight but beyond the outer radius. The trigger survives the meeting
    // because the rule is applied only when the player moves.
    OrvelPlayer* p = AddPlayer(1000, 1350);
    NPCAction::so_NeighborhoodCheck(*m);
    EXPECT_EQ(Watching(*p), 2u) << "the meeting mark and the Location trigger";
    EXPECT_TRUE(Lines(*p, m->so_OwnHandle()).empty());
    // The distances are 200, 90, 50, 60 and 250. The first move comes back within 300 before the
    // rule can let go, and the three within 100 each bring a line.
    for (int32_t y : {1200, 1090, 1050, 1060, 1250}) p->so_SetLocation({1000, y}, 0);
    EXPECT_EQ(Lines(*p, m->so_OwnHandle()), (std::vector<std::string>{"Halt", "Halt", "Halt"}));
    EXPECT_EQ(Watching(*p), 2u);
    p->so_SetLocation({1000, 1320}, 0);
    EXPECT_EQ(Watching(*p), 1u) << "beyond 300 the trigger goes, the mark stays within the sight";
}

TEST_F(Triggers, AMeetingIsNotRepeatedWhileThePlayerStaysKnown) {
    LoadManagers({"None\t-\t0\t0\t-\t-\t0\t0"}, {"Notice\tWelcome\t0", "RestoreRate\tHP\t100", "RestoreRate\tSP\t50"});
    OrvelObjectClass::OrvelMob* m = Deer({{1, 1}, {1, 2}, {1, 3}}, 1000, 1000);
    OrvelPlayer* p = AddPlayer(1000, 1300);
    OrvelPlayer* far = AddPlayer(1000, 1500);
    // The first check leaves a mark on the player, and the later rounds find it and stay silent.
    // The routine keeps the mark because 300 is within the sight.
    for (int round = 0; round < 3; ++round) {
        NPCAction::so_NeighborhoodCheck(*m);
        PlayerObserver::sp_ObserverRoutine(*p);
    }
    EXPECT_EQ(Lines(*p, m->so_OwnHandle()), std::vector<std::string>{"Welcome"});
    EXPECT_TRUE(Lines(*far, m->so_OwnHandle()).empty()) << "beyond the sight";
    // "HP" restores HP and then SP, "SP" only SP.
    EXPECT_EQ(states.heals, (std::vector<std::pair<char, int32_t>>{{'H', 200}, {'S', 50}, {'S', 25}}));

    // Out of the sight the routine lets the deer go; back in, it greets again.
    p->so_SetLocation({1000, 1450}, 0);
    // At 450 the player is out of the sight, so the routine removes the mark, and the next check
    // counts as a first meeting.
    PlayerObserver::sp_ObserverRoutine(*p);
    EXPECT_EQ(Watching(*p), 0u);
    p->so_SetLocation({1000, 1200}, 0);
    NPCAction::so_NeighborhoodCheck(*m);
    EXPECT_EQ(Lines(*p, m->so_OwnHandle()), (std::vector<std::string>{"Welcome", "Welcome"}));

    // A deer placed again in the same slot is another deer: the old marks go.
    g_now += 10;
    // A new regenTick stands for the new deer. The player is still only 200 away, so distance
    // cannot be what removes the mark.
    State(*m).regenTick = g_now;
    PlayerObserver::sp_ObserverRoutine(*p);
    EXPECT_EQ(Watching(*p), 0u);
}

TEST_F(Triggers, EventConditionsActOnTheirOwnEventsThroughTheObserver) {
    LoadManagers({"AttackMob\t-\t0\t0\t-\t-\t0\t0", "Die\t-\t0\t0\t-\t-\t0\t0",
                  "Term\t-\t0\t1000\tEmotion\t-\t5\t0"},
                 {"AbState\tStaMark\t0", "Dispell\tStaMark\t0", "Notice\tWave\t0"});
    OrvelObjectClass::OrvelMob* m = Deer({{1, 1}, {2, 2}, {3, 3}}, 1000, 1000);
    OrvelObjectClass::OrvelMob* other = AddMob(kHornet, 1500, 1500);
    OrvelPlayer* p = AddPlayer(1000, 1100);
    NPCAction::so_NeighborhoodCheck(*m);
    // The meeting mark and the three triggers, all of which wait for events.
    EXPECT_EQ(Watching(*p), 4u);
    // The event carries the handle of the monster that was hit, and the condition compares it with
    // its own.
    PlayerObserver::Notify(*p, PlayerObserver::kHitMob, other->so_OwnHandle(), 0);
    EXPECT_TRUE(states.set.empty()) << "another monster was hit";
    PlayerObserver::Notify(*p, PlayerObserver::kHitMob, m->so_OwnHandle(), 0);
    EXPECT_EQ(states.set, std::vector<uint16_t>{kMarkState});
    EXPECT_EQ(states.set.size(), 1u);
    PlayerObserver::Notify(*p, PlayerObserver::kDied, 0, 0);
    EXPECT_EQ(states.reset, std::vector<uint16_t>{kMarkState});
    // The inner condition asks for emotion 5, so 4 brings no line.
    PlayerObserver::Notify(*p, PlayerObserver::kEmotion, 4, 0);
    PlayerObserver::Notify(*p, PlayerObserver::kEmotion, 5, 0);
    EXPECT_EQ(Lines(*p, m->so_OwnHandle()), std::vector<std::string>{"Wave"});
    // 11 ticks are 1100 ms, just past the window of 1000. The event matches but only removes the
    // trigger; the mark and the other two remain, even though those have already acted.
    g_now += 11;
    PlayerObserver::Notify(*p, PlayerObserver::kEmotion, 5, 0);
    EXPECT_EQ(Lines(*p, m->so_OwnHandle()).size(), 1u);
    EXPECT_EQ(Watching(*p), 3u) << "past its second the emotion trigger went";
}

// "Ball": the push value moves the object only along a straight free way
// inside the map.
TEST_F(Triggers, BallRollsOnlyAlongAFreeStraightWayInsideTheMap) {
    LoadManagers({"None\t-\t0\t0\t-\t-\t0\t0"}, {"Ball\t-\t0"});
    const NPCAction::IAction* ball = NPCAction::Action(1);
    g_draw = 999; // the roll keeps the way straight away from the player
    // The roll leads away from the player. The first deer has free ground ahead; the second is
    // pushed towards y 0 with only 30 left, the third towards the map's far edge in x.
    const struct {
        int32_t mobX, mobY, playerX, playerY;
        bool moves;
    } cases[] = {{1000, 1000, 1000, 950, true}, {1000, 30, 1000, 80, false}, {7990, 1000, 7940, 1000, false}};
    for (const auto& k : cases) {
        OrvelObjectClass::OrvelMob* m = AddMob(kDeer, k.mobX, k.mobY);
        OrvelPlayer* p = AddPlayer(k.playerX, k.playerY);
        if (MobPlayerState::Of(*p) == nullptr) p->so_SetFeatureState(ObjectFeature::Mob, MobPlayerState::Make(*p));
        // The same pair is tried without a push first, so that the push value alone accounts for
        // the movement that follows.
        MobPlayerState::Of(*p)->pushValue = 0;
        ball->act(*m, *p);
        EXPECT_EQ(m->so_GetMoveState(), 0) << "no push, no roll";
        MobPlayerState::Of(*p)->pushValue = 100;
        ball->act(*m, *p);
        EXPECT_EQ(m->so_GetMoveState() != 0, k.moves) << k.mobX << "," << k.mobY;
        if (k.moves) {
            // The destination is read only where a roll began.
            const LocationRecord* to = m->so_GetDestination();
            EXPECT_TRUE(map->map->fm_IsInside(to->x, to->y));
        }
    }
}

} // namespace
