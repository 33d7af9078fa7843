#pragma once
// The sample world's slot machines: a machine NPC (monster type 26) on the
// start map, its reels, match rules, bet coins and jackpot rates, and the
// type-26 rows of the shared gamble tables (tax and jackpot share, idle time,
// emotions, the jackpot's reward item).
#include <cstdint>

namespace worldgen {

struct DataBoxWorld;
struct TableOut;

namespace slotsample {
constexpr uint16_t kSlotNPCId = 271;
constexpr const char* kSlotNPC = "SlotMachineNPC";
constexpr int32_t kSlotX = 2000, kSlotY = 1300;  // a step from the start point
constexpr uint32_t kMachine = 0;
constexpr uint16_t kBetCoin = 10;
constexpr uint16_t kFee = 50, kShare = 300;  // tenths of a percent
constexpr uint32_t kIdleSeconds = 300;
constexpr const char* kJackpotItem = "PlainToken";
// From this pool per bet coin on, every spin with all eight lines bet
// shows the jackpot screen.
constexpr uint32_t kSureJackpotQuotient = 1000;
constexpr uint16_t kJackpotRate = 100;  // the all-8 screen's rate
} // namespace slotsample

void AddSlotMachineMob(DataBoxWorld& w);
// The slot-machine tables.
void WriteSlotTables(TableOut& out);
// GBReward: the slot machines' jackpot item (the other gamble tables' rows
// of type 26 are the gamble house's).
void WriteSlotRewardRows(TableOut& out);

} // namespace worldgen
