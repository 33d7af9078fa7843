// Announcement rows are formats from the data files filled with text that
// players chose: only the conversions that fit the arguments are filled,
// and the result is cut at a character boundary of code page 949.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/AnnounceFormat.h"

namespace {

using AnnounceFormat::af_CutAtCharBoundary;
using AnnounceFormat::af_Format;
using AnnounceFormat::Arg;

std::string Format(const char* format, std::initializer_list<Arg> args, size_t size = 256) {
    std::string out(size, '\x7f');
    size_t n = af_Format(out.data(), size, format, strlen(format) + 1, args);
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ(strlen(out.c_str()), n);
    return out.substr(0, n);
}

TEST(AnnounceFormat, FillsOnlyTheConversionsThatFitTheArguments) {
    struct Case {
        const char* format;
        const char* want;
    } cases[] = {
        {"%s upgraded %s to +%d!", "Hero upgraded Sword to +9!"},
        {"100%% %s", "100% Hero"},
        // A number where the row wants text, and the reverse: copied as they stand.
        {"%d %s %s", "%d Hero Sword"},
        // Conversions that take nothing the caller gave, or no argument at all.
        {"%s %s %d %s %n %p %f", "Hero Sword 9 %s %n %p %f"},
        {"%*d %s", "%*d Hero"},
        {"%300s %s", "%300s Hero"},
        {"trailing %", "trailing %"},
        {"%lld %hs", "%lld Hero"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format, {Arg::Text("Hero"), Arg::Text("Sword"), Arg::Number(9)}), c.want) << c.format;
    EXPECT_EQ(Format("[%-6s|%6s|%03d|%x|%X|%o|%.2s|%+d]", {Arg::Text("Hero"), Arg::Text("Sword"), Arg::Number(9),
                                                           Arg::Number(255), Arg::Number(255), Arg::Number(9),
                                                           Arg::Text("Hero"), Arg::Number(5)}),
              "[Hero  | Sword|009|ff|FF|11|He|+5]");
    EXPECT_EQ(Format("%u %d", {Arg::Number(-1), Arg::Number(-1)}), "4294967295 -1");
    EXPECT_EQ(Format("%c%c", {Arg::Number('O'), Arg::Number('K')}), "OK");
}

TEST(AnnounceFormat, FormatWithoutTerminatorStopsAtItsField) {
    char row[7];
    memcpy(row, "%s-%s-%s", 7);
    char out[64];
    size_t n = af_Format(out, sizeof out, row, sizeof row, {Arg::Text("a"), Arg::Text("b"), Arg::Text("c")});
    EXPECT_EQ(std::string(out, n), "a-b-%");
}

TEST(AnnounceFormat, TrailByteThatLooksLikeAPercentIsText) {
    // 0x81 0x25 is one double-byte character; its trail byte is '%'.
    const char format[] = "\x81%s:%s";
    EXPECT_EQ(Format(format, {Arg::Text("A"), Arg::Text("B")}), "\x81%s:A");
}

TEST(AnnounceFormat, LongTextIsCutAtACharacterBoundary) {
    // 300 bytes of double-byte characters: 255 fit, so the last lead byte
    // (offset 254) loses its trail byte and goes too.
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "\xb0\xa1";
    std::string out = Format("%s", {Arg::Text(wide.c_str())});
    EXPECT_EQ(out.size(), 254u);
    EXPECT_EQ(out, wide.substr(0, 254));
    // One single byte first: now the cut falls after a whole character.
    out = Format("x%s", {Arg::Text(wide.c_str())});
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out, "x" + wide.substr(0, 254));
    // The format's own text is cut the same way.
    out = Format((std::string(3, 'a') + wide).c_str(), {}, 8);
    EXPECT_EQ(out, "aaa\xb0\xa1\xb0\xa1");
    // Padding counts too.
    EXPECT_EQ(Format("%200s%200s", {Arg::Text("a"), Arg::Text("b")}).size(), 255u);
}

TEST(AnnounceFormat, CutAtCharBoundary) {
    struct Case {
        const char* text;
        size_t max;
        const char* want;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"ab\xb0\xa1", 3, "ab"},
        {"ab\xb0\xa1", 4, "ab\xb0\xa1"},
        {"\xb0", 4, "\xb0"},  // a lead byte before the terminator stands alone
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%s", c.text);
        EXPECT_EQ(af_CutAtCharBoundary(buffer, c.max), strlen(c.want));
        EXPECT_STREQ(buffer, c.want);
    }
}

} // namespace
