/*
 * Takes a player out of the zone in one of three ways: a logout the client asks for, a kick-out
 * fired by the timer, or a ban. Each does the take-off first and frees the object after it, since
 * saving, scripts and packets still need the player. The client's ready step sets two times on the
 * PlayerState, one for the scheduled logout and one from which a normal logout is served at once;
 * cancel withdraws both. The last two handlers pass the client's UI state to the game database and
 * the database's answer back to the client.
 */
#include "player/Logout.h"

#include <algorithm>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "house/HouseObjectOps.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "player/CharacterSaver.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldMap.h"
#include "world/ObjectMode.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelPlayer;

namespace {

#pragma pack(push, 1)
// 3/49 to the world manager: the character logged out.
struct LogoutNotice {
    uint16_t command;
    uint16_t handle;  // always 0xFFFF
    uint32_t unused;  // always 0xFFFFFFFF
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
};
// 16/37 from the client.
struct UIStateSaveReq {
    uint16_t command;
    uint8_t uiState;
};
// 16/39 to the game database.
struct UIStateSaveDBReq {
    uint16_t command;
    uint16_t handle;
    uint32_t nCharRegNo;
    uint8_t uiState;
};
// 16/40 from the game database.
struct UIStateSaveDBAck {
    uint16_t command;
    uint16_t handle;
    uint32_t nCharRegNo;
    uint16_t result;
};
// 16/38 to the client.
struct UIStateSaveAck {
    uint16_t command;
    uint16_t result;
};
#pragma pack(pop)
// The sizes hold only with packing: 2 + 2 + 4 + 2 + 4 = 14 here, while natural alignment would
// push nCharRegNo from offset 10 to 12.
ZONE_PACKET_LAYOUT(LogoutNotice, 14);
ZONE_PACKET_LAYOUT(UIStateSaveReq, 3);
ZONE_PACKET_LAYOUT(UIStateSaveDBReq, 9);
ZONE_PACKET_LAYOUT(UIStateSaveDBAck, 10);
ZONE_PACKET_LAYOUT(UIStateSaveAck, 4);

constexpr ProtocolCommand kLogoutNotice{DEPT_USER, 49};
constexpr ProtocolCommand kUIStateSaveDBReq{DEPT_CHARSAVE, 39};
constexpr ProtocolCommand kUIStateSaveAck{DEPT_CHARSAVE, 38};

// The free codes of a logout, a kick-out and a ban.
constexpr int32_t kFreeLogout = 18;
constexpr int32_t kFreeKickout = 17;
constexpr int32_t kFreeBan = 16;
constexpr const char* kFreeFailed = "OrvelObjectClass::OrvelPlayer::sp_Schedule_Kickout : Fail to object free";

// The logout packets are served in modes 1 to 6 only.
bool InWorld(const OrvelPlayer& player) {
    const uint8_t mode = player.so_GetMode();
    return mode >= 1 && mode <= 6;
}

void LogoutLine(const char* name, const PlayerState& s) {
    Logs::NormalLogOutLog << name << " nCharNo - " << s.nCharRegNo << TextLog::endl;
}

// Far ticks stop at the end of the clock (just short of "never").
uint32_t TickAfter(uint32_t ticks) {
    // The sum is made in 64 bits so that it cannot wrap before the cap applies. The result
    // therefore stays below kNoTick, which stands for "no ready given".
    return uint32_t(std::min<uint64_t>(uint64_t(ServerTick::Now()) + ticks, PlayerState::kNoTick - 1));
}

void FreePlayer(OrvelPlayer& player, int32_t keep, int32_t code) {
    if (!g_OrvelObjectManager.som_FreeObject(player.so_OwnHandle(), keep, code))
        g_Assert.ac_AssertFail(kFreeFailed, 0);
}

void SetSessionClosing(ClientSession* session) {
    // A session that is null or not a real one is left as it is, so callers need not test it.
    if (session != nullptr && session->cs_IsRealSession()) session->zbs_SetState(ZoneBaseSession::kClosing);
}

void GetOffMover(OrvelPlayer& player) {
    if (player.sp_GetMover() != nullptr) mob::ObjectOps::Of(player).sp_MoverSystem_RideOff(player, 0);
}

} // namespace

namespace Logout {

int sp_Schedule_Logout(Player& player) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_Schedule_Logout";
    FUNCTION_TRACE(name);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 1;
    LogoutLine(name, *s);
    house::ObjectOps& house = house::ObjectOps::Of(player);
    // A busy house or gamble seat holds the logout back: asked again at the next poll.
    if (!house.sp_MiniHouseLogoutCheck(player)) {
        s->scheduler.ts_SetTicks(&sp_Schedule_Logout, 0, TimeScheduler::Logout, 0);
        return 1;
    }
    if (!house.sp_GambleLogoutCheck(player)) {
        s->scheduler.ts_Set(&sp_Schedule_Logout, 0, TimeScheduler::Logout, 0);
        return 1;
    }
    if (OrvelObjectClass::OrvelMover* mover = player.sp_GetMover()) {
        mob::ObjectOps& movers = mob::ObjectOps::Of(*mover);
        // Only the mover's owner gets off here. For anyone else on a mover this step does nothing,
        // and GetOffMover, which does not ask for the owner, deals with it during a take-off.
        if (movers.smv_GetOwner(*mover) == &player) mob::ObjectOps::Of(player).sp_MoverSystem_RideOff(player, 0);
    }
    // Kind 0 saves the character and takes it off the map at once; it has to come before the free
    // below, which ends the object.
    player.so_Unmark(0, true, kReasonLogout);
    PacketBuilder<32> out;
    // The notice reads the character's numbers from the state, so it is built and sent before the
    // player is freed.
    if (auto* o = out.pp_Layout<LogoutNotice>(kLogoutNotice)) {
        o->handle = 0xFFFF;
        o->unused = 0xFFFFFFFFu;
        o->nWMSHandle = s->nWMSHandle;
        o->nCharRegNo = s->nCharRegNo;
        WorldManagerLinks().sls_SendPacket(out);
    } else {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_Schedule_Logout : Packet Too Long", 14);
    }
    // The free binds the placeholder: the session is taken first.
    ClientSession* session = player.so_ply_GetClientSession();
    FreePlayer(player, 0, kFreeLogout);
    SetSessionClosing(session);
    return 1;
}

// Ends the stay that a kind-1 take-off granted. It passes kind 0, so the character is saved again
// with what changed meanwhile and now leaves its map. Unlike the logout, it sends the world
// manager no notice and does not touch the session.
int sp_Schedule_Kickout(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Schedule_Kickout");
    player.so_Unmark(0, true, kReasonKickout);
    FreePlayer(player, 0, kFreeKickout);
    return 1;
}

void so_Unmark(Player& player, int kind, bool announce, int reason) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_Unmark");
    PlayerState* s = PlayerState::Of(player);
    // The hunt log is flushed whatever the kind, but only for a player still on a map.
    if (s != nullptr && player.so_GetMode() != kModeOffMap && s->huntLog) s->huntLog->mhl_SendAll2Log(s->nCharRegNo);
    player.so_CloseByLink();
    switch (kind) {
    case 0:
    case 3:
    case 2:
        // Kind 2 differs from 0 and 3 only in skipping the save. The save comes first, while the
        // player still has its mover and its map.
        if (kind != 2) g_WholeSaver.ws_save2DB(player, false, reason);
        GetOffMover(player);
        // Without a map, or on one that is no FieldMap, the cast gives null and the script event
        // is skipped. The event fires before the removal, so the script still finds the player on
        // the map.
        if (auto* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap())) {
            LuaScriptArgument::LuaArgumentPlayerLogout logout(map, &player);
            map->fm_ScriptEvent(FieldMap::MapLogout, logout);
        }
        player.sp_TakeOffMap(announce);
        {
            house::ObjectOps& house = house::ObjectOps::Of(player);
            // 0xFFFF means the player is in no mini house.
            if (house.so_mh_GetMiniHouseHandle(player) != 0xFFFF) house.sp_MiniHouseLeave(player);
            if (house.sp_GambleSeatCheck(player) == 1) house.sp_GambleSeatRelease(player);
        }
        break;
    case 1:
        GetOffMover(player);
        g_WholeSaver.ws_save2DB(player, false, reason);
        // A logout that is already pending keeps its time, so a second kind-1 take-off does not
        // prolong the stay.
        if (s != nullptr && !s->scheduler.ts_LogoutPending())
            s->scheduler.ts_Set(&sp_Schedule_Kickout, 1, TimeScheduler::Logout, kKickoutMs);
        break;
    default:
        break;
    }
}

// The kind goes to both the take-off and the free. With 1 the character is saved and its kick-out
// scheduled, and the same 1 tells the free to keep the object; with 0 it is gone when this
// returns.
void so_banning(Player& player, int kind) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_banning");
    if (player.so_GetMode() != kModeOffMap) player.so_LogoutLog("Ban");
    // The session is taken from the player and marked closing before the free, after which the
    // player can no longer be asked for it.
    SetSessionClosing(player.so_ply_GetClientSession());
    if (PlayerState* s = PlayerState::Of(player)) s->banned = true;
    player.so_Unmark(kind, true, kReasonBan);
    FreePlayer(player, kind, kFreeBan);
}

int sp_GetLeaveMode(const Player& player) {
    const uint8_t mode = player.so_GetMode();
    if (player.so_GetFieldMap() == nullptr || mode == kModeOffMap || mode == kModeDead) return 0;
    return const_cast<Player&>(player).sp_LinkState().zoneLink != 0 ? 0 : 1;
}

} // namespace Logout

// --- the client's logout steps ---

void PlayerClientPackets::sp_NC_CHAR_LOGOUTREADY_CMD(OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_LOGOUTREADY_CMD";
    FUNCTION_TRACE(name);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || !InWorld(player)) return;
    LogoutLine(name, *s);
    // Over a pending logout this only moves its fire tick (and is logged).
    s->scheduler.ts_SetTicks(&Logout::sp_Schedule_Logout, 0, TimeScheduler::Logout, Logout::kLogoutTicks);
    // A ready at tick 1000 schedules the logout for tick 1130 and sets this to 1080. A normal
    // logout is then served from tick 1081 on, as the comparison there is strict.
    s->logoutReadyTick = TickAfter(Logout::kReadyTicks);
}

void PlayerClientPackets::sp_NC_CHAR_LOGOUTCANCEL_CMD(OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_LOGOUTCANCEL_CMD";
    FUNCTION_TRACE(name);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || !InWorld(player)) return;
    LogoutLine(name, *s);
    s->scheduler.ts_Cancel();
    // With the ready tick back at kNoTick, a normal logout is ignored until the client sends ready
    // again.
    s->logoutReadyTick = PlayerState::kNoTick;
}

void PlayerClientPackets::sp_NC_USER_NORMALLOGOUT_CMD(OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_USER_NORMALLOGOUT_CMD";
    FUNCTION_TRACE(name);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || !InWorld(player)) return;
    LogoutLine(name, *s);
    const uint32_t ready = s->logoutReadyTick;
    // The signed difference keeps the order right when the tick counter wraps. A request that
    // comes too early is dropped and the scheduled logout still fires. The logout may free the
    // player, so nothing may use the player or its state after this call.
    if (ready != PlayerState::kNoTick && int32_t(ServerTick::Now() - ready) > 0) Logout::sp_Schedule_Logout(player);
}

// --- the UI state ---

void PlayerClientPackets::sp_NC_MISC_DB_UI_STATE_SAVE_REQ(OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MISC_DB_UI_STATE_SAVE_REQ";
    FUNCTION_TRACE(name);
    const UIStateSaveReq* in = PacketLayout<UIStateSaveReq>(name, packet, n);
    PlayerState* s = PlayerState::Of(player);
    if (in == nullptr || s == nullptr) return;
    // The new state counts for this player at once, without waiting for the database's answer.
    s->uiState = in->uiState;
    PacketBuilder<32> out;
    if (auto* o = out.pp_Layout<UIStateSaveDBReq>(kUIStateSaveDBReq)) {
        // The handle and the character number travel together, so the answer can be matched to the
        // character and not just to whoever holds the handle by then.
        o->handle = uint16_t(player.so_OwnHandle());
        o->nCharRegNo = s->nCharRegNo;
        o->uiState = s->uiState;
        GameDBLinks().sls_SendPacket(out);
    } else {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_CHARSAVE_UI_STATE_SAVE_REQ : Packet Too Long", 9);
    }
}

// Only the same character, still there, hears the answer: a late one for
// the handle's former player is dropped.
void PlayerGameDBPackets::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK";
    FUNCTION_TRACE(name);
    const UIStateSaveDBAck* in = PacketLayout<UIStateSaveDBAck>(name, packet, n);
    if (in == nullptr) return;
    OrvelPlayer* p = LinkHandlers::PresentSameCharacter(in->handle, in->nCharRegNo);
    if (p == nullptr) {
        // An empty handle just means the player has left and is passed over quietly; a handle now
        // held by another character is reported.
        if (LinkHandlers::PresentByHandle(in->handle) != nullptr)
            g_Assert.ac_AssertFail("GameDBSession::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK : Invalid player", 0);
        return;
    }
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<UIStateSaveAck>(kUIStateSaveAck)) {
        // The database's result reaches the client unchanged.
        o->result = in->result;
        LinkHandlers::AppendReply(*p, out, name);
    }
}
