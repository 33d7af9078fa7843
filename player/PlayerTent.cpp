/*
 * Folds a pitched tent and keeps the look hidden behind it up to date. sp_TentLeave folds only
 * while the hook in PlayerState is armed, and sp_FoldTent disarms it again. Equipment changed
 * meanwhile goes into the held look.
 */
#include "player/PlayerTent.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "world/ActPackets.h"
#include "world/BriefRecords.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectMode.h"
#include "world/OrvelPlayer.h"

namespace player_tent {

namespace {
constexpr uint16_t kTentFolded = 61;  // 8/61 to the player
constexpr uint16_t kTentFoldShown = 44;
} // namespace

void sp_FoldTent(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_FoldTent");
    // A second call ends here, since the first one has already set kModeNormal.
    if (player.so_GetMode() != kModeTent) return;
    {
        PacketBuilder<8> out;
        out.pp_SetProtocol({DEPT_ACT, kTentFolded});
        if (out.pp_SetPacketLen(2)) player.so_GetPacketSink()->pcb_Append(&player, out);
    }
    player.so_SetMode(kModeNormal);
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    // The look has to be back before sp_CopyLook below, or 8/44 would show the tent's look to the
    // players in view.
    ops.sp_RestoreNormalLook(player);
    sp_SetTentLeaveHook(player, false);
    PacketBuilder<64> out;
    ActTentFoldShown* shown = out.pp_Layout<ActTentFoldShown>({DEPT_ACT, kTentFoldShown});
    // By now the tent is folded, so only the broadcast is lost.
    if (shown == nullptr) return;
    shown->handle = player.so_GetHandle();
    ops.sp_CopyLook(player, shown->look);
    ObjectBroadcast_InView(player, out, sizeof *shown, false);
}

void sp_SetTentLeaveHook(Player& player, bool armed) {
    if (PlayerState* s = PlayerState::Of(player)) s->tentLeaveArmed = armed;
}

void sp_TentLeave(Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    if (s != nullptr && s->tentLeaveArmed) sp_FoldTent(player);
}

void so_BriefEquipSetBackup(Player& player, const PlayerHooks::EquipLook& look) {
    PlayerState* s = PlayerState::Of(player);
    const uint8_t* record = player.sp_BriefRecord();
    if (s == nullptr || record == nullptr || !s->shapeBackup.csb_IsHeld()) return;
    uint8_t copy[BriefRecord::Char::kSize];
    // The equipment is written into a scratch copy of the live record, which then replaces the
    // held look, so the record itself stays unchanged.
    memcpy(copy, record, sizeof copy);
    PlayerHooks::so_briefequipset(copy, look);
    s->shapeBackup.csb_Replace(copy);
}

} // namespace player_tent
