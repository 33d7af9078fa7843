// The interrupt kinds a film waits on: which event marks which kind, what a
// fire gives, how counts and marks last between checks, the order of two
// fires, amounts that would wrap the clock, and the time limit's minute
// updates. Events go in through the same entry the map's complex uses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/ServerTick.h"
#include "script/ScenarioHost.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/ScriptInterrupts.h"

namespace {

using namespace ScriptInterrupt;

// Runs interrupt units through their whole life: a manager allocates a unit with a kind, a block
// name and a count, the test fills in its arguments, events mark it, and a check reports the block
// that fires with its value. Marking and firing are separate steps, so a test controls how many
// events arrive between two checks. The clock is a plain variable counted in tenths of a second
// that moves only when a test moves it.
uint32_t g_kindsNow = 0;
uint32_t KindsNow() { return g_kindsNow; }

ClickEvent Click(const char* index, uint16_t npc) {
    ClickEvent e{};
    std::strncpy(e.index, index, sizeof e.index);
    e.npc = npc;
    return e;
}

DeathEvent Death(uint16_t dead, const char* name, uint16_t killer) {
    DeathEvent e{};
    e.dead = dead;
    std::strncpy(e.deadName, name, sizeof e.deadName);
    e.killer = killer;
    return e;
}

class InterruptKinds : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() / "Zone");
        std::filesystem::current_path(dir_.path() / "Zone");
        ServerTick::SetSource(&KindsNow);
        g_kindsNow = 100000;
    }
    // Gives the clock source back, so later suites do not read this file's variable, and leaves
    // the Zone folder before the temporary directory is destroyed with the fixture.
    void TearDown() override {
        ServerTick::SetSource(nullptr);
        std::filesystem::current_path(dir_.path());
    }

    // One check: the block that fired and its value, or "-".
    std::string Check() {
        ScriptValue block, value;
        // Both are cleared first because some kinds give no value: the part after the colon is
        // then empty, as in "b:" for a kill.
        ScriptValueClear(&block);
        ScriptValueClear(&value);
        if (!m_.sim_InterruptBlast(&block, &value, &limit_, nullptr)) return "-";
        return std::string(block.text) + ":" + value.text;
    }

    zone_test::ScopedTempDir dir_;
    ScriptInterruptManager m_;
    Movie::TimeLimit limit_;
};

TEST_F(InterruptKinds, EachEventMarksItsKindAndTheFireGivesItsValue) {
    const uint16_t pick[2] = {12, 30};
    const uint16_t hp = 9;
    // The unit's number is compared with the first member and the fire gives the second: 4 matches
    // and "b:6" comes out. The pick-up pair works alike, 12 matching and 30 given.
    const MobTarget target{4, 6};
    struct Case {
        const char* what;
        ScriptInterruptBase* kind;
        int32_t number;
        const char* text;
        int32_t event;
        const void* matching;
        const void* other;
        const char* fired;
    };
    const ClickEvent click7 = Click("Guide", 7), click8 = Click("Other", 8);
    const DeathEvent deadSlime = Death(11, "Slime", 3), deadWolf = Death(12, "Wolf", 5);
    const MobTarget otherTarget{5, 6};
    const uint16_t otherPick[2] = {13, 30};
    const uint16_t otherHP = 10;
    const Case cases[] = {
        {"npcclickhandle", &Kinds::NPCClickHandle, 7, "", sim_NPCClick, &click7, &click8, "b:7"},
        {"npcclickindex", &Kinds::NPCClickIndex, 0, "Guide", sim_NPCClick, &click7, &click8, "b:7"},
        {"npcclickany", &Kinds::NPCClickAny, 0, "", sim_NPCClick, &click8, nullptr, "b:8"},
        {"deadhandle", &Kinds::ObjectDeadHandle, 11, "", sim_ObjectDead, &deadSlime, &deadWolf, "b:11"},
        {"deadindex", &Kinds::ObjectDeadIndex, 0, "Slime", sim_ObjectDead, &deadSlime, &deadWolf, "b:11"},
        {"killenemy", &Kinds::KillEnemy, 3, "", sim_ObjectDead, &deadSlime, &deadWolf, "b:"},
        {"targetchange", &Kinds::TargetChange, 4, "", sim_TargetChange, &target, &otherTarget, "b:6"},
        {"pickupitemindex", &Kinds::PickUpItemIndex, 12, "", sim_PickUpItem, pick, otherPick, "b:30"},
        {"hpfull", &Kinds::HPFull, 9, "", sim_HPFull, &hp, &otherHP, "b:"},
    };
    for (const Case& c : cases) {
        m_.sim_Clear();
        ScriptInterruptArgument* u = m_.sim_Alloc("k", c.kind, "b", 1);
        ASSERT_NE(u, nullptr);
        u->number[0] = c.number;
        CopyField(u->text, sizeof u->text, c.text);
        EXPECT_EQ(Check(), "-") << c.what;
        // The kind that takes any click has no event that fails to match, so its row carries null
        // and skips this step.
        if (c.other) {
            m_.sim_Event(c.event, c.other);
            EXPECT_EQ(Check(), "-") << c.what << " fired on another's event";
        }
        // Events of other kinds leave it alone.
        m_.sim_Event(c.event == sim_NPCClick ? sim_ObjectDead : sim_NPCClick,
                     c.event == sim_NPCClick ? static_cast<const void*>(&deadSlime) : &click7);
        EXPECT_EQ(Check(), "-") << c.what;
        m_.sim_Event(c.event, c.matching);
        EXPECT_EQ(Check(), c.fired) << c.what;
        EXPECT_EQ(m_.sim_Count(), 0) << c.what;
    }
}

TEST_F(InterruptKinds, ACountedUnitFiresOncePerMarkAndTwoMarksBetweenChecksFireOnce) {
    ScriptInterruptArgument* u = m_.sim_Alloc("click", &Kinds::NPCClickHandle, "b", 3);
    u->number[0] = 7;
    const ClickEvent click = Click("Guide", 7);
    for (int i = 0; i < 3; ++i) {
        m_.sim_Event(sim_NPCClick, &click);
        // The second round marks the unit twice. A mark is a flag and not a tally, so four clicks
        // in all give three fires, and those use up the count of 3.
        if (i == 1) m_.sim_Event(sim_NPCClick, &click);
        EXPECT_EQ(Check(), "b:7");
        EXPECT_EQ(Check(), "-");
    }
    EXPECT_EQ(m_.sim_Count(), 0);
}

TEST_F(InterruptKinds, AnyDeathStaysAnyForTheUnitsWholeCount) {
    ScriptInterruptArgument* u = m_.sim_Alloc("dead", &Kinds::ObjectDeadIndex, "b", 2);
    u->number[0] = -1;  // "_NONE_"
    // The second death has another handle and an empty name. A unit that had narrowed itself to
    // "Slime" at its first fire would miss it.
    const DeathEvent first = Death(21, "Slime", 1), second = Death(22, "", 1);
    m_.sim_Event(sim_ObjectDead, &first);
    EXPECT_EQ(Check(), "b:21");
    m_.sim_Event(sim_ObjectDead, &second);
    EXPECT_EQ(Check(), "b:22");
    EXPECT_EQ(m_.sim_Count(), 0);
}

TEST_F(InterruptKinds, TwoUnitsReadyAtOneCheckFireOldestFirstOnePerWait) {
    m_.sim_Alloc("a", &Kinds::NPCClickAny, "older", 1);
    m_.sim_Alloc("b", &Kinds::NPCClickAny, "newer", 1);
    const ClickEvent click = Click("Guide", 5);
    // One click marks both units. A check fires a single unit, so the newer one keeps its mark
    // until the next check.
    m_.sim_Event(sim_NPCClick, &click);
    EXPECT_EQ(Check(), "older:5");
    EXPECT_EQ(Check(), "newer:5");
    EXPECT_EQ(Check(), "-");
}

TEST_F(InterruptKinds, AnAdminEventFiresOnceWithItsBlockAndValueWhateverItsCount) {
    // The unit's own block name is empty because the admin event brings the name with it.
    m_.sim_Alloc("op", &Kinds::Admin, "", 9999999);
    AdminEvent e{};
    // A block name that fills its field: used cut, never read past it.
    std::memset(e.block, 'x', sizeof e.block);
    e.value = 44;
    m_.sim_Event(sim_AdminInterrupt, &e);
    ScriptValue block, value;
    ASSERT_TRUE(m_.sim_InterruptBlast(&block, &value, &limit_, nullptr));
    EXPECT_EQ(std::string(block.text), std::string(kScriptValueMaxLength, 'x'));
    EXPECT_STREQ(value.text, "44");
    EXPECT_EQ(m_.sim_Count(), 0);
}

TEST_F(InterruptKinds, EachFilmKeepsTheGuildOfItsOwnWin) {
    ScriptInterruptManager other;
    ASSERT_TRUE(m_.sim_AllocByName("winguild", "won", 1));
    ASSERT_TRUE(other.sim_AllocByName("WINGUILD", "won", 1));
    EXPECT_FALSE(m_.sim_AllocByName("AreaEntry", "b", 1));
    const InterruptEventWinGuild first(77), second(88);
    // Both events go in before either check: a guild number kept in something the two managers
    // share would be overwritten, and the first would answer 88.
    m_.sim_Event(sim_UnitEvent, &first);
    other.sim_Event(sim_UnitEvent, &second);
    EXPECT_EQ(Check(), "won:77");
    ScriptValue block, value;
    ASSERT_TRUE(other.sim_InterruptBlast(&block, &value, &limit_, nullptr));
    EXPECT_STREQ(value.text, "88");
}

TEST_F(InterruptKinds, AnHPUnitWhoseObjectIsGoneFiresOnceAndLeaves) {
    // No object holds handle 65000 in this process.
    ScriptInterruptArgument* u = m_.sim_Alloc("hp", &Kinds::HPLow, "gone", 5);
    u->number[0] = 65000;
    u->number[1] = 300;
    // No event is sent: the check itself finds that the object is gone, fires with an empty value
    // and drops the unit though its count was 5.
    EXPECT_EQ(Check(), "gone:");
    EXPECT_EQ(m_.sim_Count(), 0);
    EXPECT_EQ(Check(), "-");
}

TEST_F(InterruptKinds, AreaAndEliminateUnitsNeedTheFilmsMap) {
    // Marked by the entry, an area unit checks where the player stands on
    // the film's map; without one (and without the player) it never fires,
    // and its pending checks run out.
    ScriptInterruptArgument* area = m_.sim_Alloc("entry", &Kinds::AreaEntry, "in", 5);
    CopyField(area->text, sizeof area->text, "Centre");
    m_.sim_Alloc("mobs", &Kinds::MobEleminate, "clear", 1);
    AreaEvent e{};
    CopyField(e.area, sizeof e.area, "Centre");
    e.player = 65000;
    m_.sim_Event(sim_AreaEntry, &e);
    // An entry grants 100 pending checks. The loop makes 101, one more than that, to show that the
    // number stops at 0.
    EXPECT_EQ(area->pending, 100);
    for (int i = 0; i < 101; ++i) EXPECT_EQ(Check(), "-");
    EXPECT_EQ(area->pending, 0);
    EXPECT_EQ(m_.sim_Count(), 2);
}

TEST_F(InterruptKinds, ScriptAmountsNeverWrapTheClock) {
    // A tick is 100 ms: 5 S give 50, 2 H give 2 * 36000 = 72000, 250 m are rounded down to 2. An
    // unknown letter counts as seconds and a negative amount gives 0. 4000000 M would be
    // 2400000000 ticks, more than a signed 32-bit difference can hold, so it is cut to kMaxTicks.
    struct Case {
        char unit;
        int64_t amount;
        uint32_t ticks;
    } cases[] = {
        {'S', 5, 50},        {'H', 2, 72000},           {'m', 250, 2},         {'x', 7, 70},
        {'S', -5, 0},        {'H', 2147483647, kMaxTicks}, {'M', 4000000, kMaxTicks},
        {'m', -1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sim_IntervalTicks(c.unit, c.amount), c.ticks) << c.unit << c.amount;

    // A limit of years left stays in the future; a negative one has passed.
    g_kindsNow = 0xFFFFFF00u;
    // The clock stands 256 ticks before its wrap, so the end of this limit is a smaller unsigned
    // number than the current tick and must still read as the future.
    limit_.tl_SetTimeLimit("H", 2147483647);
    EXPECT_GT(limit_.tl_GetTimeLimit(), 0);
    limit_.tl_SetTimeLimit("sec", -30);
    EXPECT_EQ(limit_.tl_GetTimeLimit(), 0);
    // Ten ticks are one second and this call answers in seconds, hence -1; the negative amount had
    // put the limit at the current tick.
    g_kindsNow += 10;
    EXPECT_EQ(limit_.tl_GetTimeLimit(), -1);
}

TEST_F(InterruptKinds, ATimeLimitIsShownAtItsFirstCheckAndAtEachChangeOfMinute) {
    // Without a map the showing is logged instead of sent: count the lines.
    const auto shown = [&] {
        const std::string log = zone_test::AllLogText(dir_.path());
        size_t n = 0;
        for (size_t at = log.find("t_AllInMap : Null flag"); at != std::string::npos;
             at = log.find("t_AllInMap : Null flag", at + 1))
            ++n;
        return n;
    };
    Movie::Theater theater;
    const size_t before = shown();
    theater.t_TimeLimit.tl_SetTimeLimit("minute", 2);
    EXPECT_EQ(shown(), before);  // no check, no showing
    // Two minutes are 2 * 600 = 1200 ticks. Asking for the ticks left is the check that does the
    // showing.
    EXPECT_EQ(theater.t_TimeLimit.tl_LeftTick(), 1200);
    EXPECT_EQ(shown(), before + 1);
    g_kindsNow += 599;  // 601 ticks left: one whole minute
    theater.t_TimeLimit.tl_LeftTick();
    EXPECT_EQ(shown(), before + 2);
    g_kindsNow += 1;
    theater.t_TimeLimit.tl_LeftTick();
    theater.t_TimeLimit.tl_LeftTick();
    EXPECT_EQ(shown(), before + 2);
    // Goes from 600 ticks left to -1 in one step, which is shown once.
    g_kindsNow += 601;
    EXPECT_LT(theater.t_TimeLimit.tl_LeftTick(), 0);
    EXPECT_EQ(shown(), before + 3);
    // The time-out kind fires once no tick is left.
    m_.sim_Alloc("t", &Kinds::TimeOut, "late", 1);
    // The kind reads the limit passed in, here one tick overdue, and needs no event. Block and
    // value may be null when only the answer is wanted.
    EXPECT_EQ(m_.sim_InterruptBlast(nullptr, nullptr, &theater.t_TimeLimit, nullptr), true);
}

} // namespace
