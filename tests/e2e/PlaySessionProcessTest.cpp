// A whole play session over the real zoneserver and the local world: two
// clients meet on the arena; the fighter beats the training dummy with
// swings and a skill, gains its experience and a level (the world manager
// and the database hear of it); it wards itself, is killed by the cleric,
// revives in town and logs out; the database keeps the level, the
// experience, the place and the ward, and the next login brings them back.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/PlayerTexts.h"
#include "tools/worldgen/SkillRows.h"
#include "tools/worldgen/SkillTables.h"

namespace play_session_process_test {

namespace {

using namespace zone_e2e;

bool PlaySessionIs(const Frame& f, int dept, int cmd) { return f.command == Command(dept, cmd); }
// The holder told of a state set (9/41) or of its rest (9/42).
bool Told(const Frame& f, uint32_t index) {
    return (PlaySessionIs(f, 9, 41) || PlaySessionIs(f, 9, 42)) && f.body.size() >= 4 && U32(f.body, 0) == index;
}
std::string ChatBody(const std::string& text) { return std::string(1, char(text.size())) + text; }

class PlaySessionProcess : public FastClockProcess {
protected:
    void LogOut(Player& p) {
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
    }
    // A cast at the handle until its 9/82 arrives; false when it never did.
    bool Cast(Player& p, uint16_t skill, uint16_t at) {
        if (!p.client->SendScrambled(Command(9, 64), U16Body(skill) + U16Body(at))) return false;
        std::optional<Frame> start = p.Until([](const Frame& f) { return PlaySessionIs(f, 9, 78); });
        if (!start) return false;
        const uint16_t serial = U16(start->body, 4);
        return p.Until([&](const Frame& f) { return PlaySessionIs(f, 9, 82) && U16(f.body, 0) == serial; }).has_value();
    }
};

TEST_F(PlaySessionProcess, FightLevelDieReviveLogOutAndComeBack) {
    namespace S = worldgen::abstates;
    using worldgen::training::kDummy;
    const uint8_t level = Character(0).level;
    Place(0, worldgen::battlemaps::kArena, 1500, 1500);
    Place(1, worldgen::battlemaps::kArena, 1560, 1500);
    // The fighter one short of its next level, with the ward learned; the
    // cleric an operator.
    EditCharacters([&](size_t i, peers::StoredCharacter& c) {
        if (i == 0) {
            c.exp = worldgen::SampleNeedExp(level) - 1;
            c.skills.push_back(peers::StoredSkill{worldgen::skills::kWard, 0, 0, 0, 0});
        }
        if (i == 1) c.adminLevel = 100;
    });
    const uint32_t charNo = Character(0).charNo;
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t dummy = 0xFFFF;
    bool seesB = false;
    ASSERT_TRUE(a.Until([&](const Frame& f) {
                     seesB = seesB || Shows(f, b.handle);
                     if (uint16_t h = MonsterShown(f, kDummy); h != 0xFFFF) dummy = h;
                     return seesB && dummy != 0xFFFF;
                 }, 20000).has_value())
        << a.Printed();
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value()) << b.Printed();

    // Swings at the dummy, a strike between them, swings again until it dies.
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(dummy)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return PlaySessionIs(f, 9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return PlaySessionIs(f, 9, 72) && U16(f.body, 2) == dummy; }).has_value())
        << a.Printed();
    ASSERT_TRUE(Cast(a, worldgen::skills::kStrike, dummy)) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    bool gained = false;
    std::optional<Frame> up = a.Until([&](const Frame& f) {
        gained = gained || PlaySessionIs(f, 9, 11);
        return PlaySessionIs(f, 9, 12);
    }, 60000);
    ASSERT_TRUE(up.has_value()) << a.Printed();
    EXPECT_TRUE(gained);
    EXPECT_EQ(uint8_t(up->body[0]), level + 1);
    // The level-up's light save: the game log's save record names it. The
    // log has a link of its own, so its record may come after the others.
    auto lightSave = [&] {
        for (const auto& r : local_->GameLog().FramesOf(Command(1, 16)))
            if (r.frame.body.size() > 24 && uint8_t(r.frame.body[24]) == 8) return true;
        return false;
    };
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return WorldManagerGot(Command(4, 115)) > 0 && WorldManagerGot(Command(4, 116)) > 0 &&
               DatabaseGot(Command(16, 1)) > 0 && lightSave();
    }));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));

    // The ward, then the cleric's fixed damage kills.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kWard) + U16Body(a.handle)));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Told(f, S::kKeptOverDeath.index); }).has_value()) << a.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 1), ChatBody("&staticdamage 1000000")));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 1), U16Body(a.handle)));
    ASSERT_TRUE(b.Until([](const Frame& f) { return PlaySessionIs(f, 9, 2); }).has_value()) << b.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 43)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return PlaySessionIs(f, 4, 77); }, 60000).has_value()) << a.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 50)));

    // Revived in town with the ward, then out.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 78)));
    bool warded = false;
    std::optional<Frame> moved = a.Until([&](const Frame& f) {
        warded = warded || Told(f, S::kKeptOverDeath.index);
        return PlaySessionIs(f, 4, 79);
    });
    ASSERT_TRUE(moved.has_value()) << a.Printed();
    if (!warded) a.Until([&](const Frame& f) { return warded = Told(f, S::kKeptOverDeath.index); }, 5000);
    EXPECT_TRUE(warded) << a.Printed();
    const uint32_t townX = U32(moved->body, 2), townY = U32(moved->body, 6);
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));
    ASSERT_NO_FATAL_FAILURE(LogOut(a));

    // The database keeps what the session left.
    peers::StoredCharacter kept;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return local_->StoredNow(charNo, &kept) && kept.level == level + 1 && kept.x == townX && kept.y == townY &&
               !kept.states.empty();
    })) << int(kept.level) << " at " << kept.x << "," << kept.y << " states " << kept.states.size();
    EXPECT_GE(kept.exp, worldgen::SampleNeedExp(level));
    bool wardKept = false;
    for (size_t at = 0; at + 36 <= kept.states.size(); at += 36)
        wardKept = wardKept || U16(kept.states, at) == S::kKeptOverDeath.id;
    EXPECT_TRUE(wardKept);

    // Back in: the ward is told again and the next save has the same level and place.
    const size_t saves = DatabaseGot(Command(16, 1));
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    EXPECT_TRUE(again.Until([&](const Frame& f) { return Told(f, S::kKeptOverDeath.index); }).has_value())
        << again.Printed();
    ASSERT_NO_FATAL_FAILURE(LogOut(again));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(16, 1)) > saves; }));
    const Frame last = local_->GameDB().FramesOf(Command(16, 1)).back().frame;
    EXPECT_EQ(uint8_t(last.body[16]), level + 1);
    EXPECT_EQ(U32(last.body, 69), townX);
    EXPECT_EQ(U32(last.body, 73), townY);
}

} // namespace

}  // namespace play_session_process_test
