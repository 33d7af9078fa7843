// Monster tactics over the real zoneserver on RouN: the boar chases a client
// (its runs seen as 8/26), swings at it, and runs home when the client
// leads it out of its chase range; a jackal hit by a client's swings calls
// its mate, which joins the fight, and dies by those swings.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/MonsterTactics.h"

namespace monster_tactic_process_test {

namespace {

using namespace zone_e2e;
namespace tactics = worldgen::tactics;

class MonsterTacticProcess : public ZoneProcess {
protected:
    // The first character on RouN at the point.
    void MoveFirstTo(int32_t x, int32_t y) { Place(0, tactics::kMap, x, y); }
    static std::string Run(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        std::string b(16, '\0');
        const int32_t v[4] = {fx, fy, tx, ty};
        std::memcpy(b.data(), v, 16);
        return b;
    }
    // 8/26 of that mover: {handle, from x, y, to x, y, speed, flags}.
    static bool RunOf(const Frame& f, uint16_t mover) {
        return f.command == Command(8, 26) && f.body.size() >= 22 && U16(f.body, 0) == mover;
    }
    static bool SwingAt(const Frame& f, uint16_t attacker, uint16_t target) {
        return f.command == Command(9, 71) && f.body.size() >= 4 && U16(f.body, 0) == attacker &&
               U16(f.body, 2) == target;
    }
};

TEST_F(MonsterTacticProcess, TheBoarChasesSwingsAndRunsHomeBeyondItsChaseRange) {
    // Near enough that the boar stands in the first view even after a wander.
    constexpr int32_t kStartX = tactics::kBoarX - 700, kY = tactics::kBoarY;
    ASSERT_NO_FATAL_FAILURE(MoveFirstTo(kStartX, kY));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t boar = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (boar = MonsterShown(f, tactics::kBoar)) != 0xFFFF; }, 20000))
        << a.Printed();

    // Up to it: inside its sight wherever it faces.
    const int32_t nearX = tactics::kBoarX - 250;
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), Run(kStartX, kY, nearX, kY)));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return SwingAt(f, boar, a.handle); }, 30000).has_value())
        << a.Printed();

    // Away in steps it can follow, past its chase range: it runs after the
    // client, then home.
    bool chased = false;
    std::optional<Frame> home;
    auto seen = [&](const Frame& f) {
        if (!RunOf(f, boar)) return false;
        const int32_t toX = I32(f.body, 10), toY = I32(f.body, 14);
        if (toX == tactics::kBoarX && toY == tactics::kBoarY) return true;
        if (toX < I32(f.body, 2)) chased = true;
        return false;
    };
    int32_t x = nearX;
    for (int32_t to = tactics::kBoarX - 600; to >= 200 && !home; to -= 300) {
        ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), Run(x, kY, to, kY)));
        x = to;
        home = a.Until(seen, 4000);
    }
    ASSERT_TRUE(home.has_value()) << a.Printed();
    EXPECT_TRUE(chased) << "it ran after the client first\n" << a.Printed();
    // It turned back no farther from home than its chase range and a step.
    const int32_t turnedAt = I32(home->body, 2);
    EXPECT_GE(turnedAt, tactics::kBoarX - int32_t(tactics::kBoarChaseRange) - 200);
}

TEST_F(MonsterTacticProcess, AHitJackalCallsItsMateAndDiesByTheClientsSwings) {
    ASSERT_NO_FATAL_FAILURE(MoveFirstTo(tactics::kJackalX, tactics::kJackalY + 60));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t jackal = 0xFFFF, mate = 0xFFFF;
    ASSERT_TRUE(a.Until(
                     [&](const Frame& f) {
                         if (uint16_t h = MonsterShown(f, tactics::kJackal); h != 0xFFFF) jackal = h;
                         if (uint16_t h = MonsterShown(f, tactics::kJackalMate); h != 0xFFFF) mate = h;
                         return jackal != 0xFFFF && mate != 0xFFFF;
                     },
                     20000))
        << a.Printed();

    // Passive: neither comes for the client by itself. The wait also outlasts
    // the five seconds a monster stands shielded, and thinks nothing, after
    // it appears: a mate still shielded would not answer the call.
    EXPECT_FALSE(a.Until([&](const Frame& f) { return SwingAt(f, mate, a.handle); }, 6000).has_value());

    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(jackal)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));

    // The client's swings land; the mate joins against the client; the
    // jackal dies with the client named as its killer. A jackal that steps
    // out of reach is followed, and the attack started again, as a player
    // would.
    bool mateJoined = false;
    int32_t ax = tactics::kJackalX, ay = tactics::kJackalY + 60;
    int32_t jx = tactics::kJackalX, jy = tactics::kJackalY;
    auto watch = [&](const Frame& f) {
        if (SwingAt(f, mate, a.handle)) mateJoined = true;
        if ((f.command == Command(8, 24) || f.command == Command(8, 26)) && f.body.size() >= 18 &&
            U16(f.body, 0) == jackal)
            jx = I32(f.body, 10), jy = I32(f.body, 14);
        return f.command == Command(9, 74) && f.body.size() == 4 && U16(f.body, 0) == jackal;
    };
    std::optional<Frame> death;
    for (int tries = 0; tries < 20 && !death; ++tries) {
        death = a.Until(watch, 3000);
        if (death) break;
        if (jx != ax || jy + 60 != ay) {
            ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), Run(ax, ay, jx, jy + 60)));
            ax = jx, ay = jy + 60;
            death = a.Until(watch, 1500);
        }
        if (!death) { ASSERT_TRUE(a.client->SendScrambled(Command(9, 43))); }
    }
    ASSERT_TRUE(death.has_value()) << a.Printed();
    EXPECT_EQ(U16(death->body, 2), a.handle);
    if (!mateJoined)
        mateJoined = a.Until([&](const Frame& f) { return SwingAt(f, mate, a.handle); }, 20000).has_value();
    std::string seen;
    for (const Frame& f : a.got) {
        if (f.command == Command(9, 71) && f.body.size() >= 4)
            seen += " swing " + std::to_string(U16(f.body, 0)) + ">" + std::to_string(U16(f.body, 2));
        if ((f.command == Command(8, 24) || f.command == Command(8, 26)) && f.body.size() >= 18 && U16(f.body, 0) == mate)
            seen += " mate to " + std::to_string(I32(f.body, 10)) + "," + std::to_string(I32(f.body, 14));
    }
    EXPECT_TRUE(mateJoined) << "jackal " << jackal << " mate " << mate << " client " << a.handle << seen;
}

} // namespace

}  // namespace monster_tactic_process_test
