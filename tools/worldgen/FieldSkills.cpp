/*
 * Describes two ground-cast skills as CastRow literals and passes each to AppendCastRow with both
 * vectors, so the skill table and its server table have to be handed in together.
 */
#include "tools/worldgen/FieldSkills.h"

#include "tools/worldgen/SkillTables.h"

namespace worldgen {

void AppendFieldSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // Location casts of area width 400 (radius 200), no cast time.
    const skillrows::CastRow kSamples[] = {
        {skills::kMeteorField, "MageMeteorField", 0, 0, 8, 400, 360, 2, 0, 0, 1, 1, 1, {{14, 6000}, {13, 1000}, {0, 0}}},
        {skills::kSanctuary, "ClericSanctuary", 2, 2, 8, 400, 360, 2, 0, 0, 1, 3, 0, {{49, 6000}, {13, 1000}, {1, 30}}},
    };
    for (const skillrows::CastRow& s : kSamples) skillrows::AppendCastRow(s, info, server);
}

} // namespace worldgen
