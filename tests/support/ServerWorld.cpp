#include "support/ServerWorld.h"

#include <cstdlib>
#include <string>

#include "support/ChildProcess.h"
#include "support/TestPorts.h"

namespace fs = std::filesystem;

namespace zone_test {

const char* BuildDir() { return getenv("ZONE_BUILD_DIR"); }

::testing::AssertionResult MakeServerWorld(int portBase, ServerWorld* out) {
    const char* build = BuildDir();
    if (!build) return ::testing::AssertionFailure() << "ZONE_BUILD_DIR is not set";
    fs::path server = fs::path(build) / "zoneserver";
    fs::path worldgen = fs::path(build) / "tools" / "worldgen" / "zone_worldgen";
    if (!fs::exists(server) || !fs::exists(worldgen))
        return ::testing::AssertionFailure() << "no zoneserver or zone_worldgen in " << build;
    std::vector<std::string> args{worldgen.string(), "--out", "world"};
    if (portBase != 0) args.insert(args.end(), {"--port-base", std::to_string(portBase)});
    if (int rc = RunProcess(args); rc != 0) return ::testing::AssertionFailure() << "zone_worldgen ended with " << rc;
    out->root = fs::current_path() / "world";
    out->folder = out->root / "ZoneServer";
    out->exe = out->folder / "zoneserver";
    // A link, not a copy: the sanitized server is over 100 MB, and every
    // end-to-end test writing its own copy loaded the disk of a busy machine.
    std::error_code linked;
    fs::create_hard_link(server, out->exe, linked);
    if (linked) fs::copy_file(server, out->exe);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult InstallServerUnit(const ServerWorld& world) {
    fs::create_directories("units");
    setenv("ZONE_UNIT_DIR", (fs::current_path() / "units").c_str(), 1);
    // Not yet installed: the first start installs and ends (-2).
    if (int rc = RunProcess({world.exe.string()}); rc != 254)
        return ::testing::AssertionFailure() << "the installing start ended with " << rc;
    return ::testing::AssertionSuccess();
}

int WorldPortBase() { return ReservePortBlock(kWorldPortCount); }

} // namespace zone_test
