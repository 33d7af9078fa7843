#pragma once
// The visitors that send one packet to every player who may see the sender.
// Usual use: so_AllOfRange_Class1 with range 0 (the map's view distance)
// and the broadcast as visitor, include-self when the sender must get the
// packet too.
#include <cstdint>

#include "server/ProtocolPacket.h"
#include "world/AxialListIterator.h"

class AxialListPacketBroadcast : public AxialListIterator {
public:
    // Sets the packet's length; a length that does not fit is logged and
    // the broadcast then sends nothing (length 0).
    AxialListPacketBroadcast(ProtocolPacket& packet, int32_t length);
    bool ali_Work(OrvelObjectClass::OrvelObject* sender, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;

    int32_t alpb_Length() const { return length_; }
    // Packets appended by this broadcast, for counters.
    uint32_t alpb_GetSent() const { return sent_; }

protected:
    AxialListPacketBroadcast(ProtocolPacket& packet, int32_t length, const char* tooLong);
    // The tests every receiver passes, the own-broadcasts-only rule aside.
    bool MaySee(OrvelObjectClass::OrvelObject* sender, OrvelObjectClass::OrvelObject* met) const;
    void Send(OrvelObjectClass::OrvelObject* met);

    ProtocolPacket* packet_;
    int32_t length_ = 0;
    uint32_t sent_ = 0;
};

// Only to players of one guild (guild tournament).
class AxialListPacketBroadcastByGuild : public AxialListPacketBroadcast {
public:
    AxialListPacketBroadcastByGuild(ProtocolPacket& packet, int32_t length, uint32_t guild);
    bool ali_Work(OrvelObjectClass::OrvelObject* sender, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;

private:
    uint32_t guild_;
};

// Item pick-up: no own-broadcasts-only rule.
class AxialListPacketBroadcast4ItemPickUp : public AxialListPacketBroadcast {
public:
    AxialListPacketBroadcast4ItemPickUp(ProtocolPacket& packet, int32_t length);
    bool ali_Work(OrvelObjectClass::OrvelObject* sender, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;
};

namespace AreaScan {
// Appends and bytes sent by every broadcast since start (or the reset).
struct BroadcastCounters {
    uint64_t appends = 0;
    uint64_t bytes = 0;
};
BroadcastCounters& BroadcastStats();
} // namespace AreaScan
