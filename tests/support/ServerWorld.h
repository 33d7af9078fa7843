#pragma once
// The real zoneserver in a world made by the generator, below the test's
// current folder ("world"). Process tests skip when ZONE_BUILD_DIR is unset.
#include <gtest/gtest.h>

#include <filesystem>

namespace zone_test {

// The build folder holding zoneserver and the generator; null when unset.
const char* BuildDir();

struct ServerWorld {
    std::filesystem::path root;   // the generated world
    std::filesystem::path folder; // its ZoneServer folder
    std::filesystem::path exe;    // the server copied into that folder
};

// Generates the world (portBase 0: the generator's own ports) and copies the
// server into it.
::testing::AssertionResult MakeServerWorld(int portBase, ServerWorld* out);
// Points ZONE_UNIT_DIR at "units" below the current folder and makes the
// server's first start, which installs its unit and ends.
::testing::AssertionResult InstallServerUnit(const ServerWorld& world);
// The ports a generated world's servers listen on, from its port base.
constexpr int kWorldPortCount = 13;
// A port base held for the current test, its world's ports all free.
int WorldPortBase();

// How long a test waits for a started server to come up: a sanitized server
// on a machine running many tests at once can take tens of seconds.
constexpr int kServerStartMs = 120000;

} // namespace zone_test
