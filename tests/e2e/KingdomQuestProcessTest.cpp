// A kingdom quest over the real zoneserver: the world manager makes the
// sample quest and starts it listing A; the gate links A onto the quest
// map (the game log gets 1/65) while B stays, and B's entry answer admits
// nobody. A kills nothing: at the limit the film ends the quest as lost
// (22/19), tells A it is short of the kills (22/35 with 4356) and tells the
// world manager (22/16); the destroy that answers frees the map. A
// character stored on the quest map with no quest there goes to the town.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/KingdomQuestPlay.h"
#include "tools/worldgen/KingdomQuestWorld.h"

namespace kingdom_quest_process_test {

namespace {

using namespace zone_e2e;
namespace kqw = worldgen::kq;

class KingdomQuestProcess : public FastClockProcess {
protected:
    static peers::KQRecord Hunt(int32_t handle) {
        peers::KQRecord r;
        r.handle = handle;
        r.number = 5;
        r.minutes = 10;
        r.questId = 9;
        r.rewardId = kqw::kRewardId;
        r.requiredKills = 1;
        r.indexMap = kqw::kMap;
        r.fieldMap = kqw::kMap;
        r.scenario = kqw::kScenario;
        r.argument = "20";
        r.side0X = kqw::kSide0X, r.side0Y = kqw::kSide0Y;
        r.side1X = kqw::kSide1X, r.side1Y = kqw::kSide1Y;
        return r;
    }
    size_t LogGot(uint16_t command) { return local_->GameLog().FramesOf(command).size(); }
};

constexpr uint16_t kWmsHandle = 7; // the world manager's handle the test client logs in with

TEST_F(KingdomQuestProcess, AListedPlayerIsLetInAndTheQuestEndsAtItsLimit) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    const int32_t handle = 7001;
    const peers::KQRecord hunt = Hunt(handle);

    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQMake(hunt)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 14)) == 1; }));
    const Frame made = local_->WorldManager().FramesOf(Command(22, 14))[0].frame;
    ASSERT_EQ(made.body.size(), 6u);
    EXPECT_EQ(int32_t(U32(made.body, 0)), handle);
    EXPECT_EQ(U16(made.body, 4), 2433);

    // Made twice: refused.
    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQMake(hunt)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 14)) == 2; }));
    EXPECT_EQ(U16(local_->WorldManager().FramesOf(Command(22, 14))[1].frame.body, 4), 2434);

    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQStart(hunt, {{Character(0).charNo, 0}})));
    std::optional<Frame> landed = a.Until([](const Frame& f) { return f.command == Command(6, 9); }, 30000);
    ASSERT_TRUE(landed.has_value()) << a.Printed();
    EXPECT_EQ(U16(landed->body, 0), kqw::kMapID);
    EXPECT_EQ(int32_t(U32(landed->body, 2)), kqw::kSide0X);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), kqw::kSide0Y);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogGot(Command(1, 65)) == 1; }));
    const Frame entry = local_->GameLog().FramesOf(Command(1, 65))[0].frame;
    ASSERT_EQ(entry.body.size(), 30u);
    EXPECT_EQ(U32(entry.body, 0), Character(0).charNo);
    EXPECT_EQ(U16(entry.body, 24), hunt.number);
    EXPECT_EQ(int32_t(U32(entry.body, 26)), handle);
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));

    // B was not listed: its answer with the quest's key takes it nowhere.
    ASSERT_TRUE(b.client->SendScrambled(Command(22, 26), peers::KQEntryAnswer(true, uint32_t(handle) ^ kWmsHandle)));
    EXPECT_FALSE(b.Until([](const Frame& f) { return f.command == Command(6, 9); }, 1500).has_value());
    EXPECT_EQ(LogGot(Command(1, 65)), 1u);

    // A kills nothing: the limit ends the quest as lost.
    bool shortOfKills = false;
    std::optional<Frame> lost = a.Until(
        [&](const Frame& f) {
            if (f.command == Command(22, 35) && f.body.size() >= 2 && U16(f.body, 0) == 4356) shortOfKills = true;
            return f.command == Command(22, 19);
        },
        60000);
    ASSERT_TRUE(lost.has_value()) << a.Printed();
    EXPECT_TRUE(a.Until([&](const Frame& f) {
                     if (f.command == Command(22, 35) && f.body.size() >= 2 && U16(f.body, 0) == 4356)
                         shortOfKills = true;
                     return shortOfKills;
                 }, 10000).has_value() || shortOfKills)
        << a.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogGot(Command(1, 66)) >= 1; }));
    const Frame result = local_->GameLog().FramesOf(Command(1, 66))[0].frame;
    ASSERT_EQ(result.body.size(), 31u);
    EXPECT_EQ(U16(result.body, 24), hunt.number);
    EXPECT_EQ(int32_t(U32(result.body, 26)), handle);
    EXPECT_EQ(uint8_t(result.body[30]), 0);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 16)) == 1; }));
    EXPECT_EQ(int32_t(U32(local_->WorldManager().FramesOf(Command(22, 16))[0].frame.body, 0)), handle);

    // The destroy frees the map: the same quest can be made again.
    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQDestroy(handle)));
    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQMake(hunt)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 14)) == 3; }));
    EXPECT_EQ(U16(local_->WorldManager().FramesOf(Command(22, 14))[2].frame.body, 4), 2433);
}

TEST_F(KingdomQuestProcess, ALoginOnAnEmptyQuestMapGoesToTheReturnMap) {
    ASSERT_NO_FATAL_FAILURE(Place(0, kqw::kMap, 1000, 1000));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    std::optional<Frame> away = a.Until([](const Frame& f) { return f.command == Command(6, 9); }, 30000);
    ASSERT_TRUE(away.has_value()) << a.Printed();
    EXPECT_NE(U16(away->body, 0), kqw::kMapID);
}

} // namespace

}  // namespace kingdom_quest_process_test
