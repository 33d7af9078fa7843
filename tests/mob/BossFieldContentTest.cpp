// Boss content: the tables' load rules, the buff pulse on the map, the
// automatic action on damage and the boss value measured at death.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MobBrainFixture.h"
#include "foundation/MobDataBox.h"
#include "mob/BossFieldContent.h"
#include "mob/MobService.h"

namespace {

using namespace brain_test;
using BossFieldContent::LoadStop;

constexpr uint16_t kShield = 40, kPoison = 41, kMark = 42, kRage = 43;

// Turns state names into numbers for the table loads. A name outside the four gives -1, which is
// how a row with the state Nothing is made to fail.
struct Names : abstate::Service {
    int32_t asd_FindIndex(const char* name) override {
        static const std::map<std::string, int32_t> known = {
            {"Shield", kShield}, {"Poison", kPoison}, {"Mark", kMark}, {"Rage", kRage}};
        auto it = known.find(name);
        return it == known.end() ? -1 : it->second;
    }
};

// Records every set, and answers the states a test says an object holds.
struct StateRecorder : FakeAbstates {
    struct Set {
        const OrvelObjectClass::OrvelObject* holder;
        const OrvelObjectClass::OrvelObject* caster;
        int index;
        uint32_t strength;
        uint32_t keepMs;  // 0: the strength's own time
    };
    std::vector<Set> sets;
    // Keyed by object and state number; a pair without an entry means that the object does not
    // hold the state.
    std::map<std::pair<const OrvelObjectClass::OrvelObject*, uint16_t>, uint8_t> strengths;

    // The way with a keep time of its own. It records the call and answers true without adding to
    // strengths, so asl_Find does not report a state that was set here.
    bool so_AbnormalState_SetByIndex(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                     int index, uint32_t strength, bool inform, uint32_t keepMs, uint32_t,
                                     int32_t) override {
        EXPECT_TRUE(inform);
        sets.push_back({&self, caster, index, strength, keepMs});
        return true;
    }
    // The way without a keep time. It is recorded with keepMs 0, and that zero is how a test tells
    // it from the other one.
    bool so_AbnormalState_SetDefault(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                     int index, uint32_t strength, bool inform) override {
        EXPECT_TRUE(inform);
        sets.push_back({&self, caster, index, strength, 0});
        return true;
    }
    // Fills in index and strength and leaves the rest of out as it was; on false, out is
    // untouched.
    bool asl_Find(const OrvelObjectClass::OrvelObject& self, uint16_t index, abstate::AbstateFound* out) override {
        auto it = strengths.find({&self, index});
        if (it == strengths.end()) return false;
        out->index = index;
        out->strength = it->second;
        return true;
    }
};

// A table row as raw bytes. The setters write at a column's byte offset and return the row, so a
// row is built in one chain; what is not set stays zero.
struct Row {
    std::vector<uint8_t> bytes;
    explicit Row(size_t size) : bytes(size, 0) {}
    // Copies the text without its closing zero. The zeroed buffer supplies it, as long as the
    // field is longer than the text.
    Row& Text(int at, const char* s) {
        std::memcpy(bytes.data() + at, s, std::strlen(s));
        return *this;
    }
    Row& U32(int at, uint32_t v) { return std::memcpy(bytes.data() + at, &v, 4), *this; }
    Row& U16(int at, uint16_t v) { return std::memcpy(bytes.data() + at, &v, 2), *this; }
    Row& U8(int at, uint8_t v) { return bytes[size_t(at)] = v, *this; }
};

// The pointers lead into the rows' own buffers and hold as long as those rows do. For rows written
// directly in a Build call, that is the end of the full expression.
std::vector<const uint8_t*> Rows(const std::vector<Row>& rows) {
    std::vector<const uint8_t*> out;
    for (const Row& r : rows) out.push_back(r.bytes.data());
    return out;
}

Row StateMobRow(const char* target, const char* condition, const char* state, uint32_t strength) {
    using namespace BossFieldContent::StateMobColumn;
    Row r(100);
    r.Text(kTarget, target).Text(kCondition, condition).Text(kAbstate, state).U32(kStrength, strength);
    return r;
}

Row AutoActionRow(const char* mob, uint32_t trigger, uint32_t type, const char* state, uint8_t strength,
                  uint16_t chance, uint16_t range) {
    using namespace BossFieldContent::MobAutoActionColumn;
    Row r(81);
    r.Text(kMob, mob).U32(kTrigger, trigger).U32(kActionType, type).Text(kAbstate, state);
    r.U8(kStrength, strength).U16(kChance, chance).U16(kRange, range);
    return r;
}

Row DropRow(const char* mob, const char* state, uint32_t mode) {
    using namespace BossFieldContent::MobAbStateDropColumn;
    Row r(71);
    r.Text(kMob, mob).Text(kAbstate, state).U32(kMode, mode);
    return r;
}

// Takes the place of the random draw, so that the comparison with the chance has a known outcome.
// FixedDraw has no argument, so a test passes the number through this variable.
uint32_t g_drawValue = 0;
uint32_t FixedDraw() { return g_drawValue; }

// Tests boss content through its global tables. SetUp puts in a name lookup, a recorder for states
// and a fixed draw; a test then builds the tables it needs, calls the action and reads what was
// recorded. TearDown empties the tables and clears the flags, since these are global and outlive
// the fixture.
class Boss : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        // Needed before a table is built, because rows name their states by text.
        abstate::Install(&names);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Mob, &states);
        BossFieldContent::g_AutoActionDraw = &FixedDraw;
        // Loading a table sets flag bits in the global monster data; bits left over would show up
        // in the flag checks.
        for (uint16_t id : {kHornet, kDeer, kOwl}) g_MobDataBox.mdb_SetFlags(id, 0);
        MobService::Get().sbbt_BuffTimer() = 0;
    }
    void TearDown() override {
        abstate::Install(nullptr);
        BossFieldContent::g_AutoActionDraw = [] { return 0u; };
        BossFieldContent::g_ServentBuffBossTable.sbbt_Build({});
        BossFieldContent::g_MobAutomaticActionList.maal_Build({});
        BossFieldContent::g_ListOfMobStateCheckAtDead.lomscad_Build({});
        for (uint16_t id : {kHornet, kDeer, kOwl}) g_MobDataBox.mdb_SetFlags(id, 0);
        BrainFixture::TearDown();
    }
    uint8_t Flags(uint16_t id) { return g_MobDataBox[id]->flags; }

    Names names;
    StateRecorder states;
};

TEST_F(Boss, TablesStopOnUnknownNamesAndRuleBreaks) {
    // text is the full message and exitName the function named as the stop; the two can differ.
    // ActionType 2 is refused. The drop table takes one mode per monster: mode 0 with several
    // different states, mode 1 with a single state. A repeated state, modes 0 and 1 together, and
    // two rows of mode 1 therefore fail.
    struct Case {
        std::vector<Row> rows;
        int table;  // 0 StateMob, 1 MobAutoAction, 2 MobAbStateDropSetting
        const char* text;
        const char* exitName;
    } cases[] = {
        {{StateMobRow("Deer", "Nobody", "Shield", 1)}, 0, "ServentBuffBossTable::sbbt_Load : ConditionMob not found",
         "ServentBuffBossTable::sbbt_Load"},
        {{StateMobRow("Nobody", "Hornet", "Shield", 1)}, 0, "ServentBuffBossTable::sbbt_Load : TargetMob not found",
         "ServentBuffBossTable::sbbt_Load"},
        {{StateMobRow("Deer", "Hornet", "Nothing", 1)}, 0, "ServentBuffBossTable::sbbt_Load : Abstate not fount",
         "FieldContainer::fc_AbstateInFieldLoad"},
        {{AutoActionRow("Nobody", 0, 1, "Mark", 1, 500, 100)}, 1,
         "BossFieldContent::MobAutomaticActionList::maal_Load : Invalid mob in MobAutoAction",
         "BossFieldContent::MobAutomaticActionList::maal_Load"},
        {{AutoActionRow("Hornet", 0, 2, "Mark", 1, 500, 100)}, 1,
         "BossFieldContent::MobAutomaticActionList::maal_Load : ActionType not defined",
         "BossFieldContent::MobAutomaticActionList::maal_Load"},
        {{AutoActionRow("Hornet", 0, 1, "Nothing", 1, 500, 100)}, 1,
         "BossFieldContent::MobAutomaticActionList::maal_Load : Abstate not fount",
         "FieldContainer::fc_AbstateInFieldLoad"},
        {{DropRow("Nobody", "Mark", 0)}, 2, "BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load : Invalid mob",
         "BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load"},
        {{DropRow("Hornet", "Nothing", 0)}, 2,
         "BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load : Invalid abstate",
         "BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load"},
        {{DropRow("Hornet", "Mark", 0), DropRow("Hornet", "Mark", 0)}, 2,
         "BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load : Duplicate abstate",
         "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack"},
        {{DropRow("Hornet", "Mark", 0), DropRow("Hornet", "Rage", 1)}, 2,
         "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack : DropType not same",
         "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack"},
        {{DropRow("Hornet", "Mark", 1), DropRow("Hornet", "Rage", 1)}, 2,
         "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack : SDT_STA must be one",
         "BossFieldContent::MobAbstateCheckAtDead::macad_PushBack"},
    };
    for (const Case& c : cases) {
        LoadStop stop = c.table == 0   ? BossFieldContent::g_ServentBuffBossTable.sbbt_Build(Rows(c.rows))
                        : c.table == 1 ? BossFieldContent::g_MobAutomaticActionList.maal_Build(Rows(c.rows))
                                       : BossFieldContent::g_ListOfMobStateCheckAtDead.lomscad_Build(Rows(c.rows));
        EXPECT_EQ(stop.text, c.text);
        EXPECT_EQ(stop.exitName, c.exitName) << c.text;
    }
    // Good rows: the flag bits are set, and only a trigger-0 row sets bit 1.
    ASSERT_FALSE(BossFieldContent::g_ServentBuffBossTable.sbbt_Build(Rows({StateMobRow("Deer", "Hornet", "Shield", 2)})));
    ASSERT_FALSE(BossFieldContent::g_MobAutomaticActionList.maal_Build(
        Rows({AutoActionRow("Hornet", 0, 1, "Mark", 1, 500, 100), AutoActionRow("Owl", 1, 1, "Mark", 1, 500, 100)})));
    // Hornet has a bit from each of two tables, so the second load adds its own and keeps the
    // first. Deer is just a target and Owl's row has trigger 1, so both stay at 0.
    EXPECT_EQ(Flags(kHornet), BossFieldContent::kFlagBuffBoss | BossFieldContent::kFlagAutoAction);
    EXPECT_EQ(Flags(kDeer), 0);
    EXPECT_EQ(Flags(kOwl), 0);
}

TEST_F(Boss, TheBuffPulseReachesTheTargetKindOnTheMapEvenTheBossItself) {
    // Hornet keeps Shield on every Deer and, by a second row, on itself.
    // Only the first row of a condition monster is found, so give the self
    // buff to Owl as its own condition monster.
    ASSERT_FALSE(BossFieldContent::g_ServentBuffBossTable.sbbt_Build(
        Rows({StateMobRow("Deer", "Hornet", "Shield", 3), StateMobRow("Owl", "Owl", "Rage", 1)})));
    OrvelObjectClass::OrvelMob* boss = AddMob(kHornet, 1000, 1000);
    OrvelObjectClass::OrvelMob* deer = AddMob(kDeer, 5000, 5000);  // far off: the whole map counts
    OrvelObjectClass::OrvelMob* owl = AddMob(kOwl, 1100, 1000);
    AddPlayer(1000, 1100);

    MobService::Get().sbbt_BuffTimer() = g_now;  // not below now: nothing
    BossFieldContent::sm_IBuffToBuffee(*boss);
    EXPECT_TRUE(states.sets.empty());

    MobService::Get().sbbt_BuffTimer() = g_now - 1;
    BossFieldContent::sm_IBuffToBuffee(*boss);
    // One record also shows who was left out: the player, Owl and the boss itself are not of the
    // target kind.
    ASSERT_EQ(states.sets.size(), 1u);
    EXPECT_EQ(states.sets[0].holder, deer);
    EXPECT_EQ(states.sets[0].caster, deer);  // from itself
    EXPECT_EQ(states.sets[0].index, kShield);
    EXPECT_EQ(states.sets[0].strength, 3u);
    EXPECT_EQ(states.sets[0].keepMs, BossFieldContent::kBuffMs);

    states.sets.clear();
    // The timer is not set again: the boss's pulse left it below now, so sm_IBuffToBuffee does not
    // move it on itself.
    BossFieldContent::sm_IBuffToBuffee(*owl);
    ASSERT_EQ(states.sets.size(), 1u);
    EXPECT_EQ(states.sets[0].holder, owl);
    EXPECT_EQ(states.sets[0].index, kRage);

    // A monster that is no condition monster buffs nobody.
    states.sets.clear();
    BossFieldContent::sm_IBuffToBuffee(*deer);
    EXPECT_TRUE(states.sets.empty());
}

TEST_F(Boss, TheAutomaticActionFiresOnlyBelowChanceAndInsideRange) {
    // A draw of 499 is below the chance of 500 and fires, a draw of 500 is not. For the widest
    // range, 65534 squared is 4294705156 and 65535 squared is 4294836225: both fit an unsigned
    // 32-bit number, whose limit is 4294967295, but not a signed one.
    struct Case {
        uint16_t chance, range;
        uint32_t draw;
        int32_t distance;
        bool fires;
    } cases[] = {
        {500, 300, 499, 299, true},
        {500, 300, 500, 10, false},     // the draw must be below the chance
        {0, 300, 0, 10, false},         // chance 0 never fires
        {1000, 0, 0, 0, false},         // range 0 never fires, not even at distance 0
        {1000, 300, 0, 300, false},     // exactly at the range: outside
        {1000, 65535, 0, 65534, true},  // the widest range squared does not wrap
    };
    OrvelObjectClass::OrvelMob* boss = AddMob(kHornet, 1000, 1000);
    for (const Case& c : cases) {
        ASSERT_FALSE(BossFieldContent::g_MobAutomaticActionList.maal_Build(
            Rows({AutoActionRow("Hornet", 0, 1, "Mark", 4, c.chance, c.range)})));
        // Same y as the boss, so the distance is the difference in x.
        OrvelObjectClass::OrvelPlayer* attacker = AddPlayer(1000 + c.distance, 1000);
        g_drawValue = c.draw;
        states.sets.clear();
        mob::ObjectOps::Of(*boss).maal_MobDamaged(*boss, attacker, 10);
        ASSERT_EQ(states.sets.size(), c.fires ? 1u : 0u) << c.chance << "/" << c.range << "/" << c.distance;
        if (c.fires) {
            EXPECT_EQ(states.sets[0].holder, attacker);
            EXPECT_EQ(states.sets[0].caster, attacker);
            EXPECT_EQ(states.sets[0].strength, 4u);
            EXPECT_EQ(states.sets[0].keepMs, 0u);  // the strength's own time
        }
    }
    // No attacker: nothing; a monster without the flag: nothing.
    g_drawValue = 0;
    states.sets.clear();
    // A draw of 0 against the last case's chance of 1000 would pass, so it is the null attacker
    // here, and Deer's lack of a row below, that stops the action.
    mob::ObjectOps::Of(*boss).maal_MobDamaged(*boss, nullptr, 10);
    OrvelObjectClass::OrvelMob* deer = AddMob(kDeer, 1000, 1000);
    mob::ObjectOps::Of(*deer).maal_MobDamaged(*deer, players.back(), 10);
    EXPECT_TRUE(states.sets.empty());
}

TEST_F(Boss, TheBossValueCountsOrWeighsTheListedStatesAtDeath) {
    // Hornet counts Shield, Poison and Mark; Deer weighs Rage.
    ASSERT_FALSE(BossFieldContent::g_ListOfMobStateCheckAtDead.lomscad_Build(
        Rows({DropRow("Hornet", "Shield", 0), DropRow("Hornet", "Poison", 0), DropRow("Hornet", "Mark", 0),
              DropRow("Deer", "Rage", 1)})));
    OrvelObjectClass::OrvelMob* boss = AddMob(kHornet, 1000, 1000);
    OrvelObjectClass::OrvelMob* deer = AddMob(kDeer, 1000, 1000);
    OrvelObjectClass::OrvelMob* owl = AddMob(kOwl, 1000, 1000);
    // For a counting monster the strength does not matter: Mark at 5 counts as one, so Hornet's
    // value is 2 and not 6.
    states.strengths[{boss, kShield}] = 1;
    states.strengths[{boss, kMark}] = 5;
    states.strengths[{boss, kRage}] = 9;  // not listed for Hornet
    states.strengths[{owl, kShield}] = 1;
    // The second deer row follows a measured 7 and must give 0, which shows that a new measurement
    // replaces the old value.
    struct Case {
        OrvelObjectClass::OrvelMob* mob;
        uint8_t rage;
        uint32_t value;
    } cases[] = {
        {boss, 0, 2},   // two of three listed
        {deer, 7, 7},   // the strength of the single listed state
        {deer, 0, 0},   // not held
        {owl, 0, 0},    // no row: element 0
    };
    for (const Case& c : cases) {
        // A rage of 0 removes the entry, so the state is not held at all rather than held at
        // strength 0.
        if (c.rage)
            states.strengths[{deer, kRage}] = c.rage;
        else
            states.strengths.erase({deer, kRage});
        // Measuring comes first: smo_BossAbstateSet works out the value from the states held now,
        // and sm_BossAbstateGet reads it back.
        mob::ObjectOps::Of(*c.mob).smo_BossAbstateSet(*c.mob);
        EXPECT_EQ(BossFieldContent::sm_BossAbstateGet(*c.mob), c.value) << c.mob->so_GetMobID();
    }
    // An unknown monster number still gives an object to call, one with an empty list, and not a
    // null.
    EXPECT_TRUE(BossFieldContent::g_ListOfMobStateCheckAtDead.lomscad_Find(0xFFFF).macad_States().empty());
}

} // namespace
