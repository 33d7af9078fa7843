// The mini house's dice table: seats, bets, the timer, the roll and the end
// of a game. The settlement's database exchange is in DiceTaiSaiSettle.cpp.
#include "house/DiceTaiSai.h"

#include <algorithm>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomCrt.h"
#include "foundation/ServerTick.h"
#include "house/DiceTaiSaiPackets.h"
#include "house/HousePlayer.h"
#include "house/HouseTableRows.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseTables.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

// Stands for "no item key". The pending setters accept it only together with flag 0.
constexpr uint64_t kDiceNoKey = ~uint64_t(0);

// Table bytes are put together low byte first, so the row needs no alignment: bytes 34 12 in hex
// give 0x1234.
uint16_t DiceGet16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t DiceGet32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The loaded weights are shared. Each table takes its own copy when it opens, so an operator's
// change to one table does not reach the others.
TaiSaiWeights g_diceWeights;
bool g_weightsLoaded = false;


int DiceRand15() { return crt::rand(); }

} // namespace

uint32_t DiceCharNo(DicePlayer& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// Reads 44 bytes of the raw row: the last loss reaction starts at 32 + 4 * 2 = 40 and takes four
// bytes.
DiceGameRow DiceGameRow::FromBytes(const uint8_t* raw) {
    DiceGameRow r;
    r.itemID = DiceGet16(raw);
    r.minLevel = DiceGet16(raw + 2);
    r.fee = DiceGet16(raw + 4);
    r.incomeA = DiceGet16(raw + 6);
    r.incomeB = DiceGet32(raw + 8);
    r.payoutLimit = DiceGet32(raw + 12);
    r.bettingMs = DiceGet16(raw + 16);
    r.resultMs = DiceGet16(raw + 18);
    for (int i = 0; i < 3; ++i) {
        r.winReactions[i] = DiceGet32(raw + 20 + 4 * i);
        r.lossReactions[i] = DiceGet32(raw + 32 + 4 * i);
    }
    return r;
}

// The first row with the item wins. A null out turns the call into a plain test of whether the
// item has a game row.
bool DiceGameRow::Find(uint16_t itemID, DiceGameRow* out) {
    for (uint32_t i = 0; i < gMiniHouseDiecGame.dr_GetRecordCount(); ++i) {
        const DiceGame* row = gMiniHouseDiecGame.bdb_GetRow(i);
        if (row == nullptr || DiceGet16(row->raw) != itemID) continue;
        if (out != nullptr) *out = FromBytes(row->raw);
        return true;
    }
    return false;
}

bool DiceWeights_Load() {
    // Cleared first, so a reload that fails or finds too few rows leaves DiceWeights returning
    // null and not the old weights. Too few rows still count as success; false means tsw_Load
    // refused the values.
    g_weightsLoaded = false;
    const uint32_t n = gMiniHouseDiceRate.dr_GetRecordCount();
    if (n < uint32_t(TaiSaiWeights::kOutcomes)) return true;  // no weights: no table opens
    uint32_t rows[TaiSaiWeights::kOutcomes];
    for (int i = 0; i < TaiSaiWeights::kOutcomes; ++i) rows[i] = DiceGet32(gMiniHouseDiceRate.bdb_GetRow(uint32_t(i))->raw);
    if (!g_diceWeights.tsw_Load(rows, TaiSaiWeights::kOutcomes)) return false;
    g_weightsLoaded = true;
    return true;
}

const TaiSaiWeights* DiceWeights() { return g_weightsLoaded ? &g_diceWeights : nullptr; }

uint16_t DiceExpiredItemID() { return g_ItemDataBox.idb_IndexFromName("DiceTableExpired"); }

// --- opening ---

bool DiceTable::so_mh_DiceTaiSai_Init() {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_Init");
    // The records are released while the seat list still names the players. The reset below drops
    // that list, and after it there would be no way to reach them.
    for (int i = 0; i < count_; ++i) {
        if (DicePlayer* p = dt_SeatPlayer(i))
            if (DiceBetRecord* r = dt_Record(*p)) r->seated = 0;
    }
    // The table is reset whether or not weights are loaded. A false result tells the caller that
    // the fresh table has no weights to roll with.
    const TaiSaiWeights* w = DiceWeights();
    *this = DiceTable(*house_);
    if (w == nullptr) return false;
    weights_ = *w;
    return true;
}

bool DiceTable::so_mh_DiceTaiSai_Open(const ItemRecord* item, int slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_Open");
    // Find writes straight into row_. hasRow_ goes up only after the weights are found too, and
    // IsActive refuses a table without it.
    if (item == nullptr || !DiceGameRow::Find(item->ir_ItemID, &row_)) return false;
    const TaiSaiWeights* w = DiceWeights();
    if (w == nullptr) return false;
    hasRow_ = true;
    itemID_ = int16_t(item->ir_ItemID);
    key_ = item->ir_RegNo;
    slot_ = slot;
    // Milliseconds become server ticks by whole division by 100: 30000 ms gives 300 ticks, and
    // anything under 100 ms gives 0, a timer that is due at once.
    bettingTicks_ = row_.bettingMs / 100u;
    resultTicks_ = row_.resultMs / 100u;
    placePending_ = removePending_ = removeDeferred_ = ownerOutPending_ = 0;
    placeKey_ = removeKey_ = kDiceNoKey;
    timerRunning_ = 0;
    timerExpiry_ = 0;
    mode_ = 0;
    std::memset(history_, 0, sizeof history_);
    std::memset(faces_, 0, sizeof faces_);
    ClearKinds();
    // A private copy, which DiceFix and DiceProbability then change for this table alone.
    weights_ = *w;
    return true;
}

bool DiceTable::so_mh_DiceTaiSai_IsActive() const {
    // The answer is worked out anew on each call from the furniture cell: the same item must still
    // lie in the remembered slot with bit 0 of its first attribute set. Taking the item away or
    // clearing that bit therefore stops the table without any call to it.
    if (!hasRow_ || key_ == kDiceNoKey || slot_ < 0) return false;
    ItemBag* box = house_->so_mh_GetFurnitureBox(16);
    if (box == nullptr || slot_ >= box->ib_Capacity()) return false;
    const ItemRecord& item = box->ib_Cell(slot_).iic_Item;
    return !item.ir_IsEmpty() && item.ir_RegNo == key_ && (item.ir_Attr[0] & 1) != 0;
}

bool DiceTable::so_mh_DiceTaiSai_IsTableKey(uint64_t key) const {
    return key != kDiceNoKey && key == key_ && so_mh_DiceTaiSai_IsActive();
}

bool DiceTable::so_mh_DiceTaiSai_SetPlacePending(uint8_t flag, uint64_t key) {
    // Flag and key must agree: 1 needs a real key and 0 needs kDiceNoKey. So (1, key) and (0, no
    // key) are stored, while (1, no key), (0, key) and a flag of 2 are refused with nothing
    // changed.
    if ((flag == 1) != (key != kDiceNoKey) || flag > 1) return false;
    placePending_ = flag;
    placeKey_ = key;
    return true;
}

bool DiceTable::so_mh_DiceTaiSai_IsPlacePending(uint64_t key) const { return placePending_ == 1 && placeKey_ == key; }

bool DiceTable::so_mh_DiceTaiSai_SetRemovePending(uint8_t flag, uint64_t key) {
    // Same pairing rule as for placing: flag 1 with a real key, or flag 0 with kDiceNoKey.
    if ((flag == 1) != (key != kDiceNoKey) || flag > 1) return false;
    removePending_ = flag;
    removeKey_ = key;
    return true;
}

bool DiceTable::so_mh_DiceTaiSai_IsRemovePending(uint64_t key) const {
    return removePending_ == 1 && removeKey_ == key;
}

// --- operator ---

bool DiceTable::so_mh_DiceTaiSai_DiceFix(const uint8_t faces[3]) {
    // state_ runs 0 idle, 1 betting, 2 rolled and waiting for the settlement, 3 showing the
    // result. The next throw can be fixed only before it is rolled.
    if (!so_mh_DiceTaiSai_IsActive() || (state_ != 0 && state_ != 1)) return false;
    if (!weights_.tsw_FixNext(faces)) return false;
    // DiceRoll overwrites faces_ with what weights_ gives it, so the fix takes effect through
    // tsw_FixNext and not through this copy.
    std::memcpy(faces_, faces, 3);
    return true;
}

bool DiceTable::so_mh_DiceTaiSai_DiceProbability(const uint8_t* faces, uint16_t weight) {
    // No faces, or a first face of 0, puts the shared weights back. This works on an inactive
    // table too, while setting a single weight needs an active one.
    if (faces == nullptr || faces[0] == 0) {
        const TaiSaiWeights* w = DiceWeights();
        if (w == nullptr) return false;
        weights_ = *w;
        return true;
    }
    if (!so_mh_DiceTaiSai_IsActive()) return false;
    return weights_.tsw_SetWeight(faces, weight);
}

// --- helpers ---

DiceBetRecord* DiceTable::dt_Record(DicePlayer& p) {
    // The record is checked against the house the player is in now, which need not be this one.
    // Callers that walk the seats therefore also ask InThisHouse.
    HousePlayerState* s = HousePlayerState::Of(p);
    return s != nullptr && s->dice.dbr_SeatedIn(s->miniHouse) ? &s->dice : nullptr;
}

// Null for an index outside the list, and callers must expect null for a listed seat as well, when
// its player can no longer be found.
DicePlayer* DiceTable::dt_SeatPlayer(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    return LinkHandlers::SameCharacter(seats_[i].handle, seats_[i].charNo);
}

bool DiceTable::InThisHouse(DicePlayer& p) const {
    const HousePlayerState* s = HousePlayerState::Of(p);
    return s != nullptr && s->miniHouse == house_->smh_Handle();
}

int DiceTable::FindSeat(const DicePlayer& p) const {
    // Handle and character number must both match, so another character who now has the same
    // handle is not taken for the seat's holder.
    for (int i = 0; i < count_ && i < kSeats; ++i)
        if (seats_[i].handle == p.so_OwnHandle() && seats_[i].charNo == DiceCharNo(const_cast<DicePlayer&>(p))) return i;
    return -1;
}

// Needs a valid index. Later seats move up by one: removing 1 from A, B, C leaves A, C. A loop
// over the seats must not advance after this, and rank_ must be rebuilt with SortRank because its
// pointers now lead to shifted seats.
void DiceTable::RemoveSeat(int i) {
    for (int j = i; j + 1 < count_; ++j) seats_[j] = seats_[j + 1];
    seats_[count_ - 1] = Seat{};
    --count_;
}

bool DiceTable::IsOwner(DicePlayer& p) const { return DiceCharNo(p) == house_->so_mh_GetOwnerRegNum(); }

// Clears the table's sums only. The stakes in the players' own records are cleared by
// ResetPlayerBets, and the two must go together.
void DiceTable::ClearKinds() {
    for (Kind& k : kinds_) k = Kind{};
    total_ = 0;
}

void DiceTable::StartTimer(uint32_t ticks) {
    timerRunning_ = 1;
    // The expiry is an absolute tick that may wrap past 32 bits, so it is compared by signed
    // difference. With an expiry of 0x10 and a clock at 0xFFFFFFF8, the difference is 24 ticks
    // still to go.
    timerExpiry_ = ServerTick::Now() + ticks;
}

void DiceTable::SendTimer() const {
    PacketBuilder<16> out;
    PacketBuild b(out, 43, 44);
    const uint32_t now = ServerTick::Now();
    // A running timer is sent as its full length and the ticks left, with 0 once it is overdue. A
    // stopped one is sent as zeros, so callers set timerRunning_ before they call.
    if (timerRunning_) {
        b.u8(1).u16(uint16_t(bettingTicks_)).u32(int32_t(timerExpiry_ - now) > 0 ? timerExpiry_ - now : 0);
    } else {
        b.u8(0).u16(0).u32(0);
    }
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadSetTimer", nullptr);
}

void DiceTable::ToSeated(ProtocolPacket& packet, int n, const char* name, const DicePlayer* except) const {
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        // Passes over players who are gone, are in another house or hold no seat record. A null
        // except leaves nobody else out.
        if (p == nullptr || p == except || !InThisHouse(*p) || dt_Record(*p) == nullptr) continue;
        LinkHandlers::AppendReply(*p, packet, n, name);
    }
}

void DiceTable::ToHouseMap(ProtocolPacket& packet, int n, const char* name) const {
    // The packet goes out through the owner to his map, so onlookers without a seat get it too.
    // With no owner present nothing is sent.
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr) return;
    if (!LinkHandlers::SetLength(packet, n, name)) return;
    AxialListPacketBroadcast broadcast(packet, n);
    if (broadcast.alpb_Length() != 0) owner->so_AllInMap1(&broadcast, true);
}

bool DiceTable::LockIndexOk(DicePlayer& p) const {
    InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(p);
    // A player without a lock list counts as not ready, the same as one whose list is busy.
    return l != nullptr && !l->icl_IsBusy();
}

// --- seats ---

uint16_t DiceTable::so_mh_DiceTaiSai_CanEnter(DicePlayer* p) const {
    if (p == nullptr) return kJoinNoPlayer;
    // With 98 seated one more may enter, which makes 99; the next is refused.
    if (count_ > 98) return kJoinFull;
    const HousePlayerState* s = HousePlayerState::Of(*p);
    if (s == nullptr) return kJoinNoPlayer;
    if (s->dice.dbr_SeatedIn(s->miniHouse)) return kJoinSeatedElsewhere;
    if (!so_mh_DiceTaiSai_IsActive()) return kJoinNoTable;
    // Reached when the list still has his seat though his record no longer says he is seated.
    // Enter does not refuse in this case: it drops the old seat and gives him a new one.
    if (FindSeat(*p) >= 0) return kJoinAlready;
    return kJoinDone;
}

uint16_t DiceTable::so_mh_SendTaiSaiGameInfo(DicePlayer* p) const {
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_SendTaiSaiGameInfo";
    PacketBuilder<512> out;
    PacketBuild b(out, 43, 2);
    if (p == nullptr) return kJoinNoPlayer;
    // A player below the level is still answered, with the level he needs near the end of the
    // reply.
    if (player::ObjectOps::Of(*p).so_GetLevel(*p) < row_.minLevel) {
        uint8_t zero[47] = {};
        b.u16(kJoinLevel).bytes(zero, 45).u16(row_.minLevel).u8(0);
        LinkHandlers::AppendReply(*p, out, b.pb_Length(), name);
        return kJoinLevel;
    }
    const uint32_t now = ServerTick::Now();
    // Time left is given only while bets are open. In the result period the timer runs too, but
    // the newcomer is sent 0.
    const uint32_t left = state_ == 1 && timerRunning_ && int32_t(timerExpiry_ - now) > 0 ? timerExpiry_ - now : 0;
    b.u16(kJoinDone).bytes(history_, sizeof history_).i32(state_).i32(mode_).u16(uint16_t(bettingTicks_)).u32(left);
    b.u16(row_.fee).u32(row_.payoutLimit).u32(0).u16(0);
    uint16_t handles[kSeats];
    uint8_t n = 0;
    for (int i = 0; i < count_; ++i) {
        DicePlayer* o = dt_SeatPlayer(i);
        // He is left out of his own list, as are players who are gone or in another house.
        if (o == nullptr || o == p || !InThisHouse(*o)) continue;
        handles[n++] = o->so_OwnHandle();
    }
    b.u8(n).bytes(handles, 2 * n);
    LinkHandlers::AppendReply(*p, out, b.pb_Length(), name);
    return kJoinDone;
}

uint16_t DiceTable::so_mh_SendTaiSaiBettingInfo(DicePlayer* p) const {
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_SendTaiSaiBettingInfo";
    if (p == nullptr) return kJoinInfoNoPlayer;
    if (state_ != 1) return kJoinNotBetting;
    PacketBuilder<7600> out;
    // Bit 0 marks the first piece and bit 1 the last. One piece alone carries 3; three pieces
    // carry 1, 0 and 2.
    uint8_t flags = 1;
    uint16_t n = 0;
    uint8_t entries[kInfoEntriesPerPiece * 10];
    auto flush = [&](bool last) {
        PacketBuild b(out, 43, 4);
        b.u8(uint8_t(flags | (last ? 2 : 0))).u16(n).bytes(entries, 10 * n);
        LinkHandlers::AppendReply(*p, out, b.pb_Length(), name);
        flags = 0;
        n = 0;
    };
    for (int i = 0; i < count_; ++i) {
        DicePlayer* o = dt_SeatPlayer(i);
        if (o == nullptr || o == p || !InThisHouse(*o)) continue;
        const DiceBetRecord* r = dt_Record(*o);
        if (r == nullptr) continue;
        for (int k = 0; k < kKinds; ++k) {
            if (r->stakes[k] == 0) continue;
            // A full piece goes out only when another entry is waiting. An exact fit is therefore
            // sent once, flagged as last, and not followed by an empty piece.
            if (n == kInfoEntriesPerPiece) flush(false);
            // Ten bytes an entry: handle at 0, bet kind at 2, stake at 6. A player has one entry
            // for each kind he has staked on.
            uint8_t* e = entries + 10 * n;
            const uint16_t h = o->so_OwnHandle();
            const uint32_t kind = uint32_t(k);
            std::memcpy(e, &h, 2);
            std::memcpy(e + 2, &kind, 4);
            std::memcpy(e + 6, &r->stakes[k], 4);
            ++n;
        }
    }
    // Sent even when nobody else has staked, so the client gets a closing piece with a count of 0.
    flush(true);
    return kJoinDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_Enter(DicePlayer* p) {
    if (p == nullptr) return kJoinNoPlayer;
    if (count_ > 98) return kJoinFull;
    HousePlayerState* s = HousePlayerState::Of(*p);
    if (s == nullptr) return kJoinNoPlayer;
    if (s->dice.dbr_SeatedIn(s->miniHouse)) return kJoinSeatedElsewhere;
    if (!so_mh_DiceTaiSai_IsActive()) return kJoinNoTable;
    // A seat he still held (he came back before it was taken) goes first.
    if (const int old = FindSeat(*p); old >= 0) RemoveSeat(old);
    s->dice.seated = 1;
    s->dice.house = house_->smh_Handle();
    // Leftovers from an earlier game are cleared, or the end of the next round would move him out
    // or take his seat unasked.
    s->dice.moveOutPending = s->dice.leaveReserved = 0;
    s->dice.logoutDeadline = 0;
    s->dice.dbr_ResetBets();
    seats_[count_].handle = p->so_OwnHandle();
    seats_[count_].charNo = DiceCharNo(*p);
    seats_[count_].wins = 0;
    ++count_;
    // The ranking holds pointers into the seat list, so it is rebuilt after the list changes.
    so_mh_DiceTaiSai_SortRank();
    return kJoinDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadEnter(DicePlayer* p) const {
    if (p == nullptr) return kJoinNoPlayer;
    // Call this after Enter, which fills in the record asked for here. The newcomer himself gets
    // no copy.
    if (dt_Record(*p) == nullptr) return kJoinSeatedElsewhere;
    PacketBuilder<8> out;
    PacketBuild b(out, 43, 3);
    b.u16(p->so_OwnHandle());
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadEnter", p);
    return kJoinDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_Out(DicePlayer* p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_Out");
    if (p == nullptr) return kLeaveNoPlayer;
    HousePlayerState* s = HousePlayerState::Of(*p);
    if (s == nullptr) return kLeaveNoRecord;
    DiceBetRecord* r = dt_Record(*p);
    if (r == nullptr) return kLeaveNotSeated;
    if (!so_mh_DiceTaiSai_IsActive()) return kLeaveNoTable;
    // Once the dice are rolled nothing is changed and the caller is told to reserve the leave.
    // LeavePending carries it out when the game is over.
    if (state_ == 2 || state_ == 3) return kLeaveReserved;
    for (int k = 0; k < kKinds; ++k) {
        if (r->stakes[k] == 0) continue;
        // His stakes come off the kind and table sums, and no money moves here. With 300 on a kind
        // from two players, one leaving with 100 makes it 200 from one.
        kinds_[k].total -= r->stakes[k];
        if (kinds_[k].players > 0) --kinds_[k].players;
        total_ -= r->stakes[k];
    }
    r->dbr_ResetBets();
    const int seat = FindSeat(*p);
    if (seat < 0) return kLeaveNotInSeats;
    RemoveSeat(seat);
    r->seated = 0;
    if (count_ == 0) {
        timerRunning_ = 0;
        timerExpiry_ = 0;
    }
    // With the last stake gone the betting ends and the table is idle again, even if other players
    // are still seated.
    if (total_ == 0) {
        if (state_ == 1 && mode_ == 0) {
            const int32_t running = timerRunning_;
            // SendTimer reports whatever timerRunning_ says, so the flag has to be down before the
            // call for the players to see the countdown stop.
            timerRunning_ = 0;
            SendTimer();
            timerRunning_ = running;
        }
        timerRunning_ = 0;
        state_ = 0;
    }
    so_mh_DiceTaiSai_SortRank();
    return kLeaveDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadOut(DicePlayer* p, uint8_t reserved) const {
    if (p == nullptr) return kLeaveNoPlayer;
    PacketBuilder<8> out;
    PacketBuild b(out, 43, 7);
    b.u8(reserved).u16(p->so_OwnHandle());
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadOut", p);
    return kLeaveDone;
}

void DiceTable::dt_PlayerGone(DicePlayer& p) {
    const int seat = FindSeat(p);
    HousePlayerState* s = HousePlayerState::Of(p);
    if (seat < 0) {
        // Without a seat here, his record is wiped only if it names this house; a record for
        // another table is left alone.
        if (s != nullptr && s->dice.house == house_->smh_Handle()) s->dice = DiceBetRecord{};
        return;
    }
    const bool owner = IsOwner(p);
    if (state_ == 0 || state_ == 1) {
        // Before the roll the normal way out also takes his stakes off the sums. If Out refuses,
        // for instance because the table is no longer active, the seat is removed directly below.
        if (so_mh_DiceTaiSai_Out(&p) == kLeaveDone) {
            // An owner who leaves in mode 1 must put it back to 0, as nobody else at the table can
            // change it.
            if (owner && mode_ == 1) so_mh_DiceTaiSai_ModeChangeLeave(&p);
            so_mh_DiceTaiSai_BroadOut(&p, 0);
            if (s != nullptr) s->dice = DiceBetRecord{};
            return;
        }
    }
    // A rolled game: his lock settles his money; the stakes stay in the
    // table's totals until the game ends.
    RemoveSeat(seat);
    if (s != nullptr) s->dice = DiceBetRecord{};
    so_mh_DiceTaiSai_SortRank();
    so_mh_DiceTaiSai_BroadOut(&p, 0);
}

void DiceTable::so_mh_DiceTaiSai_SortRank() {
    // Ranks point at seats and the unused places are null. The sort is stable, so equal wins keep
    // seat order: wins of 2, 5, 2 rank seats 1, 0, 2.
    for (int i = 0; i < count_; ++i) rank_[i] = &seats_[i];
    for (int i = count_; i < kSeats; ++i) rank_[i] = nullptr;
    std::stable_sort(rank_, rank_ + count_, [](const Seat* a, const Seat* b) { return a->wins > b->wins; });
}

// --- mode ---

uint16_t DiceTable::so_mh_DiceTaiSai_ModeChange(DicePlayer* p) {
    if (p == nullptr) return kModeNoPlayer;
    if (HousePlayerState::Of(*p) == nullptr) return kModeNoRecord;
    if (dt_Record(*p) == nullptr) return kModeNotSeated;
    if (!so_mh_DiceTaiSai_IsActive()) return kModeNoTable;
    if (!IsOwner(*p)) return kModeNotOwner;
    if (FindSeat(*p) < 0) return kModeNotInSeats;
    // Only the mode changes here. BroadModeChange must follow, as it tells the players and stops
    // or restarts the countdown.
    mode_ = mode_ == 0 ? 1 : 0;
    return kModeDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadModeChange(DicePlayer* p) {
    if (p == nullptr) return kModeNoPlayer;
    if (dt_Record(*p) == nullptr) return kModeNotSeated;
    if (!so_mh_DiceTaiSai_IsActive()) return kModeNoTable;
    if (!IsOwner(*p)) return kModeNotOwner;
    if (FindSeat(*p) < 0) return kModeNotInSeats;
    PacketBuilder<8> out;
    PacketBuild b(out, 43, 21);
    b.i32(mode_);
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadModeChange", nullptr);
    if (state_ == 1) {
        // Mode 1 halts the countdown. Going back to 0 starts the full betting time again and not
        // the rest of it: halted with 50 of 300 ticks left, it resumes at 300.
        if (mode_ == 1) timerRunning_ = 0;
        else StartTimer(bettingTicks_);
        SendTimer();
    }
    return kModeDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_ModeChangeLeave(DicePlayer* p) {
    if (p == nullptr) return kModeNoPlayer;
    // Unlike ModeChange this asks for no seat or record, because it is called after Out has
    // already taken both from the owner.
    if (!IsOwner(*p)) return kModeNotOwner;
    if (mode_ == 0) return kModeDone;
    if (!so_mh_DiceTaiSai_IsActive()) return kModeNoTable;
    mode_ = 0;
    so_mh_DiceTaiSai_BroadModeChangeLeave(p);
    return kModeDone;
}

// Sends the same message as BroadModeChange, but leaves out the seat checks that a departed owner
// would fail. If bets are still open, the others get a full countdown.
uint16_t DiceTable::so_mh_DiceTaiSai_BroadModeChangeLeave(DicePlayer* p) {
    if (p == nullptr) return kModeNoPlayer;
    if (!IsOwner(*p)) return kModeNotOwner;
    if (!so_mh_DiceTaiSai_IsActive()) return kModeNoTable;
    PacketBuilder<8> out;
    PacketBuild b(out, 43, 21);
    b.i32(mode_);
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadModeChangeLeave", nullptr);
    if (state_ == 1) {
        StartTimer(bettingTicks_);
        SendTimer();
    }
    return kModeDone;
}

// --- bets ---

uint16_t DiceTable::so_mh_DiceTaiSai_CanBet(DicePlayer* p, const DiceBet* bet) const {
    if (p == nullptr || bet == nullptr) return kBetBad;
    if (HousePlayerState::Of(*p) == nullptr) return kBetNoRecord;
    const DiceBetRecord* r = dt_Record(*p);
    if (r == nullptr) return kBetNotSeated;
    if (!so_mh_DiceTaiSai_IsActive()) return kBetNoTable;
    if (state_ != 0 && state_ != 1) return kBetRolling;
    if (bet->amount == 0) return kBetZero;
    // Kinds 0 to 51 index the 52 stake counters, so this check must come before stakes is read.
    if (bet->kind < 0 || bet->kind > 51) return kBetKind;
    // 64 bits: a total stake past 32 bits is refused as money short.
    const uint64_t after = uint64_t(r->total) + bet->amount;
    // Money is measured against everything he has staked, since bets take nothing from him yet.
    // With 500 in hand and 400 staked, a further 200 makes 600 and is refused.
    if (after > 0xFFFFFFFFull || PlayerMoney::sp_GetMoney(*p) < after) return kBetMoney;
    // The payout limit is tested on his whole stake on this kind, so a large bet cannot be split
    // into small ones to pass it.
    const uint64_t onKind = uint64_t(r->stakes[bet->kind]) + bet->amount;
    if (!g_MiniHouseTaiSaiDividend.tsd_CheckStakeLimit(uint32_t(bet->kind), row_.payoutLimit, onKind)) return kBetLimit;
    return kBetDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_Betting(DicePlayer* p, const DiceBet* bet) {
    const uint16_t code = so_mh_DiceTaiSai_CanBet(p, bet);
    if (code != kBetDone) return code;
    DiceBetRecord* r = dt_Record(*p);
    // Read before the stake is added. The kind counts players and not bets: 100 and then 50 on one
    // kind give a sum of 150 and one player.
    const bool first = r->stakes[bet->kind] == 0;
    r->stakes[bet->kind] += bet->amount;
    r->total += bet->amount;
    // The player's record, the kind's sum and the table's total move by the same amount here, in
    // BettingCancel and in Out. If one were missed, later leaves and cancels would no longer bring
    // the sums back to 0.
    kinds_[bet->kind].total += bet->amount;
    if (first) ++kinds_[bet->kind].players;
    total_ += bet->amount;
    return kBetDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadBetting(DicePlayer* p, const DiceBet* bet) const {
    if (p == nullptr || bet == nullptr) return kBetBad;
    PacketBuilder<16> out;
    PacketBuild b(out, 43, 28);
    b.u16(p->so_OwnHandle()).i32(bet->kind).u32(bet->amount);
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadBetting", p);
    return kBetDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_CanBettingCancel(DicePlayer* p, const DiceBet* bet) const {
    if (p == nullptr || bet == nullptr) return kCancelBad;
    if (HousePlayerState::Of(*p) == nullptr) return kCancelNoRecord;
    const DiceBetRecord* r = dt_Record(*p);
    if (r == nullptr) return kCancelNotSeated;
    if (!so_mh_DiceTaiSai_IsActive()) return kCancelNoTable;
    if (state_ != 0 && state_ != 1) return kCancelRolling;
    if (bet->amount == 0) return kCancelZero;
    if (bet->kind < 0 || bet->kind > 51) return kCancelKind;
    // Part of a stake may be taken back, but not more than he has on that very kind.
    if (bet->amount > r->stakes[bet->kind]) return kCancelTooMuch;
    return kCancelDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BettingCancel(DicePlayer* p, const DiceBet* bet) {
    const uint16_t code = so_mh_DiceTaiSai_CanBettingCancel(p, bet);
    if (code != kCancelDone) return code;
    DiceBetRecord* r = dt_Record(*p);
    r->stakes[bet->kind] -= bet->amount;
    r->total -= bet->amount;
    kinds_[bet->kind].total -= bet->amount;
    // He stops counting on the kind only when nothing of his is left: 50 off 150 keeps him
    // counted, and the last 100 takes him off.
    if (r->stakes[bet->kind] == 0 && kinds_[bet->kind].players > 0) --kinds_[bet->kind].players;
    total_ -= bet->amount;
    return kCancelDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadBettingCancel(DicePlayer* p, const DiceBet* bet) const {
    if (p == nullptr || bet == nullptr) return kCancelBad;
    PacketBuilder<16> out;
    PacketBuild b(out, 43, 31);
    b.u16(p->so_OwnHandle()).i32(bet->kind).u32(bet->amount);
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadBettingCancel", p);
    return kCancelDone;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadSetTimer(const DiceBet* bet, uint8_t afterCancel) {
    if (bet == nullptr || afterCancel > 1) return kBetBad;
    // Called after a bet with 0 and after a cancel with 1, once the sums have been updated.
    if (afterCancel == 0) {
        if (state_ == 0) {
            uint32_t players = 0;
            for (const Kind& k : kinds_) players += k.players;
            // One player on one kind in total means this was the first bet of the game, which
            // opens the betting. Later bets find state 1 and do not restart the countdown.
            if (players != 1) return kBetBad;
            if (mode_ == 0) {
                StartTimer(bettingTicks_);
                SendTimer();
            }
            // In mode 1 the betting opens without a timer. The countdown starts when the mode goes
            // back to 0.
            state_ = 1;
        }
        return kBetDone;
    }
    if (state_ != 1) return kBetBad;
    // A single remaining stake keeps the betting open and its countdown running.
    for (const Kind& k : kinds_)
        if (k.players != 0) return kBetDone;
    if (mode_ == 0) {
        timerRunning_ = 0;
        SendTimer();
    }
    timerRunning_ = 0;
    state_ = 0;
    return kBetDone;
}

// --- the roll ---

uint16_t DiceTable::so_mh_DiceTaiSai_CanAutoRoll() const {
    if (!so_mh_DiceTaiSai_IsActive()) return kRollNoTable;
    // Mode 1 holds back only the automatic roll. DiceRoll does not look at the mode, so a caller
    // may still roll by hand.
    if (mode_ == 1) return kRollPaused;
    if (state_ != 1) return kRollNotBetting;
    return total_ != 0 ? kRolled : kRollNoStakes;
}

uint16_t DiceTable::so_mh_DiceTaiSai_DiceRoll() {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_DiceRoll");
    if (!so_mh_DiceTaiSai_IsActive()) return kRollNoTable;
    if (state_ != 1) return kRollNotBetting;
    if (total_ == 0) return kRollNoStakes;
    uint8_t faces[3];
    if (!weights_.tsw_Roll(&DiceRand15, faces)) {
        // A failed roll leaves the betting open but stops the timer, so the round does not try the
        // same roll again on its next pass.
        timerRunning_ = 0;
        return kRollFailed;
    }
    std::memcpy(faces_, faces, 3);
    // From here bets, cancels and leaves are refused until the game ends.
    state_ = 2;
    return kRolled;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadDiceRoll() const {
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        if (p == nullptr || !InThisHouse(*p)) continue;
        const DiceBetRecord* r = dt_Record(*p);
        uint16_t code = kTakesPart;
        if (HousePlayerState::Of(*p) == nullptr) code = kPartNotSeated;
        else if (r == nullptr) code = kPartNoRecord;
        else if (PlayerMoney::sp_GetMoney(*p) < r->total) code = kPartMoney;
        else if (!LockIndexOk(*p)) code = kPartBusy;
        PacketBuilder<8> out;
        PacketBuild b(out, 43, 34);
        b.u16(code);
        LinkHandlers::AppendReply(*p, out, b.pb_Length(),
                                  "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadDiceRoll");
    }
    return kRolled;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadResult_DiceRoll() const {
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        if (p == nullptr || !InThisHouse(*p)) continue;
        PacketBuilder<8> out;
        PacketBuild b(out, 43, 38);
        // Players in the house without a seat record see the faces too, under their own code. Must
        // run before PushHistory, which clears faces_.
        b.u16(dt_Record(*p) != nullptr ? kFacesSeated : kFacesNotSeated).bytes(faces_, 3);
        LinkHandlers::AppendReply(*p, out, b.pb_Length(),
                                  "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadResult_DiceRoll");
    }
    return kRolled;
}

uint16_t DiceTable::so_mh_DiceTaiSai_BroadReaction(const uint8_t* records, int count) const {
    PacketBuilder<1024> out;
    PacketBuild b(out, 43, 39);
    uint8_t entries[kSeats * 6];
    uint8_t n = 0;
    for (int i = 0; i < count && n < kSeats; ++i) {
        TaiSaiMoneyResult r;
        // Results come as 16-byte records in a plain byte buffer, so each is copied out before its
        // fields are read.
        std::memcpy(&r, records + 16 * i, 16);
        // Players whose settlement failed or who came out even show no reaction.
        if (r.result != kSettled || r.net == 0) continue;
        for (int s = 0; s < count_; ++s) {
            if (seats_[s].charNo != r.charNo) continue;
            DicePlayer* p = dt_SeatPlayer(s);
            if (p == nullptr || !InThisHouse(*p) || dt_Record(*p) == nullptr) break;
            // One of the row's three reactions is picked at random, from the winning set for a
            // positive net and the losing set for a negative one.
            const uint32_t pick = uint32_t(crt::rand()) % 3;
            const uint32_t id = r.net > 0 ? row_.winReactions[pick] : row_.lossReactions[pick];
            const uint16_t h = p->so_OwnHandle();
            std::memcpy(entries + 6 * n, &h, 2);
            std::memcpy(entries + 6 * n + 2, &id, 4);
            ++n;
            break;
        }
    }
    if (n == 0) return kRolled;
    b.u8(n).bytes(entries, 6 * n);
    ToHouseMap(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadReaction");
    return kRolled;
}

uint16_t DiceTable::so_mh_DiceTaiSai_StartResultTime() {
    if (!so_mh_DiceTaiSai_IsActive()) return kRollNoTable;
    // Entered only from state 2. When this timer runs out, dt_Routine closes the game in its state
    // 3 branch.
    if (state_ != 2) return kRollFailed;
    state_ = 3;
    StartTimer(resultTicks_);
    return kRolled;
}

bool DiceTable::so_mh_DiceTaiSai_BroadWinner() const {
    PacketBuilder<1024> out;
    PacketBuild b(out, 43, 42);
    uint8_t entries[kSeats * 6];
    uint8_t n = 0;
    for (int i = 0; i < count_; ++i) {
        DicePlayer* p = dt_SeatPlayer(i);
        if (p == nullptr || !InThisHouse(*p)) continue;
        const DiceBetRecord* r = dt_Record(*p);
        // Winnings at or above the payout limit are announced: with a limit of 1000000 that amount
        // counts and 999999 does not. Zero and losses are dropped first, because a negative number
        // cast to unsigned would pass as a huge win.
        if (r == nullptr || r->winnings <= 0 || uint64_t(r->winnings) < row_.payoutLimit) continue;
        const uint16_t h = p->so_OwnHandle();
        const uint32_t low = uint32_t(uint64_t(r->winnings));
        std::memcpy(entries + 6 * n, &h, 2);
        std::memcpy(entries + 6 * n + 2, &low, 4);
        ++n;
    }
    if (n == 0) return true;
    b.u8(n).bytes(entries, 6 * n);
    ToHouseMap(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadWinner");
    return true;
}

void DiceTable::so_mh_DiceTaiSai_ClearRound() {
    ClearKinds();
    state_ = 0;
    // History moves down one place, the oldest throw falls off and place 0 is zeroed for
    // PushHistory to fill. The ranges overlap, hence memmove.
    std::memmove(history_[1], history_[0], sizeof history_ - sizeof history_[0]);
    std::memset(history_[0], 0, 3);
}

void DiceTable::so_mh_DiceTaiSai_PushHistory() {
    // Run this once, after ClearRound has freed place 0. It also clears faces_, so whatever sends
    // the faces has to come first.
    std::memcpy(history_[0], faces_, 3);
    std::memset(faces_, 0, 3);
}

void DiceTable::so_mh_DiceTaiSai_ResetPlayerBets() {
    for (int i = 0; i < count_; ++i)
        if (DicePlayer* p = dt_SeatPlayer(i))
            if (DiceBetRecord* r = dt_Record(*p)) {
                // Winnings are kept across the reset. A game that ends without a result sets them
                // to 0 itself.
                const int64_t winnings = r->winnings;
                r->dbr_ResetBets();
                r->winnings = winnings;
            }
}

bool DiceTable::so_mh_DiceTaiSai_MovePendingOut() {
    for (int i = 0; i < count_;) {
        DicePlayer* p = dt_SeatPlayer(i);
        DiceBetRecord* r = p != nullptr && InThisHouse(*p) ? dt_Record(*p) : nullptr;
        if (r == nullptr || r->moveOutPending != 1) {
            ++i;
            continue;
        }
        MapLinkRecord to;
        std::memset(&to, 0, sizeof to);
        to.mlr_SetClientMap(r->moveOutMap);
        to.mlr_SetMap(r->moveOutMap);
        to.mlr_SetPoint(r->moveOutX, r->moveOutY);
        // so_LinkTo may take the player's seat while this loop runs. The index moves on only if
        // the count is unchanged; otherwise the next player already sits at i and would be
        // skipped.
        const int before = count_;
        p->so_LinkTo(to, 6, 9);
        if (count_ == before) ++i;  // leaving the house took the seat otherwise
    }
    return true;
}

bool DiceTable::MoveOwnerOut() {
    if (ownerOutPending_ != 1) return false;
    // The request is dropped before the move is tried, so it is tried only once.
    ownerOutPending_ = 0;
    DicePlayer* owner = house_->smh_Owner();
    HousePlayerState* s = owner != nullptr ? HousePlayerState::Of(*owner) : nullptr;
    if (s == nullptr || s->dice.moveOutMap.fn_IsEmpty()) return false;
    MapLinkRecord to;
    std::memset(&to, 0, sizeof to);
    to.mlr_SetClientMap(s->dice.moveOutMap);
    to.mlr_SetMap(s->dice.moveOutMap);
    to.mlr_SetPoint(s->dice.moveOutX, s->dice.moveOutY);
    // The owner's leaving removes the house: nothing may follow.
    return owner->so_LinkTo(to, 6, 9);
}

void DiceTable::so_mh_DiceTaiSai_LeavePending() {
    MapLinkRecord outside;
    // If the house has no outside location, reserved leaves stay reserved.
    if (!house_->so_mh_GetOutsideLocation(&outside)) return;
    for (int i = 0; i < count_;) {
        DicePlayer* p = dt_SeatPlayer(i);
        DiceBetRecord* r = p != nullptr && InThisHouse(*p) ? dt_Record(*p) : nullptr;
        if (r == nullptr || r->leaveReserved != 1) {
            ++i;
            continue;
        }
        // Both callers set state_ to 0 first, so Out is no longer held back by the roll. Should it
        // still answer "reserved", the mark is put back below for the next game's end.
        r->leaveReserved = 0;
        const uint16_t code = so_mh_DiceTaiSai_Out(p);
        PacketBuilder<8> out;
        PacketBuild b(out, 43, 6);
        b.u16(code);
        LinkHandlers::AppendReply(*p, out, b.pb_Length(),
                                  "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ");
        if (code == kLeaveReserved) {
            r->leaveReserved = 1;
            ++i;
            continue;
        }
        if (code == kLeaveDone) {
            so_mh_DiceTaiSai_ModeChangeLeave(p);
            so_mh_DiceTaiSai_BroadOut(p, 0);
            continue;  // the later seats moved up
        }
        ++i;
    }
}

void DiceTable::so_mh_DiceTaiSai_DeferredRemove() {
    if (removeDeferred_ == 0 || !so_mh_DiceTaiSai_IsActive()) return;
    DicePlayer* owner = house_->smh_Owner();
    if (owner == nullptr) return;
    ItemBag* box = house_->so_mh_GetFurnitureBox(16);
    if (box == nullptr) return;
    int slot = -1;
    // The item is looked up by key, as the remembered slot is not relied on here. If it is not
    // found, or the owner is absent, the request stays for a later game's end.
    for (int i = 0; i < box->ib_Capacity() && i < 98; ++i)
        if (box->ib_Cell(i).iic_Item.ir_RegNo == key_ && !box->ib_Cell(i).iic_Item.ir_IsEmpty()) {
            slot = i;
            break;
        }
    if (slot < 0) return;
    ItemRecord copy = box->ib_Cell(slot).iic_Item;
    // Only the copy loses bit 0 (3 becomes 2). The cell keeps its item here, and the key is marked
    // as pending if the change was sent.
    copy.ir_Attr[0] &= uint8_t(~1u);
    if (house_->smh_SendFurnitureChange(*owner, 16, slot, copy,
                                       "OrvelObjectClass::OrvelPlayer::so_mh_ReArrangeFurniture"))
        so_mh_DiceTaiSai_SetRemovePending(1, key_);
    removeDeferred_ = 0;
}

bool DiceTable::so_mh_DiceTaiSai_BroadGameFold() {
    PacketBuilder<8> out;
    PacketBuild b(out, 43, 10);
    b.u8(0);
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadGameFold", nullptr);
    // The marks are cleared after the message, because ToSeated passes over players who are no
    // longer marked as seated.
    for (int i = 0; i < count_; ++i)
        if (DicePlayer* p = dt_SeatPlayer(i))
            if (HousePlayerState* s = HousePlayerState::Of(*p)) s->dice.seated = 0;
    return true;
}

// --- the round ---

void DiceTable::dt_Routine(uint32_t now) {
    // Expiry is looked at on every pass with 0, and with 1 when a game has just ended.
    dt_ExpiryCheck(now, 0);
    // A settlement whose link was cut: its players are cut by their own
    // round (their locks in doubt); the game ends without a result.
    if (state_ == 2 && DiceSettle_InDoubt(house_->smh_Handle())) {
        dt_EndWithoutResult();
        return;
    }
    // State 2 waits for the settlement and not for a timer, so no branch below handles it.
    if (!timerRunning_ || int32_t(now - timerExpiry_) < 0) return;
    if (state_ == 1) {
        // Roll, tell the players whether they take part, then start the settlement. If it cannot
        // start, the game is ended at once, or the table would be stuck in state 2.
        if (mode_ == 0 && so_mh_DiceTaiSai_CanAutoRoll() == kRolled && so_mh_DiceTaiSai_DiceRoll() == kRolled) {
            so_mh_DiceTaiSai_BroadDiceRoll();
            if (so_mh_DiceTaiSai_Result_DiceRoll() != kRolled) dt_EndWithoutResult();
        }
    } else if (state_ == 3) {
        // Winners are announced while their winnings still belong to this game.
        so_mh_DiceTaiSai_BroadWinner();
        so_mh_DiceTaiSai_ClearRound();
        // Stakes are cleared before anybody is moved out. Out would otherwise take old stakes off
        // sums that ClearRound has already set to 0.
        so_mh_DiceTaiSai_ResetPlayerBets();
        so_mh_DiceTaiSai_MovePendingOut();
        so_mh_DiceTaiSai_DeferredRemove();
        dt_ExpiryCheck(now, 1);
        so_mh_DiceTaiSai_LeavePending();
        PacketBuilder<16> out;
        PacketBuild b(out, 43, 43);
        // The faces are written into the message before PushHistory moves them into the history
        // and zeroes them.
        b.i32(mode_).bytes(faces_, 3);
        ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadEnter", nullptr);
        so_mh_DiceTaiSai_PushHistory();
        state_ = 0;
        timerRunning_ = 0;
        MoveOwnerOut();
        return;
    }
    timerRunning_ = 0;
}

void DiceTable::dt_EndWithoutResult() {
    // Closes the game much as the timed end does, but the history is not shifted, winnings go to 0
    // and the closing message carries zero faces.
    ClearKinds();
    so_mh_DiceTaiSai_ResetPlayerBets();
    for (int i = 0; i < count_; ++i)
        if (DicePlayer* p = dt_SeatPlayer(i))
            if (DiceBetRecord* r = dt_Record(*p)) r->winnings = 0;
    state_ = 0;
    timerRunning_ = 0;
    std::memset(faces_, 0, 3);
    so_mh_DiceTaiSai_MovePendingOut();
    so_mh_DiceTaiSai_DeferredRemove();
    dt_ExpiryCheck(ServerTick::Now(), 1);
    so_mh_DiceTaiSai_LeavePending();
    PacketBuilder<16> out;
    PacketBuild b(out, 43, 43);
    b.i32(mode_).bytes(faces_, 3);
    ToSeated(out, b.pb_Length(), "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_BroadEnter", nullptr);
    MoveOwnerOut();
}

bool so_ply_DiceTaiSai_CanLogout(DicePlayer& p) {
    HousePlayerState* s = HousePlayerState::Of(p);
    // Without a seat, or when his house no longer exists, nothing holds him back. Otherwise the
    // record decides, told whether a roll is waiting for its settlement.
    if (s == nullptr || !s->dice.dbr_SeatedIn(s->miniHouse)) return true;
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) return true;
    return s->dice.dbr_CanLogout(h->smh_Dice().so_mh_DiceTaiSai_GetState() == 2, ServerTick::Now());
}

void DiceTaiSai_BoxLoaded(MiniHouse& house) {
    DiceTable& t = house.smh_Dice();
    ItemBag* box = house.so_mh_GetFurnitureBox(16);
    if (box == nullptr) return;
    for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
        const ItemRecord& item = box->ib_Cell(slot).iic_Item;
        // Only items that are set up count: bit 0 of the first attribute, the same bit IsActive
        // asks for.
        if (item.ir_IsEmpty() || (item.ir_Attr[0] & 1) == 0) continue;
        const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item.ir_ItemID);
        if (row == nullptr || row->minigameKind != 1) continue;
        // One table to a house: once one is active the rest of the box is ignored. If Open fails
        // for an item, the next candidate is tried.
        if (t.so_mh_DiceTaiSai_IsActive()) return;
        t.so_mh_DiceTaiSai_Open(&item, slot);
    }
}

} // namespace house
