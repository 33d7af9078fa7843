/*
 * Checks that LogEscape turns text into one printable line and that LogEscapeField stops at a
 * field's first NUL or its size.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/LogText.h"

// The backslash is doubled, so typed text such as \x0A cannot pass for an escaped line feed.
TEST(LogText, PrintableBytesStayOthersAreEscaped) {
    const struct { std::string in, out; } cases[] = {
        {"Roumen01 [x:y] ~!", "Roumen01 [x:y] ~!"},
        {"", ""},
        {"a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {std::string("n\0ul", 4), "n\\x00ul"},
        {"back\\slash", "back\\\\slash"},
        {"\x7F\x80\xFF", "\\x7F\\x80\\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogEscape(c.in), c.out) << c.in;
}

TEST(LogText, AFieldEndsAtItsFirstNulOrItsSize) {
    const char full[4] = {'a', 'b', 'c', 'd'};  // no NUL: never read past the field
    EXPECT_EQ(LogEscapeField(full, sizeof full), "abcd");
    const char shortName[8] = {'K', 'e', 'y', 0, 'x', 'x', 'x', 'x'};
    EXPECT_EQ(LogEscapeField(shortName, sizeof shortName), "Key");
}
