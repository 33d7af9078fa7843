#pragma once
// Packets an object sends to the players who can see it.
#include <cstdint>

#include "world/OrvelObject.h"

class ProtocolPacket;

// The packet to every player within view (range 0) of the object; the
// object itself too with includeSelf. False when the packet did not fit.
bool ObjectBroadcast_InView(OrvelObjectClass::OrvelObject& from, ProtocolPacket& packet, int32_t length,
                            bool includeSelf);
