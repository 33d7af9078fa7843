/*
 * Drives the list of timed states an object holds, from setting one to its removal, and checks the
 * packets players receive about it. Each test places objects on a scan map, sets states by
 * dictionary ID through the installed object operations, then moves a fake tick clock and reads
 * the elements back by state index. Ending is a two-step affair: a replaced, reset or expired
 * state has its end tick reached first, and leaves only when asl_Routine next runs on a living
 * holder. Tests that check removal therefore advance the clock or ask for a reset, then run the
 * pass.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/AbstatePacketHandlers.h"
#include "abstate/AbstatePackets.h"
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubAbnormalStateActor.h"
#include "combat/AbstateResetTable.h"
#include "combat/skill/Polymorph.h"
#include "foundation/OrvelScript.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketContainer.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"
#include "support/PacketBytes.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::Sink;
using abstate_test::At;
using abstate_test::Arg;
using abstate_test::AssertLog;
using abstate_test::Count;
using abstate_test::State;
using abstate_test::Sub;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// States of the tables below, by ID; the index is the ID + 9 but where named.
enum : uint16_t {
    // Set takes these IDs, while Held, the state bits and the packets use the index. The two
    // differ for the named states: kPlain is ID 6 but index 30, kGood is ID 9 but index 40. For
    // the free states they are equal, so kFree + 3 is found at index 103.
    kGroup10 = 1, kGroup20, kGroup20b, kOtherKey, kStack, kPlain, kLevels, kShield, kGood, kBad, kChild, kMain,
    kOrphan, kForm, kFree = 100 // kFree .. kFree + 29: thirty states outside every group
};
constexpr uint32_t kFormIndex = 60, kFormLook = 142; // shows its holder as monster 142 (key 59)
constexpr uint32_t kShieldIndex = 16; // a rest-count element (key 17)

// Character numbers, HP and error answers of the players.
struct AbstateListTestPlayers : player::ObjectOps {
    // A player without an entry answers 0xFFFFFFFF, so a test that needs a recognisable caster
    // must enter its number here first.
    std::map<const OrvelObject*, uint32_t> charNo;
    std::vector<uint16_t> errors;
    uint32_t sp_GetCharNo(const OrvelObject& self) override {
        auto it = charNo.find(&self);
        return it != charNo.end() ? it->second : 0xFFFFFFFFu;
    }
    void so_SendErrorCode(OrvelObject&, uint16_t, uint16_t code) override { errors.push_back(code); }
};

// Fixture with one map, one set of state tables and a clock that moves only when a test changes
// s_now. Ticks are 100 ms long, so s_now += 10 is one second.
class ListHeldStates : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        // The tests stand their objects between x = 5000 and 5200, well inside this range, so a
        // watcher is near enough to be told of every holder.
        map->field.view = 1000;
        // The lambda captures nothing, which is why the clock it reads is a static member of the
        // fixture.
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        InstallMobileAbstateOps();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &players);

        tables.emplace();
        auto& t = *tables;
        // Name, strength and keep time in ms matter most here, followed by key and value pairs.
        // The three Stack rows keep 1,000, 2,000 and 3,000 ms, so the strength reached shows in
        // the end tick. Plain has only a row numbered 999, yet the tests set it at strength 1.
        t.subs = {Sub("Grp10", 1, 5, 1000, {{7, 10}}), Sub("Grp20", 1, 5, 1000, {{7, 20}}),
                  Sub("Grp20b", 1, 5, 1000, {{7, 20}}), Sub("GrpKey", 1, 5, 1000, {{8, 20}}),
                  Sub("Stack", 1, 0, 1000, {{1, 1}}), Sub("Stack", 2, 0, 2000, {{1, 2}}),
                  Sub("Stack", 3, 0, 3000, {{1, 3}}), Sub("Plain", 999, 38, 1000),
                  Sub("Levels", 1, 38, 1000), Sub("Levels", 2, 38, 1000), Sub("Shield", 999, 38, 1000, {{17, 500}})};
        t.states = {State(kGroup10, "Group10", 10, "Grp10"), State(kGroup20, "Group20", 11, "Grp20"),
                    State(kGroup20b, "Group20b", 12, "Grp20b"), State(kOtherKey, "OtherKey", 13, "GrpKey"),
                    State(kStack, "Stack", 20, "Stack"), State(kPlain, "Plain", 30, "Plain"),
                    State(kLevels, "Levels", 50, "Levels"), State(kShield, "Shield", kShieldIndex, "Shield"),
                    State(kGood, "Good", 40, "Plain"), State(kBad, "Bad", 41, "Plain"),
                    State(kChild, "Child", 42, "Plain"), State(kMain, "MainOf", 43, "Plain"),
                    State(kOrphan, "Orphan", 44, "Plain")};
        // These subscripts are positions in the list above, which equal the ID minus one: 4 is
        // Stack, 8 Good, 9 Bad, 10 Child, 11 MainOf and 12 Orphan. A state inserted in the middle
        // would shift them, so new ones belong at the end.
        t.states[4].StackLimit = 3;
        t.states[8].StateKind = 1;
        t.states[9].StateKind = 2;
        t.states[10].StateKind = 1;
        // Child depends on a state that exists but is not held at first, Orphan on a name no state
        // has. The cancel test needs both cases.
        abstate_test::SetName(t.states[10].MainStateInx, "MainOf");
        t.states[11].StateKind = 1;
        abstate_test::SetName(t.states[12].MainStateInx, "Nowhere");
        for (uint16_t i = 0; i < 30; ++i) {
            std::string name = "Free" + std::to_string(i);
            t.states.push_back(State(uint16_t(kFree + i), name.c_str(), 100u + i, "Plain"));
        }
        t.subs.push_back(Sub("Form", 999, 0, 1000, {{59, int32_t(kFormLook)}}));
        t.states.push_back(State(kForm, "Form", kFormIndex, "Form"));
        // Loading comes last because the rows are still being edited and appended up to here.
        t.Load();
    }
    void TearDown() override {
        // Both operation tables are detached first, since the player one points at a member of
        // this fixture, which is destroyed after the test. The map is then dropped before the
        // state tables.
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
        tables.reset();
    }

    // Returns an object with an empty state list. A player also gets 100 HP, because a player
    // without HP refuses every state; its PlayerState is created only if the object does not have
    // one yet.
    OrvelObject* Place(uint8_t kind, int32_t x = 5000, int32_t y = 5000) {
        OrvelObject* o = map->Place(kind, x, y);
        abstate::ObjectOps::Of(*o).asl_EraseAll(*o);
        if (auto* p = CastToPlayer(o)) {
            if (p->so_FeatureState<PlayerState>(ObjectFeature::Player) == nullptr)
                p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
            p->so_FeatureState<PlayerState>(ObjectFeature::Player)->base.hp = 100;
        }
        return o;
    }
    // A player whose map packets land in the given sink. The sink must outlive the packets sent
    // during the test.
    OrvelPlayer* Watcher(Sink* sink, int32_t x = 5010) {
        auto* p = static_cast<OrvelPlayer*>(Place(ObjectKind::Player, x, 5000));
        p->sp_SetMapSink(sink);
        return p;
    }
    static AbstateListInObject& List(OrvelObject* o) { return MobileAbstateOps::List(*o); }
    // Sets a state starting now and returns whether it was accepted. A keepMs of 0 means the
    // sub-state's own keep, and the strength is a request: stacking and the limit decide what is
    // really held.
    static bool Set(OrvelObject* holder, uint16_t id, uint32_t strength, uint32_t keepMs = 0,
                    OrvelObject* caster = nullptr) {
        AbstateSetArgs a;
        a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
        a.strength = strength;
        a.start = s_now;
        a.keepMs = keepMs;
        a.caster = caster;
        return abstate::ObjectOps::Of(*holder).so_AbnormalState_Set(*holder, a);
    }
    // Null when the state is not held. A state that has reached its end tick is still found here
    // until a pass removes it.
    static const AbstateElementInObject* Held(OrvelObject* o, uint32_t index) { return List(o).asl_Find(index); }

    // Being static, it survives from one test to the next, so SetUp puts it back to 1000.
    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    std::optional<abstate_test::StateTables> tables; // after the sub-layer rules: it moves the data root
    AbstateListTestPlayers players;
    std::unique_ptr<scan_test::ScanMap> map;
};

// Up to 60,000 ms a tick is 100 ms, so 5,500 ms is 55 ticks. Above that the odd milliseconds are
// dropped first: 60,999 ms is 60 whole seconds, or 600 ticks. In the table, a keep of 0 takes the
// row's 1,000 ms plus 999, and 1,999 ms makes 19 ticks, hence 1019.
TEST_F(ListHeldStates, KeepTimesBecomeTicksInSixtyFourBitsAndTheEndSaturates) {
    EXPECT_EQ(AbstateMsToTicks(65000), 650u);
    EXPECT_EQ(AbstateMsToTicks(5500), 55u);
    EXPECT_EQ(AbstateMsToTicks(60000), 600u);
    EXPECT_EQ(AbstateMsToTicks(60999), 600u); // over 60,000 ms whole seconds only
    EXPECT_EQ(AbstateMsToTicks(0xFFFFFFFFull), 42949670u);

    struct Case {
        const char* what;
        uint32_t start, keepMs, end;
    } cases[] = {
        {"a given keep of 65,000 ms", 1000, 65000, 1650},
        {"a given keep of 5,500 ms", 1000, 5500, 1055},
        {"the sub-state's 1,000 ms plus 999", 1000, 0, 1019},
        {"a keep of -1 is the longest keep", 1000, 0xFFFFFFFFu, 1000 + 42949670},
        {"an end past the largest tick saturates", 0xFFFF0000u, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    OrvelObject* mob = Place(ObjectKind::Mob);
    for (const Case& c : cases) {
        s_now = c.start;
        // Without clearing the list, the second case onwards would be refreshes of a held state
        // and not first sets.
        abstate::ObjectOps::Of(*mob).asl_EraseAll(*mob);
        ASSERT_TRUE(Set(mob, kPlain, 1, c.keepMs)) << c.what;
        EXPECT_EQ(Held(mob, 30)->endTick, c.end) << c.what;
    }

    // The rest time rounds up to whole seconds.
    AbstateElementInObject e;
    e.endTick = 111;
    // 11 ticks left are 1,100 ms and round up to 2,000. At the end tick and after it the answer is
    // 0; the subtraction must not wrap round.
    EXPECT_EQ(e.aeo_GetRestTime(100), 2000u);
    EXPECT_EQ(e.aeo_GetRestTime(110), 1000u);
    EXPECT_EQ(e.aeo_GetRestTime(111), 0u);
    EXPECT_EQ(e.aeo_GetRestTime(200), 0u);
}

TEST_F(ListHeldStates, StackingClimbsToItsLimitAndAStrongerSetRefreshesALowerOneIsRefused) {
    OrvelObject* mob = Place(ObjectKind::Mob);
    // The same request of strength 1 raises the held strength by one each time, until the fourth
    // set meets the StackLimit of 3. It is still accepted there.
    for (uint8_t expected : {1, 2, 3, 3}) {
        ASSERT_TRUE(Set(mob, kStack, 1));
        EXPECT_EQ(Held(mob, 20)->strength, expected);
        EXPECT_EQ(LastSetStrength(), expected);
    }
    OrvelObject* other = Place(ObjectKind::Mob, 5100);
    // A first set above the limit is cut to it at once, without climbing.
    ASSERT_TRUE(Set(other, kStack, 5));
    EXPECT_EQ(Held(other, 20)->strength, 3);
    // A given keep moves by the difference of the two strengths' own keeps.
    abstate::ObjectOps::Of(*other).asl_EraseAll(*other);
    ASSERT_TRUE(Set(other, kStack, 1, 5000));
    ASSERT_TRUE(Set(other, kStack, 1, 5000)); // strength 2: 5,000 + 1,000 ms
    EXPECT_EQ(Held(other, 20)->endTick, s_now + 60);

    ASSERT_TRUE(Set(mob, kLevels, 2));
    const uint32_t end = Held(mob, 50)->endTick;
    // Only the clock moves. The weaker set must leave both strength and end tick alone, while an
    // equal one restarts the keep and so moves the end by the same 100 ticks.
    s_now += 100;
    EXPECT_FALSE(Set(mob, kLevels, 1));
    EXPECT_EQ(Held(mob, 50)->strength, 2);
    EXPECT_EQ(Held(mob, 50)->endTick, end);
    EXPECT_TRUE(Set(mob, kLevels, 2));
    EXPECT_EQ(Held(mob, 50)->endTick, end + 100);
    // Stack still counts although its 3,000 ms are long over, because this test runs no pass.
    EXPECT_EQ(List(mob).asl_Count(), 2);
}

// Arguments are compared in order. A different key means both states stay; with the same key the
// larger value wins, and a tie moves on to the next argument. When all are equal, a positive value
// lets the new state replace the old one, while all zeros refuse it.
TEST_F(ListHeldStates, TheGroupRuleReplacesRefusesOrLetsCoexist) {
    using S = AbnormalStateDictionary::AbStateStrengthSlot;
    auto slot = [](std::initializer_list<Arg> args) {
        S s;
        int i = 0;
        for (Arg a : args) s.argument[i++] = {a.key, a.value};
        return s;
    };
    struct Case {
        S held, added;
        GroupAnswer answer;
    } cases[] = {
        {slot({{7, 10}}), slot({{7, 20}}), GroupAnswer::Replace},
        {slot({{7, 20}}), slot({{7, 10}}), GroupAnswer::Refuse},
        {slot({{7, 20}}), slot({{7, 20}}), GroupAnswer::Replace},
        {slot({}), slot({}), GroupAnswer::Refuse}, // all zero
        {slot({{7, 20}}), slot({{8, 20}}), GroupAnswer::Coexist},
        {slot({{7, 5}, {9, 1}}), slot({{7, 5}, {9, 2}}), GroupAnswer::Replace}, // the next argument decides
        {slot({{7, 5}, {9, 1}}), slot({{7, 5}, {4, 9}}), GroupAnswer::Coexist},
    };
    for (const Case& c : cases) EXPECT_EQ(AbstateGroupRule(c.held, c.added), c.answer);

    OrvelObject* mob = Place(ObjectKind::Mob);
    ASSERT_TRUE(Set(mob, kGroup10, 1));
    ASSERT_TRUE(Set(mob, kGroup20, 1));
    EXPECT_EQ(Held(mob, 10)->endTick, s_now); // leaves on the next pass
    EXPECT_TRUE(Set(mob, kOtherKey, 1));      // other keys: both stay
    EXPECT_GT(Held(mob, 11)->endTick, s_now);
    EXPECT_GT(Held(mob, 13)->endTick, s_now);

    OrvelObject* second = Place(ObjectKind::Mob, 5100);
    OrvelObject* caster = Place(ObjectKind::Player, 5200);
    ASSERT_TRUE(Set(second, kGroup20, 1));
    // The caster is a player so that the refusal can be reported to it: it gets one error code,
    // and the target gets no element.
    EXPECT_FALSE(Set(second, kGroup10, 1, 0, caster));
    EXPECT_EQ(players.errors, std::vector<uint16_t>{4052});
    EXPECT_EQ(Held(second, 10), nullptr);
    EXPECT_TRUE(Set(second, kGroup20b, 1)); // equal positive values replace
    EXPECT_EQ(Held(second, 11)->endTick, s_now);
}

// The list has room for 29 elements. The logged 129 is the index of the refused state, kFree + 29,
// and 29 is the capacity; index 128 is the last one that fitted.
TEST_F(ListHeldStates, TheThirtiethStateIsAnAllocErrorAndTheTwentyNineStay) {
    OrvelObject* mob = Place(ObjectKind::Mob);
    for (uint16_t i = 0; i < 29; ++i) ASSERT_TRUE(Set(mob, uint16_t(kFree + i), 1)) << i;
    EXPECT_FALSE(Set(mob, kFree + 29, 1));
    EXPECT_EQ(Count(AssertLog(), "asl_AbstateSet : Alloc Error[129/29]"), 1u);
    EXPECT_EQ(List(mob).asl_Count(), 29);
    EXPECT_NE(Held(mob, 128), nullptr);
    EXPECT_EQ(Held(mob, 129), nullptr);
    // A refresh needs no free node.
    EXPECT_TRUE(Set(mob, kFree + 3, 1));
}

TEST_F(ListHeldStates, ThePassRemovesAStateAtItsEndTickAndShowsIt) {
    Sink sink;
    Watcher(&sink);
    OrvelObject* mob = Place(ObjectKind::Mob);
    mob->so_SetMode(2);
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*mob);
    ASSERT_TRUE(Set(mob, kPlain, 1, 1000)); // ends at now + 10
    ASSERT_TRUE(Set(mob, kGood, 1, 2000));
    // Bits are numbered by state index, so 30 is Plain and 40 is Good. Setting them here gives the
    // later checks something to see cleared or kept.
    ops.so_SetAbstateBit(*mob, 30);
    ops.so_SetAbstateBit(*mob, 40);
    EXPECT_TRUE(CastToOrvelMob(mob)->sm_GetAbstateBits().ab_Test(30)); // what clients see

    // One tick before the end nothing happens; the state ends when its end tick equals now, not
    // one tick later.
    s_now += 9;
    ops.asl_Routine(*mob);
    EXPECT_EQ(List(mob).asl_Count(), 2);
    s_now += 1; // end tick equal to now
    mob->so_SetMode(3);
    ops.asl_Routine(*mob); // dead: nothing ends
    EXPECT_EQ(List(mob).asl_Count(), 2);
    mob->so_SetMode(2);
    ops.asl_Routine(*mob);
    EXPECT_EQ(List(mob).asl_Count(), 1);
    EXPECT_EQ(Held(mob, 30), nullptr);
    EXPECT_FALSE(ops.so_GetAbstateBits(*mob).ab_Test(30));
    EXPECT_FALSE(CastToOrvelMob(mob)->sm_GetAbstateBits().ab_Test(30));
    EXPECT_TRUE(ops.so_GetAbstateBits(*mob).ab_Test(40));
    // One reset packet for the one ended state: the command word, then the holder's handle at 2
    // and the 32-bit state index at 4, 8 bytes in all.
    std::vector<std::string> resets = sink.Of(9, 40);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].size(), 8u);
    EXPECT_EQ(At<uint16_t>(resets[0], 2), mob->so_OwnHandle());
    EXPECT_EQ(At<uint32_t>(resets[0], 4), 30u);

    // A reset ends it on the next pass.
    EXPECT_TRUE(List(mob).asl_AbstateReset(mob, 40));
    EXPECT_FALSE(List(mob).asl_AbstateReset(mob, 41)); // not held
    auto* mobile = CastToMobileObject(mob);
    EXPECT_TRUE(mobile->smo_MayHoldAbstate());
    ops.asl_Routine(*mob);
    EXPECT_EQ(List(mob).asl_Count(), 0);
    // The pass that empties the list lowers the routine's mark; a set raises it.
    EXPECT_FALSE(mobile->smo_MayHoldAbstate());
    EXPECT_FALSE(ops.asl_HoldsAny(*mob));
    ASSERT_TRUE(Set(mob, kPlain, 1, 1000));
    EXPECT_TRUE(mobile->smo_MayHoldAbstate());
    EXPECT_TRUE(ops.asl_HoldsAny(*mob));
    // The qualified call runs the base class routine directly, even if the mob overrides it. The
    // first call finds 10 ticks left and keeps the state; the second runs at the end tick.
    mobile->OrvelMobileObject::so_Routine(nullptr, 0); // the routine ticks it
    s_now += 10;
    mobile->OrvelMobileObject::so_Routine(nullptr, 0);
    EXPECT_EQ(List(mob).asl_Count(), 0);
    EXPECT_FALSE(mobile->smo_MayHoldAbstate());
}

TEST_F(ListHeldStates, StatesMarkedToEndOnAttackingEndWhenTheirHolderAttacks) {
    // The third row names a state that does not exist. It must not stop the rows before it from
    // being loaded.
    const std::string text =
        "; extras\n#table\tAbStateReset\n#columntype\tindex\tstring[32]\tbyte\tbyte\tbyte\tbyte\n"
        "#columnname\tNo\tAbState\tRun\tWalk\tAttack\tAttacked\n"
        "#record\t1\tPlain\t0\t0\t1\t0\n#record\t2\tGood\t1\t1\t0\t1\n"
        "#record\t3\tNoSuchState\t0\t0\t1\t0\n#end\n";
    OrvelScript doc;
    ASSERT_TRUE(doc.ss_ReadBytes("MiscDataTable.txt", text.data(), text.size()));
    InstallAbstateService();  // the names are the dictionary's
    // Rows name states, but the bits are asked for by index. The names are resolved during this
    // load, so the service has to be installed before it and may be dropped straight after, as the
    // next line does.
    abstate_reset::Load(doc);
    abstate::Install(nullptr);
    EXPECT_EQ(abstate_reset::Bits(30), abstate_reset::kAttack);
    EXPECT_EQ(abstate_reset::Bits(40), abstate_reset::kRun | abstate_reset::kWalk | abstate_reset::kAttacked);

    OrvelObject* mob = Place(ObjectKind::Mob);
    mob->so_SetMode(2);
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*mob);
    ASSERT_TRUE(Set(mob, kPlain, 1, 5000));
    ASSERT_TRUE(Set(mob, kGood, 1, 5000));
    // The clock does not move between the sets and the pass, so a state that disappears here did
    // so because of the attack and not because its 5 seconds ran out.
    ops.aeo_Attack(*mob);
    ops.asl_Routine(*mob);
    EXPECT_EQ(Held(mob, 30), nullptr) << "ends on attacking";
    EXPECT_NE(Held(mob, 40), nullptr) << "ends on other things only";
    // The reset table is shared beyond the fixture and TearDown does not touch it, so the test
    // empties it itself.
    abstate_reset::Clear();
}

TEST_F(ListHeldStates, AStateMarkedToEndOnBeingAttackedEndsAtTheNextPassAfterAHit) {
    const std::string text =
        "#table\tAbStateReset\n#columntype\tindex\tstring[32]\tbyte\tbyte\tbyte\tbyte\n"
        "#columnname\tNo\tAbState\tRun\tWalk\tAttack\tAttacked\n"
        "#record\t1\tPlain\t0\t0\t1\t0\n#record\t2\tGood\t0\t0\t0\t1\n#end\n";
    OrvelScript doc;
    ASSERT_TRUE(doc.ss_ReadBytes("MiscDataTable.txt", text.data(), text.size()));
    InstallAbstateService();
    abstate_reset::Load(doc);
    abstate::Install(nullptr);
    OrvelObject* mob = Place(ObjectKind::Mob);
    mob->so_SetMode(2);
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*mob);
    ASSERT_TRUE(Set(mob, kPlain, 1, 5000));
    ASSERT_TRUE(Set(mob, kGood, 1, 5000));
    // The mirror image of the attack test: Good carries only the Attacked mark and Plain only the
    // Attack mark, so a hit ends the first and leaves the second.
    ops.aeo_Attacked(*mob);
    EXPECT_NE(Held(mob, 40), nullptr) << "ends at its next pass, not at once";
    ops.asl_Routine(*mob);
    EXPECT_EQ(Held(mob, 40), nullptr);
    EXPECT_NE(Held(mob, 30), nullptr);
    abstate_reset::Clear();
}

// An element recognises its caster by the object together with its character number. A changed
// number hides the caster, restoring the number brings it back, and freeing the object hides it
// for good. The element itself stays in the list throughout.
TEST_F(ListHeldStates, ACasterIsReadOnlyWhileItStillGivesItsNumber) {
    OrvelObject* mob = Place(ObjectKind::Mob);
    OrvelObject* caster = Place(ObjectKind::Player, 5100);
    players.charNo[caster] = 77;
    ASSERT_TRUE(Set(mob, kPlain, 1, 0, caster));
    const AbstateElementInObject* e = Held(mob, 30);
    EXPECT_EQ(e->aeo_GetCaster(), caster);
    EXPECT_TRUE(e->aeo_IsMine(caster, 30));
    players.charNo[caster] = 78; // another character in the same slot
    EXPECT_EQ(e->aeo_GetCaster(), nullptr);
    EXPECT_FALSE(e->aeo_IsMine(caster, 30));
    players.charNo[caster] = 77;
    g_OrvelObjectManager.som_FreeObject(caster->so_OwnHandle(), 0, 0);
    EXPECT_EQ(e->aeo_GetCaster(), nullptr);
}

// {character number, count, entries} as the world manager sends them.
std::string SavedStates(std::initializer_list<std::array<uint32_t, 5>> entries, int count = -1) {
    // A 6-byte head: the character number, left zero, and the entry count at offset 4. Passing
    // count makes the head claim a number of entries other than the ones that follow.
    std::string b(6, '\0');
    const uint16_t n = uint16_t(count < 0 ? int(entries.size()) : count);
    std::memcpy(&b[4], &n, 2);
    for (const auto& v : entries) { // id, strength, elapsed ms, rest ms, rest count
        // Each entry is 36 bytes and its fields are packed, with 32-bit values at the odd offsets
        // 3 and 7, so they are copied in and not assigned through a pointer. Bytes not written
        // stay zero.
        std::string e(36, '\0');
        uint16_t id = uint16_t(v[0]), rest = uint16_t(v[4]);
        std::memcpy(&e[0], &id, 2);
        e[2] = char(v[1]);
        std::memcpy(&e[3], &v[2], 4);
        std::memcpy(&e[7], &v[3], 4);
        std::memcpy(&e[11], &rest, 2);
        e[15] = 9;                 // caster value
        // Comes back in the stored element as setItem.sie_Rate(4) equal to 500.
        uint16_t kind = 4, rate = 500;
        std::memcpy(&e[20], &kind, 2);
        std::memcpy(&e[22], &rate, 2);
        b += e;
    }
    return b;
}

TEST_F(ListHeldStates, SavedStatesComeBackWithTheirChargesAndUnknownOnesAreSkipped) {
    auto* p = static_cast<OrvelPlayer*>(Place(ObjectKind::Player));
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);
    s_now = 5000;
    // With the clock at 5000, Shield's 5,000 ms rest gives an end at 5050. Good began 400 ms
    // earlier, at 4996, and its rest of 0 means its own keep, 19 ticks from that start, so it ends
    // at 5015.
    const std::string body = SavedStates({{999, 1, 0, 3000, 0},          // no such state
                                          {kShield, 1, 0, 5000, 123},    // 123 charges left
                                          {kGood, 1, 400, 0, 0}});       // 400 ms gone of its own keep
    ops.asl_Store(*p, reinterpret_cast<const uint8_t*>(body.data()), int(body.size()));
    EXPECT_EQ(Count(AssertLog(), "asl_Store : No dic[999]"), 1u);
    ASSERT_NE(Held(p, kShieldIndex), nullptr);
    EXPECT_EQ(Held(p, kShieldIndex)->restCount, 123);
    EXPECT_EQ(Held(p, kShieldIndex)->endTick, 5050u);
    EXPECT_EQ(Held(p, kShieldIndex)->casterValue, 9);
    EXPECT_EQ(Held(p, kShieldIndex)->setItem.sie_Rate(4), 500u);
    ASSERT_NE(Held(p, 40), nullptr);
    EXPECT_EQ(Held(p, 40)->startTick, 4996u);
    EXPECT_EQ(Held(p, 40)->endTick, 4996u + 19);
    EXPECT_TRUE(ops.so_GetAbstateBits(*p).ab_Test(kShieldIndex));
    EXPECT_TRUE(ops.so_GetAbstateBits(*p).ab_Test(40));
    // Index 40 is bit 0 of byte 5, so the byte must equal 1. Shield's index 16 falls in byte 2 and
    // does not disturb it.
    EXPECT_EQ(p->sp_BriefRecord()[BriefRecord::Char::kAbstateBits + 40 / 8], 1 << (40 % 8));

    // Any other set starts at the element's own charges.
    EXPECT_TRUE(Set(p, kShield, 1));
    EXPECT_EQ(Held(p, kShieldIndex)->restCount, 500);

    // Too many, or more than the body holds: nothing is stored, nothing erased.
    const std::string many = SavedStates({}, 792);
    // The length passed here is large enough for 792 entries although the string holds none, so
    // the refusal has to come from the count alone, before an entry is read.
    ops.asl_Store(*p, reinterpret_cast<const uint8_t*>(many.data()), int(many.size()) + 792 * 36);
    std::string cut = SavedStates({{kGood, 1, 0, 3000, 0}, {kBad, 1, 0, 3000, 0}});
    // Two entries need 6 + 72 = 78 bytes and this body has 77. The first entry is complete, yet it
    // may not be stored either: the size is checked as a whole.
    cut.resize(cut.size() - 1);
    ops.asl_Store(*p, reinterpret_cast<const uint8_t*>(cut.data()), int(cut.size()));
    EXPECT_EQ(List(p).asl_Count(), 2);
    EXPECT_EQ(Held(p, 41), nullptr);

    // A player without HP takes no state.
    p->so_FeatureState<PlayerState>(ObjectFeature::Player)->base.hp = 0;
    EXPECT_FALSE(Set(p, kBad, 1));
}

TEST_F(ListHeldStates, AfterLoginThePlayerHearsItsStatesAndOthersSeeThemInItsBriefInformation) {
    Sink own, other;
    auto* p = static_cast<OrvelPlayer*>(Place(ObjectKind::Player));
    p->sp_SetMapSink(&own);
    Watcher(&other);
    ASSERT_TRUE(Set(p, kGood, 1, 65000));
    ASSERT_TRUE(Set(p, kShield, 1));
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);
    // 11 ticks are less than the 19 of Shield's own keep, so both states are still running when
    // the login report is made.
    s_now += 11;
    ops.asl_SendAfterLogin(*p);
    std::vector<std::string> informs = own.Of(9, 42);
    ASSERT_EQ(informs.size(), 2u);
    EXPECT_EQ(informs[0].size(), 10u);
    EXPECT_EQ(At<uint32_t>(informs[0], 2), 40u);
    EXPECT_EQ(At<uint32_t>(informs[0], 6), 64000u); // 639 ticks left, rounded up
    EXPECT_EQ(other.Of(9, 39).size(), 2u);
    std::vector<std::string> briefs = other.Of(7, 24);
    ASSERT_EQ(briefs.size(), 2u);
    EXPECT_EQ(briefs[1].size(), 16u);
    EXPECT_EQ(At<uint32_t>(briefs[1], 4), kShieldIndex);
    EXPECT_EQ(At<uint32_t>(briefs[1], 12), 1u);

    // Room for a full list: 29 states at 12 bytes each. The call fills entries from the front and
    // returns how many it wrote.
    uint8_t entries[29 * 12];
    ASSERT_EQ(ops.so_MakeAbstateBriefInfo(*p, entries), 2);
    ZoneAbstateBriefEntry first;
    std::memcpy(&first, entries, 12);
    EXPECT_EQ(first.index, 40u);
    EXPECT_EQ(first.restMs, 64000u);
    EXPECT_EQ(first.strength, 1u);
}

TEST_F(ListHeldStates, CancelRequestsAnswerByKindHoldingAndMainState) {
    Sink sink;
    auto* p = static_cast<OrvelPlayer*>(Place(ObjectKind::Player));
    p->sp_SetMapSink(&sink);
    // Sends one cancel request and returns the code of its answer, or -1 if none came. The sink is
    // emptied first, so an old answer cannot be taken for the new one; n is the length the handler
    // is told.
    auto request = [&](uint16_t index, int n = 4) {
        sink.packets.clear();
        char packet[4];
        const uint16_t word = 9 << 10 | 84;
        std::memcpy(packet, &word, 2);
        std::memcpy(packet + 2, &index, 2);
        AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ(*p, packet, n, 0);
        std::vector<std::string> answers = sink.Of(9, 85);
        return answers.empty() ? -1 : int(At<uint16_t>(answers[0], 2));
    };
    p->so_SetMode(1);
    ASSERT_TRUE(Set(p, kGood, 1, 60000));
    ASSERT_TRUE(Set(p, kBad, 1, 60000));
    ASSERT_TRUE(Set(p, kChild, 1, 60000));
    struct Case {
        const char* what;
        uint16_t index;
        int answer;
    } cases[] = {
        {"a held kind-2 state may not be cancelled", 41, 7282},
        {"a held kind-1 state", 40, 7280},
        {"one not held", 40, 7281},
        {"its main state not held: the state stays", 42, 7282},
        {"an unknown main state: no answer", 44, -1},
        {"an index without state: no answer", 700, -1},
        {"past the indices: no answer", 792, -1},
    };
    // The order of the cases matters. The second cancels Good, and the third asks again with no
    // pass in between: a state already told to end counts as not held.
    for (const Case& c : cases) EXPECT_EQ(request(c.index), c.answer) << c.what;
    EXPECT_NE(Held(p, 42), nullptr);

    ASSERT_TRUE(Set(p, kMain, 1, 60000));
    EXPECT_EQ(request(42), 7280); // main state first, then the state itself
    abstate::ObjectOps::Of(*p).asl_Routine(*p);
    EXPECT_EQ(Held(p, 42), nullptr);
    EXPECT_EQ(Held(p, 43), nullptr);

    // A state with less than a second left is treated as already gone, even though it is still in
    // the list.
    ASSERT_TRUE(Set(p, kGood, 1, 900)); // under a second left
    EXPECT_EQ(request(40), 7281);
    p->so_SetMode(0);
    // Good is held for a full minute again, so the silence that follows comes from the mode and
    // not from a missing state.
    ASSERT_TRUE(Set(p, kGood, 1, 60000));
    EXPECT_EQ(request(40), -1); // off the map: ignored
    p->so_SetMode(1);
    EXPECT_EQ(request(40, 2), -1); // no body
    EXPECT_EQ(Count(AssertLog(), "sp_NC_BAT_ABSTATE_ERASE_REQ : Short packet"), 1u);
    EXPECT_EQ(Count(AssertLog(), "Not Find MainAbstate Index :[Nowhere]"), 1u);
}

TEST_F(ListHeldStates, AreaDamageReportsCarryEveryRecordEvenNone) {
    Sink sink;
    Watcher(&sink);
    OrvelObject* caster = Place(ObjectKind::Mob);
    // A report without records is still sent: 7 bytes, with a count of 0 in the last.
    AbstatePackets::BroadcastAreaDamage(*caster, 5, nullptr, 0);
    // The empty middle record keeps its place, so the records stay in step with the count. Each
    // takes 12 bytes after the 7-byte head, which puts the second at 19 and the third at 31.
    AbstatePackets::AreaDamageRecord records[3] = {{1, 50, 20, 3}, {}, {2, 40, 10, 4}};
    AbstatePackets::BroadcastAreaDamage(*caster, 5, records, 3);
    std::vector<std::string> reports = sink.Of(9, 90);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].size(), 7u);
    EXPECT_EQ(uint8_t(reports[0][6]), 0);
    ASSERT_EQ(reports[1].size(), 7u + 36u);
    EXPECT_EQ(uint8_t(reports[1][6]), 3);
    EXPECT_EQ(reports[1].substr(19, 12), std::string(12, '\0')); // the dead object's record
    EXPECT_EQ(At<uint16_t>(reports[1], 31), 2);
}

// A state's look is told again to the player alone when its login completes;
// a fresh login forgets which state held it until the state is set again.
TEST_F(ListHeldStates, AStatesLookIsToldToThePlayerAtLoginCompletion) {
    Sink watcherSink;
    auto* p = static_cast<OrvelPlayer*>(Place(ObjectKind::Player));
    p->so_FirstActionAfterSocketConnect();  // its own output batch
    p->so_SetMode(1);
    // Returns the look packets waiting in the player's own output batch and empties it, so each
    // call reports only what was sent since the last one.
    auto told = [&] {
        std::vector<std::string> out;
        for (const std::string& f : zone_test::BatchFrames(p->sp_OutputBatch()))
            if (zone_test::Command(f) == (4 << 10 | 175)) out.push_back(f);
        p->sp_OutputBatch().pcb_Clear();
        return out;
    };
    Watcher(&watcherSink);
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);
    ops.so_ResetPolymorph(*p);
    ASSERT_TRUE(Set(p, kForm, 1, 60000));
    EXPECT_EQ(polymorph::Look(*p), kFormLook);
    EXPECT_EQ(polymorph::HeldBy(*p), kFormIndex);

    // Throws away whatever the set itself sent, so that the login call alone accounts for the one
    // packet below.
    told();
    watcherSink.packets.clear();
    ops.so_LoginPolymorph(*p);
    const std::vector<std::string> login = told();
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(At<uint16_t>(login[0], 2), p->so_GetHandle());
    EXPECT_EQ(At<uint16_t>(login[0], 4), kFormLook);
    EXPECT_EQ(At<uint32_t>(login[0], 6), kFormIndex);
    EXPECT_TRUE(watcherSink.Of(4, 175).empty()) << "the others see the look in the brief";

    // The state remains in the list, but the link from the look to it is gone, and without that
    // link login completion has nothing to tell.
    ops.so_ResetPolymorph(*p);  // the next login, before the state is set again
    told();
    ops.so_LoginPolymorph(*p);
    EXPECT_TRUE(told().empty());
}

} // namespace
