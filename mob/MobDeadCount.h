#pragma once
// How many monsters of each id died on a map. The counters live in the map
// (one 16-bit counter per monster id); event scripts read and clear them. A
// counter wraps to 0 after 65,535 deaths.
#include <cstdint>
#include <vector>

class FieldMap;

class MobDeadCount {
public:
    explicit MobDeadCount(FieldMap& map);

    // One counter per monster id of the monster table, all 0.
    void mdc_Init();
    void mdc_Clear();
    // One more death of the id; an id above the largest monster id logs
    // "MobDeadCount::mdc_Counter : Invalid MobID".
    void mdc_Count(uint16_t mobID);
    // The counter of the id; 0 (after the same line) above the largest id.
    uint16_t mdc_DeadCountGet(uint16_t mobID);

private:
    bool Valid(uint16_t mobID) const;

    std::vector<uint16_t>& counters_;
};
