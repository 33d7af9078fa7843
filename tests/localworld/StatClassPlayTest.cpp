// The database's answer to a job change or promotion (4/86): the asked class
// for a character it knows, kept for his next login; class 0 otherwise.
#include <gtest/gtest.h>

#include <string>

#include "tools/peers/StatClassPlay.h"

namespace {

using peers::Frame;

// Builds class change requests and checks the answer made to each: whole, from an unknown
// character, or cut short. A request has 8 bytes, the handle, the character number, the class and
// one more, and cut drops bytes from its end. The answer repeats the handle, and its class byte
// must agree with what the save callback was given.
Frame Request(uint16_t handle, uint32_t charNo, uint8_t classId, size_t cut = 0) {
    Frame f;
    f.command = uint16_t(4 << 10 | 86);
    std::string b;
    b += char(handle & 0xFF), b += char(handle >> 8);
    for (int i = 0; i < 4; ++i) b += char(charNo >> (8 * i));
    b += char(classId), b += char(30);
    f.body = b.substr(0, b.size() - cut);
    return f;
}

TEST(ClassChangePlay, TheAskedClassIsGrantedToAKnownCharacterOnly) {
    // The short row loses two bytes and keeps six, so the class is gone while the character counts
    // as known: the length alone brings class 0.
    struct Case {
        const char* what;
        Frame request;
        bool known;
        uint8_t answered;
    } const cases[] = {
        {"known", Request(7, 1001, 2), true, 2},
        {"unknown", Request(7, 4242, 2), false, 0},
        {"short", Request(7, 1001, 2, 2), true, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(peers::IsClassChangeRequest(c.request));
        // Reset for each row, so a class kept earlier cannot hide a wrong save.
        uint8_t kept = 0;
        const Frame a = peers::ClassChangeAnswer(c.request, [&](uint32_t, uint8_t id) { kept = id; }, c.known);
        EXPECT_EQ(a.command, uint16_t(4 << 10 | 87)) << c.what;
        ASSERT_EQ(a.body.size() + 2, 9u) << c.what;
        EXPECT_EQ(uint8_t(a.body[0]) | uint8_t(a.body[1]) << 8, 7) << c.what;
        EXPECT_EQ(uint8_t(a.body[6]), c.answered) << c.what;
        EXPECT_EQ(kept, c.answered) << c.what;
    }
    EXPECT_EQ(peers::ClassChangeCharNo(Request(7, 1001, 2)), 1001u);
    // Five bytes hold only three of the number's four, and the result is 0 instead of a partial
    // number.
    EXPECT_EQ(peers::ClassChangeCharNo(Request(7, 1001, 2, 3)), 0u);
}

} // namespace
