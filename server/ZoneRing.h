#pragma once
// The ring head every ring packet starts with, the forwarding rule, and the
// send that loops a packet straight back when this zone is alone in its ring.
#include <cstdint>

#include "platform/NetSocket.h"
#include "server/PacketFrame.h"

namespace ZoneRing {

// command word (2), origin zone (1), origin handle (2), character number (4)
constexpr int kHeadLength = 9;
constexpr uint16_t kNoHandle = 0xFFFF;
// Origins of 10 and above never match a zone.
constexpr uint8_t kFirstForeignOrigin = 10;

struct RingHead {
    uint8_t originZone = 0;
    uint16_t originHandle = kNoHandle;
    uint32_t originCharNo = 0;
};

// The caller has checked that n covers the head.
RingHead zr_ReadHead(const NETCOMMAND* packet);
void zr_WriteHead(char* packet, const RingHead& head);
// The head of a request started here by that player (handle 0xFFFF: none).
RingHead zr_OwnHead(uint16_t handle, uint32_t charNo);

enum Where {
    kInRing,    // started elsewhere: serve it here or pass it on
    kAtOrigin,  // came back to the zone that started it
    kStray,     // names a zone that is not in the ring: dropped
};
// The forwarding rule for a received head; a stray origin is logged with the
// handler's name.
Where zr_Where(const char* handler, uint8_t originZone);

// Sends the packet of n bytes in the shared send buffer to the next zone.
// A zone alone in its ring handles it at once as if it had come round
// (so a request fails with its own failure answer instead of vanishing).
void zr_Send(int32_t n);
// Copies a received packet into the shared send buffer and sends it on.
void zr_PassOn(const NETCOMMAND* packet, int n);

// The previous zone of the ring: the machine whose next zone is this one;
// -1 when there is none (a ring of one).
int32_t zr_PreviousMachine();
// Whether a connection to the ring port comes from the previous zone's address.
bool zr_IsPreviousZone(const platform::net::SocketAddress& peer);

} // namespace ZoneRing
