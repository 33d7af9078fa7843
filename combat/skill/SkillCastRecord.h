#pragma once
// The cast record every mobile object keeps in its combat slot, and the
// player's cast bookkeeping beside it. The skill and the target are kept by
// ID and by handle with identity: the skill index is rebuilt in place by a
// reload, and pooled object slots are reused, so both are looked up again
// when the cast ends.
#include <cstdint>

#include "world/OrvelObject.h"

namespace skillcast {

struct CastRecord {
    uint32_t castEnd = 0;          // server tick; 0: not casting
    uint16_t skillId = 0xFFFF;
    uint16_t targetHandle = 0xFFFF; // 0xFFFF: a location cast
    uint32_t targetIdentity = 0;
    LocationRecord location;
    bool hasSkill = false;         // the skill record is set
    uint32_t production = 0;
    uint32_t itemCoolTime = 0;
    const void* itemUse = nullptr;
    uint8_t itemArgs[2] = {};
    uint16_t empower = 0;
};

struct CastState {
    CastRecord record;
    uint16_t serial = 0;     // the current cast's skill serial
    uint16_t errorWord = 0;  // players: the refusal reported after the packets
    uint8_t fearReported = 0;
    uint16_t setItemSlot = 0xFFFF;
    // A skill's revive offer waits for the dead player's answer.
    bool reviveOffer = false;
};

// SetItemData::SkillEffect: the per-mille rates a player's set items give one skill.
struct SetItemSkillEffect {
    static constexpr int kRates = 17;
    uint16_t rate[kRates];
};

} // namespace skillcast
