// Event-script values and the token reader: the arithmetic on trailing
// digits, the bounds of a 256-byte value, and how a file is cut into tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/quill/QuillTokenReader.h"
#include "script/quill/ScriptValue.h"

namespace {

// One calculation: the left value is changed in place, and `result` is its text afterwards. For a
// refused calculation `ok` is false and the left text must be unchanged, as with "x7" divided by
// "0".
struct QuillCalcRow {
    const char* left;
    int32_t code;
    const char* right;
    bool ok;
    const char* result;
};

// Only the digits at the end of a text count as its number, and what stands before them is carried
// over: "abc12" + "3" keeps "abc" and makes 15. A minus sign belongs to that front part, so "-2" +
// "1" keeps "-" and makes 3, giving "-3". A text without trailing digits counts as 0.
TEST(QuillValue, ArithmeticOnTrailingDigits) {
    const QuillCalcRow rows[] = {
        {"abc12", kScriptCalculateAdd, "3", true, "abc15"},
        {"5", kScriptCalculateSubtract, "7", true, "-2"},
        {"-2", kScriptCalculateAdd, "1", true, "-3"},
        {"abc", kScriptCalculateAdd, "", true, "abc0"},
        {"", kScriptCalculateMultiply, "", true, "0"},
        {"ab", kScriptCalculateConcat, "12", true, "ab12"},
        {"10", kScriptCalculateSubtract, "3", true, "7"},
        {"3", kScriptCalculateSubtract, "10", true, "-7"},
        {"-7", kScriptCalculateMultiply, "2", true, "-14"},
        {"abc9", kScriptCalculateDivide, "2", true, "abc4"},
        {"x7", kScriptCalculateDivide, "0", false, "x7"},
        {"x7", kScriptCalculateDivide, "", false, "x7"},
        {"x7", kScriptCalculateDivide, "abc", false, "x7"},
        // Wrapping, printed signed, never undefined.
        {"2147483647", kScriptCalculateAdd, "1", true, "-2147483648"},
        {"0", kScriptCalculateSubtract, "2147483648", true, "-2147483648"},
        {"65536", kScriptCalculateMultiply, "65536", true, "0"},
        {"4294967295", kScriptCalculateMultiply, "4294967295", true, "1"},
        // The one quotient that would trap.
        {"2147483648", kScriptCalculateDivide, "4294967295", true, "-2147483648"},
        {"7", kScriptCalculateDivide, "4294967294", true, "-3"},
    };
    for (const auto& r : rows) {
        // Both values are made anew for each row because the left one is overwritten. Numbers wrap
        // to signed 32 bits: 4294967294 is -2, so 7 divided by it gives -3, rounded towards zero.
        ScriptValue l(r.left), rv(r.right);
        EXPECT_EQ(ScriptValueCalculate(r.code, &l, rv), r.ok) << r.left << " " << r.code << " " << r.right;
        EXPECT_STREQ(l.text, r.result) << r.left << " " << r.code << " " << r.right;
        // The right value is only read, so its text must come out as it went in.
        EXPECT_STREQ(rv.text, r.right);
    }
}

TEST(QuillValue, NumberPrefixAndTruth) {
    struct Row {
        const char* text;
        int32_t number;
        const char* prefix;
        bool truth;
    } rows[] = {
        {"007", 7, "", true},       {"7a", 0, "7a", false},  {"a-1", 1, "a-", true},
        {"4294967296", 0, "", false}, {"", 0, "", false},    {"abc", 0, "abc", false},
        {"0", 0, "", false},        {"x00", 0, "x", false},  {"x1", 1, "x", true},
        {"10", 10, "", true},       {"4294967295", -1, "", true},
    };
    for (const auto& r : rows) {
        ScriptValue v(r.text);
        // Truth is asked first, because the next call cuts the digits off the value. "x1" is true,
        // but only "x" is left of it afterwards.
        EXPECT_EQ(ScriptValueTrue(v), r.truth) << r.text;
        // "7a" does not end in a digit, so its number is 0 and its text stays whole. 4294967296
        // wraps to 0 and is therefore false, while 4294967295 wraps to -1 and is true.
        EXPECT_EQ(ScriptValueNumber(&v, true), r.number) << r.text;
        EXPECT_STREQ(v.text, r.prefix) << r.text;
    }
}

// kScriptCompareSame and kScriptCompareOrder look at the whole text, the other codes only at the
// trailing numbers, so "x3" and "3" are equal as numbers. An order of "less" is told as 65535, not
// as -1.
TEST(QuillValue, Comparisons) {
    struct Row {
        const char* left;
        int32_t code;
        const char* right;
        int32_t result;
    } rows[] = {
        {"abc", kScriptCompareSame, "abc", 1},     {"abc", kScriptCompareSame, "abd", 0},
        {"abc", kScriptCompareOrder, "abd", 65535}, {"abd", kScriptCompareOrder, "abc", 1},
        {"abc", kScriptCompareOrder, "abc", 0},    {"ab", kScriptCompareOrder, "abc", 65535},
        // Bytes compare unsigned.
        {"\xFF", kScriptCompareOrder, "a", 1},
        // Numbers carry no sign.
        {"-5", kScriptCompareEqual, "5", 1},       {"-5", kScriptCompareGreater, "3", 1},
        {"x3", kScriptCompareNotEqual, "3", 0},    {"2", kScriptCompareLess, "3", 1},
        {"3", kScriptCompareLessEqual, "3", 1},    {"2", kScriptCompareGreaterEqual, "3", 0},
        // Signed 32-bit comparison after wrapping.
        {"4294967295", kScriptCompareLess, "0", 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ScriptValueCompare(r.code, ScriptValue(r.left), ScriptValue(r.right)), r.result)
            << r.left << " " << r.code << " " << r.right;
}

TEST(QuillValue, EveryGrowingOperationStopsAt255Characters) {
    std::string long300(300, 'a');
    ScriptValue v(long300.c_str());
    // A value has 256 bytes and the last is needed for the closing zero, which leaves 255
    // characters.
    EXPECT_EQ(ScriptValueLength(v), 255u);

    ScriptValue w(std::string(250, 'b').c_str());
    // Five places are free, so half of the ten digits fit. The rest is dropped without an error.
    ScriptValueAppend(&w, "0123456789");
    EXPECT_EQ(std::string(w.text), std::string(250, 'b') + "01234");

    ScriptValue n(std::string(250, 'c').c_str());
    // A number is cut like any other text: five places take "-2147", which reads as a different
    // number.
    ScriptValueAppendNumber(&n, -2147483647);
    EXPECT_EQ(std::string(n.text), std::string(250, 'c') + "-2147");

    ScriptValue sum(std::string(254, 'd').append("9").c_str());
    // 9 + 1 makes "10", one character longer than the digit it replaces. With 254 letters in front
    // only the "1" fits.
    ScriptValueAdd(&sum, ScriptValue("1"));
    EXPECT_EQ(std::string(sum.text), std::string(254, 'd') + "1");

    ScriptValue cat(std::string(200, 'e').c_str());
    // Source and target are the same value, so the copying must not chase the text that it is
    // lengthening. 200 + 200 characters are cut to 255.
    ScriptValueConcat(&cat, cat);
    EXPECT_EQ(std::string(cat.text), std::string(255, 'e'));
    EXPECT_EQ(cat.text[255], 0);
}

TEST(QuillValue, UnquoteLowerAndArgumentCheck) {
    ScriptValue q("\"Hello\"");
    EXPECT_TRUE(ScriptValueUnquote(&q));
    EXPECT_STREQ(q.text, "Hello");
    ScriptValueLower(&q);
    EXPECT_STREQ(q.text, "hello");
    ScriptValue half("\"open");
    EXPECT_FALSE(ScriptValueUnquote(&half));
    EXPECT_STREQ(half.text, "\"open");
    ScriptValue lone("\"");
    // A single quote character is both the first and the last one, yet it makes no pair and must
    // be refused.
    EXPECT_FALSE(ScriptValueUnquote(&lone));
    EXPECT_EQ(ScriptArgumentCheck(true, "unused"), 0);
}

// Every token of a text, then the error that ended the reading.
struct QuillReadResult {
    std::vector<std::string> tokens;
    std::string error;
    int line;
};

QuillReadResult QuillReadAll(const std::string& text) {
    QuillReadResult r;
    r.line = 1;
    // The reader counts lines through the pointer, so the counter is set to 1 beforehand.
    QuillTokenReader tr(text.data(), text.size(), &r.line);
    ScriptValue t;
    // The loop ends at the first failed reading. Running out of text is such a failure too, so a
    // good text ends with "Unexpected EOF".
    while (tr.tr_ReadToken(&t))
        r.tokens.emplace_back(t.text);
    r.error = tr.tr_ErrorText();
    return r;
}

using Tokens = std::vector<std::string>;

// Operators come out one character at a time, and a minus sign is a token apart from its number.
// Digits that run straight into a letter fail, while a blank between them makes two tokens. In the
// row with high bytes the literal is split because "b" would otherwise be read as a further hex
// digit.
TEST(QuillTokenReader, CutsTokens) {
    struct Row {
        const char* text;
        Tokens tokens;
        const char* error;
    } rows[] = {
        {"", {}, "Unexpected EOF"},
        {"12+3", {"12", "+", "3"}, "Unexpected EOF"},
        {"12 abc", {"12", "abc"}, "Unexpected EOF"},
        {"12abc", {}, "Number read fail"},
        {"a==b <= -5", {"a", "=", "=", "b", "<", "=", "-", "5"}, "Unexpected EOF"},
        {"x_1.y", {"x_1", ".", "y"}, "Unexpected EOF"},
        {"\"a b\" \"c", {"\"a b\""}, "File end in string"},
        {"\"a\nb\"", {}, "String over line"},
        // A comment joins what stands before it to the next line.
        {"abc;note\ndef", {"abcdef"}, "Unexpected EOF"},
        // ';' inside a string starts a comment too.
        {"\"a;b\nc\"", {"\"ac\""}, "Unexpected EOF"},
        {"; only\n;comments\n", {}, "Unexpected EOF"},
        // High bytes are one-character tokens, never blanks or the end.
        {"a\xFF" "b \x80", {"a", "\xFF", "b", "\x80"}, "Unexpected EOF"},
        {"\xFF\xFF", {"\xFF", "\xFF"}, "Unexpected EOF"},
        {"\"\xFF\"", {"\"\xFF\""}, "Unexpected EOF"},
    };
    for (const auto& r : rows) {
        QuillReadResult got = QuillReadAll(r.text);
        EXPECT_EQ(got.tokens, r.tokens) << r.text;
        EXPECT_EQ(got.error, r.error) << r.text;
    }
}

TEST(QuillTokenReader, CountsLinesAndSticksAtAnError) {
    QuillReadResult r = QuillReadAll("a\n;c1\n;c2\n\nb ; tail\n12x\nc\n");
    EXPECT_EQ(r.tokens, (Tokens{"a", "b"}));
    EXPECT_EQ(r.error, "Number read fail");
    EXPECT_EQ(r.line, 6);
}

TEST(QuillTokenReader, PutBackHasOneSlot) {
    int line = 1;
    std::string text = "a b";
    QuillTokenReader tr(text.data(), text.size(), &line);
    ScriptValue t;
    ASSERT_TRUE(tr.tr_ReadToken(&t));
    tr.tr_PutBack("x");
    // The second token put back replaces the first, so "x" is lost. The place in the text is not
    // moved, and "b" follows as usual.
    tr.tr_PutBack("y");
    ASSERT_TRUE(tr.tr_ReadToken(&t));
    EXPECT_STREQ(t.text, "y");
    ASSERT_TRUE(tr.tr_ReadToken(&t));
    EXPECT_STREQ(t.text, "b");
}

TEST(QuillTokenReader, ATokenOver255CharactersFails) {
    // The quotes count towards the length: 253 letters with two quotes make 255 and pass, 254 make
    // 256 and fail. Names, strings and numbers share the limit.
    for (std::string text : {std::string(255, 'a'), std::string(256, 'a'), "\"" + std::string(253, 's') + "\"",
                             "\"" + std::string(254, 's') + "\"", std::string(300, '7')}) {
        QuillReadResult r = QuillReadAll(text);
        if (text.size() <= 255) {
            EXPECT_EQ(r.tokens, Tokens{text});
            EXPECT_EQ(r.error, "Unexpected EOF");
        } else {
            EXPECT_TRUE(r.tokens.empty()) << text.size();
            EXPECT_EQ(r.error, "Token too long") << text.size();
        }
    }
}

} // namespace
