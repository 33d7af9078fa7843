// A client's map login against the real zoneserver on a generated world, with
// the local world's peers as its siblings: the world manager registers the
// stored character and is asked for its data; a client whose data files
// differ is refused and cut.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "server/ClientScramble.h"
#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"
#include "tools/peers/ClientDataDigests.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LoginMode.h"
#include "tools/peers/PacketNames.h"

namespace {

namespace fs = std::filesystem;
using peers::Command;

uint16_t FreePort(const char* host) {
    peers::PeerListener probe;
    return probe.Listen(host, 0) ? probe.Port() : 0;
}

uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

class MapLoginProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        zone_test::ServerWorld world;
        ASSERT_TRUE(zone_test::MakeServerWorld(0, &world));
        root_ = world.root;
        std::string error;
        peers::CharacterStore store;
        ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(root_.string()), &error)) << error;
        ASSERT_FALSE(store.Characters().empty());
        character_ = store.Characters().front().id;
        local_ = std::make_unique<peers::LocalWorld>(std::move(store));
        ASSERT_TRUE(local_->Start("127.0.0.1", {}));
        const peers::LocalWorld::Ports ports = local_->BoundPorts();
        clientPort_ = FreePort("127.0.0.1");
        for (fs::path info : {world.folder / "ZoneServerInfo" / "ZoneServerInfo.txt",
                              root_ / "9Data" / "ServerInfo" / "ZoneServerInfo.txt"}) {
            if (!fs::exists(info)) continue;
            std::string text = zone_test::ReadFile(info);
            Patch(text, "Client\"", "127.0.0.1", clientPort_);
            Patch(text, "Ring\"", "127.0.0.2", FreePort("127.0.0.2"));
            Patch(text, "OPTool\"", "127.0.0.1", FreePort("127.0.0.1"));
            Patch(text, "\"WorldManager\"", "127.0.0.1", ports.worldManager);
            Patch(text, "\"GameDB\"", "127.0.0.1", ports.gameDB);
            Patch(text, "\"GameLog\"", "127.0.0.1", ports.gameLog);
            zone_test::WriteFile(info, text);
        }
        ASSERT_TRUE(key_.Load((world.folder / kScrambleKeyDefaultFile).string()));
        ASSERT_TRUE(peers::ReadClientDigests((root_ / "9Data" / "Orvel").string(), &digests_, &error)) << error;
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        ASSERT_TRUE(zone_test::InstallServerUnit(world));
        pid_ = zone_test::SpawnProcess({world.exe.string()});
        ASSERT_GT(pid_, 0);
        // The client port opens with the service stages; the world manager's
        // links are verified before a login can be registered.
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->WorldManager().Confirmed().size() == 4; }, 30000));
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (local_) local_->Stop();
        unsetenv("ZONE_UNIT_DIR");
    }

    static void Patch(std::string& text, const std::string& tail, const std::string& address, uint16_t port) {
        std::regex line("(SERVER \"[^\"]*" + std::regex_replace(tail, std::regex("\""), "") +
                        "\"( -?\\d+){4}) \"[^\"]*\" \\d+");
        text = std::regex_replace(text, line, "$1 \"" + address + "\" " + std::to_string(port));
    }
    // A client that took its seed; null when the zone could not be reached.
    std::unique_ptr<peers::GameClient> Connect() {
        auto client = std::make_unique<peers::GameClient>(key_);
        bool connected = peers::ServerPeer::WaitFor([&] { return client->Connect("127.0.0.1", clientPort_, 500); }, 30000);
        if (!connected || !client->ReceiveSeed()) return nullptr;
        return client;
    }
    std::vector<uint16_t> WorldManagerLogin() {
        std::vector<uint16_t> got;
        for (const auto& r : local_->WorldManager().Frames())
            if (r.frame.command == Command(4, 75) || r.frame.command == Command(4, 28)) got.push_back(r.frame.command);
        return got;
    }

    zone_test::ScopedTempDir dir_;
    fs::path root_;
    std::unique_ptr<peers::LocalWorld> local_;
    uint16_t clientPort_ = 0;
    peers::ScrambleKey key_;
    peers::ClientDigests digests_;
    std::string character_;
    pid_t pid_ = -1;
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
