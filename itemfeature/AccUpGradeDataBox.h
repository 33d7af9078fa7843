#pragma once
// Accessory upgrades. "AccUpGradeInfo.orv": per group key (the amulet's
// ItemInfo byte 241) and option kind a gain row and a loss row of twelve
// steps {smallest, largest, cap}; each level change of an amulet moves one
// of its upgrade options one step (`augdb_StepOption`). "BRAccUpGrade.orv"
// holds the bracelets' rate rows grouped by grade, "BRAccUpgradeInfo.orv"
// what a bracelet's level is worth, by key.
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

struct ItemRecord;

// The amulet's upgrade-option block: a header byte (records × 2) | 1 at
// attribute byte 11 and up to 8 records {kind, 16-bit value} from byte 12.
namespace AccOptions {
constexpr int kHeader = 11, kMost = 8;
uint16_t Get(const ItemRecord& item, uint8_t kind);
// A value of 0 removes the kind's record and closes the gap; another
// updates it or appends one (at most 8).
void Set(ItemRecord& item, uint8_t kind, uint16_t value);
void Reset(ItemRecord& item);
} // namespace AccOptions

class AccUpGradeDataBox {
public:
    struct Rows {
        const AccUpGradeInfo* gain = nullptr;
        const AccUpGradeInfo* loss = nullptr;
    };
    using Kinds = std::map<uint32_t, Rows>;  // by option kind, ascending

    // False (with its line) when the table does not load.
    bool augdb_Load();
    // The groups over rows already read; a later row of the same key, kind
    // and direction replaces the earlier.
    bool augdb_Build(const std::vector<AccUpGradeInfo>& rows);

    const Kinds* augdb_Group(uint16_t key) const;
    bool augdb_HasKind(uint16_t key, uint32_t kind) const;
    // The change and cap of the step for a level c (index c - 1 for a gain,
    // c for a loss; none above 11): smallest + rt_TableRandom(d + 1).
    void augdb_Step(uint16_t key, uint32_t kind, bool up, int level, uint16_t* change, uint16_t* cap) const;
    // One accessory option step of an amulet; out takes {kind, value}.
    // True when an option changed, or when level 0 reset them.
    bool augdb_StepOption(ItemRecord& item, uint8_t out[3], int delta, uint8_t level) const;

private:
    BinaryDataBox<AccUpGradeInfo> table_;
    std::vector<AccUpGradeInfo> rows_;
    std::map<uint16_t, Kinds> groups_;
};

class BR_AccUpgradeDataBox {
public:
    // False (after the reader's lines) when a table does not load.
    bool LoadBRAccUpgradeData();
    // The rate rows counted by grade (1 to 3) and the bonus rows by key.
    bool Index(const std::vector<const BRAccUpGrade*>& rates, const std::vector<const BRAccUpgradeInfo*>& infos);
    // The row at the grade's first position + level; null for a grade of 0
    // or below, or past the table.
    const BRAccUpGrade* GetBRAccUpgrade(int32_t grade, uint32_t level) const;
    const BRAccUpgradeInfo* GetBRAccUpgradeInfo(uint16_t key) const;
    // A bonus is read only inside its row: levels 0 to 20.
    static constexpr int kLevels = 21;

private:
    BinaryDataBox<BRAccUpGrade> grades_;
    BinaryDataBox<BRAccUpgradeInfo> infos_;
    std::vector<const BRAccUpGrade*> rates_;
    uint32_t first_[4] = {0, 0, 0, 0};
    std::vector<const BRAccUpgradeInfo*> byKey_;
};

extern AccUpGradeDataBox g_AccUpGradeDataBox;
extern BR_AccUpgradeDataBox g_BRAccUpgradeDataBox;
