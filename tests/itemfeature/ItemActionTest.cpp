// Item actions: the tables' stop lines, conditions (chance, distance, range
// measures, checks), actions (first row's cool time, last effect decides),
// the observer manager's cool times (same tick, 0, 1550 ms, expiry, the
// world manager's stale records) and a walk that survives its own effects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "abstate/AbstateEffects.h"
#include "abstate/AbstateElementInObject.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemActionTables.h"
#include "platform/Clock.h"
#include "player/Parameter.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "world/OrvelObject.h"

namespace {

using Object = OrvelObjectClass::OrvelObject;

// An object with points and a level, standing at a point.
struct Body : Object {
    // Members are initialised before this body runs, so the record is already zeroed when its
    // address is handed over. Its address stays good for as long as the Body stands.
    Body() { SetLocationRecord(&at); }
    void Place(int32_t x, int32_t y) { at.x = x, at.y = y; }
    LocationRecord at{};
    // A fresh Body has 0 of 0 points, so a test of a range measure must set both the points and
    // their maximum to get anything but 0.
    int32_t hp = 0, sp = 0;
    uint32_t maxHP = 0, maxSP = 0;
    int32_t so_GetHP() const override { return hp; }
    int32_t so_GetSP() const override { return sp; }
    uint32_t so_GetMaxHP() override { return maxHP; }
    uint32_t so_GetMaxSP() override { return maxSP; }
    uint8_t so_BriefSightClass() const override { return 0; }
};

// Rolls and levels chosen by the test; nobody is anybody's enemy.
struct FixedFacts : item_action::Facts {
    // A roll of 0 passes whatever the rate, even rate 0, so tests that never touch it keep chance
    // out of their outcome.
    uint32_t roll = 0, level = 1;
    bool IsEnemy(Object&, Object*) override { return false; }
    uint16_t PartyNo(Object*) override { return 0xFFFF; }
    uint16_t RaidNo(Object*) override { return 0xFFFF; }
    // Guild 0 means no guild. The test of the guild target code rests on both bodies answering 0
    // here.
    uint32_t GuildNo(Object*) override { return 0; }
    bool IsWarGuild(uint32_t, uint32_t) override { return false; }
    uint32_t Level(Object&) override { return level; }
    uint32_t RollPerMille() override { return roll; }
};

// The tick source reads this through a lambda without captures, so a test moves time just by
// changing it.
uint32_t g_now = 1000;

class ItemActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        item_action::SetFacts(&facts);
        ServerTick::SetSource([] { return g_now; });
        // Tests advance the tick and the variable outlives the fixture, so it goes back to 1000
        // before the next test body runs.
        g_now = 1000;
    }
    void TearDown() override {
        // The facts are a member of the fixture and die with it, so the global pointer to them
        // must be taken back here, while they still exist.
        item_action::SetFacts(nullptr);
        ServerTick::SetSource(nullptr);
    }
    // The rows are put in place first and then read through the table's own Load, so its
    // consistency checks run on them. The result is that of Table::Load: false means the rows were
    // refused.
    template <class Table>
    bool Load(const std::vector<typename Table::RowType>& rows) {
        table_test::Put(rows);
        return Table::Load((std::string(DataRoot()) + Table::RowType::kFile).c_str());
    }
    // Tables of one factor (0: HP per mille below 200), the conditions and
    // effects given, and the actions.
    bool LoadAll(const std::vector<ItemActionCondition>& c, const std::vector<ItemActionEffect>& e,
                 const std::vector<ItemAction>& a) {
        // The order matters: conditions name range factors, and actions name conditions and
        // effects, so what is named must be loaded first. The chain stops at the first table that
        // refuses its rows.
        return Load<ActionRangeFactors>({ActionRangeFactor{0, 0, 0, 200}, ActionRangeFactor{4, 4, 10, 20}}) &&
               Load<ItemActionConditions>(c) && Load<ItemActionEffects>(e) && Load<ItemActions>(a);
    }
    zone_test::ScopedTempDir dir;
    FixedFacts facts;
};

// With 14 as the default parameter both checks let the tests' plain events through, so a test
// spells out just the check it is about. Cond(4, 0, 0, 500, 0, 1), for one, sets rate 500 and
// makes check A ask for code 1, while check B keeps its defaults.
ItemActionCondition Cond(uint16_t id, uint32_t type, uint32_t value, uint16_t rate, uint32_t va = 0,
                         uint32_t pa = 14, uint32_t vb = 0, uint32_t pb = 14, uint16_t range = 100) {
    ItemActionCondition c{};
    c.ConditionID = id, c.ValidatorA = va, c.ParamA = pa, c.ValidatorB = vb, c.ParamB = pb;
    c.ConditionType = type, c.ConditionValue = value, c.Rate = rate, c.Range = range;
    return c;
}
// EffectTarget stays 0 from the braces, because the load refuses a row that sets it. A test of
// that refusal has to set the field by hand.
ItemActionEffect Eff(uint16_t id, uint32_t type, uint32_t sub, uint16_t value, uint32_t target = 1) {
    ItemActionEffect e{};
    e.EffectID = id, e.TargetType = target, e.EffectType = type, e.SubType = sub, e.Value = value;
    return e;
}
// The id need not be unique: rows with the same ActionID are merged into one action, with the cool
// time and group of the first.
ItemAction Act(uint16_t id, uint16_t cond, uint16_t eff, uint32_t cool, uint16_t group) {
    ItemAction a{};
    a.ActionID = id, a.ConditionID = cond, a.EffectID = eff, a.CoolTime = cool, a.ActionGroup = group;
    return a;
}

// Kind and Value are compared with a condition's type and value, QueryType and QuerySubType with
// an effect's type and sub-type. Event(0, 0, 0, 6, ...) therefore meets Cond(1, 0, 0, 999) and
// asks for the value of Eff(1, 0, 6, 50).
ItemActionEvent Event(uint32_t kind, uint32_t value, uint32_t qt, uint32_t qs, Object* owner, Object* first,
                      Object* second) {
    ItemActionEvent e;
    e.Kind = kind, e.Value = value, e.QueryType = qt, e.QuerySubType = qs;
    e.Owner = owner, e.First = first, e.Second = second;
    return e;
}

TEST_F(ItemActionTest, EveryInconsistentTableStopsTheLoad) {
    // The refusals below are expected, so the asserts are held off until the last of them is
    // through.
    g_Assert.ac_SetEnabled(false);
    // The row with key 0 loads alone first, which shows that the refusal after it is due to the
    // second row.
    ASSERT_TRUE(Load<ActionRangeFactors>({ActionRangeFactor{0, 0, 0, 200}}));
    EXPECT_FALSE(Load<ActionRangeFactors>({ActionRangeFactor{0, 0, 0, 200}, ActionRangeFactor{0, 1, 0, 5}}))
        << "a factor key twice";
    // Loaded again after the refusal, because the conditions below need factor 0 to be there.
    ASSERT_TRUE(Load<ActionRangeFactors>({ActionRangeFactor{0, 0, 0, 200}}));
    // One fault per case. Type 6 takes ConditionValue as the key of a range factor: 9 is refused
    // here, while the good load after the loop uses the same type with key 0 and passes.
    struct Case {
        const char* what;
        std::vector<ItemActionCondition> rows;
    } conditions[] = {
        {"condition type 1", {Cond(1, 1, 0, 999)}},
        {"a range factor that does not exist", {Cond(1, 6, 9, 999)}},
        {"a condition id twice", {Cond(1, 0, 0, 999), Cond(1, 2, 0, 999)}},
    };
    for (const Case& c : conditions) EXPECT_FALSE(Load<ItemActionConditions>(c.rows)) << c.what;
    ASSERT_TRUE(Load<ItemActionConditions>({Cond(1, 0, 0, 999), Cond(2, 6, 0, 999)}));

    // This row is sound but for its EffectTarget, so a refusal can come from nothing else.
    ItemActionEffect targeted = Eff(1, 0, 0, 1);
    targeted.EffectTarget = 1;
    struct EffectCase {
        const char* what;
        std::vector<ItemActionEffect> rows;
    } effects[] = {
        {"an effect target", {targeted}},
        {"effect type 8", {Eff(1, 8, 0, 1)}},
        {"effect type 4", {Eff(1, 4, 0, 1)}},
        {"an effect id twice", {Eff(1, 0, 0, 1), Eff(1, 1, 0, 1)}},
    };
    for (const EffectCase& c : effects) EXPECT_FALSE(Load<ItemActionEffects>(c.rows)) << c.what;
    // Condition 1 and effect 1 now exist, so each of the two action rows below has a single bad
    // reference: condition 9 in the first, effect 9 in the second.
    ASSERT_TRUE(Load<ItemActionEffects>({Eff(1, 0, 6, 50)}));
    EXPECT_FALSE(Load<ItemActions>({Act(1, 9, 1, 0, 1)})) << "an unknown condition";
    EXPECT_FALSE(Load<ItemActions>({Act(1, 1, 9, 0, 1)})) << "an unknown effect";
    g_Assert.ac_SetEnabled(true);
}

TEST_F(ItemActionTest, TheFirstRowOfAnActionHoldsItsCoolTimeAndRowsAddUpOnce) {
    // The three rows of action 7 bring conditions 1, 2, 1 and effects 1, 2, 1. The third row
    // repeats the first pair, so two of each remain, and neither its cool time of 0 nor the 9000
    // of the second row replaces 1550.
    ASSERT_TRUE(LoadAll({Cond(1, 0, 0, 999), Cond(2, 0, 1, 999)}, {Eff(1, 0, 6, 50), Eff(2, 0, 5, 30)},
                        {Act(7, 1, 1, 1550, 3), Act(7, 2, 2, 9000, 4), Act(7, 1, 1, 0, 0)}));
    const Action* a = item_action::FindAction(7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->CoolTime, 1550u);
    EXPECT_EQ(a->ActionGroup, 3);
    EXPECT_EQ(a->conditions.size(), 2u);
    EXPECT_EQ(a->effects.size(), 2u);
    EXPECT_EQ(item_action::FindAction(8), nullptr);
}

TEST_F(ItemActionTest, ChanceDistanceAndChecksOfACondition) {
    ASSERT_TRUE(LoadAll({Cond(1, 0, 0, 0), Cond(2, 0, 0, 999), Cond(3, 0, 0, 999, 7, 0), Cond(4, 0, 0, 500, 0, 1)},
                        {Eff(1, 0, 6, 50)}, {Act(1, 1, 1, 0, 1)}));
    // The conditions are asked directly, without an action around them, so no effect can blur
    // which step failed.
    const ItemActionConditions& t = *ItemActionConditions::GetTable();
    Body owner, other;
    // Without Second there is no distance step.
    const ItemActionEvent e = Event(0, 0, 10, 0, &owner, &owner, nullptr);

    // The chance step passes while the roll is not above the rate: at rate 500 a roll of 500
    // passes and 501 fails. That is why rate 0 still lets roll 0 through.
    struct Case {
        uint16_t condition;
        uint32_t roll;
        bool passes;
        const char* what;
    } cases[] = {
        {1, 0, true, "rate 0 passes at roll 0"},
        {1, 1, false, "rate 0 fails at roll 1"},
        {2, 999, true, "rate 999 always passes"},
        {3, 0, false, "a check of kind 7 builds nothing and fails"},
        {4, 500, true, "the owner is First (code 1)"},
        {4, 501, false, "roll above the rate"},
    };
    for (const Case& c : cases) {
        facts.roll = c.roll;
        EXPECT_EQ(t.Find(c.condition)->Evaluate(e), c.passes) << c.what;
    }
    // Roll 0 passes every rate, so the failures from here on come from the value, the kind, the
    // check or the distance.
    facts.roll = 0;
    EXPECT_FALSE(t.Find(2)->Evaluate(Event(0, 1, 10, 0, &owner, &owner, nullptr))) << "another value";
    EXPECT_FALSE(t.Find(2)->Evaluate(Event(4, 0, 10, 0, &owner, &owner, nullptr))) << "another kind";
    EXPECT_FALSE(t.Find(4)->Evaluate(Event(0, 0, 10, 0, &owner, &other, nullptr))) << "First is another";
    // Both present but on no common map: no distance, the step fails.
    EXPECT_FALSE(t.Find(2)->Evaluate(Event(0, 0, 10, 0, &owner, &owner, &other)));
}

TEST_F(ItemActionTest, RangeMeasuresTruncateAndAMaximumOfZeroMeasuresZero) {
    Body b;
    b.maxHP = 1000;
    // Types 0 and 2 measure HP and SP per mille of their maximum, type 4 the level. 199 of 1000
    // gives 199, which is below 200; a maximum of 0 gives 0 instead of a division by zero, and 0
    // lies inside [0, 200).
    struct Case {
        uint32_t type;
        int32_t hp;
        uint32_t max;
        uint32_t level;
        bool inRange;
        const char* what;
    } cases[] = {
        {0, 199, 1000, 1, true, "19.9 % HP"},
        {0, 200, 1000, 1, false, "20 % HP"},
        {0, 1, 0, 1, true, "a maximum of 0 measures 0"},
        {2, 199, 1000, 1, true, "SP per mille"},
        {2, 5, 0, 1, true, "SP of a maximum 0"},
        {4, 0, 0, 15, true, "level 15 in [10, 20)"},
        {4, 0, 0, 20, false, "level 20"},
    };
    for (const Case& c : cases) {
        // HP and SP get the same numbers, so one column of the cases serves both types.
        b.hp = b.sp = c.hp;
        b.maxHP = b.maxSP = c.max;
        facts.level = c.level;
        // The bounds are half open. Level 20 is outside [10, 20), and 200 per mille is outside [0,
        // 200).
        const ActionRangeFactor f{0, c.type, uint16_t(c.type == 4 ? 10 : 0), uint16_t(c.type == 4 ? 20 : 200)};
        uint32_t m = 0;
        // Measure only delivers the number and returns true even when it is out of range; the
        // comparison with Min and Max is made by the test on the next line.
        ASSERT_TRUE(RangeCondition::Measure(f, b, &m)) << c.what;
        EXPECT_EQ(f.Min <= m && m < f.Max, c.inRange) << c.what << " measured " << m;
    }
    // A false return differs from a measure of 0, which would count as in range for [0, 200).
    uint32_t m = 0;
    EXPECT_FALSE(RangeCondition::Measure(ActionRangeFactor{0, 5, 0, 200}, b, &m)) << "type 5 never passes";
}

TEST_F(ItemActionTest, AnActionFiresOnlyWhenItsLastEffectApplied) {
    // Action 1 has effects 1 and 2 in that order, action 2 has effect 1 alone, action 3 pairs the
    // same effect with a condition whose check fails, and action 4 has an effect aimed at nobody.
    // Against action 2 each of the others changes one thing.
    ASSERT_TRUE(LoadAll({Cond(1, 0, 0, 999), Cond(2, 0, 0, 999, 9, 0)},
                        {Eff(1, 0, 6, 50), Eff(2, 1, 0, 10), Eff(3, 0, 6, 70, 99)},
                        {Act(1, 1, 1, 0, 1), Act(1, 1, 2, 0, 1), Act(2, 1, 1, 0, 1), Act(3, 2, 1, 0, 1),
                         Act(4, 1, 3, 0, 1)}));
    Body owner;
    // The event asks for type 0, sub-type 6. Effects 1 and 3 match that; effect 2 has type 1 and
    // does not.
    const ItemActionEvent critical = Event(0, 0, 0, 6, &owner, &owner, nullptr);
    ItemActionResult r = item_action::FindAction(1)->Run(critical);
    EXPECT_EQ(r.fired, 0) << "the recover effect asks no value: not applied";
    // The same effect 1 that counted for nothing in action 1 fires here, because now it is the
    // last one.
    r = item_action::FindAction(2)->Run(critical);
    EXPECT_EQ(r.fired, 1);
    EXPECT_EQ(r.value, 50);
    EXPECT_EQ(item_action::FindAction(2)->Run(Event(0, 0, 0, 5, &owner, &owner, nullptr)).fired, 0)
        << "another sub-type";
    EXPECT_EQ(item_action::FindAction(3)->Run(critical).fired, 0) << "the only condition fails";
    EXPECT_EQ(item_action::FindAction(4)->Run(critical).fired, 0) << "target code 99 names nobody";
}

TEST_F(ItemActionTest, TargetCodeTenAsACheckNeedsNoGuildButAsATargetItDoes) {
    // FixedFacts gives both bodies guild 0, which the relation check accepts as equal.
    Body a, b;
    EXPECT_TRUE(item_action::TargetRelation(item_action::Target::kGuild, &a, &b)) << "two without a guild";
    ASSERT_TRUE(LoadAll({Cond(1, 0, 0, 999)}, {Eff(1, 0, 6, 50, item_action::Target::kGuild)}, {Act(1, 1, 1, 0, 1)}));
    EXPECT_EQ(item_action::FindAction(1)->Run(Event(0, 0, 0, 6, &a, &a, &b)).fired, 0);
}

TEST_F(ItemActionTest, SetAndAbstateLookups) {
    // The braces zero the whole name field, so the bytes after the copied "Sea" are 0 too.
    SetEffect one{}, two{};
    std::strcpy(one.SetName, "Sea");
    one.PieceCount = 1, one.ActionID = 5;
    std::strcpy(two.SetName, "Sea");
    two.PieceCount = 3, two.ActionID = 6;
    ASSERT_TRUE(Load<SetEffectTable>({one, two}));
    const SetEffectTable& t = *SetEffectTable::GetTable();
    // The piece count has to match exactly. With rows for 1 and 3 pieces, a count of 2 finds
    // nothing and does not fall back to the row for 1; a count of 3 gives action 6.
    uint16_t action = 0;
    EXPECT_FALSE(t.FindAction("Sea", 0, &action)) << "count 0";
    EXPECT_FALSE(t.FindAction("Sea", 2, &action));
    EXPECT_FALSE(t.FindAction("Se", 1, &action)) << "the name whole";
    ASSERT_TRUE(t.FindAction("Sea", 3, &action));
    EXPECT_EQ(action, 6);
}

// --- the manager ---

class ItemActionManagerTest : public ItemActionTest {
protected:
    // The base set-up goes first, so the facts and the tick source are in place before tables are
    // loaded and the manager is used.
    void SetUp() override {
        ItemActionTest::SetUp();
        // Actions 1 and 2 share group 1 and a cool time of 1550 ms, action 3 has no cool time, and
        // action 4 stands alone in group 4 with 5000 ms. Their one condition passes for the event
        // that Run raises, so what differs between runs is the cool times.
        ASSERT_TRUE(LoadAll({Cond(1, 0, 0, 999)}, {Eff(1, 0, 6, 50), Eff(2, 0, 6, 20)},
                            {Act(1, 1, 1, 1550, 1), Act(2, 1, 2, 1550, 1), Act(3, 1, 1, 0, 2),
                             Act(4, 1, 2, 5000, 4)}));
        manager.SetOwner(&owner);
    }
    void TearDown() override {
        // Clear returns the observers to the shared buffer. Left there, they would lower the free
        // count that a later test expects to be full.
        manager.Clear();
        ItemActionTest::TearDown();
    }
    // Raises one event on all observers and returns how many results came back, which is the
    // number of actions that fired. Second is null, so the distance step is left out.
    int Run() {
        itemfeature::ItemActionResults results;
        const ItemActionEvent e = Event(0, 0, 0, 6, &owner, &owner, nullptr);
        manager.EventRunAll(&results, &e);
        return int(results.size());
    }
    // Declared before the manager and so destroyed after it: the owner whose address the manager
    // was given outlives it.
    Body owner;
    ItemActionObserveManager manager;
};

TEST_F(ItemActionManagerTest, ActionsOfOneGroupAllFireInTheTickThatStartedItsCoolTime) {
    ASSERT_TRUE(manager.AddAction(1, 0xFFFF));
    ASSERT_TRUE(manager.AddAction(2, 0xFFFF));
    EXPECT_FALSE(manager.AddAction(99, 0xFFFF)) << "no such action";
    // At tick 1000 action 1 fires and starts the cool time of group 1. Action 2 is in that group
    // as well, but an entry begun in the current tick does not block, so it fires too and adds no
    // second entry.
    EXPECT_EQ(Run(), 2) << "same tick: both fire";
    ASSERT_EQ(manager.CoolTimes().size(), 1u) << "one entry per group";
    EXPECT_EQ(manager.CoolTimes()[0].period, 15u) << "1550 ms is 15 ticks";
    EXPECT_EQ(manager.CoolTimes()[0].actionID, 1);
    // Tick 1001: one tick has elapsed, so the entry now blocks both actions of the group.
    ++g_now;
    EXPECT_EQ(Run(), 0) << "the next tick the group cools";
    // Tick 1015: 15 ticks have elapsed. An entry goes when the elapsed ticks exceed its period, so
    // it is still held although no time remains on it.
    g_now += 14;
    manager.ExpireCoolTimes();
    EXPECT_EQ(manager.CoolTimes().size(), 1u) << "elapsed 15 does not exceed 15";
    EXPECT_EQ(ItemActionObserveManager::RemainingMs(manager.CoolTimes()[0], g_now), 0u);
    // Tick 1016: 16 exceeds 15, the entry goes and the group can fire again.
    ++g_now;
    manager.ExpireCoolTimes();
    EXPECT_TRUE(manager.CoolTimes().empty());
    EXPECT_EQ(Run(), 2);
}

TEST_F(ItemActionManagerTest, ACoolTimeOfZeroMakesNoEntryAndFiresEveryTime) {
    ASSERT_TRUE(manager.AddAction(3, 0xFFFF));
    // The tick moves on after each run. With an entry in the list the second run would be blocked,
    // as in the test above.
    for (int i = 0; i < 3; ++i, ++g_now) EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(manager.CoolTimes().empty());
}

TEST_F(ItemActionManagerTest, TheKeyRunsOnlyTheItemsActionsAndRemovalTakesTheFirstMatch) {
    // Three observers of the same action that differ in their key, two under 40 and one under 41.
    // Action 3 has no cool time, so one run cannot hinder the next.
    ASSERT_TRUE(manager.AddAction(3, 40));
    ASSERT_TRUE(manager.AddAction(3, 40));
    ASSERT_TRUE(manager.AddAction(3, 41));
    itemfeature::ItemActionResults results;
    const ItemActionEvent e = Event(0, 0, 0, 6, &owner, &owner, nullptr);
    EXPECT_TRUE(manager.EventRun(&results, &e, 41));
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(manager.EventRun(nullptr, &e, 41));
    // Taken before the removal, to show that one observer leaves the list and exactly one place in
    // the shared buffer comes free, though two matched.
    const int free = ItemActionObserveBuffer::Get().FreeCount();
    EXPECT_TRUE(manager.DelAction(3, 40));
    EXPECT_EQ(manager.ObserverCount(), 2);
    EXPECT_EQ(ItemActionObserveBuffer::Get().FreeCount(), free + 1);
    // Action 3 is still observed, but not under key 42: both the action and the key have to match.
    EXPECT_FALSE(manager.DelAction(3, 42));
}

TEST_F(ItemActionManagerTest, TheWorldManagersRecordsInTheFutureOfKnownActionsOnly) {
    // The records carry their end as wall-clock seconds, while the manager counts in ticks, so
    // this test needs the real clock beside g_now.
    const int64_t wall = int64_t(platform::NowSeconds());
    // Action 99 has a good end time and falls for being unknown. Action 1 is known, so its three
    // records fall by their end times alone.
    struct Record {
        uint16_t action;
        uint64_t end;
    } records[] = {{4, uint64_t(wall + 30)}, {1, uint64_t(wall - 5)}, {99, uint64_t(wall + 30)},
                   {1, UINT64_MAX}, {1, uint64_t(wall)}};
    // Ten packed bytes per record: two for the action, eight for the end. The struct has padding
    // between its fields, so it cannot be handed over as it is and is copied field by field.
    uint8_t bytes[sizeof records / sizeof records[0] * 10];
    for (size_t i = 0; i < sizeof records / sizeof records[0]; ++i) {
        std::memcpy(bytes + i * 10, &records[i].action, 2);
        std::memcpy(bytes + i * 10 + 2, &records[i].end, 8);
    }
    manager.CoolTimesFromWorld(bytes, int(sizeof records / sizeof records[0]));
    ASSERT_EQ(manager.CoolTimes().size(), 1u) << "past, unknown, absurd and now-ending records dropped";
    EXPECT_EQ(manager.CoolTimes()[0].actionID, 4);
    // The record holds no group. This one comes from the loaded row of action 4.
    EXPECT_EQ(manager.CoolTimes()[0].group, 4);
    // 30 seconds are 300 ticks of 100 ms. The lower bound allows the clock to pass into the next
    // second between the reading above and the manager's own.
    EXPECT_GE(manager.CoolTimes()[0].period, 290u);
    EXPECT_LE(manager.CoolTimes()[0].period, 300u);
}

// An effect that changes the manager it runs on: it raises the same event
// again (a kill inside a damage) and removes the observers.
struct Meddler : IActEffect {
    // ApplyTo raises the event before it clears, so the nested walk still finds observers to run.
    // The nested results go into a list of their own and leave the caller's alone.
    explicit Meddler(const ItemActionEffect& row) : IActEffect(row) {}
    bool Applicable(const ItemActionEvent&) const override { return true; }
    int32_t ApplyTo(Object&, const ItemActionEvent& e) const override {
        ++calls;
        itemfeature::ItemActionResults inner;
        manager->EventRunAll(&inner, &e);
        manager->Clear();
        return 7;
    }
    // Mutable, because ApplyTo is const and still has to count.
    mutable int calls = 0;
    ItemActionObserveManager* manager = nullptr;
};

TEST_F(ItemActionManagerTest, AWalkSurvivesEffectsThatRaiseEventsAndRemoveObservers) {
    static const ItemActionEffect row = Eff(9, 1, 0, 0);
    Meddler effect(row);
    effect.manager = &manager;
    // The action is put together by hand, since no table row yields a Meddler. Its condition is
    // borrowed from the loaded table and passes for the event used below.
    Action meddling(9, 0, 9);
    meddling.conditions.push_back(ItemActionConditions::GetTable()->Find(1));
    meddling.effects.push_back(&effect);
    // AddObserver takes the action itself, where AddAction looks it up by id. Two observers are
    // needed: the first one's effect clears the manager, and the second must still run.
    ASSERT_TRUE(manager.AddObserver(&meddling, 9, 0xFFFF));
    ASSERT_TRUE(manager.AddObserver(&meddling, 9, 0xFFFF));
    g_Assert.ac_SetEnabled(false);
    itemfeature::ItemActionResults results;
    const ItemActionEvent e = Event(0, 0, 0, 6, &owner, &owner, nullptr);
    EXPECT_TRUE(manager.EventRunAll(&results, &e));
    g_Assert.ac_SetEnabled(true);
    EXPECT_EQ(manager.ObserverCount(), 0);
    // The outer run's copy held two observers; the nesting stops at its bound.
    EXPECT_GE(effect.calls, 2);
    EXPECT_LE(effect.calls, 30);
    // Neither the nested walks nor the outer one kept a place in the buffer after their observers
    // were removed.
    EXPECT_EQ(ItemActionObserveBuffer::Get().FreeCount(), ItemActionObserveBuffer::kSize);
}

TEST(AbstateModifierSlots, ItemActionKindsTakeFreeSlotsOverwriteTheirSubTypeAndRefuseAFifth) {
    using AbnormalStateContainer::SetItemAbstateEffect;
    SetItemAbstateEffect e;
    EXPECT_EQ(e.siae_GetRate(0), 1000u) << "a cleared instance";
    // The set-item effect takes slot 0. Together with sub-types 4, 6 and 8 that fills all four
    // slots.
    ASSERT_TRUE(e.siae_SetItemEffectStore(2, 1200));
    // 1000 is the neutral rate, so the call succeeds without using a slot. Had it taken one,
    // sub-type 8 would no longer fit.
    EXPECT_TRUE(e.siae_SetItemEffectStore(3, 1000)) << "1000 stores nothing";
    ASSERT_TRUE(e.siae_SetItemEffectAndValue(4, 900));
    ASSERT_TRUE(e.siae_SetItemEffectAndValue(6, 800));
    // Rate 700 replaces 900 in slot 1, so no further slot is used.
    ASSERT_TRUE(e.siae_SetItemEffectAndValue(4, 700)) << "the same sub-type overwrites";
    ASSERT_TRUE(e.siae_SetItemEffectAndValue(8, 600));
    EXPECT_EQ(e.slot[0].kind, 2) << "the set-item slot is kept";
    // A modifier is stored as 1000 plus its sub-type. This keeps it apart from a set-item kind of
    // the same number, which is why siae_GetRate(4) below still answers 1000.
    EXPECT_EQ(e.slot[1].kind, 1004);
    EXPECT_EQ(e.slot[1].rate, 700);
    EXPECT_EQ(e.slot[2].kind, 1006);
    EXPECT_EQ(e.slot[3].kind, 1008);
    EXPECT_FALSE(e.siae_SetItemEffectAndValue(9, 500)) << "a fifth";
    EXPECT_EQ(e.siae_GetValueRate(6), 800u);
    // The refused sub-type left nothing behind and reads as neutral.
    EXPECT_EQ(e.siae_GetValueRate(9), 1000u);
    EXPECT_EQ(e.siae_GetRate(2), 1200u);
    EXPECT_EQ(e.siae_GetRate(4), 1000u) << "a modifier is no set-item kind 4";
    SetItemAbstateEffect high;
    ASSERT_TRUE(high.siae_SetItemEffectAndValue(20, 500));
    EXPECT_EQ(high.slot[0].kind, 1015) << "sub-types above 14 as 15";
}

TEST(AbstateModifierSlots, TheRefitAddsAndScalesTheTotalsOfTheirKeys) {
    using AbnormalStateContainer::SetItemAbstateEffect;
    Parameter::Container c{};
    // Splits a flat id into row and column of the cluster. It returns a reference, so the same
    // helper sets the start values and reads the results.
    auto at = [&](int id) -> int32_t& { return c.cluster[id / Parameter::kKinds][id % Parameter::kKinds]; };
    // A start of 100 tells adding from scaling: rate 1100 added as 1100 - 1000 gives 200, while
    // scaling would give 110. In the same way 5 becomes 205 at id 638, not 6.
    at(617) = at(618) = 100;
    at(596) = 300;
    at(598) = -300;
    at(638) = 5;
    SetItemAbstateEffect e;
    e.slot[0] = {2, 1100};     // set kind 2: key 4's pair + 100
    // Rate 500 works as a factor here: 300 * 500 / 1000 = 150, and -300 becomes -150.
    e.slot[1] = {1008, 500};   // modifier 8: keys 35 and 36 halved
    e.slot[2] = {1010, 1200};  // modifier 10: key 18 + 200
    e.slot[3] = {1015, 2000};  // sub-type 15: nothing
    AbnormalStateContainer::siae_ParameterRefit(e, c);
    EXPECT_EQ(at(617), 200);
    EXPECT_EQ(at(618), 200);
    EXPECT_EQ(at(596), 150);
    EXPECT_EQ(at(598), -150) << "truncating toward zero";
    EXPECT_EQ(at(638), 205);
}

TEST(ItemActionRates, ApplyRateAndSum) {
    EXPECT_EQ(itemfeature::ItemActionResult_ApplyRate({}, 700), 700);
    // 999 * 500 / 1000 gives 499, then 499 * 1500 / 1000 gives 748. Multiplying the rates first
    // would give 749, so the rates must be applied one after the other.
    EXPECT_EQ(itemfeature::ItemActionResult_ApplyRate({500, 1500}, 999), 748) << "each step truncates";
    EXPECT_EQ(itemfeature::ItemActionResult_ApplyRate({500}, 0), 0);
    // No results mean no change: the sum is 0, just as an empty list of rates returns the value as
    // it came.
    EXPECT_EQ(itemfeature::ItemActionResult_Sum({}), 0);
    EXPECT_EQ(itemfeature::ItemActionResult_Sum({50, -20}), 30);
}

} // namespace
