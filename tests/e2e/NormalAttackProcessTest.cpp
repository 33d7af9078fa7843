// The normal attack over the real zoneserver on the battle map: one player
// swings at another, both watch the swings and hits, the stop lets the
// flying hits land and nothing after, and the target dies.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BattleMaps.h"

namespace normal_attack_process_test {

namespace {

using namespace zone_e2e;

class NormalAttackProcess : public ZoneProcess {
protected:
    static bool Is(const Frame& f, int dept, int cmd) { return f.command == Command(dept, cmd); }
};

TEST_F(NormalAttackProcess, SwingsHitsAStopThatDrainsAndADeath) {
    ASSERT_NO_FATAL_FAILURE(DuelistsOnArena());
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(b.handle)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));

    // Both see the swing (9/71: attacker, target) and its hit (9/72).
    for (Player* p : {&a, &b}) {
        std::optional<Frame> swing = p->Until([&](const Frame& f) { return Is(f, 9, 71); });
        ASSERT_TRUE(swing.has_value()) << p->Printed();
        ASSERT_EQ(swing->body.size() + 2, 11u);
        EXPECT_EQ(U16(swing->body, 0), a.handle);
        EXPECT_EQ(U16(swing->body, 2), b.handle);
        EXPECT_EQ(uint8_t(swing->body[7]), 1) << "the first swing";
        std::optional<Frame> hit = p->Until([&](const Frame& f) { return Is(f, 9, 72); });
        ASSERT_TRUE(hit.has_value()) << p->Printed();
        ASSERT_EQ(hit->body.size() + 2, 18u);
        EXPECT_EQ(U16(hit->body, 0), a.handle);
        EXPECT_EQ(U16(hit->body, 2), b.handle);
    }
    // The target is told its HP whenever a hit took some.
    bool informed = b.Saw(Command(9, 14));
    for (int i = 0; i < 20 && !informed; ++i) {
        std::optional<Frame> f = b.Until([](const Frame& f) { return Is(f, 9, 14) || Is(f, 9, 72); });
        ASSERT_TRUE(f.has_value()) << b.Printed();
        informed = Is(*f, 9, 14);
    }
    EXPECT_TRUE(informed) << b.Printed();

    // The stop: 9/61, then at most the hits already queued, then nothing.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Is(f, 9, 61) && U16(f.body, 0) == a.handle; }).has_value())
        << a.Printed();
    int swingsAfter = 0;
    a.Until(
        [&](const Frame& f) {
            swingsAfter += Is(f, 9, 71);
            return false;
        },
        2500);
    EXPECT_EQ(swingsAfter, 0) << a.Printed();

    // Again until the target dies.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    std::optional<Frame> dead = b.Until([](const Frame& f) { return Is(f, 4, 77); }, 60000);
    ASSERT_TRUE(dead.has_value()) << b.Printed();
}

} // namespace

}  // namespace normal_attack_process_test
