// The skill extras of "World/MiscDataTable.txt": expand entries per
// step, strip chances and the polymorph monster, the abstate equipment
// words and the fatal rows; the strip roll and the summoned servants' facing.
#include <gtest/gtest.h>

#include "combat/skill/SkillExtras.h"
#include "foundation/OrvelScript.h"
#include "SkillTableFixture.h"

namespace {

using namespace skill_test;
using namespace skill_extras;

// These heads declare a table's column types and names in the script's tab-separated form. The
// records in the tests must give their values in exactly this order.
const char* kSkillExtrasExpandHead =
    "#table\tExpandSkill\n#columntype\tbyte\tstring[32]\tstring[32]\tword\tstring[32]\tword\tbyte\n"
    "#columnname\tNo\tSkill\tCondition\tRate\tAbState\tCritical\tCheck\n";
const char* kResetHead =
    "#table\tAbStateReset\n#columntype\tbyte\tstring[32]\tbyte\tbyte\tbyte\tbyte\tstring[20]\tstring[20]\tbyte\n"
    "#columnname\tNo\tAbState\tRun\tWalk\tAttack\tAttacked\tEquipWhere\tEquipClass\tCheck\n";
const char* kSkillExtrasStripHead =
    "#table\tNeutralization\n#columntype\tbyte\tstring[32]\tword\tword\tword\tword\tbyte\n"
    "#columnname\tNo\tSkill\tRight\tLeft\tBody\tCostume\tCheck\n";

class SkillExtras : public SkillTables {
protected:
    void SetUp() override {
        SkillTables::SetUp();
        skill_test::Tables t;
        // Blow has three steps and Kick only one, so a row naming the base "Blow" can be told
        // apart from a row naming a single step.
        t.skills = {Skill(1, "Blow01"), Skill(2, "Blow02"), Skill(3, "Blow03"), Skill(4, "Kick01")};
        ASSERT_EQ(Load(t), nullptr);
    }
    // g_SkillExtras is global; without clearing it, the rows of one test would still be there in
    // the next.
    void TearDown() override {
        g_SkillExtras.Clear();
        SkillTables::TearDown();
    }
    // Adds the closing line, so the cases list only heads and records. The result is null on
    // success and otherwise the error line. The document is gone on return, so that line must not
    // point into it.
    const char* Read(const std::string& text) {
        OrvelScript doc;
        const std::string all = text + "#end\n";
        EXPECT_TRUE(doc.ss_ReadBytes("MiscDataTable.txt", all.data(), all.size()));
        return g_SkillExtras.Load(doc);
    }
};

TEST_F(SkillExtras, ABaseNameExpandsToEveryStepAndTheTablesFillTheRecords) {
    const std::string text = std::string(kSkillExtrasExpandHead) + "#record\t1\tKick01\tSlow\t1500\t-\t7\t1\n" +
                             "#record\t2\tBlow\tStun\t1200\tStaBuff\t30\t2\n" + kSkillExtrasStripHead +
                             "#record\t1\tKick01\t300\t0\t50\t0\t1\n" + kResetHead +
                             "#record\t1\tStaBuff\t0\t0\t0\t1\tLeftHand\tShield\t1\n";
    ASSERT_EQ(Read(text), nullptr);
    // One entry for Kick01 plus three for the steps of Blow.
    ASSERT_EQ(g_SkillExtras.Expand().size(), 4u);
    for (uint16_t id : {1, 2, 3}) {
        const ExpandEntry* e = g_SkillExtras.FindExpand(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->condition, 1);
        EXPECT_EQ(e->damageRate, 1200);
        EXPECT_EQ(e->abstate, 5);
        EXPECT_EQ(e->criticalBonus, 30);
    }
    // A "-" in the AbState column means that no state is given, which is stored as kNoAbstate.
    EXPECT_EQ(g_SkillExtras.FindExpand(4)->abstate, kNoAbstate);
    EXPECT_EQ(g_SkillExtras.FindExpand(9), nullptr);
    const SkillRecord& kick = g_SkillExtras.GetSkill(4);
    EXPECT_EQ(kick.strip, 1);
    // The columns go to equipment slots: Right (300) fills slot 12 and Body (50) slot 7.
    EXPECT_EQ(kick.stripChance[12], 300);
    EXPECT_EQ(kick.stripChance[7], 50);
    EXPECT_EQ(g_SkillExtras.GetSkill(1).strip, 0);  // the default record
    // Of the four flag columns only the last, Attacked, is 1, and it is stored as the value 8.
    EXPECT_EQ(g_SkillExtras.GetAbstate(5).resetBits, 8);
    EXPECT_EQ(g_SkillExtras.GetAbstate(5).equipWhere, 1);
}

TEST_F(SkillExtras, DataErrorsStopTheServer) {
    // The rows are valid one by one; only their number is wrong. The limit applies to the entries
    // after expansion.
    std::string tooMany = kSkillExtrasExpandHead;
    for (int i = 1; i <= 34; ++i)  // three steps each: 102 entries
        tooMany += "#record\t" + std::to_string(i) + "\tBlow\tStun\t1\t-\t0\t" + std::to_string(i) + "\n";
    // Every text breaks one rule: an equipment place without a class, an unknown condition, a last
    // column that does not repeat the row's number, too many entries, or an unknown skill.
    struct Case {
        std::string text;
        const char* line;
    } const cases[] = {
        {std::string(kResetHead) + "#record\t1\tStaBuff\t0\t0\t0\t1\tLeftHand\t-\t1\n",
         "MiscDataTable::mdt_AbStateReset : Invalis match"},
        {std::string(kSkillExtrasExpandHead) + "#record\t1\tKick01\tFrozen\t1\t-\t0\t1\n",
         "MiscDataTable::mdt_StateCondition : Invalid Condition"},
        {std::string(kSkillExtrasExpandHead) + "#record\t1\tKick01\tStun\t1\t-\t0\t2\n",
         "MiscDataTable::mdt_StateCondition : Checksum error"},
        {tooMany, "MiscDataTable::mdt_StateConditionStore : Too many data"},
        {std::string(kSkillExtrasStripHead) + "#record\t1\tNobody01\t1\t1\t1\t1\t1\n",
         "MiscDataTable::mdt_SkillBufferAlloc : Imvalid skill name"},
    };
    for (const Case& c : cases) {
        const char* stop = Read(c.text);
        ASSERT_NE(stop, nullptr) << c.line;
        // The line is compared letter for letter, spelling included, so a changed message in the
        // loader has to be changed here too. It must also reach the log.
        EXPECT_STREQ(stop, c.line);
        EXPECT_GE(Logged(c.line), 1u) << c.line;
    }
}

TEST(SkillExtraRules, StripRollsAndSummonFacings) {
    // A chance of 300 without a set bonus succeeds on rolls 0-299.
    EXPECT_TRUE(StripSucceeds(299, 300, 1000));
    // The chance is an exclusive bound, so 300 is the first roll that fails.
    EXPECT_FALSE(StripSucceeds(300, 300, 1000));
    // A set rate above 1000 reaches the slots of chance 0.
    EXPECT_TRUE(StripSucceeds(99, 0, 1100));
    // A set rate of exactly 1000 adds nothing, so a slot of chance 0 fails even on the lowest
    // roll. At 1100 the excess of 100 lets roll 99 through.
    EXPECT_FALSE(StripSucceeds(0, 0, 1000));
    // Four servants stand 45 steps (90 degrees) apart from the caster's facing.
    const uint8_t want[4] = {170, 35, 80, 125};
    // A full turn is 180 steps of 2 degrees. The first servant faces as the caster does; the
    // second gets 170 + 45 = 215, which wraps to 35.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(SummonDirection(170, n, 4), want[n]) << n;
}

} // namespace
