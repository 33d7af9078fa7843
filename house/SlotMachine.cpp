/*
 * Draws a 3 x 3 screen, works out what it pays, and keeps the jackpot pool and ranking of each
 * machine. Three globals share the work, and their tables must be loaded before the first spin.
 * The screen manager asks the jackpot object for the chance of a jackpot screen and otherwise
 * fills the cells from nine shuffled strips; sm_Evaluate then turns bet and cells into a payout
 * through the analyser's rules. Strips, position and reel order belong to no single machine, so a
 * spin from the strips moves them for the next player anywhere.
 */
#include "house/SlotMachine.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"
#include "house/SlotTables.h"
#include "server/StartupLoad.h"

namespace SlotMachine {

SlotMachineScreenManager g_SlotMachineScreenManager;
SlotMachineAnalyse g_SlotMachineAnalyse;
SlotMachineJackPotRanking g_SlotMachineJackPotRanking;

// Rows stand in the order of enum Line, which indexes them. The last one starts at row 0, column 2
// and steps down and left, giving cells 2, 4 and 6. Each mask is a bit of its own, so one result
// can name several winning lines.
const LineShape kLineShapes[kLines] = {
    {0, 0, 0, 1, 0x01}, {1, 0, 0, 1, 0x02}, {2, 0, 0, 1, 0x04}, {0, 0, 1, 0, 0x08},
    {0, 1, 1, 0, 0x10}, {0, 2, 1, 0, 0x20}, {0, 0, 1, 1, 0x40}, {0, 2, 1, -1, 0x80},
};

// Each line bets 0 to 7 units, so the sum lies between 0 and 56.
uint32_t Units(const uint8_t bet[4]) {
    uint32_t units = 0;
    for (int l = 0; l < kLines; ++l) units += LineBet(bet, l);
    return units;
}

bool FullBet(const uint8_t bet[4]) {
    for (int l = 0; l < kLines; ++l)
        if (LineBet(bet, l) == 0) return false;
    return true;
}

// --- strips ---

void SlotMachineScreenManager::smsm_Load() {
    FUNCTION_TRACE("SlotMachine::SlotMachineScreenManager::smsm_Load");
    BinaryDataBox<GBSMCardRate> cardRate;
    BinaryDataBox<GBSMNPC> npc;
    BinaryDataBox<GBSMBetCoin> betCoin;
    startup::ReadTableOrStop(cardRate, "GBSMCardRate.orv");
    startup::ReadTableOrStop(npc, "GBSMNPC.orv");
    startup::ReadTableOrStop(betCoin, "GBSMBetCoin.orv");
    std::vector<CardRate> rates;
    for (uint32_t i = 0; i < cardRate.dr_GetRecordCount(); ++i) {
        const uint8_t* r = cardRate.bdb_GetRow(i)->raw;
        rates.push_back({DataBoxField::U32(r, 0), DataBoxField::U16(r, 4)});
    }
    std::vector<NPCMachine> npcs;
    for (uint32_t i = 0; i < npc.dr_GetRecordCount(); ++i) {
        NPCMachine m{};
        const uint8_t* r = npc.bdb_GetRow(i)->raw;
        std::memcpy(m.name, r, 32);
        m.machine = DataBoxField::U32(r, 32);
        npcs.push_back(m);
    }
    std::vector<BetCoin> coins;
    for (uint32_t i = 0; i < betCoin.dr_GetRecordCount(); ++i) {
        const uint8_t* r = betCoin.bdb_GetRow(i)->raw;
        coins.push_back({DataBoxField::U32(r, 0), DataBoxField::U16(r, 4)});
    }
    // No strips would make every spin read past their end.
    if (!smsm_Build(rates, npcs, coins)) {
        if (strips_[0].empty())
            startup::Stop("SlotMachine::SlotMachineScreenManager::smsm_Load : GBSMCardRate.orv read fail", 0,
                          "GBSMCardRate.orv");
        startup::Stop("SlotMachine::SlotMachineScreenManager::smsm_Load : GBSMBetCoin.orv read fail", 0,
                      "GBSMBetCoin.orv");
    }
}

bool SlotMachineScreenManager::smsm_Build(const std::vector<CardRate>& rates, const std::vector<NPCMachine>& npcs,
                                          const std::vector<BetCoin>& coins) {
    for (auto& s : strips_) s.clear();
    // Every strip gets the same symbols in the same numbers, so all nine have one length and
    // strips_[0] can speak for the rest. Counts of 30 and 20 give nine strips of 50; only the
    // shuffle makes them differ.
    for (const CardRate& r : rates)
        for (auto& s : strips_) s.insert(s.end(), r.count, uint8_t(r.symbol));
    smsm_ShuffleStrips();
    position_ = 0;
    npcs_ = npcs;
    betCoins_ = coins;
    for (int i = 0; i < kCells; ++i) reelOrder_[i] = uint8_t(i);
    return !strips_[0].empty() && !betCoins_.empty();
}

uint32_t SlotMachineScreenManager::smsm_NPCData(const char* indexName) const {
    // strncpy fills the rest of the key with zeros and all 32 bytes are compared, so a row matches
    // only if its name is zero-filled too. The fallback 3 is one past the last jackpot machine,
    // and the pool methods treat it as out of range.
    char key[32] = {};
    std::strncpy(key, indexName, sizeof key);
    for (const NPCMachine& m : npcs_)
        if (std::memcmp(m.name, key, sizeof key) == 0) return m.machine;
    return 3;
}

uint16_t SlotMachineScreenManager::smsm_BettingAtOnce(uint32_t machine) const {
    for (const BetCoin& c : betCoins_)
        if (c.machine == machine) return c.coin;
    return 0;
}

void SlotMachineScreenManager::smsm_ShuffleStrips() {
    for (auto& strip : strips_) {
        const size_t n = strip.size();
        for (size_t i = 0; i < n; ++i) {
            const int r = crt::rand();
            // Scales the draw to the strip: with n = 100, a draw of 16384 gives 50. A draw of
            // 32767 gives exactly n, one past the end, and the test below skips that swap.
            const size_t k = size_t(double(r) * double(n) / 32767.0);
            if (k < n) std::swap(strip[k], strip[i]);
        }
    }
}

void SlotMachineScreenManager::smsm_Action(uint8_t out[11], uint32_t machine, uint16_t betCoin, const uint8_t bet[4],
                                           const std::string& code) {
    uint8_t* cells = out + 2;
    // A nine-character code sets the screen itself, with no jackpot draw and no move of the
    // strips. Its first three characters are the bottom row: 012345678 puts 0, 1, 2 into cells 6,
    // 7, 8 and 6, 7, 8 into cells 0, 1, 2. A code of another length is ignored.
    if (code.size() == kCells) {
        static constexpr int kCodeCells[kCells] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
        for (int i = 0; i < kCells; ++i) {
            const char c = code[size_t(i)];
            cells[kCodeCells[i]] = c >= '0' && c <= '8' ? uint8_t(c - '0') : 0;
        }
        return;
    }
    const uint32_t rate = g_SlotMachineJackPotRanking.smjpr_JackPotRateCalc(machine, betCoin);
    // FullBet comes first, so a partial bet uses up no random number here. The rate rests on the
    // pool without this spin's bet, which SMS_WheelStop adds only after this call.
    if (FullBet(bet) && g_RandomTable.rt_Million() < rate) {
        std::memset(cells, kJackpotSymbol, kCells);
        return;
    }
    // Swapping two entries keeps reelOrder_ a permutation of 0..8, so the loop below writes each
    // cell exactly once.
    const uint16_t a = g_RandomTable.rt_TableRandom(kCells), b = g_RandomTable.rt_TableRandom(kCells);
    std::swap(reelOrder_[a], reelOrder_[b]);
    const size_t length = strips_[0].size();
    // Moves first and reads after, so the first spin after a build reads index 1. With a length of
    // 50, the spin after index 49 goes back to 0 and shuffles.
    if (++position_ >= length) {
        position_ = 0;
        smsm_ShuffleStrips();
    }
    for (int r = 0; r < kCells; ++r) {
        const uint8_t s = position_ < strips_[r].size() ? strips_[r][position_] : 0;
        cells[reelOrder_[r]] = s > 8 ? 0 : s;
    }
}

// --- rules ---

void SlotMachineAnalyse::sma_Load() {
    FUNCTION_TRACE("SlotMachine::SlotMachineAnalyse::sma_Load");
    BinaryDataBox<GBSMGroup> group;
    BinaryDataBox<GBSMLine> line;
    BinaryDataBox<GBSMAll> all;
    BinaryDataBox<GBSMCenter> center;
    startup::ReadTableOrStop(group, "GBSMGroup.orv");
    startup::ReadTableOrStop(line, "GBSMLine.orv");
    startup::ReadTableOrStop(all, "GBSMAll.orv");
    startup::ReadTableOrStop(center, "GBSMCenter.orv");
    std::vector<Group> groups;
    for (uint32_t i = 0; i < group.dr_GetRecordCount(); ++i) {
        const uint8_t* r = group.bdb_GetRow(i)->raw;
        groups.push_back({r[0], DataBoxField::U32(r, 1)});
    }
    std::vector<LineCombination> lines;
    for (uint32_t i = 0; i < line.dr_GetRecordCount(); ++i) {
        const uint8_t* r = line.bdb_GetRow(i)->raw;
        lines.push_back({r[0], r[1], DataBoxField::U16(r, 2)});
    }
    std::vector<AllCombination> alls;
    for (uint32_t i = 0; i < all.dr_GetRecordCount(); ++i) {
        const uint8_t* r = all.bdb_GetRow(i)->raw;
        alls.push_back({r[0], r[1], DataBoxField::U16(r, 2), r[4]});
    }
    std::vector<CenterCombination> centers;
    for (uint32_t i = 0; i < center.dr_GetRecordCount(); ++i) {
        const uint8_t* r = center.bdb_GetRow(i)->raw;
        centers.push_back({r[0], DataBoxField::U16(r, 1)});
    }
    sma_Build(groups, std::move(lines), std::move(alls), std::move(centers));
}

void SlotMachineAnalyse::sma_Build(const std::vector<Group>& groups, std::vector<LineCombination> lines,
                                   std::vector<AllCombination> all, std::vector<CenterCombination> center) {
    for (auto& g : groups_) g.clear();
    // A symbol past the nine has no group: no cell ever shows it.
    for (const Group& g : groups)
        if (g.symbol < uint32_t(kCells)) groups_[g.symbol].insert(g.key);
    // Row order is kept, because the match methods return the first row that fits: of two fitting
    // rows the upper one pays.
    lines_ = std::move(lines);
    all_ = std::move(all);
    center_ = std::move(center);
}

bool SlotMachineAnalyse::Belongs(uint8_t symbol, uint8_t key) const {
    return symbol < kCells && groups_[symbol].count(key) != 0;
}

// A combination fits when every symbol belongs to its group and the number of different symbols is
// exactly c.distinct. With distinct = 2, the cells 2, 2, 5 fit if both symbols are in the group;
// 2, 2, 2 do not.
template <class C>
bool SlotMachineAnalyse::Matches(const C& c, const uint8_t* symbols, int n) const {
    bool seen[256] = {};
    int distinct = 0;
    for (int i = 0; i < n; ++i) {
        if (!Belongs(symbols[i], c.key)) return false;
        if (!seen[symbols[i]]) {
            seen[symbols[i]] = true;
            ++distinct;
        }
    }
    return distinct == c.distinct;
}

const LineCombination* SlotMachineAnalyse::sma_1LineMatch(const uint8_t cells[kCells], int startRow,
                                                          int startColumn, int rowStep, int columnStep) const {
    uint8_t three[3];
    for (int i = 0; i < 3; ++i) {
        const int row = startRow + i * rowStep, column = startColumn + i * columnStep;
        // Without this test, column 3 would silently read the first cell of the next row.
        if (row < 0 || row > 2 || column < 0 || column > 2) return nullptr;
        three[i] = cells[row * 3 + column];
    }
    for (const LineCombination& c : lines_)
        if (Matches(c, three, 3)) return &c;
    return nullptr;
}

const AllCombination* SlotMachineAnalyse::sma_AllMatch(const uint8_t cells[kCells]) const {
    for (const AllCombination& c : all_)
        if (Matches(c, cells, kCells)) return &c;
    return nullptr;
}

const CenterCombination* SlotMachineAnalyse::sma_CenterMatch(const uint8_t cells[kCells]) const {
    for (const CenterCombination& c : center_)
        if (Belongs(cells[4], c.key)) return &c;
    return nullptr;
}

uint16_t SlotMachineAnalyse::sms_LineRate(const uint8_t cells[kCells], int line) const {
    const LineShape& s = kLineShapes[line];
    const LineCombination* c = sma_1LineMatch(cells, s.startRow, s.startColumn, s.rowStep, s.columnStep);
    return c == nullptr ? 0 : c->rate;
}

SpinResult sm_Evaluate(const SlotMachineAnalyse& rules, const uint8_t bet[4], uint16_t betCoin,
                       const uint8_t cells[kCells]) {
    SpinResult r;
    r.totalBet = uint64_t(betCoin) * Units(bet);
    // A full-screen combination needs all eight lines bet and takes the place of the line wins, so
    // the mask stays 0. Coin 100 and one unit on each line make a total bet of 800; a rate of 50
    // pays 40000.
    const AllCombination* all = FullBet(bet) ? rules.sma_AllMatch(cells) : nullptr;
    if (all != nullptr) {
        r.payout = uint64_t(all->rate) * r.totalBet;
        r.flags |= 1;
        if (all->jackpot != 0) r.flags |= 4;
        r.won = true;
    } else {
        static constexpr int kOrder[kLines] = {kBottomRow, kMiddleRow, kTopRow, kLeftColumn,
                                               kMiddleColumn, kRightColumn, kFalling, kRising};
        for (int line : kOrder) {
            const uint32_t b = LineBet(bet, line);
            if (b == 0) continue;
            const uint16_t rate = rules.sms_LineRate(cells, line);
            if (rate == 0) continue;
            // A line pays on its own bet: coin 100, 3 units and rate 5 add 1500. Wins add up, so
            // the order of kOrder changes neither sum nor mask.
            r.payout += uint64_t(betCoin) * b * rate;
            r.mask |= kLineShapes[line].mask;
            r.won = true;
        }
    }
    // These are the four lines through cell 4. The centre pays on top of either result above, and
    // on the total bet rather than on these lines' share of it.
    const bool centreBet = LineBet(bet, kMiddleRow) != 0 || LineBet(bet, kMiddleColumn) != 0 ||
                           LineBet(bet, kFalling) != 0 || LineBet(bet, kRising) != 0;
    if (centreBet) {
        if (const CenterCombination* c = rules.sma_CenterMatch(cells)) {
            r.payout += uint64_t(c->rate) * r.totalBet;
            r.flags |= 2;
            r.won = true;
        }
    }
    return r;
}

// --- jackpot ---

void SlotMachineJackPotRanking::smjpr_Load() {
    FUNCTION_TRACE("SlotMachine::SlotMachineJackPotRanking::smjpr_Load");
    const SlotGambleRows& rows = SlotTables_Load();
    if (!rows.hasTax)
        startup::Stop("SlotMachine::SlotMachineJackPotRanking::smjpr_Load : TaxInfo Load fail", 0,
                      "SlotMachine::SlotMachineJackPotRanking::smjpr_Load");
    BinaryDataBox<GBSMJPRate> rates;
    startup::ReadTableOrStop(rates, "GBSMJPRate.orv");
    std::vector<JackPotRate> list;
    for (uint32_t i = 0; i < rates.dr_GetRecordCount(); ++i) {
        const uint8_t* r = rates.bdb_GetRow(i)->raw;
        list.push_back({DataBoxField::U32(r, 0), DataBoxField::U32(r, 4), DataBoxField::U32(r, 8)});
    }
    smjpr_SetTables(true, rows.tax, std::move(list));
}

void SlotMachineJackPotRanking::smjpr_SetTables(bool hasTax, const TaxInfo& tax, std::vector<JackPotRate> rates) {
    hasTax_ = hasTax;
    tax_ = tax;
    rates_ = std::move(rates);
}

void SlotMachineJackPotRanking::smjpr_Reset() {
    requested_ = false;
    machines_.clear();
}

void SlotMachineJackPotRanking::smjpr_MakeMachines() {
    requested_ = true;
    // The slots must exist before an answer arrives, as smjpr_RankingSet drops one for a machine
    // it cannot find.
    machines_.assign(kMachineCount, Machine{});
}

void SlotMachineJackPotRanking::smjpr_RankingReq() {
    FUNCTION_TRACE("SlotMachine::SlotMachineJackPotRanking::smjpr_RankingReq");
    // A second run would wipe the pools and rankings gathered since the first.
    if (requested_) return;
    SlotTables_SendRankingRequest();
    smjpr_MakeMachines();
}

void SlotMachineJackPotRanking::smjpr_RankingSet(const uint8_t* body, int n) {
    FUNCTION_TRACE("SlotMachine::SlotMachineJackPotRanking::smjpr_RankingSet");
    constexpr int kHead = 1 + 2 + 4 + 1;
    if (n < kHead) return;
    const uint8_t machine = body[0];
    const uint16_t result = DataBoxField::U16(body, 1);
    // A peer's bad answer is logged and dropped: it never stops the zone.
    if (result != 10560)
        return g_Assert.ac_AssertFail("SlotMachine::SlotMachineJackPotRanking::smjpr_RankingSet : Error occur", result);
    if (machine >= machines_.size())
        return g_Assert.ac_AssertFail("SlotMachine::SlotMachineJackPotRanking::smjpr_RankingSet : Invalid Machine",
                                      machine);
    Machine& m = machines_[machine];
    m.pool = DataBoxField::U32(body, 3);
    // Only the entries the packet holds.
    const int count = std::min<int>(body[7], (n - kHead) / int(sizeof(RankEntry)));
    // A count of 5 in a body of 56 bytes gives (56 - 8) / 24 = 2 entries. They are appended as
    // sent; sorting and the cut to 50 wait for smjpr_JackPotRankingSet.
    for (int i = 0; i < count; ++i) {
        RankEntry e;
        std::memcpy(&e, body + kHead + i * int(sizeof(RankEntry)), sizeof e);
        m.ranking.push_back(e);
    }
}

void SlotMachineJackPotRanking::smjpr_JackpotAccumulate(uint32_t machine, uint64_t bet) {
    if (machine >= machines_.size()) return;
    // The database keeps the pool in 32 bits: it stops at their top.
    constexpr uint64_t kTop = std::numeric_limits<uint32_t>::max();
    uint64_t& pool = machines_[machine].pool;
    // Compares the bet with the room left, so the sum cannot overflow. A pool of 4294967290 has
    // room for 5, and a bet of 10 sets it to 4294967295.
    pool = bet >= kTop - std::min(pool, kTop) ? kTop : pool + bet;
}

uint64_t SlotMachineJackPotRanking::smjpr_JackpotAccumulate(uint32_t machine) const {
    return machine < machines_.size() ? machines_[machine].pool : 0;
}

uint32_t SlotMachineJackPotRanking::smjpr_JackPotRateCalc(uint32_t machine, uint16_t betCoin) const {
    if (machine >= machines_.size() || betCoin == 0) return 0;
    // The pool is measured in bet coins: 500000 at a coin of 100 gives 5000, and the first range
    // holding 5000, ends included, sets the rate. A value in no range takes the greatest rate in
    // the table; an empty table gives 0.
    const uint64_t q = machines_[machine].pool / betCoin;
    uint32_t greatest = 0;
    for (const JackPotRate& r : rates_) {
        greatest = std::max(greatest, r.rate);
        if (r.lower <= q && q <= r.upper) return r.rate;
    }
    return greatest;
}

uint64_t SlotMachineJackPotRanking::Price(uint32_t machine) const {
    if (machine >= machines_.size()) return 0;
    // A share of 900 on a pool of 1000000 gives 900000. Multiplying first keeps the precision, and
    // 64 bits hold a 16-bit share times a 32-bit pool.
    return uint64_t(tax_.share) * machines_[machine].pool / 1000;
}

uint64_t SlotMachineJackPotRanking::smjpr_GetJackpotPrice(uint32_t machine) {
    if (machine >= machines_.size()) return 0;
    // The price must be taken before the pool is emptied, since it is computed from it.
    const uint64_t price = Price(machine);
    machines_[machine].pool = 0;
    return price;
}

void SlotMachineJackPotRanking::smjpr_JackPotRankingSet(uint32_t machine, const char* name, uint32_t amount) {
    if (machine >= machines_.size()) return;
    RankEntry e{};
    std::strncpy(e.name, name, sizeof e.name);
    e.amount = amount;
    auto& ranking = machines_[machine].ranking;
    ranking.push_back(e);
    // The stable sort keeps an older entry ahead of a new one with the same amount, so a newcomer
    // that only ties with the fiftieth falls off.
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const RankEntry& a, const RankEntry& b) { return a.amount > b.amount; });
    // Only the best are ever sent.
    if (ranking.size() > size_t(kMaxRanking)) ranking.resize(kMaxRanking);
}

const std::vector<RankEntry>& SlotMachineJackPotRanking::smjpr_Ranking(uint32_t machine) const {
    static const std::vector<RankEntry> kNone;
    return machine < machines_.size() ? machines_[machine].ranking : kNone;
}

int SlotMachineJackPotRanking::smjpr_PacketMake(uint8_t* out, int capacity, uint32_t machine) const {
    const auto& ranking = smjpr_Ranking(machine);
    int count = std::min<int>(int(ranking.size()), kMaxRanking);
    // Whole entries only: a capacity of 100 gives (100 - 1) / 24 = 4. The count byte is written in
    // any case, so capacity must be at least 1.
    count = std::max(0, std::min(count, (capacity - 1) / int(sizeof(RankEntry))));
    out[0] = uint8_t(count);
    if (count > 0) std::memcpy(out + 1, ranking.data(), size_t(count) * sizeof(RankEntry));
    return 1 + count * int(sizeof(RankEntry));
}

int SlotMachineJackPotRanking::smjpr_PacketMake_JackPotPrice(uint8_t* out, int capacity) const {
    // The body has one fixed size, 1 + 6 x 3 = 19 bytes. On 0 the caller, go_Routine, sends
    // nothing.
    if (!hasTax_ || capacity < 1 + 6 * kMachineCount) return 0;
    out[0] = kMachineCount;
    for (int m = 0; m < kMachineCount; ++m) {
        const uint16_t coin = g_SlotMachineScreenManager.smsm_BettingAtOnce(uint32_t(m));
        const uint64_t price = Price(uint32_t(m));
        const uint32_t wire = uint32_t(std::min<uint64_t>(price, std::numeric_limits<uint32_t>::max()));
        std::memcpy(out + 1 + 6 * m, &coin, 2);
        std::memcpy(out + 3 + 6 * m, &wire, 4);
    }
    return 1 + 6 * kMachineCount;
}

} // namespace SlotMachine
