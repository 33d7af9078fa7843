// Running parsed event scripts on a frame stack: evaluation, the steps of the
// built-in statements, frames, variables and breaks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "script/quill/QuillBuiltinFunctions.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/StatementPrototypeTable.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

namespace qn = QuillEventScriptNode;
using QuillScriptStack::FrameStack;

// Runs small Quill scripts on a real frame stack and checks how many steps they take, which values
// their variables end with and what the log says. Start parses the text, resets the stack and
// pushes the given globals; Run then steps the film to its end, after which Var, Log or vs_Count
// give the result. SetUp builds the statement prototypes and binds the built-in functions before a
// script is loaded. Script and frame stack belong to the fixture, so a test can start one script
// after another in a loop.
class QuillInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_StatementPrototypeTable.spt_Build();
        QuillBuiltinFunctions_Bind();
    }
    void TearDown() override { g_StatementPrototypeTable.spt_Clear(); }

    // Loads the script and starts a film with these variables declared first
    // (they outlive main, so the test can read them at the end).
    void Start(const std::string& text, const std::map<std::string, std::string>& globals = {}) {
        int line = 0;
        // A failed ASSERT leaves this helper alone, so the calling test still goes on to its next
        // line.
        ASSERT_TRUE(script.s_LoadText(text.data(), text.size(), &line)) << "line " << line << ": " << text;
        StartFilm(*fs, globals);
    }
    // Takes the stack as a parameter so that a second film can run the same loaded script beside
    // the fixture's own.
    void StartFilm(FrameStack& f, const std::map<std::string, std::string>& globals) {
        f.fs_Reset(&script);
        // The map hands out its names in sorted order, so the globals are pushed by name and not
        // in the order the test wrote them.
        for (const auto& [name, value] : globals)
            ScriptValueCopy(f.fs_Variables().vs_PushVariable(name.c_str()), value.c_str());
    }
    // Steps until a step answers 0; the number of steps taken.
    int Run(int limit = 100000) {
        // The step that answers 0 is counted too, so a film that ends at once gives 1.
        for (int step = 1; step <= limit; ++step)
            if (fs->fs_Step(0) == 0)
                return step;
        // The film was still running at the limit; -1 can't be mistaken for a count, which starts
        // at 1.
        return -1;
    }
    std::string Var(const char* name) { return fs->fs_VariableValue(name)->text; }
    std::string Log() const { return zone_test::AllLogText(dir.path()); }

    zone_test::ScopedTempDir dir;
    qn::Script script;
    std::unique_ptr<FrameStack> fs = std::make_unique<FrameStack>();
};

// Operators have no precedence and group from the right: 10 - 3 - 2 is 10 - (3 - 2) = 9, and 2 * 3
// + 4 is 2 * (3 + 4) = 14. In 1 + 4 / 0 the failed right side still leaves its 4, which gives 5.
// Adding to "abc12" counts up the number at its end. With n holding "x", n reads as that text
// while #n reads the variable x.
TEST_F(QuillInterpreterTest, Expressions) {
    struct Row {
        const char* express;
        const char* result;
    } rows[] = {
        {"10 - 3 - 2", "9"},
        {"2 * 3 + 4", "14"},
        {"(10 - 3) - 2", "5"},
        {"1 + 4 / 0", "5"},
        {"\"ab\" % 12", "ab12"},
        {"\"abc12\" + 3", "abc15"},
        {"x + 1", "6"},
        // The assignment's target is read before it is written.
        {"1 + x", "6"},
        {"n", "x"},
        {"#n", "5"},
        {"@Random(4 4)", "4"},
    };
    for (const auto& r : rows) {
        Start(std::string("open [main] r = ") + r.express + " . close", {{"x", "5"}, {"n", "x"}, {"r", ""}});
        // The same 7 steps for each row: an assignment costs four steps however long its
        // expression is.
        EXPECT_EQ(Run(), 7) << r.express;
        EXPECT_EQ(Var("r"), r.result) << r.express;
    }
}

// Two assignments would take 1 + 4 + 4 + 2 = 11 steps. The film ends at step 4 instead, before
// either one has written r.
TEST_F(QuillInterpreterTest, AFailedDivisionEndsTheFilm) {
    Start("open [main] r = 4 / 0 . r = 1 . close", {{"r", "x"}});
    EXPECT_EQ(Run(), 4);
    EXPECT_EQ(Var("r"), "x");
}

// Each branch taken appends its own word to r, so the final text shows both the choice and the
// order, and a wrong branch would leave a "no" in it. The "-nosign" part shows that == finds "-5"
// equal to 5, and the last line that an if may go straight to else.
TEST_F(QuillInterpreterTest, ConditionsChooseTheBranch) {
    Start("open [main]\n"
          " if a == 1 then open r = r % \"then\" . close else open r = r % \"else\" . close\n"
          " if a > 1 then open r = r % \"no\" . close else if a =!= \"1\" then open r = r % \"no\" . close\n"
          "   else open r = r % \"-elseif\" . close\n"
          " if a === \"1\" then open r = r % \"-same\" . close\n"
          " if \"-5\" == 5 then open r = r % \"-nosign\" . close\n"
          " if a != 1 else open r = r % \"-bare\" . close\n"
          "close",
          {{"a", "1"}, {"r", ""}});
    Run();
    EXPECT_EQ(Var("r"), "then-elseif-same-nosign-bare");
}

// A script without [main] ends on its first step. An empty main costs 3, and each assignment,
// print or inner block adds 4, whether or not a function is called in it.
TEST_F(QuillInterpreterTest, StepCosts) {
    struct Row {
        const char* text;
        int steps;
    } rows[] = {
        {"open [other] close", 1},
        {"open [main] close", 3},
        {"open [main] x = 1 . close", 7},
        {"open [main] x = 1 . print @Random(1 10) . close", 11},
        {"open [main] open x = 1 . close close", 11},
    };
    for (const auto& r : rows) {
        Start(r.text, {{"x", ""}});
        EXPECT_EQ(Run(), r.steps) << r.text;
    }
}

// The variable r is written in the innermost block and after behind the last inner close. At depth
// 15 both stay 0, so the whole film ends there and not just the block that was too deep.
TEST_F(QuillInterpreterTest, FourteenNestedBlocksRunAndFifteenEndTheFilm) {
    for (int depth : {14, 15}) {
        std::string text = "open [main] ";
        for (int i = 0; i < depth; ++i)
            text += "open ";
        text += "r = 1 . ";
        for (int i = 0; i < depth; ++i)
            text += "close ";
        text += "after = 1 . close";
        Start(text, {{"r", "0"}, {"after", "0"}});
        Run();
        EXPECT_EQ(Var("r"), depth == 14 ? "1" : "0") << depth;
        EXPECT_EQ(Var("after"), depth == 14 ? "1" : "0") << depth;
    }
}

// No globals are pushed here, so the script's own declarations fill all 127 places. The names
// count from v0, which makes v127 the 128th; its declaration ends the film at its third step,
// hence 512 steps against 511.
TEST_F(QuillInterpreterTest, AtMost127Variables) {
    for (int count : {127, 128}) {
        std::string text = "open [main]\n";
        for (int i = 0; i < count; ++i)
            text += "var v" + std::to_string(i) + " " + std::to_string(i) + " .\n";
        text += "close\n";
        Start(text);
        // Four steps a declaration, one to start and two to end.
        EXPECT_EQ(Run(), count == 127 ? 1 + 4 * 127 + 2 : 1 + 4 * 127 + 3) << count;
    }
    EXPECT_NE(Log().find("Variable stack overflow[v127]"), std::string::npos);
}

// The called block's x hides main's x until the block ends. The final count of 2 is r and s alone,
// as main's own x is dropped too.
TEST_F(QuillInterpreterTest, ACalledBlocksVariablesEndWithIt) {
    Start("open [main] var x \"outer\" . call \"sub\" . r = x . close\n"
          "open [sub] var x \"inner\" . s = x . close\n",
          {{"r", ""}, {"s", ""}});
    Run();
    EXPECT_EQ(Var("s"), "inner");
    EXPECT_EQ(Var("r"), "outer");
    EXPECT_EQ(fs->fs_Variables().vs_Count(), 2);
}

// The block runs three times with n at 0, 1 and 2 on entry, and each run declares its own d. Since
// r starts as "unset", the empty result proves that the assignment ran and found no d.
TEST_F(QuillInterpreterTest, EachLevelOfARecursiveCallDropsItsOwnVariables) {
    Start("open [main] call \"rec\" . r = d . close\n"
          "open [rec] var d n . n = n + 1 . if n < 3 then open call \"rec\" . close close\n",
          {{"n", "0"}, {"r", "unset"}});
    Run();
    EXPECT_EQ(Var("n"), "3");
    // No level's d outlives it.
    EXPECT_EQ(Var("r"), "");
    EXPECT_EQ(fs->fs_Variables().vs_Count(), 2);
}

// The films are stepped in turn and start from different depths, 1 and 3 globals. If a block kept
// its variable mark in the shared script, one film would cut its stack back to the other's depth.
TEST_F(QuillInterpreterTest, TwoFilmsOfOneScriptKeepTheirOwnVariables) {
    Start("open [main] var a 1 . var b 2 . close\n", {{"g", ""}});
    FrameStack other;
    StartFilm(other, {{"g1", ""}, {"g2", ""}, {"g3", ""}});
    int answerA = 1, answerB = 1;
    while (answerA || answerB) {
        if (answerA)
            answerA = fs->fs_Step(0);
        if (answerB)
            answerB = other.fs_Step(1);
    }
    EXPECT_EQ(fs->fs_Variables().vs_Count(), 1);
    EXPECT_EQ(other.fs_Variables().vs_Count(), 3);
}

// In the first loop i reaches 1, 2 and 3 and after counts each round. In the second the round with
// i at 2 is cut short, which leaves 2. In the third after copies i until the break at 3, so it
// keeps 2.
TEST_F(QuillInterpreterTest, Breaks) {
    struct Row {
        const char* body;
        const char* after;
        int lastStep;
    } rows[] = {
        // Without a label only the then-block ends.
        {"while i < 3 open [body] i = i + 1 . if i == 2 then open break . hit = 1 . close after = after + 1 . close",
         "3", 0},
        // Naming the loop's body starts the next test of the condition.
        {"while i < 3 open [body] i = i + 1 . if i == 2 then open break \"body\" . close after = after + 1 . close",
         "2", 0},
        // Only naming a block around it leaves an infinite loop.
        {"open [outer] infinite open i = i + 1 . if i == 3 then open break \"outer\" . close after = i . close close",
         "2", 0},
        // A label no block answers to ends the film.
        {"break \"nowhere\" . after = 9 .", "0", 0},
    };
    for (const auto& r : rows) {
        Start(std::string("open [main] ") + r.body + " close", {{"i", "0"}, {"after", "0"}, {"hit", "0"}});
        // Run gives -1 for a loop that never ends, so this also checks that the breaks let the
        // film finish.
        EXPECT_GT(Run(), 0) << r.body;
        EXPECT_EQ(Var("after"), r.after) << r.body;
        EXPECT_EQ(Var("hit"), "0") << r.body;
    }
}

TEST_F(QuillInterpreterTest, MissingVariablesReadEmptyAndWritesToThemAreLost) {
    Start("open [main] ghost = 5 . r = ghost % \"-\" % other . close", {{"r", ""}});
    // 1 + 4 + 4 + 2 steps: the lost write costs as much as any assignment and does not end the
    // film.
    EXPECT_EQ(Run(), 11);
    EXPECT_EQ(Var("r"), "-");
    EXPECT_NE(Log().find("QuillScriptStack::VariableStack::vs_FindVariable : Variable not found[ghost]"),
              std::string::npos);
}

// The first call falls back to its second name and the next takes the name from a variable, so
// hits becomes 2. The last call has no default and ends the film, which is why r keeps its 0.
TEST_F(QuillInterpreterTest, CallsFindTheirBlockOrTheDefault) {
    Start("open [main] call \"nope\" \"sub\" . call name . call \"nope\" . r = 1 . close\n"
          "open [sub] hits = hits + 1 . close\n",
          {{"hits", "0"}, {"name", "sub"}, {"r", "0"}});
    Run();
    EXPECT_EQ(Var("hits"), "2");
    EXPECT_EQ(Var("r"), "0");
    EXPECT_NE(Log().find("QuillEventScriptNode::StateCall::sa_Step : not exist default routine[nope]"),
              std::string::npos);
}

TEST_F(QuillInterpreterTest, PermillageAndNamesHeldInValues) {
    // The last statement declares a second t inside main. It hides the global t and goes away with
    // main, so the test reads the 7 written through #n and not the 1.
    Start("open [main] permillage p . n = \"t\" . #n = 7 . s = #n . var #n 1 . close", {{"p", ""}, {"n", ""}, {"t", ""}, {"s", ""}});
    Run();
    int p = std::stoi(Var("p"));
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 1000);
    EXPECT_EQ(Var("t"), "7");
    EXPECT_EQ(Var("s"), "7");
}

TEST_F(QuillInterpreterTest, TheFrameStackHas32Frames) {
    FrameStack& f = *fs;
    f.fs_Reset(&script);
    // A reset stack has its one frame at index 0, and that frame can't be popped.
    EXPECT_EQ(f.fs_Pop(), 0);
    // Starts at 1 because the reset already took a frame; 31 pushes fill the rest, and the refused
    // one leaves the top at 31.
    for (int i = 1; i < FrameStack::kFrames; ++i)
        EXPECT_EQ(f.fs_Push(&script), 1);
    EXPECT_EQ(f.fs_Push(&script), 0);
    EXPECT_EQ(f.fs_Top(), 31);
}

} // namespace
