#pragma once
// The ring kinds of weddings: a married player's summon of its partner
// wherever the partner plays (4/170) and the refresh of the partner's
// wedding data after the database changed a marriage (4/171).
#include <cstdint>

#include "server/ZoneRingPackets.h"

class ProtocolPacket;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace WeddingRing {
constexpr int kSummonLength = 37;
constexpr int kRefreshLength = 9;
// Offsets of the 4/170 record and packet after the ring head.
constexpr int kPartner = 9;   // 32-bit character number of the partner
constexpr int kMap = 13;      // 12-byte map name of the summoner
constexpr int kX = 25;        // signed 32-bit
constexpr int kY = 29;        // signed 32-bit
constexpr int kLowest = 33;   // 8-bit level
constexpr int kHighest = 34;  // 8-bit level
constexpr int kError = 35;    // 16-bit code the summoner gets when it fails

constexpr uint16_t kNotAllowed = 4046;  // partner's level or map refuses
constexpr uint16_t kNotFound = 4047;    // partner not in game anywhere
constexpr uint32_t kErrorCommand = 9 << 10 | 52;
constexpr uint16_t kMenuRange = 1000;

// Starts the summon of the player's partner (social knows the partner).
void RequestPartnerSummon(ZoneRingPort::Player& summoner);
// Starts the refresh of the partner of that character number.
void RequestRefresh(uint32_t partnerCharNo);

// The two answers of the partner's menu. Data: map name (12), x, y.
void smfm_PartnerSummonYes(OrvelObjectClass::OrvelObject& partner, uint8_t* data);
void smfm_PartnerSummonNo(OrvelObjectClass::OrvelObject& partner, uint8_t* data);

// Where the refresh asks the game database; tests put their own in place.
class Port {
public:
    virtual ~Port() = default;
    virtual void SendToGameDB(ProtocolPacket& packet);

    static Port& Get() { return *Slot(); }
    static void Install(Port* port) { Slot() = port ? port : &Neutral(); }

private:
    static Port& Neutral() {
        static Port real;
        return real;
    }
    static Port*& Slot() {
        static Port* current = &Neutral();
        return current;
    }
};
} // namespace WeddingRing

// 4/170. Record: the packet's layout (WeddingRing offsets); the request
// fills the summoner's place, the level limits and the error code itself.
class ZoneRingPacketSummonPartner : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* summoner, const NETCOMMAND* record, int n) override;
    // The partner is asked with a Yes/No menu; its pending-summon flag is set.
    void zrpb_Success(Player* partner, const NETCOMMAND* record, int n) override;
    // The summoner gets 9/52 with the record's error code.
    void zrpb_Faulure(Player* summoner, const NETCOMMAND* record, int n) override;
};

// 4/171. Record: the head, with the partner's character number.
class ZoneRingPacketRefreshWeddingInfo : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Asks the game database for the partner's wedding data (4/128).
    void zrpb_Success(Player* partner, const NETCOMMAND* record, int n) override;
};

extern ZoneRingPacketSummonPartner g_ZoneRingPacketSummonPartner;
extern ZoneRingPacketRefreshWeddingInfo g_ZoneRingPacketRefreshWeddingInfo;
