#pragma once
// The kinds of ring packet. Each is one static object with three operations:
// start or continue a request from this zone, act on or report its success,
// report that it came back unanswered. Records and packets share a layout:
// the 9-byte ring head, then the kind's body (n bytes in all).
#include <cstdint>

#include "server/PacketFrame.h"
#include "server/ZoneRingPort.h"

class ZoneRingPacketBase {
public:
    using Player = ZoneRingPort::Player;
    virtual ~ZoneRingPacketBase() = default;
    virtual void zrpb_Request(Player* player, const NETCOMMAND* record, int n) = 0;
    virtual void zrpb_Success(Player* player, const NETCOMMAND* record, int n) = 0;
    virtual void zrpb_Faulure(Player*, const NETCOMMAND*, int) {}
};

// Lengths of the ring packets, command word included.
namespace RingLength {
constexpr int kLinkTestBase = 10;
constexpr int kPlayerSearch = 29;
constexpr int kPlayerFound = 49;
constexpr int kPlayerSummon = 49;
constexpr int kKickPlayerOut = 30;
constexpr int kPlayerBanned = 29;
constexpr int kBonus = 11;
constexpr int kSearchByNormalUser = 29;
constexpr int kFoundByNormalUser = 50;
} // namespace RingLength

// 4/104 search, 4/105 found. Record: name at 9. Success reads a 4/105.
class ZoneRingPacketFindPlayer : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};
// 4/106. Record: name at 9, map name at 29, x at 41, y at 45.
class ZoneRingPacketSummonPlayer : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // player: the one summoned.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};
// 4/107 kick, 4/108 banned. Record: a byte at 9, name at 10.
class ZoneRingPacketKickPlayerOut : public ZoneRingPacketBase {
public:
    static constexpr int kKickReason = 1675;
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Reads a 4/108 (name at 9).
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
};
// 6/16 and 6/17: a 16-bit rate (per mille) at 9.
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
// 4/173 search, 4/174 found (byte 49: 1 when the found player's map allows the move).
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

// Starts the link test 2/17 for the player (reported to it when back).
void ZoneRing_LinkTest(ZoneRingPort::Player* player);

// A "found" answer (4/105, or 4/174 with allowed 0/1) about the named player
// at place, the request's head kept; sent on round the ring.
void ZoneRing_SendFound(uint32_t command, int n, const NETCOMMAND* request, const RingPlace& place,
                        const Name5& name, int allowed);
