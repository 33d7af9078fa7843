/*
 * Checks what held states do to their holder: resisting a new state, parameters written from
 * argument keys, damage over time, the damage filter, cures, longer keep times and the check
 * before a skill. The fixture opens a map, installs the state, player and combat operations, and
 * loads a table in which each state is made for one or two tests. Player() places a holder with a
 * given HP and Set() gives it a state. The call under test then runs, and its effect is read from
 * the holder, from counting operations or from the packets caught by a Sink. Time stands still
 * unless a test changes s_now.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbstateEffects.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubAbnormalStateActor.h"
#include "combat/CombatObjectOps.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "player/Parameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketContainer.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::Sink;
using abstate_test::At;
using abstate_test::AssertLog;
using abstate_test::State;
using abstate_test::Sub;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
namespace P = Parameter;

// States by ID; the index is the ID + 470 (plain elements).
enum : uint16_t {
    // The values number the states from 1 in the order of the table rows below, so a new name in
    // the middle must come with a row in the same place. kImmune lies apart because its state
    // needs the fixed index 326.
    kAbstateEffectsKind4 = 1, kKind3, kResDot, kResKnock, kResNone, kDot, kCure3, kCure4, kCureOther, kKeep, kKeepOther,
    kKeysA, kKeysB, kKeysC, kFilter1, kFilter2, kFilter3, kImmune = 100
};
constexpr uint16_t AbstateEffectsIndex(uint16_t id) { return uint16_t(id + 470); }

// The players' HP as their state holds it.
struct TestPlayers : player::ObjectOps {
    // The HP comes from the player's feature state, and an object without one counts as having 0
    // HP. The cast only drops const for the lookup; nothing is changed through it.
    int32_t so_GetHP(const OrvelObject& self) override {
        const PlayerState* s = const_cast<OrvelObject&>(self).so_FeatureState<PlayerState>(ObjectFeature::Player);
        return s != nullptr ? int32_t(s->HP()) : 0;
    }
};

// The least damage and death forms, counted.
struct CountingCombat : combat::MobileObjectOps {
    // Each form counts the call, keeps its damage and then passes it on, so the real effects on HP
    // and mode still happen. The count also includes calls that have no further effect.
    int damaged = 0, killed = 0;
    // Starts at -1, so a call with 0 damage can be told from no call.
    int32_t lastDamage = -1, lastKill = -1;
    void so_DamagedBy(OrvelObject& self, OrvelObject* a, int32_t damage, int32_t rate, int counted) override {
        ++damaged, lastDamage = damage;
        combat::MobileObjectOps::so_DamagedBy(self, a, damage, rate, counted);
    }
    void so_KilledBy(OrvelObject& self, OrvelObject* k, int32_t damage, int32_t rate, int drop) override {
        ++killed, lastKill = damage;
        combat::MobileObjectOps::so_KilledBy(self, k, damage, rate, drop);
    }
};

// A filter actor: halves hits or ticks, absorbs up to its charges, raises the minimum HP.
struct FilterActor : SubAbnormalStateActor {
    // A divisor of 1 and a shield or minimum of 0 leave damage unchanged, so a fresh actor has no
    // effect. A divisor must never be 0.
    uint32_t downDivisor = 1, dotDivisor = 1, shield = 0, minHP = 0;
    int shieldCalls = 0;
    void sasa_DamageDownRate(AbstateElementInObject*, uint32_t& d) override { d /= downDivisor; }
    void sasa_DotDamageDownRate(AbstateElementInObject*, uint32_t& d) override { d /= dotDivisor; }
    void sasa_ShieldHP(AbstateElementInObject*, uint32_t& d) override {
        ++shieldCalls;
        // Worked out before either value changes, since both are reduced by it. With damage 10 and
        // shield 5 it is 5, which leaves damage 5 and shield 0.
        const uint32_t took = std::min(d, shield);
        shield -= took, d -= took;
    }
    // Takes the larger value, so with several actors the highest minimum counts, in whatever order
    // they run.
    void sasa_MinHP(AbstateElementInObject*, uint32_t& m) override { m = std::max(m, minHP); }
};

class StateEffects : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        map->field.view = 1000;
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        InstallMobileAbstateOps();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &players);
        // One counting object serves all the mobile kinds, so its totals cover every object in the
        // test and not just one holder.
        for (uint8_t kind : combat::kMobileKinds) ObjectOpsTable<combat::ObjectOps>::Install(kind, &combat);

        tables.emplace();
        auto& t = *tables;
        // Each sub-state row has strength 999 and so serves every slot from 0 to 39. The third
        // argument is the type, which cures, keep time adds and some argument keys look at.
        t.subs = {Sub("Plain", 999, 38, 1000),
                  Sub("Dot", 999, 22, 1000),
                  Sub("Cure3", 999, 40, 1000, {{200, 1}}),
                  Sub("Cure4", 999, 40, 1000, {{201, 1}}),
                  Sub("CureOther", 999, 41, 1000),
                  Sub("Keep", 999, 50, 1000),
                  Sub("KeepOther", 999, 51, 1000),
                  Sub("KeysA", 999, 21, 1000, {{1, 5}, {73, 7}, {19, 0}, {47, 70000}}),
                  Sub("KeysB", 999, 85, 1000, {{19, 0}, {60, 30000}, {71, 12}, {68, 3}}),
                  Sub("KeysC", 999, 10, 1000, {{60, 30000}, {71, 12}, {120, 400}, {119, 2}}),
                  Sub("Filter", 999, 38, 1000)};
        t.states = {State(kAbstateEffectsKind4, "Kind4", AbstateEffectsIndex(kAbstateEffectsKind4), "Plain"),
                    State(kKind3, "Kind3", AbstateEffectsIndex(kKind3), "Plain"),
                    State(kResDot, "ResDot", AbstateEffectsIndex(kResDot), "Plain"),
                    State(kResKnock, "ResKnock", AbstateEffectsIndex(kResKnock), "Plain"),
                    State(kResNone, "ResNone", AbstateEffectsIndex(kResNone), "Plain"),
                    State(kDot, "Dot", AbstateEffectsIndex(kDot), "Dot"),
                    State(kCure3, "Cure3", AbstateEffectsIndex(kCure3), "Cure3"),
                    State(kCure4, "Cure4", AbstateEffectsIndex(kCure4), "Cure4"),
                    State(kCureOther, "CureOther", AbstateEffectsIndex(kCureOther), "CureOther"),
                    State(kKeep, "Keep", AbstateEffectsIndex(kKeep), "Keep"),
                    State(kKeepOther, "KeepOther", AbstateEffectsIndex(kKeepOther), "KeepOther"),
                    State(kKeysA, "KeysA", AbstateEffectsIndex(kKeysA), "KeysA"),
                    State(kKeysB, "KeysB", AbstateEffectsIndex(kKeysB), "KeysB"),
                    State(kKeysC, "KeysC", AbstateEffectsIndex(kKeysC), "KeysC"),
                    State(kFilter1, "Filter1", AbstateEffectsIndex(kFilter1), "Filter"),
                    State(kFilter2, "Filter2", AbstateEffectsIndex(kFilter2), "Filter"),
                    State(kFilter3, "Filter3", AbstateEffectsIndex(kFilter3), "Filter"),
                    State(kImmune, "DotImmune", 326, "Plain") /* the immunity index */};
        // Row n holds ID n + 1, so row 0 is Kind4, row 2 is ResDot and row 6 is Cure3. Moving a
        // row above without changing these numbers would give the values to the wrong states.
        t.states[0].StateKind = 4;
        t.states[1].StateKind = 3;
        t.states[2].ResistType = 4;
        t.states[3].ResistType = 11;
        t.states[4].ResistType = 5;
        t.states[6].CureLevel = 3;
        t.states[7].CureLevel = 4;
        t.states[8].CureLevel = 0;
        t.Load();
    }
    void TearDown() override {
        // The installed operations are members of this fixture, so they must be taken out of the
        // shared tables before it is destroyed.
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<combat::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
        tables.reset();
    }

    OrvelPlayer* Player(int32_t hp, Sink* sink = nullptr, int32_t x = 5000) {
        auto* p = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, x, 5000));
        // Clears the state list, so a test sees only the states it sets itself.
        abstate::ObjectOps::Of(*p).asl_EraseAll(*p);
        // Must come before the lines that follow, which use the feature state without a null
        // check.
        p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        PlayerState& s = *p->so_FeatureState<PlayerState>(ObjectFeature::Player);
        s.base.hp = uint32_t(hp);
        s.parameters.container.c_Init();
        if (sink != nullptr) p->sp_SetMapSink(sink);
        return p;
    }
    // Usable only for a player made by Player(), because the feature state is not checked for
    // null.
    static P::Container& Params(OrvelPlayer* p) {
        return p->so_FeatureState<PlayerState>(ObjectFeature::Player)->parameters.container;
    }
    static uint32_t HP(OrvelPlayer* p) { return p->so_FeatureState<PlayerState>(ObjectFeature::Player)->HP(); }
    // Returns null when the state is refused, so tests check the result before they use it. The
    // pointer leads to the held instance itself, and later changes to its end can be read through
    // it.
    static AbstateElementInObject* Set(OrvelObject* holder, uint16_t id, uint32_t keepMs = 0) {
        AbstateSetArgs a;
        a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
        a.strength = 1;
        a.start = s_now;
        a.keepMs = keepMs;
        if (!abstate::ObjectOps::Of(*holder).so_AbnormalState_Set(*holder, a)) return nullptr;
        return MobileAbstateOps::List(*holder).asl_Find(a.entry->row->AbStateIndex);
    }
    static void Bind(uint16_t id, SubAbnormalStateActor* actor) {
        TheAbstateActorTable().aat_Row(AbstateEffectsIndex(id))->actor = actor;
    }

    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    std::optional<abstate_test::StateTables> tables; // after the sub-layer rules: it moves the data root
    TestPlayers players;
    CountingCombat combat;
    std::unique_ptr<scan_test::ScanMap> map;
};

TEST_F(StateEffects, APlayerResistsBelowItsResistanceKindOfSources2And12AndAMissingStateIsResisted) {
    OrvelPlayer* p = Player(100);
    P::Container& c = Params(p);
    // The two sources add up: 300 + 200 = 500 in 1000. A roll below 500 resists, so 499 does and
    // 500 does not.
    c.cluster[P::EquipMul][44] = 300;
    c.cluster[P::AbstateMul][44] = 200;
    c.cluster[P::EquipMul][45] = INT32_MAX; // summed wide: never a negative chance
    // INT32_MAX + 1 does not fit in 32 bits. A sum that wrapped would be negative and no roll
    // would be below it, yet roll 999 has to be resisted.
    c.cluster[P::AbstateMul][45] = 1;

    struct Case {
        const char* what;
        uint16_t index;
        uint32_t roll;
        bool resisted;
    } cases[] = {
        {"kind 4 reads kind 44: roll 0", AbstateEffectsIndex(kAbstateEffectsKind4), 0, true},
        {"kind 4: roll 499", AbstateEffectsIndex(kAbstateEffectsKind4), 499, true},
        {"kind 4: roll 500", AbstateEffectsIndex(kAbstateEffectsKind4), 500, false},
        {"kind 3 reads kind 45", AbstateEffectsIndex(kKind3), 999, true},
        {"a state of no kind reads kind 43, which is 0", AbstateEffectsIndex(kResDot), 0, false},
        {"an index no state has", 700, 999, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(so_AbnormalState_Resist(*p, k.index, k.roll), k.resisted) << k.what;
    // Of the six cases only index 700 has no state, so one line is expected.
    EXPECT_EQ(abstate_test::Count(AssertLog(), "OrvelObjectClass::OrvelPlayer::so_AbnormalState_Resist : Invalid AbState"),
              1u);
}

TEST_F(StateEffects, AMonsterResistsByItsRowsColumnForTheResistTypeAndWithoutARowNever) {
    worldgen::DataBoxWorld world = worldgen::DataBoxWorld::Sample();
    std::filesystem::create_directories("mobs");
    ASSERT_TRUE(world.Write("mobs"));
    // The resistance table is loaded first because the mob data load takes it as an argument.
    ASSERT_TRUE(g_MobResistTable.mrt_TryLoad("mobs/MobResist.orv"));
    // Null means success here, unlike the line above, where true does.
    ASSERT_EQ(g_MobDataBox.mdb_TryLoad("mobs/", g_MobResistTable), nullptr);

    auto* guard = CastToOrvelMob(map->Place(ObjectKind::Mob, 5000, 5000)); // "ResBoss"
    guard->sm_SetMobData(5);
    auto* bat = CastToOrvelMob(map->Place(ObjectKind::Mob, 5100, 5000)); // no resistance row
    bat->sm_SetMobData(10);
    ASSERT_NE(g_MobDataBox[5], nullptr);
    // Makes sure that the mob really has a resistance row. Without one, the cases that expect no
    // resistance would pass for the wrong reason.
    ASSERT_NE(g_MobDataBox[5]->resistance, MobResistTable::kNone);

    // The state's resist type picks the column and the column gives the chance. ResDot has type 4
    // and finds 300, so roll 299 resists and 300 does not. Type 5 has no column and the second mob
    // has no row, so even roll 0 lets the state through.
    struct Case {
        const char* what;
        OrvelObject* mob;
        uint16_t index;
        uint32_t roll;
        bool resisted;
    } cases[] = {
        {"ResDot 300: roll 299", guard, AbstateEffectsIndex(kResDot), 299, true},
        {"ResDot 300: roll 300", guard, AbstateEffectsIndex(kResDot), 300, false},
        {"ResKnockBack 1000, the last column: roll 999", guard, AbstateEffectsIndex(kResKnock), 999, true},
        {"resist type 5 has no column", guard, AbstateEffectsIndex(kResNone), 0, false},
        {"no resistance row", bat, AbstateEffectsIndex(kResKnock), 0, false},
        {"an index no state has", guard, 700, 999, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(so_AbnormalState_Resist(*k.mob, k.index, k.roll), k.resisted) << k.what;

    // A column beyond the row is never read.
    EXPECT_EQ(MobResistColumn::Read(g_MobResistTable.mrt_FromIndex(0)->raw, MobResistField::kColumns), 0);
    // These types have no column and map to kColumns, one past the last. Read gives 0 for that
    // column, so they never resist.
    for (uint32_t type : {0u, 5u, 6u, 13u, 200u, 0xFFFFFFFFu})
        EXPECT_EQ(MobResistColumn::ForResistType(type), MobResistField::kColumns) << type;
}

TEST_F(StateEffects, ParameterKeysWriteSources11And12AndTheStateFieldsClampedToTheirWidth) {
    OrvelPlayer* p = Player(100);
    ASSERT_NE(Set(p, kKeysA), nullptr);
    ASSERT_NE(Set(p, kKeysB), nullptr);
    ASSERT_NE(Set(p, kKeysC), nullptr);
    P::Container& c = Params(p);
    c.AbsEvadeRate = 5; // left from before: the recalculation starts again
    // One call recalculates from the states held at that moment, so all three have to be set
    // before it.
    PlayerParameter::so_RecalcAbstateParam(*p);

    // The multiplying source starts at 1000, and key 1 adds its value 5 to that.
    EXPECT_EQ(c.cluster[P::AbstateMul][0], 1000 + 5) << "key 1: component 612";
    EXPECT_EQ(c.cluster[P::AbstateAdd][7], -7) << "key 73 subtracts from 568";
    // The value of key 19 is 0 in both states, so the type alone chooses the bit. The mask leaves
    // the higher bits out of the comparison.
    EXPECT_EQ(c.AbsActionBlock & 0x07, P::kActionBlockBit0 | P::kActionBlockBit1)
        << "key 19: bit value 1 on type 21, 2 on type 85";
    // 70000 - 65536 = 4464, which fits in 16 signed bits. This key is cut to its low bits, while
    // the evade rate below is clamped.
    EXPECT_EQ(c.AbsHealRate, int16_t(uint16_t(70000))) << "key 47 takes the low 16 bits";
    // 30000 + 30000 = 60000, which is above 32767, the most that the field can hold.
    EXPECT_EQ(c.AbsEvadeRate, INT16_MAX) << "two adds of 30,000 clamp";
    // KeysB and KeysC both carry key 71 with value 12. A result of 12 and not 24 shows that the
    // type 10 state was passed over.
    EXPECT_EQ(c.AbsRangeEvasion, 12) << "key 71 only on type 85";
    for (int16_t bonus : c.AbsDotBonus) EXPECT_EQ(bonus, 3);
    EXPECT_EQ(c.AbsEvadeRange, 400);
    for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(c.cluster[P::AbstateAdd][kind], 2) << "key 119, kind " << kind;

    // The DoT bonus of a type-22 state is element 3.
    c.AbsDotBonus[3] = 17;
    // Element 3 was given 17 while the others still hold 3, so the result shows which element was
    // read.
    EXPECT_EQ(smo_DotDamageAppend(*p, *Set(p, kDot)), 17);
}

TEST_F(StateEffects, DamageOverTimeKillsOnceWithWhatWasLeftAndShowsTheTick) {
    Sink watcher;
    OrvelPlayer* p = Player(50);
    // A second player 10 units away receives the ticks, so the packets are the ones that those
    // nearby see and not just the holder's own.
    Player(100, &watcher, 5010);
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);

    // Starts at a value that no tick can deal, so a result that was never written would show.
    int32_t dealt = -1;
    ops.so_mobile_DamageOverTime(*p, nullptr, 30, AbstateEffectsIndex(kDot), true, &dealt);
    EXPECT_EQ(dealt, 30);
    EXPECT_EQ(HP(p), 20u);
    ops.so_mobile_DamageOverTime(*p, nullptr, 100, abstate::kAbstateCount, true, &dealt);
    // The tick asks for 100 but only 20 HP are left. The amount dealt, the damage of the kill and
    // the damage in the packet must all be those 20.
    EXPECT_EQ(dealt, 20);
    EXPECT_EQ(combat.killed, 1);
    EXPECT_EQ(combat.lastKill, 20);
    EXPECT_EQ(HP(p), 0u);
    EXPECT_EQ(p->so_GetMode(), 3);
    // Moved away from 3 by hand, so a second kill that took effect would show by putting the mode
    // back.
    p->so_SetMode(2);
    combat.so_KilledBy(*p, nullptr, 0, 1000, 1); // a second kill changes nothing
    EXPECT_EQ(p->so_GetMode(), 2);

    std::vector<std::string> ticks = watcher.Of(9, 60);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(At<uint32_t>(ticks[0], 4), 20u); // HP after
    // The damage is a 16-bit field at offset 8, between the 32-bit HP at offset 4 and the state
    // index at offset 10.
    EXPECT_EQ(At<uint16_t>(ticks[0], 8), 30);  // damage
    EXPECT_EQ(At<uint16_t>(ticks[0], 10), AbstateEffectsIndex(kDot));
    EXPECT_EQ(At<uint32_t>(ticks[1], 4), 0u);
    EXPECT_EQ(At<uint16_t>(ticks[1], 8), 20);
    EXPECT_EQ(At<uint16_t>(ticks[1], 10), 0xFFFF) << "index 792 is shown as none";
    EXPECT_NE(At<uint16_t>(ticks[0], 12), At<uint16_t>(ticks[1], 12)) << "each tick its own sequence";
}

TEST_F(StateEffects, DamageOverTimeOnFiftyHPFromAHundredKillsWithFifty) {
    OrvelPlayer* p = Player(50);
    int32_t dealt = -1;
    abstate::ObjectOps::Of(*p).so_mobile_DamageOverTime(*p, nullptr, 100, AbstateEffectsIndex(kDot), false, &dealt);
    EXPECT_EQ(dealt, 50);
    EXPECT_EQ(combat.killed, 1);
    EXPECT_EQ(combat.lastKill, 50);
    // A tick that kills goes straight to the death form and does not pass through so_DamagedBy as
    // well.
    EXPECT_EQ(combat.damaged, 0);
}

TEST_F(StateEffects, DamageOverTimeSparesTheImmuneAndIsEvadedAtItsRate) {
    Sink watcher;
    OrvelPlayer* immune = Player(50);
    OrvelPlayer* evader = Player(50, nullptr, 5020);
    Player(100, &watcher, 5010);
    // The state with index 326 stops the tick before any damage and before any packet.
    ASSERT_NE(Set(immune, kImmune, 60000), nullptr);
    Params(evader).AbsEvadeRate = 1000; // every roll is below it

    for (OrvelPlayer* p : {immune, evader})
        abstate::ObjectOps::Of(*p).so_mobile_DamageOverTime(*p, nullptr, 10, AbstateEffectsIndex(kDot), true, nullptr);
    EXPECT_EQ(HP(immune), 50u);
    EXPECT_EQ(HP(evader), 50u);
    EXPECT_EQ(combat.damaged + combat.killed, 0);
    std::vector<std::string> ticks = watcher.Of(9, 60);
    // Both players were ticked, but only the evader's tick is sent, so a single packet tells the
    // two outcomes apart.
    ASSERT_EQ(ticks.size(), 1u) << "only the evaded tick is shown";
    EXPECT_EQ(At<uint32_t>(ticks[0], 4), 50u);
    EXPECT_EQ(At<uint16_t>(ticks[0], 8), 0);
    // The byte at offset 14 marks the evasion. Damage 0 and an unchanged HP of 50 go with it.
    EXPECT_EQ(At<uint8_t>(ticks[0], 14), 1);

    // An attacker near enough cannot be evaded when an evasion range is set.
    OrvelPlayer* near = Player(100, nullptr, 5030);
    // The attacker stands at 5030 and the evader at 5020, so the distance of 10 is within 100. The
    // evade rate of 1000 no longer helps and the tick lands: 50 - 10 = 40.
    Params(evader).AbsEvadeRange = 100;
    abstate::ObjectOps::Of(*evader).so_mobile_DamageOverTime(*evader, near, 10, AbstateEffectsIndex(kDot), false, nullptr);
    EXPECT_EQ(HP(evader), 40u);
}

TEST_F(StateEffects, TheFilterRunsRatesThenShieldsThenTheMinimumHP) {
    OrvelPlayer* p = Player(50);
    FilterActor a, b;
    // The order matters: the walk meets the first state's actor before the second's, and the
    // shield checks below depend on that.
    for (uint16_t id : {kFilter1, kFilter2}) ASSERT_NE(Set(p, id), nullptr);
    Bind(kFilter1, &a);
    Bind(kFilter2, &b);
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);

    // The last argument of the filter selects the rate. A hit uses the first divisor, 40 / 2 = 20,
    // and a tick over time the second, 40 / 4 = 10.
    a.downDivisor = 2, a.dotDivisor = 4;
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 40, false), 20);
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 40, true), 10);
    a.downDivisor = a.dotDivisor = 1;

    a.shield = 15, b.shield = 100;
    // The filter calls above already ran this actor's shield step, so the count starts again here.
    b.shieldCalls = 0;
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 10, false), 0);
    EXPECT_EQ(b.shieldCalls, 0) << "the walk stops once the damage is gone";
    // The first call took 10 of the first shield's 15. This one takes its last 5 and the other 5
    // from the second shield, which goes from 100 to 95.
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 10, false), 0);
    EXPECT_EQ(a.shield, 0u);
    EXPECT_EQ(b.shield, 95u);
    // Emptied so that the limits by HP and by minimum HP are seen without any absorption.
    a.shield = b.shield = 0;

    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 100, false), 50) << "never more than the HP";
    b.minHP = 10;
    // With 50 HP and a minimum of 10, at most 50 - 10 = 40 may pass. The 5 on the next line is
    // below that limit and is left as it is.
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 100, false), 40);
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 5, true), 5);
    // Negative damage becomes 0, so the filter can never turn a hit into healing.
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, -5, false), 0);

    // Minimum HP 1 on 1 HP: every hit is 0.
    b.minHP = 1;
    // The room left is 1 - 1 = 0, so the size of the hit no longer matters, for hits and ticks
    // alike.
    p->so_FeatureState<PlayerState>(ObjectFeature::Player)->base.hp = 1;
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 1000, false), 0);
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*p, 1000, true), 0);
}

TEST_F(StateEffects, ACureEndsStatesOfItsTypeUpToItsLevel) {
    OrvelPlayer* p = Player(50);
    AbstateElementInObject* level3 = Set(p, kCure3, 60000);
    AbstateElementInObject* level4 = Set(p, kCure4, 60000);
    AbstateElementInObject* other = Set(p, kCureOther, 60000);
    ASSERT_NE(level3, nullptr);
    ASSERT_NE(level4, nullptr);
    ASSERT_NE(other, nullptr);
    // The time moves on so that a state ended now, at 1200, differs both from its start at 1000
    // and from its planned end at 1600.
    s_now = 1200;
    // Type 40 and level 3: the level 3 state ends, the level 4 state of the same type is out of
    // reach, and the type 41 state is left alone whatever its level.
    abstate::ObjectOps::Of(*p).smo_CureCurse(*p, 40, 3);
    EXPECT_EQ(level3->endTick, 1200u);
    // A tick is 100 ms, so keeping a state for 60000 ms means 600 ticks.
    EXPECT_EQ(level4->endTick, 1000u + 600u);
    EXPECT_EQ(other->endTick, 1000u + 600u) << "level 0 but another type";
}

TEST_F(StateEffects, AKeepTimeAddMovesTheEndAndTellsTheHolderItsNewRestTime) {
    Sink own;
    OrvelPlayer* p = Player(50, &own);
    // 10000 ms are 100 ticks, so both states end at 1100 before anything is added.
    AbstateElementInObject* keep = Set(p, kKeep, 10000);
    AbstateElementInObject* other = Set(p, kKeepOther, 10000);
    ASSERT_TRUE(keep && other);
    s_now = 1030; // 70 ticks left
    // Setting the states may already have sent packets to the holder, and those must not be
    // counted below.
    own.packets.clear();
    // Here 50 is the sub-state type, which only the first state has, and 5000 is the time in ms.
    // That adds 5000 / 100 = 50 ticks to its end.
    abstate::ObjectOps::Of(*p).so_smo_AbStateKeepTimeAdd(*p, 50, 5000);
    EXPECT_EQ(keep->endTick, 1100u + 50u);
    EXPECT_EQ(other->endTick, 1100u);
    std::vector<std::string> informs = own.Of(9, 42);
    ASSERT_EQ(informs.size(), 1u);
    EXPECT_EQ(At<uint32_t>(informs[0], 2), AbstateEffectsIndex(kKeep));
    // The packet carries the new rest time in ms, counted from now: 70 ticks left are 7000 ms, and
    // the added 5000 make 12000.
    EXPECT_EQ(At<uint32_t>(informs[0], 6), 7000u + 5000u);

    // Near the top the end saturates rather than wraps.
    keep->endTick = 0xFFFFFFF0u;
    // Even converted to ticks the addition is far more than the 15 that still fit below the
    // largest value. A wrapped end would lie in the past and end the state at once.
    abstate::ObjectOps::Of(*p).so_smo_AbStateKeepTimeAdd(*p, 50, 0xFFFFFFFFu);
    EXPECT_EQ(keep->endTick, 0xFFFFFFFFu);
}

TEST_F(StateEffects, TheSkillPreCheckAsksWhetherAnyOfItsStatesCanBeSet) {
    OrvelPlayer* p = Player(50);
    abstate::SkillAbstateCheck skill;
    // The check applies to skills with a single target, so the cases up to the last one need 1
    // here.
    skill.targetCount = 1;
    skill.engagement = 2;
    EXPECT_TRUE(sp_AbstateCheck(skill, *p)) << "no state to set";
    // Only the third place is filled, so the check has to look past the empty ones before it.
    skill.index[2] = AbstateEffectsIndex(kAbstateEffectsKind4);
    skill.stateArg1[2] = 1;
    EXPECT_TRUE(sp_AbstateCheck(skill, *p));
    // The row with strength 999 serves slots 0 to 39 only, so 40 has nothing to set and the skill
    // is refused.
    skill.stateArg1[2] = 40; // no strength slot serves 40
    EXPECT_FALSE(sp_AbstateCheck(skill, *p));
    // The strength is still 40, so the answer changes through the target count alone.
    skill.targetCount = 2;
    EXPECT_TRUE(sp_AbstateCheck(skill, *p)) << "area skills are not checked";
}

} // namespace
