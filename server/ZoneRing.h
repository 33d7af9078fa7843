#pragma once
// The ring mechanics: the 9-byte ring head every ring packet starts with,
// the forwarding rule, the send that loops a packet straight back when this
// zone is alone in its ring, and the base of the ring packet kinds. What a
// kind does to players and maps lives with the subsystem that owns them.
#include <cstdint>

#include "platform/NetSocket.h"
#include "server/PacketFrame.h"
#include "server/PacketReader.h"

class ProtocolPacket;
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ZoneRing {

#pragma pack(push, 1)
// command word (2), origin zone (1), origin handle (2), character number (4)
struct RingHeadLayout {
    uint16_t word;
    uint8_t originZone;
    uint16_t originHandle;
    uint32_t originCharNo;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(RingHeadLayout, 9);

constexpr int kHeadLength = int(sizeof(RingHeadLayout));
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
// The head of a request started here (handle 0xFFFF: no player asked).
RingHead zr_OwnHead(uint16_t handle, uint32_t charNo);

enum Where {
    kInRing,    // started elsewhere: serve it here or pass it on
    kAtOrigin,  // came back to the zone that started it
    kStray,     // names a zone that is not in the ring: dropped
};
// The forwarding rule for a received head; a stray origin is logged with the
// handler's name.
Where zr_Where(const char* handler, uint8_t originZone);
// The layout of a received ring packet and where it stands: null (and the
// "<handler> : Short packet" line) when n does not cover it.
template <class T>
const T* zr_Arrive(const char* handler, const NETCOMMAND* packet, int n, Where* where) {
    const T* p = PacketLayout<T>(handler, packet, n);
    *where = p != nullptr ? zr_Where(handler, p->head.originZone) : kStray;
    return p;
}

// Sends the first n bytes of the packet to the next zone. A zone alone in
// its ring handles it at once as if it had come round (so a request fails
// with its own failure answer instead of vanishing).
void zr_Send(ProtocolPacket& packet, int32_t n);
// Sends a received packet on unchanged.
void zr_PassOn(const NETCOMMAND* packet, int n);

// The previous zone of the ring: the machine whose next zone is this one;
// -1 when there is none (a ring of one).
int32_t zr_PreviousMachine();
// Whether a connection to the ring port comes from the previous zone's address.
bool zr_IsPreviousZone(const platform::net::SocketAddress& peer);

} // namespace ZoneRing

// The base of the ring packet kinds. Each kind is one static object with
// three operations: start or continue a request from this zone, act on or
// report its success, report that it came back unanswered. Records and
// packets share a layout: the ring head, then the kind's body (n bytes).
class ZoneRingPacketBase {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    virtual ~ZoneRingPacketBase() = default;
    virtual void zrpb_Request(Player* player, const NETCOMMAND* record, int n) = 0;
    virtual void zrpb_Success(Player* player, const NETCOMMAND* record, int n) = 0;
    virtual void zrpb_Faulure(Player*, const NETCOMMAND*, int) {}
};
