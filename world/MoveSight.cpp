#include "world/MoveSight.h"

// Until the brief exchange at moves exists, a move changes no one's sight.
void MoveSight_NewObjBriefInfoChange(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next) {
    (void)object, (void)next;
}

void MoveSight_OldObjectDelete(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& previous) {
    (void)object, (void)previous;
}
