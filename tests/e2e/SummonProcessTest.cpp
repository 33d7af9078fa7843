// Servants over the real zoneserver on the arena: the mage calls four guards
// around himself and the player beside him sees them come; then he calls a
// bomb that blows up at once and its blast hits that player.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/ServantSkills.h"

namespace summon_process_test {

namespace {

using namespace zone_e2e;
namespace servants = worldgen::servants;

constexpr size_t kSummonBriefBytes = 149;
constexpr size_t kResultBytes = 14;

// Every handle of a monster of that id a frame shows.
void SummonMonstersShown(const Frame& f, uint16_t id, std::set<uint16_t>* out) {
    auto at = [&](size_t o) {
        if (U16(f.body, o + 3) == id) out->insert(U16(f.body, o));
    };
    if (f.command == Command(7, 8) && f.body.size() >= kSummonBriefBytes) at(0);
    if (f.command == Command(7, 9) && !f.body.empty()) {
        const size_t count = uint8_t(f.body[0]);
        for (size_t i = 0; i < count && 1 + (i + 1) * kSummonBriefBytes <= f.body.size(); ++i) at(1 + i * kSummonBriefBytes);
    }
}

// A 9/82 of that caster with a result for the handle.
bool Hits(const Frame& f, uint16_t caster, uint16_t handle) {
    if (f.command != Command(9, 82) || f.body.size() < 5 || U16(f.body, 2) != caster) return false;
    const size_t n = uint8_t(f.body[4]);
    for (size_t i = 0; i < n && 5 + (i + 1) * kResultBytes <= f.body.size(); ++i)
        if (U16(f.body, 5 + i * kResultBytes) == handle) return true;
    return false;
}

class SummonProcess : public ZoneProcess {
protected:
    // The mage (the fourth character) with the calls, the second character a
    // hundred units east of him on the arena.
    void MoveToArena() {
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i != 1 && i != 3) return;
            c.map = worldgen::battlemaps::kArena;
            c.x = i == 3 ? 1500 : 1600, c.y = 1500;
            if (i == 3)
                for (uint16_t id : {servants::kCallGuards, servants::kCallBomb})
                    c.skills.push_back(peers::StoredSkill{id, 0, 0, 0, 0});
        });
    }
};

TEST_F(SummonProcess, CalledGuardsComeIntoSightAndACalledBombHitsThoseNear) {
    ASSERT_NO_FATAL_FAILURE(MoveToArena());
    Start();
    Player a = Enter(Character(1).id);
    ASSERT_NE(a.handle, 0xFFFF);
    Player b = Enter(Character(3).id);
    ASSERT_NE(b.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    // Four guards around the mage: A sees every one of them.
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 65), U16Body(servants::kCallGuards) + I32Body(1500) + I32Body(1500)));
    std::set<uint16_t> guards;
    a.Until([&](const Frame& f) {
        SummonMonstersShown(f, servants::kGuard, &guards);
        return guards.size() >= size_t(servants::kGuardCount);
    });
    ASSERT_EQ(guards.size(), size_t(servants::kGuardCount)) << a.Printed();

    // The bomb stands at the mage and blasts half a second later: A, a
    // hundred units away, is among its results.
    std::set<uint16_t> bombs;
    std::optional<Frame> hit;
    for (int attempt = 0; attempt < 3 && !hit.has_value(); ++attempt) {
        ASSERT_TRUE(b.client->SendScrambled(Command(9, 65), U16Body(servants::kCallBomb) + I32Body(1500) + I32Body(1500)));
        hit = a.Until([&](const Frame& f) {
            SummonMonstersShown(f, servants::kBomb, &bombs);
            for (uint16_t bomb : bombs)
                if (Hits(f, bomb, a.handle)) return true;
            return false;
        });
    }
    ASSERT_FALSE(bombs.empty()) << a.Printed();
    ASSERT_TRUE(hit.has_value()) << a.Printed();
}

} // namespace

}  // namespace summon_process_test
