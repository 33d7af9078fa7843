#pragma once
// The sample world's skills: a melee strike in two steps, an area blast, a
// bolt with a cast time, a heal, a buff, a toggle aura, the six special
// skills the loader resolves by name, and the passive "PowerofLove01".
// Tests and the stored characters reach them by these IDs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "combat/CombatTableRows.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace skills {
constexpr uint16_t kStrike = 1;       // melee, physical, 3 s cool time
constexpr uint16_t kStrike2 = 2;      // its second step
constexpr uint16_t kFireCircle = 10;  // area blast around the target ("Cone")
constexpr uint16_t kFireBolt = 11;    // 2 s cast time
constexpr uint16_t kHeal = 20;        // kind 5, cure rules
constexpr uint16_t kPowerUp = 21;     // sets the sample buff
constexpr uint16_t kGuardAura = 22;   // a toggle skill
constexpr uint16_t kPowerOfLove = 1;  // the special passive
} // namespace skills

// Writing a value or a text into a skill row's bytes.
namespace skillrows {
template <class T, class Row>
void Put(Row& row, size_t at, T v) {
    std::memcpy(row.raw + at, &v, sizeof v);
}
template <class Row>
void Text(Row& row, size_t at, const char* text, size_t width = 32) {
    std::strncpy(reinterpret_cast<char*>(row.raw + at), text, width);
}

// A sample active skill: SP 10, range 400, one step, 1 s cool time, its own
// delay group, a 500 ms swing and a 300 ms blast delay.
struct CastRow {
    uint16_t id;
    const char* inx;
    int32_t targetType, areaTarget, targetCount, areaWidth, areaAngle, kind, castMs;
    uint16_t multiHit;
    uint8_t instant;
    int32_t engagement;
    uint8_t damageFlag;
    int32_t special[3][2];  // kind, value
    uint32_t hitRate = 900;  // physical and magical
};
void AppendCastRow(const CastRow& s, std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);
} // namespace skillrows

// ActiveSkill.orv, ActiveSkillInfoServer.orv, ActiveSkillGroup.orv,
// ToggleSkill.orv, AreaSkill.orv, PassiveSkill.orv and PSkillSetAbstate.orv.
void WriteSkillTables(TableOut& out);

} // namespace worldgen
