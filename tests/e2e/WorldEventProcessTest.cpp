// A timed world event over the real zoneserver: the world manager pushes it
// while two characters are in play, each gets its state and sees the
// other's, and deleting the event leaves the states where they are.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/LocalWorldRecords.h"
#include "tools/worldgen/AbStates.h"

namespace world_event_process_test {

namespace {

using namespace zone_e2e;
namespace S = worldgen::abstates;

class WorldEventProcess : public ZoneProcess {
protected:
    // Receives until the player was told of the state (9/41) and saw it set
    // on the other player (9/39); the rest time it was told, 0 when not.
    static uint32_t GetsAndSees(Player& p, uint16_t other, uint32_t index) {
        uint32_t told = 0;
        bool seen = false;
        p.Until([&](const Frame& f) {
            if (f.command == Command(9, 41) && f.body.size() == 8 && U32(f.body, 0) == index) told = U32(f.body, 4);
            if (f.command == Command(9, 39) && f.body.size() == 6 && U16(f.body, 0) == other && U32(f.body, 2) == index)
                seen = true;
            return told != 0 && seen;
        });
        return seen ? told : 0;
    }
};

TEST_F(WorldEventProcess, BothPlayersGetTheEventStateAndKeepItWhenTheEventIsDeleted) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    // A in play too, so that it is in sight when B gets the state.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 2; }));

    const int32_t now = int32_t(time(nullptr));
    ASSERT_TRUE(local_->PushWorldEvent(peers::WorldEventFor(7, now - 60, now + 3600, S::kEventBonus.id)));
    // Told the time left to the event's end, not the state's own hour.
    const uint32_t toldA = GetsAndSees(a, b.handle, S::kEventBonus.index);
    EXPECT_GT(toldA, 3500000u) << a.Printed();
    EXPECT_LE(toldA, 3600000u);
    EXPECT_GT(GetsAndSees(b, a.handle, S::kEventBonus.index), 3500000u) << b.Printed();

    // The deletion, then a second event on the same link: once the second
    // arrives, the deletion has been handled.
    ASSERT_TRUE(local_->DeleteWorldEvent(7));
    ASSERT_TRUE(local_->PushWorldEvent(peers::WorldEventFor(8, now - 60, now + 600, S::kBuff.id)));
    EXPECT_NE(GetsAndSees(a, b.handle, S::kBuff.index), 0u) << a.Printed();

    // The deleted event's state is still held: A cancels it and B sees it end.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 84), std::string{char(S::kEventBonus.index), 0}));
    std::optional<Frame> answer = a.Until([](const Frame& f) { return f.command == Command(9, 85); });
    ASSERT_TRUE(answer.has_value()) << a.Printed();
    EXPECT_EQ(U16(answer->body, 0), 7280);
    EXPECT_TRUE(b.Until([&](const Frame& f) {
                     return f.command == Command(9, 40) && f.body.size() == 6 && U16(f.body, 0) == a.handle &&
                            U32(f.body, 2) == S::kEventBonus.index;
                 }).has_value())
        << b.Printed();
}

} // namespace

}  // namespace world_event_process_test
