// Leaving the real zoneserver over sockets, with its clock run ten times
// faster: a client that logs out with logout ready and the normal logout,
// and a client whose connection drops, seen by the player beside it and by
// the world manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "e2e/ZoneProcess.h"

namespace logout_process_test {

namespace {

using namespace zone_e2e;

bool LeftSight(const Frame& f, uint16_t handle) {
    return f.command == Command(6, 5) && f.body.size() >= 2 && U16(f.body, 0) == handle;
}

class LogoutProcess : public FastClockProcess {
protected:
    // A and B on the map, B seeing A.
    void Meet(Player* a, Player* b) {
        Start();
        ASSERT_NO_FATAL_FAILURE(EnterBoth(a, b));
        ASSERT_TRUE(b->Until([&](const Frame& f) { return Shows(f, a->handle); }).has_value()) << b->Printed();
    }
};

TEST_F(LogoutProcess, ACharacterLogsOutAndTheWorldManagerAndThePlayerBesideHearOfIt) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Meet(&a, &b));
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 113)));
    // Past the 8 s of server time after which the normal logout is served.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(a.client->SendScrambled(Command(3, 24)));

    ASSERT_TRUE(b.Until([&](const Frame& f) { return LeftSight(f, a.handle); }).has_value()) << b.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 49)) == 1; }));
    const Frame notice = local_->WorldManager().FramesOf(Command(3, 49)).front().frame;
    ASSERT_EQ(notice.body.size() + 2, 14u);
    EXPECT_EQ(U16(notice.body, 0), 0xFFFF);
    EXPECT_EQ(U32(notice.body, 2), 0xFFFFFFFFu);
    EXPECT_EQ(U32(notice.body, 8), Character(0).charNo);
    // The zone closes the client's connection.
    EXPECT_TRUE(a.client->Peer().WaitClosed(10000));
}

// A living player whose connection drops stays in the world for its 10 s
// kick-out (1 s here), then leaves the sight of the player beside it; no
// logout notice goes to the world manager.
TEST_F(LogoutProcess, ADroppedConnectionKeepsThePlayerUntilItsKickOut) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Meet(&a, &b));
    const auto dropped = std::chrono::steady_clock::now();
    a.client->Peer().Close();
    ASSERT_TRUE(b.Until([&](const Frame& f) { return LeftSight(f, a.handle); }).has_value()) << b.Printed();
    EXPECT_GE(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(900));
    EXPECT_EQ(WorldManagerGot(Command(3, 49)), 0u);
}

} // namespace

}  // namespace logout_process_test
