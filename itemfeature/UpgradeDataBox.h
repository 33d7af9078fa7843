#pragma once
// Item upgrades: what a level is worth ("UpGradeInfo.orv", by key), the
// roll of one upgrade attempt (`Item_Upgrade`) over the rate rows
// ("ItemUpgrade.orv", "AccUpGrade.orv" for amulets, "BRAccUpGrade.orv" for
// bracelets), the level and fail-count changes, and the forced upgrade that
// new dropped items take.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

struct ItemRecord;

class UpgradeDataBox {
public:
    // A table that does not load stops the server.
    void udb_Load();
    // The key array over rows already read; false (with its line) when a
    // row is missing.
    bool udb_Index(const std::vector<const UpGradeInfo*>& rows);
    // The row of a key (ItemInfo byte 241); null above the largest key.
    const UpGradeInfo* udb_Find(uint16_t key) const;

private:
    BinaryDataBox<UpGradeInfo> rows_;
    std::vector<const UpGradeInfo*> byKey_;
};

extern UpgradeDataBox g_UpgradeDataBox;

// The results of one attempt.
enum UpgradeResult : uint8_t {
    kUpgradeCannot = 0,
    kUpgradeAtLimit = 1,
    kUpgradeBadSource = 2,
    kUpgradeOne = 3,
    kUpgradeTwo = 4,
    kUpgradeFail = 5,
    kUpgradeDown = 6,
    kUpgradeBreak = 7,
    kUpgradeBadGem1 = 8,
    kUpgradeBadGem2 = 9,
    kUpgradeBadGem3 = 10,
};

// ItemInfo byte 240 of the item; 0 for an unknown id.
uint8_t Item_GetUpgradeLimit(uint16_t itemID);
// A class-14 source that serves the item at the level: one of the four
// bracelet sources for a bracelet, else of the item's grade or grade 0.
bool Item_IsUpSource(uint16_t itemID, uint16_t sourceID, uint8_t level);
// A gem (class 19, 20 or 25) of the item's grade that serves the level.
bool Item_IsUpgradeGem(uint16_t itemID, uint16_t gemID, uint8_t level);
// The level and the fail count where the item's kind keeps them (modulo
// 256); 0 for kinds without them.
uint8_t Item_AdjUpgradeLevel(ItemRecord& item, int8_t delta);
uint8_t Item_AdjFailCount(ItemRecord& item, uint8_t value, bool set);
uint8_t Item_GetUpgradeLevel(const ItemRecord& item);
uint8_t Item_GetFailCount(const ItemRecord& item);
// The item ids the four bracelet sources name ("BR_UPSORCE01" to "04"),
// read once.
const uint16_t* BraceletSources();

// One attempt over the records (null: absent); the draws come from the
// global random table's per-mille generator, in order.
struct UpgradeParts {
    const ItemRecord* target = nullptr;
    const ItemRecord* source = nullptr;
    const ItemRecord* gems[3] = {nullptr, nullptr, nullptr};
};
uint8_t Item_Upgrade(const UpgradeParts& parts);
// The same with the per-mille draws taken from draw (tests script them).
using PerMilleDraw = uint32_t (*)(void* context);
uint8_t Item_Upgrade(const UpgradeParts& parts, PerMilleDraw draw, void* context);

// Item_ForcedUpgrade: a fresh item (level 0) of an upgradable class (4,
// 5-8, 38) with a limit above 0 and below it takes the level, which the
// caller has cut to the limit; the fail count is 0 and an amulet takes one
// accessory step. The result: byte 0 the level asked, 2 the new level, 3
// the fail count, 4 whether an option changed, 5-7 the option (kind,
// value). False, the item unchanged, otherwise.
bool Item_ForcedUpgrade(ItemRecord& item, uint8_t level, uint8_t result[8]);
