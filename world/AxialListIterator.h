#pragma once
// Area scans: which objects are near this one, and to whom a packet goes.
// A range scan reads its map's grid (ScanGrid.h) and visits what it finds
// in the order of the map's y list, as the walk of the coordinate-sorted
// lists outward from the scanning object did; whole-map scans and damaged
// lists still walk. A scan hands every object it keeps to a callback or to a
// visitor derived from AxialListIterator, until one answers false. The
// entry points are members of the world object (so_AllInMap0/1,
// so_AllOfRange_Class0/1); docs/area-scans.md.
#include <cstdint>

#include "world/ObjectHandle.h"
#include "world/VectorWithLength.h"

namespace OrvelObjectClass {
class OrvelObject;
}

// The visitor base: one operation, true goes on, false ends the scan.
class AxialListIterator {
public:
    virtual ~AxialListIterator() = default;
    virtual bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                          uint32_t distanceSquare) {
        (void)scanner, (void)met, (void)distanceSquare;
        return true;
    }
};

// Numbers the range scans: every caller passes sc_Next of g_ScanSerial.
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

// Optional view cone of the range scans: the full opening angle in
// direction units (two degrees) and the facing, a vector of length 32.
struct ScanCone {
    int32_t angle = 0;
    VectorClass::VectorWithLength facing;
};

namespace AreaScan {

// Scans nest up to this depth; a deeper one is refused.
constexpr int32_t kMaxNest = 3;
// Range of the whole map (sight state 1, open view).
constexpr uint32_t kWholeMap = 99999999;
// A walk never meets more objects than there are object slots: a longer
// walk can only be a broken list. (Fixed at 10000 it would stop whole-map
// scans on a crowded map.)
constexpr uint32_t kStepLimit = 24638;
// Kind masks of the scans that pass over kinds their visitor ignores.
constexpr uint32_t kAllKinds = 0xFFFFFFFFu;
constexpr uint32_t KindBit(uint8_t kind) { return kind < 32 ? 1u << kind : 0u; }

// Scans in progress (0 when none).
int32_t NestLevel();
// The walk serials (g_ScanWalkSerials), indexed by level (1-3).
const uint32_t* WalkSerials();

// Counters of every scan since start (or the last reset): a scan that
// stops short always shows here, whatever the logs do.
struct Counters {
    uint64_t scans = 0;       // scans started, refused ones included
    uint64_t steps = 0;       // objects met by the walks
    uint64_t visits = 0;      // calls of callbacks and visitors
    uint64_t nestRefused = 0; // "Too many Broadcast Nest"
    uint64_t tooManyLoop = 0; // "Too many loop"
    uint64_t listWrong = 0;   // "List Wrong"
    uint64_t linkFault = 0;   // object in no list of the walked axis
    uint64_t unlinked = 0;    // scanner in no list
    uint64_t noMap = 0;       // scanner on no map
    uint64_t endedByVisit = 0; // a callback or visitor answered false
    uint64_t gridScans = 0;    // range scans answered from the map's grid
    uint64_t candidates = 0;   // grid entries those scans read
    uint64_t gridFallbacks = 0; // grid scans handed to the walk (damaged list)
    uint64_t steps1Pass = 0;   // steps whose scans shared one read of the grid
    uint64_t stillSteps = 0;   // steps that stayed on the mover's point: nothing scanned
};
Counters& Stats();
void ResetStats();

// Range scans read the map's grid (on by default); off, they walk the
// lists as before. For the side-by-side test and the benchmark's baseline.
void UseGrid(bool on);
bool GridInUse();
// Grid scans read only what can be kept (on by default): a players-only scan
// reads the players of each cell, a step the candidates of its phases and
// none of the cells where nothing enters or leaves. Off, for the benchmark's
// figures before.
void UseReadLess(bool on);
// Whole-map scans that pass over what is out of sight (AllInMapBySight) read
// the grid (on by default); off, they walk the lists.
void UseWholeMapGrid(bool on);
// Range scans and steps skip the inner cells wholly outside their circles
// (on by default).
void UseCornerSkip(bool on);
// A step from the mover's point to the same point scans nothing (on by
// default): nobody enters or leaves its sight. Off, for figures before.
void UseStillStepSkip(bool on);
// Whether a step of the mover from its point to the same point scans
// nothing (as MoveSight_Step makes it).
bool StillStepsScanNothing(const OrvelObjectClass::OrvelObject& mover);

} // namespace AreaScan
