#include "tools/worldgen/FieldSkills.h"

#include "combat/SkillDataIndex.h"
#include "tools/worldgen/SkillTables.h"

namespace worldgen {

namespace {

using I = SkillDataIndex;
using skillrows::Put;
using skillrows::Text;

struct Sample {
    uint16_t id;
    const char* inx;
    int32_t targetType, areaTarget, engagement;
    int32_t special[3][2]; // kind, value
};

// Location casts of range 400, area width 400 (radius 200), no cast time.
const Sample kSamples[] = {
    {skills::kMeteorField, "MageMeteorField", 0, 0, 1, {{14, 6000}, {13, 1000}, {0, 0}}},
    {skills::kSanctuary, "ClericSanctuary", 2, 2, 3, {{49, 6000}, {13, 1000}, {1, 30}}},
};

} // namespace

void AppendFieldSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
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
        Put<uint16_t>(row, I::kAreaAngle, 360);
        Put<int32_t>(row, I::kCoolTime, 1000);
        Put<int32_t>(row, I::kDlyGroupNum, s.id);
        Put<int32_t>(row, I::kAreaWidth, 400);
        Put<int32_t>(row, I::kTargetCount, 8);
        Put<uint8_t>(row, I::kInstant, 1);
        for (int k = 0; k < 4; ++k) Text(row, I::kAbState + size_t(k) * I::kAbStateStride, "-");
        Put<int32_t>(row, I::kSkillKind, 2);
        for (int k = 0; k < 3; ++k) {
            Put<int32_t>(row, I::kSpecialArg + size_t(k) * 8, s.special[k][0]);
            Put<int32_t>(row, I::kSpecialArg + size_t(k) * 8 + 4, s.special[k][1]);
        }
        info.push_back(row);

        ActiveSkillInfoServer srv{};
        Put<uint16_t>(srv, 0, s.id);
        Text(srv, I::kInxName, s.inx);
        srv.raw[I::kDamageFlag] = s.engagement == 1 ? 1 : 0;
        Put<uint32_t>(srv, I::kPhysicalHitRate, 900);
        Put<uint32_t>(srv, I::kMagicalHitRate, 900);
        Put<int32_t>(srv, I::kEngagement, s.engagement);
        Put<uint16_t>(srv, I::kSwingDelay, 500);
        Put<uint16_t>(srv, 75, 300); // the blast delay
        server.push_back(srv);
    }
}

} // namespace worldgen
