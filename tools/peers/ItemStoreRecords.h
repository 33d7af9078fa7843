#pragma once
// The world manager's item records of a character at login, from its items.
#include <cstdint>
#include <vector>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemStore.h"

namespace peers {

// Most bytes of item records in one 4/46: a box larger than that goes in
// several, only the last asking the zone to send the box to its client.
constexpr int kItemRecordBytesPerFrame = 7000;

// 4/46 for the inventory, equipment, mini house and action items, in that
// order; a box without items is one empty record. items null: all empty.
std::vector<Frame> ItemRecordFrames(const CharacterItems* items, uint16_t zoneHandle, uint32_t charNo);

} // namespace peers
