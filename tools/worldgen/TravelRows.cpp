/*
 * Adds the casts behind the travel items and sets the field flags they depend on. The skill rows
 * differ only in id and name, and the field flags are changed by map name.
 */
#include "tools/worldgen/TravelRows.h"

#include <cstring>

#include "tools/worldgen/Maps.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/WingRows.h"

namespace worldgen {

// AppendCastRow gets both vectors for each skill, so the client's and the server's rows are added
// together.
void AppendTravelSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // Self-targeted, half a second's cast.
    const skillrows::CastRow row{travelsample::kRecallSkill, "UseStageRecallScroll", 0, 0, 1, 0, 0, 0, 500, 0, 1, 0, 0,
                                 {{0, 0}, {0, 0}, {0, 0}}};
    skillrows::AppendCastRow(row, info, server);
    // The treasure chests' use skill, as short.
    const skillrows::CastRow chest{travelsample::kPresentBoxSkill, "UsePresentBox", 0, 0, 1, 0, 0, 0, 500, 0, 1, 0, 0,
                                   {{0, 0}, {0, 0}, {0, 0}}};
    skillrows::AppendCastRow(chest, info, server);
    // The silver wing's portal, as short.
    const skillrows::CastRow wing{wingsample::kSilverWingSkill, "UseSilverWings", 0, 0, 1, 0, 0, 0, 500, 0, 1, 0, 0,
                                  {{0, 0}, {0, 0}, {0, 0}}};
    skillrows::AppendCastRow(wing, info, server);
}

// Touches only the two named maps; on every other map the row keeps the values it came with.
void SetTravelFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (std::strcmp(m.name, travelsample::kNoRecallMap) == 0) f.recall = 0;
    // The wing flag is set here as well as the recall flag: this map lets places be saved.
    if (std::strcmp(m.name, wingsample::kSaveMap) == 0) f.wing = 1;
}

} // namespace worldgen
