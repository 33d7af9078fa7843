#pragma once
// Sends one fixed-length packet to every player a scan visits.
#include <cstdint>

#include "world/AxialListIterator.h"

class ProtocolPacket;

class AxialListPacketBroadcast : public AxialListIterator {
public:
    // Sets the packet's length; a packet that does not fit is logged and
    // nobody receives it.
    AxialListPacketBroadcast(ProtocolPacket& packet, int32_t length);
    bool ali_Work(OrvelObjectClass::OrvelObject* sender, OrvelObjectClass::OrvelObject* object,
                  uint32_t distance) override;

    int32_t alpb_Length() const { return length_; }

private:
    ProtocolPacket& packet_;
    int32_t length_;
};
