#pragma once
// How many monsters of each id died on a map. The counters live in the map
// (one 16-bit counter per monster id, cleared when the map is set up); event
// scripts read and clear them. A counter wraps to 0 after 65,535 deaths.
#include <cstdint>

class FieldMap;

class MobDeadCount {
public:
    explicit MobDeadCount(FieldMap& map) : map_(map) {}

    // Every counter 0 (the map's set-up, and the scripts' clear).
    void mdc_Init() { mdc_Clear(); }
    void mdc_Clear();
    // One more death of the id; an id above the largest monster id logs
    // "MobDeadCount::mdc_Counter : Invalid MobID".
    void mdc_Count(uint16_t mobID);
    // The counter of the id; 0 (after the same line) above the largest id.
    uint16_t mdc_DeadCountGet(uint16_t mobID);

private:
    bool Valid(uint16_t mobID) const;

    FieldMap& map_;
};
