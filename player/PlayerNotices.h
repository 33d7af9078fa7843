#pragma once
// Small notices to a player's client on its play channel. Each builder logs
// "<its name> : Packet Too Long" when the packet does not fit.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace PlayerNotices {

using Player = OrvelObjectClass::OrvelPlayer;

inline constexpr uint32_t kMaxEffectMsg = 14;
inline constexpr uint32_t kMaxSoundText = 256;

// 8/17 {length (1), text}: a notice line; a text past 255 bytes is cut there.
void so_ply_Notice(Player& player, const char* text);
// 8/119 {number (4)}; numbers above 14 are not sent.
void so_ply_EffectMsg(Player& player, uint32_t number);
// 8/120 {length (2), text}; texts longer than 256 bytes are not sent.
void so_ply_PlaySound(Player& player, const char* text, uint32_t length);
// 22/58 {the kingdom-quest team (1)}.
void sp_SendKQTeamType(Player& player, uint8_t team);
// 6/43 {bit 0 of the map's revive flags (1)}; nothing off a map.
void so_ply_SendCanUseReviveItem(Player& player);

} // namespace PlayerNotices
