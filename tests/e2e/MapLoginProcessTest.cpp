// A client's map login against the real zoneserver on a generated world, with
// the local world's peers as its siblings: the world manager registers the
// stored character and is asked for its data; a client whose data files
// differ is refused and cut.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/PacketNames.h"

namespace map_login_process_test {

namespace {

using namespace zone_e2e;

class MapLoginProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        character_ = Character(0).id;
        Start();
    }
    // A client that took its seed; null when the zone could not be reached.
    std::unique_ptr<peers::GameClient> Connect() { return Seeded(); }
    std::vector<uint16_t> WorldManagerLogin() {
        std::vector<uint16_t> got;
        for (const auto& r : local_->WorldManager().Frames())
            if (r.frame.command == Command(4, 75) || r.frame.command == Command(4, 28)) got.push_back(r.frame.command);
        return got;
    }

    std::string character_;
};

TEST_F(MapLoginProcess, MatchingDigestsRegisterTheCharacterAndAskForItsData) {
    auto client = Connect();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->SendScrambled(Command(6, 1), peers::MapLoginBody(7, character_, digests_)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerLogin().size() >= 2; }));
    const std::vector<uint16_t> expected{Command(4, 75), Command(4, 28)};
    EXPECT_EQ(WorldManagerLogin(), expected);
    for (const auto& r : local_->WorldManager().FramesOf(Command(4, 75)))
        EXPECT_EQ(r.frame.body.substr(8, character_.size()), character_);
}

// The stored character's records reach its client before the login answer:
// the base record with the map's own name, the look, the lists and the game
// record, each in the form the client reads.
TEST_F(MapLoginProcess, TheStoredCharactersRecordsReachItsClient) {
    auto client = Connect();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->SendScrambled(Command(6, 1), peers::MapLoginBody(7, character_, digests_)));
    std::map<uint16_t, std::string> got;
    while (got.count(Command(4, 74)) == 0) {
        auto f = client->Peer().ReceiveFrame(10000);
        if (!f.has_value()) break;
        got.emplace(f->command, f->body);
    }
    for (uint16_t word : {Command(4, 56), Command(4, 57), Command(4, 58), Command(4, 59), Command(4, 206),
                          Command(4, 215), Command(4, 61), Command(4, 62), Command(4, 71), Command(4, 72),
                          Command(4, 74)})
        EXPECT_EQ(got.count(word), 1u) << peers::PacketLabel(word);
    const std::string& base = got[Command(4, 56)];
    ASSERT_EQ(base.size(), 105u);
    EXPECT_EQ(base.substr(4, character_.size()), character_);
    EXPECT_EQ(got[Command(4, 72)], std::string("\xff\xff\xff\xff", 4));
}

TEST_F(MapLoginProcess, ADigestDifferingAtTheLastFileIsRefusedAndCut) {
    auto client = Connect();
    ASSERT_NE(client, nullptr);
    peers::ClientDigests wrong = digests_;
    wrong[48][0] = wrong[48][0] == '0' ? '1' : '0';
    ASSERT_TRUE(client->SendScrambled(Command(6, 1), peers::MapLoginBody(7, character_, wrong)));
    auto refusal = client->Peer().ReceiveFrame(10000);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->command, Command(6, 4));
    ASSERT_EQ(refusal->body.size(), 3u);
    EXPECT_EQ(U16(refusal->body, 0), 327);
    EXPECT_EQ(uint8_t(refusal->body[2]), 48);
    // Then the zone closes the connection.
    EXPECT_FALSE(client->Peer().ReceiveFrame(10000).has_value());
    EXPECT_TRUE(WorldManagerLogin().empty());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !local_->WorldManager().FramesOf(Command(3, 26)).empty(); }));
}

} // namespace

}  // namespace map_login_process_test
