/*
 * Adds the sample's cast skills to the client and server skill tables, and the area row that gives
 * the flame wave its cone.
 */
#include "tools/worldgen/SkillCastSamples.h"

#include "tools/worldgen/CombatTables.h"
#include "tools/worldgen/SkillTables.h"

namespace worldgen {

void AppendCastSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // Damage flag 1; a kind-1 skill has engagement 0, the others 1.
    const skillrows::CastRow kSamples[] = {
        {skills::kFrostNova, "MageFrostNova", 0, 0, 8, 300, 360, 2, 500, 0, 0, 1, 1, {}},
        {skills::kGroupHeal, "ClericGroupHeal", 2, 2, 5, 400, 360, 5, 0, 0, 0, 1, 1, {}},
        {skills::kBlessing, "ClericBlessing", 3, 3, 5, 400, 360, 3, 0, 0, 0, 1, 1, {}},
        {skills::kChaos, "MageChaos", 0, 5, 5, 500, 360, 2, 0, 0, 0, 1, 1, {{63, 1}}},
        {skills::kHunt, "ArcherHunt", 7, 7, 3, 300, 360, 2, 0, 0, 0, 1, 1, {}},
        {skills::kChainBolt, "MageChainBolt", 0, 0, 1, 0, 360, 2, 0, 0, 0, 1, 1, {{52, 3}, {53, 300}, {56, 400}}},
        {skills::kTripleSlash, "FighterTripleSlash", 0, 0, 1, 0, 360, 1, 0, combatsample::kMultiHitThree, 0, 0, 1, {}},
        {skills::kFlameWave, "MageFlameWave", 0, 0, 5, 300, 90, 2, 0, 0, 0, 1, 1, {}},
    };
    // These rows leave out the last field, which the servant skills set to 1000, so it takes the
    // default of CastRow.
    for (const skillrows::CastRow& s : kSamples) skillrows::AppendCastRow(s, info, server);
}

void AppendCastSkillAreas(std::vector<AreaSkill>& areas) {
    AreaSkill wave{};
    // The name ties this row to the flame wave's cast row, so both must be spelled alike. The row
    // starts zeroed, and the three writes go to separate places: text at 0, a byte at 32, text
    // from 33.
    skillrows::Text(wave, 0, "MageFlameWave");
    wave.raw[32] = 1;
    skillrows::Text(wave, 33, "Cone");
    areas.push_back(wave);
}

} // namespace worldgen
