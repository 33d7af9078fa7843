#pragma once
// Scans that read less of the map's grid for the same answers: a range scan
// that passes over the kinds its visitor ignores (broadcasts reach players
// only), and the scans of one step of a moving object sharing one read of
// the grid. Each visits exactly what its visitor would act on among what the
// ordinary scans visit, in the same order; docs/area-scans.md.
#include <cstdint>

#include "world/AxialListIterator.h"
#include "world/OrvelObject.h"

namespace AreaScan {

// so_AllOfRange_Class1 (no cone, nothing excluded) meeting only objects of
// the kinds in `kinds` (KindBit), the scanner itself aside. The visitor must
// ignore every other kind: a scan the grid cannot answer walks and offers
// them all.
bool RangeOfKinds(OrvelObjectClass::OrvelObject& scanner, const LocationRecord& point, uint32_t range,
                  uint32_t kinds, AxialListIterator* visitor, bool includeSelf);
// The same with a member callback (so_AllOfRange_Class0's form).
bool RangeOfKinds(OrvelObjectClass::OrvelObject& scanner, const LocationRecord& point, uint32_t range,
                  uint32_t kinds, OrvelObjectClass::ScanCallback callback, bool includeSelf);

// RangeOfKinds of the players in view of the scanner's point, met in any
// order (the scanner last with includeSelf): for visitors whose work on each
// player does not depend on the others, such as a broadcast's one packet to
// each. Where the grid cannot answer, the walk offers every kind in its order.
bool PlayersInViewAnyOrder(OrvelObjectClass::OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf);

// so_AllInMap1 meeting only the players of the map, in the walk's order, for
// visitors that ignore every other kind. Where the grid cannot answer, the
// walk offers every kind.
bool PlayersInMap(OrvelObjectClass::OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf);
// The same in any order (the scanner last with includeSelf), for visitors
// whose work on each player does not depend on the others.
bool PlayersInMapAnyOrder(OrvelObjectClass::OrvelObject& scanner, AxialListIterator* visitor, bool includeSelf);

// The round's cuts (on by default): scans find each row's cells by one root
// per circle instead of testing every cell of their square, and broadcasts
// meet their players in any order. Off, for the benchmark's figures before.
void UseRoundCuts(bool on);

// so_AllInMap0 without the scanner, meeting only the objects of brief sight
// class c (0-3) within sqrt(within[c]) of the scanner, within[c] < 0 none of
// them (other classes always); each visit is given so_DistanceSquare as the
// walk gives it. The callback must ignore every object of class c farther
// than that by so_DistanceSquare: the walk, which stands in where the grid
// cannot answer, offers them all.
bool AllInMapBySight(OrvelObjectClass::OrvelObject& scanner, OrvelObjectClass::ScanCallback callback,
                     const int64_t within[4]);

// The scans of one step, as three range scans of the view distance would
// make them, from one read of the cells both circles touch:
// 1. `entering` over the objects within view of `enterPoint`, before the
//    move, passing over those nearer than enterBelow (squared) to the
//    mover's point then;
// 2. `move(context)`;
// 3. `leaving` over the objects within view of `leavePoint`, passing over
//    those nearer than leaveBelow (squared) to the mover's point after the
//    move;
// 4. with `inView`, it over the players within view of the mover's point.
// The visitors must themselves ignore what is passed over (the walk, which
// stands in where the grid cannot answer, offers it).
struct StepScans {
    LocationRecord enterPoint;
    AxialListIterator* entering = nullptr;
    uint32_t enterBelow = 0;
    LocationRecord leavePoint;
    AxialListIterator* leaving = nullptr;
    uint32_t leaveBelow = 0;
    // Kinds the leaving visitor acts on (KindBit); it ignores the others.
    uint32_t leaveKinds = kAllKinds;
    AxialListIterator* inView = nullptr;
};
void Step(OrvelObjectClass::OrvelObject& mover, const StepScans& scans, void (*move)(void*), void* context);

} // namespace AreaScan
