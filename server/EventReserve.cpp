/*
 * Runs work at server-clock ticks from a fixed pool of list elements. The main loop's walk fires
 * the events whose tick is reached, then frees them or moves them on by their interval. A hook
 * added during static initialization shifts pending ticks when the clock restarts. The serial
 * changes on reserve and on free, which shows the walk that a slot changed hands.
 */
#include "server/EventReserve.h"

#include <new>

#include "server/ServerClock.h"

EventReserveContainer g_EventReserveContainer;

namespace {
void ShiftGlobalEvents(uint32_t shift) { g_EventReserveContainer.erc_Shift(shift); }
const bool g_hooked = ServerClock::sc_AddRestartHook(&ShiftGlobalEvents);
} // namespace

EventReserveContainer::EventReserveContainer(uint16_t capacity)
    : List<EventReserveListElement>(capacity),
      elements_(new (std::nothrow) EventReserveListElement[capacity]()) {
    (void)g_hooked;
    l_BindElements(elements_);
}

EventReserveContainer::~EventReserveContainer() { delete[] elements_; }

bool EventReserveContainer::erc_Reserve(uint32_t fireTick, EventReserveBase* handler, uint32_t interval,
                                        ListHandle* out) {
    ListHandle hnd = kListHandleNone;
    EventReserveListElement* e = AllocNode(&hnd);
    if (!e) return false;
    e->fireTick = fireTick;
    e->handler = handler;
    e->interval = interval;
    e->serial++;
    if (out) *out = hnd;
    return true;
}

bool EventReserveContainer::l_Free(ListHandle hnd) {
    bool inUse = false;
    // Looked up before the base call, because inUse must describe the slot as it was before the
    // release.
    EventReserveListElement* e = l_GetByHandle(hnd, &inUse);
    if (!List<EventReserveListElement>::l_Free(hnd)) return false;
    if (e && inUse) e->serial++;
    return true;
}

void EventReserveContainer::erc_Routine() { l_ForEach(&EventReserveListElement::erle_Routine); }

void EventReserveContainer::erc_Shift(uint32_t shift) {
    l_ForEach([shift](EventReserveListElement* e, List<EventReserveListElement>*, ListHandle) {
        // With a shift of 4000, a tick of 5000 becomes 1000.
        e->fireTick -= shift;
        return true;
    });
}

bool EventReserveListElement::erle_Routine(List<EventReserveListElement>* list, ListHandle hnd) {
    if (!TickReached(g_ServerClock.tick, fireTick)) return true;
    uint32_t before = serial;
    if (handler) handler->erb_happen();
    // The handler freed this event itself (and may have reserved another in
    // the same slot): the slot is not ours to touch any more.
    if (serial != before) return true;
    // A repeat counts from the due tick, not from now: due at 100 with interval 50 and fired at
    // 130, it is due again at 150.
    if (interval == 0)
        list->l_Free(hnd);
    else
        fireTick += interval;
    return true;
}
