#pragma once
// The mode byte of an object (offset 31 of its brief record) and the masks
// of the modes a request is taken in: bit m of a mask stands for mode m.
#include <cstdint>

enum ObjectMode : uint8_t {
    kModeOffMap = 0,  // not on a map yet, or leaving it
    kModeNormal = 1,
    kModeFight = 2,
    kModeDead = 3,
    kModeTent = 4,
    kModeBooth = 5,   // keeping a street booth
    kModeRiding = 6,
};

constexpr uint32_t ModeBit(ObjectMode mode) { return 1u << mode; }

// Normal, fight or riding: moving, emotions, links, gates.
constexpr uint32_t kModesMoving = ModeBit(kModeNormal) | ModeBit(kModeFight) | ModeBit(kModeRiding);
// Normal or fight: the two modes 8/8 switches between.
constexpr uint32_t kModesStanding = ModeBit(kModeNormal) | ModeBit(kModeFight);
// Every mode on a map: chat, shout, brief information.
constexpr uint32_t kModesOnMap = ModeBit(kModeNormal) | ModeBit(kModeFight) | ModeBit(kModeDead) |
                                 ModeBit(kModeTent) | ModeBit(kModeBooth) | ModeBit(kModeRiding);
static_assert(kModesMoving == 0x46 && kModesStanding == 0x06 && kModesOnMap == 0x7E);

// A mode past the mask's 32 bits is in no set.
constexpr bool ModeIn(uint8_t mode, uint32_t mask) { return mode < 32 && ((mask >> mode) & 1) != 0; }
