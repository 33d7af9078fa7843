#pragma once
// What the server frame calls in the world subsystem (objects, maps, clusters).
// Header only: the neutral bodies answer until the world installs its own.
#include <cstdint>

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
    // The map clusters' schedule and their routine walk
    // (MapClusterManager::MapCluster::mc_Routine).
    virtual ClusterSchedule& mcm_Schedule() { return schedule_; }
    virtual void mcm_RoutineAll() {}

    static WorldService& Get() { return *Slot(); }
    static void Install(WorldService* s) { Slot() = s ? s : &Neutral(); }

private:
    ClusterSchedule schedule_;
    static WorldService& Neutral() {
        static WorldService neutral;
        return neutral;
    }
    static WorldService*& Slot() {
        static WorldService* current = &Neutral();
        return current;
    }
};
