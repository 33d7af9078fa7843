/*
 * Keeps the weapon title rows and answers which level a kill count has reached. Loading copies the
 * rows and builds an index with ten places per title, through which the level and row lookups go;
 * the name search walks the rows instead. Returned row pointers point into the stored rows, so a
 * successful rebuild makes them invalid.
 */
#include "itemfeature/WeaponTitleData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "item/ItemAttribute.h"

WeaponTitleData g_WeaponTitleData;

namespace {

bool SameTitleSpecies(uint16_t a, uint16_t b) { return a == b || g_MobDataBox.mdb_SameSpeciesIndex(a, b) >= 0; }

} // namespace

uint32_t WeaponTitleData::Threshold(const WeaponTitleDataRow& row) {
    uint32_t v;
    // The threshold sits at odd offset 35, so it is copied out instead of read through a pointer.
    std::memcpy(&v, row.raw + kThreshold, 4);
    return v;
}

int WeaponTitleData::wtd_Load(const char* path, uint32_t code, uint32_t rowSize) {
    FUNCTION_TRACE("WeaponTitleData::wtd_Load");
    BinaryDataBox<WeaponTitleDataRow> table;
    // Code and row size are compared before the file is opened, so a mismatch costs no read.
    if (code != kTableCode || rowSize != kRowSize || !table.bdb_TryReadData(path)) return 0;
    std::vector<WeaponTitleDataRow> rows(table.dr_GetRecordCount());
    for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = *table.bdb_GetRow(i);
    return wtd_Build(rows.data(), uint32_t(rows.size())) ? 1 : 0;
}

bool WeaponTitleData::wtd_Build(const WeaponTitleDataRow* rows, uint32_t count) {
    uint32_t size = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t title;
        std::memcpy(&title, rows[i].raw + kTitle, 2);
        const uint8_t level = rows[i].raw[kLevel];
        if (level >= kLevels) {
            g_Assert.ac_AssertFail("WeaponTitleData::wtd_Load : Invalid level", int(title), int(level));
            return false;
        }
        // The index ends right after the highest title's highest level: title 3 with level 4 gives
        // 3 * 10 + 4 + 1 = 35 places.
        size = std::max(size, uint32_t(title) * kLevels + level + 1);
    }
    std::vector<int32_t> index;
    try {
        index.assign(size, -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t title;
        std::memcpy(&title, rows[i].raw + kTitle, 2);
        // If two rows share title and level, the later one wins.
        index[uint32_t(title) * kLevels + rows[i].raw[kLevel]] = int32_t(i);
    }
    // Members change only from here on, so a bad level or a failed index allocation leaves the
    // previous table in use.
    rows_.assign(rows, rows + count);
    index_ = std::move(index);
    return true;
}

int WeaponTitleData::wtd_Level(uint16_t title, uint32_t count) const {
    const uint32_t first = uint32_t(title) * kLevels;
    if (first >= index_.size()) return -1;
    int level = 0;
    // With thresholds 10 and 50 and no third row, a count of 9 gives level 0, 10 gives level 1,
    // and 50 or more stays at 1. A missing level ends the title, so rows after a gap are not
    // reached.
    for (; level < kLevels && first + uint32_t(level) < index_.size(); ++level) {
        const WeaponTitleDataRow* row = At(first + uint32_t(level));
        if (row == nullptr) break;
        if (count < Threshold(*row)) return level;
        if (level == kLevels - 1) return level;
    }
    // The last level whose threshold the count reached, the title's last
    // row included.
    return level - 1;
}

const WeaponTitleDataRow* WeaponTitleData::wtd_Find(uint16_t title, uint32_t count, int* level) const {
    const int l = wtd_Level(title, count);
    if (level != nullptr) *level = l;
    return l < 0 ? nullptr : At(uint32_t(title) * kLevels + uint32_t(l));
}

const WeaponTitleDataRow* WeaponTitleData::wtd_FindForMob(uint16_t mob, const ItemAttributeClass& kind,
                                                          const ItemRecord& weapon) const {
    for (int s = 0; s < 3; ++s) {
        uint16_t licensed = 0xFFFF;
        uint32_t kills = 0;
        if (!kind.iac_GetTitleSlot(weapon, s, &licensed, &kills)) return nullptr;
        // The first matching licence ends the search, even if its title has no row and the result
        // is null. The lookup uses the licensed id, not the id of mob.
        if (licensed != 0xFFFF && SameTitleSpecies(licensed, mob)) return wtd_Find(licensed, kills, nullptr);
    }
    return nullptr;
}

const WeaponTitleDataRow* WeaponTitleData::wtd_FindForTitle(uint16_t title, const ItemAttributeClass& kind,
                                                            const ItemRecord& weapon) const {
    for (int s = 0; s < 3; ++s) {
        uint16_t licensed = 0xFFFF;
        uint32_t kills = 0;
        if (!kind.iac_GetTitleSlot(weapon, s, &licensed, &kills)) return nullptr;
        // Needs the exact id; another monster of the same species does not match.
        if (licensed != 0xFFFF && licensed == title) return wtd_Find(licensed, kills, nullptr);
    }
    return nullptr;
}

uint16_t WeaponTitleData::wtd_TitleFromName(const char* name) const {
    if (name == nullptr) return 0xFFFF;
    for (const WeaponTitleDataRow& row : rows_) {
        const char* text = reinterpret_cast<const char*>(row.raw + kName);
        // strncmp compares just 32 bytes, so without the length test a 33-character name could
        // match a row by its first 32.
        if (strnlen(name, kNameWidth + 1) <= size_t(kNameWidth) && std::strncmp(text, name, kNameWidth) == 0) {
            uint16_t title;
            std::memcpy(&title, row.raw + kTitle, 2);
            return title;
        }
    }
    return 0xFFFF;
}
