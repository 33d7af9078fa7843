#pragma once
// The packets a test catches on their way round the ring, and fields read
// from a caught packet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/DispatchTables.h"
#include "server/ZoneIPContainer.h"

namespace zone_test {

// Every packet RecordRing caught, in order; tests clear it.
inline std::vector<std::string>& RingPackets() {
    static std::vector<std::string> packets;
    return packets;
}

// A listen handler that keeps what it gets (store it in the ring table).
inline void RecordRing(ZoneListenSession&, NETCOMMAND* packet, int n) { RingPackets().emplace_back(packet, size_t(n)); }

// The value at an offset of a caught packet; a field past its end fails the test.
template <class T>
T Field(const std::string& packet, size_t at) {
    T value{};
    if (at + sizeof value > packet.size()) {
        ADD_FAILURE() << "field at " << at << " past a packet of " << packet.size() << " bytes";
        return value;
    }
    std::memcpy(&value, packet.data() + at, sizeof value);
    return value;
}

// Machines 0, 1 and 2 known (10.0.0.10-12); this zone is own.
inline void RingOfThree(uint32_t own) {
    g_ZoneIPContainer.zipc_Store(0, "10.0.0.10", 9010);
    g_ZoneIPContainer.zipc_Store(1, "10.0.0.11", 9011);
    g_ZoneIPContainer.zipc_Store(2, "10.0.0.12", 9012);
    g_ZoneIPContainer.zipc_SetNextZone(own);
}
// Machine 0 alone: its next zone is itself, so it has none.
inline void RingOfOne() {
    g_ZoneIPContainer.zipc_Store(0, "10.0.0.10", 9010);
    g_ZoneIPContainer.zipc_SetNextZone(0);
}

} // namespace zone_test
