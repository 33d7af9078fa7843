// The normal attack under the fixed clock: a player's swing timeline, its
// delayed hits, the hit itself and the attack stop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "combat/AttackStopService.h"
#include "combat/CombatObjectState.h"
#include "combat/NormalAttack.h"
#include "combat/NormalAttackPackets.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataIndex.h"
#include "combat/skill/SkillBlast.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "player/CharClass.h"
#include "player/CharClassManager.h"
#include "player/MobileClass.h"
#include "world/ObjectMode.h"
#include "tests/combat/TargetScene.h"
#include "world/OrvelPet.h"
#include "world/PlayerRoutinePass.h"

namespace {

using namespace target_test;
namespace na = normal_attack;

// Combat's real operations, counting what reaches the target's points.
struct RealCombat : combat::MobileObjectOps {
    std::map<const OrvelObject*, int> damaged, killed;
    // Counts first and then runs the real operation, so HP and death behave as in the game. A
    // killing hit arrives at so_KilledBy and not here, as the kill test shows.
    void so_DamagedBy(OrvelObject& self, OrvelObject* attacker, int32_t damage, int32_t aggroRate,
                      int counted) override {
        ++damaged[&self];
        MobileObjectOps::so_DamagedBy(self, attacker, damage, aggroRate, counted);
    }
    void so_KilledBy(OrvelObject& self, OrvelObject* killer, int32_t damage, int32_t aggroRate, int drop) override {
        ++killed[&self];
        MobileObjectOps::so_KilledBy(self, killer, damage, aggroRate, drop);
    }
};

// The weapon in slot 12, and the costume weapon's and shield's charges
// (0xFFFFFFFF: not worn).
struct Weapon : item::ObjectOps {
    // 0xFFFF stands for an empty slot, so a test that does not call Rates fights without a weapon
    // item.
    uint16_t id = 0xFFFF;
    // Indexed by the shield flag of the calls below: 0 is the weapon, 1 the shield. The same order
    // holds for decreases.
    uint32_t charge[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    int decreases[2] = {};
    int reports = 0;
    uint16_t so_EquipItemID(const OrvelObject&, int slot) override { return slot == 12 ? id : 0xFFFF; }
    uint32_t sp_CostumeCharge(const OrvelObject&, bool shield) override { return charge[shield]; }
    bool sp_HasCostume(const OrvelObject&, bool shield) override { return charge[shield] != 0xFFFFFFFFu; }
    void smo_ply_CostumChargeDecrease(OrvelObject&, bool shield, bool) override {
        ++decreases[shield];
        // A charge of 0 stays 0. One less would wrap to 0xFFFFFFFF, which means not worn, and a
        // spent costume would look like a missing one. The call is counted either way.
        if (charge[shield] != 0) --charge[shield];
    }
    void sp_CostumChargeReport(OrvelObject&) override { ++reports; }
};

// What a monster's swing does to its aggro list.
struct Aggro : mob::ObjectOps {
    std::vector<std::pair<const OrvelObject*, int32_t>> decreased;
    // Only records, so the aggro list itself is left alone and each case sees just its own call.
    void so_mob_DecreaseAggro(OrvelObject&, OrvelObject* object, int32_t perMille) override {
        decreased.push_back({object, perMille});
    }
};

// One thing the attacker was told, at a tick counted from the start of the attack. Whole runs are
// compared as lists, so order, time and damage are checked together, and an extra event fails as
// well.
struct Event {
    uint32_t tick;
    std::string what;
    bool operator==(const Event&) const = default;
};
// Lets a failed comparison print its events in readable form.
std::ostream& operator<<(std::ostream& o, const Event& e) { return o << "{" << e.tick << ", " << e.what << "}"; }

class NormalAttack : public TargetScene {
protected:
    void SetUp() override {
        TargetScene::SetUp();
        for (uint8_t k : combat::kMobileKinds) ObjectOpsTable<combat::ObjectOps>::Install(k, &real);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &weapon);
        // The factor is a global that one test sets to -1. It is kept here and put back in
        // TearDown so that later tests roll as before.
        savedFactor = MobDamageFactor;
        a = Enter(500);
        ASSERT_NE(a, nullptr);
        Fighter(*a, 2000);
        m = Monster(600);
        ASSERT_NE(m, nullptr);
        MonsterData(*m, 0);
        ASSERT_EQ(m->sm_BodyRadius(), 0u) << "the ranges below count from the centre";
        // With 1000 HP and the fighter's fixed damage of 1, the number of hits can be read
        // straight from the HP: 997 means three.
        m->sm_SetMaxHPOverride(1000);
        m->so_SetHP(1000);
        // Drops the packets of entering and setting up, so a test finds only what it caused
        // itself.
        Drain();
    }
    void TearDown() override {
        MobDamageFactor = savedFactor;
        // The item operations point at a member of this fixture, so they are taken out before the
        // fixture is destroyed.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        TargetScene::TearDown();
    }

    // In battle mode with the swing time and a fixed damage of 1.
    void Fighter(OrvelPlayer& p, uint16_t swingMs, int32_t fixed = 1) {
        p.so_SetMode(kModeFight);
        PlayerState& s = *PlayerState::Of(p);
        s.weaponSpeed = swingMs;
        s.weaponReach = 120;
        // This value scales the weapon speed in thousandths. 1000 leaves the swing time as given,
        // while the full-queue test sets 5 and turns 2000 ms into 10 ms.
        s.parameters.container.cluster[12].v[34] = 1000;
        na::smo_SetFixedDamage(p, fixed);
    }
    void Class(OrvelPlayer& p, uint8_t id) {
        PlayerState::Of(p)->parameters.charClass = &g_CharClassManager.ccm_GetClass(id);
        // Called after the class pointer is replaced, so that the rhythm is set with the new class
        // in place.
        combat::ObjectOps::Of(p).smo_SetAttackRhythm(p);
    }
    // The sample crossbow with these three hit-timing rates.
    void Rates(uint16_t r0, uint16_t r1, uint16_t r2) {
        // The rates belong to loaded item data, so the sample data is changed, written out and
        // loaded again. A rate is in thousandths of the swing time: 300 of 2000 ms puts a hit 600
        // ms into the swing.
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        for (WeaponAttrib& row : w.weaponAttrib) {
            if (DataBoxField::U32(&row, WeaponAttribField::kKey) != 10) continue;
            const uint16_t r[3] = {r0, r1, r2};
            for (int v = 0; v < 3; ++v) worldgen::SetU16(row, WeaponAttribField::kValues + 2 * v, r[v]);
        }
        // The counter gives each load its own folder, as one test may call this several times.
        const std::filesystem::path root = dir.path() / ("Items" + std::to_string(++loads));
        std::filesystem::create_directories(root);
        ASSERT_TRUE(w.Write(root));
        // The loader returns null on success. A failed assertion leaves only this helper, before
        // weapon.id is set, and the calling test goes on.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad((root.string() + "/").c_str()), nullptr);
        weapon.id = g_ItemDataBox.idb_IndexFromName("HuntingCrossbow");
    }

    void Start(OrvelPlayer& p) { na::sp_NC_BAT_BASHSTART_CMD(p); }
    // 9/1 at the object; the attack stop it makes is told and forgotten.
    void Aim(OrvelPlayer& p, OrvelObject& o) {
        Target(p, o);
        // Without this flush the stop notice made by targeting would still wait and would appear
        // as a stop at the start of the next run.
        combat::ObjectOps::Of(p).sp_FlushAttackStopNotice(p);
        Drain();
    }
    void StopCmd(OrvelPlayer& p) { na::sp_NC_BAT_BASHSTOP_CMD(p); }
    // One player routine as the world runs it: scheduler, delayed hits, stop notice.
    void Routine(OrvelPlayer& p) {
        // Opens a new pass. Costume charges are spent once per pass, so leaving this out would
        // make hits of later ticks count as hits of the same pass.
        routine_pass::Raise();
        player::ObjectOps& ops = player::ObjectOps::Of(p);
        // Delayed hits are worked off only when the scheduler reports false. The stop notice is
        // flushed in both cases and therefore comes after any swing or hit of the same call.
        if (!ops.sp_TimeScheduler(p)) combat::ObjectOps::Of(p).nadt_Routine(p);
        combat::ObjectOps::Of(p).sp_FlushAttackStopNotice(p);
    }
    // Runs a's routine tick by tick from now for n ticks and records what a was sent.
    std::vector<Event> Run(uint32_t n, uint32_t from) {
        std::vector<Event> out;
        // Each round works at the current tick and moves the clock afterwards, so an event carries
        // the tick it was sent at. A second call goes on where the first ended; from only sets the
        // zero point of the recorded ticks.
        for (uint32_t i = 0; i < n; ++i) {
            Routine(*a);
            for (const std::string& f : Sent(*a)) {
                const uint16_t w = Word(f);
                // The swing number is byte 9 of the frame. The cast to uint8_t keeps it from
                // printing as negative where char is signed.
                if (w == Command(9, 71)) out.push_back({g_Tick - from, "swing " + std::to_string(uint8_t(f[9]))});
                if (w == Command(9, 72)) out.push_back({g_Tick - from, "hit " + std::to_string(Hit(f).damage)});
                if (w == Command(9, 61)) out.push_back({g_Tick - from, "stop"});
            }
            ++g_Tick;
        }
        return out;
    }
    static layout::NC_BAT_SWING_DAMAGE_CMD Hit(const std::string& f) {
        layout::NC_BAT_SWING_DAMAGE_CMD h{};
        // Copies no more than the frame holds. A short frame leaves the remaining fields zero
        // instead of reading past its end.
        std::memcpy(&h, f.data(), std::min(f.size(), sizeof h));
        return h;
    }
    static int Count(const std::vector<std::string>& frames, uint16_t word) {
        int n = 0;
        for (const std::string& f : frames) n += Word(f) == word;
        return n;
    }
    // Refers to the live swing state, not a copy, so tests can set flags or the combo index as
    // well as read them.
    na::PlayerSwing& Swing(OrvelPlayer& p) { return *na::PlayerSwingOf(p); }
    TimeScheduler& Scheduler(OrvelPlayer& p) { return PlayerState::Of(p)->scheduler; }

    RealCombat real;
    Weapon weapon;
    double savedFactor = 1.0;
    OrvelPlayer* a = nullptr;
    OrvelMob* m = nullptr;
};

TEST_F(NormalAttack, TheTimelineOfSwingsAndHits) {
    Aim(*a, *m);
    Start(*a);
    const uint32_t t0 = g_Tick;
    // Swing time 2000 ms: the first swing now with its hit at 1000 - 150 ms,
    // the second 2000 - 150 ms after it, later ones 2000 ms apart.
    const std::vector<Event> want = {{0, "swing 1"},  {8, "hit 1"},  {18, "swing 2"},
                                     {28, "hit 1"},   {38, "swing 3"}, {48, "hit 1"}};
    // Times fall to the tick below: 850 ms is tick 8 and 1850 ms is tick 18. The 150 ms are taken
    // off once at the start, so the second hit comes 1000 ms after its swing at 2850 ms, and from
    // there everything repeats every 20 ticks.
    EXPECT_EQ(Run(50, t0), want);
    EXPECT_EQ(m->so_GetHP(), 997);
}

TEST_F(NormalAttack, WeaponHitTimingRates) {
    struct Case {
        const char* what;
        uint16_t r[3];
        std::vector<Event> events;
        std::vector<uint16_t> combo; // the combo index after each hit
    } const cases[] = {
        {"a first rate of 0 stops every swing", {0, 500, 500}, {{0, "stop"}}, {}},
        {"two rates give two hits at 30 % and 60 %",
         {300, 600, 0},
         {{0, "swing 1"}, {4, "hit 1"}, {10, "hit 1"}, {18, "swing 2"}, {24, "hit 1"}, {30, "hit 1"}},
         {2, 1, 2, 1}},
    };
    // For the second case, 30 % and 60 % of 2000 ms are 600 and 1200 ms. Less the 150 ms they give
    // ticks 4 and 10, and after the second swing at 1850 ms they give 2450 and 3050 ms, ticks 24
    // and 30. The third rate of 0 adds no hit.
    for (const Case& c : cases) {
        Rates(c.r[0], c.r[1], c.r[2]);
        Aim(*a, *m);
        Drain();
        Start(*a);
        const uint32_t t0 = g_Tick;
        std::vector<Event> seen;
        std::vector<uint16_t> combo;
        for (uint32_t i = 0; i < 35; ++i)
            for (const Event& e : Run(1, t0)) {
                seen.push_back(e);
                if (e.what.rfind("hit", 0) == 0) combo.push_back(Swing(*a).comboHitIndex);
            }
        EXPECT_EQ(seen, c.events) << c.what;
        EXPECT_EQ(combo, c.combo) << c.what;
        // Ends the attack before the next case: the first routine sends the stop notice, and the
        // 100 ticks let everything still scheduled or queued fall due. The drain then removes what
        // all this sent.
        StopCmd(*a);
        Routine(*a);
        g_Tick += 100;
        Routine(*a);
        Drain();
    }
}

TEST_F(NormalAttack, TheSplitHitLineDealsThreeTenthsThenFourTenths) {
    Class(*a, 21);
    Fighter(*a, 2000, 100);
    Rates(200, 400, 600);
    Aim(*a, *m);
    Start(*a);
    std::vector<uint16_t> damages;
    // Forty ticks hold two full swings. The third starts at tick 38 and its first hit would come
    // only at 42.
    for (int i = 0; i < 40; ++i) {
        Routine(*a);
        for (const std::string& f : Sent(*a))
            if (Word(f) == Command(9, 72)) damages.push_back(Hit(f).damage);
        ++g_Tick;
    }
    // A fixed damage of 100 is split per swing: three tenths, three tenths and four tenths give
    // 30, 30 and 40, which add up to the full 100.
    EXPECT_EQ(damages, (std::vector<uint16_t>{30, 30, 40, 30, 30, 40}));
}

TEST_F(NormalAttack, AnArrowInTheAirLandsAfterAStop) {
    Class(*a, 11);
    PlayerState::Of(*a)->weaponReach = 600;
    *m->so_GetLocation() = LocationRecord{900, 500};
    // 400 units fly 500 ms: the hit leaves at 850 ms and lands at 1350 ms.
    struct Case {
        uint32_t stopAfter;
        int kept;
    } const cases[] = {{5, 0}, {9, 1}};
    for (const Case& c : cases) {
        Aim(*a, *m);
        Start(*a);
        Routine(*a);
        // The first routine has swung and queued its hit, which waits here both before it leaves
        // and while it flies.
        ASSERT_EQ(Swing(*a).queue.Size(), 1);
        // Five ticks are 500 ms, before the hit leaves at 850 ms, so the stop removes it. Nine
        // ticks are 900 ms, when the arrow is already flying, so it is kept.
        g_Tick += c.stopAfter;
        StopCmd(*a);
        EXPECT_EQ(Swing(*a).queue.Size(), c.kept) << c.stopAfter;
        // Twenty more ticks pass the landing time of 1350 ms in either case, so a kept arrow is
        // worked off before the next case looks at the queue size.
        g_Tick += 20;
        Routine(*a);
        Drain();
    }
}

TEST_F(NormalAttack, ATargetLeavingTheReachStopsTheAttack) {
    struct Case {
        const char* what;
        int32_t reach, startAt, moveTo;
        bool hit;
    } const cases[] = {
        {"still within 1.2 of reach and within 1.25 of the weapon", 120, 100, 115, true},
        {"past 1.2 of reach when the hit leaves", 120, 100, 130, false},
        {"within 1.2 of reach but past 1.25 of the weapon", 80, 90, 110, false},
    };
    // The weapon limit is 1.25 times weaponReach. For 120 that is 150, so the distance of 130
    // passes it and is refused by the other limit; for 80 it is 100, and 110 lies beyond it.
    for (const Case& c : cases) {
        PlayerState::Of(*a)->weaponReach = c.reach;
        *m->so_GetLocation() = LocationRecord{500 + c.startAt, 500};
        Aim(*a, *m);
        Drain();
        Start(*a);
        const uint32_t t0 = g_Tick;
        // The swing starts while the target is still at its first place. Only afterwards is the
        // target moved, so what is tested is the check made when the hit leaves.
        Run(1, t0);
        *m->so_GetLocation() = LocationRecord{500 + c.moveTo, 500};
        // Covers ticks 1 to 10, with the hit due at tick 8. A refused hit must leave a single stop
        // at that very tick and nothing after it.
        const std::vector<Event> seen = Run(10, t0);
        const bool hit = !seen.empty() && seen[0].what == "hit 1";
        EXPECT_EQ(hit, c.hit) << c.what;
        if (!c.hit) { EXPECT_EQ(seen, (std::vector<Event>{{8, "stop"}})) << c.what; }
        StopCmd(*a);
        g_Tick += 50;
        Routine(*a);
        Drain();
    }
}

TEST_F(NormalAttack, MissesAddedDamageAndFixedDamage) {
    struct Case {
        const char* what;
        int32_t fixed, added;
        int32_t damage;
        bool missed;
    } const cases[] = {
        {"a miss", -1, 0, 0, true},
        {"a miss with added damage shows no miss and deals the added damage", -1, 1, 1, false},
        {"fixed damage never misses", 7, 0, 7, false},
    };
    // TearDown puts the saved factor back, so this setting does not outlive the test.
    MobDamageFactor = -1; // every roll misses
    // A fixed damage of -1 leaves the outcome to the roll, which misses here; 7 skips the roll.
    // The added damage comes from the attacker's parameters and is dealt even when the roll fails.
    for (const Case& c : cases) {
        na::smo_SetFixedDamage(*a, c.fixed);
        PlayerState::Of(*a)->parameters.container.cluster[15].v[15] = c.added;
        m->so_SetHP(1000);
        Drain();
        // The return value tells whether the hit killed, so it is false for a miss and for a hit
        // the target survives.
        EXPECT_FALSE(combat::ObjectOps::Of(*a).smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0));
        EXPECT_EQ(m->so_GetHP(), 1000 - c.damage) << c.what;
        const std::vector<std::string> sent = Sent(*a);
        // A miss sends the damage packet too. Only the flag and the damage of 0 tell it apart from
        // a hit.
        ASSERT_EQ(Count(sent, Command(9, 72)), 1) << c.what;
        for (const std::string& f : sent)
            if (Word(f) == Command(9, 72)) {
                EXPECT_EQ((Hit(f).flags & layout::NC_BAT_SWING_DAMAGE_CMD::kMissed) != 0, c.missed) << c.what;
                EXPECT_EQ(Hit(f).damage, c.damage) << c.what;
            }
    }
}

TEST_F(NormalAttack, ABurstOfStartsGainsNoSwing) {
    Aim(*a, *m);
    Start(*a);
    Routine(*a);
    // The clock moves on by one before the burst. If a start scheduled the swing anew, it would
    // count from this later tick and the fire tick below would differ.
    ++g_Tick;
    const uint32_t fire = Scheduler(*a).ts_FireTick();
    ASSERT_EQ(Scheduler(*a).ts_Kind(), TimeScheduler::Swing);
    for (int i = 0; i < 10; ++i) Start(*a);
    // This routine runs long before the next swing is due, so the count of 1 is the swing made
    // before the burst.
    Routine(*a);
    EXPECT_EQ(Count(Sent(*a), Command(9, 71)), 1) << "only the first swing";
    EXPECT_EQ(Scheduler(*a).ts_FireTick(), fire);
    EXPECT_EQ(Scheduler(*a).ts_Kind(), TimeScheduler::Swing);
    EXPECT_EQ(na::SwingOf(*a).swingNumber, 0);
}

TEST_F(NormalAttack, AStartNeedsAMonsterOfAnotherSide) {
    OrvelObjectClass::OrvelPet* pet = zone.Take<OrvelObjectClass::OrvelPet>(ObjectKind::Pet);
    ASSERT_NE(pet, nullptr);
    pet->so_SetMode(2);
    MapZone::Place(pet, zone.Find("Field"), 550, 500);
    taken.push_back(pet);
    struct Case {
        const char* what;
        OrvelObject* target;
        int32_t sideType;  // the monster's side code
        bool started;
    };
    const Case cases[] = {
        {"a monster of the players' side", m, 1, false},
        {"a pet", pet, -1, false},
        {"a monster of another side", m, 0, true},
    };
    // No routine runs in this loop: whether an attack started is read from the scheduler alone.
    // The stop at the top clears the case before, so an earlier swing cannot pass for a new one.
    for (const Case& c : cases) {
        StopCmd(*a);
        m->sm_SetSideTypeOverride(c.sideType);
        Aim(*a, *c.target);
        Start(*a);
        EXPECT_EQ(Scheduler(*a).ts_IsSwing(), c.started) << c.what;
    }
}

TEST_F(NormalAttack, PetsAreNeverHitAndTheNoHitPacketFlagHidesTheHit) {
    OrvelObjectClass::OrvelPet* pet = zone.Take<OrvelObjectClass::OrvelPet>(ObjectKind::Pet);
    if (pet != nullptr) {
        pet->so_SetMode(2);
        MapZone::Place(pet, zone.Find("Field"), 550, 500);
        taken.push_back(pet);
        // A hit on a pet must leave no trace at all: it returns false, takes no HP and sends no
        // packet.
        const int32_t hp = pet->so_GetHP();
        EXPECT_FALSE(combat::ObjectOps::Of(*a).smo_SwingDamage(*a, pet, na::kNoAbstate, 0, 0, 0));
        EXPECT_EQ(pet->so_GetHP(), hp);
        EXPECT_EQ(Count(Sent(*a), Command(9, 72)), 0);
    }
    // The attacker gets its hit as 9/72 and a bystander as 9/73. A second player is needed to see
    // that the flag silences both.
    OrvelPlayer* watcher = Enter(650);
    ASSERT_NE(watcher, nullptr);
    m->smo_SetStateBit7(true);
    Drain();
    combat::ObjectOps::Of(*a).smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0);
    // The flag hides the packets but not the damage, so the HP drops by 1 all the same.
    EXPECT_EQ(m->so_GetHP(), 999);
    EXPECT_EQ(Count(Sent(*a), Command(9, 72)), 0);
    EXPECT_EQ(Count(Sent(*watcher), Command(9, 73)), 0);
    m->smo_SetStateBit7(false);
    combat::ObjectOps::Of(*a).smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0);
    EXPECT_EQ(Count(Sent(*a), Command(9, 72)), 1);
    EXPECT_EQ(Count(Sent(*watcher), Command(9, 73)), 1);
}

TEST_F(NormalAttack, AQueuedHitFindsItsTargetAgain) {
    OrvelPlayer* b = Enter(550);
    ASSERT_NE(b, nullptr);
    // A queued hit outlives the moment it was aimed, so the target must be checked again when it
    // lands. The cases change the target between queueing and landing.
    struct Case {
        const char* what;
        bool onPlayer;
        int change; // 0 none, 1 the slot holds another character, 2 dead
        bool lands;
    } const cases[] = {
        {"the same monster", false, 0, true},
        {"the slot now holds another character", true, 1, false},
        {"a target dead meanwhile", false, 2, false},
    };
    for (const Case& c : cases) {
        m->so_SetHP(1000);
        Aim(*a, *m);
        // The hit is queued by hand without a start command, so the attacking flag is set by hand
        // too.
        Swing(*a).attackFlags |= na::PlayerSwing::kAttacking;
        OrvelObject& target = c.onPlayer ? static_cast<OrvelObject&>(*b) : *m;
        ASSERT_TRUE(Swing(*a).queue.nadt_PushBack(0, 0, target, 1));
        const int32_t hp = target.so_GetHP();
        // Another registration number on the same object imitates a slot reused by a different
        // character. It is not set back, as no later case aims at this player.
        if (c.change == 1) PlayerState::Of(*b)->nCharRegNo += 1000;
        if (c.change == 2) m->so_SetHP(0);
        Drain();
        combat::ObjectOps::Of(*a).nadt_Routine(*a);
        // The entry leaves the queue whether or not it lands, so a hit that lost its target is
        // dropped and not tried again.
        EXPECT_EQ(Swing(*a).queue.Size(), 0) << c.what;
        EXPECT_EQ(Count(Sent(*a), Command(9, 72)), c.lands ? 1 : 0) << c.what;
        if (c.lands) { EXPECT_EQ(target.so_GetHP(), hp - 1) << c.what; }
        if (!c.lands && c.change == 1) { EXPECT_EQ(target.so_GetHP(), hp) << c.what; }
    }
}

TEST_F(NormalAttack, AFullQueueRefusesTheSwingAndLogsOnce) {
    // A swing time near 0 queues three hits a routine while one leaves.
    Rates(300, 600, 900);
    PlayerState::Of(*a)->weaponSpeed = 2000;
    // 2000 ms times 5 thousandths is 10 ms, far less than a tick of 100 ms. The loop does not move
    // the clock, yet the queue still has to fill.
    PlayerState::Of(*a)->parameters.container.cluster[12].v[34] = 5; // 10 ms
    Aim(*a, *m);
    Start(*a);
    int swings = 0;
    for (int i = 0; i < 12; ++i) {
        Routine(*a);
        swings += Count(Sent(*a), Command(9, 71));
        EXPECT_LE(Swing(*a).queue.Size(), na::NormalAttackDamageDelay::kCapacity);
    }
    // Fewer swings than routines shows that some were refused, and more than none shows that the
    // attack did run.
    EXPECT_LT(swings, 12);
    EXPECT_GT(swings, 0);
    EXPECT_TRUE(Swing(*a).fullLogged);
}

TEST_F(NormalAttack, DamageGoesThroughTheTargetAndAKillHappensOnce) {
    // 600 of 1000 HP: the first hit leaves 400 and the second kills. The return value is true for
    // the killing hit alone, and that hit reaches so_KilledBy without being counted in damaged.
    na::smo_SetFixedDamage(*a, 600);
    combat::ObjectOps& ops = combat::ObjectOps::Of(*a);
    EXPECT_FALSE(ops.smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0));
    EXPECT_EQ(real.damaged[m], 1);
    EXPECT_TRUE(ops.smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0));
    EXPECT_EQ(real.killed[m], 1);
    // A dead target is not hit again.
    EXPECT_FALSE(ops.smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0));
    EXPECT_EQ(real.killed[m], 1);
    EXPECT_EQ(real.damaged[m], 1);
}

TEST_F(NormalAttack, AMonsterSwingsWithItsAttackRow) {
    combat::ObjectOps& ops = combat::ObjectOps::Of(*m);
    // Without an attack row a monster falls back to the constant swing time; with one it takes the
    // row's delay.
    EXPECT_EQ(ops.smo_SwingTime(*m), na::kNoRowSwingMs);
    combat::AttackRow row;
    row.delayMs = 1500;
    row.outOfMelee = true;
    ops.sm_SetAttackRow(*m, &row);
    EXPECT_EQ(ops.smo_SwingTime(*m), 1500);
    EXPECT_TRUE(m->so_IsRangedOnly());
    EXPECT_FALSE(smo_GetCharClass(*a).cc_CanSwingAt(*m)) << "only archers swing at an out-of-melee target";
    na::smo_SetFixedDamage(*m, 5);
    Drain();
    ops.smo_SwingStart(*m, *a);
    EXPECT_FALSE(ops.smo_SwingDamage(*m, a, na::kNoAbstate, 0, 0, 0));
    // The player starts with 900 HP here, so a fixed damage of 5 leaves 895.
    EXPECT_EQ(a->so_GetHP(), 895);
    const std::vector<std::string> sent = Sent(*a);
    EXPECT_EQ(Count(sent, Command(9, 71)), 1);
    EXPECT_EQ(Count(sent, Command(9, 72)), 1);
    ops.smo_BashStop(*m, false);
    EXPECT_EQ(Count(Sent(*a), Command(9, 61)), 1) << "a monster's stop is told at once";
    // Taking the row out also takes back the ranged-only state, which came from the row's
    // outOfMelee.
    ops.sm_SetAttackRow(*m, nullptr);
    EXPECT_FALSE(m->so_IsRangedOnly());
}

// An observer that records what it is offered, takes part of a hit's
// damage (event 5) and leaves when told.
struct Watcher : na::Observer {
    Watcher(int32_t key, std::vector<int32_t>* log, uint32_t answer, int32_t take = 0)
        : key(key), log(log), answer(answer), take(take) {}
    int32_t Key() const override { return key; }
    uint32_t Offer(OrvelObject& player, int32_t code, int32_t, int32_t) override {
        // Key and event share one number, so 205 means that observer 2 was offered event 5. The
        // log thereby shows the order of observers and of events at once.
        log->push_back(key * 100 + code);
        // Event 5 comes before the damage is applied, so lowering the pending amount here lowers
        // what the player loses.
        if (code == 5) na::sp_PendingDamage(static_cast<OrvelPlayer&>(player)) -= take;
        return answer;
    }
    int32_t key;
    std::vector<int32_t>* log;
    uint32_t answer;
    int32_t take;
};

TEST_F(NormalAttack, ObserversAreOfferedInOrderAndLeaveWhenTheyAnswerSo) {
    std::vector<int32_t> log;
    na::registerObsersver(*a, std::make_unique<Watcher>(1, &log, 0, 3));
    na::registerObsersver(*a, std::make_unique<Watcher>(2, &log, 2));
    na::registerObsersver(*a, std::make_unique<Watcher>(3, &log, 1));
    // A monster's hit of 10 on the player: event 5, the first observer takes 3.
    na::smo_SetFixedDamage(*m, 10);
    combat::ObjectOps::Of(*m).smo_SwingDamage(*m, a, na::kNoAbstate, 0, 0, 0);
    // 10 less the 3 taken by the first observer is 7, and 900 less 7 is 893.
    EXPECT_EQ(a->so_GetHP(), 893);
    // The second observer is still offered the event at which it leaves, and its leaving does not
    // make the third miss its turn. The third answers 1, which does not remove it.
    EXPECT_EQ(log, (std::vector<int32_t>{105, 205, 305}));
    EXPECT_FALSE(na::sp_HasObserver(*a, 2)) << "answer bit 1 removes it";
    // The player's own hit: event 8 to those left, in order.
    log.clear();
    combat::ObjectOps::Of(*a).smo_SwingDamage(*a, m, na::kNoAbstate, 0, 0, 0);
    EXPECT_EQ(log, (std::vector<int32_t>{108, 308}));
    na::sp_RemoveObserverOfKey(*a, 1);
    EXPECT_FALSE(na::sp_HasObserver(*a, 1));
    EXPECT_TRUE(na::sp_HasObserver(*a, 3));
}

// The player's routine reaches the stop notice and the observers only while
// they wait (its marks): the stop is told once, the time and party tick go to
// each observer every round until the last one leaves.
TEST_F(NormalAttack, ThePlayersRoutineTellsTheStopOnceAndOffersTheTimeWhileObserversStay) {
    // Calls the player's own routine, unlike Routine() above, which runs the single steps by hand.
    // This is what brings the work marks into play.
    auto round = [&] { a->so_Routine(nullptr, 0); };
    const uint16_t stopped = Command(9, 61);
    round();
    Drain();
    // Only leaves a notice for the player; the packet goes out with the next round. The round
    // after that must send nothing, since the notice is spent.
    combat::ObjectOps::Of(*a).smo_BashStop(*a, false);
    round();
    EXPECT_EQ(Count(Sent(*a), stopped), 1);
    round();
    EXPECT_EQ(Count(Sent(*a), stopped), 0);

    std::vector<int32_t> log;
    na::registerObsersver(*a, std::make_unique<Watcher>(1, &log, 0));
    na::registerObsersver(*a, std::make_unique<Watcher>(2, &log, 0));
    round();
    // Each event goes to all observers before the next one begins: event 0, then -1, then 6. The
    // entries written as 100 - 1 are observer 1 with event -1.
    EXPECT_EQ(log, (std::vector<int32_t>{100, 200, 100 - 1, 200 - 1, 106, 206}));
    na::sp_RemoveObserverOfKey(*a, 1);
    log.clear();
    round();
    EXPECT_EQ(log, (std::vector<int32_t>{200, 200 - 1, 206}));
    na::sp_RemoveObserverOfKey(*a, 2);
    // The marks are checked after one more round with no observer left, so by then the routine
    // must have dropped both kinds of work.
    round();
    EXPECT_FALSE(a->sp_HasRoutineWork(OrvelPlayer::kWorkObservers | OrvelPlayer::kWorkStopNotice));
    // A new observer is offered the time at the next round.
    na::registerObsersver(*a, std::make_unique<Watcher>(3, &log, 2));
    log.clear();
    round();
    // The answer 2 removes the observer at its first event, the time, so neither -1 nor 6 follows,
    // and the next round adds nothing to the log.
    EXPECT_EQ(log, (std::vector<int32_t>{300}));
    EXPECT_FALSE(na::sp_HasObserver(*a, 3));
    round();
    EXPECT_EQ(log, (std::vector<int32_t>{300}));
}

TEST_F(NormalAttack, AMonsterHitLoosensItsHoldOnTheTargetWhenItsStateRollPasses) {
    Aggro aggro;
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &aggro);
    na::smo_SetFixedDamage(*m, 1);
    struct Case {
        const char* what;
        uint32_t abstate;
        uint16_t chance, decrease;
        bool lowered;
    } const cases[] = {
        {"a sure roll with a state", 100, 1000, 300, true},
        {"no chance, no roll passes", 100, 0, 300, false},
        {"an invalid state ends the step", na::kNoAbstate, 1000, 300, false},
        {"no decrease in the row", 100, 1000, 0, false},
    };
    for (const Case& c : cases) {
        aggro.decreased.clear();
        combat::AttackRow row;
        row.delayMs = 1000;
        row.abstate = c.abstate, row.chancePerMille = c.chance, row.aggroDecrease = c.decrease;
        combat::ObjectOps::Of(*m).sm_SetAttackRow(*m, &row);
        combat::ObjectOps::Of(*m).smo_SwingDamage(*m, a, na::kNoAbstate, 0, 0, 0);
        // A passed roll makes one call, naming the player who was hit and the row's decrease of
        // 300 thousandths. Otherwise the list stays empty.
        const std::vector<std::pair<const OrvelObject*, int32_t>> want =
            c.lowered ? std::vector<std::pair<const OrvelObject*, int32_t>>{{a, c.decrease}}
                      : std::vector<std::pair<const OrvelObject*, int32_t>>{};
        EXPECT_EQ(aggro.decreased, want) << c.what;
    }
    // The recorder is a local of this test, so it must be taken out before the test returns. Only
    // EXPECT checks stand before this line; an ASSERT among them could return early and leave a
    // pointer to a dead object.
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, nullptr);
}

TEST_F(NormalAttack, ARefusedStartAtAPlayerAsksTheWorldManagerForGuildWar) {
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    OrvelPlayer* b = Enter(550);
    ASSERT_NE(b, nullptr);
    Fighter(*b, 2000);
    struct Case {
        uint32_t own, other;
        bool asked;
    } const cases[] = {{11, 12, true}, {11, 0, false}, {0, 12, false}};
    for (const Case& c : cases) {
        PlayerState::Of(*a)->guildNo = c.own;
        PlayerState::Of(*b)->guildNo = c.other;
        Aim(*a, *b);
        Start(*a);
        EXPECT_FALSE(Scheduler(*a).ts_IsSwing()) << "the attack is refused";
        int asked = 0;
        for (const std::string& f : wm.Sent()) {
            if (Word(f) != Command(29, 120)) continue;
            ++asked;
            // The frame is 10 bytes: the command word, then the attacker's guild and the target's
            // guild with four bytes each. Each number is put together from two words, the low one
            // first.
            EXPECT_EQ(f.size(), 10u);
            EXPECT_EQ(uint32_t(Word(f, 2)) | uint32_t(Word(f, 4)) << 16, c.own);
            EXPECT_EQ(uint32_t(Word(f, 6)) | uint32_t(Word(f, 8)) << 16, c.other);
        }
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.own << " against " << c.other;
    }
}

TEST_F(NormalAttack, CostumeChargesAreSpentOnTheFirstHitShownAndReportedAtTheStop) {
    // Both costumes are worn with charges to spare, so spending them does not end the attack
    // during the first 30 ticks.
    weapon.charge[0] = 5, weapon.charge[1] = 7;
    Aim(*a, *m);
    Start(*a);
    const uint32_t t0 = g_Tick;
    std::vector<layout::NC_BAT_SWING_DAMAGE_CMD> hits;
    for (uint32_t i = 0; i < 30; ++i) {
        Routine(*a);
        for (const std::string& f : Sent(*a))
            if (Word(f) == Command(9, 72)) hits.push_back(Hit(f));
        ++g_Tick;
    }
    (void)t0;
    // Hits fall at ticks 8 and 28, as in the plain timeline. Each is the only hit of its swing and
    // thus a first hit, so each costume loses two charges.
    ASSERT_EQ(hits.size(), 2u);
    for (const auto& h : hits) {
        EXPECT_NE(h.flags & layout::NC_BAT_SWING_DAMAGE_CMD::kCostumeWeapon, 0);
        EXPECT_EQ(h.costumeShield, 1);
    }
    EXPECT_EQ(weapon.decreases[0], 2);
    EXPECT_EQ(weapon.decreases[1], 2);
    // A spent costume stops the next swing; the stop reports the charges.
    weapon.charge[1] = 0;
    const int reports = weapon.reports;
    // Covers ticks 30 to 41, in which the third swing falls due at 38. The stop must come in its
    // place.
    const std::vector<Event> next = Run(12, t0);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front().what, "stop");
    EXPECT_GT(weapon.reports, reports);
    EXPECT_EQ(Count(Sent(*a), Command(9, 71)), 0);
}

// A pass of the player's routine spends one charge of each costume however
// many first hits land in it; the next pass spends again.
TEST_F(NormalAttack, FirstHitsSpendEachCostumeOncePerPass) {
    weapon.charge[0] = 21, weapon.charge[1] = 30;
    Aim(*a, *m);
    Start(*a);
    routine_pass::Raise();
    for (int hit = 0; hit < 2; ++hit) {
        // Set back to 1 before each call so that both count as the first hit of a combo; only such
        // hits spend charges.
        Swing(*a).comboHitIndex = 1;
        na::sp_Schedule_SwingDamage(*a);
    }
    // Two first hits in one pass have cost one charge, 21 to 20. The new pass below allows the
    // next one.
    EXPECT_EQ(weapon.decreases[0], 1);
    EXPECT_EQ(weapon.decreases[1], 1);
    EXPECT_EQ(weapon.charge[0], 20u);
    routine_pass::Raise();
    Swing(*a).comboHitIndex = 1;
    na::sp_Schedule_SwingDamage(*a);
    EXPECT_EQ(weapon.decreases[0], 2);
    EXPECT_EQ(weapon.decreases[1], 2);
}

// A player's blast spends a charge of each costume every time, but only for
// a skill whose rules compute damage; a monster's blast spends nothing.
TEST_F(NormalAttack, BlastsOfDamagingSkillsSpendTheCastersCostumes) {
    weapon.charge[0] = 21, weapon.charge[1] = 30;
    ActiveSkillInfoServer row{};
    row.raw[SkillDataIndex::kDamageFlag] = 1;
    // harmless shares the engagement of damaging but has no server row and so no damage flag. heal
    // has no row either, so what it spends comes from its engagement alone.
    SkillDataIndex damaging, harmless, heal;
    damaging.ServerInfo = &row;
    damaging.Engagement = &RulesOfEngagements::g_PhisycalSkill;
    harmless.Engagement = &RulesOfEngagements::g_PhisycalSkill;
    heal.Engagement = &RulesOfEngagements::g_HealAttack;
    struct Case {
        const char* what;
        OrvelObject* caster;
        const SkillDataIndex* skill;
        int spent;
    } cases[] = {{"no skill", a, nullptr, 0},           {"no damage flag", a, &harmless, 0},
                 {"a damaging skill", a, &damaging, 1}, {"again in the same pass", a, &damaging, 1},
                 {"a heal attack", a, &heal, 1},        {"a monster's blast", m, &damaging, 0}};
    for (const Case& c : cases) {
        // The count is compared with the one before the call because it runs on through the cases.
        // Unlike normal hits, a second blast in the same pass spends again.
        const int before = weapon.decreases[0];
        skillblast::sp_CostumeBlastDecrease(*c.caster, c.skill);
        EXPECT_EQ(weapon.decreases[0] - before, c.spent) << c.what;
        EXPECT_EQ(weapon.decreases[1], weapon.decreases[0]) << c.what;
    }
}

TEST_F(NormalAttack, FearStopsAScheduledSwing) {
    Aim(*a, *m);
    Start(*a);
    // Makes sure there is a swing to stop; without it the checks after the fear would pass on an
    // idle player.
    ASSERT_TRUE(Scheduler(*a).ts_IsSwing());
    combat::ObjectOps::Of(*a).sp_FearStop(*a);
    EXPECT_FALSE(Scheduler(*a).ts_IsSwing());
    EXPECT_EQ(Swing(*a).attackFlags & na::PlayerSwing::kAttacking, 0);
}

} // namespace

// The walk's stop touches only a scheduled swing: idle or draining, a walk
// sends no 9/61 and reports no charges; swinging, it stops like 9/50.
TEST_F(NormalAttack, TheWalkStopsOnlyAScheduledSwing) {
    weapon.charge[0] = 50;
    combat::ObjectOps& ops = combat::ObjectOps::Of(*a);
    Aim(*a, *m);
    const int reports = weapon.reports;
    // The second argument marks the stop as coming from a walk. Aim has already flushed its own
    // notice, so a 9/61 seen here could only come from this call.
    ops.smo_BashStop(*a, true);
    Routine(*a);
    EXPECT_EQ(Count(Sent(*a), Command(9, 61)), 0) << "idle";
    EXPECT_EQ(weapon.reports, reports);

    Start(*a);
    ASSERT_TRUE(Scheduler(*a).ts_IsSwing());
    ops.smo_BashStop(*a, true);
    EXPECT_FALSE(Scheduler(*a).ts_IsSwing());
    // The attacking flag must fall together with the scheduled swing. The packet itself waits for
    // the flush in the next routine.
    EXPECT_EQ(Swing(*a).attackFlags & na::PlayerSwing::kAttacking, 0);
    Routine(*a);
    EXPECT_EQ(Count(Sent(*a), Command(9, 61)), 1) << "swinging";
    EXPECT_GT(weapon.reports, reports);

    // With the swing gone a further walk is silent again, while a stop with false is told even
    // though nothing is left to stop.
    ops.smo_BashStop(*a, true);
    Routine(*a);
    EXPECT_EQ(Count(Sent(*a), Command(9, 61)), 0) << "already stopped";
    ops.smo_BashStop(*a, false);
    Routine(*a);
    EXPECT_EQ(Count(Sent(*a), Command(9, 61)), 1) << "every other stop is told";
}

// A forced move stops the swing like any stop, but clears the notice: the
// move's 8/105 is what the clients see, no 9/61 follows.
TEST_F(NormalAttack, AForcedMoveStopsTheSwingWithoutAStopNotice) {
    // Put in before the move so that the move finds it. The rest of this fixture's tests run
    // without this service.
    attack_stop::InstallAttackStopService();
    Aim(*a, *m);
    Start(*a);
    ASSERT_TRUE(Scheduler(*a).ts_IsSwing());
    const LocationRecord away{a->so_GetLocationX() + 200, a->so_GetLocationY()};
    ASSERT_TRUE(a->so_ReinforceMove(away, 500, 0, nullptr));
    EXPECT_FALSE(Scheduler(*a).ts_IsSwing());
    EXPECT_EQ(Swing(*a).attackFlags & na::PlayerSwing::kAttacking, 0);
    // The routine ends with the flush of the stop notice, so a notice left behind by the move
    // would be sent here and counted below.
    Routine(*a);
    const std::vector<std::string> sent = Sent(*a);
    EXPECT_EQ(Count(sent, Command(8, 105)), 1);
    EXPECT_EQ(Count(sent, Command(9, 61)), 0);
    ServiceSlot<attack_stop::Service>::Install(nullptr);
}
