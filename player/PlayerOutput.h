#pragma once
// What the zone sends a player's client goes through one of its two channels
// (world/OrvelPlayer.h): the personal channel (so_GetOutputBatch), open from
// the connection on, carries the login answers; the play channel
// (so_GetPacketSink) opens when the login completes and drops again when a
// map link starts, and carries everything of play. A packet sent on a
// closed channel is dropped without a log line.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace PlayerOutput {

// A bare command word on the play channel.
void so_SendProtocol(OrvelObjectClass::OrvelPlayer& player, uint32_t department, uint32_t command);
// {command word, 16-bit code} on the play channel, built in a buffer of its
// own so that a packet the caller is building stays as it is.
void so_SendErrorCode(OrvelObjectClass::OrvelPlayer& player, uint16_t command, uint16_t code);

} // namespace PlayerOutput
