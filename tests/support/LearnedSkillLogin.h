#pragma once
// The world manager's learned-skill record of one skill, stored as a login
// does: with the seconds of cool time left at a save stamped in the future,
// so no time has passed since.
#include <cstdint>
#include <cstring>

#include "combat/skill/CharaterSkillList.h"

namespace zone_test {

inline void LoginWithSkill(CharaterSkillList& skills, uint16_t skill, uint32_t coolSeconds) {
    skills.csl_Clear();
    uint8_t body[9 + 16] = {};
    const uint16_t one = 1;
    const uint32_t savedLater = 0xFFFFFFFF;
    std::memcpy(body + 5, &one, 2);
    std::memcpy(body + 7, &one, 2);
    std::memcpy(body + 9, &savedLater, 4);
    std::memcpy(body + 9 + 4, &skill, 2);
    std::memcpy(body + 9 + 6, &coolSeconds, 4);
    skills.csl_Store(body, int(sizeof body));
}

} // namespace zone_test
