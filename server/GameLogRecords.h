#pragma once
// Game-log records (department 1) to the game log server: fixed records of
// 32-bit values, each sender with a 1024-byte send buffer of its own, so a
// record can be built while the shared send buffer holds another packet.
// The values go out in the order given, right after the command word. Each
// sender answers 1.
#include <array>
#include <cstdint>

// 1/1004, 46 bytes.
int Send_NC_LOG_GAME_DATA_TYPE_4(const std::array<uint32_t, 11>& values);
// 1/1005, 18 bytes.
int Send_NC_LOG_GAME_DATA_TYPE_5(const std::array<uint32_t, 4>& values);
// 1/1015, 66 bytes.
int Send_NC_LOG_GAME_DATA_TYPE_F(const std::array<uint32_t, 16>& values);
// 1/1016, 62 bytes.
int Send_NC_LOG_GAME_DATA_TYPE_G(const std::array<uint32_t, 15>& values);
