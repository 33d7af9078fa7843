#pragma once
// Which city each town belongs to ("ItemMerchantInfo.orv"). Until the
// merchants are built, loading reads and checks the table.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class MerchantCityData {
public:
    // A table that does not load stops the server.
    void mcd_Load();
    const BinaryDataBox<ItemMerchantInfo>& mcd_Rows() const { return rows_; }

private:
    BinaryDataBox<ItemMerchantInfo> rows_;
};

extern MerchantCityData g_MerchantCityData;
