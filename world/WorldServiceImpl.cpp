/*
 * Puts the live world behind the WorldService interface: most calls pass straight to the global
 * object manager, distance table, cluster manager or field container, or to the player itself.
 * InstallWorldService has to run before callers of WorldService::Get reach these bodies instead of
 * the neutral ones. Handles and lookups become player pointers through CastToPlayer, so null is
 * the ordinary answer for "no such player". A connection's player is taken with som_TakePlayerFor,
 * which yields the handle, and later given back through som_ReleaseClientPlayer with that same
 * handle.
 */
#include "world/WorldServiceImpl.h"

#include "server/ServerClock.h"
#include "world/MapClusterManager.h"

#include "foundation/AssertClass.h"
#include "house/HouseObjectOps.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

void WorldServiceImpl::som_Initialize() { g_OrvelObjectManager.som_Initialize(); }
void WorldServiceImpl::ddt_Initialize() { g_DirectDistanceTable.ddt_Initialize(); }
void WorldServiceImpl::ddt_FillBeside() { g_DirectDistanceTable.ddt_FillBeside(); }
void WorldServiceImpl::ddt_AwaitFill() { g_DirectDistanceTable.ddt_AwaitFill(); }
void WorldServiceImpl::som_ClearReleaseFailures() { g_OrvelObjectManager.som_ClearFailedReleases(); }
void WorldServiceImpl::som_CheckHandleTables() { g_OrvelObjectManager.som_CheckHandleTable(); }
void WorldServiceImpl::som_RoutineAll() { g_OrvelObjectManager.som_RunRoutines(); }
void WorldServiceImpl::som_WakePlayer(uint16_t handle) { g_OrvelObjectManager.som_WakePlayer(handle); }
uint32_t WorldServiceImpl::som_PlayersInUse() {
    OrvelObjectEachList* players = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    // Without a player list the count is 0, the same answer as for an empty one.
    return players != nullptr ? players->l_Count() : 0;
}

void InstallWorldService() {
    // The slot receives a bare pointer, so the object must outlive every caller; as a
    // function-local static it lasts until the program ends, and a second call installs the same
    // object again.
    static WorldServiceImpl service;
    WorldService::Install(&service);
}

WorldService::ClusterSchedule& WorldServiceImpl::mcm_Schedule() {
    // One schedule for the whole program, handed out by reference so that the caller's changes to
    // nextRun persist. Both fields start at kRoutineTicks, so the first run is set one full
    // interval after tick 0, not at once as the neutral schedule's zeros would have it.
    static ClusterSchedule schedule{MapClusterManager::ClusterManager::kRoutineTicks,
                                    MapClusterManager::ClusterManager::kRoutineTicks};
    return schedule;
}

void WorldServiceImpl::mcm_RoutineAll() { MapClusterManager::g_ClusterManager.cm_RoutineAll(g_ServerClock.tick); }

WorldService::Player* WorldServiceImpl::som_GetPlayer(uint16_t handle) {
    return CastToPlayer(g_OrvelObjectManager.som_GetObject(handle));
}
WorldService::Player* WorldServiceImpl::som_FindPlayer(uint32_t charNo) { return g_OrvelObjectManager.som_FindPlayer(charNo); }
WorldService::Player* WorldServiceImpl::som_FindPlayerByName(const Name5& name) {
    return g_OrvelObjectManager.som_FindPlayer(name);
}
void WorldServiceImpl::som_ForEachPlayer(PlayerVisitor visit, void* context) {
    OrvelObjectEachList* list = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    // Both are tested before the traveler is built, so a missing list or visitor makes the walk a
    // no-op.
    if (list == nullptr || visit == nullptr) return;
    ListTraveler<OrvelObjectClass::OrvelObject> t(list);
    while (t.lt_Next()) {
        Player* p = CastToPlayer(t.lt_Get());
        // An entry that is not a player is skipped without ending the walk; only a false from the
        // visitor ends it. With three players and answers true, false, the third is never visited.
        if (p != nullptr && !visit(*p, context)) return;
    }
}
uint16_t WorldServiceImpl::so_GetHandle(const Player& player) { return uint16_t(player.so_OwnHandle()); }
ClientSession* WorldServiceImpl::so_ply_GetClientSession(Player& player) { return player.so_ply_GetClientSession(); }
void WorldServiceImpl::so_Disconnect(Player& player, int code) { player.so_Disconnect(code, 0, 0); }
void WorldServiceImpl::so_SendProtocol(Player& player, const ProtocolPacket& packet) { player.so_SendProtocol(packet); }
bool WorldServiceImpl::so_IsGone(const Player& player) { return player.so_IsGone(); }
uint32_t WorldServiceImpl::so_GetCharNo(const Player& player) { return player.so_GetRegistNumber(); }

WorldService::Player* WorldServiceImpl::som_TakePlayerFor(ClientSession& session, uint16_t* handle) {
    ObjectHandle h = kNoObject;
    Player* player = CastToPlayer(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    *handle = player != nullptr ? uint16_t(h) : 0xFFFF;
    // The handle is already written at this point, so the caller finds 0xFFFF in it together with
    // the null pointer.
    if (player == nullptr) return nullptr;
    // Preparation runs before the new session is bound, so code called from it must not count on
    // finding that session in the player.
    player->so_FirstActionAfterSocketConnect();
    player->so_ply_SetClientSession(&session);
    return player;
}

// The player features may hold a player back (a dice game or a gamble in
// play); otherwise it logs out from its map, its batch goes out, it leaves
// the map the way its state asks and goes back to its pool.
WorldService::Release WorldServiceImpl::som_ReleaseClientPlayer(uint16_t handle) {
    Player* player = CastToPlayer(g_OrvelObjectManager.som_GetObject(handle));
    if (player == nullptr) return Release::NoPlayer;
    house::ObjectOps& house = house::ObjectOps::Of(*player);
    // Asked before anything is changed, so after NotYet the player is intact and the release can
    // be tried again with the same handle. If the first check refuses, the second is not called.
    if (!house.sp_TaiSaiLeaveCheck(*player) || !house.sp_GambleLeaveCheck(*player)) return Release::NotYet;
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    // A player that never reached a map, or has none now, skips the logout record and the socket
    // refresh but is still flushed and freed below.
    if (player->so_GetFieldMap() != nullptr) {
        player->so_LogoutLog("Socket");
        ops.sp_RefreshWMSSocket(*player);
    }
    // Output still waiting in the batch has to go out while the player holds its client session,
    // hence before the unmark and the release.
    player->so_PacketBufferFlush();
    // Read once and used for the unmark, the release and the session test below, so all three act
    // on the same answer even if the player's state changes on the way.
    int mode = ops.sp_GetLeaveMode(*player);
    player->so_Unmark(mode, true, 7);
    // The result is kept, not returned at once, because the session still has to be replaced
    // afterwards, and that happens whether or not the release succeeded.
    const bool freed = g_OrvelObjectManager.som_FreeObject(handle, mode, 0);
    // A player kept in the world for now no longer reads the session that
    // goes back to the pool.
    if (mode == 1) player->so_ply_SetClientSession(OrvelObjectClass::OrvelPlayer::s_PlaceholderSession);
    return freed ? Release::Done : Release::FreeFailed;
}

bool WorldServiceImpl::fc_MapRegist(ZoneBaseSession& session) {
    PacketBuilder<> out;
    // The container writes the list straight into the packet's buffer and is offered one byte less
    // than its capacity; n is the length it reports.
    size_t n = g_FieldContainer.fc_MapRegist(reinterpret_cast<uint8_t*>(out.pp_Data()), out.pp_Capacity() - 1);
    // A length of 0, or one the builder refuses, sends nothing. The answer is true even then: it
    // says that a world is there to be asked, not that a packet went out, and so keeps the link
    // from registering an empty list itself.
    if (n != 0 && out.pp_SetPacketLen(int32_t(n))) out.pp_SendPacket(&session);
    return true;
}

void WorldServiceImpl::so_ply_Notice(OrvelObjectClass::OrvelObject& target, const char* text) {
    target.so_ply_Notice(text);
}
