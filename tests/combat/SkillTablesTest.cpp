// The skill tables: the index records joined and sorted, their rules, reach
// and special arguments, the rows that only log, the faults that stop the
// server with their lines, and the passive box.
#include <gtest/gtest.h>

#include "combat/RulesOfEngagement.h"
#include "tests/combat/SkillTableFixture.h"

namespace {

using namespace skill_test;

TEST_F(SkillTables, RecordsAreSortedByIDAndLinkedAlongTheirSteps) {
    skill_test::Tables t;
    // The file order 5, 2, 7 is deliberately unsorted. The second step also stands before the
    // first, so its demand must be resolved whatever the order of the rows.
    t.skills = {Skill(5, "Cut02"), Skill(2, "Cut01"), Skill(7, "Bolt")};
    t.skills[0].demand = "Cut01";
    t.groups = {"Cut01", "Cut01", "Bolt"};
    ASSERT_EQ(Load(t), nullptr);
    const SkillDataBox& box = g_SkillDataBox;
    // Three skills of the test plus the six special ones.
    EXPECT_EQ(box.sdb_Count(), 9);
    // The limit is one past the highest ID, 9006 here, and not the number of records.
    EXPECT_EQ(box.sdb_IDLimit(), 9007u);
    std::vector<uint16_t> walk = {box.sdb_GetByIndex(0)->sdi_ID()};
    // sdb_NextIndex moves the index on and returns false after the last record. The record at
    // index 0 is read before the loop, or the walk would miss it.
    for (int at = 0; box.sdb_NextIndex(&at);) walk.push_back(box.sdb_GetByIndex(at)->sdi_ID());
    EXPECT_EQ(walk, (std::vector<uint16_t>{2, 5, 7, 9001, 9002, 9003, 9004, 9005, 9006}));

    const SkillDataIndex* first = box.sdb_FindSkill(2);
    const SkillDataIndex* second = box.sdb_FindSkill(5);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->PrevStep, first);
    EXPECT_EQ(first->NextStep, second);
    // Two equal group rows are both kept; they are not merged into one.
    EXPECT_EQ(first->GroupRows.size(), 2u);
    EXPECT_EQ(box.sdb_FindSkill(7)->GroupRows.size(), 1u);
    EXPECT_EQ(box.GetSkillIndexByName("Cut02"), second);
    // 3 falls in a gap between IDs and 0xFFFF lies past the limit; both have to give null.
    EXPECT_EQ(box.sdb_FindSkill(3), nullptr);
    EXPECT_EQ(box.sdb_FindSkill(0xFFFF), nullptr);
    EXPECT_EQ(box.sdb_GetSpecialSkill()[0], 9001);
    EXPECT_EQ(box.sdb_GetSpecialSkill()[5], 9006);
}

TEST_F(SkillTables, ReachRangeAndRulesFollowTheRow) {
    // The reach is the range plus a tenth of it, but at least 50 more. 1000 gives 1100 and 510
    // gives 561, while 499 has a tenth of only 49 and so gets 50, making 549. The engagement
    // column picks the rules: 2 and 5 share one set, and so do 3 and 4.
    struct Case {
        int32_t range, reach, engagement;
        const RulesOfEngagement* rules;
    } const cases[] = {
        {300, 350, 0, &RulesOfEngagements::g_PhisycalSkill}, {1000, 1100, 1, &RulesOfEngagements::g_MagicalSkill},
        {0, 50, 2, &RulesOfEngagements::g_AlwaysHit},        {499, 549, 3, &RulesOfEngagements::g_CureSkill},
        {510, 561, 4, &RulesOfEngagements::g_CureSkill},     {40, 90, 5, &RulesOfEngagements::g_AlwaysHit},
    };
    skill_test::Tables t;
    uint16_t id = 1;
    for (const Case& c : cases) {
        Skill s(id, "S" + std::to_string(id));
        s.Col<int32_t>(I::kRange, c.range);
        s.engagement = c.engagement;
        t.skills.push_back(s);
        ++id;
    }
    ASSERT_EQ(Load(t), nullptr);
    // The IDs were given out from 1 in the order of the cases, so counting again pairs each record
    // with its case.
    id = 1;
    for (const Case& c : cases) {
        const SkillDataIndex* s = g_SkillDataBox.sdb_FindSkill(id++);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ReachRange, c.reach) << c.range;
        EXPECT_EQ(s->Engagement, c.rules) << c.engagement;
    }
}

TEST_F(SkillTables, SpecialArgumentsShareIgnoreAndOverwriteByKind) {
    skill_test::Tables t;
    // 36 writes 25's entry; 38 fills its own and only 25's value.
    t.skills.push_back(Skill(1, "Warp").Special(0, 36, 70));
    // The slots are read in order: 25 sets its entry to 40, then 38 replaces that value with 90
    // and leaves the set flag at 1.
    t.skills.push_back(Skill(2, "Warp2").Special(0, 25, 40).Special(1, 38, 90));
    // Without a 25 in the row, 38 still leaves its value in 25's entry but not the flag. A value
    // there does not mean that the kind is set.
    t.skills.push_back(Skill(3, "Pull").Special(0, 38, 55));
    // Unused kinds and kinds outside 1-73 set nothing; a later one of a kind wins.
    t.skills.push_back(
        Skill(4, "Odd").Special(0, 30, 1).Special(1, 0, 2).Special(2, 74, 3).Special(3, 1, 10).Special(4, 1, 20));
    // The first two kinds lie far outside the table and must not write beside it. The third is in
    // range, and its 101 is the one state ID the dictionary knows.
    t.skills.push_back(Skill(5, "Far").Special(0, 1000000, 1).Special(1, -5, 1).Special(2, 51, 101));
    ASSERT_EQ(Load(t), nullptr);
    // Indexes the arguments directly, so the kind has to be within the table; sdi_SpecialValue,
    // used at the end, is the way that takes any number.
    auto arg = [](uint16_t id, int kind) { return g_SkillDataBox.sdb_FindSkill(id)->SpecialArgs[kind]; };
    EXPECT_EQ(arg(1, 25).set, 1);
    EXPECT_EQ(arg(1, 25).value, 70);
    EXPECT_EQ(arg(1, 36).set, 0);
    EXPECT_EQ(arg(2, 25).set, 1);
    EXPECT_EQ(arg(2, 25).value, 90);
    EXPECT_EQ(arg(2, 38).value, 90);
    EXPECT_EQ(arg(3, 25).set, 0);
    EXPECT_EQ(arg(3, 25).value, 55);
    EXPECT_EQ(arg(3, 38).set, 1);
    // Kind 1 is left out because the row does set it: 10 in slot 3, then 20 in slot 4, and the
    // later slot wins.
    for (int kind = 0; kind < SkillDataIndex::kSpecialKinds; ++kind) {
        if (kind == 1) continue;
        EXPECT_EQ(arg(4, kind).set, 0) << kind;
    }
    EXPECT_EQ(arg(4, 1).value, 20);
    EXPECT_EQ(arg(5, 51).value, 101);
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(5)->sdi_SpecialValue(1000000), 0);
}

TEST_F(SkillTables, StatesResolveToTheirIndexAndDashToNone) {
    skill_test::Tables t;
    Skill s(1, "Buff");
    // The state's name takes 32 bytes; its two 4-byte arguments follow at 32 and 36.
    s.State(0, "StaBuff").Col<int32_t>(I::kAbState + 32, 3).Col<int32_t>(I::kAbState + 36, 4000);
    t.skills.push_back(s);
    ASSERT_EQ(Load(t), nullptr);
    const SkillDataIndex* r = g_SkillDataBox.sdb_FindSkill(1);
    // The record holds the dictionary's index 5, not the state's ID 101.
    EXPECT_EQ(r->AbStates[0].index, 5u);
    EXPECT_EQ(r->AbStates[0].arg1, 3);
    EXPECT_EQ(r->AbStates[0].arg2, 4000);
    EXPECT_EQ(r->AbStates[1].index, SkillDataIndex::kNoAbstate);
}

TEST_F(SkillTables, RowsNamingNoSkillAreSkippedOrLoggedAndLoadingGoesOn) {
    skill_test::Tables t;
    t.skills = {Skill(1, "Aura"), Skill(2, "Plain")};
    t.toggles = {"Aura", "NoSuchSkill"};
    t.areas = {"NoSuchArea"};
    // A null result shows that neither the unknown toggle nor the unknown area stopped the load.
    ASSERT_EQ(Load(t), nullptr);
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(1)->ToggleRows.size(), 1u);
    EXPECT_FALSE(g_SkillDataBox.sdb_FindSkill(2)->sdi_IsToggle());
    // The unknown toggle skill logs; the area row without a skill says nothing.
    EXPECT_EQ(Logged("SkillDataBox::GetSkillIndexByName : Invalid Skill"), 1u);
    EXPECT_EQ(Logged("undefined error"), 0u);
    EXPECT_TRUE(g_SkillDataBox.sdb_FindSkill(2)->AreaEntries.empty());

    // "-" is not special to the lookup by name: it gives null and logs like an unknown name, which
    // brings the count from 1 to 2.
    EXPECT_EQ(g_SkillDataBox.GetSkillIndexByName("-"), nullptr);
    EXPECT_EQ(Logged("SkillDataBox::GetSkillIndexByName : Invalid Skill"), 2u);
}

TEST_F(SkillTables, DataChecksOnlyWarn) {
    skill_test::Tables t;
    Skill a(1, "Cut01"), b(2, "Cut02");
    a.name = "Cut[01]";
    b.name = "Cut[02]";
    b.step = 1;           // the name says 2
    // The link to the previous step is what lets the loader compare the two skills; the SP warning
    // and the second power warning below depend on it.
    b.demand = "Cut01";
    a.Col<int32_t>(I::kSP, 20);  // the next step costs less
    // These are the powers of levels 1 and 2 of the same skill, and they fall from 9 to 4. Against
    // the next step, whose power is 0, the 9 falls as well. The two findings log separate lines,
    // and the one across steps also shows the display name.
    a.Col<int32_t>(I::kEmpowPower, 9).Col<int32_t>(I::kEmpowPower + 4, 4);
    t.skills = {a, b};
    ASSERT_EQ(Load(t), nullptr);
    EXPECT_EQ(Logged("Skill Name : Cut02(Cut[02]) : Invalid Step(1)"), 1u);
    EXPECT_EQ(Logged("Skill Name : Cut01(Cut[01]) : Invalid SP(1-20, 2-0)"), 1u);
    EXPECT_EQ(Logged("Skill Name : Cut01 : Invalid Power(1-9, 2-4)"), 1u);
    EXPECT_EQ(Logged("Skill Name : Cut01(Cut[01]) : Invalid Power(1-9, 2-0)"), 1u);
}

TEST_F(SkillTables, InconsistenciesStopTheServerWithTheirLines) {
    // line is the text expected in the log, exit the function name the load returns. The two
    // differ because one function can stop for several reasons.
    struct Case {
        const char* what;
        skill_test::Tables tables;
        const char* line;
        const char* exit;
    };
    std::vector<Case> cases;
    {
        skill_test::Tables t;
        // With neither skills nor special ones both tables are empty, which is caught before the
        // special skills are looked for.
        t.specials = false;
        cases.push_back({"a server table with no rows", t, "SkillDataBox::sdb_Load : Error in record number",
                         "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A"), Skill(2, "B")};
        // The names still agree here, so the ID is the only difference and is what gets reported.
        t.skills[1].serverId = 3;
        cases.push_back({"another ID at one position", t, "SkillDataBox::sdb_Load : SkillID Unsync",
                         "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A"), Skill(2, "B")};
        // ID and name both differ at this position. The name's line is expected, which fixes the
        // order of the two checks.
        t.skills[1].serverId = 3;
        t.skills[1].serverInx = "C";
        cases.push_back({"another name first", t, "SkillDataBox::sdb_Load : Index not match", "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A")};
        t.infoOnly = {Skill(2, "B")};
        cases.push_back({"a count mismatch", t, "SkillDataBox::sdb_Load : Number mismatch", "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A")};
        // The valid engagements are 0 to 5, so this is the first one past the end.
        t.skills[0].engagement = 6;
        cases.push_back({"engagement 6", t, "SkillDataBox::sdb_Load : Invalid Engagement", "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A").State(2, "StaUnknown")};
        cases.push_back({"an unknown state", t, "SkillDataBox::SkillDataIndex::sdi_SetAbstate : StateName wrong",
                         "SkillDataBox::SkillDataIndex::sdi_SetAbstate"});
    }
    {
        skill_test::Tables t;
        // The argument of kind 59 is checked as a state ID, and the dictionary knows 101 but not
        // 102.
        t.skills = {Skill(1, "A").Special(4, 59, 102)};
        cases.push_back({"an unknown state of kind 59", t,
                         "SkillDataIndex::sdi_SetArgument : sdi_SETABSTATEME invalid abstate",
                         "SkillDataIndex::sdi_SetArgument"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A")};
        t.skills[0].demand = "Nowhere";
        cases.push_back({"an unknown previous step", t, "SkillDataBox::sdb_Load : Invalid Prestep",
                         "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A"), Skill(2, "B")};
        // Each name exists, so the lookups succeed and only following the steps shows the circle.
        // It ends in the same line as a missing previous step.
        t.skills[0].demand = "B";
        t.skills[1].demand = "A";
        cases.push_back({"steps that run in a circle", t, "SkillDataBox::sdb_Load : Invalid Prestep",
                         "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        t.skills = {Skill(1, "A")};
        // Unlike the first case there is a skill row, so the load passes the row count and stops
        // only when it looks for the special skills.
        t.specials = false;
        cases.push_back({"no special skills", t, "SkillDataBox::sdb_MakeSpecialSkill : Invalid Skill",
                         "SkillDataBox::sdb_MakeSpecialSkill"});
    }
    {
        skill_test::Tables t;
        // The test's one skill and the six special ones make 7, so 8 area rows are one too many.
        // The count has to be checked before the bitmaps, which do not exist either.
        t.areas.assign(8, "A");
        t.skills = {Skill(1, "A")};
        cases.push_back({"more area rows than skills", t, "SkillDataBox::sdb_Load : too many area_skill num",
                         "SkillDataBox::sdb_Load"});
    }
    {
        skill_test::Tables t;
        // The row names a real skill, so its bitmap is opened, and Tables gives it a name without
        // a file.
        t.areas = {"A"};
        t.skills = {Skill(1, "A")};
        cases.push_back({"an unknown bitmap", t, "SkillDataBox::sdb_Load : undefined error - data get error",
                         "SkillDataBox::sdb_Load"});
    }
    for (const Case& c : cases) {
        // The cases reuse names such as "A" under changing conditions, so names left by the case
        // before must not take part.
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        // All cases log into the same folder and several share a line, so only growth since this
        // point counts.
        const size_t before = Logged(c.line);
        const char* stop = Load(c.tables);
        ASSERT_NE(stop, nullptr) << c.what;
        EXPECT_STREQ(stop, c.exit) << c.what;
        EXPECT_GT(Logged(c.line), before) << c.what;
    }
}

TEST_F(SkillTables, ReloadBuildsTheIndexAgain) {
    skill_test::Tables t;
    t.skills = {Skill(1, "A")};
    ASSERT_EQ(Load(t), nullptr);
    t.skills.push_back(Skill(2, "B"));
    // The tables are written without a load, so the new skill can get into the box only through
    // the reload.
    t.Write();
    g_SkillDataBox.sdb_Reload();
    EXPECT_NE(g_SkillDataBox.sdb_FindSkill(2), nullptr);
    // Two skills and the six special ones, counted anew and not added to the 7 of the first load.
    EXPECT_EQ(g_SkillDataBox.sdb_Count(), 8);
    EXPECT_EQ(Logged("Reroad ActiveSkillData"), 1u);
}

// --- passives ---

PassiveSkill SkillTablesPassive(uint16_t id, const std::string& name, const std::string& prev = "-") {
    PassiveSkill row{};
    Put<uint16_t>(row, 0, id);
    Text(row, 2, name);
    Text(row, 70, prev);
    // The 77 and the 88 are there to be wiped: the test below expects 0 at both offsets after
    // loading.
    Put<int32_t>(row, 102, 77);
    Put<int32_t>(row, 150, 88);
    return row;
}

PSkillSetAbstate SkillTablesSetState(const std::string& passive) {
    PSkillSetAbstate row{};
    Text(row, 0, passive);
    return row;
}

TEST_F(SkillTables, PassivesByIDWithTheirSetStatesLinkedAlongTheirSteps) {
    // The rows come in the order 3, 1, 7, with the second step before the first. The name
    // PowerofLove01 must be present, or the load stops.
    WriteRows<PassiveSkill>({SkillTablesPassive(3, "Might02", "Might01"), SkillTablesPassive(1, "Might01"), SkillTablesPassive(7, "PowerofLove01")});
    WriteRows<PSkillSetAbstate>({SkillTablesSetState("Might01"), SkillTablesSetState("Might02")});
    PassiveDataBox box;
    ASSERT_EQ(box.pdb_TryLoad(), nullptr);
    EXPECT_EQ(box.pdb_PowerOfLove(), 7);
    const PassiveSkill* might = box.pdb_FindPassive(3);
    EXPECT_EQ(SkillDataIndex::sdi_Read<uint16_t>(might, 0), 3);
    EXPECT_EQ(SkillDataIndex::sdi_Read<int32_t>(might, 102), 0);
    EXPECT_EQ(SkillDataIndex::sdi_Read<int32_t>(might, 150), 0);
    // IDs without a row, and past the array, read the default row.
    for (uint16_t id : {uint16_t(2), uint16_t(8), uint16_t(0xFFFF)}) {
        // 2 is a gap below the highest ID 7, 8 is the first past it, and 0xFFFF is far beyond. All
        // three get a row and not null, so callers need no null check but can tell the default by
        // its own ID, 0xFFFF.
        const PassiveSkill* none = box.pdb_FindPassive(id);
        EXPECT_EQ(SkillDataIndex::sdi_Read<uint16_t>(none, 0), 0xFFFF);
        EXPECT_EQ(SkillDataIndex::sdi_Read<int32_t>(none, 106), 1000);
        EXPECT_EQ(SkillDataIndex::sdi_Read<int32_t>(none, 138), 1000);
    }
    // The walk over the rows ends at the default row.
    int at = 0;
    // Starts at 1 because the row at index 0 is already counted before the first step.
    int rows = 1;
    while (box.pdb_NextIndex(&at)) ++rows;
    EXPECT_EQ(rows, 3);
    // Index 3 is one past the three loaded rows and holds the default row.
    EXPECT_EQ(SkillDataIndex::sdi_Read<uint16_t>(box.pdb_GetByIndex(3), 0), 0xFFFF);
    const auto* first = box.pdb_FirstSetAbstate(1);
    const auto* second = box.pdb_FirstSetAbstate(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The set states are joined through the steps of their passives: Might02 names Might01 as its
    // previous one, so its entry follows that of Might01.
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(box.pdb_FirstSetAbstate(7), nullptr);
    // A passive's name is no active skill.
    EXPECT_EQ(SkillDataBoxNames::KindOf(SkillDataBoxNames::SkillNameTrie().bt_Find("Might02")),
              SkillDataBoxNames::kPassive);
    // The trie knows the name, but as a passive, so the lookup of active skills has to refuse it.
    EXPECT_EQ(g_SkillDataBox.GetSkillIndexByName("Might02"), nullptr);
}

TEST_F(SkillTables, PassiveFaultsStopTheServer) {
    // Each case has a single fault: the first and third include PowerofLove01, so its absence
    // cannot be what stops them.
    struct Case {
        const char* what;
        std::vector<PassiveSkill> rows;
        std::vector<PSkillSetAbstate> sets;
        const char* line;
    } const cases[] = {
        {"a duplicate ID", {SkillTablesPassive(1, "A"), SkillTablesPassive(1, "B"), SkillTablesPassive(2, "PowerofLove01")}, {},
         "PassiveDataBox::pdb_Load : Dublicate id"},
        {"no PowerofLove01", {SkillTablesPassive(1, "A")}, {}, "PassiveDataBox::sdb_MakeSpecialSkill : Invalid Skill"},
        {"a set state of an unknown passive", {SkillTablesPassive(2, "PowerofLove01")}, {SkillTablesSetState("Nobody")},
         "PassiveDataBox::sdb_MakeSpecialSkill : Invalid Skill"},
    };
    for (const Case& c : cases) {
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        WriteRows(c.rows);
        WriteRows(c.sets);
        // The last two cases end in the same log line, so each one is measured by the growth of
        // the count. It must be exactly one, because the load stops at the first fault.
        const size_t before = Logged(c.line);
        PassiveDataBox box;
        EXPECT_NE(box.pdb_TryLoad(), nullptr) << c.what;
        EXPECT_EQ(Logged(c.line), before + 1) << c.what;
    }
}

} // namespace
