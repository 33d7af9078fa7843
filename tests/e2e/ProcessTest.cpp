// Starts the real zoneserver against a generated world.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"

namespace process_test {


namespace {

namespace fs = std::filesystem;

// Runs the real server executable as a child process inside a generated world folder and judges it
// from outside, by the files it writes there and by its exit status. The fixture builds the world
// and sets the environment, a test may change variables and then spawns the child, and polling
// helpers reread the output files until the expected text appears. The child's id in pid_ is
// shared by the tests, the stop helper and the teardown, with -1 meaning there is nothing left to
// reap.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        ASSERT_TRUE(zone_test::MakeServerWorld(zone_test::WorldPortBase(), &world_));
        folder_ = world_.folder;
        // Variables must be set before Spawn: a later change here cannot reach a child that is
        // already running.
        setenv("ZONE_WATCHDOG_MS", "200", 1);
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        ASSERT_TRUE(zone_test::InstallServerUnit(world_));
        ASSERT_TRUE(fs::exists("units/Zone01.service"));
    }
    void TearDown() override {
        // The guard matters because kill with -1 would signal every process this user may signal;
        // it also covers a skipped SetUp.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("ZONE_UNIT_DIR");
        unsetenv("ZONE_WATCHDOG_MS");
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
    }

    pid_t Spawn(const std::vector<std::string>& args) { return zone_test::SpawnProcess(args); }
    static bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One last look, in case the condition came true during the final sleep.
        return done();
    }
    std::string DebugMessages() {
        std::string text;
        std::error_code ec;
        // With the error code, a folder that does not exist yet reads as empty text instead of
        // throwing, so polling can begin before the server creates it.
        for (const auto& f : fs::directory_iterator(folder_ / "DebugMessage", ec))
            text += zone_test::ReadFile(f.path());
        return text;
    }
    // The watchdog's trace file, "" while there is none.
    std::string TraceFile() {
        for (const auto& f : fs::directory_iterator(folder_))
            if (f.path().filename().string().rfind("OrvelStackStruct", 0) == 0) return zone_test::ReadFile(f.path());
        return "";
    }
    bool HasTraceFile() { return !TraceFile().empty(); }
    // Gives the exit code, or -1 if a signal ended the child; waitpid blocks with no time limit.
    int StopWithSigterm() {
        kill(pid_, SIGTERM);
        int status = 0;
        pid_t got = waitpid(pid_, &status, 0);
        pid_ = -1;
        if (got <= 0 || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    zone_test::ScopedTempDir dir_;
    zone_test::ServerWorld world_;
    fs::path folder_;
    pid_t pid_ = -1;
};

TEST_F(ProcessTest, RunsItsMainLoopAndEndsCleanlyOnSigterm) {
    // A slow period: a loaded machine may hold one round past 200 ms.
    setenv("ZONE_WATCHDOG_MS", "1000", 1);
    pid_ = Spawn({world_.exe.string()});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitFor([&] {
        return DebugMessages().find("<SERVICE START>") != std::string::npos &&
               zone_test::ReadFile(folder_ / "Message.txt").find("Load end") != std::string::npos;
    }, zone_test::kServerStartMs / 1000));
    EXPECT_EQ(zone_test::ReadFile(folder_ / "Size.txt"), "235/99\n");
    // A running loop keeps the watchdog quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_FALSE(HasTraceFile());
    EXPECT_EQ(StopWithSigterm(), 0);
}

TEST_F(ProcessTest, WatchdogWritesTheTraceOfAStalledLoop) {
    // The 1500 ms stall far outlasts the 200 ms watchdog value kept from SetUp.
    setenv("ZONE_TEST_MAIN_STALL_MS", "1500", 1);
    pid_ = Spawn({world_.exe.string()});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitFor([&] { return TraceFile().find("ZoneServer::zs_TestStall") != std::string::npos; }));
    EXPECT_NE(TraceFile().find("ZoneServer::zs_mainthreadfunction"), std::string::npos);
    EXPECT_EQ(StopWithSigterm(), 0);
}

} // namespace

}  // namespace process_test
