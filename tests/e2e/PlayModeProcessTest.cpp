// The test client's play mode over the real zoneserver, driven as a person
// drives it: commands typed on its standard input, its printout read line by
// line. The fighter walks up to a slime of the start map and swings at it
// until it dies.
#if defined(__GNUC__) && !defined(__clang__)
// gcc 12 sees std::regex's own state copies as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using namespace zone_e2e;

// A program with its standard input and output on pipes (standard error
// joins the output).
class Piped {
public:
    explicit Piped(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]), close(out[1]);
        toChild_ = in[1], fromChild_ = out[0];
    }
    ~Piped() {
        if (toChild_ >= 0) close(toChild_);
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    bool Type(const std::string& line) {
        const std::string text = line + "\n";
        return write(toChild_, text.data(), text.size()) == ssize_t(text.size());
    }
    // Lines until one matches (its match kept), the program ends or the time
    // passes.
    bool Until(const std::regex& pattern, std::smatch* match = nullptr, int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t nl;
            while ((nl = pending_.find('\n')) != std::string::npos) {
                const std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                printed_ += line + "\n";
                std::smatch m;
                if (std::regex_search(line, m, pattern)) {
                    last_ = line;
                    if (match) {
                        // The match points into last_, which outlives this call.
                        std::regex_search(last_, *match, pattern);
                    }
                    return true;
                }
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return false;
            pending_.append(chunk, size_t(n));
        }
    }
    // The program's exit status once it ended within the time; -1 else.
    int Ended(int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Until(std::regex("$^"), nullptr, 100);  // keeps the output flowing
        }
        return -1;
    }
    const std::string& Printed() const { return printed_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string pending_, printed_, last_;
};

// The world and the local world as `./zone.sh run` starts them.
TEST(PlayModeRunWorld, AFighterWalksToASlimeAndSwingsUntilItDies) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    ASSERT_TRUE(zone_test::MakeServerWorld(zone_test::WorldPortBase(), &world));
    // Among the slimes of the start map: the sample world walks slowly.
    peers::CharacterStore store;
    std::string error;
    const std::string storePath = peers::CharacterStore::PathIn(world.root.string());
    ASSERT_TRUE(store.Load(storePath, &error)) << error;
    peers::CharacterStore placed;
    for (peers::StoredCharacter c : store.Characters()) {
        if (placed.Characters().empty()) c.x = 2150, c.y = 1000;
        ASSERT_TRUE(placed.Add(c, &error)) << error;
    }
    ASSERT_TRUE(placed.Save(storePath));
    const std::string id = placed.Characters().front().id;
    zone_e2e::RunWorld running(build, world);
    ASSERT_TRUE(running.Up());

    // The zone takes clients once its links are up: a refused login is tried again.
    std::unique_ptr<Piped> started;
    for (int attempt = 0; attempt < 30 && !started; ++attempt) {
        auto client = std::make_unique<Piped>(std::vector<std::string>{
            std::string(build) + "/tools/peers/zone_testclient", "--play", world.root.string(), id});
        ASSERT_TRUE(client->Started());
        std::smatch m;
        if (client->Until(std::regex("^in play as " + id + " |^login refused|^the zone|^cannot"), &m, 60000) &&
            m.str().rfind("in play", 0) == 0)
            started = std::move(client);
        else if (client->Ended(5000) >= 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));  // before the next try
    }
    ASSERT_TRUE(started) << "never in play";
    Piped& client = *started;

    // The nearest slime, by what the client printed of it.
    std::smatch seen;
    ASSERT_TRUE(client.Until(std::regex("^appears: Slime \\(handle (\\d+)\\), monster( level \\d+)?, at (\\d+) (\\d+)"),
                             &seen))
        << client.Printed();
    const int slimeX = std::stoi(seen[3]), slimeY = std::stoi(seen[4]);
    ASSERT_TRUE(client.Type("walk " + std::to_string(slimeX - 20) + " " + std::to_string(slimeY)));
    ASSERT_TRUE(client.Until(std::regex("^you arrive at|^move refused"), &seen, 60000)) << client.Printed();
    ASSERT_EQ(seen.str().rfind("you arrive", 0), 0u) << client.Printed();

    ASSERT_TRUE(client.Type("target Slime"));
    ASSERT_TRUE(client.Until(std::regex("^target: Slime, HP \\d+/\\d+")) ) << client.Printed();
    // The client tells the arrival by its own clock: a swing begun a moment
    // before the zone has the fighter there is stopped, and begun again.
    bool swung = false;
    for (int attempt = 0; attempt < 5 && !swung; ++attempt) {
        ASSERT_TRUE(client.Type("attack"));
        ASSERT_TRUE(client.Until(std::regex("^(" + id + " (hits|misses) Slime|attack stopped)"), &seen, 60000))
            << client.Printed();
        swung = seen.str() != "attack stopped";
    }
    ASSERT_TRUE(swung) << client.Printed();
    ASSERT_TRUE(client.Until(std::regex("^Slime dies$"), nullptr, 120000)) << client.Printed();
    EXPECT_TRUE(std::regex_search(client.Printed(), std::regex(id + " hits Slime for [1-9]\\d* damage, HP \\d+")))
        << client.Printed();

    ASSERT_TRUE(client.Type("quit"));
    EXPECT_EQ(client.Ended(), 0) << client.Printed();
}

} // namespace
