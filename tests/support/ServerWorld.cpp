#include "support/ServerWorld.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/ChildProcess.h"
#include "support/TestPorts.h"

namespace fs = std::filesystem;

namespace zone_test {

const char* BuildDir() { return getenv("ZONE_BUILD_DIR"); }

namespace {

// The generator's own world, made once per build of the generator and
// copied by every test that wants it: generating it is most of a short
// test's time. Test processes race to make it; the first finished wins the
// rename, the others drop theirs.
::testing::AssertionResult CachedWorld(const fs::path& build, const fs::path& worldgen, fs::path* world) {
    struct stat st {};
    if (stat(worldgen.c_str(), &st) != 0) return ::testing::AssertionFailure() << "no " << worldgen;
    const std::string key = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "." +
                            std::to_string(st.st_size);
    const fs::path cache = build / "world-cache";
    const fs::path made = cache / key;
    *world = made / "world";
    std::error_code ec;
    if (fs::exists(made, ec)) return ::testing::AssertionSuccess();
    const fs::path mine = cache / (key + ".making." + std::to_string(getpid()));
    fs::remove_all(mine, ec);
    fs::create_directories(mine, ec);
    if (int rc = RunProcess({worldgen.string(), "--out", (mine / "world").string()}); rc != 0)
        return ::testing::AssertionFailure() << "zone_worldgen ended with " << rc;
    fs::rename(mine, made, ec);
    if (ec) {
        fs::remove_all(mine, ec);
    } else {
        // Worlds of earlier generators are of no more use.
        for (const auto& e : fs::directory_iterator(cache, ec))
            if (e.path() != made && e.path().filename().string().find(".making.") == std::string::npos)
                fs::remove_all(e.path(), ec);
    }
    if (!fs::exists(made, ec)) return ::testing::AssertionFailure() << "no generated world in " << made;
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult MakeServerWorld(int portBase, ServerWorld* out) {
    const char* build = BuildDir();
    if (!build) return ::testing::AssertionFailure() << "ZONE_BUILD_DIR is not set";
    fs::path server = fs::path(build) / "zoneserver";
    fs::path worldgen = fs::path(build) / "tools" / "worldgen" / "zone_worldgen";
    if (!fs::exists(server) || !fs::exists(worldgen))
        return ::testing::AssertionFailure() << "no zoneserver or zone_worldgen in " << build;
    if (portBase == 0) {
        fs::path cached;
        if (auto made = CachedWorld(build, worldgen, &cached); !made) return made;
        std::error_code ec;
        fs::copy(cached, "world", fs::copy_options::recursive, ec);
        if (ec) return ::testing::AssertionFailure() << "copying " << cached << ": " << ec.message();
    } else {
        std::vector<std::string> args{worldgen.string(), "--out", "world", "--port-base", std::to_string(portBase)};
        if (int rc = RunProcess(args); rc != 0)
            return ::testing::AssertionFailure() << "zone_worldgen ended with " << rc;
    }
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
