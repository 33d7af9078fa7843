// Moves, souls, the volley, the revive and the toggles of skills, on a map
// with a wall across x 1000 to 1100.
#include "combat/TargetObject.h"
#include "combat/skill/SkillSideEffect.h"
#include "social/SocialService.h"
#include "SkillEffectScene.h"

namespace cast_test {
namespace {

using skillblast::smo_JumpTo;

// A party number other than 1 gets the shared empty record, so a player the test has put in no
// party finds no members.
struct OneParty : SocialService {
    party::PartyRecord record;
    party::PartyRecord& pm_GetParty(uint16_t partyNo) override {
        return partyNo == 1 ? record : party::EmptyPartyRecord();
    }
};

class SkillMove : public SkillEffect {
protected:
    // The blocked strip runs over y 0 to 2000, the whole height of Field, so no way leads round
    // it: a move that starts left of x 1000 has to end there.
    SkillMove()
        : SkillEffect({{"Field", 1, 2000, 2000, [](MapFileWriter::BlockBitmap& b) { b.BlockRect(1000, 0, 1100, 2000); }},
                       {"Other", 2}},
                      {map_test::OneMap("Field", 1), map_test::OneMap("Other", 2)}) {}
    void SetUp() override {
        SkillEffect::SetUp();
        // The service keeps a pointer to a member of this fixture, so TearDown has to take it back
        // before the fixture is destroyed.
        SocialService::Install(&parties);
    }
    void TearDown() override {
        SocialService::Install(nullptr);
        SkillEffect::TearDown();
    }
    OneParty parties;
};

TEST_F(SkillMove, AChargeLandsOnTheTargetOrPastItUpToTheWall) {
    Skill none = Bolt(900, 300);
    // The value of kind 58 is the distance to land past the target. Skill 900 has 0 and stops on
    // the target at 700, skill 901 has 100 and takes a target at 800 to 900.
    none.Special(0, 58, 0);
    Skill past = Bolt(901, 300);
    past.Special(0, 58, 100);
    Load({none, past});
    OrvelPlayer* a = Caster(500, {});
    OrvelMob* m = Monster(700);
    ASSERT_TRUE(smo_JumpTo(*a, *m->so_GetLocation(), g_SkillDataBox.sdb_FindSkill(900), a));
    EXPECT_EQ(a->so_GetLocationX(), 700);
    EXPECT_TRUE(Has(Sent(*a), 18, 45));

    *m->so_GetLocation() = {800, 500};
    ASSERT_TRUE(smo_JumpTo(*a, *m->so_GetLocation(), g_SkillDataBox.sdb_FindSkill(901), a));
    EXPECT_EQ(a->so_GetLocationX(), 900);  // 100 past the target

    *m->so_GetLocation() = {960, 500};  // 100 past it is inside the wall
    // 960 plus 100 gives 1060, inside the strip from 1000 to 1100. The charge must still succeed
    // and is cut short, ending somewhere from the target's place up to the wall.
    ASSERT_TRUE(smo_JumpTo(*a, *m->so_GetLocation(), g_SkillDataBox.sdb_FindSkill(901), a));
    EXPECT_GE(a->so_GetLocationX(), 960);
    EXPECT_LT(a->so_GetLocationX(), 1000);
}

TEST_F(SkillMove, AWarpStopsBeforeTheWallAndOneThatCannotMoveSendsNothing) {
    Skill warp = Bolt(900, 300);
    warp.Special(0, 25, 600);
    Load({warp});
    OrvelPlayer* a = Caster(800, {});
    OrvelPlayer* b = Enter(700);
    Drain();
    // The point lies on the far side of the wall, 500 units from the caster at 800. The argument
    // of 600 would cover that, so what ends the move is the wall at 1000.
    const LocationRecord far{1300, 500};
    ASSERT_TRUE(skillblast::smo_WarpTo(*a, far, g_SkillDataBox.sdb_FindSkill(900)));
    EXPECT_GT(a->so_GetLocationX(), 900);
    EXPECT_LT(a->so_GetLocationX(), 1000);
    EXPECT_TRUE(Has(Sent(*a), 9, 80));
    EXPECT_TRUE(Has(Sent(*b), 18, 40));

    // The caster already stands at the wall, so the same warp has no room left. It must report
    // false and tell neither the caster nor the onlooker; the frames of the first warp were taken
    // by the two Sent calls above.
    EXPECT_FALSE(skillblast::smo_WarpTo(*a, far, g_SkillDataBox.sdb_FindSkill(900)));
    EXPECT_TRUE(Sent(*a).empty());
    EXPECT_TRUE(Sent(*b).empty());
}

TEST_F(SkillMove, TheVolleyReachesMembersCloserThanAThousandUnits) {
    Load({Bolt(900, 300)});
    OrvelPlayer* a = Caster(500, {});
    // This member stands at x 1499, beyond the wall and 999 units away, so the wall does not keep
    // the volley from it. The next one is exactly 1000 units away along y and must be left out:
    // the limit itself is outside.
    OrvelPlayer* near = Enter(500 + 999);
    OrvelPlayer* at = Enter(500, 500 + 1000);
    OrvelMob* m = Monster(600);
    for (OrvelPlayer* p : {a, near, at}) PlayerState::Of(*p)->partyNo = 1;
    parties.record.memberCount = 3;
    parties.record.members[0].object = a, parties.record.members[1].object = near;
    parties.record.members[2].object = at;
    Target(*a, *m);
    Drain();
    skillblast::so_ply_Volley(*a, g_SkillDataBox.sdb_FindSkill(900));
    EXPECT_TRUE(Has(Sent(*a), 9, 78));
    // What the volley hands on is the caster's own target, set through Target above; the near
    // member had none before.
    EXPECT_EQ(combat.so_GetTarget(*near), m);
    EXPECT_EQ(combat.so_GetTarget(*at), nullptr);
}

TEST_F(SkillMove, SoulsGrowToSevenAndState394KeepsThem) {
    Skill gain = Bolt(900, 300);
    Skill spend = Bolt(901, 300);
    spend.Col<uint8_t>(I::kSoulCount, 1);
    // WithServer stores a 16-bit word, so one written at the last byte would run over the row's
    // end. Starting a byte earlier with 3 << 8 puts 0 in the byte before and 3 in the last one.
    Load({gain.WithServer(I::kSoulGain - 1, 3 << 8), spend});  // the gain is the row's last byte
    OrvelPlayer* a = Caster(500, {});
    OrvelMob* m = Monster(600);
    // The mark is lowered first, so that finding it raised afterwards proves SetSoulHolder did it.
    a->sp_LowerRoutineWork(OrvelPlayer::kWorkSouls);
    // Six souls plus the three gained would make 9; the count has to stop at 7.
    targets::SetSoulHolder(*a, m->so_OwnHandle(), 6);
    EXPECT_TRUE(a->sp_HasRoutineWork(OrvelPlayer::kWorkSouls));
    Drain();
    skillblast::smo_SoulManage(*a, m, g_SkillDataBox.sdb_FindSkill(900));
    EXPECT_EQ(targets::StateOf(*a).soulCount, 7);
    std::vector<std::string> frames = Sent(*a);
    ASSERT_TRUE(Has(frames, 9, 83));

    // While state 394 is held, a spending skill uses up the state in place of the souls: the count
    // stays 7 and no soul packet goes out. The second spend finds no state and takes the count
    // from 7 to 0, so the 1 in the skill's column is not the number of souls taken.
    effectStates.Hold(a, 394, 100);
    skillblast::smo_SoulManage(*a, m, g_SkillDataBox.sdb_FindSkill(901));
    EXPECT_EQ(targets::StateOf(*a).soulCount, 7);
    EXPECT_FALSE(effectStates.so_IsAbstateActive(*a, 394));
    EXPECT_FALSE(Has(Sent(*a), 9, 83));
    skillblast::smo_SoulManage(*a, m, g_SkillDataBox.sdb_FindSkill(901));
    EXPECT_EQ(targets::StateOf(*a).soulCount, 0);
}

// The routine's check drops souls once their holder dies or their time runs
// out, and tells the player; souls on a living holder in time stay. Souls
// taken raise the player's mark, so that its routine checks them (and it
// stays awake) while they are held.
TEST_F(SkillMove, SoulsEndWithTheirHolderOrTheirTime) {
    // Static, so that the lambda can read it without a capture.
    static uint32_t now = 10000;
    ServerTick::SetSource([] { return now; });
    Skill gain = Bolt(900, 300);
    Load({gain.WithServer(I::kSoulGain - 1, 2 << 8)});
    OrvelPlayer* a = Caster(500, {});
    // The first round ends the souls by the holder's death, the second by time alone: its holder
    // keeps 100 HP while the clock goes from 10000 to 13000.
    for (const bool dies : {true, false}) {
        SCOPED_TRACE(dies);
        OrvelMob* m = Monster(600);
        m->so_SetHP(100);
        a->sp_LowerRoutineWork(OrvelPlayer::kWorkSouls);
        skillblast::smo_SoulManage(*a, m, g_SkillDataBox.sdb_FindSkill(900));
        EXPECT_TRUE(a->sp_HasRoutineWork(OrvelPlayer::kWorkSouls));
        Drain();
        EXPECT_TRUE(combat.sp_SoulLinkCheck(*a));
        EXPECT_EQ(targets::StateOf(*a).soulCount, 2);
        EXPECT_FALSE(Has(Sent(*a), 9, 83));
        if (dies) m->so_SetHP(0);
        else now += 3000;
        EXPECT_FALSE(combat.sp_SoulLinkCheck(*a));
        EXPECT_EQ(targets::StateOf(*a).soulCount, 0);
        EXPECT_EQ(targets::StateOf(*a).soulHolder, 0xFFFF);
        EXPECT_TRUE(Has(Sent(*a), 9, 83));
        // With the souls already gone a further check has nothing to drop, so the player is not
        // told twice.
        combat.sp_SoulLinkCheck(*a);
        EXPECT_FALSE(Has(Sent(*a), 9, 83));
    }
}

TEST_F(SkillMove, ARevivedPlayerGetsItsShareAndTheArrivalProtection) {
    Load({});
    for (uint16_t share : {1000, 307}) {
        SCOPED_TRACE(share);
        OrvelPlayer* p = Enter(500);
        // Mode, HP and dead flag are all set by hand, so that each value checked below has to come
        // from sp_ReviveNow.
        p->so_SetMode(3);
        PlayerState::Of(*p)->SetHP(0);
        p->so_SetDeadFlag();
        skillblast::sp_ReviveNow(*p, share);
        EXPECT_EQ(p->so_GetMode(), 1);
        // The share comes back as the same number of HP, 1000 or 307; the uneven one shows that
        // nothing is rounded to a coarser step.
        EXPECT_EQ(p->so_GetHP(), share == 1000 ? 1000 : 307);
        EXPECT_FALSE(p->so_IsDead());
        EXPECT_TRUE(effectStates.so_IsAbstateActive(*p, 291));
        EXPECT_TRUE(Has(Sent(*p), 18, 30));
    }
}

TEST_F(SkillMove, TogglesSwitchWithTheirPacketsButNotUnderProtection) {
    LoadToggles({Bolt(900, 300)}, {"Bolt900"});
    OrvelPlayer* a = Caster(500, {});
    const SkillDataIndex* s = g_SkillDataBox.sdb_FindSkill(900);
    // State 291 is the protection a revive gives. While it is held the toggle is refused without a
    // packet; once ends is emptied the same call goes through.
    effectStates.Hold(a, 291, 100);
    Drain();
    skillblast::so_ply_ToggleSkill_On(*a, s, nullptr);
    EXPECT_FALSE(skillblast::sp_IsToggleOn(*a, 900));
    EXPECT_TRUE(Sent(*a).empty());
    effectStates.ends.clear();
    skillblast::so_ply_ToggleSkill_On(*a, s, nullptr);
    EXPECT_TRUE(skillblast::sp_IsToggleOn(*a, 900));
    EXPECT_TRUE(Has(Sent(*a), 9, 92));
    skillblast::so_ply_ToggleSkill_OFF(*a, s);
    EXPECT_FALSE(skillblast::sp_IsToggleOn(*a, 900));
    EXPECT_TRUE(Has(Sent(*a), 9, 93));
}

} // namespace
} // namespace cast_test
