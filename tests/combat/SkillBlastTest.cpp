// The blast list: reservation order, fire ticks, the round's share, the
// bounded list, the caster and target checks and the target kinds.
#include "SkillCastScene.h"

namespace cast_test {
namespace {

using skillblast::g_SkillBlastContainer;
using skillblast::g_SkillDamageSender;

// Blasts go straight into the global list with no cast before them, so a test picks the skill, the
// target and the moment of reservation itself. They wait there until the test calls sbec_Routine.
class SkillBlast : public CastScene {
protected:
    // A blast delay of delayMs in the server row (byte 75).
    static Skill Delayed(uint16_t id, uint16_t delayMs) {
        Skill s = Bolt(id, 300);
        s.Col<uint16_t>(I::kMultiHitType, 0);
        return s.WithServer(75, delayMs);
    }
    // Reserves one blast under a fresh serial and returns 1 when the list takes it, 0 when it
    // refuses. The blast lies at the target, or at the caster when target is null. sbec_Serial
    // then gives the serial just used, which is how a test recognises the entry later.
    int Store(OrvelObject& caster, OrvelObject* target, uint16_t skill) {
        const SkillDataIndex* s = g_SkillDataBox.sdb_FindSkill(skill);
        return g_SkillBlastContainer.sbec_Store(g_SkillBlastContainer.sbec_NextSerial(), s, caster, target,
                                                target ? target->so_GetLocation() : caster.so_GetLocation(), -1,
                                                0xFFFF, nullptr, 1);
    }
};

TEST_F(SkillBlast, EqualTicksFireInReservationOrderAndTheDelayLosesTwoTicks) {
    Load({Delayed(100, 500), Delayed(101, 0)});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* b = Enter(600);
    ASSERT_EQ(Store(*a, b, 100), 1);
    // A tick is 100 ms, so the delay of 500 ms is 5 ticks, of which two are taken off.
    EXPECT_EQ(g_SkillBlastContainer.sbec_Entries()[0].fireTick, g_Tick + 3);  // 5 ticks - 2
    // Without this the first entry would stay and the list below would hold five entries, not
    // four.
    g_SkillBlastContainer.sbec_Clear();
    // Three entries are reserved from a clock ten ticks ahead and fall due at start + 13. The
    // clock then goes back, so the fourth is due at start + 3 and has to be sorted in front
    // although it was stored last.
    g_Tick += 10;
    std::vector<uint16_t> serials;
    for (int i = 0; i < 3; ++i) {
        Store(*a, b, 100);
        serials.push_back(g_SkillBlastContainer.sbec_Serial());
    }
    g_Tick -= 10;
    Store(*a, b, 100);  // earlier: goes first
    const std::vector<skillblast::BlastEntry> list = g_SkillBlastContainer.sbec_Entries();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].serial, g_SkillBlastContainer.sbec_Serial());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[size_t(i) + 1].serial, serials[size_t(i)]);
}

TEST_F(SkillBlast, TenDueBlastsARoundAndThe9x82OfEach) {
    Load({Delayed(100, 0)});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* b = Enter(600);
    // With no delay all twelve are due at once: the first round takes ten and the second the
    // remaining two.
    for (int i = 0; i < 12; ++i) Store(*a, b, 100);
    Drain();
    g_SkillBlastContainer.sbec_Routine();
    EXPECT_EQ(g_SkillBlastContainer.sbec_Size(), 2u);
    std::vector<std::string> frames = Sent(*b);
    size_t results = 0;
    for (const std::string& f : frames)
        if (Word(f) == Command(9, 82)) {
            ++results;
            // Seven bytes of head and one 14-byte record make 21. The caster's handle sits at byte
            // 4, and the record opens at byte 7 with the target's handle.
            ASSERT_EQ(f.size(), 7u + 14u);  // B's record
            EXPECT_EQ(Word(f, 4), a->so_OwnHandle());
            EXPECT_EQ(Word(f, 7), b->so_OwnHandle());
        }
    EXPECT_EQ(results, 10u);
    g_SkillBlastContainer.sbec_Routine();
    EXPECT_EQ(g_SkillBlastContainer.sbec_Size(), 0u);
}

TEST_F(SkillBlast, AFullShareRefusesOnlyThatCastersEntries) {
    Load({Delayed(100, 0)});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* b = Enter(600);
    OrvelPlayer* c = Enter(650);
    // The share counts waiting entries. No round runs in between, so exactly kPerCaster of them
    // fit.
    for (uint32_t i = 0; i < skillblast::SkillBlastEffectContainer::kPerCaster; ++i) ASSERT_EQ(Store(*a, b, 100), 1);
    EXPECT_EQ(Store(*a, b, 100), 0);  // past the share: refused, logged
    EXPECT_EQ(Store(*c, b, 100), 1);  // another caster still reserves
    EXPECT_EQ(g_SkillBlastContainer.sbec_CountOf(a->so_OwnHandle()), skillblast::SkillBlastEffectContainer::kPerCaster);
    EXPECT_EQ(g_SkillBlastContainer.sbec_CountOf(c->so_OwnHandle()), 1u);
    // Cancelling removes A's waiting entries and leaves C's single one, so A's share is free
    // again.
    g_SkillBlastContainer.sbec_SkillCancel(*a);
    EXPECT_EQ(g_SkillBlastContainer.sbec_Size(), 1u);
    EXPECT_EQ(Store(*a, b, 100), 1);
}

TEST_F(SkillBlast, ADeadCasterOrAGoneTargetDropsTheBlast) {
    Load({Delayed(100, 0)});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* b = Enter(600);
    Store(*a, b, 100);
    // The mode changes after the blast is stored, so it is the check at firing time that drops it.
    // The entry leaves the list all the same and does not wait for the caster to recover.
    a->so_SetMode(3);
    Drain();
    g_SkillBlastContainer.sbec_Routine();
    EXPECT_EQ(g_SkillBlastContainer.sbec_Size(), 0u);
    EXPECT_FALSE(Has(Sent(*b), 9, 82));
    // Back in mode 2 the caster passes, so the second blast can fail on its target only.
    a->so_SetMode(2);
    Store(*a, b, 100);
    b->so_SetMode(0);
    g_SkillBlastContainer.sbec_Routine();
    EXPECT_TRUE(g_SkillDamageSender.targets.empty());
    EXPECT_FALSE(Has(Sent(*a), 9, 82));
}

TEST_F(SkillBlast, ManyCandidatesGiveTheNearestAndFewARandomOne) {
    std::vector<skillblast::Candidate> many;
    std::vector<OrvelObjectClass::OrvelPlayer> objects(150);
    // Distance grows with the index, which makes object 0 the nearest. The pick is also removed
    // from the list, so a further call cannot return the same object.
    for (size_t i = 0; i < objects.size(); ++i) many.push_back({&objects[i], uint32_t(i)});
    EXPECT_EQ(skillblast::TakeRandom(many), &objects[0]);
    EXPECT_EQ(many.size(), 149u);
    std::vector<skillblast::Candidate> few = {{&objects[0], 1}, {&objects[1], 2}};
    OrvelObject* one = skillblast::TakeRandom(few);
    EXPECT_TRUE(one == &objects[0] || one == &objects[1]);
    EXPECT_EQ(few.size(), 1u);
    EXPECT_NE(few[0].object, one);
}

TEST_F(SkillBlast, AnAreaDividesTheRateByTheTargetsHitAndALocationOfFriendsIsInvalid) {
    Skill split = Bolt(100, 300);
    // The width of 400 is a diameter. Around the point at x 620 it takes in the players at 600 to
    // 660 and leaves out the one at 1200, which is 580 away.
    split.Col<int32_t>(I::kTargetCount, 5).Col<int32_t>(I::kAreaWidth, 400).Col<int32_t>(I::kAreaTarget, 5);
    split.Special(0, 71, 1);
    Skill friends = Bolt(101, 300);
    friends.Col<int32_t>(I::kTargetCount, 5).Col<int32_t>(I::kAreaWidth, 400).Col<int32_t>(I::kAreaTarget, 1);
    Load({split.WithServer(75, 0), friends.WithServer(75, 0)});
    OrvelPlayer* a = Caster(500, {});
    std::vector<OrvelPlayer*> around;
    for (int i = 0; i < 4; ++i) around.push_back(Enter(600 + i * 20));
    Enter(1200);  // outside the circle of 200
    const LocationRecord point{620, 500};
    g_SkillBlastContainer.sbec_Store(1, g_SkillDataBox.sdb_FindSkill(100), *a, nullptr, &point, -1, 0xFFFF, nullptr, 1);
    g_SkillBlastContainer.sbec_Routine();
    ASSERT_EQ(g_SkillDamageSender.targets.size(), 4u);
    // The full 1000 is divided by the four targets hit; divided by the allowed count of 5 it would
    // be 200.
    for (const auto& t : g_SkillDamageSender.targets) EXPECT_EQ(t.damageRate, 250);

    // A location blast of friends does nothing and is logged; at an object it works.
    g_SkillBlastContainer.sbec_Store(2, g_SkillDataBox.sdb_FindSkill(101), *a, nullptr, &point, -1, 0xFFFF, nullptr, 1);
    g_SkillBlastContainer.sbec_Routine();
    // The list held four targets after the first blast, so this also shows that old targets do not
    // linger.
    EXPECT_TRUE(g_SkillDamageSender.targets.empty());
    EXPECT_NE(zone_test::AllLogText().find("sbe_BlastLocate : Invalid TargetType"), std::string::npos);
    g_SkillBlastContainer.sbec_Store(3, g_SkillDataBox.sdb_FindSkill(101), *a, around[0], &point, -1, 0xFFFF, nullptr, 1);
    g_SkillBlastContainer.sbec_Routine();
    EXPECT_EQ(g_SkillDamageSender.targets.size(), 4u);
}

TEST_F(SkillBlast, ATravelSpeedOfZeroGivesNoTravelTime) {
    Skill chain = Bolt(100, 300);
    // The two skills have the same specials except for the value under 56, the travel speed: 0
    // here and 100 in the other.
    chain.Special(0, 52, 3).Special(1, 56, 0).Special(2, 53, 300);
    Skill travel = Bolt(101, 300);
    travel.Special(0, 52, 3).Special(1, 56, 100).Special(2, 53, 300);
    Load({chain.WithServer(75, 0), travel.WithServer(75, 0)});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* b = Enter(700);
    const LocationRecord source{500, 500};
    g_SkillBlastContainer.sbec_Store(1, g_SkillDataBox.sdb_FindSkill(100), *a, b, b->so_GetLocation(), -1, 0xFFFF,
                                     &source, 2);
    g_SkillBlastContainer.sbec_Store(2, g_SkillDataBox.sdb_FindSkill(101), *a, b, b->so_GetLocation(), -1, 0xFFFF,
                                     &source, 2);
    const std::vector<skillblast::BlastEntry> list = g_SkillBlastContainer.sbec_Entries();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fireTick, g_Tick);       // chain: no two ticks early, no travel
    // Two seconds are 20 ticks. If the usual two ticks were taken off here as well, this would be
    // 18.
    EXPECT_EQ(list[1].fireTick, g_Tick + 20);  // 200 units at 100 a second
}

} // namespace
} // namespace cast_test
