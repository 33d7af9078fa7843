#pragma once
// Generated characters for a crowd: the local world holds them beside the
// stored ones so that a load driver can log thousands in. Each is a copy of
// a stored character in turn (class, level, points, learned skills) under a
// name and numbers of its own, standing at a point of the crowd's area.
#include <cstdint>
#include <string>

#include "tools/peers/CharacterStore.h"

namespace peers {

constexpr int kMaxCrowd = 3000;

// Where a crowd stands: a rectangle of one map, corners included.
struct CrowdArea {
    std::string map;  // empty: the first stored character's map
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The name of the crowd's n-th character (from 1): "Crowd1", "Crowd2", ...
std::string CrowdName(int n);

// Adds n crowd characters (1 to kMaxCrowd) at points spread evenly at random
// (the same points each time) over the area; an area without map stands
// them on a 1,000-unit square around the first stored character. Numbers
// follow the highest stored ones. False with the reason, the store
// unchanged, when the store is empty, n is out of range or the area is bad.
bool AddCrowd(CharacterStore& store, int n, const CrowdArea& area, std::string* error);

// "MAP:X0,Y0,X1,Y1" into an area; false when it is not one.
bool ParseCrowdArea(const std::string& text, CrowdArea* out);

} // namespace peers
