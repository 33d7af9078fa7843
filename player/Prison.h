#pragma once
// The world manager's prison: a character sent to the prison map (revived
// first when dead) and released to a place or to the town's start point.
// The term is the world manager's; the zone keeps the minutes the login shows.
#include <cstdint>

#include "foundation/Names.h"
#include "server/PacketFrame.h"
#include "world/OrvelObject.h"

class WorldManagerSession;
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace Prison {

using Player = OrvelObjectClass::OrvelPlayer;

inline constexpr const char* kPrisonMap = "KymPri";
inline constexpr const char* kTownMap = "VesN";
// 31/20 results.
inline constexpr uint16_t kMoved = 3520, kOtherCharacter = 3521, kMoveFailed = 3522;

// True when the move to prison started.
bool so_Prison_Go(Player& player, uint16_t minutes);
// Null map: the town; null point: the map's start point.
void so_Prison_End(Player& player, const Name3* map, const LocationRecord* point);

void wms_NC_ZONE_PRISON_GO_REQ(WorldManagerSession& session, const NETCOMMAND* packet, int n);
void wms_NC_ZONE_PRISON_END_CMD(const NETCOMMAND* packet, int n);

} // namespace Prison
