#pragma once
// The client's brief-information requests: one object's brief information
// (7/1) and hide-except-me on and off (2/23, 2/24). The dispatch table's
// handlers (WorldPacketHandlers) forward here.
#include <cstdint>

#include "server/PacketReader.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

#pragma pack(push, 1)
// NC_BRIEFINFO_INFORM_CMD: the object the client asks about, with the
// handle and command word the client had for it (only logged).
struct BriefInfoInformRequest {
    uint16_t command;
    uint16_t clientHandle;
    uint16_t clientCommand;
    uint16_t asked;
};
ZONE_PACKET_LAYOUT(BriefInfoInformRequest, 8);
#pragma pack(pop)

namespace BriefInfo {

// Answers 7/1 only for an object the player could be shown now: on the
// player's map and in its lists, in its dimension and layer, on a
// sub-layer shown to it and within its sight rule.
void InformRequest(OrvelObjectClass::OrvelPlayer& player, const NETCOMMAND* packet, int n);
void HideExceptMeOn(OrvelObjectClass::OrvelPlayer& player);
void HideExceptMeOff(OrvelObjectClass::OrvelPlayer& player);

// Whether the object could be shown to the player by an exchange now.
bool CouldSee(OrvelObjectClass::OrvelPlayer& player, OrvelObjectClass::OrvelObject& object);

} // namespace BriefInfo
