// Boss content over the real zoneserver on RouN: the buff boss's kin show
// its state to a client standing by them, renewed while the boss lives.
#include <gtest/gtest.h>

#include <set>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BossMonsters.h"

namespace boss_process_test {

namespace {

using namespace zone_e2e;
namespace boss = worldgen::boss;

constexpr size_t kBriefBytes = 149;

// Every handle of a monster of that id a frame shows.
void MonstersShown(const Frame& f, uint16_t id, std::set<uint16_t>* out) {
    auto at = [&](size_t o) {
        if (U16(f.body, o + 3) == id) out->insert(U16(f.body, o));
    };
    if (f.command == Command(7, 8) && f.body.size() >= kBriefBytes) at(0);
    if (f.command == Command(7, 9) && !f.body.empty()) {
        const size_t count = uint8_t(f.body[0]);
        for (size_t i = 0; i < count && 1 + (i + 1) * kBriefBytes <= f.body.size(); ++i) at(1 + i * kBriefBytes);
    }
}

class BossProcess : public ZoneProcess {
protected:
    void MoveFirstTo(int32_t x, int32_t y) {
        peers::CharacterStore moved;
        for (size_t i = 0; i < store_.Characters().size(); ++i) {
            peers::StoredCharacter c = store_.Characters()[i];
            if (i == 0) {
                c.map = boss::kMap;
                c.x = uint32_t(x), c.y = uint32_t(y);
            }
            ASSERT_TRUE(moved.Add(c, nullptr));
        }
        store_ = moved;
    }
};

TEST_F(BossProcess, TheBuffBossesKinShowItsStateToTheClient) {
    ASSERT_NO_FATAL_FAILURE(MoveFirstTo(boss::kKinX, boss::kKinY + 150));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    // Both kin and the boss come into view; the kin take the state (9/39 of
    // their handle and the state's index), the boss does not.
    std::set<uint16_t> kin, bosses, buffed;
    auto done = [&](const Frame& f) {
        MonstersShown(f, boss::kBuffKin, &kin);
        MonstersShown(f, boss::kBuffBoss, &bosses);
        if (f.command == Command(9, 39) && f.body.size() >= 4 && U16(f.body, 2) == boss::kBuffStateIndex) {
            EXPECT_EQ(bosses.count(U16(f.body, 0)), 0u) << "the boss buffs its kin only";
            buffed.insert(U16(f.body, 0));
        }
        for (uint16_t h : kin)
            if (!buffed.count(h)) return false;
        return kin.size() == 2;
    };
    ASSERT_TRUE(a.Until(done, 30000).has_value()) << a.Printed();
    // Renewed every five seconds while the boss lives.
    const uint16_t first = *kin.begin();
    ASSERT_TRUE(a.Until([&](const Frame& f) {
                     return f.command == Command(9, 39) && f.body.size() >= 4 && U16(f.body, 0) == first &&
                            U16(f.body, 2) == boss::kBuffStateIndex;
                 },
                 15000)
                    .has_value())
        << a.Printed();
}

} // namespace

}  // namespace boss_process_test
