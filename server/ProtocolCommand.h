#pragma once
// A packet's command word by name: the department and the command the
// protocol numbers it with. The named words are in server/ProtocolCommands.h.
#include <cstdint>

#include "server/PacketFrame.h"

struct ProtocolCommand {
    uint32_t department;
    uint32_t command;
    constexpr uint16_t Word() const { return MakeCommandWord(department, command); }
    constexpr bool Is(uint16_t word) const { return word == Word(); }
};
