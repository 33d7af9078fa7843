#pragma once
// The sample world's gamble house: the map "GBHouse" (map kind 7) behind a
// gate in the town, its exchange NPC, a tai-sai table (monster type 23) and
// a slot-machine NPC (type 26), and the rows of the gamble tables: a coin
// costs 10, selling keeps a fee of 5 percent, the exchange day starts at
// 06:00:00, every level may buy 1000 coins a day.
#include <cstdint>
#include <string>
#include <vector>

#include "house/HouseTableRows.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

struct MapInfo;

namespace worldgen::gamble {

constexpr const char* kMap = "GBHouse";
constexpr uint16_t kMapID = 34;
constexpr uint32_t kMapSide = 4000, kStartX = 2000, kStartY = 2000;
constexpr uint16_t kDiceMob = 46, kSlotMob = 47;
constexpr const char* kDiceMobName = "GBDiceTable";
constexpr const char* kSlotMobName = "GBSlotMachine";
constexpr int32_t kDiceX = 2200, kDiceY = 2000, kSlotX = 1800, kSlotY = 2400;
constexpr int32_t kExchangeX = 2000, kExchangeY = 1800;
constexpr int32_t kGateX = 2400, kGateY = 1000;  // in the town
constexpr uint32_t kCoinPrice = 10, kSellFee = 50, kDailyCoins = 1000;
constexpr uint32_t kPayoutLimit = 100000;
constexpr uint16_t kBettingMs = 3000, kResultMs = 2000;
constexpr uint8_t kDiceGamers = 10, kSlotGamers = 2;

const std::vector<SampleMap>& Maps();
// An open floor within its border.
bool IsGambleMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
void SetMapRow(const SampleMap& m, MapInfo& row);
// The NPC rows and the gate's link row.
void AppendNPCs(std::vector<std::vector<std::string>>& npcs, std::vector<std::vector<std::string>>& links,
                const std::string& townMap);
void WriteGambleTables(TableOut& out);

template <class World>
void AddGambleMobs(World& w) {
    w.AddMob({kDiceMob, kDiceMobName, 23, 2, "ResNormal", {"Human"}, {"Human"}});
    w.AddMob({kSlotMob, kSlotMobName, 26, 2, "ResNormal", {"Human"}, {"Human"}});
}

} // namespace worldgen::gamble
