#pragma once
// The visitor of an area scan: ali_Work is called on every object the scan
// meets (scanner, object met, squared distance) and answers whether the
// scan goes on. Visitors live on their users' stacks.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

class AxialListIterator {
public:
    virtual ~AxialListIterator() = default;
    virtual bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* object,
                          uint32_t distance) {
        (void)scanner, (void)object, (void)distance;
        return true;
    }
};

// The serial of range scans: every caller passes sc_Next of the one global
// counter.
class SerialCounter {
public:
    uint32_t sc_Next() { return ++value_; }
    uint32_t sc_Get() const { return value_; }

private:
    uint32_t value_ = 0;
};

extern SerialCounter g_ScanSerial;
// The walk serial of each nesting level; a newly placed object counts as
// not yet met by any of them (ListCheckStruct::lcs_Init).
extern uint32_t g_ScanWalkSerials[4];

// A view cone of a range scan (opening angle and facing); the scans that
// take one come with the area-scan rules.
struct ScanCone;
