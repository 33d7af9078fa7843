// Tents over the real zoneserver: a tent needs room (a player resting or
// keeping a booth within 45 units refuses it), the players around see it
// pitched and folded, and a fold gives the ground back.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/ZoneProcess.h"
#include "tools/peers/CharacterStore.h"

namespace tent_process_test {

namespace {

using namespace zone_e2e;

class TentProcess : public ZoneProcess {
protected:
    // The answer to a tent request: 8/40 after a pitch, 8/43 after a fold.
    static uint16_t Ask(Player& p, uint16_t request, uint16_t answer) {
        EXPECT_TRUE(p.client->SendScrambled(Command(8, request), ""));
        std::optional<Frame> f = p.Until([&](const Frame& g) { return g.command == Command(8, answer); }, 15000);
        EXPECT_TRUE(f.has_value()) << p.Printed();
        return f.has_value() && f->body.size() >= 2 ? U16(f->body, 0) : 0;
    }
    static bool Sees(Player& viewer, uint16_t command, uint16_t handle) {
        return viewer
            .Until([&](const Frame& f) { return f.command == Command(8, command) && f.body.size() >= 2 &&
                                               U16(f.body, 0) == handle; },
                   15000)
            .has_value();
    }
};

TEST_F(TentProcess, ATentNeedsRoomAndItsNeighboursSeeItPitchedAndFolded) {
    // Away from the town's NPCs, who keep their ground clear of tents.
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i < 2) c.map = "RouN", c.x = 1200 + 40 * uint32_t(i), c.y = 1500;
    }));
    Start();
    Player a, b;  // 40 units apart
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();

    EXPECT_EQ(Ask(a, 42, 43), 2690) << "nothing to fold";
    ASSERT_EQ(Ask(a, 39, 40), 2689);
    EXPECT_TRUE(Sees(b, 41, a.handle)) << b.Printed();
    EXPECT_EQ(Ask(b, 39, 40), 2691) << "Aldric's tent stands within 45 units";

    ASSERT_EQ(Ask(a, 42, 43), 2689);
    EXPECT_TRUE(Sees(b, 44, a.handle)) << b.Printed();
    ASSERT_EQ(Ask(b, 39, 40), 2689) << "the ground is free again";
    EXPECT_EQ(Ask(a, 39, 40), 2691) << "now Brina's tent is in the way";
}

} // namespace

}  // namespace tent_process_test
