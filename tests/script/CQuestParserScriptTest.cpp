// The quest script language: statements with their arguments, optional
// words that go back to be the next statement, IF operands, registers and
// labels, and what a script must be to load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/CQuestParserScript.h"
#include "script/QuestParserData.h"
#include "support/TempDir.h"

namespace {

using Q = CQuestParserScript;

// The code of a packed record, read by value.
uint32_t CodeOf(const QuestStatement& s) { return s.Code; }

// Every statement of a loaded script up to its end.
std::vector<QuestStatement> Statements(Q& s) {
    std::vector<QuestStatement> out;
    for (int guard = 0; guard < 1000; ++guard) {
        const QuestStatement& st = s.qps_Next();
        if (st.Code == Q::QSC_EOF) break;
        out.push_back(st);
    }
    return out;
}

TEST(QuestScript, StatementsCarryTheirArgumentsAndOptionalWordsGoBack) {
    Q s;
    ASSERT_TRUE(s.qps_Load(77, "say 12 npc 305\nSAY 12 NPC END\nSAY 4,ME\nDONE\nDONE 120\n"
                               "DELETE_ITEM 500 all\nDELETE_ITEM 500\nCREATE_ITEM 9 3 PROGRESS 2\n"
                               "CALLPS Film arg\nSCENARIO 8 GET_PLAYER_LEVEL var2 SET_ABSTATE Stun 3 4000\n"));
    const std::vector<QuestStatement> st = Statements(s);
    ASSERT_EQ(st.size(), 14u);
    EXPECT_EQ(CodeOf(st[0]), Q::QSC_SAY);
    EXPECT_EQ(st[0].Get32(5), 12u);
    EXPECT_EQ(st[0].Get32(9), 0u);
    EXPECT_EQ(st[0].Get16(13), 305);
    EXPECT_EQ(st[1].Get16(13), 0xFFFF);  // END is no number: it is the next statement
    EXPECT_EQ(CodeOf(st[2]), Q::QSC_END);
    EXPECT_EQ(st[3].Get32(9), 1u);  // ME
    EXPECT_EQ(CodeOf(st[4]), Q::QSC_DONE);
    EXPECT_EQ(st[4].Get16(5), 77);  // the script's own quest
    EXPECT_EQ(st[5].Get16(5), 120);
    EXPECT_EQ(st[6].Get16(5), 500);
    EXPECT_EQ(st[6].Get32(7), 0xFFFFFFFFu);
    EXPECT_EQ(st[7].Get32(7), 1u);
    EXPECT_EQ(st[8].Get32(7), 3u);
    EXPECT_EQ(CodeOf(st[9]), Q::QSC_PROGRESS);
    EXPECT_EQ(st[9].Get8(7), 2);
    EXPECT_EQ(st[9].Get16(5), 77);
    EXPECT_STREQ(st[10].Text(5), "Film");
    EXPECT_STREQ(st[10].Text(69), "arg");
    EXPECT_EQ(st[11].Get16(5), 8);
    EXPECT_EQ(CodeOf(st[12]), Q::QSC_GET_PLAYER_LEVEL);
    EXPECT_EQ(st[12].Get32(5), 2u);
    EXPECT_EQ(CodeOf(st[13]), Q::QSC_SET_ABSTATE);
    EXPECT_EQ(s.WordAt(st[13].Get32(5)), "Stun");
    EXPECT_EQ(st[13].Get8(9), 3);
    EXPECT_EQ(st[13].Get32(10), 4000u);
}

// Bytes a statement does not set are zero: nothing of an earlier
// statement's text reaches the client with a later one.
TEST(QuestScript, TheRecordKeepsNothingOfTheStatementBefore) {
    Q s;
    ASSERT_TRUE(s.qps_Load(1, "CALLPS LongFilmName LongArgument\nEND\n"));
    s.qps_Next();
    const QuestStatement& end = s.qps_Next();
    EXPECT_EQ(CodeOf(end), Q::QSC_END);
    for (uint8_t b : end.Args) ASSERT_EQ(b, 0);
}

// What makes a script unloadable: each case fails the whole load.
TEST(QuestScript, AnUnreadableStatementOrLabelFailsTheLoad) {
    zone_test::ScopedTempDir dir;
    zone_test::WriteFile("qp.txt", "BossMob 2\n");
    ASSERT_TRUE(LoadQuestParserData("qp.txt"));
    const std::string longName(64, 'f');
    const char* bad[] = {
        "",                           // empty
        "SAY 1\n",                    // SAY without NPC or ME
        "SAY x NPC\n",                // a text number that is none
        "HELLO\n",                    // no statement word
        ":\n",                        // a colon alone
        "ERROR\n",                    // not written in a script
        "REPEAT_QUEST_GIVE_UP\n",     // the engine's own
        "SET VAR1 BossMob\n",         // SET takes no QuestParser names
        "SET VAR9 1\n",               // no such register
        "IF VAR1 =! 3\n",             // no such comparison
        "IF VAR1 == Nobody\n",        // neither register, name nor number
        "GET_PLAYER_RACE PROGESS\n",  // PROGESS is no target of these
        "DELETE_ITEM -5\n",           // numbers have no sign
        ":again\n:AGAIN\n",           // one label twice, without case
        "PROGRESS\n",                 // a required number missing at the end
    };
    for (const char* text : bad) {
        Q s;
        EXPECT_FALSE(s.qps_Load(1, text)) << text;
        EXPECT_EQ(CodeOf(s.qps_Next()), Q::QSC_EOF) << text;
    }
    Q s;
    EXPECT_FALSE(s.qps_Load(1, ("CALLPS " + longName + " a\n").c_str()));  // a name past its field
    std::string many;
    for (int i = 0; i < 65; ++i) many += ":L" + std::to_string(i) + "\n";
    EXPECT_FALSE(s.qps_Load(1, many.c_str()));
    many.erase(many.rfind(":L64"));
    EXPECT_TRUE(s.qps_Load(1, many.c_str()));
    EXPECT_EQ(s.LabelCount(), 64);

}

// A comment runs to its line's end, whatever words it holds.
TEST(QuestScript, AScriptOfCommentsLoadsAndHoldsNothingElse) {
    Q s;
    ASSERT_TRUE(s.qps_Load(1, "; a comment line\n; another, with SAY in it\n;\n"));
    for (int i = 0; i < 3; ++i) {
        const QuestStatement st = s.qps_Next();
        EXPECT_EQ(CodeOf(st), Q::QSC_COMMENT);
        EXPECT_EQ(s.qps_Execute(st), 1);
    }
    EXPECT_EQ(CodeOf(s.qps_Next()), Q::QSC_EOF);
}

// The script runs its own statements as the engine would drive it.
struct EngineRun {
    Q& s;
    // Runs to the end and gives the codes the engine would see.
    std::vector<uint32_t> Engine() {
        std::vector<uint32_t> seen;
        for (int guard = 0; guard < 200; ++guard) {
            const QuestStatement st = s.qps_Next();
            if (st.Code == Q::QSC_EOF) break;
            if (s.qps_Execute(st) == 0) {
                if (st.Code == Q::QSC_GOTO || st.Code == Q::QSC_SET) {
                    seen.push_back(Q::QSC_ERROR);
                    break;
                }
                if (st.Code != Q::QSC_IF) seen.push_back(st.Code);
            }
        }
        return seen;
    }
};

TEST(QuestScript, IfCompareUnsignedAndJumpsGoToLabels) {
    zone_test::ScopedTempDir dir;
    zone_test::WriteFile("qp.txt", "BossMob 2\n");
    ASSERT_TRUE(LoadQuestParserData("qp.txt"));
    const char* loop =
        "SET VAR1 0\n"
        ":again\n"
        "ADD VAR1 1\n"
        "SAY 1 ME\n"
        "IF var1 >= 3\n"
        "GOTO out\n"
        "GOTO AGAIN\n"
        ":out\n"
        "END\n";
    Q s;
    ASSERT_TRUE(s.qps_Load(5, loop));
    EngineRun run{s};
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_SAY, Q::QSC_SAY, Q::QSC_SAY, Q::QSC_END}));
    EXPECT_EQ(s.m_Register[1], 3u);

    // A VAR1 that wrapped below zero is large.
    ASSERT_TRUE(s.qps_Load(5, "SUB VAR1 1\nIF VAR1 >= 3\nSAY 1 ME\nEND\n"));
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_SAY, Q::QSC_END}));
    EXPECT_EQ(s.m_Register[1], 0xFFFFFFFFu);

    // A QuestParser name on either side of an IF.
    ASSERT_TRUE(s.qps_Load(5, "SET RESULT 2\nIF RESULT == BossMob\nSAY 1 ME\nIF BossMob < 2\nSAY 2 ME\nEND\n"));
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_SAY, Q::QSC_END}));

    // PROGESS without a record of the quest: the IF is not run, and the
    // statement after it is.
    CQuest quests;
    ASSERT_TRUE(quests.Reserve(2));
    s.SetQuest(&quests);
    ASSERT_TRUE(s.qps_Load(5, "IF PROGESS == 2\nSAY 1 ME\nEND\n"));
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_SAY, Q::QSC_END}));
    QuestRecord r{};
    r.QuestID = 5;
    r.State = QuestState::Doing;
    r.Progress = 1;
    ASSERT_TRUE(quests.PutRecord(r));
    ASSERT_TRUE(s.qps_Load(5, "IF PROGESS == 2\nSAY 1 ME\nEND\n"));
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_END}));

    // A 16-character label is kept as 15: the full name finds nothing.
    ASSERT_TRUE(s.qps_Load(5, ":abcdefghijklmnop\nGOTO abcdefghijklmnop\n"));
    EXPECT_STREQ(s.LabelName(0), "abcdefghijklmno");
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_ERROR}));
    // The cut name, in another case, is found.
    ASSERT_TRUE(s.qps_Load(5, ":abcdefghijklmnop\nIF VAR2 == 1\nGOTO end\nSET VAR2 1\nGOTO ABCDEFGHIJKLMNO\n"
                              ":end\nEND\n"));
    EXPECT_EQ(run.Engine(), (std::vector<uint32_t>{Q::QSC_END}));
    EXPECT_EQ(s.m_Register[2], 1u);
}

// Codes above the script's own answer 1; the engine's answer 0.
TEST(QuestScript, ExecuteLeavesTheEnginesStatementsToIt) {
    Q s;
    ASSERT_TRUE(s.qps_Load(5, "END\n"));
    QuestStatement st{};
    for (uint32_t code : {Q::QSC_END, Q::QSC_SAY, Q::QSC_ACCEPT, Q::QSC_GET_ITEM_LOT, Q::QSC_ERROR}) {
        st.Code = code;
        EXPECT_EQ(s.qps_Execute(st), 0) << code;
    }
    for (uint32_t code : {Q::QSC_MAX, Q::QSC_EOF, Q::QSC_UNKNOWNED, Q::QSC_LABEL}) {
        st.Code = code;
        EXPECT_EQ(s.qps_Execute(st), 1) << code;
    }
    // A target past the named registers is not written.
    st = {};
    st.Code = Q::QSC_SET;
    st.Put32(5, 7);
    st.Put32(13, Q::OP_CONSTANT);
    EXPECT_EQ(s.qps_Execute(st), 0);
    EXPECT_EQ(s.m_Register[7], 0u);
}

} // namespace
