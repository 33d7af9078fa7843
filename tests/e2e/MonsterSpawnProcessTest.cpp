// Monsters of the sample map over the real zoneserver: a client entering
// the start map is shown the monsters its regeneration file keeps there;
// a wolf (it lives five seconds) dies by its own hand, its corpse goes, and
// a new wolf stands in the wolves' area after the group's delay.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "e2e/ZoneProcess.h"

namespace monster_spawn_process_test {

namespace {

using namespace zone_e2e;

class MonsterSpawnProcess : public ZoneProcess {};

constexpr uint16_t kSlime = 1, kKingSlime = 2, kWolf = 3;

struct MobSeen {
    uint16_t handle, mobId;
    int32_t x, y;
};

// The monster brief records a frame carries (7/8 one, 7/9 a batch).
std::vector<MobSeen> Monsters(const Frame& f) {
    std::vector<MobSeen> out;
    auto one = [&](size_t at) {
        out.push_back({U16(f.body, at), U16(f.body, at + 3), int32_t(U32(f.body, at + 5)), int32_t(U32(f.body, at + 9))});
    };
    if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
    if (f.command == Command(7, 9) && !f.body.empty()) {
        const size_t count = uint8_t(f.body[0]);
        for (size_t i = 0; i < count && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i) one(1 + i * kMobBriefSize);
    }
    return out;
}

// The wolves' rectangle: 100 x 60 around (1700, 1000), turned 30 degrees.
bool InWolfArea(const MobSeen& m) { return m.x >= 1560 && m.x <= 1840 && m.y >= 880 && m.y <= 1120; }

TEST_F(MonsterSpawnProcess, MonstersAreShownAndAKilledWolfIsReplacedAfterItsDelay) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // The start map's groups: three slimes, a wolf and the king's family.
    std::map<uint16_t, MobSeen> seen;
    auto count = [&](uint16_t id) {
        int n = 0;
        for (const auto& [h, m] : seen) n += m.mobId == id;
        return n;
    };
    std::optional<Frame> shown = a.Until(
        [&](const Frame& f) {
            for (const MobSeen& m : Monsters(f)) seen[m.handle] = m;
            return count(kSlime) >= 5 && count(kWolf) >= 1 && count(kKingSlime) >= 1;
        },
        20000);
    ASSERT_TRUE(shown.has_value()) << a.Printed();
    for (const auto& [h, m] : seen)
        if (m.mobId == kWolf) { EXPECT_TRUE(InWolfArea(m)) << m.x << "," << m.y; }

    // A wolf dies by its own hand (the death notice 9/74, itself the killer),
    // and a new wolf is shown in its area.
    bool died = false;
    std::optional<MobSeen> next;
    std::optional<Frame> back = a.Until(
        [&](const Frame& f) {
            if (f.command == Command(9, 74) && f.body.size() >= 4) {
                auto it = seen.find(U16(f.body, 0));
                if (it != seen.end() && it->second.mobId == kWolf) {
                    died = true;
                    EXPECT_EQ(U16(f.body, 2), it->first);
                }
            }
            for (const MobSeen& m : Monsters(f)) {
                if (died && m.mobId == kWolf) next = m;
                seen[m.handle] = m;
            }
            return next.has_value();
        },
        45000);
    ASSERT_TRUE(back.has_value()) << a.Printed();
    EXPECT_TRUE(died);
    EXPECT_TRUE(InWolfArea(*next)) << next->x << "," << next->y;
}

} // namespace

}  // namespace monster_spawn_process_test
