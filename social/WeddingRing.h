#pragma once
// The ring kinds of weddings: a married player's summon of its partner
// wherever the partner plays (4/170) and the refresh of the partner's
// wedding data after the database changed a marriage (4/171).
#include <cstddef>
#include <cstdint>

#include "foundation/Names.h"
#include "server/ZoneRing.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace WeddingRing {

#pragma pack(push, 1)
// 4/170: the request fills the summoner's place, the level limits and the
// error code itself.
struct SummonLayout {
    ZoneRing::RingHeadLayout head;
    uint32_t partner;  // character number
    Name3 map;         // the summoner's
    int32_t x;
    int32_t y;
    uint8_t lowest;    // level limits
    uint8_t highest;
    uint16_t error;    // the code the summoner gets when it fails
};
// 4/171: the head, with the partner's character number.
struct RefreshLayout {
    ZoneRing::RingHeadLayout head;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(SummonLayout, 37);
ZONE_PACKET_LAYOUT(RefreshLayout, 9);

constexpr int kSummonLength = int(sizeof(SummonLayout));
constexpr int kRefreshLength = int(sizeof(RefreshLayout));
constexpr int kPartner = int(offsetof(SummonLayout, partner));
constexpr int kMap = int(offsetof(SummonLayout, map));
constexpr int kX = int(offsetof(SummonLayout, x));
constexpr int kY = int(offsetof(SummonLayout, y));
constexpr int kLowest = int(offsetof(SummonLayout, lowest));
constexpr int kHighest = int(offsetof(SummonLayout, highest));
constexpr int kError = int(offsetof(SummonLayout, error));

enum SummonError : uint16_t {
    kNotAllowed = 4046,  // partner's level or map refuses
    kNotFound = 4047,    // partner not in game anywhere
};
constexpr uint32_t kErrorCommand = 9 << 10 | 52;
constexpr uint16_t kMenuRange = 1000;

// Starts the summon of the player's partner (social knows the partner).
void RequestPartnerSummon(OrvelObjectClass::OrvelPlayer& summoner);
// Starts the refresh of the partner of that character number.
void RequestRefresh(uint32_t partnerCharNo);

// The two answers of the partner's menu. Data: map name (12), x, y.
void smfm_PartnerSummonYes(OrvelObjectClass::OrvelObject& partner, uint8_t* data);
void smfm_PartnerSummonNo(OrvelObjectClass::OrvelObject& partner, uint8_t* data);
} // namespace WeddingRing

// 4/170.
class ZoneRingPacketSummonPartner : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* summoner, const NETCOMMAND* record, int n) override;
    // The partner is asked with a Yes/No menu; its pending-summon flag is set.
    void zrpb_Success(Player* partner, const NETCOMMAND* record, int n) override;
    // The summoner gets 9/52 with the record's error code.
    void zrpb_Faulure(Player* summoner, const NETCOMMAND* record, int n) override;
};

// 4/171.
class ZoneRingPacketRefreshWeddingInfo : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Asks the game database for the partner's wedding data (4/128).
    void zrpb_Success(Player* partner, const NETCOMMAND* record, int n) override;
};

extern ZoneRingPacketSummonPartner g_ZoneRingPacketSummonPartner;
extern ZoneRingPacketRefreshWeddingInfo g_ZoneRingPacketRefreshWeddingInfo;
