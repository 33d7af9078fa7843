#pragma once
// Monster chat, the roaming path of the sample's roaming group and the
// monster conditions.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

// The roaming group: a regeneration group of this GroupIndex on its map walks
// the path of the same name, and places its monsters on the first point.
constexpr const char* kRoamingGroup = "RouNWolves";
constexpr const char* kRoamingMap = "RouN";

struct RoamingPoint {
    int32_t x, y;
    const char* mark;  // "-", "return" or "rotate"
};
const std::vector<RoamingPoint>& RoamingPathPoints();

// "MobRoam/<group>.txt" of the roaming group.
bool WriteRoamingPath(const std::filesystem::path& data);
// The seven tables of "MobChat.txt": the talking monsters' lines and the
// wolves' at every moment.
std::vector<TextTable> MonsterChatTables(const std::vector<std::string>& talkingMobs);
// "MobConditionServer.orv": the king slime's two states by HP.
void WriteMobConditionTable(TableOut& out);

} // namespace worldgen
