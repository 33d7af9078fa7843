#include "tools/worldgen/SkillCastSamples.h"

#include <cstring>

#include "combat/SkillDataIndex.h"
#include "tools/worldgen/CombatTables.h"
#include "tools/worldgen/SkillTables.h"

namespace worldgen {

namespace {

using I = SkillDataIndex;
using skillrows::Put;
using skillrows::Text;


struct Sample {
    uint16_t id;
    const char* inx;
    int32_t targetType, areaTarget, targetCount, areaWidth, areaAngle, kind, castMs;
    uint16_t multiHit;
    int32_t special[3][2];  // kind, value
};

// SP 10, range 400, 1 s cool time each; blast delay 300 ms.
const Sample kSamples[] = {
    {skills::kFrostNova, "MageFrostNova", 0, 0, 8, 300, 360, 2, 500, 0, {}},
    {skills::kGroupHeal, "ClericGroupHeal", 2, 2, 5, 400, 360, 5, 0, 0, {}},
    {skills::kBlessing, "ClericBlessing", 3, 3, 5, 400, 360, 3, 0, 0, {}},
    {skills::kChaos, "MageChaos", 0, 5, 5, 500, 360, 2, 0, 0, {{63, 1}}},
    {skills::kHunt, "ArcherHunt", 7, 7, 3, 300, 360, 2, 0, 0, {}},
    {skills::kChainBolt, "MageChainBolt", 0, 0, 1, 0, 360, 2, 0, 0, {{52, 3}, {53, 300}, {56, 400}}},
    {skills::kTripleSlash, "FighterTripleSlash", 0, 0, 1, 0, 360, 1, 0, combatsample::kMultiHitThree, {}},
    {skills::kFlameWave, "MageFlameWave", 0, 0, 5, 300, 90, 2, 0, 0, {}},
};

} // namespace

void AppendCastSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    for (const Sample& s : kSamples) {
        ActiveSkill row{};
        Put<uint16_t>(row, I::kID, s.id);
        Text(row, I::kInxName, s.inx);
        Text(row, I::kName, s.inx, I::kNameWidth);
        Put<int32_t>(row, I::kStep, 1);
        Text(row, I::kDemandSk, "-");
        Put<int32_t>(row, I::kSP, 10);
        Put<int32_t>(row, I::kRange, 400);
        Put<int32_t>(row, I::kTargetType, s.targetType);
        Put<int32_t>(row, I::kAreaTarget, s.areaTarget);
        Put<uint16_t>(row, I::kAreaAngle, uint16_t(s.areaAngle));
        Put<int32_t>(row, I::kCastTime, s.castMs);
        Put<int32_t>(row, I::kCoolTime, 1000);
        Put<int32_t>(row, I::kDlyGroupNum, s.id);
        Put<int32_t>(row, I::kAreaWidth, s.areaWidth);
        Put<int32_t>(row, I::kTargetCount, s.targetCount);
        for (int k = 0; k < 4; ++k) Text(row, I::kAbState + size_t(k) * I::kAbStateStride, "-");
        Put<int32_t>(row, I::kSkillKind, s.kind);
        for (int k = 0; k < 3; ++k) {
            Put<int32_t>(row, I::kSpecialArg + size_t(k) * 8, s.special[k][0]);
            Put<int32_t>(row, I::kSpecialArg + size_t(k) * 8 + 4, s.special[k][1]);
        }
        Put<uint16_t>(row, I::kMultiHitType, s.multiHit);
        info.push_back(row);

        ActiveSkillInfoServer srv{};
        Put<uint16_t>(srv, 0, s.id);
        Text(srv, I::kInxName, s.inx);
        srv.raw[I::kDamageFlag] = 1;
        Put<uint32_t>(srv, I::kPhysicalHitRate, 900);
        Put<uint32_t>(srv, I::kMagicalHitRate, 900);
        Put<int32_t>(srv, I::kEngagement, s.kind == 1 ? 0 : 1);
        Put<uint16_t>(srv, I::kSwingDelay, 500);
        Put<uint16_t>(srv, 75, 300);  // the blast delay
        server.push_back(srv);
    }
}

void AppendCastSkillAreas(std::vector<AreaSkill>& areas) {
    AreaSkill wave{};
    Text(wave, 0, "MageFlameWave");
    wave.raw[32] = 1;
    Text(wave, 33, "Cone");
    areas.push_back(wave);
}

} // namespace worldgen
