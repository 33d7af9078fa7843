/*
 * Holds one address and port per machine slot and derives the ring order from which slots are
 * filled. The order runs upward from 0 and turns back to 0 at the first empty slot, so a gap cuts
 * off the slots behind it. next_ is a copy taken by zipc_SetNextZone; storing an address later
 * does not change it until that is called again.
 */
#include "server/ZoneIPContainer.h"

#include "foundation/AssertClass.h"

ZoneIPContainer g_ZoneIPContainer;

void ZoneIPContainer::zipc_Store(uint32_t machine, const char* ip, uint16_t port) {
    if (machine >= kMachines) {
        g_Assert.ac_AssertFail("ZoneIPContainer::zipc_Store : Invalid mechine", int(machine));
        g_Assert.ac_AssertExit("ZoneIPContainer::zipc_Store");
    }
    ip_[machine].fn_Set(ip);
    port_[machine] = port;
}

bool ZoneIPContainer::zipc_Mechine2IP(uint32_t machine, Name4* ip, uint16_t* port) const {
    // 'c' is 99, outside the slot range, so it has to be replaced before the range check.
    if (machine == kOwnMachine) machine = own_;
    if (machine >= kMachines) {
        g_Assert.ac_AssertFail("ZoneIPContainer::zipc_Mechine2IP : Invalid machine number", int(machine));
        return false;
    }
    // Either output may be null. An unfilled slot also returns true, with an empty address, so
    // callers test fn_IsEmpty themselves.
    if (ip) *ip = ip_[machine];
    if (port) *port = port_[machine];
    return true;
}

uint32_t ZoneIPContainer::zipc_NextMachine(uint32_t k) const {
    uint32_t next = k + 1;
    // With slots 0 to 3 filled, 2 leads to 3 and 3 leads to 0; 11 leads to 0 as well.
    return next < kMachines && !ip_[next].fn_IsEmpty() ? next : 0;
}

void ZoneIPContainer::zipc_SetNextZone(uint32_t ownMachine) {
    own_ = ownMachine;
    uint32_t next = zipc_NextMachine(ownMachine);
    if (next == ownMachine || next >= kMachines)
        next_.fn_Clear();
    else
        next_ = ip_[next];
}

void ZoneIPContainer::zipc_Clear() {
    for (int i = 0; i < kMachines; ++i) {
        ip_[i].fn_Clear();
        port_[i] = 0;
    }
    next_.fn_Clear();
    own_ = 0;
}
