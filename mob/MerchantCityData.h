#pragma once
// Which city each town belongs to ("ItemMerchantInfo.orv"): rows of a town
// map code (up to 3 characters and a terminator) and its city number.
// Merchants without a list file sell the items of their player's city.
#include <cstdint>

#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class MerchantCityData {
public:
    static constexpr int kTownCodeWidth = 4;
    // A table that does not load stops the server.
    void mcd_Load();
    const BinaryDataBox<ItemMerchantInfo>& mcd_Rows() const { return rows_; }
    // The city of a map by its 12-byte name: the first row whose town code
    // equals the name as text; 0 for no map or no such row.
    uint8_t mcd_city(const char* mapName) const;

private:
    BinaryDataBox<ItemMerchantInfo> rows_;
};

extern MerchantCityData g_MerchantCityData;
