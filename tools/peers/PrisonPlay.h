#pragma once
// What the world manager sends a zone about one character's place: the
// prison (31/19 send in, 31/18 release) and the place a linked character
// is put back to (4/184).
#include <cstdint>
#include <string>

#include "tools/peers/FrameCodec.h"

namespace peers {

// 31/19: the 372-byte body with the handle at 284, the character at 286
// and the minutes at 290.
Frame PrisonGo(uint16_t handle, uint32_t charNo, uint16_t minutes);
// 31/18 {handle, character}.
Frame PrisonEnd(uint16_t handle, uint32_t charNo);
// 4/184 {6 unread bytes, character, 12-byte map, x, y}.
Frame ZoneLinkFrom(uint32_t charNo, const std::string& map, int32_t x, int32_t y);

} // namespace peers
