/*
 * Guards a character's arrival on a map. A roll-back link waits as an event on the PlayerState:
 * the world manager's packet records a place there, and a later call either runs the event, which
 * links the player to that place, or hands its record to the caller. Both ways take the event off
 * the player, so one record serves once. The rest acts on a completed login: it bans other players
 * of the same account, logs out namesakes on the map and shows the client's address to a player
 * with an admin level.
 */
#include "player/LinkCallBack.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "world/AreaScanStep.h"
#include "world/AxialListIterator.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace LinkCallBack {

namespace {

constexpr uint8_t kModeOffMap = 0;
// A player's own removal when another character of its account completes its login.
constexpr int kBanNow = 1;

#pragma pack(push, 1)
// 4/184: where the world manager puts a linked character back.
struct ZoneLinkFromCmd {
    uint16_t command;
    uint8_t unused[6];
    uint32_t charNo;
    char map[12];
    int32_t x;
    int32_t y;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ZoneLinkFromCmd, 32);

PlayerState* StateOf(const Player& player) { return PlayerState::Of(player); }

// Takes every player but the arriving one whose 20-byte name is its own
// off the map.
class GhostBanScan : public AxialListIterator {
public:
    GhostBanScan(const Player& arriving, const Name5& name) : arriving_(arriving), name_(name) {}
    bool ali_Work(OrvelObjectClass::OrvelObject*, OrvelObjectClass::OrvelObject* met, uint32_t) override {
        if (met == nullptr || met == &arriving_ || met->so_ObjectType() != ObjectKind::Player) return true;
        // The whole array is compared, bytes after a terminator included, so two names match only
        // when their padding is equal too.
        if (std::memcmp(met->so_GetName().fn_Bytes, name_.fn_Bytes, sizeof name_.fn_Bytes) == 0) met->so_Logout();
        return true;
    }

private:
    // Held by reference while the name is a copy: the scan must not outlive the arriving player.
    const Player& arriving_;
    Name5 name_;
};

} // namespace

RollBackPosCallBackEvent::RollBackPosCallBackEvent(const Name3& map, const Name3& second, int32_t x, int32_t y) {
    record_.mlr_SetClientMap(map);
    record_.mlr_SetMap(second);
    record_.mlr_SetPoint(x, y);
}

RollBackPosCallBackEvent::RollBackPosCallBackEvent(Player& player) {
    const FieldMapBase* map = player.so_GetFieldMap();
    Name3 here, row;
    if (map != nullptr) {
        here = map->fm_Name;
        row = here;
        // The row name starts as the map's own name and is replaced only when the map has a field
        // row. Without a map both names keep their default content, though the position is still
        // recorded.
        if (const uint8_t* fieldRow = map->fm_GetFieldRow()) std::memcpy(row.fn_Bytes, fieldRow + FieldListRow::kName, 12);
    }
    record_.mlr_SetClientMap(here);
    record_.mlr_SetMap(row);
    record_.mlr_SetPoint(player.so_GetLocationX(), player.so_GetLocationY());
}

void RollBackPosCallBackEvent::cbe_Run(Player& player) { player.so_LinkTo(record_, 6, 9); }

void sp_SetLinkCallBackEvent(Player& player, std::shared_ptr<CallBackEvent> event) {
    if (PlayerState* s = StateOf(player)) s->linkCallBack = std::move(event);
}

CallBackEvent* sp_GetLinkCallBackEvent(const Player& player) {
    const PlayerState* s = StateOf(player);
    return s != nullptr ? s->linkCallBack.get() : nullptr;
}

bool sp_RunLinkCallBackEvent(Player& player) {
    PlayerState* s = StateOf(player);
    if (s == nullptr || !s->linkCallBack) return false;
    // The event is moved off the player before it runs. It stays alive through its own cbe_Run,
    // and a new event set during that run is not wiped afterwards.
    std::shared_ptr<CallBackEvent> event = std::move(s->linkCallBack);
    s->linkCallBack.reset();
    // Off the map the event is dropped without running, yet the answer is still true because one
    // was pending.
    if (player.so_GetMode() != kModeOffMap) event->cbe_Run(player);
    return true;
}

bool sp_TakeRollBackLink(Player& player, MapLinkRecord* out) {
    PlayerState* s = StateOf(player);
    // The kind test is what makes the static_cast below valid. An event of another kind is left
    // pending and the answer is false.
    if (s == nullptr || !s->linkCallBack || s->linkCallBack->cbe_Kind() != RollBackPosCallBackEvent::kKind) return false;
    // A null destination is allowed and simply discards the roll-back.
    if (out != nullptr) *out = static_cast<RollBackPosCallBackEvent&>(*s->linkCallBack).rbp_Record();
    s->linkCallBack.reset();
    return true;
}

void wms_NC_CHAR_ZONE_LINK_FROM_CMD(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_LINK_FROM_CMD";
    FUNCTION_TRACE(name);
    const ZoneLinkFromCmd* in = PacketLayout<ZoneLinkFromCmd>(name, packet, n);
    if (in == nullptr) return;
    Player* player = g_OrvelObjectManager.som_FindPlayer(in->charNo);
    if (player == nullptr) return;
    Name3 map;
    std::memcpy(map.fn_Bytes, in->map, sizeof in->map);
    // The packet carries one map name, which serves as both the client map and the row name. An
    // event already pending is replaced.
    sp_SetLinkCallBackEvent(*player, std::make_shared<RollBackPosCallBackEvent>(map, map, in->x, in->y));
}

void sp_KeepFromDoubleLogin(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_KeepFromDoubleLogin");
    OrvelObjectEachList* players = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    const PlayerState* mine = StateOf(player);
    if (players == nullptr) {
        Logs::MoreDisconnectLog << "OrvelObjectClass::OrvelPlayer::sp_KeepFromDoubleLogin : List Null" << TextLog::endl;
        return;
    }
    if (mine == nullptr) return;
    // Gathered first: each removal frees its object from the list walked.
    std::vector<uint16_t> others;
    players->l_ForEach([&](OrvelObjectClass::OrvelObject* o, List<OrvelObjectClass::OrvelObject>*, ListHandle) {
        if (o == nullptr || o == &player || o->so_ObjectType() != ObjectKind::Player) return true;
        const PlayerState* s = StateOf(static_cast<const Player&>(*o));
        if (s != nullptr && s->nUserRegNo == mine->nUserRegNo) others.push_back(uint16_t(o->so_OwnHandle()));
        return true;
    });
    for (uint16_t handle : others) {
        // Each handle is looked up afresh and its account number compared again, because an
        // earlier removal in this loop may have freed the object or changed who holds the handle.
        OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
        if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) continue;
        auto& other = static_cast<Player&>(*o);
        const PlayerState* s = StateOf(other);
        if (s == nullptr || s->nUserRegNo != mine->nUserRegNo) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%u", s->nCharRegNo);
        Logs::MoreDisconnectLog << "Kick by double connect " << number << TextLog::endl;
        other.so_banning(kBanNow);
    }
}

void sp_GhostBan(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_GhostBan");
    if (player.so_GetFieldMap() == nullptr) return;
    // A player without a name has no ghost: an empty name would match everyone else without one.
    if (player.so_GetName().fn_IsEmpty()) return;
    // The scan gets its own copy of the name and passes over the arriving player by address, which
    // would otherwise match itself.
    GhostBanScan scan(player, player.so_GetName());
    // Only players can be ghosts: the grid's players alone are read.
    AreaScan::PlayersInMap(player, &scan, false);
}

void sp_ConnectFromWhere(Player& player) {
    PlayerState* s = StateOf(player);
    if (s != nullptr && s->AdminLevel() != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "From %d.%d.%d.%d", s->clientIP[0], s->clientIP[1], s->clientIP[2],
                      s->clientIP[3]);
        player.so_ply_Notice(text);
    }
    // This runs for every player, also one without state or admin level; only the notice above
    // depends on them.
    player.sp_SetConnectFrom(0);
}

} // namespace LinkCallBack
