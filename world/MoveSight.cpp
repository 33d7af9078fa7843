#include "world/MoveSight.h"

// The brief exchange at moves lives with the brief information; until it is
// in the tree, a move changes no one's sight.
#if __has_include("world/BriefInfoExchange.h")
#include "world/BriefInfoExchange.h"

void MoveSight_NewObjBriefInfoChange(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next) {
    OrvelObjectClass::smo_NewObjBriefInfoChange(&object, next);
}

void MoveSight_OldObjectDelete(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& previous) {
    OrvelObjectClass::smo_OldObjectDelete(&object, previous);
}
#else
void MoveSight_NewObjBriefInfoChange(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next) {
    (void)object, (void)next;
}

void MoveSight_OldObjectDelete(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& previous) {
    (void)object, (void)previous;
}
#endif
