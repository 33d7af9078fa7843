#pragma once
// Packet names for printing: every command word named in
// server/ProtocolCommands.h (the build lists them).
#include <cstdint>
#include <string>

namespace peers {

// The protocol's name of the command word, or null when it has none here.
const char* PacketName(uint16_t command);
// "dept/cmd" of the command word.
std::string CommandWord(uint16_t command);
// "dept/cmd NAME", or "dept/cmd" for a word without a name.
std::string PacketLabel(uint16_t command);

} // namespace peers
