// Operator tools against the real zoneserver on a generated world: the
// tool port of the server information file, the intake of the main loop
// and the tools' routine in each round.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"
#include "tools/peers/OPToolPeer.h"

namespace op_tool_process_test {


namespace {

namespace fs = std::filesystem;
using peers::OPToolPeer;

class OPToolProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        base_ = zone_test::WorldPortBase();
        zone_test::ServerWorld world;
        ASSERT_TRUE(zone_test::MakeServerWorld(base_, &world));
        folder_ = world.folder;
        ASSERT_TRUE(zone_test::InstallServerUnit(world));
        pid_ = Spawn({(folder_ / "zoneserver").string()});
        ASSERT_GT(pid_, 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("ZONE_UNIT_DIR");
    }

    pid_t Spawn(const std::vector<std::string>& args) { return zone_test::SpawnProcess(args); }

    // A tool connected to the zone's tool port (retried while it starts; a
    // loaded machine loads the world slowly).
    std::unique_ptr<OPToolPeer> ConnectTool() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < end) {
            auto tool = std::make_unique<OPToolPeer>();
            if (tool->Connect("127.0.0.1", uint16_t(base_ + 2), 1000)) return tool;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }

    zone_test::ScopedTempDir dir_;
    fs::path folder_;
    pid_t pid_ = -1;
    int base_ = 0;
};

TEST_F(OPToolProcess, ToolsOpenTheLinkAndReadTheZoneStatus) {
    std::unique_ptr<OPToolPeer> first = ConnectTool();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Open(3, zone_test::kServerStartMs));
    std::unique_ptr<OPToolPeer> second = ConnectTool();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->Open(4, zone_test::kServerStartMs));

    ASSERT_TRUE(first->SendStatusRequest(21));
    std::optional<OPToolPeer::Status> s = first->ReceiveStatus(10000);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->length, 172u);
    EXPECT_EQ(s->identifier, 21);
    EXPECT_EQ(s->serverKind, 6);
    // No peer servers run: no link is up, nor any player.
    EXPECT_EQ(s->counts[2] + s->counts[3] + s->counts[5], 0);
    EXPECT_EQ(s->counts[8], 2);
    EXPECT_EQ(s->counts[20], 0);

    ASSERT_TRUE(second->SendHeartbeat());
    EXPECT_TRUE(second->ReceiveHeartbeatAnswer(10000));

    // A refused handshake: heartbeats still answered, status requests not.
    std::unique_ptr<OPToolPeer> third = ConnectTool();
    ASSERT_TRUE(third);
    ASSERT_TRUE(third->ReceiveConnectionRequest(10000));
    ASSERT_TRUE(third->SendHandshake(5, 6, 3));
    std::optional<OPToolPeer::HandshakeAnswer> a = third->ReceiveHandshakeAnswer(10000);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->result, 1);
    ASSERT_TRUE(third->SendStatusRequest(1));
    ASSERT_TRUE(third->SendHeartbeat());
    EXPECT_TRUE(third->ReceiveHeartbeatAnswer(10000));
}

} // namespace

}  // namespace op_tool_process_test
