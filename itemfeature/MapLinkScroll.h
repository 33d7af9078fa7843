#pragma once
// The map-link scroll (12/103): checked here, it asks the game database to
// spend one scroll (13/201); the database's answer (13/202) starts the
// scroll's cool time and moves the player. Every outcome reaches the client
// as 12/104 {code, lowest level, highest level}.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace map_link {

using Player = OrvelObjectClass::OrvelPlayer;

enum MapLinkCode : uint16_t {
    kLinkDone = 14152,
    kLinkNoScroll = 14153,
    kLinkLevelLow = 14154,
    kLinkCooling = 14155,
    kLinkUnknown = 14156,
    kLinkLevelRange = 14157,
    kLinkRefused = 14158,
    kLinkSameMap = 14159,
    kLinkNoSkill = 14160,
    kLinkBusy = 14161,
    kLinkMapKind = 14162,
};
constexpr uint32_t kLinkCount = 33;  // link numbers 0-32; 0 names no map
constexpr uint32_t kScrollSpecial = 39;  // "WorldLink" among the special items
constexpr int kLinkRequest = 42;     // 13/201

// The map row a link number names: the map of that id, for 1-32; null else.
const uint8_t* mdb_LinkMap(uint32_t link);
// 12/104.
void sp_SendMapLinkTryResult(Player& p, uint16_t code, uint8_t minimum, uint8_t maximum);
// 12/103.
void sp_NC_ITEM_MAPLINK_SCROLL_REQ(Player& p, const NETCOMMAND* packet, int n);

} // namespace map_link
