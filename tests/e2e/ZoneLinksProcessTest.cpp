// The real zoneserver on a generated world against the test peers of the
// game database, game log and world manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"
#include "tools/peers/ServerPeer.h"

namespace zone_links_process_test {


namespace {

namespace fs = std::filesystem;
using peers::Command;
using peers::ServerPeer;

std::string ZoneLinksBytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

class ZoneLinksProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        zone_test::ServerWorld world;
        ASSERT_TRUE(zone_test::MakeServerWorld(0, &world));
        folder_ = world.folder;
        for (ServerPeer* p : {&db_, &log_, &wm_}) ASSERT_TRUE(p->Start("127.0.0.1", 0));
        // The peers where the system put them, this zone's listeners on free
        // ports, and the bind entry (the ring listener) on 127.0.0.2.
        zone_e2e::PointZoneAt(world, zone_e2e::FreePort("127.0.0.1"), {wm_.Port(), db_.Port(), log_.Port()});
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        ASSERT_TRUE(zone_test::InstallServerUnit(world));
        pid_ = Spawn({(folder_ / "zoneserver").string()});
        ASSERT_GT(pid_, 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (ServerPeer* p : {&db_, &log_, &wm_}) p->Stop();
        unsetenv("ZONE_UNIT_DIR");
    }

    pid_t Spawn(const std::vector<std::string>& args) { return zone_test::SpawnProcess(args); }
    bool Alive() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    std::string ServerFiles(const std::string& prefix) {
        std::string all;
        for (const auto& e : fs::directory_iterator(folder_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
        return all;
    }

    zone_test::ScopedTempDir dir_;
    fs::path folder_;
    pid_t pid_ = -1;
    ServerPeer db_, log_, wm_;
};

TEST_F(ZoneLinksProcessTest, LinksShakeHandsTakeWorldTimeAndCutABadPeerFrame) {
    ASSERT_TRUE(ServerPeer::WaitFor(
        [&] { return db_.Confirmed().size() == 4 && log_.Confirmed().size() == 4 && wm_.Confirmed().size() == 4; },
        zone_test::kServerStartMs));
    ASSERT_EQ(db_.Connections(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(db_.PeerAddress(i), "127.0.0.2");
    auto answers = db_.FramesOf(Command(2, 2));
    ASSERT_EQ(answers.size(), 4u);
    // world 1, zone 1 of the generated world; check sum 2 + 6
    for (const auto& a : answers) EXPECT_EQ(a.frame.body, ZoneLinksBytes({0, 2, 6, 1, 1, 8, 0}));
    ASSERT_TRUE(ServerPeer::WaitFor([&] {
        return wm_.FramesOf(Command(6, 15)).size() == 4 && wm_.FramesOf(Command(29, 70)).size() == 1;
    }));

    // The world is a day ahead: the zone takes it, the host keeps its time.
    time_t before = time(nullptr);
    time_t ahead = before + 86400;
    struct tm t;
    localtime_r(&ahead, &t);
    int32_t f[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
    ASSERT_TRUE(wm_.Send(wm_.Confirmed().at(0), Command(2, 33), std::string(reinterpret_cast<char*>(f), sizeof f)));
    // A heartbeat question is answered at once.
    ASSERT_TRUE(wm_.Send(wm_.Confirmed().at(0), Command(2, 4)));
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return !wm_.FramesOf(Command(2, 5)).empty(); }));
    EXPECT_LT(std::llabs(time(nullptr) - before), 30);
    EXPECT_TRUE(Alive());

    // A bad frame from the database cuts that link only.
    int victim = db_.Confirmed().at(0);
    ASSERT_TRUE(db_.SendRaw(victim, std::string("\x01\x09\x09", 3)));
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return !db_.IsOpen(victim); }));
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return ServerFiles("SocketMultiplicateLog").find("DB Cut by invalid packet 1/") != std::string::npos; }));
    EXPECT_EQ(db_.Confirmed().size(), 3u);
    EXPECT_TRUE(Alive());
}

} // namespace

}  // namespace zone_links_process_test
