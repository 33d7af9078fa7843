#pragma once
// The server tick of the last client frame each player's routine parsed.
#include <cstdint>

#include "world/OrvelObject.h"

namespace last_packet {

void Set(const OrvelObjectClass::OrvelObject& player, uint32_t tick);
// 0 before the connection's first frame and for objects that are no player.
uint32_t Get(const OrvelObjectClass::OrvelObject& player);
void Clear(const OrvelObjectClass::OrvelObject& player);

} // namespace last_packet
