#pragma once
// Weapon titles ("WeaponTitleData.orv"): up to ten levels per title, a title
// being the monster id a licence names. A weapon's kill count of a licensed
// monster reaches the level whose threshold it is below. See
// docs/gathering-titles-stones.md.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

struct ItemRecord;
class ItemAttributeClass;

class WeaponTitleData {
public:
    static constexpr uint32_t kTableCode = WeaponTitleDataRow::kTableCode;
    static constexpr uint32_t kRowSize = sizeof(WeaponTitleDataRow);
    static constexpr int kLevels = 10;
    // Row columns.
    static constexpr int kTitle = 0, kLevel = 2, kName = 3, kNameWidth = 32, kThreshold = 35;

    // 1 when the table at path carries this code and row size and every
    // row's level is 0-9, else 0.
    int wtd_Load(const char* path, uint32_t code, uint32_t rowSize);
    // The array of count rows; false (logged) for a level above 9.
    bool wtd_Build(const WeaponTitleDataRow* rows, uint32_t count);

    // The level a count reaches: the highest level whose threshold it
    // reached (the level it is below), -1 when the title has no level 0.
    int wtd_Level(uint16_t title, uint32_t count) const;
    // The row of that level; null when none.
    const WeaponTitleDataRow* wtd_Find(uint16_t title, uint32_t count, int* level) const;
    // The row of the weapon's first licence whose monster is of the
    // monster's species (wtd_FindForMob) or is the title (wtd_FindForTitle).
    const WeaponTitleDataRow* wtd_FindForMob(uint16_t mob, const ItemAttributeClass& kind,
                                             const ItemRecord& weapon) const;
    const WeaponTitleDataRow* wtd_FindForTitle(uint16_t title, const ItemAttributeClass& kind,
                                               const ItemRecord& weapon) const;
    // The title whose row carries that name; 0xFFFF when none.
    uint16_t wtd_TitleFromName(const char* name) const;

    static uint32_t Threshold(const WeaponTitleDataRow& row);

private:
    const WeaponTitleDataRow* At(uint32_t index) const {
        return index < index_.size() && index_[index] >= 0 ? &rows_[size_t(index_[index])] : nullptr;
    }

    std::vector<WeaponTitleDataRow> rows_;
    std::vector<int32_t> index_;  // title * 10 + level -> row, -1 empty
};

extern WeaponTitleData g_WeaponTitleData;
