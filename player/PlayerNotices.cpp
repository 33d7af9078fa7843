/*
 * Builds small client notices in packets on the stack and hands them to the player's packet sink.
 * The payload starts behind the two header bytes, and Send counts those two in the length it sets.
 * A packet whose length is refused is dropped there.
 */
#include "player/PlayerNotices.h"

#include <cstring>

#include "server/LinkHandshake.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"

namespace PlayerNotices {

namespace {

void Send(Player& player, ProtocolPacket& out, int n, const char* builder) {
    if (LinkHandlers::SetLength(out, n, builder)) player.so_GetPacketSink()->pcb_Append(&player, out);
}

} // namespace

void so_ply_Notice(Player& player, const char* text) {
    if (text == nullptr) return;
    // The scan stops at 255, so the length fits its one byte: a text of 300 characters gives n =
    // 255 and a packet of 258 bytes.
    const size_t n = strnlen(text, 255);
    PacketBuilder<8 + 255> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, 17);
    p[2] = char(n);
    memcpy(p + 3, text, n);
    Send(player, out, 3 + int(n), "OrvelPlayer::so_ply_Notice");
}

void so_ply_EffectMsg(Player& player, uint32_t number) {
    if (number > kMaxEffectMsg) return;
    PacketBuilder<16> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, 119);
    memcpy(p + 2, &number, 4);
    Send(player, out, 6, "OrvelObjectClass::OrvelPlayer::so_ply_EffectMsg");
}

void so_ply_PlaySound(Player& player, const char* text, uint32_t length) {
    if (text == nullptr || length > kMaxSoundText) return;
    PacketBuilder<8 + kMaxSoundText> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, 120);
    const uint16_t n = uint16_t(length);
    memcpy(p + 2, &n, 2);
    // Exactly length bytes are read without looking for a terminator, so the caller's length must
    // not run past the text.
    memcpy(p + 4, text, length);
    Send(player, out, 4 + int(length), "OrvelObjectClass::OrvelPlayer::so_ply_PlaySound");
}

void sp_SendKQTeamType(Player& player, uint8_t team) {
    PacketBuilder<8> out;
    char* p = out.pp_SetProtocol(DEPT_KQ, 58);
    p[2] = char(team);
    Send(player, out, 3, "OrvelObjectClass::OrvelPlayer::sp_SendKQTeamType");
}

void so_ply_SendCanUseReviveItem(Player& player) {
    const auto* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr) return;
    PacketBuilder<8> out;
    char* p = out.pp_SetProtocol(DEPT_MAP, 43);
    p[2] = char(map->fm_GetReviveFlags() & 1);
    Send(player, out, 3, "OrvelObjectClass::OrvelPlayer::so_ply_SendCanUseReviveItem");
}

} // namespace PlayerNotices
