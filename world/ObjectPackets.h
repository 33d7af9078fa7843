#pragma once
// What an object shows of itself to the players in view besides moving:
// animations, stages, doors, bandits, kill notices and reflected damage.
// Little-endian and packed; each starts with its command word. None of
// these has a protocol name: the numbers are given beside each layout.
#include <cstddef>
#include <cstdint>

#include "server/PacketReader.h"

#pragma pack(push, 1)

// 8/116 animation started, 8/117 animation stopped, 27/13 animation forced.
struct ObjectAnimationShown {
    uint16_t command;
    uint16_t handle;
    char name[32];  // zero-padded
};
ZONE_PACKET_LAYOUT(ObjectAnimationShown, 36);

// 8/118 a monster's stage, 27/9 a door's action, 27/11 a bandit's type.
struct ObjectByteShown {
    uint16_t command;
    uint16_t handle;
    uint8_t value;
};
ZONE_PACKET_LAYOUT(ObjectByteShown, 5);

// 9/74: a monster killed by a script.
struct ObjectKillNoticeShown {
    uint16_t command;
    uint16_t handle;
    uint16_t value;
};
ZONE_PACKET_LAYOUT(ObjectKillNoticeShown, 6);

// 9/91: damage reflected onto its dealer.
struct ObjectReflectionShown {
    uint16_t command;
    uint16_t state;
    uint16_t reflector;
    uint16_t taker;
    uint32_t takerHP;
    uint16_t damage;
    uint16_t serial;
};
ZONE_PACKET_LAYOUT(ObjectReflectionShown, 16);

#pragma pack(pop)

// Copies at most the field's width of a text, zero-padding the rest.
template <size_t N>
void PacketText(char (&field)[N], const char* text) {
    for (size_t i = 0; i < N; ++i) field[i] = 0;
    for (size_t i = 0; text != nullptr && i < N && text[i] != 0; ++i) field[i] = text[i];
}
