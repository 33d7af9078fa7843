#pragma once
// Packets of the normal attack. Each layout is the whole packet, command
// word first.
#include <cstdint>

#include "server/PacketReader.h"
#include "server/ProtocolCommand.h"

namespace proto {
inline constexpr ProtocolCommand NC_BAT_BASHSTOPPED_CMD{DEPT_BAT, 61};
inline constexpr ProtocolCommand NC_BAT_SWING_START_CMD{DEPT_BAT, 71};
inline constexpr ProtocolCommand NC_BAT_SWING_DAMAGE_CMD{DEPT_BAT, 72};
inline constexpr ProtocolCommand NC_BAT_SWING_DAMAGE_SHOWN_CMD{DEPT_BAT, 73};
} // namespace proto

namespace layout {

// Around the attacker, itself included.
struct __attribute__((packed)) NC_BAT_SWING_START_CMD {
    uint16_t command;
    uint16_t attacker;
    uint16_t target;
    uint8_t motion;
    uint16_t swingMs;
    uint8_t swingNumber;
    uint8_t swingCounter;
};
ZONE_PACKET_LAYOUT(NC_BAT_SWING_START_CMD, 11);

// To the attacker's and the target's clients.
struct __attribute__((packed)) NC_BAT_SWING_DAMAGE_CMD {
    // flags bits
    static constexpr uint8_t kCritical = 0x01, kMissed = 0x04, kShielded = 0x08, kCostumeWeapon = 0x10,
                             kHealed = 0x40, kImmune = 0x80;
    uint16_t command;
    uint16_t attacker;
    uint16_t target;
    uint8_t flags;
    uint8_t costumeShield;
    uint16_t damage;
    uint32_t hp;
    uint16_t sequence;
    uint8_t swingNumber;
    uint8_t hitSwingCounter;
};
ZONE_PACKET_LAYOUT(NC_BAT_SWING_DAMAGE_CMD, 18);

// Around the attacker but to attacker and target.
struct __attribute__((packed)) NC_BAT_SWING_DAMAGE_SHOWN_CMD {
    static constexpr uint8_t kMissed = 0x01, kCostumeWeapon = 0x02, kCostumeShield = 0x04;
    uint16_t command;
    uint16_t attacker;
    uint16_t target;
    uint8_t flags;
    uint32_t hp;
    uint16_t sequence;
    uint8_t swingNumber;
    uint8_t zero;
};
ZONE_PACKET_LAYOUT(NC_BAT_SWING_DAMAGE_SHOWN_CMD, 15);

struct __attribute__((packed)) NC_BAT_BASHSTOPPED_CMD {
    uint16_t command;
    uint16_t handle;
};
ZONE_PACKET_LAYOUT(NC_BAT_BASHSTOPPED_CMD, 4);

} // namespace layout
