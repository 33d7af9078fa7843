/*
 * Fills three tables, for dismantling, mixing and the vault boxes, in one call that needs nothing
 * but the output. Rows are zeroed first and then written either by byte offset or by field. Items
 * are referred to by name text, so a name here has to match the one its item was added under.
 */
#include "tools/worldgen/MixRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace {

// Copies at most 31 bytes, so the last byte of a 32-byte column keeps the zero of the cleared row
// and ends the text.
void MixName(uint8_t* at, const char* name) { std::strncpy(reinterpret_cast<char*>(at), name, 31); }

} // namespace

void WriteMixTables(TableOut& out) {
    namespace ms = mixsample;
    std::vector<ItemDismantle> rows;
    for (uint8_t level = 0; level < ms::kRows; ++level) {
        ItemDismantle r{};
        SetU16(r, 0, level);
        // The columns start right after the two-byte level, and the bound stops before a write
        // that would pass the end of the row.
        for (size_t at = 2; at + 4 <= sizeof r; at += 4) SetU32(r, at, uint32_t(level) + 1);
        // Offset 62 is 2 + 15 * 4, one of the columns just filled, so this has to follow the loop:
        // 25 replaces the 4 that level 3 gave it.
        if (level == 3) SetU32(r, 62, ms::kLevelThreeWeaponYield);  // weapons, grade 1
        rows.push_back(r);
    }
    Write<ItemDismantle>(out, rows);
    ItemMix mix{};
    MixName(mix.raw, "IronSword");
    MixName(mix.raw + 32, "TrainingSword");
    Write<ItemMix>(out, {mix});

    auto vault = [](const char* box, uint32_t classType, const char* item, uint8_t lot, uint16_t rate, uint8_t group) {
        MysteryVaultServer r{};
        std::strncpy(r.GroupItemID, box, 31);
        r.ClassType = classType;
        std::strncpy(r.MakeItemID, item, 31);
        r.Lot = lot;
        r.Rate = rate;
        r.RateGroup = group;
        return r;
    };
    // The rates of group 2 add up to 1000, 600 for the Arrow and 400 for the blank "-", so
    // changing one means adjusting the other.
    Write<MysteryVaultServer>(out, {vault("MysteryBox", 6, "HPPotion", ms::kPotionLot, 1000, 1),
                                    vault("MysteryBox", 6, "Arrow", ms::kArrowLot, 600, 2),
                                    vault("MysteryBox", 6, "-", 0, 400, 2),
                                    vault("MysteryBox", 0, "IronSword", 1, 1000, 3),
                                    vault("MysteryBox", 6, "Pebble", 1, 0, 0),
                                    vault("BlankBox", 6, "-", 0, 500, 0)});
}

} // namespace worldgen
