#include "player/PlayerHooks.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "lua/LuaService.h"
#include "player/CharClass.h"
#include "player/CharClassManager.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketContainer.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/BriefRecords.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectMode.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace PlayerHooks {

namespace {

namespace R = BriefRecord::Char;

constexpr int kSpeedKind = 19;
constexpr int kAttackSpeedKind = 34, kStateRateSource = 12;
// The map permission bytes of the field row.
constexpr int kSummonByte = FieldListRow::kPlayerSlotFlag;
constexpr int kSearchByte = FieldListRow::kWingSaveFlag;
constexpr int kClosedByte = FieldListRow::kSpareFlag;
constexpr uint16_t kMapError = 6 << 10 | 29;

int32_t Component(const Player& player, int kind, int source) {
    const PlayerParameters* pp = PlayerParameter::Of(const_cast<Player&>(player));
    return pp != nullptr ? pp->container.c_Component(kind + Parameter::kKinds * source) : 0;
}

int64_t SpeedBase(const Player& player, uint32_t rate) {
    return int64_t(Component(player, kSpeedKind, Parameter::kTotal)) * int64_t(rate) / 1000;
}

bool MapPermission(Player& player, int own, uint16_t refusal) {
    const FieldMapBase* map = player.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    if (row == nullptr) return false;
    if (row[own] != 0 && row[kClosedByte] != 1) return true;
    player::ObjectOps::Of(player).so_SendErrorCode(player, kMapError, row[own] == 0 ? refusal : 7745);
    return false;
}

// The NPC of the bar when it is still there and the player may see it end.
OrvelObjectClass::OrvelObject* NearNPC(const Player& player, uint16_t handle) {
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_GetObject(handle);
    if (npc == nullptr) return nullptr;
    const uint32_t mode = player.so_GetMode();
    if (mode >= kModeDead && mode <= kModeRiding) return nullptr;
    if (player.so_DistanceSquare(npc) > kCastingBarRange * kCastingBarRange) return nullptr;
    return npc;
}

// 8/116 or 8/117 {handle, the bar's text} to the players in view.
void BroadcastBar(Player& player, uint32_t command) {
    PacketBuilder<64> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, command);
    const uint16_t handle = uint16_t(player.so_OwnHandle());
    memcpy(p + 2, &handle, 2);
    memcpy(p + 4, player.sp_BriefRecord() + R::kCaption, R::kCaptionWidth);
    ObjectBroadcast_InView(player, out, 4 + R::kCaptionWidth, true);
}

} // namespace

uint32_t so_GetAttackDistance(const Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 100;
    return g_CharClassManager.ccm_GetClass(s->ClassId()).cc_GetLineBase() == kArcherLine ? 450 : 100;
}

uint16_t so_GetWalkSpeed(const Player& player) {
    return uint8_t(SpeedBase(player, g_OrvelCommonParameter.scp_WalkSpeed()));
}

uint16_t so_GetRunSpeed(const Player& player) {
    const uint16_t low = uint16_t(SpeedBase(player, g_OrvelCommonParameter.scp_RunSpeed()));
    return (low & 0x8000u) != 0 ? 0 : low;
}

int32_t sp_GetAttackInterval(const Player& player, int32_t weaponSpeed) {
    const int32_t rate = Component(player, kAttackSpeedKind, kStateRateSource);
    const int64_t interval = int64_t(weaponSpeed) * rate / 1000;
    return interval < 0 ? 0 : int32_t(interval);
}

bool sp_MapSummonCheck(Player& player) { return MapPermission(player, kSummonByte, 7746); }
bool sp_MapSearchCheck(Player& player) { return MapPermission(player, kSearchByte, 7747); }

bool sp_CreateCastingBar(Player& player, uint16_t npc, uint32_t durationMs, const char* text) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CreateCastingBar");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || text == nullptr || NearNPC(player, npc) == nullptr) return false;
    player::ObjectOps::Of(player).sp_CancelCasts(player);
    player.so_StopMoving();
    s->castingBarNPC = npc;
    uint8_t* caption = player.sp_BriefRecord() + R::kCaption;
    memset(caption, 0, R::kCaptionWidth);
    strncpy(reinterpret_cast<char*>(caption), text, R::kCaptionWidth);
    s->scheduler.ts_Set(&sp_CastingBarEnd, 0, TimeScheduler::Cast, durationMs);
    BroadcastBar(player, 116);

    PacketBuilder<8> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, 71);
    // The client's field holds 65.5 s at most.
    const uint16_t shown = durationMs > 0xFFFF ? 0xFFFF : uint16_t(durationMs);
    memcpy(p + 2, &shown, 2);
    if (LinkHandlers::SetLength(out, 4, "OrvelObjectClass::OrvelPlayer::sp_CreateCastingBar"))
        player.so_GetPacketSink()->pcb_Append(&player, out);
    return true;
}

int sp_CastingBarEnd(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || s->castingBarNPC == 0xFFFF) return 0;
    OrvelObjectClass::OrvelObject* npc = NearNPC(player, s->castingBarNPC);
    if (npc == nullptr) return 0;
    lua::service().npc_ScriptEvent(*npc, lua::Service::kNpcEventCastingBarEnd, player);
    BroadcastBar(player, 117);
    s->castingBarNPC = 0xFFFF;
    memset(player.sp_BriefRecord() + R::kCaption, 0, R::kCaptionWidth);
    return 0;
}

} // namespace PlayerHooks

// The client's tutorial step: the map's scenario hears it while the
// tutorial is not done.
void PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                       uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_TUTORIAL_STEP_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const PlayerState* s = PlayerState::Of(player);
    auto* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap());
    if (s == nullptr || s->tutorialState != 0 || map == nullptr || map->fm_GetLuaScriptScenario()->scenario == nullptr)
        return;
    lua::LuaArgumentTutorialStep argument{map, &player, PacketField<uint8_t>(packet, 2), 0};
    map->fm_ScriptEvent(FieldMap::Tutorial, &argument);
}
