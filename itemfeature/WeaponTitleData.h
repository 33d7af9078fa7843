#pragma once
// Weapon titles ("WeaponTitleData.orv"). Until they are built, loading reads
// and checks the table.
#include <cstdint>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class WeaponTitleData {
public:
    static constexpr uint32_t kTableCode = WeaponTitleDataRow::kTableCode;
    static constexpr uint32_t kRowSize = sizeof(WeaponTitleDataRow);

    // 1 when the table at path carries this code and row size, else 0.
    int wtd_Load(const char* path, uint32_t code, uint32_t rowSize);

private:
    CDataReader reader_;
};

extern WeaponTitleData g_WeaponTitleData;
