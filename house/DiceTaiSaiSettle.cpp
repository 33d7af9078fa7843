// The dice table's exchanges with the game database: the settlement of a
// rolled game (43/35 → 43/36) with a money lock per settled player, the bet
// log (43/37) and the rank list (43/23 → 43/24).
#include <cstring>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "house/DiceTaiSai.h"
#include "house/DiceTaiSaiPackets.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {


// A settlement the database has not answered: who was settled under which
// lock index, and the link it went out on. Kept apart from the house, so
// that an answer still reaches the players when the house is gone.
struct DiceSettling {
    uint16_t house = 0xFFFF;
    // Owner and key together name one game; the database sends both back, and the answer is
    // matched by them.
    uint32_t owner = 0;
    uint64_t key = 0;
    // Only compared with the sessions in the link set, not followed, so it may outlive the session
    // it points to.
    const ZoneBaseSession* link = nullptr;
    // Tells a reconnected session from the one the request went out on, when the object is the
    // same.
    uint32_t generation = 0;
    struct Member {
        uint16_t handle;
        uint32_t charNo;
        // The index sent for this player. It must equal the one in the answer's record before his
        // lock is touched.
        uint16_t lockIndex;
    };
    std::vector<Member> members;
};
// An entry lives from the send until the answer arrives or its link is found cut. Adding or
// erasing moves the entries, so a pointer from FindDiceSettling must not be kept across either.
std::vector<DiceSettling> g_diceSettling;

// A link counts as alive only while its session is still in the set, verified, accepted or
// connected, and of the same generation. A session that was cut and came back is dead for the old
// request, since the answer to it may have been lost.
bool DiceLinkAlive(const ZoneBaseSession* session, uint32_t generation) {
    ServerLinkSet<GameDBSession>& links = GameDBLinks();
    for (int i = 0; i < ServerLinkSetBase::kLinks; ++i) {
        const ServerLinkSetBase::Entry& e = links.sls_Entry(i);
        if (e.session != session) continue;
        const int32_t state = e.session->zbs_GetState();
        return e.verified != 0 && (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected) &&
               e.session->Generation() == generation;
    }
    return false;
}

// The settlements whose link was cut: each player's round frees his lock
// and cuts him (his request is in doubt); the entry itself goes.
void DropCutDiceSettling() {
    for (size_t i = 0; i < g_diceSettling.size();) {
        if (DiceLinkAlive(g_diceSettling[i].link, g_diceSettling[i].generation)) {
            ++i;
            continue;
        }
        // The index stays where it is, as the next entry has slid into this place.
        g_diceSettling.erase(g_diceSettling.begin() + long(i));
    }
}

DiceSettling* FindDiceSettling(uint32_t owner, uint64_t key) {
    for (DiceSettling& p : g_diceSettling)
        if (p.owner == owner && p.key == key) return &p;
    return nullptr;
}

// Goes by character number through the seats, so a player who has left the table or a house that
// is gone is passed over. A loss is kept as 0: a net of -300 gives winnings of 0.
void DiceRecordWinnings(uint16_t houseHandle, uint32_t charNo, int64_t net) {
    MiniHouse* h = MiniHouse::ByHandle(houseHandle);
    if (h == nullptr) return;
    DiceTable& t = h->smh_Dice();
    for (int i = 0; i < t.so_mh_DiceTaiSai_GetPlayerCount(); ++i) {
        if (t.dt_Seat(i).charNo != charNo) continue;
        DicePlayer* p = t.dt_SeatPlayer(i);
        if (p == nullptr) return;
        if (DiceBetRecord* r = DiceTable::dt_Record(*p)) r->winnings = net > 0 ? net : 0;
        return;
    }
}

} // namespace

// The first entry for the house decides; with no entry nothing is outstanding and the answer is
// false.
bool DiceSettle_InDoubt(uint16_t houseHandle) {
    for (const DiceSettling& p : g_diceSettling)
        if (p.house == houseHandle) return !DiceLinkAlive(p.link, p.generation);
    return false;
}

// Works out each seated player's net result and sends them all to the database in one request.
// Until the packet is ready, every way out gives back the reserved locks. After the send the money
// changes are stored under the locks and the settlement is remembered, and nothing is paid until
// the answer comes.
uint16_t DiceTable::so_mh_DiceTaiSai_Result_DiceRoll() {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_Result_DiceRoll");
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_Result_DiceRoll";
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr) return kRollFailed;
    // Clears out dead settlements first, so the list doesn't grow with entries that no answer will
    // remove.
    DropCutDiceSettling();
    TaiSaiWinList wins;
    uint32_t index = 0;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(faces_, &index) || !g_MiniHouseTaiSaiResult.tsrt_GetWinList(index, &wins))
        return kRollFailed;
    struct Settled {
        DicePlayer* p;
        InventoryLocking::InventoryCellLockList* locks;
        TaiSaiMoneyResult record;
    };
    std::vector<Settled> settled;
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        if (p == nullptr || !InThisHouse(*p)) continue;
        DiceBetRecord* r = dt_Record(*p);
        // A player who no longer has the money for all his stakes is left out of the settlement
        // altogether, whether his bets won or lost.
        if (r == nullptr || PlayerMoney::sp_GetMoney(*p) < r->total) continue;
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
        // Reserving comes last in the condition, so a player skipped for any reason holds no
        // reservation that would need undoing.
        if (locks == nullptr || locks->icl_IsBusy() || !locks->icl_Reserve(1)) continue;
        uint64_t stakes[kKinds];
        for (int k = 0; k < kKinds; ++k) stakes[k] = r->stakes[k];
        Settled s{p, locks, {}};
        s.record.result = 0;
        // The index is read here but moved on only after the send. The packet, the pending entry
        // and the stored money must all carry this same number, so nothing may advance it in
        // between.
        s.record.lockIndex = locks->icl_NextIndex();
        s.record.charNo = DiceCharNo(*p);
        s.record.net = TaiSaiSettle(g_MiniHouseTaiSaiDividend, wins, stakes, row_.fee);
        settled.push_back(s);
    }
    auto unreserve = [&] {
        for (Settled& s : settled) s.locks->icl_Unreserve();
    };
    PacketBuilder<2048> out;
    PacketBuild b(out, 43, 35);
    // The head takes 2 + 4 + 8 + 3 + 2 = 19 bytes and each player 16, so ten players make 179.
    b.u16(owner->so_OwnHandle()).u32(DiceCharNo(*owner)).bytes(&key_, 8).bytes(faces_, 3).u16(uint16_t(settled.size()));
    for (const Settled& s : settled) b.bytes(&s.record, 16);
    GameDBSession* link = GameDBLinks().sls_GetSession();
    if (link == nullptr || !LinkHandlers::SetLength(out, b.pb_Length(), name)) {
        if (link == nullptr) g_Assert.ac_AssertFail((std::string(name) + " : no database link").c_str(), 0);
        unreserve();
        return kRollFailed;
    }
    DiceSettling pending;
    pending.house = house_->smh_Handle();
    pending.owner = DiceCharNo(*owner);
    pending.key = key_;
    pending.link = link;
    pending.generation = link->Generation();
    // Each settled player's request is in doubt if this link is cut.
    for (const Settled& s : settled) {
        InventoryLocking::InventoryCellLockList::Pending p;
        p.index = s.record.lockIndex;
        p.session = link;
        p.generation = link->Generation();
        s.locks->icl_AddPending(p);
        pending.members.push_back({s.p->so_OwnHandle(), s.record.charNo, s.record.lockIndex});
    }
    // Sent on the very link whose generation was noted above. Asking the set for a session again
    // could pick another one, and the check for a cut link would then watch the wrong one.
    out.pp_SendPacket(link);
    for (const Settled& s : settled) {
        const int64_t net = s.record.net;
        // Takes the size of a negative net without overflow: -5 gives -(-4) + 1 = 5, and even the
        // lowest 64-bit value, which can't be negated directly, comes out right.
        const uint64_t amount = net >= 0 ? uint64_t(net) : uint64_t(-(net + 1)) + 1;
        // The amount is stored as its low and high 32 bits with the sign apart: a net of -5
        // becomes 5, 0 and -1.
        s.locks->icl_StoreMoney(s.record.lockIndex, uint32_t(amount), uint32_t(amount >> 32), net >= 0 ? 1 : -1);
        s.locks->icl_AdvanceIndex();
        s.locks->icl_Unreserve();
    }
    // A second settlement of the same game replaces the first, so that owner and key name at most
    // one entry.
    if (DiceSettling* old = FindDiceSettling(pending.owner, pending.key)) *old = pending;
    else g_diceSettling.push_back(pending);
    // The betting timer rests while the database is asked; the answer either starts the result
    // time or ends the game.
    timerRunning_ = 0;
    return kRolled;
}

// The records are 16 bytes each and are copied out, as the buffer gives no promise of alignment.
// Winnings, win counts and ranks are brought up to date before the broadcasts, and the result time
// starts last.
void DiceTable::dt_Settled(const uint8_t* records, int count, uint32_t logValue) {
    for (int i = 0; i < count; ++i) {
        TaiSaiMoneyResult r;
        std::memcpy(&r, records + 16 * i, 16);
        DiceRecordWinnings(house_->smh_Handle(), r.charNo, r.net);
    }
    so_mh_DiceTaiSai_ResultLog_DiceRoll(logValue);
    so_mh_DiceTaiSai_BroadResult_DiceRoll();
    so_mh_DiceTaiSai_BroadReaction(records, count);
    so_mh_DiceTaiSai_StartResultTime();
}

// Writes one log record for each bet placed, won or lost, and on the way counts wins per player
// and per seat. It reads the stakes, so they must not be reset before this has run.
uint16_t DiceTable::so_mh_DiceTaiSai_ResultLog_DiceRoll(uint32_t logValue) {
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_ResultLog_DiceRoll";
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr) return kRollFailed;
    TaiSaiWinList wins;
    uint32_t index = 0;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(faces_, &index) || !g_MiniHouseTaiSaiResult.tsrt_GetWinList(index, &wins))
        return kRollFailed;
    PacketBuilder<7600> out;
    std::vector<uint8_t> body;
    uint16_t n = 0;
    const uint16_t ownerHandle = owner->so_OwnHandle();
    const uint32_t ownerNo = DiceCharNo(*owner);
    // Sends what has been gathered under a head of its own and starts afresh, so one game may be
    // spread over several packets with the same key.
    auto flush = [&] {
        PacketBuild b(out, 43, 37);
        b.u16(ownerHandle).u32(ownerNo).bytes(&key_, 8).u32(logValue).u16(n).bytes(body.data(), int32_t(body.size()));
        if (LinkHandlers::SetLength(out, b.pb_Length(), name)) GameDBLinks().sls_SendPacket(out);
        body.clear();
        n = 0;
    };
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        if (p == nullptr) continue;
        DiceBetRecord* r = dt_Record(*p);
        if (r == nullptr) continue;
        r->gameWins = 0;
        const uint32_t charNo = DiceCharNo(*p);
        for (uint32_t k = 0; k < uint32_t(kKinds); ++k) {
            if (r->stakes[k] == 0) continue;
            const TaiSaiWinList::Entry* win = wins.twl_Find(k);
            // A lost bet is logged with these zeros for the rate, the win mark and the money after
            // the fee.
            uint16_t rate = 0;
            uint32_t after = 0;
            uint8_t won = 0;
            if (win != nullptr) {
                won = 1;
                rate = g_MiniHouseTaiSaiDividend.tsd_GetRate(k, win->diceCount);
                const uint64_t payout = g_MiniHouseTaiSaiDividend.tsd_GetPayout(k, win->diceCount, r->stakes[k]);
                // The fee is in thousandths: a payout of 20000 at a fee of 50 gives 20000 * 50 /
                // 1000 = 1000, leaving 19000. The 128-bit product keeps a large payout from
                // overflowing before the division.
                const uint64_t fee = uint64_t((unsigned __int128)payout * row_.fee / 1000);
                // The fee is capped at the payout, so the subtraction can't go below zero.
                after = uint32_t(payout - (fee < payout ? fee : payout));
                ++r->gameWins;
                // The seat's count goes on from game to game and feeds the ranking, while gameWins
                // starts at 0 for each log.
                ++seats_[i].wins;
            }
            // Room is checked before the record is added. With 356 records the packet has 20 +
            // 7476 = 7496 bytes; a 357th would make 7517, so the 356 go out first.
            if (20 + 21 * (n + 1) > 7500) flush();
            // The record is packed without gaps: number, kind, stake, rate, win mark, fee and
            // money after the fee, 4 + 4 + 4 + 2 + 1 + 2 + 4 = 21 bytes. The odd offsets after the
            // win mark are why the fields are copied bytewise.
            uint8_t rec[21];
            std::memcpy(rec, &charNo, 4);
            std::memcpy(rec + 4, &k, 4);
            std::memcpy(rec + 8, &r->stakes[k], 4);
            std::memcpy(rec + 12, &rate, 2);
            rec[14] = won;
            std::memcpy(rec + 15, &row_.fee, 2);
            std::memcpy(rec + 17, &after, 4);
            body.insert(body.end(), rec, rec + 21);
            ++n;
        }
    }
    if (n != 0) flush();
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        DiceBetRecord* r = p != nullptr ? dt_Record(*p) : nullptr;
        if (r == nullptr || r->gameWins == 0) continue;
        // The title counter takes 16 bits, so the number is capped before it is narrowed.
        const uint32_t wins16 = r->gameWins > 0xFFFF ? 0xFFFF : r->gameWins;
        WithTitles(*p, [&](CCharacterTitleZone& t) { t.CountDiceWin(uint16_t(wins16)); });
    }
    so_mh_DiceTaiSai_SortRank();
    return kRolled;
}

// The request carries the owner's handle as well as the requester's number: the answer finds the
// house through the owner, and so_mh_DiceTaiSai_SendRank then finds the requester among its seats.
uint16_t DiceTable::so_mh_DiceTaiSai_GetRank(DicePlayer* p) const {
    if (!so_mh_DiceTaiSai_IsActive()) return kRankNoTable;
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr || p == nullptr) return kRankNoOwner;
    PacketBuilder<32> out;
    PacketBuild b(out, 43, 23);
    b.u16(owner->so_OwnHandle()).u32(DiceCharNo(*owner)).u32(DiceCharNo(*p)).bytes(&key_, 8);
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_GetRank";
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name) || GameDBLinks().sls_GetSession() == nullptr)
        return kRankNoOwner;
    GameDBLinks().sls_SendPacket(out);
    return kRankDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_SendRank(uint16_t code, uint32_t requester, const uint8_t* entries,
                                              uint8_t n) const {
    DicePlayer* p = nullptr;
    for (int i = 0; i < count_ && p == nullptr; ++i)
        if (seats_[i].charNo == requester) p = dt_SeatPlayer(i);
    // A requester who has left his seat before the answer came gets no list.
    if (p == nullptr || dt_Record(*p) == nullptr) return kRankNotSeated;
    SendRankAnswer(*p, code, code == kRankDone ? entries : nullptr, code == kRankDone ? n : 0, this);
    return kRankDone;
}

// --- the database's answers ---

void gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK";
    if (!PacketHasLength(name, n, 24)) return;
    const uint16_t code = PacketField<uint16_t>(packet, 2);
    const uint32_t logValue = PacketField<uint32_t>(packet, 4);
    const uint16_t ownerHandle = PacketField<uint16_t>(packet, 8);
    const uint32_t ownerNo = PacketField<uint32_t>(packet, 10);
    const uint64_t key = PacketField<uint64_t>(packet, 14);
    uint16_t count = PacketField<uint16_t>(packet, 22);
    // A count larger than the packet is cut to the whole records present: with 60 bytes and a
    // count of 3, 72 would be needed, so (60 - 24) / 16 = 2 are read.
    if (24 + 16 * int(count) > n) {
        g_Assert.ac_AssertFail((std::string(name) + " : records past the packet").c_str(), n);
        count = uint16_t((n - 24) / 16);
    }
    const uint8_t* records = reinterpret_cast<const uint8_t*>(packet) + 24;
    DiceSettling* found = FindDiceSettling(ownerNo, key);
    if (found == nullptr) return;  // cut and dropped, or never ours
    // Copied before the erase, which would leave the pointer on another entry or past the end.
    // With the entry gone, a repeated answer finds nothing and can't pay twice.
    const DiceSettling pending = *found;
    g_diceSettling.erase(g_diceSettling.begin() + (found - g_diceSettling.data()));

    // Every settled player's lock: applied on his record's 7408 under an
    // accepted answer, else freed; players not named are freed too.
    std::vector<bool> done(pending.members.size(), false);
    for (int i = 0; i < count; ++i) {
        TaiSaiMoneyResult r;
        std::memcpy(&r, records + 16 * i, 16);
        for (size_t m = 0; m < pending.members.size(); ++m) {
            const DiceSettling::Member& who = pending.members[m];
            // Number and lock index must both agree, and a member already dealt with is skipped,
            // so a record that appears twice works only once.
            if (done[m] || who.charNo != r.charNo || who.lockIndex != r.lockIndex) continue;
            done[m] = true;
            DicePlayer* p = LinkHandlers::SameCharacter(who.handle, who.charNo);
            if (p == nullptr) break;
            // Both the answer as a whole and the player's own record must be accepted before his
            // money moves.
            if (code == kSettled && r.result == kSettled) {
                if (!ItemDB::Apply(*p, who.lockIndex, "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_MoneyResult_DiceRoll"))
                    Logs::LockIndexLog << "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_MoneyResult_DiceRoll : "
                                       << int64_t(who.lockIndex) << TextLog::endl;
            } else {
                ItemDB::Free(*p, who.lockIndex);
            }
            break;
        }
    }
    for (size_t m = 0; m < pending.members.size(); ++m) {
        if (done[m]) continue;
        if (DicePlayer* p = LinkHandlers::SameCharacter(pending.members[m].handle, pending.members[m].charNo))
            ItemDB::Free(*p, pending.members[m].lockIndex);
    }

    // The locks are finished before the house is looked at, so the players' money doesn't depend
    // on whether it still exists.
    MiniHouse* h = MiniHouse::ByHandle(pending.house);
    if (h == nullptr || h->so_mh_GetOwnerRegNum() != ownerNo) return;
    DiceTable& t = h->smh_Dice();
    // Guards against a late answer: the table must still be waiting, and for this same game, or a
    // newer one would be ended by it.
    if (t.so_mh_DiceTaiSai_GetState() != 2 || t.dt_Key() != key) return;
    DicePlayer* owner = LinkHandlers::SameCharacter(ownerHandle, ownerNo);
    if (code == kSettled && owner != nullptr && h->smh_Owner() == owner) {
        // Only accepted records count as winnings.
        std::vector<uint8_t> all(records, records + 16 * count);
        for (int i = 0; i < count; ++i) {
            TaiSaiMoneyResult r;
            std::memcpy(&r, all.data() + 16 * i, 16);
            if (r.result != kSettled) {
                // A refused record stays in the list with a net of 0, so the player's winnings
                // show 0 and not money he never got.
                r.net = 0;
                std::memcpy(all.data() + 16 * i, &r, 16);
            }
        }
        t.dt_Settled(all.data(), count, logValue);
        return;
    }
    // Reached when the database refused the settlement or the owner is no longer there.
    t.dt_EndWithoutResult();
}

void gds_NC_DICE_TAISAI_DB_RANK_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_DICE_TAISAI_DB_RANK_ACK";
    if (!PacketHasLength(name, n, 15)) return;
    DicePlayer* owner =
        LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 4), PacketField<uint32_t>(packet, 6));
    if (owner == nullptr || owner->so_GetFieldMap() == nullptr) return;
    // The house is the one the owner is in now, as the answer names no house.
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(*owner);
    if (h == nullptr) return;
    uint8_t count = PacketField<uint8_t>(packet, 14);
    if (count > 20) count = 20;
    // Keeps only whole entries: with 70 bytes and a count of 3, 87 would be needed, so (70 - 15) /
    // 24 = 2 remain.
    if (15 + 24 * int(count) > n) count = uint8_t((n - 15) / 24);
    h->smh_Dice().so_mh_DiceTaiSai_SendRank(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 10),
                                            reinterpret_cast<const uint8_t*>(packet) + 15, count);
}

} // namespace house
