#pragma once
// neutral-owner: world
// What the server frame calls in the world subsystem (objects, maps, clusters).
// Header only: the neutral bodies answer until the world installs its own.
#include <cstdint>

#include "foundation/Names.h"
#include "foundation/ServiceSlot.h"

class ClientSession;
class ProtocolPacket;
class ZoneBaseSession;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

class WorldService {
public:
    struct ClusterSchedule {
        uint32_t nextRun = 0;
        uint32_t interval = 0;
    };

    virtual ~WorldService() = default;
    // Start thread, before the loading stages: the object pools and lists,
    // and the direction and distance table.
    virtual void som_Initialize() {}
    virtual void ddt_Initialize() {}
    // The same table filled on a thread of its own while the start goes on;
    // ddt_AwaitFill waits until it is filled (here: filled at once).
    virtual void ddt_FillBeside() { ddt_Initialize(); }
    virtual void ddt_AwaitFill() {}
    // Fills the shared default records world objects and items start from.
    virtual void InitObjectDefaults() {}
    // Sets the charge count of the two empty costume-weapon records back to
    // 0xFFFFFFFF (every round).
    virtual void ResetEmptyWeaponCharges() {}
    // Once per world-time minute: forget the release failures already logged,
    // and check the handle tables.
    virtual void som_ClearReleaseFailures() {}
    virtual void som_CheckHandleTables() {}
    // The object routines of every kind (OrvelObjectEachList::soel_Routine).
    virtual void som_RoutineAll() {}
    // Player objects in use (the operator tools' status answer).
    virtual uint32_t som_PlayersInUse() { return 0; }
    // The player of a handle runs its routine in the next walk (input came).
    virtual void som_WakePlayer(uint16_t handle) { (void)handle; }
    // The map clusters' schedule and their routine walk
    // (MapClusterManager::MapCluster::mc_Routine).
    virtual ClusterSchedule& mcm_Schedule() { return schedule_; }
    virtual void mcm_RoutineAll() {}

    // ---- players, as the sessions and links of the frame see them ----
    // The frame holds players only as opaque pointers: what it does to one
    // beyond these calls is done by the handlers of the subsystems above.
    using Player = OrvelObjectClass::OrvelPlayer;
    // The player of a handle (null for a free slot or another kind).
    virtual Player* som_GetPlayer(uint16_t handle) { return (void)handle, nullptr; }
    // By character number, and by the 20-byte character name.
    virtual Player* som_FindPlayer(uint32_t charNo) { return (void)charNo, nullptr; }
    virtual Player* som_FindPlayerByName(const Name5& name) { return (void)name, nullptr; }
    // Walks the players in list order until the visitor answers false.
    using PlayerVisitor = bool (*)(Player& player, void* context);
    virtual void som_ForEachPlayer(PlayerVisitor visit, void* context) { (void)visit, (void)context; }
    virtual uint16_t so_GetHandle(const Player& player) { return (void)player, 0xFFFF; }
    virtual ClientSession* so_ply_GetClientSession(Player& player) { return (void)player, nullptr; }
    // so_Disconnect with a code (value and flag 0).
    virtual void so_Disconnect(Player& player, int code) { (void)player, (void)code; }
    // The packet into the player's output batch.
    virtual void so_SendProtocol(Player& player, const ProtocolPacket& packet) { (void)player, (void)packet; }
    // Banned, or without a real client: link acknowledgements pass it over.
    virtual bool so_IsGone(const Player& player) { return (void)player, true; }
    virtual uint32_t so_GetCharNo(const Player& player) { return (void)player, 0; }

    // ---- a client connection's player ----
    // A free player object for a new connection, prepared for it
    // (so_FirstActionAfterSocketConnect) and bound to the session; its
    // handle in *handle. Null (handle 0xFFFF) when the pool is full.
    virtual Player* som_TakePlayerFor(ClientSession& session, uint16_t* handle) {
        (void)session;
        *handle = 0xFFFF;
        return nullptr;
    }
    // The main loop's release of a closed client's player (logged out, off
    // its map, back to its pool).
    enum class Release : uint8_t { Done, NotYet, NoPlayer, FreeFailed };
    virtual Release som_ReleaseClientPlayer(uint16_t handle) { return (void)handle, Release::NoPlayer; }

    // ---- what the world-manager link asks of the maps ----
    // FieldContainer::fc_MapRegist: the zone's map list (6/15) on the
    // session; false when no world is there to list its maps (the link then
    // registers an empty list itself).
    virtual bool fc_MapRegist(ZoneBaseSession& session) { return (void)session, false; }

    // so_ply_Notice: the object's client gets the text as a notice line
    // (players; other objects ignore it). The operator texts' finisher sends
    // through here.
    virtual void so_ply_Notice(OrvelObjectClass::OrvelObject& target, const char* text) { (void)target, (void)text; }

    static WorldService& Get() { return ServiceSlot<WorldService>::Get(); }
    static void Install(WorldService* s) { ServiceSlot<WorldService>::Install(s); }
    static bool Installed() { return ServiceSlot<WorldService>::Installed(); }

private:
    ClusterSchedule schedule_;
};
