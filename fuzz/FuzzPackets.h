#pragma once
// How the packet fuzz targets cut their input, and the sibling servers'
// tables they feed. Packets come as [length byte][bytes]; a length byte of
// 255 takes two more bytes (any length, past a receive buffer too). A packet
// shorter than its command word is padded to two bytes, as framing never
// hands a handler less.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneListenSession.h"

namespace fuzzpackets {

// The packet at data[at] (at < size); at moves past it. Exactly its length
// on the heap, so a read past the packet is caught.
inline std::vector<char> Next(const uint8_t* data, size_t size, size_t& at) {
    size_t n = data[at++];
    if (n == 255 && at + 2 <= size) {
        n = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
    }
    n = std::min(n, size - at);
    std::vector<char> packet(std::max<size_t>(n, 2), 0);
    std::memcpy(packet.data(), data + at, n);
    at += n;
    return packet;
}

template <class Session, class Handler>
void Dispatch(PROTOCOLFUNCTIONTEMPLETE<Handler>& table, NETCOMMAND* packet, int n) {
    static Session session;
    if (Handler h = table.pft_Lookup(PacketCommandWord(packet))) h(session, packet, n);
}

// The packet into one sibling's table: table % 5 picks the world manager,
// the game database, the game log, the operator tool or the previous zone.
inline void DispatchPeer(uint8_t table, std::vector<char>& packet) {
    const int length = int(packet.size());
    switch (table % 5) {
    case 0: Dispatch<WorldManagerSession>(g_WorldManagerProtocol, packet.data(), length); break;
    case 1: Dispatch<GameDBSession>(g_GameDBProtocol, packet.data(), length); break;
    case 2: Dispatch<GameLogSession>(g_GameLogProtocol, packet.data(), length); break;
    case 3: Dispatch<OPToolSession>(g_OPToolProtocol, packet.data(), length); break;
    default: Dispatch<ZoneListenSession>(g_ZoneListenProtocol, packet.data(), length); break;
    }
}

} // namespace fuzzpackets
