#pragma once
// What an object keeps of targets in its combat slot: a player's chosen
// target (TargetObject) and soul holder, a monster's current and last
// reported target, and the flags the enemy tests read (captivation, the
// operator's immortality, the cool-time takeover bit). Combat
// (combat/Targets.h) is the only writer.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

// A player's current target. Without an object the current target is the
// player itself (the self fallback, given by the owner of the record).
struct TargetObject {
    uint8_t kind = 0;          // 2 player, 1 monster, 0 other; 0 = no target
    uint16_t handle = 0xFFFF;  // as the client sent it
    uint32_t identity = 0xFFFFFFFFu;
    // Used only while its handle is in use and still names this object with
    // the stored identity (pool slots are reused).
    OrvelObjectClass::OrvelObject* object = nullptr;
    int32_t reserved = 0;      // written, never read
};

// A monster's target as its AI sets it; players read it.
struct MobTargetRecord {
    OrvelObjectClass::OrvelObject* current = nullptr;
    uint16_t currentHandle = 0xFFFF;
    OrvelObjectClass::OrvelObject* lastReported = nullptr;
    uint8_t hasTarget = 0;
    uint8_t changed = 0;
};

struct TargetState {
    TargetObject target;
    MobTargetRecord mob;
    // The object the player holds souls on (0xFFFF: the player itself, as at
    // login) and the soul count.
    uint16_t soulHolder = 0xFFFF;
    uint8_t soulCount = 0;
    uint32_t soulExpiry = 0;  // the tick the gained souls last until
    // Set by captivation states and "&captivate".
    uint8_t captivated = 0;
    // Bit 7 of the operator flag byte ("&immortal").
    uint8_t operatorFlags = 0;
    // Bit 6 (0x40) of the player's flag byte: a cool-time takeover is pending.
    uint8_t playerFlags = 0;
};
