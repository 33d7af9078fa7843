#pragma once
// What the object routines share with their tests: the player's receive
// step and the number of frames it takes in one round.
#include <cstdint>

#include "world/ObjectHandle.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

constexpr int PlayerRoutine_kFramesPerRound = 1000;

// Parses up to 1000 complete frames of the player's client; a bad frame
// closes the session ("Char as abnormal packet "); an emptied buffer flushes
// the player's output batch ("Char as write fail " when that fails). True
// when the session is open, no frame came and nothing is left to send.
bool PlayerRoutine_Parse(OrvelObjectClass::OrvelPlayer& player, uint16_t extra);

// The routines' way to put back a handle its pool slot disagrees with.
struct RoutineAccess {
    static void SetHandle(OrvelObjectClass::OrvelObject& o, ObjectHandle h);
};
