/*
 * Runs a three-dice betting table on timers: a first bet can start a countdown, its end rolls the
 * dice, the database settles the coins, and the result stays shown until a second timer ends the
 * game. state_ moves from kWaiting through kBetting, kRolled and kResult and back; go_Routine
 * drives the timed steps and GDTSO_DiceTaiSai_DatabaseAnswer the step from kRolled to kResult.
 * Stakes are only bookkeeping until the roll, when net changes are locked and sent. records_ runs
 * parallel to the gamer list by index, so both must change together, while board_ and tableStake_
 * sum the records' stakes.
 */
#include "house/GambleDiceTaiSai.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomCrt.h"
#include "foundation/ServerTick.h"
#include "house/GambleCoins.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "house/GambleTables.h"
#include "item/ItemDB.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "world/FieldMapBase.h"
#include "world/WorldService.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

using OrvelObjectClass::OrvelPlayer;

namespace {
constexpr uint16_t kEnterOk = 9744, kLeft = 9760, kLeaveReserved = 9767, kBetOk = 9776, kCancelOk = 9792,
                   kRollOk = 9808, kRollFailed = 9810, kTakesPart = 9824, kResultShown = 9840, kDBSuccess = 9856;
// A list is cut after the entry that passes this size, so a packet can exceed it by less than one
// entry: with 10-byte bet entries, 3 + 10 * 750 = 7503 ends one.
constexpr int kPieceLimit = 7500;

int RandomFace15() { return crt::rand(); }
} // namespace

// Matches the flush test in ResultLog: the smallest count whose entries plus the 12 header bytes
// exceed kPieceLimit, hence the division rounded down plus one.
int CGambleDiceTaiSaiObject::LogEntriesPerPacket() { return (kPieceLimit - 12) / kLogEntry + 1; }

// Fails as soon as the host, the member count, the dice row, the tax row or the dice weights can't
// be had; only a missing emotion code is tolerated and becomes 0.
bool CGambleDiceTaiSaiObject::go_Init(Object* host) {
    if (!go_SetHost(host)) return false;
    go_MakeSeatList(13);
    const uint8_t capacity = gamble_tables::JoinMembers(kGameType);
    if (capacity == 0 || !go_InitGamerList(capacity)) return false;
    gamble_tables::DiceGame row;
    if (!gamble_tables::DiceGameRow(&row)) return false;
    payoutLimit_ = row.payoutLimit;
    // Timers are compared with ServerTick values, so milliseconds are turned into units of 100 ms:
    // 15000 becomes 150, and a remainder is dropped.
    bettingTicks_ = uint16_t(row.bettingMs / 100);
    resultTicks_ = uint16_t(row.resultMs / 100);
    minLevel_ = 0;
    gamble_tables::TaxRate tax;
    if (!gamble_tables::TaxRateOf(kGameType, &tax)) return false;
    fee_ = tax.fee;
    for (uint32_t i = 0; i < 6; ++i)
        if (!gamble_tables::EventCode(kGameType, i, &emotions_[i])) emotions_[i] = 0;
    return GDTSO_SetDiceProbability(nullptr, 0);
}

bool CGambleDiceTaiSaiObject::go_InitGamerList(uint8_t capacity) {
    if (!go_MakeGamerList(capacity)) return false;
    // records_ holds one entry per place, not per gamer. Each removal erases one and appends a
    // blank, which keeps the size and keeps the indexes in step with the gamer list.
    records_.assign(capacity, BettingRecord{});
    return true;
}

bool CGambleDiceTaiSaiObject::AtDiceTable(Player& p) const { return gamble_player::sp_IsGambling(p, 1); }

int CGambleDiceTaiSaiObject::IndexOf(Player& p) const {
    int i = -1;
    return go_GetGamerIndex(p, &i) ? i : -1;
}

// The pointer goes into records_, whose entries shift when a gamer leaves, so it must not be kept
// across a leave. Null when the character is not at the table.
CGambleDiceTaiSaiObject::BettingRecord* CGambleDiceTaiSaiObject::GDTSO_GetDiceTaiSaiInfo(uint32_t charNo) {
    int i = 0;
    return go_GetGamerIndexByCharNo(charNo, &i) && size_t(i) < records_.size() ? &records_[size_t(i)] : nullptr;
}

const uint32_t* CGambleDiceTaiSaiObject::GDTSO_GetTotalWinCnt2(int index) const {
    return index >= 0 && index < go_GetGamerCount() && size_t(index) < records_.size()
               ? &records_[size_t(index)].winCount
               : nullptr;
}

// One built packet serves all receivers. Gamers without a player, the excepted one and those no
// longer marked for this table are passed over.
void CGambleDiceTaiSaiObject::SendToGamers(ProtocolPacket& out, int n, const char* name, const Player* except) {
    for (int i = 0; i < go_GetGamerCount(); ++i) {
        Player* g = go_GetGamer(i);
        if (g == nullptr || g == except || !AtDiceTable(*g)) continue;
        LinkHandlers::AppendReply(*g, out, n, name);
    }
}

void CGambleDiceTaiSaiObject::SendTimer(uint8_t on, uint16_t bettingTime, uint32_t left) {
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 129);
    b.u8(on).u16(bettingTime).u32(left);
    SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadSetTimer");
}

uint16_t CGambleDiceTaiSaiObject::go_SendGameInfo(Player& p) {
    PacketBuilder<1024> out;
    PacketBuild b(out, 47, 101);
    b.u16(kEnterOk).bytes(history_, sizeof history_).u32(state_).u32(0).u16(bettingTicks_);
    const uint32_t now = ServerTick::Now();
    // The signed difference keeps the test right when the tick counter wraps; without a running
    // betting countdown the client gets 0.
    const uint32_t left = state_ == kBetting && timerOn_ && int32_t(timerEnd_ - now) > 0 ? timerEnd_ - now : 0;
    b.u32(left).u16(fee_).u32(payoutLimit_).u32(0).u16(0);
    uint8_t n = 0;
    std::vector<uint16_t> others;
    for (int i = 0; i < go_GetGamerCount(); ++i) {
        Player* g = go_GetGamer(i);
        if (g == nullptr || g == &p) continue;
        others.push_back(uint16_t(g->so_OwnHandle()));
        ++n;
    }
    b.u8(n);
    for (uint16_t h : others) b.u16(h);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "CGambleDiceTaiSaiObject::sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ");
    return kEnterOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_SendTaiSaiBettingInfo(Player& p) {
    if (records_.empty()) return 9753;
    if (state_ != kBetting) return 9752;
    const char* name = "CGambleDiceTaiSaiObject::GDTSO_SendTaiSaiBettingInfo";
    PacketBuilder<> out;
    // The value 1 marks the first packet and 2 the last, so a list that fits in one goes out with
    // 3. With no bets to show, an empty packet with 3 is still sent.
    uint8_t flags = 1;
    std::vector<uint8_t> entries;
    uint16_t count = 0;
    auto send = [&](uint8_t f) {
        PacketBuild b(out, 47, 103);
        b.u8(f).u16(count).bytes(entries.data(), int32_t(entries.size()));
        LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
        entries.clear();
        count = 0;
    };
    for (int i = 0; i < go_GetGamerCount(); ++i) {
        Player* g = go_GetGamer(i);
        if (g == nullptr || g == &p || !AtDiceTable(*g)) continue;
        const uint16_t handle = uint16_t(g->so_OwnHandle());
        for (uint32_t k = 0; k < uint32_t(kKinds); ++k) {
            const uint32_t s = records_[size_t(i)].stakes[k];
            if (s == 0) continue;
            const uint8_t* hp = reinterpret_cast<const uint8_t*>(&handle);
            entries.insert(entries.end(), hp, hp + 2);
            const uint8_t* kp = reinterpret_cast<const uint8_t*>(&k);
            entries.insert(entries.end(), kp, kp + 4);
            const uint8_t* sp = reinterpret_cast<const uint8_t*>(&s);
            entries.insert(entries.end(), sp, sp + 4);
            ++count;
            if (3 + 10 * int(count) > kPieceLimit) {
                send(flags);
                flags = 0;
            }
        }
    }
    send(uint8_t(flags | 2));
    return kEnterOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_Enter(Player& p) {
    if (go_GetGamerCount() >= go_GetGamerCapacity()) return 9749;
    if (!gamble_player::sp_IsNotGambling(p)) return 9755;
    // The mark is set before the player joins the list and taken back if that fails. The record at
    // the next free index is blanked so that nothing of an earlier gamer carries over.
    gamble_player::sp_SetGambleKind(p, 1);
    const int at = go_GetGamerCount();
    if (size_t(at) < records_.size()) records_[size_t(at)] = BettingRecord{};
    if (!go_Enter_Player(p)) {
        gamble_player::sp_SetGambleKind(p, 0);
        return 9751;
    }
    g_GambleHouseManager.ghm_SetRankChanged();
    return kEnterOk;
}

void CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadEnter(Player& p) {
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 102);
    b.u16(uint16_t(p.so_OwnHandle()));
    SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadEnter", &p);
}

void CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadOut(Player* p, uint16_t handle, uint8_t leaveReserved) {
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 106);
    b.u8(leaveReserved).u16(handle);
    SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadOut", p);
}

// Takes one gamer's stakes out of the board and table sums. Subtractions stop at 0 because
// unsigned values would wrap to huge stakes. It must run before the record is erased, or the sums
// would keep stakes nobody holds.
void CGambleDiceTaiSaiObject::TakeBackStakes(BettingRecord& r) {
    for (int k = 0; k < kKinds; ++k) {
        const uint32_t s = r.stakes[k];
        if (s == 0) continue;
        board_[k].stake = board_[k].stake >= s ? board_[k].stake - s : 0;
        if (board_[k].bettors > 0) --board_[k].bettors;
        tableStake_ = tableStake_ >= s ? tableStake_ - s : 0;
        r.stakes[k] = 0;
    }
    r.total = 0;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_Out(Player& p) {
    if (!AtDiceTable(p)) return 9763;
    const int i = IndexOf(p);
    if (i < 0) return 9764;
    // Once the dice are rolled his record is needed for the settlement and the result, so he stays
    // listed; go_PlayerUnmarking then notes the reservation that EndOfGame carries out.
    if (state_ == kRolled || state_ == kResult) return kLeaveReserved;
    TakeBackStakes(records_[size_t(i)]);
    go_RemoveGamerAt(i);
    records_.erase(records_.begin() + i);
    records_.push_back(BettingRecord{});
    gamble_player::sp_SetGambleKind(p, 0);
    if (go_GetGamerCount() == 0) timerOn_ = false, timerEnd_ = 0;
    // With no stake left there is nothing to roll for, so the table returns to kWaiting, and the
    // next first bet can start a fresh countdown.
    if (tableStake_ == 0) {
        bool anyBettors = false;
        for (const BoardEntry& e : board_) anyBettors |= e.bettors != 0;
        if (state_ == kBetting && !anyBettors) SendTimer(0, 0, 0);
        state_ = kWaiting;
    }
    g_GambleHouseManager.ghm_SetRankChanged();
    return kLeft;
}

// Mode 0 starts the countdown on the table's first bet, mode 1 ends betting once no bet is left.
// Both read board_, so the bet or cancel has to be booked before the call.
uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadSetTimer(int mode) {
    if (mode > 1 || mode < 0) return 9781;
    if (mode == 0) {
        if (state_ != kWaiting) return kBetOk;
        uint32_t bettors = 0;
        for (const BoardEntry& e : board_) bettors += e.bettors;
        // Bettors are summed over the kinds, so one gamer on two kinds counts as 2. The table's
        // first bet gives 1; later bets find kBetting and return above.
        if (bettors != 1) return 9781;
        timerOn_ = true;
        timerEnd_ = ServerTick::Now() + bettingTicks_;
        SendTimer(1, bettingTicks_, bettingTicks_);
        state_ = kBetting;
        return kBetOk;
    }
    if (state_ != kBetting) return 9781;
    for (const BoardEntry& e : board_)
        if (e.bettors != 0) return kBetOk;
    SendTimer(0, 0, 0);
    state_ = kWaiting;
    return kBetOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_CanBetting(Player& p, uint32_t kind, uint32_t stake) {
    if (!AtDiceTable(p)) return 9780;
    if (state_ != kWaiting && state_ != kBetting) return 9782;
    if (stake == 0) return 9783;
    if (kind >= uint32_t(kKinds)) return 9784;
    const int i = IndexOf(p);
    if (i < 0 || size_t(i) >= records_.size()) return 9785;
    const BettingRecord& r = records_[size_t(i)];
    // The total stake is a 32-bit field: a total past it is refused as
    // more than the coins held.
    const uint64_t total = uint64_t(r.total) + stake;
    // Stakes are not locked as they are placed, so the whole total is held against the coins: with
    // 300 staked, 200 more needs 500 spendable.
    if (total > 0xFFFFFFFFull || gamble_coins::gc_SpendableCoins(p) < total) return 9786;
    // The limit covers all this gamer has on the kind, added in 64 bits so that the sum can't
    // wrap.
    if (!g_GambleTaiSaiDividend.tsd_CheckStakeLimit(kind, payoutLimit_, uint64_t(r.stakes[kind]) + stake))
        return 9787;
    return kBetOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_Betting(Player& p, uint32_t kind, uint32_t stake) {
    const uint16_t code = GDTSO_DiceTaiSai_CanBetting(p, kind, stake);
    if (code != kBetOk) return code;
    BettingRecord& r = records_[size_t(IndexOf(p))];
    // bettors counts gamers per kind, so only the step from 0 raises it: 100 and then 50 on one
    // kind gives a stake of 150 and one bettor.
    if (r.stakes[kind] == 0) ++board_[kind].bettors;
    r.stakes[kind] += stake;
    r.total += stake;
    board_[kind].stake += stake;
    tableStake_ += stake;
    return kBetOk;
}

void CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadBetting(Player& p, uint32_t command, uint32_t kind,
                                                            uint32_t stake) {
    PacketBuilder<32> out;
    PacketBuild b(out, 47, command);
    b.u16(uint16_t(p.so_OwnHandle())).u32(kind).u32(stake);
    SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadBetting", &p);
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_CanBettingCancel(Player& p, uint32_t kind, uint32_t stake) {
    if (!AtDiceTable(p)) return 9796;
    if (state_ != kWaiting && state_ != kBetting) return 9799;
    if (stake == 0) return 9800;
    if (kind >= uint32_t(kKinds)) return 9803;
    const int i = IndexOf(p);
    if (i < 0 || size_t(i) >= records_.size()) return 9801;
    if (records_[size_t(i)].stakes[kind] < stake) return 9802;
    return kCancelOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BettingCancel(Player& p, uint32_t kind, uint32_t stake) {
    const uint16_t code = GDTSO_DiceTaiSai_CanBettingCancel(p, kind, stake);
    if (code != kCancelOk) return code;
    BettingRecord& r = records_[size_t(IndexOf(p))];
    r.stakes[kind] -= stake;
    r.total = r.total >= stake ? r.total - stake : 0;
    board_[kind].stake = board_[kind].stake >= stake ? board_[kind].stake - stake : 0;
    // A partial cancel keeps him counted: 50 back out of 150 leaves the bettor in place, and only
    // taking back the other 100 removes him.
    if (r.stakes[kind] == 0 && board_[kind].bettors > 0) --board_[kind].bettors;
    tableStake_ = tableStake_ >= stake ? tableStake_ - stake : 0;
    return kCancelOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_CanAutoDiceRoll() const {
    if (state_ != kBetting) return 9813;
    if (tableStake_ == 0) return 9814;
    return kRollOk;
}

uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_DiceRoll() {
    if (state_ != kBetting) return 9813;
    if (tableStake_ == 0) return 9814;
    if (diceFixed_) {
        // A fixed roll holds once: dice_ already has the faces from GDTSO_SetDiceFix, and clearing
        // the flag hands the next game back to the weights.
        diceFixed_ = false;
    } else if (!weights_.tsw_Roll(&RandomFace15, dice_)) {
        return kRollFailed;
    }
    // From here bets and cancels are refused and a leave is only reserved, so the stakes stay as
    // rolled until settled.
    state_ = kRolled;
    return kRollOk;
}

// Tells each gamer whether he takes part, using the same mark, coin and lock tests as
// GDTSO_DiceTaiSai_Result_DiceRoll. It has to run before that method, whose locked losses would
// lower the spendable coins and could change the answer.
void CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadDiceRoll() {
    for (int i = 0; i < go_GetGamerCount(); ++i) {
        Player* g = go_GetGamer(i);
        if (g == nullptr) continue;
        uint16_t code = kTakesPart;
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*g);
        if (!AtDiceTable(*g)) code = 9825;
        else if (size_t(i) >= records_.size()) code = 9826;
        else if (gamble_coins::gc_SpendableCoins(*g) < records_[size_t(i)].total) code = 9827;
        else if (locks == nullptr || locks->icl_IsBusy()) code = 9828;
        PacketBuilder<16> out;
        PacketBuild b(out, 47, 119);
        b.u16(code);
        LinkHandlers::AppendReply(*g, out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadDiceRoll");
    }
}

// Works out each gamer's net change, sends them to the database in one packet, and locks each
// change under the index sent with it. A gamer who fails a test is left out and his coins stay as
// they are. A failed send still returns kRollOk, since CancelSettlement has then cleared the
// table.
uint16_t CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_Result_DiceRoll() {
    const char* name = "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_Result_DiceRoll";
    OrvelObjectClass::OrvelObject* host = go_GetHost();
    if (host == nullptr) return kRollFailed;
    uint32_t index = 0;
    TaiSaiWinList wins;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(dice_, &index) || !g_GambleTaiSaiResult.tsrt_GetWinList(index, &wins))
        wins = TaiSaiWinList{};
    struct Settled {
        int gamer;
        gamble_coins::CoinLock lock;
        TaiSaiMoneyResult record;
    };
    std::vector<Settled> settled;
    for (int i = 0; i < go_GetGamerCount() && size_t(i) < records_.size(); ++i) {
        BettingRecord& r = records_[size_t(i)];
        r.settling = false;
        r.winsThisGame = 0;
        Player* g = go_GetGamer(i);
        if (g == nullptr || !AtDiceTable(*g) || r.total == 0) continue;
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*g);
        // Coins can have gone elsewhere since the bet, as stakes are not locked, so they are
        // tested again.
        if (locks == nullptr || locks->icl_IsBusy() || gamble_coins::gc_SpendableCoins(*g) < r.total) continue;
        uint64_t stakes[kKinds];
        for (int k = 0; k < kKinds; ++k) stakes[k] = r.stakes[k];
        const int64_t net = TaiSaiSettle(g_GambleTaiSaiDividend, wins, stakes, fee_);
        Settled s{i, gamble_coins::gc_BeginCoinLock(*g), {}};
        if (!s.lock.ok) continue;
        // The lock index travels in the record so that the answer can be matched to this very
        // lock.
        s.record = TaiSaiMoneyResult{0, s.lock.index, CharNoOf(*g), net};
        settled.push_back(s);
    }
    PacketBuilder<> out;
    PacketBuild b(out, 47, 120);
    b.u16(go_GetHostHandle()).u32(host->so_GetRegistNumber()).bytes(dice_, 3).u16(uint16_t(settled.size()));
    for (const Settled& s : settled) b.bytes(&s.record, sizeof s.record);
    bool sent = false;
    // Sent on the link each lock watches: a cut of any other link would
    // leave the settlement in doubt unnoticed.
    GameDBSession* link = GameDBLinks().sls_GetSession();
    if (LinkHandlers::SetLength(out, b.pb_Length(), name) && link != nullptr) {
        for (Settled& s : settled) gamble_coins::gc_MarkSent(s.lock, link);
        out.pp_SendPacket(link);
        sent = true;
    } else {
        g_Assert.ac_AssertFail((std::string(name) + " : not sent").c_str(), int(settled.size()));
    }
    for (Settled& s : settled) {
        if (sent) {
            gamble_coins::gc_LockCoins(s.lock, s.record.net);
            BettingRecord& r = records_[size_t(s.gamer)];
            r.settling = true;
            r.lockIndex = s.lock.index;
            r.net = s.record.net;
        }
        // Runs for unsent locks too, to give back the room that gc_BeginCoinLock held.
        gamble_coins::gc_EndCoinLock(s.lock, sent);
    }
    timerOn_ = false;
    if (!sent) CancelSettlement();
    return kRollOk;
}

// The roll could not be settled: no coin moved, the stakes go back and the
// table plays on from state 0.
void CGambleDiceTaiSaiObject::CancelSettlement() {
    for (BettingRecord& r : records_) {
        std::memset(r.stakes, 0, sizeof r.stakes);
        r.total = 0;
        r.lastResult = 0;
        r.settling = false;
    }
    for (BoardEntry& e : board_) e = BoardEntry{};
    tableStake_ = 0;
    std::memset(dice_, 0, sizeof dice_);
    timerOn_ = false;
    // Set before DropGoneGamers, which does nothing while the state is kRolled or kResult.
    state_ = kWaiting;
    SendTimer(0, 0, 0);
    DropGoneGamers();
}

void CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_DatabaseAnswer(uint16_t result, uint32_t gameNo,
                                                             const TaiSaiMoneyResult* records, int n) {
    const char* name = "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_MoneyResult_DiceRoll";
    // Only a rolled table waits for an answer; one that comes after CancelSettlement is ignored.
    if (state_ != kRolled) return;
    // Each record applies only to the gamer it names and the lock index
    // this table gave him.
    for (int j = 0; j < n; ++j) {
        TaiSaiMoneyResult rec;
        std::memcpy(&rec, &records[j], sizeof rec);
        int i = 0;
        if (!go_GetGamerIndexByCharNo(rec.charNo, &i) || size_t(i) >= records_.size()) continue;
        BettingRecord& r = records_[size_t(i)];
        if (!r.settling || r.lockIndex != rec.lockIndex) continue;
        // Cleared first, so a record repeated in the answer is passed over and the sweep below
        // frees only what is left.
        r.settling = false;
        Player* g = go_GetGamer(i);
        if (g == nullptr) continue;
        // Both the whole answer and the gamer's own record must succeed; anything else frees the
        // lock with no coins moved.
        if (result == kDBSuccess && rec.result == kDBSuccess && AtDiceTable(*g)) {
            if (!gamble_coins::gc_ApplyCoinLock(*g, r.lockIndex, name))
                g_Assert.ac_AssertFail((std::string(name) + " : " + std::to_string(r.lockIndex)).c_str(), 0);
            r.lastResult = r.net > 0 ? r.net : 0;
        } else {
            gamble_coins::gc_FreeCoinLock(*g, r.lockIndex);
        }
    }
    // Locks not named by the answer go free too: none stays without its request.
    for (int i = 0; i < go_GetGamerCount() && size_t(i) < records_.size(); ++i) {
        BettingRecord& r = records_[size_t(i)];
        if (!r.settling) continue;
        r.settling = false;
        if (Player* g = go_GetGamer(i)) gamble_coins::gc_FreeCoinLock(*g, r.lockIndex);
    }
    g_GambleHouseManager.ghm_SetRankChanged();
    if (result != kDBSuccess) {
        CancelSettlement();
        return;
    }
    // The log needs the stakes and dice_, which EndOfGame clears later and CancelSettlement has
    // already cleared on the failure path above.
    ResultLog(gameNo);
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 123);
    b.u16(kResultShown).bytes(dice_, 3);
    SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadResult_DiceRoll");
    BroadEmotion(records, n);
    state_ = kResult;
    // go_Routine ends the game once this time is up; until then bets are refused and a leave is
    // only reserved.
    timerOn_ = true;
    timerEnd_ = ServerTick::Now() + resultTicks_;
}

// Works the wins out again from dice_ and the stakes, sends one log entry per stake to the
// database and raises the win counts. It must run once per game, as each call adds to winCount.
void CGambleDiceTaiSaiObject::ResultLog(uint32_t gameNo) {
    const char* name = "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_ResultLog_DiceRoll";
    OrvelObjectClass::OrvelObject* host = go_GetHost();
    uint32_t index = 0;
    TaiSaiWinList wins;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(dice_, &index) || !g_GambleTaiSaiResult.tsrt_GetWinList(index, &wins))
        wins = TaiSaiWinList{};
    std::vector<uint8_t> entries;
    int count = 0;
    auto flush = [&]() {
        // Keeps the closing flush from sending an empty packet when the last entry has just filled
        // one.
        if (count == 0) return;
        PacketBuilder<> out;
        PacketBuild b(out, 47, 122);
        b.u16(go_GetHostHandle()).u32(host != nullptr ? host->so_GetRegistNumber() : 0).u32(gameNo);
        b.u16(uint16_t(count)).bytes(entries.data(), int32_t(entries.size()));
        if (LinkHandlers::SetLength(out, b.pb_Length(), name)) GameDBLinks().sls_SendPacket(out);
        entries.clear();
        count = 0;
    };
    for (int i = 0; i < go_GetGamerCount() && size_t(i) < records_.size(); ++i) {
        BettingRecord& r = records_[size_t(i)];
        for (uint32_t k = 0; k < uint32_t(kKinds); ++k) {
            if (r.stakes[k] == 0) continue;
            const TaiSaiWinList::Entry* w = wins.twl_Find(k);
            uint16_t rate = 0;
            uint32_t won = 0;
            if (w != nullptr) {
                rate = g_GambleTaiSaiDividend.tsd_GetRate(k, w->diceCount);
                const uint64_t payout = g_GambleTaiSaiDividend.tsd_GetPayout(k, w->diceCount, r.stakes[k]);
                // The fee is in thousandths of the payout, rounded down: 1999 at a fee of 25 loses
                // 49975 / 1000 = 49 and leaves 1950.
                const uint64_t after = payout - payout * fee_ / 1000;
                won = after > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(after);
                // Wins count per bet kind, not per game: a gamer right on three kinds gains 3.
                ++r.winCount;
                ++r.winsThisGame;
            }
            const uint32_t charNo = gamers_[size_t(i)].charNo;
            uint8_t e[kLogEntry];
            std::memcpy(e, &charNo, 4);
            std::memcpy(e + 4, &k, 4);
            std::memcpy(e + 8, &r.stakes[k], 4);
            std::memcpy(e + 12, &rate, 2);
            e[14] = w != nullptr ? 1 : 0;
            std::memcpy(e + 15, &fee_, 2);
            std::memcpy(e + 17, &won, 4);
            entries.insert(entries.end(), e, e + kLogEntry);
            ++count;
            if (12 + kLogEntry * count > kPieceLimit) flush();
        }
    }
    flush();
    // The game's winning bets count towards the player's dice title.
    for (int i = 0; i < go_GetGamerCount() && size_t(i) < records_.size(); ++i) {
        const uint32_t wins = records_[size_t(i)].winsThisGame;
        Player* g = go_GetGamer(i);
        if (g == nullptr || wins == 0) continue;
        WithTitles(*g, [&](CCharacterTitleZone& t) { t.CountDiceWin(uint16_t(wins > 0xFFFF ? 0xFFFF : wins)); });
    }
    g_GambleHouseManager.ghm_SetRankChanged();
}

// Picks a random emotion code for each settled gamer and shows it to the players on the map, not
// just those at the table. A failed record or a net change of 0 shows nothing.
void CGambleDiceTaiSaiObject::BroadEmotion(const TaiSaiMoneyResult* records, int n) {
    std::vector<uint8_t> entries;
    Player* last = nullptr;
    // The count is sent as one byte, so at most 255 entries of 6 bytes (handle 2, code 4) are
    // gathered.
    for (int j = 0; j < n && entries.size() / 6 < 255; ++j) {
        TaiSaiMoneyResult rec;
        std::memcpy(&rec, &records[j], sizeof rec);
        if (rec.result != kDBSuccess || rec.net == 0) continue;
        Player* g = go_FindGamerByCharNo(rec.charNo);
        if (g == nullptr || !AtDiceTable(*g)) continue;
        // Indexes 0 to 2 are for a gain, 3 to 5 for a loss: a remainder of 2 picks index 2 or 5.
        const uint32_t code = emotions_[(rec.net > 0 ? 0 : 3) + uint32_t(crt::rand()) % 3];
        const uint16_t handle = uint16_t(g->so_OwnHandle());
        const uint8_t* hp = reinterpret_cast<const uint8_t*>(&handle);
        const uint8_t* cp = reinterpret_cast<const uint8_t*>(&code);
        entries.insert(entries.end(), hp, hp + 2);
        entries.insert(entries.end(), cp, cp + 4);
        last = g;
    }
    if (last == nullptr) return;
    PacketBuilder<> out;
    PacketBuild b(out, 47, 124);
    b.u8(uint8_t(entries.size() / 6)).bytes(entries.data(), int32_t(entries.size()));
    if (!LinkHandlers::SetLength(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadEmotion_DiceRoll"))
        return;
    struct Ctx {
        const FieldMapBase* map;
        ProtocolPacket* out;
    } ctx{last->so_GetFieldMap(), &out};
    if (ctx.map == nullptr) return;
    WorldService::Get().som_ForEachPlayer(
        [](Player& p, void* c) {
            auto* x = static_cast<Ctx*>(c);
            if (p.so_GetFieldMap() == x->map) LinkHandlers::AppendReply(p, *x->out, "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadEmotion_DiceRoll");
            return true;
        },
        &ctx);
}

// Closes a shown result: announces large wins, clears the stakes, lets reserved gamers go and
// sends the next-game message. The order matters: lastResult is read before it is cleared, and
// dice_ is sent and put in the history before it is zeroed.
void CGambleDiceTaiSaiObject::EndOfGame() {
    // Large wins.
    {
        std::vector<uint8_t> entries;
        for (int i = 0; i < go_GetGamerCount() && size_t(i) < records_.size(); ++i) {
            Player* g = go_GetGamer(i);
            const int64_t won = records_[size_t(i)].lastResult;
            if (g == nullptr || !AtDiceTable(*g) || won <= 0 || uint64_t(won) < payoutLimit_) continue;
            const uint16_t handle = uint16_t(g->so_OwnHandle());
            const uint32_t coins = won > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(won);
            const uint8_t* hp = reinterpret_cast<const uint8_t*>(&handle);
            const uint8_t* cp = reinterpret_cast<const uint8_t*>(&coins);
            entries.insert(entries.end(), hp, hp + 2);
            entries.insert(entries.end(), cp, cp + 4);
        }
        if (!entries.empty()) {
            PacketBuilder<> out;
            PacketBuild b(out, 47, 127);
            b.u8(uint8_t(entries.size() / 6)).bytes(entries.data(), int32_t(entries.size()));
            SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadLargeAmount");
        }
    }
    tableStake_ = 0;
    for (BoardEntry& e : board_) e = BoardEntry{};
    // kWaiting has to be set before the leaves below: in kResult GDTSO_DiceTaiSai_Out would only
    // answer kLeaveReserved again.
    state_ = kWaiting;
    // Runs from the oldest entry down so that no roll is overwritten before it is copied; entry 0
    // gets dice_ further down.
    for (int h = kHistory - 1; h > 0; --h) std::memcpy(history_[h], history_[h - 1], 3);
    for (BettingRecord& r : records_) {
        std::memset(r.stakes, 0, sizeof r.stakes);
        r.total = 0;
        r.lastResult = 0;
    }
    // Reserved leaves, from the last gamer to the first.
    for (int i = go_GetGamerCount() - 1; i >= 0; --i) {
        if (size_t(i) >= records_.size() || records_[size_t(i)].leaveReserved != 1) continue;
        Player* g = go_GetGamer(i);
        const uint16_t handle = gamers_[size_t(i)].handle;
        if (g == nullptr) {
            // No player is left to unmark or answer, so only the list, the record and the other
            // gamers are brought up to date. The stakes are already cleared, so the board needs no
            // correction.
            go_RemoveGamerAt(i);
            records_.erase(records_.begin() + i);
            records_.push_back(BettingRecord{});
            g_GambleHouseManager.ghm_SetRankChanged();
            GDTSO_DiceTaiSai_BroadOut(nullptr, handle, 0);
            continue;
        }
        if (!AtDiceTable(*g)) continue;
        const uint16_t code = GDTSO_DiceTaiSai_Out(*g);
        PacketBuilder<16> out;
        PacketBuild b(out, 47, 105);
        b.u16(code);
        LinkHandlers::AppendReply(*g, out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_ExcuteLeaveGame");
        if (code == kLeft) GDTSO_DiceTaiSai_BroadOut(g, handle, 0);
    }
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 128);
    b.u32(0).bytes(dice_, 3);
    SendToGamers(out, b.pb_Length(), "CGambleDiceTaiSaiObject::GDTSO_DiceTaiSai_BroadNextGame");
    std::memcpy(history_[0], dice_, 3);
    std::memset(dice_, 0, sizeof dice_);
    DropGoneGamers();
}

// Gamers whose player left the zone are dropped whenever the table is not
// settling a roll.
void CGambleDiceTaiSaiObject::DropGoneGamers() {
    if (state_ == kRolled || state_ == kResult) return;
    // Counts down so that a removal shifts only gamers already looked at.
    for (int i = go_GetGamerCount() - 1; i >= 0; --i) {
        Player* g = go_GetGamer(i);
        // Gone from the zone, or linked off the house's map.
        if (g != nullptr && AtDiceTable(*g) && (g->so_GetFieldMap() == nullptr || gamble_player::sp_IsInGambleHouse(*g)))
            continue;
        const uint16_t handle = gamers_[size_t(i)].handle;
        if (size_t(i) < records_.size()) TakeBackStakes(records_[size_t(i)]);
        go_RemoveGamerAt(i);
        records_.erase(records_.begin() + i);
        records_.push_back(BettingRecord{});
        if (g != nullptr && AtDiceTable(*g)) gamble_player::sp_SetGambleKind(*g, 0);
        g_GambleHouseManager.ghm_SetRankChanged();
        GDTSO_DiceTaiSai_BroadOut(nullptr, handle, 0);
    }
    if (go_GetGamerCount() == 0) timerOn_ = false, timerEnd_ = 0;
    if (tableStake_ == 0 && state_ == kBetting) {
        SendTimer(0, 0, 0);
        state_ = kWaiting;
    }
}

// Moves the table on by time. In kRolled it ignores the timer and waits for the database;
// otherwise an elapsed timer rolls the dice in kBetting or ends the game in kResult.
void CGambleDiceTaiSaiObject::go_Routine() {
    if (state_ == kRolled) {
        // Every settled gamer gone or his lock resolved without an answer
        // (a cut link cuts him): the table plays on.
        bool waiting = false;
        for (int i = 0; i < go_GetGamerCount() && size_t(i) < records_.size(); ++i) {
            const BettingRecord& r = records_[size_t(i)];
            if (!r.settling) continue;
            Player* g = go_GetGamer(i);
            InventoryLocking::InventoryCellLockList* locks = g != nullptr ? ItemDB::LockListOf(*g) : nullptr;
            // A lock still in use means its answer is outstanding, and one such gamer is enough to
            // hold the whole table.
            if (locks != nullptr && locks->icl_IndexInUse(r.lockIndex)) waiting = true;
        }
        if (!waiting) CancelSettlement();
        return;
    }
    if (state_ == kWaiting) DropGoneGamers();
    // The signed difference survives the counter's wrap: with timerEnd_ at 5 and Now() at
    // 0xFFFFFFFE it is -7, so the time is not yet up.
    if (!timerOn_ || int32_t(ServerTick::Now() - timerEnd_) < 0) return;
    if (state_ == kBetting) {
        if (GDTSO_DiceTaiSai_CanAutoDiceRoll() == kRollOk && GDTSO_DiceTaiSai_DiceRoll() == kRollOk) {
            GDTSO_DiceTaiSai_BroadDiceRoll();
            GDTSO_DiceTaiSai_Result_DiceRoll();
        }
    } else if (state_ == kResult) {
        EndOfGame();
    }
    timerOn_ = false;
}

// Sets the faces of the next roll. Refused once rolled, as dice_ then holds the faces that the
// settlement, the log and the history still read. Bad faces change nothing, since all three are
// checked before the copy.
bool CGambleDiceTaiSaiObject::GDTSO_SetDiceFix(const uint8_t faces[3]) {
    if (state_ != kWaiting && state_ != kBetting) return false;
    for (int i = 0; i < 3; ++i)
        if (faces[i] < 1 || faces[i] > 6) return false;
    std::memcpy(dice_, faces, 3);
    diceFixed_ = true;
    return true;
}

// With faces it changes the weight for those faces; with null it ignores weight and loads the rows
// from the dice table, as go_Init does.
bool CGambleDiceTaiSaiObject::GDTSO_SetDiceProbability(const uint8_t* faces, uint16_t weight) {
    if (faces != nullptr) return weights_.tsw_SetWeight(faces, weight);
    uint32_t rows[TaiSaiWeights::kOutcomes];
    const int n = gamble_tables::DiceRates(rows, TaiSaiWeights::kOutcomes);
    return weights_.tsw_Load(rows, n);
}

bool CGambleDiceTaiSaiObject::GDTSO_GetDiceTaiSaiGameLeaveInfo(Player& p, uint8_t* value) {
    const int i = AtDiceTable(p) ? IndexOf(p) : -1;
    if (i < 0 || value == nullptr) return false;
    *value = records_[size_t(i)].leaveReserved;
    return true;
}

bool CGambleDiceTaiSaiObject::GDTSO_SetDiceTaiSaiGameLeaveInfo(Player& p, uint8_t value) {
    const int i = AtDiceTable(p) ? IndexOf(p) : -1;
    if (i < 0) return false;
    // A 0 is accepted but changes nothing, so it does not withdraw a reservation; EndOfGame acts
    // on the value 1 only.
    if (value != 0) records_[size_t(i)].leaveReserved = value;
    return true;
}

// Takes the player off the table or, once the dice are rolled, reserves his leave. The others are
// told either way, with 1 for a reserved leave and 0 for a real one; the remaining codes mean he
// was not found at the table, and nothing is sent.
void CGambleDiceTaiSaiObject::go_PlayerUnmarking(Player& p) {
    const uint16_t handle = uint16_t(p.so_OwnHandle());
    const uint16_t code = GDTSO_DiceTaiSai_Out(p);
    if (code == kLeft) {
        GDTSO_DiceTaiSai_BroadOut(&p, handle, 0);
    } else if (code == kLeaveReserved) {
        GDTSO_SetDiceTaiSaiGameLeaveInfo(p, 1);
        GDTSO_DiceTaiSai_BroadOut(&p, handle, 1);
    }
}
