// The real zoneserver refuses to start without its client scramble key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "server/ClientScramble.h"
#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using zone_test::RunProcess;

// Joins the text of the files directly in the folder whose names begin with Assert. Directory
// iteration has no fixed order, so callers may search the result but not rely on which file comes
// first.
std::string AssertLines(const fs::path& folder) {
    std::string all;
    for (const auto& f : fs::directory_iterator(folder))
        if (f.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(f.path());
    return all;
}

TEST(ScrambleKeyAtStart, AMissingOrWrongSizedKeyStopsTheStart) {
    if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    ASSERT_TRUE(zone_test::MakeServerWorld(zone_test::WorldPortBase(), &world));
    fs::path folder = world.folder;
    fs::path key = folder / kScrambleKeyDefaultFile;
    // Shows that the generated world starts with a key of the right size, so the runs below differ
    // from it only in the key.
    ASSERT_EQ(fs::file_size(key), size_t(ClientScrambleTable::kSize));
    ASSERT_TRUE(zone_test::InstallServerUnit(world));

    // One byte short: with 499 expected the file holds 498, so it opens and reads but must still
    // be turned down. The second run covers the file being absent.
    zone_test::WriteFile(key, std::string(ClientScrambleTable::kSize - 1, 'k'));
    EXPECT_EQ(RunProcess({world.exe.string()}), kFatalExitStatus);
    fs::remove(key);
    EXPECT_EQ(RunProcess({world.exe.string()}), kFatalExitStatus);
    std::string log = AssertLines(folder);
    EXPECT_NE(log.find("ClientScramble_LoadAtStart : Fail to read the client scramble key ScrambleKey.bin (499 bytes "
                       "expected)"),
              std::string::npos)
        << log;
    unsetenv("ZONE_UNIT_DIR");
}

} // namespace
