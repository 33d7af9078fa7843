// The world manager's prison over the real zoneserver: a request for
// another character moves nobody, the character is sent to the prison map
// and answered 3520, the login's prison minutes are the world manager's,
// and the release sends it to the town's start point.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/PrisonPlay.h"

namespace prison_process_test {

namespace {

using namespace zone_e2e;

constexpr uint16_t kTown = 12, kPrison = 13;

class PrisonProcess : public ZoneProcess {
protected:
    // The result of the n-th 31/20 (the request's 372 bytes come first).
    std::optional<uint16_t> Answer(size_t n) {
        if (!peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(31, 20)) > n; })) return std::nullopt;
        const Frame f = local_->WorldManager().FramesOf(Command(31, 20))[n].frame;
        if (f.body.size() != 374) return std::nullopt;
        return U16(f.body, 372);
    }
    static std::optional<Frame> Landed(Player& p) {
        return p.Until([](const Frame& f) { return f.command == Command(6, 9); });
    }
};

TEST_F(PrisonProcess, SentToPrisonAndBack) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const uint32_t charNo = Character(0).charNo;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));

    // Another character's number on A's handle: answered, nobody moves.
    ASSERT_TRUE(local_->SendFromWorldManager(peers::PrisonGo(a.handle, charNo + 1, 30)));
    EXPECT_EQ(Answer(0), std::optional<uint16_t>(3521));

    ASSERT_TRUE(local_->SendFromWorldManager(peers::PrisonGo(a.handle, charNo, 30)));
    EXPECT_EQ(Answer(1), std::optional<uint16_t>(3520));
    std::optional<Frame> jailed = Landed(a);
    ASSERT_TRUE(jailed.has_value()) << a.Printed();
    EXPECT_EQ(U16(jailed->body, 0), kPrison);
    EXPECT_EQ(int32_t(U32(jailed->body, 2)), 1000);
    EXPECT_EQ(int32_t(U32(jailed->body, 6)), 1000);
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));
    // In play on the prison map: the minutes are told (31/5, in seconds).
    std::optional<Frame> minutes = a.Until([](const Frame& f) { return f.command == Command(31, 5); });
    ASSERT_TRUE(minutes.has_value()) << a.Printed();
    EXPECT_EQ(U32(minutes->body, 0), 30u * 60);

    // A release for another number is ignored; A's own goes to the town.
    ASSERT_TRUE(local_->SendFromWorldManager(peers::PrisonEnd(a.handle, charNo + 1)));
    ASSERT_TRUE(local_->SendFromWorldManager(peers::PrisonEnd(a.handle, charNo)));
    std::optional<Frame> freed = Landed(a);
    ASSERT_TRUE(freed.has_value()) << a.Printed();
    EXPECT_EQ(U16(freed->body, 0), kTown);
    EXPECT_EQ(int32_t(U32(freed->body, 2)), 6445);
    EXPECT_EQ(int32_t(U32(freed->body, 6)), 8630);
}

} // namespace

}  // namespace prison_process_test
