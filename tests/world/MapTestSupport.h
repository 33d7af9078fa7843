#pragma once
// A data tree for one world test: a temporary folder holding "9Data/Orvel/"
// and the server's folder "ZoneServer/", which is made current so that the
// loaders' "../9Data/Orvel/" paths land in the tree; the failure log is read
// back from there.
#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "world/BlockDistribute.h"
#include "world/MapBlockInformation.h"
#include "world/MapFileWriter.h"
#include "world/WorldLoad.h"

namespace map_test {

class DataTree {
public:
    DataTree() {
        root_ = dir_.path() / "9Data" / "Orvel";
        std::filesystem::create_directories(root_ / "BlockInfo");
        std::filesystem::create_directories(root_ / "AreaBMP");
        std::filesystem::create_directories(root_ / "World");
        std::filesystem::create_directories(dir_.path() / "ZoneServer");
        std::filesystem::current_path(dir_.path() / "ZoneServer");
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
    }
    ~DataTree() {
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
    }

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& Dir() const { return dir_.path(); }
    void Write(const std::string& relative, const std::string& bytes) { zone_test::WriteFile(root_ / relative, bytes); }
    void WriteBlock(const std::string& base, const std::string& ext, const std::string& bytes) {
        Write("BlockInfo/" + base + ext, bytes);
    }

    // Every line written to the failure log so far.
    std::string AssertLog() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "ZoneServer"))
            if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
        return all;
    }

private:
    zone_test::ScopedTempDir dir_;
    std::filesystem::path root_;
};

} // namespace map_test
