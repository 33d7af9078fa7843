/*
 * Builds the slot machine's monster and the tables that describe its reels, bets and payouts.
 * WriteSlotTables fills zeroed rows by byte offset and writes one table after another; the group
 * table names sets of symbols by key, and the line and whole-screen rows pay by those keys. The
 * reward row goes to a shared gamble table, so it has a writer of its own.
 */
#include "tools/worldgen/SlotRows.h"

#include <cstring>
#include <vector>

#include "house/HouseTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/GambleRows.h"

namespace worldgen {

using namespace slotsample;

namespace {

// The monster and the reward row both carry this type, so they have to change together.
constexpr uint32_t kType = 26;

// Writes as many bytes as T has, so the argument's type must match the column: a plain 30 would
// write four bytes where uint16_t(30) writes two.
template <class Row, class T>
void SlotPut(Row& row, size_t at, T value) {
    std::memcpy(row.raw + at, &value, sizeof value);
}

template <class Row>
void SlotPutName(Row& row, size_t at, size_t width, const char* name) {
    std::strncpy(reinterpret_cast<char*>(row.raw + at), name, width);
}

} // namespace

void AddSlotMachineMob(DataBoxWorld& w) { w.AddMob({kSlotNPCId, kSlotNPC, kType, 2, "ResNormal", {"Human"}, {"Human"}}); }

void WriteSlotTables(TableOut& out) {
    // Symbols 0..8, the jackpot symbol 8 the rarest.
    std::vector<GBSMCardRate> cards;
    // The counts add up to 38, from eight for symbol 0 down to one for the jackpot symbol.
    const uint16_t counts[9] = {8, 7, 6, 5, 4, 3, 2, 2, 1};
    for (uint32_t s = 0; s < 9; ++s) {
        GBSMCardRate r{};
        SlotPut(r, 0, s);
        SlotPut(r, 4, counts[s]);
        cards.push_back(r);
    }
    Write<GBSMCardRate>(out, cards);
    // The machine beside the start and the gamble house's play the same machine.
    GBSMNPC npc{}, houseNpc{};
    SlotPutName(npc, 0, 32, kSlotNPC);
    SlotPut(npc, 32, kMachine);
    SlotPutName(houseNpc, 0, 32, gamble::kSlotMobName);
    SlotPut(houseNpc, 32, kMachine);
    Write<GBSMNPC>(out, {npc, houseNpc});
    std::vector<GBSMBetCoin> coins;
    const uint16_t betCoins[3] = {kBetCoin, 50, 100};
    for (uint32_t m = 0; m < 3; ++m) {
        GBSMBetCoin c{};
        SlotPut(c, 0, m);
        SlotPut(c, 4, betCoins[m]);
        coins.push_back(c);
    }
    Write<GBSMBetCoin>(out, coins);

    // Key k holds symbol k; key 9 every symbol but the jackpot's.
    std::vector<GBSMGroup> groups;
    auto group = [&](uint8_t key, uint32_t symbol) {
        GBSMGroup g{};
        g.raw[0] = key;
        SlotPut(g, 1, symbol);
        groups.push_back(g);
    };
    for (uint32_t s = 0; s < 9; ++s) group(uint8_t(s), s);
    // Key 9 gets eight rows, one for each of the symbols 0 to 7, which makes 17 group rows in all.
    for (uint32_t s = 0; s < 8; ++s) group(9, s);
    Write<GBSMGroup>(out, groups);
    std::vector<GBSMLine> lines;
    const uint16_t lineRates[9] = {2, 3, 4, 5, 6, 8, 10, 15, 50};
    // The test comes before the decrement, so the body sees 8 down to 0. A test of k >= 0 would
    // never end, as k is unsigned. The best-paying key, 8 with rate 50, is written first.
    for (uint8_t k = 9; k-- > 0;) {
        GBSMLine l{};
        l.raw[0] = k;
        l.raw[1] = 1;
        SlotPut(l, 2, lineRates[k]);
        lines.push_back(l);
    }
    Write<GBSMLine>(out, lines);
    GBSMAll jackpot{}, same{};
    jackpot.raw[0] = 8, jackpot.raw[1] = 1, jackpot.raw[4] = 1;
    SlotPut(jackpot, 2, kJackpotRate);
    // Key 9 pays 30 for a screen without the jackpot symbol, against 100 for a screen full of it.
    same.raw[0] = 9, same.raw[1] = 1;
    SlotPut(same, 2, uint16_t(30));
    Write<GBSMAll>(out, {jackpot, same});
    GBSMCenter centre{};
    centre.raw[0] = 8;
    SlotPut(centre, 1, uint16_t(1));
    Write<GBSMCenter>(out, {centre});
    GBSMJPRate low{}, sure{};
    // The two ranges meet without a gap: 0 to 999 has rate 100, and 1000 up to the largest 32-bit
    // value has 1000000, the rate at which the jackpot is sure.
    SlotPut(low, 0, 0u), SlotPut(low, 4, kSureJackpotQuotient - 1), SlotPut(low, 8, 100u);
    SlotPut(sure, 0, kSureJackpotQuotient), SlotPut(sure, 4, 0xFFFFFFFFu), SlotPut(sure, 8, 1000000u);
    Write<GBSMJPRate>(out, {low, sure});
}

void WriteSlotRewardRows(TableOut& out) {
    GBReward reward{};
    SlotPut(reward, 0, kType);
    SlotPut(reward, 4, 0u);
    SlotPutName(reward, 8, 32, kJackpotItem);
    Write<GBReward>(out, {reward});
}

} // namespace worldgen
