/*
 * Reads and changes a player's gamble state and sends the packets that go with it. The accessors
 * go through StateOf, so an object without that state counts neither as gambling nor as not
 * gambling, and a write to it is dropped. On unmarking, the kind picks the route: 2 goes to the
 * slot machines, another non-zero kind to the game g_GambleHouseManager finds by character number.
 * The two saves build their packets here and leave over the world manager link.
 */
#include "house/GamblePlayer.h"
#include "house/SlotScreen.h"

#include "foundation/ServerTick.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleHouse.h"
#include "house/HousePlayer.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "item/ItemDB.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace gamble_player {

namespace {
constexpr uint8_t kGambleMapKind = 7;
constexpr uint32_t kLeaveDelayTicks = 50;

uint32_t GambleCharNo(const Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

bool SendToWorldManager(ProtocolPacket& out, int n, const char* name) {
    if (!LinkHandlers::SetLength(out, n, name)) return false;
    WorldManagerLinks().sls_SendPacket(out);
    return true;
}
} // namespace

GamblePlayerState* StateOf(OrvelObjectClass::OrvelObject& o) {
    if (o.so_ObjectType() != ObjectKind::Player) return nullptr;
    HousePlayerState* s = HousePlayerState::Of(o);
    return s != nullptr ? &s->gamble : nullptr;
}

// The cast gives null both for no map and for a map that is not a FieldMap. Either case, like a
// missing map row, counts as outside the gamble house.
bool sp_IsInGambleHouse(const Player& p) {
    const auto* map = dynamic_cast<const FieldMap*>(p.so_GetFieldMap());
    const MapInfo* row = map != nullptr ? map->fm_GetMapInfo() : nullptr;
    return row != nullptr && DataBoxField::U8(row, MapInfoWorldField::kMapKind) == kGambleMapKind;
}

bool sp_IsNotGambling(Player& p) {
    const GamblePlayerState* s = StateOf(p);
    return s != nullptr && s->kind == 0;
}

bool sp_IsGambling(Player& p, uint32_t kind) {
    const GamblePlayerState* s = StateOf(p);
    return s != nullptr && s->kind == kind;
}

// Without a state *kind stays untouched, so the callers preset it to 0. With one it is written
// even when the result is false.
bool sp_GetGambleKind(Player& p, uint32_t* kind) {
    const GamblePlayerState* s = StateOf(p);
    if (s == nullptr) return false;
    *kind = s->kind;
    return s->kind != 0;
}

void sp_SetGambleKind(Player& p, uint32_t kind) {
    if (GamblePlayerState* s = StateOf(p)) s->kind = kind;
}

bool sp_CanLeaveGamble(Player& p) {
    GamblePlayerState* s = StateOf(p);
    if (s == nullptr || s->kind != 1) return true;
    CGambleObject* game = g_GambleHouseManager.ghm_FindGame(GambleCharNo(p), 1);
    if (game == nullptr || game->go_GetGameState() != CGambleDiceTaiSaiObject::kRolled) return true;
    const uint32_t now = ServerTick::Now();
    // The first refusal starts the clock: asked at tick 1000 it stores 1050, and later asks
    // compare against that same tick.
    if (s->leaveTime == 0) {
        s->leaveTime = now + kLeaveDelayTicks;
        return false;
    }
    // The signed difference keeps the test right across a wrap of the tick counter. With 1050
    // stored, tick 1049 gives -1 and he stays, tick 1050 gives 0 and he may go.
    return int32_t(now - s->leaveTime) >= 0;
}

char* sp_GetSlotMachineCode(Player& p) {
    GamblePlayerState* s = StateOf(p);
    return s != nullptr ? s->slotCode : nullptr;
}

void sp_GambleUnmark(Player& p) {
    uint32_t kind = 0;
    if (!sp_GetGambleKind(p, &kind)) return;
    if (kind == 2) return slot_machine::sm_PlayerUnmarking(p);
    if (CGambleObject* game = g_GambleHouseManager.ghm_FindGame(GambleCharNo(p), kind)) game->go_PlayerUnmarking(p);
}

void sp_SetStandMark(Player& p, uint8_t mark) {
    // Only the store depends on the state; the packet is built either way.
    if (GamblePlayerState* s = StateOf(p)) s->standMark = mark;
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 28);
    b.u16(uint16_t(p.so_OwnHandle())).u8(mark);
    if (LinkHandlers::SetLength(out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_SetStandMark"))
        ObjectBroadcast_InView(p, out, b.pb_Length(), true);
}

void sp_Gamble_PrevMapNameSave2World(Player& p, uint16_t wmsHandle) {
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 29);
    b.u16(wmsHandle).bytes(p.sp_LinkState().previousMap.fn_Bytes, 12).u32(GambleCharNo(p));
    SendToWorldManager(out, b.pb_Length(), "OrvelPlayer::sp_Gamble_PrevMapNameSave2World");
}

void sp_Gamble_CoinDataSave2World(Player& p, uint16_t wmsHandle) {
    // Absolute counts: while a coin change waits for the database (or went
    // out on a link since cut) the zone's counts may lag the database's, and
    // writing them would undo its change.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (ItemDB::AmountsInDoubt(p) || (locks != nullptr && locks->icl_ReservedQuantity().coins != 0)) return;
    PacketBuilder<32> out;
    PacketBuild b(out, 16, 44);
    // Both counts are copied as raw 8-byte values, so they travel in the host's byte order.
    const uint64_t coins = PlayerMoney::sp_GetCoin(p), exchanged = PlayerMoney::sp_GetExchangedCoin(p);
    b.u16(wmsHandle).bytes(&coins, 8).bytes(&exchanged, 8).u32(GambleCharNo(p));
    SendToWorldManager(out, b.pb_Length(), "OrvelPlayer::sp_Gamble_CoinDataSave2World");
}

} // namespace gamble_player
