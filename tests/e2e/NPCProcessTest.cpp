// NPCs of the sample world over the real zoneserver: a gate asks a client
// Yes or No and takes it to its map; a click from another map or from too far
// opens nothing; the world manager shows and hides the event NPC.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/NPCFiles.h"

namespace npc_process_test {

namespace {

using namespace zone_e2e;
namespace npc = worldgen::npcsample;

class NPCProcess : public ZoneProcess {};

constexpr uint16_t kRouN = 2;

struct Seen {
    uint16_t handle, mobId;
    int32_t x, y;
};

void Collect(const Frame& f, std::map<uint16_t, Seen>* seen) {
    auto one = [&](size_t at) {
        Seen s{U16(f.body, at), U16(f.body, at + 3), int32_t(U32(f.body, at + 5)), int32_t(U32(f.body, at + 9))};
        (*seen)[s.handle] = s;
    };
    if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
    if (f.command == Command(7, 9) && !f.body.empty()) {
        const size_t count = uint8_t(f.body[0]);
        for (size_t i = 0; i < count && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i) one(1 + i * kMobBriefSize);
    }
}

std::optional<uint16_t> At(const std::map<uint16_t, Seen>& seen, uint16_t mobId, int32_t x, int32_t y) {
    for (const auto& [h, s] : seen)
        if (s.mobId == mobId && s.x == x && s.y == y) return h;
    return std::nullopt;
}

std::string Handle(uint16_t h) { return std::string{char(h & 0xFF), char(h >> 8)}; }

// The first server menu (15/1) or destination list (6/31) that arrives: its NPC handle.
std::optional<uint16_t> NextMenu(Player& p, std::map<uint16_t, Seen>* seen) {
    std::optional<Frame> f = p.Until([&](const Frame& f) {
        Collect(f, seen);
        return f.command == Command(15, 1) || f.command == Command(6, 31);
    });
    if (!f) return std::nullopt;
    return f->command == Command(15, 1) ? U16(f->body, 129) : U16(f->body, 0);
}

TEST_F(NPCProcess, AGateTakesAClientThatSaysYesAndNothingOpensFromAnotherMapOrTooFar) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    std::map<uint16_t, Seen> seenA, seenB;
    std::optional<uint16_t> nearGate, farGate;
    ASSERT_TRUE(a.Until([&](const Frame& f) {
        Collect(f, &seenA);
        nearGate = At(seenA, npc::kGatekeeperId, npc::kNearGateX, npc::kNearGateY);
        farGate = At(seenA, npc::kGatekeeperId, npc::kFarGateX, npc::kFarGateY);
        return nearGate && farGate;
    }, 20000)) << a.Printed();

    // Farther than 1000 from the start point: nothing opens. The next menu
    // that arrives is the near gate's, asked for afterwards.
    const std::string login = a.loginAnswer;
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), Handle(*farGate)));
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), Handle(*nearGate)));
    EXPECT_EQ(NextMenu(a, &seenA), nearGate) << a.Printed();

    // B says Yes to the near gate and lands on the gate's map.
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 10), Handle(*nearGate)));
    ASSERT_EQ(NextMenu(b, &seenB), nearGate) << b.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(15, 2), std::string(1, '\0')));
    std::optional<Frame> landed = b.Until([](const Frame& f) { return f.command == Command(6, 9); });
    ASSERT_TRUE(landed.has_value()) << b.Printed();
    EXPECT_EQ(U16(landed->body, 0), kRouN);
    EXPECT_EQ(int32_t(U32(landed->body, 2)), npc::kGateToX);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), npc::kGateToY);
    ASSERT_TRUE(b.client->SendScrambled(Command(6, 3)));

    // On the other map, a step from where the gate stands on the first one:
    // its click opens nothing; the gate of this map answers next.
    std::map<uint16_t, Seen> seenOnRouN;
    std::optional<uint16_t> backGate;
    ASSERT_TRUE(b.Until([&](const Frame& f) {
        Collect(f, &seenOnRouN);
        backGate = At(seenOnRouN, npc::kGatekeeperId, npc::kBackGateX, npc::kBackGateY);
        return backGate.has_value();
    }, 20000)) << b.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 10), Handle(*nearGate)));
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 10), Handle(*backGate)));
    EXPECT_EQ(NextMenu(b, &seenOnRouN), backGate) << b.Printed();
}

TEST_F(NPCProcess, TheWorldManagerShowsAndHidesTheEventNPC) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    std::map<uint16_t, Seen> seen;
    // The guard stands from the start; the herald waits hidden.
    ASSERT_TRUE(a.Until([&](const Frame& f) {
        Collect(f, &seen);
        return At(seen, npc::kGatekeeperId, npc::kNearGateX, npc::kNearGateY).has_value();
    }, 20000)) << a.Printed();
    for (const auto& [h, s] : seen) EXPECT_NE(s.mobId, npc::kHeraldId);

    ASSERT_TRUE(local_->StandEventNPC(npc::kHerald, true));
    std::optional<uint16_t> herald;
    ASSERT_TRUE(a.Until([&](const Frame& f) {
        Collect(f, &seen);
        herald = At(seen, npc::kHeraldId, npc::kHeraldX, npc::kHeraldY);
        return herald.has_value();
    })) << a.Printed();

    ASSERT_TRUE(local_->StandEventNPC(npc::kHerald, false));
    std::optional<Frame> gone = a.Until([&](const Frame& f) {
        // Every player of the map forgets it (6/5), or the view drops it (7/14).
        return (f.command == Command(6, 5) || f.command == Command(7, 14)) && f.body.size() >= 2 &&
               U16(f.body, 0) == *herald;
    });
    EXPECT_TRUE(gone.has_value()) << a.Printed();
}

} // namespace

}  // namespace npc_process_test
