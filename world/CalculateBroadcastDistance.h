#pragma once
// How far a player sees: the map's view distance, shrinking in a crowd. A
// table of 500 squared radii and a crowd threshold, filled once at start.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

class CalculateBroadcastDistance {
public:
    static constexpr int kEntries = 500;
    // Players within this distance of an object make its crowd.
    static constexpr uint32_t kCrowdRange = 500;

    CalculateBroadcastDistance() { cbd_Initialize(); }
    void cbd_Initialize();

    // The exchange radius of an object (squared): the map radius while fewer
    // than the threshold of players stand within 500 units of it (itself not
    // counted), else the table's entry for the crowd.
    uint32_t cbd_DistanceSquar(OrvelObjectClass::OrvelObject* object) const;
    // The same map rule without the crowd: the squared view distance of the
    // object's map, 0 without a map or map data, unlimited (0xFFFFFFFF) for
    // sight state 1 or an open-view map.
    static uint32_t cbd_MapRadius(const OrvelObjectClass::OrvelObject* object);
    // The radius for a crowd of n players.
    uint32_t cbd_ForCrowd(uint32_t players, const OrvelObjectClass::OrvelObject* object) const;

    uint32_t cbd_Threshold() const { return threshold_; }
    uint32_t cbd_Entry(int i) const { return table_[i]; }

private:
    uint32_t table_[kEntries] = {};
    uint32_t threshold_ = 0;
};

extern CalculateBroadcastDistance g_CalculateBroadcastDistance;
