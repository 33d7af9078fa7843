#pragma once
// The shared default records world objects and their items point to until
// their kind sets its own, filled once at start.
#include <cstdint>

namespace object_defaults {

// An empty costume weapon: the record a player's costume reference names
// while no costume weapon is worn. Its charge count is restored every
// round, so spending from it never runs out.
struct CostumeWeaponRecord {
    int32_t word0 = 0;
    int32_t word1 = 0;
    uint32_t charges = 0;
};

struct Defaults {
    CostumeWeaponRecord emptyWeapons[2];
    uint8_t abstateBits[99] = {};
    // The idle current action: the action byte and its 16-bit value.
    uint8_t actionByte = 0;
    uint16_t actionValue = 0;
    uint16_t specialDataSkill = 0;  // the per-skill special data of no skill
    char name[20] = {};
    int32_t nameValue = 0;
    uint16_t nameWord = 0;
    int32_t pairs[2][2] = {};
    // The monster-style record: 60 in its first byte, 1000 in its rates.
    uint8_t mobByte = 0;
    uint16_t mobRates[4] = {};
};

constexpr uint32_t kUnlimitedCharges = 0xFFFFFFFFu;

Defaults& Get();
// InitObjectDefaults and ResetEmptyWeaponCharges.
void Init();
void ResetEmptyWeaponCharges();

} // namespace object_defaults
