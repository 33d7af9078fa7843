// A stored character's learned skills reach its client at login: the local
// world's world manager sends them in 4/36, the zone stores them in the
// learned-skill list and sends the client its skill list (4/61).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "e2e/ZoneProcess.h"

namespace {

TEST(SkillLoginRunWorld, AStoredCharactersSkillsReachItsClient) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    const int base = zone_test::PortBaseFor(46000, 2000, 10);
    ASSERT_TRUE(zone_test::MakeServerWorld(base, &world));
    struct Processes {
        pid_t peers = -1, zone = -1;
        ~Processes() {
            for (pid_t pid : {zone, peers}) {
                if (pid <= 0) continue;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            unsetenv("ZONE_UNIT_DIR");
        }
    } running;
    running.peers = zone_test::SpawnProcess(
        {std::string(build) + "/tools/peers/zone_localworld", world.root.string(), "--quiet"});
    ASSERT_GT(running.peers, 0);
    unsetenv("ZONE_TEST_MAIN_STALL_MS");
    ASSERT_TRUE(zone_test::InstallServerUnit(world));
    running.zone = zone_test::SpawnProcess({world.exe.string()});
    ASSERT_GT(running.zone, 0);
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(world.root.string()), &error)) << error;
    const peers::StoredCharacter& first = store.Characters().front();
    ASSERT_EQ(first.skills.size(), 2u);
    const std::string out = (dir.path() / "client.txt").string();
    const std::string client = std::string(build) + "/tools/peers/zone_testclient --login " + world.root.string() +
                               " " + first.id + " --wait 5000 > " + out + " 2>&1";
    int rc = -1;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return (rc = zone_test::RunProcess({"/bin/sh", "-c", client})) == 0; },
                                           60000))
        << rc << "\n" << zone_test::ReadFile(out);
    const std::string printed = zone_test::ReadFile(out);
    // One part: its 12-byte head and two 12-byte skills.
    EXPECT_TRUE(std::regex_search(printed, std::regex("<- 4/61[^\\n]* n=36\\b"))) << printed;
    EXPECT_NE(printed.find("-> 6/3 NC_MAP_LOGINCOMPLETE_CMD"), std::string::npos) << printed;
}

} // namespace
