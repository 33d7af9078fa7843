/*
 * Moves holy promise money along two paths. A transfer record travels the zone ring until it
 * reaches the zone that has its receiver; there it is paid, or kept in a waiting list that
 * hpctm_PayWaiting tries again. A reward request goes from the client to the database and sets a
 * pending flag for the player, and the answer is accepted only while that flag is set. The waiting
 * list and the flag table are shared by these functions without a lock, so calls into them must
 * not overlap.
 */
#include "social/HolyPromise.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "foundation/CallTrace.h"
#include "item/InventoryCellLock.h"
#include "item/ItemDB.h"
#include "item/MoneyChange.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "social/PartyPlayer.h"
#include "social/SocialPacketHandlers.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace holy_promise {

namespace {

constexpr const char* kTransferName = "ZoneListenSession::zls_NC_HOLY_PROMISE_CENTRANSFER_RNG";

// The reward requests a player has at the database, for the character that
// asked (a pooled object serves many).
struct HolyPromiseWaiting {
    // The character the two flags belong to. A new entry starts at 0 and is stamped by
    // HolyPromiseOf.
    uint32_t charNo = 0;
    bool getPending = false;
    bool withdrawPending = false;
};

// Keyed by the address of the player object, which serves only as a key and is not followed.
// Entries stay after a player leaves, and HolyPromiseOf resets them when another character uses
// the object.
std::unordered_map<const Player*, HolyPromiseWaiting>& HolyPromiseTable() {
    static std::unordered_map<const Player*, HolyPromiseWaiting> table;
    return table;
}

uint32_t HolyPromiseCharNo(const Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// Every access to the flags goes through here, so a change of character is always noticed. If
// character 100 asks and leaves, and 200 then gets the same object, the late answer finds 100
// stored, clears the flags and is dropped by its handler.
HolyPromiseWaiting& HolyPromiseOf(const Player& p) {
    HolyPromiseWaiting& w = HolyPromiseTable()[&p];
    if (w.charNo != HolyPromiseCharNo(p)) {
        w = HolyPromiseWaiting{};
        w.charNo = HolyPromiseCharNo(p);
    }
    return w;
}

// Transfers whose receiver's lock list was busy, in arrival order.
std::vector<HolyPromiseCenTransferRecord>& WaitingTransfers() {
    static std::vector<HolyPromiseCenTransferRecord> waiting;
    return waiting;
}

// A player without a lock list counts as busy, so no money is moved for him.
bool HolyPromiseBusy(Player& p) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    return locks == nullptr || locks->icl_IsBusy();
}

// A player who is logging out counts as absent, so his transfer goes on round the ring instead of
// being paid to a character on its way out.
Player* HolyPromiseReceiver(uint32_t charNo) {
    Player* p = party::PlayerByCharNo(int32_t(charNo));
    return p != nullptr && !party::sp_IsLoggingOut(*p) ? p : nullptr;
}

// {code, money}: 37/61 and 37/65.
void HolyPromiseReward(Player& p, uint32_t command, uint16_t code, uint64_t money, const char* name) {
    PacketBuilder<16> out;
    PacketBuild b(out, 37, command);
    b.u16(code).bytes(&money, 8);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// {handle, char number} to the database: 37/62 and 37/66.
bool HolyPromiseAsk(Player& p, uint32_t command, const char* name) {
    // Returns true only when a database link took the packet. The callers set their pending flag
    // on that result, so a request that never left does not block the next one.
    PacketBuilder<16> out;
    PacketBuild b(out, 37, command);
    b.u16(uint16_t(p.so_GetHandle())).u32(HolyPromiseCharNo(p));
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name)) return false;
    return GameDBLinks().sls_SendPacket(out);
}

#pragma pack(push, 1)
// 37/63 and 37/67.
struct HolyPromiseRewardAck {
    uint16_t command;
    uint16_t handle;
    // Not compared with anything: an answer is matched by its handle and the pending flag alone.
    uint32_t unread;
    uint16_t code;
    uint64_t money;
};
#pragma pack(pop)
// The fields add up to 2 + 2 + 4 + 2 + 8 = 18 bytes. Without the packing, money would usually be
// aligned to offset 16 instead of 10 and be read from the wrong place.
ZONE_PACKET_LAYOUT(HolyPromiseRewardAck, 18);

} // namespace

// False tells both callers here to keep the record and try again later, so it must be returned
// only when no payment has begun. The client is told of the transfer after the money change has
// been accepted.
bool so_ply_HolyPromiseCenFrom(Player& p, const HolyPromiseCenTransferRecord& record) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_HolyPromiseCenFrom");
    if (HolyPromiseBusy(p)) return false;
    // The database keeps the money: it is applied when it agreed.
    if (!money_change::so_ply_IncDecMoney(p, record.money, true)) return false;
    PacketBuilder<48> out;
    PacketBuild b(out, 37, 27);
    b.bytes(record.giver, sizeof record.giver).u32(record.money).u32(0);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_HolyPromiseCenFrom");
    return true;
}

// The origin test comes before the search for the receiver, because a record that no zone took
// would otherwise circle the ring without end. After it, a record is either passed on, paid, or
// put in the waiting list, and just one of these may happen or the money would be paid twice.
void HolyPromiseCenTransferManager::hpctm_Process(const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("HolyPromiseCenTransferManager::hpctm_Process");
    const HolyPromiseCenTransferRecord* r = PacketLayout<HolyPromiseCenTransferRecord>(kTransferName, packet, n);
    if (r == nullptr) return;
    // Back where it started (or from no zone): it has gone round.
    if (ZoneListenSession::zls_IsFromThisZone(r->originZone)) return;
    Player* p = HolyPromiseReceiver(r->charNo);
    if (p == nullptr) {
        ZoneRing::zr_PassOn(packet, int(sizeof *r));
        return;
    }
    // The whole record is copied, command word included, so that hpctm_PayWaiting can later send
    // it on as a packet.
    if (!so_ply_HolyPromiseCenFrom(*p, *r)) WaitingTransfers().push_back(*r);
}

// Tries each waiting transfer once per call. Those still refused are collected in arrival order
// and replace the old list at the end. Nothing called inside the loop may add to
// WaitingTransfers(): that could invalidate the loop's iterators, and the swap would discard the
// addition.
void HolyPromiseCenTransferManager::hpctm_PayWaiting() {
    std::vector<HolyPromiseCenTransferRecord>& waiting = WaitingTransfers();
    if (waiting.empty()) return;
    std::vector<HolyPromiseCenTransferRecord> still;
    for (const HolyPromiseCenTransferRecord& r : waiting) {
        Player* p = HolyPromiseReceiver(r.charNo);
        if (p == nullptr) {
            // He left: the ring may find him on another zone.
            ZoneRing::zr_PassOn(reinterpret_cast<const NETCOMMAND*>(&r), int(sizeof r));
            // A record handed to the ring is not kept here as well, or two zones could pay it.
            continue;
        }
        if (!so_ply_HolyPromiseCenFrom(*p, r)) still.push_back(r);
    }
    waiting.swap(still);
}

size_t HolyPromiseCenTransferManager::hpctm_WaitingCount() { return WaitingTransfers().size(); }

// Waiting transfers are forgotten without being paid. With the flags gone too, a database answer
// that arrives later is ignored.
void HolyPromiseCenTransferManager::hpctm_Clear() {
    WaitingTransfers().clear();
    HolyPromiseTable().clear();
}

// A repeated request is sent again rather than refused, since this path changes no money. Of two
// answers the first clears the flag and reaches the client, and the second is dropped.
void sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ(Player& p) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_HolyPromiseGetCenReward";
    FUNCTION_TRACE(name);
    if (HolyPromiseAsk(p, 62, name)) HolyPromiseOf(p).getPending = true;
}

// A busy player is turned away at once with kWithdrawBusy and an amount of 0, before the database
// is asked. If the request cannot be sent, the flag stays clear and he may ask again.
void sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(Player& p) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_HolyPromiseWithdrawCenReward";
    FUNCTION_TRACE(name);
    HolyPromiseWaiting& w = HolyPromiseOf(p);
    // One withdrawal at a time: a second would be paid twice by one answer's check.
    if (HolyPromiseBusy(p) || w.withdrawPending) return HolyPromiseReward(p, 65, kWithdrawBusy, 0, name);
    if (HolyPromiseAsk(p, 66, name)) w.withdrawPending = true;
}

// The handle finds the player, HolyPromiseOf drops flags left by an earlier character, and
// getPending shows that a request is open. The amount is only reported to the client, not paid.
void gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK";
    FUNCTION_TRACE(name);
    const HolyPromiseRewardAck* in = PacketLayout<HolyPromiseRewardAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = LinkHandlers::PresentByHandle(in->handle);
    if (p == nullptr) return;
    HolyPromiseWaiting& w = HolyPromiseOf(*p);
    if (!w.getPending) return;
    w.getPending = false;
    HolyPromiseReward(*p, 61, in->code, in->money, name);
}

void gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK";
    FUNCTION_TRACE(name);
    const HolyPromiseRewardAck* in = PacketLayout<HolyPromiseRewardAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = LinkHandlers::PresentByHandle(in->handle);
    if (p == nullptr) return;
    HolyPromiseWaiting& w = HolyPromiseOf(*p);
    if (!w.withdrawPending) return;
    // Cleared before the money changes, so a repeated answer for the same request stops at the
    // check above.
    w.withdrawPending = false;
    // Only this code changes the player's money. Any other code is passed to the client with the
    // database's amount and leaves his money as it was.
    if (in->code == kWithdrawPaid) {
        // The new total is worked out from the current money with the largest uint64_t as the
        // limit, then stored before so_ply_ChangeCen and the reply are sent.
        PlayerMoney::sp_SetMoney(
            *p, PlayerMoney::ApplyChange(PlayerMoney::sp_GetMoney(*p), in->money, 1, std::numeric_limits<uint64_t>::max(),
                                         "", "OrvelObjectClass::OrvelPlayer::so_ply_HolyPromiseWithdrawCenReward : Money over maximum"));
        PlayerMoney::so_ply_ChangeCen(*p);
    }
    HolyPromiseReward(*p, 65, in->code, in->money, name);
}

} // namespace holy_promise

// --- the packets ---

void SocialWorldManagerPackets::wms_NC_HOLY_PROMISE_MYUPPER_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // The 10 bytes are the command word of 2, the character number at offset 2 and the value of 4.
    const char* name = "WorldManagerSession::wms_NC_HOLY_PROMISE_MYUPPER_ACK";
    FUNCTION_TRACE(name);
    // {char number, value}: the value is the world manager's; nothing here keeps it.
    if (!PacketHasLength(name, n, 10)) return;
    (void)LinkHandlers::PresentByCharNo(PacketField<uint32_t>(packet, 2));
}

void SocialWorldManagerPackets::wms_Packet_37_53(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // The 12 bytes are the command word of 2, the handle at offset 2, the character number at
    // offset 4 and the value of 4.
    const char* name = "WorldManagerSession::wms_Packet_37_53";
    FUNCTION_TRACE(name);
    // {handle, char number, value}: the same, by handle.
    if (!PacketHasLength(name, n, 12)) return;
    (void)LinkHandlers::PresentSameCharacter(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
}

// The session is not used: the record itself carries the origin zone and the receiver that decide
// what happens.
void SocialZoneListenPackets::zls_NC_HOLY_PROMISE_CENTRANSFER_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    holy_promise::HolyPromiseCenTransferManager::hpctm_Process(packet, n);
}

// The request's body is not read; the player who sent it is all the handler needs. The same holds
// for the withdrawal below.
void SocialClientPackets::sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int,
                                                                uint16_t) {
    holy_promise::sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ(p);
}

void SocialClientPackets::sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*,
                                                                     int, uint16_t) {
    holy_promise::sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(p);
}

// The player is found from the handle in the packet, so the database session is not needed here or
// in the withdrawal answer.
void SocialGameDBPackets::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    holy_promise::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(packet, n);
}

void SocialGameDBPackets::gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    holy_promise::gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(packet, n);
}
