/*
 * Sends a money change to the database and settles it when the answer arrives. Each request sent
 * leaves a money record in the lock list and its lock index at the back of the player's
 * moneyChanges queue. The answer carries no lock index, so gds_Answer takes the front of the
 * queue, which relies on answers coming back in the order of the requests.
 */
#include "item/MoneyChange.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"

namespace money_change {

namespace {

constexpr const char* kName = "OrvelObjectClass::OrvelPlayer::so_ply_IncDecMoney";
// Command word 2, handle 2, character number 4 and again 4, amount 4, direction 1.
constexpr int kRequestLength = 17;

} // namespace

bool so_ply_IncDecMoney(OrvelObjectClass::OrvelPlayer& player, uint32_t amount, bool add) {
    PlayerState* s = PlayerState::Of(player);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(player);
    if (s == nullptr || locks == nullptr || amount == 0) return false;
    if (!add) {
        // Takes still waiting for the database are already promised away.
        const int64_t waiting = std::min<int64_t>(0, locks->icl_ReservedQuantity().money);
        // With 1000 money and a reserved change of -300, 300 is promised and 700 is free, so a
        // take of 800 is refused. A positive reserve counts as 0: money not yet confirmed cannot
        // be spent. Testing promised first keeps the unsigned subtraction from wrapping.
        const uint64_t promised = uint64_t(-waiting);
        if (s->Money() < promised || s->Money() - promised < amount) return false;
    }
    // No client refusal exists for this change: its callers answer for it.
    ItemDB::Request r(player, 1, kName, ItemDB::FailAnswer{ProtocolCommand{0, 0}, 0});
    if (!r.Ok()) return false;
    const uint16_t index = r.LockIndex();
    uint8_t* b = reinterpret_cast<uint8_t*>(r.Packet().pp_SetProtocol(13, 122));
    const uint16_t handle = uint16_t(player.so_OwnHandle());
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    std::memcpy(b + 2, &handle, 2);
    std::memcpy(b + 4, &charNo, 4);
    std::memcpy(b + 8, &charNo, 4);
    std::memcpy(b + 12, &amount, 4);
    b[16] = add ? 1 : 0;
    if (!r.Send(kRequestLength)) return false;
    // The record and the queue entry are made only after the send succeeded; a queued index
    // without a request would shift later answers onto the wrong change.
    r.Locks().icl_StoreMoney(index, amount, 0, int16_t(add ? 1 : -1));
    r.Done();
    PlayerItems::OfPlayer(player).moneyChanges.push_back(index);
    return true;
}

void gds_Answer(const NETCOMMAND* packet, int n, bool success) {
    const char* name = success ? "GameDBSession::gds_NC_ITEMDB_INC_DEC_MONEYSUC_ACK"
                               : "GameDBSession::gds_NC_ITEMDB_INC_DEC_MONEYFAIL_ACK";
    if (!PacketHasLength(name, n, 8)) return;
    OrvelObjectClass::OrvelPlayer* p =
        ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    std::deque<uint16_t>& waiting = PlayerItems::OfPlayer(*p).moneyChanges;
    // An answer with no change waiting for this player is dropped.
    if (waiting.empty()) return;
    const uint16_t index = waiting.front();
    waiting.pop_front();
    if (success) {
        ItemDB::Apply(*p, index, name);
        return;
    }
    ItemDB::Free(*p, index);
    p->so_Disconnect(1668, 0, 0);
}

} // namespace money_change
