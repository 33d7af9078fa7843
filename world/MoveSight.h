#pragma once
// Who sees a moving object: at every sub-step of a move the players coming
// into sight at the new point get its brief information, and those it has
// left at the old point forget it. The exchange itself belongs to the brief
// information; this is the one place movement calls it from.
#include "world/OrvelMobileObject.h"

// smo_NewObjBriefInfoChange (object, new point) and smo_OldObjectDelete
// (object, old point).
void MoveSight_NewObjBriefInfoChange(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next);
void MoveSight_OldObjectDelete(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& previous);
// One sub-step: the exchange at `next`, the object set on `next`, the delete
// around `previous`, sharing one read of the map's grid. `facing` (when not
// negative) is set just before the object moves.
void MoveSight_Step(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next,
                    const LocationRecord& previous, int facing = -1);
