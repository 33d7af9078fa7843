/*
 * Creates the world's folders and runs the writers one after another, turning their answers into a
 * single result.
 */
#include "tools/worldgen/WorldGen.h"
#include "tools/worldgen/MobRegenFiles.h"

#include "tools/worldgen/DataBoxes.h"
#include "tools/worldgen/Maps.h"
#include "tools/worldgen/MoverRows.h"
#include "tools/worldgen/HorseRows.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

// The chain stops at the first writer that answers false; files written before it stay on disk,
// and later writers don't run.
bool GenerateWorld(const GenOptions& o) {
    std::error_code ec;
    std::filesystem::create_directories(ServerFolder(o), ec);
    std::filesystem::create_directories(DataFolder(o), ec);
    return WriteServerFiles(o) && WriteDataTables(o) && WriteMoverTables(o) && WriteHorseTables(o) && WriteDataBoxTables(o) && WriteScrambleKey(o) && WriteMaps(o) &&
           WriteStageFiles(o) && WriteMobRegenFiles(o) && WriteCharacterStore(o) && WriteCharacterItems(o) &&
           WriteShopFiles(o);
}

} // namespace worldgen
