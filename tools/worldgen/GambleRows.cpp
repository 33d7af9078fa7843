/*
 * Supplies the gamble house's rows for the sample world: its map and map kind, the NPCs with the
 * gate that leads there, and the gamble tables. Table rows start zeroed, get their columns at byte
 * offsets, mostly through Set and TypeRow, and then go to Write. Game types 23 and 26, the types
 * of the dice table and slot machine mobs, key the rows of several tables and must stay the same
 * across them.
 */
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/SlotRows.h"

#include <cstring>

#include "foundation/DataBoxRows.h"
#include "tools/worldgen/NPCFiles.h"
#include "world/MapInfoFields.h"

namespace worldgen::gamble {

namespace {

template <class Row, class T>
void Set(Row& row, size_t at, T v) {
    // The type of v decides how many bytes are written, hence the casts at the calls; memcpy also
    // allows odd offsets such as 1.
    std::memcpy(row.raw + at, &v, sizeof v);
}

template <class Row>
Row TypeRow(uint32_t gameType) {
    Row r{};
    Set(r, 0, gameType);
    return r;
}

} // namespace

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, kMapSide, kMapSide, 1000, kStartX, kStartY, "-", "-"}};
    return maps;
}

bool IsGambleMap(const char* name) { return std::strcmp(name, kMap) == 0; }

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    // Kind 7 goes in here and into MapInfo by SetMapRow; change both together.
    if (std::strcmp(m.name, kMap) == 0) f.mapKind = 7;
}

void SetMapRow(const SampleMap& m, MapInfo& row) {
    if (std::strcmp(m.name, kMap) == 0) reinterpret_cast<uint8_t*>(&row)[MapInfoWorldField::kMapKind] = 7;
}

void AppendNPCs(std::vector<std::vector<std::string>>& npcs, std::vector<std::vector<std::string>>& links,
                const std::string& townMap) {
    auto xy = [](int32_t v) { return std::to_string(v); };
    // The last column names the link row pushed below, so both must spell ToGBHouse alike.
    npcs.push_back({npcsample::kGatekeeper, townMap, "-", xy(kGateX), xy(kGateY), "0", "0", "Gate", "ToGBHouse"});
    npcs.push_back({npcsample::kShopkeeper, kMap, "-", xy(kExchangeX), xy(kExchangeY), "0", "1", "StoreManager", "-"});
    npcs.push_back({kDiceMobName, kMap, "-", xy(kDiceX), xy(kDiceY), "0", "0", "Guard", "-"});
    npcs.push_back({kSlotMobName, kMap, "-", xy(kSlotX), xy(kSlotY), "0", "0", "Guard", "-"});
    links.push_back({"ToGBHouse", kMap, kMap, xy(kStartX), xy(kStartY), "0", "0"});
}

void WriteGambleTables(TableOut& out) {
    GBHouse house{};
    Set(house, 0, kCoinPrice);
    // Per mille: 50 is the 5 percent fee.
    Set(house, 4, kSellFee);
    // Hour 6; the bytes after it stay zero, which gives 06:00:00.
    house.raw[8] = 6;
    Write<GBHouse>(out, {house});

    std::vector<GBExchangeMaxCoin> daily;
    // The level is stored in one byte, so this limit can't go past 255.
    for (uint32_t level = 1; level <= 150; ++level) {
        GBExchangeMaxCoin r{};
        r.raw[0] = uint8_t(level);
        Set(r, 1, kDailyCoins);
        daily.push_back(r);
    }
    Write<GBExchangeMaxCoin>(out, daily);

    GBJoinGameMember dice = TypeRow<GBJoinGameMember>(23), slots = TypeRow<GBJoinGameMember>(26);
    dice.raw[5] = kDiceGamers;
    slots.raw[5] = kSlotGamers;
    Write<GBJoinGameMember>(out, {dice, slots});

    GBDiceGame game{};
    Set(game, 0, kPayoutLimit);
    Set(game, 4, kBettingMs);
    Set(game, 6, kResultMs);
    Write<GBDiceGame>(out, {game});

    std::vector<GBDiceRate> rates(216);
    for (GBDiceRate& r : rates) Set(r, 0, uint32_t(1));
    Write<GBDiceRate>(out, rates);

    GBTaxRate diceTax = TypeRow<GBTaxRate>(23), slotTax = TypeRow<GBTaxRate>(26);
    Set(diceTax, 4, uint16_t(50));
    Set(slotTax, 4, uint16_t(50));
    Set(slotTax, 6, uint32_t(1));
    Set(slotTax, 10, uint16_t(300));
    Write<GBTaxRate>(out, {diceTax, slotTax});

    std::vector<GBEventCode> events;
    for (uint32_t type : {23u, 26u})
        for (uint32_t n = 0; n < 6; ++n) {
            GBEventCode e = TypeRow<GBEventCode>(type);
            Set(e, 4, n);
            // n runs from 0 to 5, so both game types get the values 100 to 105.
            Set(e, 8, 100 + n);
            events.push_back(e);
        }
    Write<GBEventCode>(out, events);

    GBBanTime ban = TypeRow<GBBanTime>(26);
    Set(ban, 8, uint32_t(300));
    Write<GBBanTime>(out, {ban});
    WriteSlotRewardRows(out);
}

} // namespace worldgen::gamble
