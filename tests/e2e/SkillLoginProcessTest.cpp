// A stored character's learned skills reach its client at login: the local
// world's world manager sends them in 4/36, the zone stores them in the
// learned-skill list and sends the client its skill list (4/61).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <string>

#include "e2e/ZoneProcess.h"

namespace skill_login_process_test {

namespace {

TEST(SkillLoginRunWorld, AStoredCharactersSkillsReachItsClient) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    const int base = zone_test::WorldPortBase();
    ASSERT_TRUE(zone_test::MakeServerWorld(base, &world));
    zone_e2e::RunWorld running(build, world);
    ASSERT_TRUE(running.Up());
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(world.root.string()), &error)) << error;
    const peers::StoredCharacter& first = store.Characters().front();
    ASSERT_EQ(first.skills.size(), 3u);
    std::string printed;
    ASSERT_TRUE(running.LogIn(first.id, dir.path() / "client.txt", &printed)) << printed;
    // One part: its 12-byte head and three 12-byte skills.
    bool partOf48 = false;
    for (size_t at = printed.find("<- 4/61"); at != std::string::npos; at = printed.find("<- 4/61", at + 1)) {
        const std::string line = printed.substr(at, printed.find('\n', at) - at) + " ";
        const size_t n = line.find(" n=48");
        partOf48 = partOf48 || (n != std::string::npos && !isdigit(uint8_t(line[n + 5])));
    }
    EXPECT_TRUE(partOf48) << printed;
    EXPECT_NE(printed.find("-> 6/3 NC_MAP_LOGINCOMPLETE_CMD"), std::string::npos) << printed;
}

} // namespace

}  // namespace skill_login_process_test
