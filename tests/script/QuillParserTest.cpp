// Parsing event scripts: which texts load, where a failing load stops, the
// statement prototypes and the bounds on nesting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/StatementPrototypeTable.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

namespace qn = QuillEventScriptNode;

// Each test loads script text into one Script and judges the outcome by the returned flag, the
// line counter, the error text and the block tree left behind. Statements are recognised through
// the global prototype table, so SetUp builds it before each test and TearDown clears it again
// afterwards. Several tests load more than one text through the same script, so what they check
// belongs to the latest load.
class QuillParserTest : public ::testing::Test {
protected:
    void SetUp() override { g_StatementPrototypeTable.spt_Build(); }
    void TearDown() override { g_StatementPrototypeTable.spt_Clear(); }

    // The counter is passed by address, so after the call it tells how far the reading came. Lines
    // count from 1: an error on the third line leaves 3 here.
    bool Load(const std::string& text) {
        line = 0;
        return script.s_LoadText(text.data(), text.size(), &line);
    }
    std::string Log() const { return zone_test::AllLogText(dir.path()); }

    zone_test::ScopedTempDir dir;
    qn::Script script;
    int line = 0;
};

// Many rows differ from a neighbour by one token. The '.' that ends an assignment is required, a
// comma between arguments is refused, equality needs "==", and a function takes ten arguments but
// not eleven. A statement outside a block and text after the last block fail as well, while an
// empty text loads.
TEST_F(QuillParserTest, WhichScriptsLoad) {
    struct Row {
        const char* text;
        bool loads;
    } rows[] = {
        {"", true},
        {"; nothing here\n;\n", true},
        {"open [main] close", true},
        {"open close", true},
        {"open [main] x = 1 . close", true},
        {"open [main] x = 1 close", false},
        {"open [main] var a 1 b \"s\" . close", true},
        {"open [main] var . close", true},
        {"open [main] if a == 1 then open close close", true},
        {"open [main] if a == 1 else open close close", true},
        {"open [main] if a == 1 then open close else if b < 2 then open close else open close close", true},
        {"open [main] if a = 1 then open close close", false},
        {"open [main] if a === b then open close if a =!= b then open close close", true},
        {"open [main] while a != 0 open close infinite open close close", true},
        {"open [main] x = @Random(1 10) . close", true},
        {"open [main] x = @Random(1, 10) . close", false},
        {"open [main] x = @Random(1 2 3 4 5 6 7 8 9 10) . close", true},
        {"open [main] x = @Random(1 2 3 4 5 6 7 8 9 10 11) . close", false},
        {"open [main] call \"a\" . call a \"b\" . break . break \"x\" . print 1 . permillage p . close", true},
        {"open [main] #n = (1 + 2) * ## x . close", true},
        {"x = 1 .", false},
        {"open [main] close junk", false},
        {"open [main] x = 12abc . close", false},
        {"open [main]", false},
    };
    // One script takes all the rows, so good loads also follow failed ones and must not be
    // disturbed by them.
    for (const auto& r : rows)
        EXPECT_EQ(Load(r.text), r.loads) << r.text;
}

TEST_F(QuillParserTest, AFailedLoadTellsTheLineAndTheReaderError) {
    EXPECT_FALSE(Load("open [main]\n x = 1 .\n y = 2 z = 3 .\nclose\n"));
    EXPECT_EQ(line, 3);
    // The parser, not the reader, refuses `z` where a '.' or an operator was due. Each token was
    // well formed, so the reader has no error to tell and only the line helps.
    EXPECT_STREQ(script.s_ErrorText(), "");
    // The first statement had parsed, yet a failed load keeps no part of the script.
    EXPECT_TRUE(script.blocks.empty());

    // The counter has taken the line break that broke the string.
    EXPECT_FALSE(Load("open [main]\n\n x = \"abc\n close\n"));
    EXPECT_EQ(line, 4);
    EXPECT_STREQ(script.s_ErrorText(), "String over line");

    EXPECT_FALSE(Load("open [main]\n 12abc = 1 .\nclose\n"));
    EXPECT_EQ(line, 2);
    EXPECT_STREQ(script.s_ErrorText(), "Number read fail");
}

TEST_F(QuillParserTest, ATooLongTokenFailsTheLoadAtItsLine) {
    // Without a sticky error the rest of the name would parse as an assignment.
    std::string text = "open [main]\n x = 1 .\n " + std::string(300, 'a') + " = 1 .\nclose\n";
    EXPECT_FALSE(Load(text));
    EXPECT_EQ(line, 3);
    EXPECT_STREQ(script.s_ErrorText(), "Token too long");
}

TEST_F(QuillParserTest, BlockNamesAndTheFirstOfTwoNamesakes) {
    // The first block's name lacks its closing bracket, but the text still loads and `y = 1 .`
    // becomes that block's one statement. Of the two blocks named `a`, the first has a statement
    // and the second is empty.
    ASSERT_TRUE(Load("open [main y = 1 . close open [a] x = 1 . close open [a] close"));
    ASSERT_EQ(script.blocks.size(), 3u);
    EXPECT_STREQ(script.blocks[0]->b_Name(), "main");
    EXPECT_EQ(script.blocks[0]->statements.size(), 1u);
    // The lookup stops at the earlier namesake, so blocks[2] cannot be reached by its name.
    EXPECT_EQ(script.s_FindBlock("a"), script.blocks[1].get());
    EXPECT_EQ(script.s_FindBlock("b"), nullptr);
}

TEST_F(QuillParserTest, ExpressionsGroupFromTheRight) {
    ASSERT_TRUE(Load("open [main] x = 10 - 3 - 2 . close"));
    // The cast checks nothing at run time; it holds because the only statement in the text is an
    // assignment.
    auto* s = static_cast<qn::StateAssignment*>(script.blocks[0]->statements[0]->statement.get());
    // The value is kept as 10 - (3 - 2), which makes 9, where grouping from the left would make 5.
    // The outer node holds 10 and its operator, and `rest` holds the remainder.
    ASSERT_NE(s->value.rest, nullptr);
    EXPECT_EQ(s->value.op.code, kScriptCalculateSubtract);
    ASSERT_NE(s->value.rest->rest, nullptr);
    EXPECT_EQ(s->value.rest->op.code, kScriptCalculateSubtract);
}

TEST_F(QuillParserTest, ParserMessages) {
    // Function names are matched with their case: `@Random` loads in the table above, `@random`
    // does not.
    EXPECT_FALSE(Load("open [main] x = @random(1 10) . close"));
    // A `var` without any names loads, but a name must be followed by its value.
    EXPECT_FALSE(Load("open [main] var a . close"));
    std::string log = Log();
    EXPECT_NE(log.find("QuillEventScriptNode::SystemFunction::sa_Load : undefined function[random]"), std::string::npos);
    EXPECT_NE(log.find("Var : Not init[1]"), std::string::npos);
}

TEST_F(QuillParserTest, KeywordStatementArgumentCounts) {
    // The two numbers bound the arguments after the keyword, here from 2 to 4. The next prototype
    // takes a target: with 3 and 0 it loads with the target alone and with twelve arguments behind
    // it, but not without a target.
    g_StatementPrototypeTable.spt_Add(std::make_unique<qn::OtherStatement>("two_four", false, 2, 4));
    g_StatementPrototypeTable.spt_Add(std::make_unique<qn::OtherStatement>("target_any", true, 3, 0));
    struct Row {
        const char* body;
        bool loads;
    } rows[] = {
        {"two_four 1 .", false},
        {"two_four 1 2 .", true},
        {"two_four 1 2 3 4 .", true},
        {"two_four 1 2 3 4 5 .", false},
        {"target_any t .", true},
        {"target_any t 1 2 3 4 5 6 7 8 9 10 11 12 .", true},
        {"target_any .", false},
        // A keyword is not taken for an assignment's target.
        {"two_four = 1 .", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Load(std::string("open [main] ") + r.body + " close"), r.loads) << r.body;
}

TEST_F(QuillParserTest, TheNewestPrototypeIsTriedFirst) {
    // "print" as a keyword statement registered later wins over the built-in.
    g_StatementPrototypeTable.spt_Add(std::make_unique<qn::OtherStatement>("print", false, 2, 2));
    ASSERT_TRUE(Load("open [main] print 1 2 . close"));
    EXPECT_STREQ(script.blocks[0]->statements[0]->statement->sa_KindName(), "print");
    // With the built-in statement `print 1 .` loads. Its failure here shows that the parser does
    // not fall back to the older prototype once the newer one has taken the keyword and refused
    // the arguments.
    EXPECT_FALSE(Load("open [main] print 1 . close"));
}

TEST_F(QuillParserTest, The129thPrototypeIsRefused) {
    // The loop starts at the count that spt_Build left, so it fills exactly the free places. All
    // of these share the keyword "k", so a repeated keyword is no reason for a refusal.
    for (int i = g_StatementPrototypeTable.spt_Count(); i < StatementPrototypeTable::kPlaces; ++i)
        EXPECT_TRUE(g_StatementPrototypeTable.spt_Add(std::make_unique<qn::OtherStatement>("k", false, 0, 0)));
    EXPECT_FALSE(g_StatementPrototypeTable.spt_Add(std::make_unique<qn::OtherStatement>("extra", false, 0, 0)));
    EXPECT_EQ(g_StatementPrototypeTable.spt_Count(), 128);
    EXPECT_NE(Log().find("Too many statement[1]"), std::string::npos);
}

TEST_F(QuillParserTest, NestingIsBounded) {
    // Puts n copies of `open` before the inner text and n copies of `close` behind it: "(", "1",
    // ")" and 2 give "((1))". An empty `close` makes a chain that only nests to the right.
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += open;
        s += inner;
        for (int i = 0; i < n; ++i)
            s += close;
        return s;
    };
    auto main = [](const std::string& body) { return "open [main]\n" + body + "\nclose\n"; };
    // Parentheses take two levels each, the others one.
    struct Row {
        std::string text;
        bool loads;
    } rows[] = {
        {main(nested("open ", "", "close ", 100)), true},
        {main(nested("open ", "", "close ", 200)), false},
        {main("x = " + nested("(", "1", ")", 50) + " ."), true},
        {main("x = " + nested("(", "1", ")", 100000)), false},
        {main("x = " + nested("#", "a", "", 100) + " ."), true},
        {main("x = " + nested("#", "a", "", 100000) + " ."), false},
        {main("x = " + nested("1 + ", "1", "", 100) + " ."), true},
        {main("x = " + nested("1 + ", "1", "", 100000) + " ."), false},
        {main(nested("if a == 1 then open close else ", "open close", "", 100)), true},
        {main(nested("if a == 1 then open close else ", "open close", "", 100000)), false},
    };
    // Fifty parentheses use as many levels as a hundred of the other forms. A chain such as `1 + 1
    // + 1` nests too, because each operator holds the rest of the expression.
    for (const auto& r : rows) {
        // Only the start of the text is printed, since the deepest rows run to hundreds of
        // thousands of characters.
        EXPECT_EQ(Load(r.text), r.loads) << r.text.substr(0, 40) << "... " << r.text.size();
        if (!r.loads) {
            EXPECT_STREQ(script.s_ErrorText(), "Nesting too deep") << r.text.substr(0, 40);
            EXPECT_EQ(line, 2);
        }
    }
}

TEST_F(QuillParserTest, LoadsAFileAndReportsAMissingOne) {
    zone_test::WriteFile(dir.path() / "Film.txt", "; a film\nopen [main]\n  x = 1 .\nclose\n");
    EXPECT_TRUE(script.s_LoadFile((dir.path() / "Film.txt").c_str(), &line));
    // The file has four lines, and its last line break moves the counter on to 5.
    EXPECT_EQ(line, 5);
    EXPECT_EQ(script.blocks.size(), 1u);
    EXPECT_FALSE(script.s_LoadFile((dir.path() / "None.txt").c_str(), &line));
    // The counter is set back to 1 even when no file can be read, so the 5 of the load before does
    // not linger.
    EXPECT_EQ(line, 1);
}

} // namespace
