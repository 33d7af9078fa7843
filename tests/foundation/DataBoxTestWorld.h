#pragma once
// A test's own data root holding the generator's consistent sample tables,
// and the failure log written while the test runs.
#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace databox_test {

class TestWorld {
public:
    TestWorld() : root_(dir_.path() / "9Data" / "Orvel") { std::filesystem::create_directories(root_); }

    // Writes the tables (the sample world unless changed) into the root.
    bool Write() { return world.Write(root_); }
    // The root as the loaders take it, ending in a separator.
    std::string Root() const { return root_.string() + "/"; }
    std::string Path(const char* file) const { return (root_ / file).string(); }

    // Every line of the failure log so far.
    std::string FailureLog() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
        return all;
    }

    worldgen::DataBoxWorld world = worldgen::DataBoxWorld::Sample();

private:
    zone_test::ScopedTempDir dir_;
    std::filesystem::path root_;
};

} // namespace databox_test
