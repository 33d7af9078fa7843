#pragma once
// The game database peer's random option changes, enchant sockets and
// mount merges, each applied all or nothing on a copy of the character's
// items: 13/193 (a change stone spent, the change count raised; 13/194),
// 13/179 (the new options written; 13/180), 13/205 (the count lowered and
// recovery stones spent; 13/206), 13/150, 13/152, 13/154 (a stone set or
// removed, a socket opened; 13/151, 13/153, 13/155), 13/172 and 13/174 (a
// mount upgraded or a rare mount made; 13/173, 13/175).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachEnchantRequests(ItemDBPlay& play);

// A kind's attribute form of 101 attribute bytes (the gear's option block
// is a counted tail; a mount keeps 19 bytes); empty for an unknown kind.
std::vector<uint8_t> EnchantAttributeForm(uint16_t itemID, const std::string& body, size_t at);

} // namespace peers
