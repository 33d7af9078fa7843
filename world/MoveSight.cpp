/*
 * Passes movement's calls on to the brief-information exchange. MoveSight_Step also hands over a
 * callback, so the exchange itself picks the moment at which the object is placed on the new
 * point.
 */
#include "world/MoveSight.h"

#include "world/BriefInfoExchange.h"

void MoveSight_NewObjBriefInfoChange(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next) {
    OrvelObjectClass::smo_NewObjBriefInfoChange(&object, next);
}

void MoveSight_OldObjectDelete(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& previous) {
    OrvelObjectClass::smo_OldObjectDelete(&object, previous);
}

namespace {
struct StepMove {
    OrvelObjectClass::OrvelMobileObject* object;
    const LocationRecord* next;
    int facing;
};
} // namespace

void MoveSight_Step(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next,
                    const LocationRecord& previous, int facing) {
    // The callback captures nothing and gets its data through this record, which lives only until
    // MoveSight_Step returns.
    StepMove move{&object, &next, facing};
    OrvelObjectClass::smo_StepBriefInfo(
        &object, next, previous,
        [](void* context) {
            auto* m = static_cast<StepMove*>(context);
            if (m->facing >= 0)
                m->object->so_SetFacing(uint8_t(m->facing));
            m->object->so_SetLocation(*m->next, 0);
        },
        &move);
}
