// Arrivals and revivals over the real zoneserver: a second character of
// one account removes the first; a player killed on the arena revives in
// its town with the state it kept over death; a living client's revive
// requests change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/BattleMaps.h"

namespace revive_process_test {

namespace {

using namespace zone_e2e;

bool ReviveIs(const Frame& f, int dept, int cmd) { return f.command == Command(dept, cmd); }
// The holder told of a state set (9/41) or of its rest (9/42).
bool ReviveTold(const Frame& f, uint32_t index) {
    return (ReviveIs(f, 9, 41) || ReviveIs(f, 9, 42)) && f.body.size() >= 4 && U32(f.body, 0) == index;
}

class ReviveProcess : public ZoneProcess {
protected:
    // The text of the zone's named log files of that name.
    std::string LogText(const std::string& prefix) const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(world_.folder))
            if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
        return all;
    }
};

TEST_F(ReviveProcess, TheSecondCharacterOfAnAccountRemovesTheFirst) {
    const uint32_t user = Character(0).userNo, second = Character(1).charNo;
    // The world manager registers the second character under the first's account.
    Start([user, second](std::vector<Frame>& answers) {
        for (Frame& f : answers)
            if (f.command == Command(4, 76) && f.body.size() >= 14 && U32(f.body, 10) == second)
                Put32(f.body, 6, user);
    });
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    const std::string kicked = "Kick by double connect " + std::to_string(Character(0).charNo);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogText("MoreDisconnectLog").find(kicked) != std::string::npos; }))
        << LogText("MoreDisconnectLog");
    EXPECT_EQ(LogText("MoreDisconnectLog").find("Kick by double connect " + std::to_string(second)), std::string::npos);
    // The first client's connection ends; the second stays in play.
    EXPECT_FALSE(a.Until([](const Frame&) { return false; }, 3000).has_value());
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 8), std::string(1, char(2))));
    EXPECT_TRUE(b.Until([&](const Frame& f) { return ReviveIs(f, 8, 9) && U16(f.body, 0) == b.handle; }).has_value())
        << b.Printed();
}

TEST_F(ReviveProcess, AKilledPlayerRevivesInTownWithTheStateItKept) {
    namespace S = worldgen::abstates;
    ASSERT_NO_FATAL_FAILURE(DuelistsOnArena());
    const uint32_t victim = Character(1).charNo;
    // The victim arrives holding the blessing that death does not end.
    Start([victim](std::vector<Frame>& answers) {
        for (Frame& f : answers) {
            if (f.command != Command(4, 35) || f.body.size() < 12 || U32(f.body, 6) != victim) continue;
            f.body.resize(12);
            f.body[10] = 1, f.body[11] = 0;
            std::string e(36, '\0');
            e[0] = char(S::kKeptOverDeath.id), e[1] = char(S::kKeptOverDeath.id >> 8), e[2] = 1;
            Put32(e, 7, 3000000);
            for (int k = 0; k < 4; ++k) e[22 + 4 * k] = char(0xE8), e[23 + 4 * k] = 0x03;
            f.body += e;
        }
    });
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();

    // Alive, neither the revive item nor a revive request does anything.
    ASSERT_TRUE(b.client->SendScrambled(Command(12, 57)));
    ASSERT_TRUE(b.client->SendScrambled(Command(4, 78)));
    ASSERT_TRUE(b.client->SendScrambled(Command(4, 258)));
    ASSERT_TRUE(b.client->SendScrambled(Command(18, 42)));
    EXPECT_FALSE(b.Until([](const Frame& f) {
                     return ReviveIs(f, 18, 30) || ReviveIs(f, 18, 43) || ReviveIs(f, 18, 58) || ReviveIs(f, 4, 79);
                 }, 1500).has_value())
        << b.Printed();

    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), std::string{char(b.handle & 0xFF), char(b.handle >> 8)}));
    ASSERT_TRUE(a.Until([](const Frame& f) { return ReviveIs(f, 9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    ASSERT_TRUE(b.Until([](const Frame& f) { return ReviveIs(f, 4, 77); }, 60000).has_value()) << b.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));

    // Dead, it asks to revive: the town's revive point, the blessing back.
    ASSERT_TRUE(b.client->SendScrambled(Command(4, 78)));
    bool blessed = false;
    const std::optional<Frame> moved = b.Until([&](const Frame& f) {
        if (ReviveTold(f, S::kKeptOverDeath.index)) blessed = true;
        return ReviveIs(f, 4, 79);
    });
    ASSERT_TRUE(moved.has_value()) << b.Printed();
    // The map answer may overtake the batch that tells the state.
    if (!blessed)
        b.Until([&](const Frame& f) {
            return blessed = ReviveTold(f, S::kKeptOverDeath.index);
        }, 5000);
    EXPECT_TRUE(blessed) << b.Printed();
    EXPECT_EQ(U16(moved->body, 0), 1) << "Rou";
    // One of its two revive points.
    const int32_t x = int32_t(U32(moved->body, 2)), y = int32_t(U32(moved->body, 6));
    EXPECT_TRUE((x == 2000 && y == 300) || (x == 1800 && y == 350)) << x << "," << y;
    ASSERT_TRUE(b.client->SendScrambled(Command(6, 3)));
    // Alive again: a second request is not a second revive.
    ASSERT_TRUE(b.client->SendScrambled(Command(4, 78)));
    EXPECT_FALSE(b.Until([](const Frame& f) { return ReviveIs(f, 4, 79); }, 1500).has_value()) << b.Printed();
}

} // namespace

}  // namespace revive_process_test
