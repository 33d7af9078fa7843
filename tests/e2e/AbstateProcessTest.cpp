// A stored character's saved states over the real zoneserver: the world
// manager's record restores them, the character's client hears them after
// it enters, another player sees them on it and sees one end, and the
// character cancels one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/AbStates.h"

namespace abstate_process_test {

namespace {

using namespace zone_e2e;

class AbstateProcess : public ZoneProcess {};

// One 36-byte save entry: ID, strength, ms since it began, ms left, charges.
std::string SaveEntry(uint16_t id, uint32_t restMs, uint16_t charges) {
    std::string e(36, '\0');
    e[0] = char(id), e[1] = char(id >> 8);
    e[2] = 1;
    Put32(e, 7, restMs);
    e[11] = char(charges), e[12] = char(charges >> 8);
    for (int k = 0; k < 4; ++k) e[22 + 4 * k] = char(0xE8), e[23 + 4 * k] = 0x03; // rate 1000
    return e;
}

bool StateShown(const Frame& f, uint16_t command, uint16_t handle, uint32_t index) {
    return f.command == command && f.body.size() >= 6 && U16(f.body, 0) == handle && U32(f.body, 2) == index;
}

TEST_F(AbstateProcess, SavedStatesComeBackAreSeenEndAndAreCancelled) {
    namespace S = worldgen::abstates;
    const uint32_t charNo = Character(0).charNo;
    // The world manager's 4/35 for the first character carries a buff with
    // three seconds left and a shield with seven charges.
    Start([charNo](std::vector<Frame>& answers) {
        for (Frame& f : answers) {
            if (f.command != Command(4, 35) || f.body.size() < 12 || U32(f.body, 6) != charNo) continue;
            f.body.resize(12);
            f.body[10] = 2, f.body[11] = 0;
            f.body += SaveEntry(S::kBuff.id, 3000, 0) + SaveEntry(S::kShield.id, 600000, 7);
        }
    });
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));

    // A hears both of its states with their rest times.
    std::vector<uint32_t> heard;
    a.Until([&](const Frame& f) {
        if (f.command == Command(9, 42) && f.body.size() == 8) heard.push_back(U32(f.body, 0));
        return heard.size() == 2;
    });
    EXPECT_EQ(heard, (std::vector<uint32_t>{S::kBuff.index, S::kShield.index})) << a.Printed();

    // B sees them on A: the brief change of each, and the buff ends in sight.
    bool briefSeen = false;
    std::optional<Frame> ended = b.Until([&](const Frame& f) {
        if (f.command == Command(7, 24) && f.body.size() == 14 && U16(f.body, 0) == a.handle &&
            U32(f.body, 2) == S::kBuff.index)
            briefSeen = true;
        return StateShown(f, Command(9, 40), a.handle, S::kBuff.index);
    });
    EXPECT_TRUE(briefSeen) << b.Printed();
    EXPECT_TRUE(ended.has_value()) << b.Printed();

    // A cancels the shield.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 84), std::string{char(S::kShield.index), 0}));
    std::optional<Frame> answer = a.Until([](const Frame& f) { return f.command == Command(9, 85); });
    ASSERT_TRUE(answer.has_value()) << a.Printed();
    EXPECT_EQ(U16(answer->body, 0), 7280);
    EXPECT_TRUE(b.Until([&](const Frame& f) { return StateShown(f, Command(9, 40), a.handle, S::kShield.index); })
                    .has_value());
}

} // namespace

}  // namespace abstate_process_test
