#pragma once
// The ring kinds that find, move and kick players of any zone (operator
// finds, summons and kicks, a player's search for another, the link test)
// and set the bonus rates of every zone's maps. They start here and their
// listen handlers run here, since they act on this zone's players and maps.
#include <cstdint>

#include "foundation/Names.h"
#include "server/ZoneRing.h"

namespace PlayerRing {

#pragma pack(push, 1)
// A map and a position.
struct PlaceLayout {
    Name3 map;
    int32_t x;
    int32_t y;
};
// 4/104, 4/173: the name searched for.
struct PlayerSearchLayout {
    ZoneRing::RingHeadLayout head;
    Name5 name;
};
// 4/105: where the named player stands.
struct PlayerFoundLayout {
    ZoneRing::RingHeadLayout head;
    PlaceLayout place;
    Name5 name;
};
// 4/174: as 4/105, and whether the found player's map lets the asker come.
struct PlayerFoundByNormalUserLayout {
    ZoneRing::RingHeadLayout head;
    PlaceLayout place;
    Name5 name;
    uint8_t allowed;
};
// 4/106: who is summoned and where to.
struct PlayerSummonLayout {
    ZoneRing::RingHeadLayout head;
    Name5 name;
    PlaceLayout to;
};
// 4/107: a byte carried unchanged, then the name.
struct KickPlayerOutLayout {
    ZoneRing::RingHeadLayout head;
    uint8_t carried;
    Name5 name;
};
// 4/108: who was kicked.
struct PlayerBannedLayout {
    ZoneRing::RingHeadLayout head;
    Name5 name;
};
// 6/16, 6/17: the rate in per mille.
struct BonusLayout {
    ZoneRing::RingHeadLayout head;
    uint16_t rate;
};
// 2/17: the count of IP texts (16 bytes each) that follow.
struct LinkTestLayout {
    ZoneRing::RingHeadLayout head;
    uint8_t count;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(PlaceLayout, 20);
ZONE_PACKET_LAYOUT(PlayerSearchLayout, 29);
ZONE_PACKET_LAYOUT(PlayerFoundLayout, 49);
ZONE_PACKET_LAYOUT(PlayerFoundByNormalUserLayout, 50);
ZONE_PACKET_LAYOUT(PlayerSummonLayout, 49);
ZONE_PACKET_LAYOUT(KickPlayerOutLayout, 30);
ZONE_PACKET_LAYOUT(PlayerBannedLayout, 29);
ZONE_PACKET_LAYOUT(BonusLayout, 11);
ZONE_PACKET_LAYOUT(LinkTestLayout, 10);

constexpr int kIPWidth = 16;

// Byte 49 of 4/174.
enum MoveAllowed : uint8_t { kMoveRefused = 0, kMoveAllowed = 1 };
// The disconnect code of a kicked player.
enum KickReason : int { kKickReason = 1675 };

// The head of a request the player starts here (none: no player asked).
ZoneRing::RingHead HeadOf(OrvelObjectClass::OrvelPlayer* player);
// The player's map and position; false while it stands on no map (not in
// game). With house set, a player inside a mini house gives the house's.
bool PlaceOf(OrvelObjectClass::OrvelPlayer& player, bool house, PlaceLayout* out);
// The map-option checks of the player subsystem; off a map neither passes.
// Each tells the player an error code itself when its map refuses.
bool MapSummonCheck(OrvelObjectClass::OrvelPlayer& player);
bool MapSearchCheck(OrvelObjectClass::OrvelPlayer& player);
// A move within the zone or to another zone's map.
void BriefLink(OrvelObjectClass::OrvelPlayer& player, const PlaceLayout& place);

// Starts the link test 2/17 for the player (reported to it when back).
void LinkTest(OrvelObjectClass::OrvelPlayer* player);

} // namespace PlayerRing

// 4/104 search, 4/105 found. Success reads a 4/105.
class ZoneRingPacketFindPlayer : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};
// 4/106.
class ZoneRingPacketSummonPlayer : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // player: the one summoned.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};
// 4/107 kick, 4/108 banned.
class ZoneRingPacketKickPlayerOut : public ZoneRingPacketBase {
public:
    static constexpr int kKickReason = PlayerRing::kKickReason;
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Reads a 4/108.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};
// 6/16 and 6/17.
class ZoneRingPacketExpBonus : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
};
class ZoneRingPacketItemBonus : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
};
// 4/173 search, 4/174 found.
class ZoneRingPacketFindPlayerByNormalUser : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};

extern ZoneRingPacketFindPlayer g_ZoneRingPacketFindPlayer;
extern ZoneRingPacketSummonPlayer g_ZoneRingPacketSummonPlayer;
extern ZoneRingPacketKickPlayerOut g_ZoneRingPacketKickPlayerOut;
extern ZoneRingPacketExpBonus g_ZoneRingPacketExpBonus;
extern ZoneRingPacketItemBonus g_ZoneRingPacketItemBonus;
extern ZoneRingPacketFindPlayerByNormalUser g_ZoneRingPacketFindPlayerByNormalUser;
