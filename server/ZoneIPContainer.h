#pragma once
// The zone address book of the ring: where each zone of the server group
// (machine 0 to 11) listens, and the address of the next zone. Filled while
// the field list is built; the next zone is set by the loading stage "moon".
#include <cstdint>

#include "foundation/Names.h"

class ZoneIPContainer {
public:
    static constexpr int kMachines = 12;
    // The machine number that stands for this zone's own.
    static constexpr uint32_t kOwnMachine = 'c';

    // Stores a zone's address and port; a machine above 11 stops the server.
    void zipc_Store(uint32_t machine, const char* ip, uint16_t port);
    // A machine's address and port; false for a number above 11.
    bool zipc_Mechine2IP(uint32_t machine, Name4* ip, uint16_t* port) const;
    // The machine after k: k + 1 when that slot is known, else 0.
    uint32_t zipc_NextMachine(uint32_t k) const;
    // The next zone's address from this zone's own machine number; empty
    // when the ring leads back to this zone.
    void zipc_SetNextZone(uint32_t ownMachine);
    const Name4& zipc_GetNextIP() const { return next_; }
    uint32_t zipc_OwnMachine() const { return own_; }
    void zipc_Clear();

private:
    Name4 ip_[kMachines];
    uint16_t port_[kMachines] = {};
    Name4 next_;
    uint32_t own_ = 0;
};

extern ZoneIPContainer g_ZoneIPContainer;
