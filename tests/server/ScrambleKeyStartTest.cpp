// The real zoneserver refuses to start without its client scramble key.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "server/ClientScramble.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int RunProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string AssertLines(const fs::path& folder) {
    std::string all;
    for (const auto& f : fs::directory_iterator(folder))
        if (f.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(f.path());
    return all;
}

TEST(ScrambleKeyAtStart, AMissingOrWrongSizedKeyStopsTheStart) {
    const char* build = getenv("ZONE_BUILD_DIR");
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    fs::path worldgen = fs::path(build) / "tools" / "worldgen" / "zone_worldgen";
    std::string base = std::to_string(24000 + (getpid() % 2000) * 10);
    ASSERT_EQ(RunProcess({worldgen.string(), "--out", "world", "--port-base", base}), 0);
    fs::path folder = dir.path() / "world" / "ZoneServer";
    fs::path key = folder / kScrambleKeyDefaultFile;
    ASSERT_EQ(fs::file_size(key), size_t(ClientScrambleTable::kSize));
    fs::copy_file(fs::path(build) / "zoneserver", folder / "zoneserver");
    fs::create_directories("units");
    setenv("ZONE_UNIT_DIR", (dir.path() / "units").c_str(), 1);
    ASSERT_EQ(RunProcess({(folder / "zoneserver").string()}), 254);  // installs the unit and ends

    zone_test::WriteFile(key, std::string(ClientScrambleTable::kSize - 1, 'k'));
    EXPECT_EQ(RunProcess({(folder / "zoneserver").string()}), kFatalExitStatus);
    fs::remove(key);
    EXPECT_EQ(RunProcess({(folder / "zoneserver").string()}), kFatalExitStatus);
    std::string log = AssertLines(folder);
    EXPECT_NE(log.find("ClientScramble_LoadAtStart : Fail to read the client scramble key ScrambleKey.bin (499 bytes "
                       "expected)"),
              std::string::npos)
        << log;
    unsetenv("ZONE_UNIT_DIR");
}

} // namespace
