#include "player/PlayerOutput.h"

#include <cstring>

#include "server/ProtocolPacket.h"
#include "world/OrvelPlayer.h"

namespace PlayerOutput {

void so_SendProtocol(OrvelObjectClass::OrvelPlayer& player, uint32_t department, uint32_t command) {
    PacketBuilder<16> buffer;
    buffer.pp_SetProtocol(department, command & 0x3FFu);
    buffer.pp_SetPacketLen(2);
    player.so_GetPacketSink()->pcb_Append(&player, buffer);
}

void so_SendErrorCode(OrvelObjectClass::OrvelPlayer& player, uint16_t command, uint16_t code) {
    PacketBuilder<16> buffer;
    buffer.pp_SetProtocol(command >> 10, command & 0x3FFu);
    memcpy(buffer.pp_Data() + 2, &code, sizeof code);
    buffer.pp_SetPacketLen(4);
    player.so_GetPacketSink()->pcb_Append(&player, buffer);
}

} // namespace PlayerOutput
