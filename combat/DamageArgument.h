#pragma once
// The record of one hit: who hits whom with what, where the attacker stood,
// and what the hit came to. Combat fills in the results.
#include <cstdint>

#include "world/OrvelObject.h"

struct DamageArgument {
    DamageArgument(OrvelObjectClass::OrvelObject* attacker_, OrvelObjectClass::OrvelObject* target_)
        : attacker(attacker_), target(target_) {
        if (attacker)
            attackerLocation = *attacker->so_GetLocation();
    }

    OrvelObjectClass::OrvelObject* attacker = nullptr;
    OrvelObjectClass::OrvelObject* target = nullptr;
    const void* skillData = nullptr;
    uint16_t skillId = 0xFFFF;
    LocationRecord attackerLocation;
    uint32_t resultFlags = 0;
    int32_t rates[2] = {1000, 1000};
    // Set on a hit that was turned back on its attacker.
    uint8_t reflectionMark = 0;
};
