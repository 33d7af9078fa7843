#pragma once
// Timed events: work reserved for a server-clock tick, once or repeatedly, in
// one global pool of 1000 slots. The main loop fires due events once per
// round, in the order they were reserved.
#include <cstdint>

#include "foundation/PooledList.h"

class EventReserveBase {
public:
    virtual ~EventReserveBase() = default;
    virtual void erb_happen() = 0;
};

// The zone's heartbeat event: no work of its own.
class EventHeartPing : public EventReserveBase {
public:
    void erb_happen() override {}
};

struct EventReserveListElement {
    uint32_t fireTick = 0;
    EventReserveBase* handler = nullptr; // not owned
    uint32_t interval = 0;               // 0: fire once
    // Counts reservations of this slot, so the walk can tell that a handler
    // freed its own event (and perhaps reserved another in the same slot).
    uint32_t serial = 0;

    bool erle_Routine(List<EventReserveListElement>* list, ListHandle hnd);
};

class EventReserveContainer : public List<EventReserveListElement> {
public:
    static constexpr uint16_t kCapacity = 1000;

    explicit EventReserveContainer(uint16_t capacity = kCapacity);
    ~EventReserveContainer() override;

    // Takes the free head, linked last; false when the pool is full.
    bool erc_Reserve(uint32_t fireTick, EventReserveBase* handler, uint32_t interval, ListHandle* out = nullptr);
    // Frees a reserved event (a handler may free its own).
    bool erc_Cancel(ListHandle hnd) { return l_Free(hnd); }
    // The main loop's walk.
    void erc_Routine();
    // Moves every fire tick by the server clock's restart.
    void erc_Shift(uint32_t shift);

    bool l_Free(ListHandle hnd) override;

private:
    EventReserveListElement* elements_;
};

extern EventReserveContainer g_EventReserveContainer;
