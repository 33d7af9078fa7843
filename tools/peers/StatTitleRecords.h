#pragma once
// The game database's answers to stat-point sets (4/209 -> 4/210): every
// set is accepted as asked, with the lock index it carried.
#include <optional>

#include "tools/peers/FrameCodec.h"

namespace peers {

// The 4/210 for a 4/209 frame (17 or 29 bytes); nothing for a shorter one.
std::optional<Frame> FreeStatSetAnswer(const Frame& request);

} // namespace peers
