#pragma once
// Walks over an object's held states for the actors' hooks: the states that
// have not ended (an ended state waits for the next pass to leave and does
// nothing more), in list order.
#include "abstate/AbstateListInObject.h"
#include "abstate/SubAbnormalStateActor.h"
#include "foundation/ServerTick.h"

namespace AbnormalStateContainer {

// fn(actor, instance) -> bool (false stops the walk); false when stopped.
template <class Fn>
bool ForEachLiveState(const OrvelObject& holder, Fn fn) {
    AbstateListInObject* list = AbstateListOf(holder);
    if (list == nullptr) return true;
    const uint32_t now = ServerTick::Now();
    return list->asl_List().l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        if (e == nullptr || e->aeo_IsEmpty() || e->endTick <= now) return true;
        return fn(*TheAbstateActorTable().aat_Actor(e->abstateIndex), e);
    });
}

} // namespace AbnormalStateContainer
