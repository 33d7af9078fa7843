#pragma once
// The holy promise's money as the zone relays it: transfers that travel
// the zone ring until they reach their receiver (37/54, paid with 37/27),
// and the player's look at and withdrawal of his cen reward, which the
// database answers (37/60 -> 37/62 -> 37/63 -> 37/61; 37/64 -> 37/66 ->
// 37/67 -> 37/65).
//
// An answer is taken only by a player who has that request waiting (a
// handle alone may name whoever took the object since). A transfer that
// meets a busy lock list waits in the zone and is paid once the list is
// free, or passed on along the ring when the receiver left meanwhile.
#include <cstdint>

#include "server/PacketFrame.h"
#include "server/PacketReader.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace holy_promise {

using Player = OrvelObjectClass::OrvelPlayer;

enum HolyPromiseCode : uint16_t {
    kWithdrawPaid = 7272,
    kWithdrawBusy = 7276,
};

#pragma pack(push, 1)
// 37/54: the ring record.
struct HolyPromiseCenTransferRecord {
    uint16_t command;
    uint8_t originZone;
    uint8_t carried[3];
    uint16_t carried16;
    uint8_t carried8;
    uint32_t charNo;
    uint32_t money;
    char giver[20];
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(HolyPromiseCenTransferRecord, 37);

class HolyPromiseCenTransferManager {
public:
    // A transfer from the ring.
    static void hpctm_Process(const NETCOMMAND* packet, int n);
    // Transfers that wait for a free lock list: paid, passed on or kept.
    static void hpctm_PayWaiting();
    static size_t hpctm_WaitingCount();
    static void hpctm_Clear();
};

// The receiver is here: paid (13/122) and told (37/27), or kept waiting
// while his lock list is busy. False when it must wait.
bool so_ply_HolyPromiseCenFrom(Player& p, const HolyPromiseCenTransferRecord& record);

void sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ(Player& p);
void sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(Player& p);
void gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(const NETCOMMAND* packet, int n);
void gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(const NETCOMMAND* packet, int n);

} // namespace holy_promise
