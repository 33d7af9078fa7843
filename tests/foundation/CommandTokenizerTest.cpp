#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CommandTokenizer.h"

namespace {

using Tokens = std::vector<std::string>;

Tokens Operator(const char* line) {
    Tokens out{"stale"};
    SplitCommandArguments(line, out, " ", nullptr, "\"", "\\");
    return out;
}

} // namespace

TEST(CommandTokenizer, OperatorCommandLines) {
    struct Case {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"&summon \"Big Hero\" say\\\"hi", {"&summon", "Big Hero", "say\"hi"}},
        {"  &move   Rou  ", {"&move", "Rou"}},          // runs of separators
        {"&cmd \"\" x", {"&cmd", "x"}},                 // empty quote: no token
        {"a\"b c\"d", {"ab cd"}},                       // quotes inside a token
        {"&cmd \"open to the end", {"&cmd", "open to the end"}},
        {"&cmd end\\", {"&cmd", "end"}},                // trailing escape dropped
        {"\\\\ \\ x", {"\\", " x"}},                    // escaped escape, escaped separator
        {"\"a\\\"b\"", {"a\"b"}},                       // escapes work inside quotes
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Operator(c.line), c.tokens) << c.line;
}

TEST(CommandTokenizer, SinglesAndQuoteKinds) {
    Tokens out;
    SplitCommandArguments("a=b,'x\"y' \"p'q\"", out, " ,", "=", "\"'", nullptr);
    EXPECT_EQ(out, (Tokens{"a", "=", "b", "x\"y", "p'q"}));
}

TEST(CommandTokenizer, DoubleByteTrailBytesAreNeverSeparatorsQuotesOrEscapes) {
    // Each \xB0-led pair is one character whose trail byte equals the
    // separator z, the quote y, the escape x or the single w; the lone x
    // escapes the last pair.
    Tokens out;
    SplitCommandArguments("\xB0z1z\xB0y2\xB0x3x\xB0w", out, "z", "w", "y", "x");
    EXPECT_EQ(out, (Tokens{"\xB0z1", "\xB0y2\xB0x3\xB0w"}));

    SplitCommandArguments("a\xB0wb w", out, " ", "w", nullptr, nullptr);
    EXPECT_EQ(out, (Tokens{"a\xB0wb", "w"}));

    SplitCommandArguments("\xC7\xD1 \xB1\xDB", out, " ", nullptr, nullptr, nullptr);
    EXPECT_EQ(out, (Tokens{"\xC7\xD1", "\xB1\xDB"}));

    // A lead byte at the very end stands alone.
    SplitCommandArguments("ab \xB0", out, " ", nullptr, nullptr, nullptr);
    EXPECT_EQ(out, (Tokens{"ab", "\xB0"}));
}
