// Skill casts over the real zoneserver on the battle map: the mage casts its
// bolt at another player and its circle at a point; both sides see the cast
// start, and once the cast time has passed the blast's result arrives. A
// rider's cast is its wagon's.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/MoverRows.h"
#include "tools/worldgen/SkillRows.h"
#include "tools/worldgen/SkillTables.h"

namespace skill_cast_process_test {

namespace {

using namespace zone_e2e;

using SkillCastProcess = ZoneProcess;

TEST_F(SkillCastProcess, CastAtAPlayerAndAtAPointUntilTheResults) {
    ASSERT_NO_FATAL_FAILURE(MageAndClericOnArena());
    Start();
    Player b, a;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(b, 1, a, 3));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));

    // At the player: 9/78 and 9/53 to the caster, 9/79 to the one around.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kFireBolt) + U16Body(b.handle)));
    std::optional<Frame> start = a.Until([](const Frame& f) { return f.command == Command(9, 78); });
    ASSERT_TRUE(start.has_value()) << a.Printed();
    EXPECT_EQ(U16(start->body, 0), worldgen::skills::kFireBolt);
    EXPECT_EQ(U16(start->body, 2), b.handle);
    const uint16_t serial = U16(start->body, 4);
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 53); }).has_value()) << a.Printed();
    std::optional<Frame> seen = b.Until([](const Frame& f) { return f.command == Command(9, 79); });
    ASSERT_TRUE(seen.has_value()) << b.Printed();
    EXPECT_EQ(U16(seen->body, 0), a.handle);
    EXPECT_EQ(U16(seen->body, 6), serial);
    // The cast time passes, the blast fires: its result, with the cast's serial.
    std::optional<Frame> result = b.Until([](const Frame& f) { return f.command == Command(9, 82); });
    ASSERT_TRUE(result.has_value()) << b.Printed();
    EXPECT_EQ(U16(result->body, 0), serial);
    EXPECT_EQ(U16(result->body, 2), a.handle);

    // At a point: 9/80 and 9/53, 9/81 around, then the result.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 65), U16Body(worldgen::skills::kFireCircle) + I32Body(1600) +
                                                            I32Body(1500)));
    std::optional<Frame> point = a.Until([](const Frame& f) { return f.command == Command(9, 80); });
    ASSERT_TRUE(point.has_value()) << a.Printed();
    EXPECT_EQ(U32(point->body, 2), 1600u);
    const uint16_t second = U16(point->body, 10);
    EXPECT_EQ(second, uint16_t((serial + 1) & 0x7FFF));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 53); }).has_value()) << a.Printed();
    ASSERT_TRUE(b.Until([](const Frame& f) { return f.command == Command(9, 81); }).has_value()) << b.Printed();
    std::optional<Frame> area = a.Until([&](const Frame& f) { return f.command == Command(9, 82) && U16(f.body, 0) == second; });
    ASSERT_TRUE(area.has_value()) << a.Printed();

    // A second cast at once is refused while the cool time runs: one 9/52.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 65), U16Body(worldgen::skills::kFireCircle) + I32Body(1600) +
                                                            I32Body(1500)));
    std::optional<Frame> refused = a.Until([](const Frame& f) { return f.command == Command(9, 52); });
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 4040);
}

// A rider's cast request is its mount's: a skill the sample wagon has not
// learned is answered at once with 4040 (its own cool-time list), where a
// rider's own cast would be refused for its mode (4032); the wagon's own
// skill is cast and blasts.
TEST_F(SkillCastProcess, ARidersCastIsAnsweredByItsWagon) {
    namespace movers = worldgen::movers;
    constexpr uint8_t kTicketSlot = 20;
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const peers::StoredCharacter& owner = Character(0);
    peers::CharacterItems items = local_->Items().Get(owner.charNo).value_or(peers::CharacterItems{});
    std::vector<uint8_t> ticket(19, 0);
    ticket[0] = 40;
    const uint32_t hp = movers::kHp;
    std::memcpy(ticket.data() + 12, &hp, 4);
    items.items.push_back({9, kTicketSlot, 0x7200000000000001ull, movers::kTicket, ticket});
    local_->Items().Put(owner.charNo, items);
    Player a = Enter(owner.id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(kTicketSlot), char(9)}));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(51, 2); }, 20000).has_value()) << a.Printed();

    std::string at;
    const int32_t x = int32_t(owner.x), y = int32_t(owner.y);
    at.append(reinterpret_cast<const char*>(&x), 4).append(reinterpret_cast<const char*>(&y), 4);
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 65), U16Body(worldgen::skills::kFireCircle) + at));
    std::optional<Frame> refused = a.Until([](const Frame& f) { return f.command == Command(9, 52); });
    ASSERT_TRUE(refused && refused->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 4040);

    ASSERT_TRUE(a.client->SendScrambled(Command(9, 65), U16Body(worldgen::skills::kWagonStomp) + at));
    std::optional<Frame> answer =
        a.Until([](const Frame& f) { return f.command == Command(9, 52) || f.command == Command(9, 82); });
    ASSERT_TRUE(answer.has_value()) << a.Printed();
    EXPECT_EQ(answer->command, Command(9, 82)) << a.Printed();
}

} // namespace

}  // namespace skill_cast_process_test
