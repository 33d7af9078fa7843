/*
 * Asks the game database whether a character number belongs to the character that entered, and
 * disconnects the player when the answer says it does not. The request carries the player's
 * handle, the answer's handler finds the player by it, and the check compares numbers before it
 * believes the result. Beside that stand short replies to the client, a beauty-shop notice that
 * depends on a flag set by an earlier client command, a ring of map links shared by the players,
 * and a position watch whose outside state lives in PlayerState and in a routine-work mark.
 */
#include "player/RegistNumberCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"
#include "foundation/LogText.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

namespace regist {

uint8_t g_ServerParameter1 = 0;
uint16_t g_ServerParameter2 = 0;

namespace {

constexpr int kDisconnectRegistNumber = 1673;
constexpr ProtocolCommand kRegistVerifyReq{DEPT_CHAR, 179};
constexpr ProtocolCommand kRegistNumberAck{DEPT_USER, 36};
constexpr ProtocolCommand kServerParameterAck{DEPT_MISC, 48};
constexpr ProtocolCommand kBeautyShopLogout{DEPT_USER, 49};

struct LinkReserveSlot {
    uint16_t handle = 0xFFFF;
    MapLinkRecord link{};
};
LinkReserveSlot g_LinkReserve[kLinkReserveSlots];
uint16_t g_LinkReserveIndex = 0;

void WriteRegistLine(const char* head, uint32_t mine, uint32_t theirs, const PlayerState& s) {
    char numbers[64];
    snprintf(numbers, sizeof numbers, "%u/%u  /  ", mine, theirs);
    const std::string id = LogEscapeField(s.charID, sizeof s.charID);
    Logs::InvalidRegistLog() << head << numbers << id.c_str() << "/" << TextLog::endl;
}

bool OnKymMap(const Player& player) {
    const auto* map = static_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr || map->fm_GetMapInfo() == nullptr) return false;
    const uint8_t* name = map->fm_GetMapInfo()->raw + MapInfoField::kName;
    // The fourth byte compared is the terminator, so only the exact name matches: "Kym" does,
    // "Kym2" does not.
    return memcmp(name, "Kym", 4) == 0;
}

} // namespace

void sp_RegistNumberVarification(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_RegistNumberVarification");
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    PacketBuilder<64> out;
    auto* req = out.pp_Layout<layout::NC_CHAR_REGNUM_VARIFICATION_REQ>(kRegistVerifyReq);
    req->handle = uint16_t(player.so_OwnHandle());
    memcpy(req->charID, s->charID, sizeof req->charID);
    req->charNo = s->nCharRegNo;
    GameDBLinks().sls_SendPacket(out);
}

Verdict so_RegistNumberVarifyCheck(Player& player, const layout::NC_CHAR_REGNUM_VARIFICATION_ACK& answer) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return Verdict::OtherCharacter;
    // The number is tested before the result: the handle may have passed to another player since
    // the request, and a bad result meant for the former one must not take this one off play.
    if (answer.charNo != s->nCharRegNo) {
        WriteRegistLine("Regist number invalid ", s->nCharRegNo, answer.charNo, *s);
        return Verdict::OtherCharacter;
    }
    if (answer.result != 0) return Verdict::Stays;
    WriteRegistLine("Incorrect bit ", s->nCharRegNo, answer.charNo, *s);
    player.so_SetMode(0);
    return Verdict::Wrong;
}

// The flag is only read here, so a second call while it is still 1 sends the notice again.
void sp_RefreshWMSSocket(Player& player) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_RefreshWMSSocket";
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || s->beautyShop != 1) return;
    PacketBuilder<32> out;
    char* p = out.pp_SetProtocol(kBeautyShopLogout);
    const uint16_t none16 = 0xFFFF;
    const uint32_t none32 = 0xFFFFFFFFu;
    memcpy(p + 2, &none16, 2);
    memcpy(p + 4, &none32, 4);
    memcpy(p + 8, &s->nWMSHandle, 2);
    memcpy(p + 10, &s->nCharRegNo, 4);
    if (LinkHandlers::SetLength(out, 14, name)) WorldManagerLinks().sls_SendPacket(out);
}

uint16_t LinkReserveStore(Player& player, const MapLinkRecord& link) {
    // The index moves first, so after a clear the first link lands in slot 1. The mask wraps only
    // because the slot count is a power of two: 127 + 1 = 128, and 128 & 127 = 0.
    g_LinkReserveIndex = uint16_t((g_LinkReserveIndex + 1) & (kLinkReserveSlots - 1));
    LinkReserveSlot& slot = g_LinkReserve[g_LinkReserveIndex];
    slot.handle = uint16_t(player.so_OwnHandle());
    slot.link = link;
    return g_LinkReserveIndex;
}

bool LinkReserveFetch(Player& player, uint16_t slot, MapLinkRecord* out) {
    // The range test comes first because slot is used as an array index. The handle test then
    // refuses a slot the ring has since given to another player. On either refusal out is left
    // untouched, and a fetch does not free the slot.
    if (slot >= kLinkReserveSlots || g_LinkReserve[slot].handle != uint16_t(player.so_OwnHandle())) return false;
    *out = g_LinkReserve[slot].link;
    return true;
}

void LinkReserveClear() {
    for (LinkReserveSlot& s : g_LinkReserve) s = LinkReserveSlot{};
    g_LinkReserveIndex = 0;
}

void sp_KymbrosaRegionCheck(Player& player) {
    // Off the map and not seen outside: nothing to clear, nothing to log.
    const bool onKym = OnKymMap(player);
    // The mark is still up when a player left the map while outside, so one more call gets through
    // to clear it.
    if (!onKym && !player.sp_HasRoutineWork(Player::kWorkKymOutside)) return;
    if (PlayerState* s = PlayerState::Of(player)) KymRegionCheck(player, *s, onKym);
}

void KymRegionCheck(Player& player, PlayerState& s, bool onKym) {
    const int32_t x = player.so_GetLocationX(), y = player.so_GetLocationY();
    // The limits themselves count as inside: x = 6000 or 20000 is in, 5999 and 20001 are out. Off
    // the map this is false whatever the position, which leads to the clearing branch.
    const bool outside = onKym && (x < 6000 || x > 20000 || y < 6000 || y > 20000);
    if (!outside) {
        s.kymOutside = false;
        player.sp_LowerRoutineWork(Player::kWorkKymOutside);
        return;
    }
    const uint32_t now = ServerTick::Now();
    // Unsigned subtraction keeps the interval right across a clock wrap. A player logged at tick
    // 1000 and still outside is logged again at 1600; one who came back in between is logged at
    // once on the next exit, because kymOutside was cleared.
    if (s.kymOutside && now - s.kymLoggedTick < kKymLogInterval) return;
    s.kymOutside = true;
    player.sp_RaiseRoutineWork(Player::kWorkKymOutside);
    s.kymLoggedTick = now;
    char head[96];
    snprintf(head, sizeof head, "%u:%u  %d/%d", now, s.nCharRegNo, x, y);
    Logs::KymLocateLog << head << TextLog::endl;
    s.protocolLog.pl_Print();
}

} // namespace regist

// --- handlers ---

void PlayerGameDBPackets::gds_NC_CHAR_REGNUM_VARIFICATION_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_REGNUM_VARIFICATION_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_REGNUM_VARIFICATION_ACK>(name, packet, n);
    if (in == nullptr) return;
    // A handle with no player any more: nothing to check.
    OrvelObjectClass::OrvelPlayer* p = WorldService::Get().som_GetPlayer(in->handle);
    if (p == nullptr) return;
    // Only Wrong ends the connection; an answer about another number leaves the present holder of
    // the handle connected.
    if (regist::so_RegistNumberVarifyCheck(*p, *in) == regist::Verdict::Wrong)
        p->so_Disconnect(regist::kDisconnectRegistNumber, 0, 0);
}

void PlayerClientPackets::sp_NC_USER_REGISENUMBER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                      uint16_t) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    PacketBuilder<16> out;
    char* p = out.pp_SetProtocol(regist::kRegistNumberAck);
    memcpy(p + 2, &s->nUserRegNo, 4);
    if (LinkHandlers::SetLength(out, 6, "OrvelObjectClass::OrvelPlayer::sp_NC_USER_REGISENUMBER_REQ"))
        player.so_SendProtocol(out);
}

void PlayerClientPackets::sp_NC_MISC_SERVERPARAMETER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                         uint16_t) {
    PacketBuilder<16> out;
    char* p = out.pp_SetProtocol(regist::kServerParameterAck);
    p[2] = char(regist::g_ServerParameter1);
    // The value starts at the odd offset 3, right behind the single byte, so it is copied bytewise
    // rather than stored through a pointer.
    memcpy(p + 3, &regist::g_ServerParameter2, 2);
    if (LinkHandlers::SetLength(out, 5, "OrvelObjectClass::OrvelPlayer::sp_ServerMenuOpen"))
        player.so_SendProtocol(out);
}

void PlayerClientPackets::sp_NC_USER_USE_BEAUTY_SHOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                         uint16_t) {
    if (PlayerState* s = PlayerState::Of(player)) s->beautyShop = 1;
}
