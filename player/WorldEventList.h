#pragma once
// The timed world events the world manager pushes: each gives up to three
// states to the players it matches (level, class, map) while its wall-clock
// period runs, lasting until its end. The list is checked once a second and
// applied again to one player when that player enters the zone, levels up
// or changes class (so_ply_ClassChange calls wel_ApplyToPlayer once it is
// built).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/WorldEventPackets.h"

class MapDataBox;
namespace OrvelObjectClass {
class OrvelPlayer;
}

class WorldEventList {
public:
    using Player = OrvelObjectClass::OrvelPlayer;

    // The world manager could grow the list without end: past this many
    // events an add is logged and refused (updates still land).
    static constexpr size_t kCapacity = 64;
    static constexpr int kMapIds = layout::kWorldEventMaps;
    // Ticks between two checks of the list.
    static constexpr uint32_t kCheckTicks = 10;

    struct Entry {
        layout::WorldEventRecord record;
        // The record's map flags or-ed with the tables of its map kinds.
        uint8_t mapMask[kMapIds];
        bool active;
        bool hasStates;
        bool levelFilter;
        bool classFilter;
        bool mapFilter;
    };

    WorldEventList();

    // The four map-kind tables (kinds 1, 4, 3 and 0) from the map table, at
    // start; the same table later names the map a player stands on.
    void wel_BuildMapTables(const MapDataBox& maps);

    // Every round: at most every kCheckTicks, each event follows the wall
    // clock and one that becomes active is given to every player.
    void wel_Routine();
    // 52/11: the first event of the id replaced (and given again when it
    // runs), or a new one appended; false when the list is full.
    bool wel_AddUpdate(const layout::WorldEventRecord& record);
    // 52/12: the first event of the id removed; states given stay.
    bool wel_Delete(uint16_t id);
    // Every running event that matches the player gives it its states.
    void wel_ApplyToPlayer(Player& player);

    // Milliseconds an event state lasts from now to the event's end, in 64
    // bits and held to the longest keep a state can have (0xFFFFFFFF);
    // 0 (the state's own time) when the end is 0 or not later than now.
    static uint32_t wel_DurationMs(int64_t end, int64_t now);

    size_t wel_Count() const { return entries_.size(); }
    const Entry* wel_Find(uint16_t id) const;
    // The server clock restarted: the next check moves with it.
    void wel_ShiftTicks(uint32_t shift) { nextCheck_ -= shift; }

private:
    void Prepare(Entry& e);
    bool Matches(const Entry& e, Player& player) const;
    void Apply(const Entry& e, Player& player) const;
    void ApplyToAll(const Entry& e) const;

    std::vector<Entry> entries_;
    // Kinds 1, 4, 3 and 0, in the order of the record's kind bytes.
    uint8_t kindTables_[4][kMapIds] = {};
    const MapDataBox* maps_ = nullptr;
    uint32_t nextCheck_ = 0;
};

extern WorldEventList g_WorldEventList;
