// Attack sequences: the file's steps and rules, the reserved skill, failed
// draws, the weapon choice without a sequence and the HP exchanges.
#include "MobBrainFixture.h"

#include <string>

#include "foundation/OrvelScript.h"
#include "mob/MobAttackSequence.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;

namespace {

// Each step becomes an AttSeq row numbered from 0 by its index, so {"Sting", "Buzz"} gives records
// 0 and 1. An entry of changes must hold four strings in the order Condition, Parameter, First,
// Second, because they are read by index.
std::string Document(const std::vector<std::string>& steps, const std::vector<std::vector<std::string>>& changes) {
    std::string s = "#table\tAttSeq\n#columntype\tdwrd\tstring[33]\n#columnname\tOrder\tAttack\n";
    for (size_t i = 0; i < steps.size(); ++i) s += "#record\t" + std::to_string(i) + "\t" + steps[i] + "\n";
    s += "#table\tSkillChange\n#columntype\tstring[21]\tstring[21]\tstring[33]\tstring[33]\n"
         "#columnname\tCondition\tParameter\tFirst\tSecond\n";
    for (const auto& c : changes) s += "#record\t" + c[0] + "\t" + c[1] + "\t" + c[2] + "\t" + c[3] + "\n";
    return s + "#end\n";
}

class Sequence : public BrainFixture {
protected:
    void TearDown() override {
        // The sequence table is global. Left filled, it would hand a Hornet of a later test a
        // sequence, and the choice without one could not be tested.
        g_MobAttackSequence.mas_Clear();
        BrainFixture::TearDown();
    }
    // Returns null when the sequence is accepted. Call it before AddMob, which looks the sequence
    // up once while it fills the monster's weapon state.
    const char* Load(uint16_t id, const std::string& text) {
        OrvelScript doc;
        EXPECT_TRUE(doc.ss_ReadBytes("Seq.txt", text.data(), text.size())) << doc.ss_ErrorMessage();
        return g_MobAttackSequence.mas_LoadDocument(id, doc, "MobAttackSequence/Hornet.txt");
    }
    // The weapons a monster chooses in turn, each attack started (the skill
    // casts themselves are combat's).
    std::vector<int32_t> Attacks(OrvelMob& m, int n) {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(mob::so_mob_SelectWeapon(m, nullptr, true));
            mob::sm_AfterAttack(m);
        }
        return out;
    }
};

TEST_F(Sequence, RepeatStartAsTheFirstRowRestartsTheCycleAtStepOne) {
    ASSERT_EQ(Load(kHornet, Document({"*RepeatStart", "Sting", "Buzz"}, {})), nullptr);
    const auto* e = g_MobAttackSequence.mas_Find(kHornet);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->repeatStart, 1);
    ASSERT_EQ(e->steps.size(), 3u);
    EXPECT_EQ(e->steps[0], -1);
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    // Weapon numbers follow the fixture's rows: 0 swing, 1 Sting, 2 Buzz, 3 Dive. The marker takes
    // up step 0 and plays once as a swing; after step 2 the cursor goes back to step 1, so 0 does
    // not return.
    EXPECT_EQ(Attacks(*m, 6), (std::vector<int32_t>{0, 1, 2, 1, 2, 1}));
}

TEST_F(Sequence, AFailedDrawGivesTheSwingAndTheCursorStillMoves) {
    ASSERT_EQ(Load(kHornet, Document({"Sting", "Buzz", "Dive"}, {})), nullptr);
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    State(*m).weapons.useRateOverride = {1000, 1000, 0, 1000};  // Buzz never passes a draw above 0
    g_draw = 500;
    // Step 1 asks for Buzz, whose rate 0 fails against the draw 500, so weapon 0 is used instead.
    // Dive and then Sting show that the cursor passed the failed step and wrapped.
    EXPECT_EQ(Attacks(*m, 4), (std::vector<int32_t>{1, 0, 3, 1}));
}

TEST_F(Sequence, AReservedSkillIsUsedOnceAndHoldsTheCursor) {
    ASSERT_EQ(Load(kHornet, Document({"Sting", "-", "Dive"}, {{"NextSkill", "0", "Sting", "Buzz"}})), nullptr);
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    // Sting reserves Buzz; Buzz is used once without moving the cursor, so
    // the swing step comes next, then Dive, then Sting again.
    EXPECT_EQ(Attacks(*m, 5), (std::vector<int32_t>{1, 2, 0, 3, 1}));
    // The fifth attack is Sting again, so a new reservation is standing. It is kept as the skill
    // id 12, not as weapon number 2.
    EXPECT_EQ(State(*m).reservedSkill, kBuzz);
}

TEST_F(Sequence, WithoutSequenceTheLastReadyWeaponComesFirst) {
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    struct Case {
        std::vector<uint16_t> rates;
        uint32_t draw;
        int32_t weapon;
    } cases[] = {
        {{1000, 1000, 1000, 1000}, 999, 3},
        {{1000, 1000, 1000, 10}, 500, 2},
        {{1000, 0, 0, 0}, 1, 0},
        {{0, 0, 0, 0}, 1, -1},
    };
    // Higher weapon numbers win. In the second case weapon 3 has rate 10 and fails against 500, so
    // weapon 2 is taken. The swing must pass its rate too: with four zeros and draw 1 the answer
    // is -1.
    for (const Case& c : cases) {
        State(*m).weapons.useRateOverride = c.rates;
        g_draw = c.draw;
        EXPECT_EQ(mob::so_mob_SelectWeapon(*m, nullptr, false), c.weapon) << c.draw;
    }
    // A weapon cooling down is passed over; too little SP passes a skill over.
    State(*m).weapons.useRateOverride = {1000, 1000, 1000, 1000};
    g_draw = 0;
    State(*m).weaponCool[3] = g_now + 5;
    // FakeSkills asks 5 SP for a skill, so 4 rules the skills out and leaves weapon 0.
    m->sm_SetSP(4);
    EXPECT_EQ(mob::so_mob_SelectWeapon(*m, nullptr, false), 0);
}

TEST_F(Sequence, HPExchangesComputeIn64Bits) {
    ASSERT_EQ(Load(kHornet, Document({"Sting", "Buzz"}, {{"HPLow", "500", "Sting", "Dive"},
                                                        {"HPLow_ChangeOrder", "300", "1", "-"}})),
              nullptr);
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    m->sm_SetMaxHPOverride(2000000000);  // x 500 wraps 32 bits
    struct Case {
        int32_t hp;
        bool low;
    } cases[] = {{999999999, true}, {1000000000, false}};
    // The parameter is per mille of the maximum: 2000000000 x 500 / 1000 = 1000000000. HP must be
    // below that, so 999999999 exchanges Sting for Dive and 1000000000 does not.
    for (const Case& c : cases) {
        m->so_SetHP(c.hp);
        State(*m).weapons.weapon = 1;
        EXPECT_EQ(mob::sm_SkillExchange_HPLow(*m), c.low) << c.hp;
        EXPECT_EQ(State(*m).weapons.weapon, c.low ? 3 : 1);
    }
    // The order rule looks at the cursor's step, not the weapon.
    m->so_SetHP(599999999);
    // HP is now one below 300 per mille of the maximum, 600000000, so the cursor alone decides.
    // First names step 1 here, so step 0 is not exchanged.
    State(*m).weapons.cursor = 0;
    EXPECT_FALSE(mob::sm_SkillExchange_HPLowOrder(*m));
    State(*m).weapons.cursor = 1;
    EXPECT_TRUE(mob::sm_SkillExchange_HPLowOrder(*m));
    EXPECT_EQ(State(*m).weapons.weapon, 0);
}

TEST_F(Sequence, TargetStateAndOutOfRangeExchanges) {
    ASSERT_EQ(Load(kHornet, Document({"Sting"}, {{"OutOfRange", "0", "Sting", "-"},
                                                 {"TargetState", "-", "Sting", "Buzz"}})),
              nullptr);
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    auto* p = AddPlayer(1010, 1000);
    State(*m).weapons.weapon = 1;
    EXPECT_FALSE(mob::sm_SkillExchange_TargetState(*m, p)) << "\"-\" names no state";
    // The refused exchange left the weapon at 1, so the Sting row still matches; its Second "-"
    // becomes weapon 0, the swing.
    EXPECT_TRUE(mob::sm_SkillExchange_OutOfRange(*m));
    EXPECT_EQ(State(*m).weapons.weapon, 0);
}

TEST_F(Sequence, LoadFaultsStopTheStartNamingWhatFailed) {
    std::vector<std::string> many(256, "-");
    struct Case {
        std::string text;
        const char* log;
    } cases[] = {
        {Document(many, {}), "MobAttackSequence/Hornet.txt"},
        {Document({"NoSuchSkill"}, {}), "MobAttackSequence::mas_Load : Null skill"},
        {Document({"-"}, {{"Sometimes", "0", "-", "-"}}), "MobAttackSequence::mas_Load : Invalid condition"},
        {Document({"-"}, {{"NextSkill", "0", "Sting", "Nothing"}}),
         "MobAttackSequence::SkillChange::sc_Store : Null skill"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Load(kHornet, c.text), nullptr) << c.log;
        EXPECT_NE(zone_test::AllLogText().find(c.log), std::string::npos) << c.log;
    }
    std::vector<std::string> most(255, "-");
    EXPECT_EQ(Load(kHornet, Document(most, {})), nullptr) << "255 steps still fit";
    // An unknown command is logged and stands for a swing.
    ASSERT_EQ(Load(kDeer, Document({"*Dance", "Sting"}, {})), nullptr);
    // An unknown skill name refuses the whole file, but an unknown command does not: its step is
    // stored as -1, the value of a swing.
    EXPECT_EQ(g_MobAttackSequence.mas_Find(kDeer)->steps[0], -1);
}

} // namespace
