#pragma once
// A data tree for one world test: a temporary folder made current, the world
// loaders pointed at its "9Data/Orvel/", and the failure log read back.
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
        SetWorldDataRoot((root_.string() + "/").c_str());
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
    }
    ~DataTree() {
        SetWorldDataRoot("");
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
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
        return all;
    }

private:
    zone_test::ScopedTempDir dir_;
    std::filesystem::path root_;
};

} // namespace map_test
