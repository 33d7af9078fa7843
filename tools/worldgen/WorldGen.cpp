#include "tools/worldgen/WorldGen.h"

namespace worldgen {

bool GenerateWorld(const GenOptions& o) {
    std::error_code ec;
    std::filesystem::create_directories(ServerFolder(o), ec);
    std::filesystem::create_directories(DataFolder(o), ec);
    return WriteServerFiles(o) && WriteDataTables(o) && WriteScrambleKey(o);
}

} // namespace worldgen
