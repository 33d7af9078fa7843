/*
 * Rolls item upgrade attempts and edits the level and fail count kept in an item's attribute
 * bytes. An attempt checks the target, source and gems, picks a rate row by grade and level, turns
 * it into a threshold and draws numbers to choose a result code. It leaves the records untouched,
 * so applying the result is up to the caller. The forced upgrade skips the roll and writes the
 * item directly; loading the table also installs it as the item-creation hook.
 */
#include "itemfeature/UpgradeDataBox.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemRecord.h"
#include "item/ItemTableRows.h"
#include "itemfeature/AccUpGradeDataBox.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/ItemRandomOption.h"
#include "server/StartupLoad.h"

UpgradeDataBox g_UpgradeDataBox;

namespace {

constexpr uint32_t kSourceClass = 14, kRedGem = 19, kBlueGem = 20, kGoldGem = 25;
constexpr uint32_t kAmulet = 4, kBracelet = 38;
constexpr int32_t kLevelAllowance = 120;

uint16_t UpU16(const uint8_t* p, size_t at) { return uint16_t(p[at] | p[at + 1] << 8); }
uint32_t UpU32(const uint8_t* p, size_t at) {
    // The top byte is widened before its shift, because a value of 128 or more would reach the
    // sign bit of an int.
    return uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24);
}

const uint8_t* InfoOf(uint16_t id) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
    return e != nullptr ? reinterpret_cast<const uint8_t*>(e->info) : nullptr;
}

// Where the upgradable kinds keep their level and fail count: the jewels
// (amulet, bracelet) at attribute bytes 8 and 10, weapons and armour at 0
// and 2.
int LevelByteOf(uint16_t id) {
    const int32_t c = ItemRow::ir_Class(id);
    if (c == int32_t(kAmulet) || c == int32_t(kBracelet)) return 8;
    if (c >= 5 && c <= 8) return 0;
    return -1;
}

bool InWindow(const uint8_t* info, uint8_t level) {
    // Both ends count: a material with bounds 3 and 5 serves levels 3, 4 and 5. For a material
    // kUpgradeLimit is the lower bound, while for a target it is the level ceiling.
    return info[ItemInfoField::kUpgradeLimit] <= level && level <= info[ItemInfoField::kUpgradeTop];
}

// A rate row read in place: destroy, down, fail and the fail factor.
struct Rates {
    int32_t destroy = 0, down = 0, fail = 0, factor = 0;
};
Rates RatesOf(const uint8_t* row) {
    return {UpU16(row, 4), UpU16(row, 6), UpU16(row, 8), UpU16(row, 10)};
}

} // namespace

// The first pass finds the largest key, the second fills an array one longer than that. Keys 3 and
// 7 give eight slots, six of them null. Of two rows with the same key the later one wins, and a
// null row fails with the index left empty. The array keeps pointers to the given rows, so they
// must outlive it.
bool UpgradeDataBox::udb_Index(const std::vector<const UpGradeInfo*>& rows) {
    byKey_.clear();
    uint32_t largest = 0;
    for (const UpGradeInfo* r : rows) {
        if (r == nullptr) {
            g_Assert.ac_AssertFail("UpgradeDataBox::udb_Load : pUpgradeInfo NULL", 0);
            return false;
        }
        largest = std::max<uint32_t>(largest, UpU16(r->raw, 0));
    }
    if (rows.empty()) return true;
    byKey_.assign(largest + 1, nullptr);
    for (const UpGradeInfo* r : rows) byKey_[UpU16(r->raw, 0)] = r;
    return true;
}

const UpGradeInfo* UpgradeDataBox::udb_Find(uint16_t key) const { return key < byKey_.size() ? byKey_[key] : nullptr; }

void UpgradeDataBox::udb_Load() {
    FUNCTION_TRACE("UpgradeDataBox::udb_Load");
    startup::ReadTableOrStop(rows_, "UpGradeInfo.orv");
    std::vector<const UpGradeInfo*> rows;
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) rows.push_back(rows_.bdb_GetRow(i));
    if (!udb_Index(rows)) g_Assert.ac_AssertExit("UpgradeDataBox::udb_Load");
    ItemCreate::TheHooks().forcedUpgrade = &Item_ForcedUpgrade;
}

uint8_t Item_GetUpgradeLimit(uint16_t itemID) {
    const uint8_t* info = InfoOf(itemID);
    return info != nullptr ? info[ItemInfoField::kUpgradeLimit] : 0;
}

const uint16_t* BraceletSources() {
    static uint16_t ids[4];
    static bool read = false;
    // The ids are looked up on the first call and then kept, so the single data has to be loaded
    // before that call.
    if (!read) {
        static const char* const kNames[4] = {"BR_UPSORCE01", "BR_UPSORCE02", "BR_UPSORCE03", "BR_UPSORCE04"};
        for (int i = 0; i < 4; ++i) ids[i] = g_SingleData.sd_Get(kNames[i]);
        read = true;
    }
    return ids;
}

bool Item_IsUpSource(uint16_t itemID, uint16_t sourceID, uint8_t level) {
    const uint8_t* item = InfoOf(itemID);
    const uint8_t* source = InfoOf(sourceID);
    if (item == nullptr || source == nullptr || uint32_t(ItemRow::ir_Class(sourceID)) != kSourceClass) return false;
    if (uint32_t(ItemRow::ir_Class(itemID)) == kBracelet) {
        const uint16_t* br = BraceletSources();
        if (sourceID != br[0] && sourceID != br[1] && sourceID != br[2] && sourceID != br[3]) return false;
    } else {
        // A source of grade 0 fits items of any grade; gems have no such wildcard.
        const uint32_t grade = UpU32(source, ItemInfoField::kUpgradeGrade);
        if (grade != 0 && grade != UpU32(item, ItemInfoField::kUpgradeGrade)) return false;
    }
    return InWindow(source, level);
}

bool Item_IsUpgradeGem(uint16_t itemID, uint16_t gemID, uint8_t level) {
    const uint8_t* item = InfoOf(itemID);
    const uint8_t* gem = InfoOf(gemID);
    if (item == nullptr || gem == nullptr) return false;
    const uint32_t c = uint32_t(ItemRow::ir_Class(gemID));
    if (c != kRedGem && c != kBlueGem && c != kGoldGem) return false;
    if (UpU32(gem, ItemInfoField::kUpgradeGrade) != UpU32(item, ItemInfoField::kUpgradeGrade)) return false;
    return InWindow(gem, level);
}

uint8_t Item_AdjUpgradeLevel(ItemRecord& item, int8_t delta) {
    const int at = LevelByteOf(item.ir_ItemID);
    if (at < 0) return 0;
    item.ir_Attr[at] = uint8_t(item.ir_Attr[at] + delta);
    return item.ir_Attr[at];
}

uint8_t Item_AdjFailCount(ItemRecord& item, uint8_t value, bool set) {
    const int at = LevelByteOf(item.ir_ItemID);
    if (at < 0) return 0;
    item.ir_Attr[at + 2] = set ? value : uint8_t(item.ir_Attr[at + 2] + value);
    return item.ir_Attr[at + 2];
}

uint8_t Item_GetUpgradeLevel(const ItemRecord& item) {
    const int at = LevelByteOf(item.ir_ItemID);
    return at < 0 ? 0 : item.ir_Attr[at];
}

uint8_t Item_GetFailCount(const ItemRecord& item) {
    const int at = LevelByteOf(item.ir_ItemID);
    return at < 0 ? 0 : item.ir_Attr[at + 2];
}

uint8_t Item_Upgrade(const UpgradeParts& parts) {
    return Item_Upgrade(parts, [](void*) { return g_RandomTable.rt_PerMille(); }, nullptr);
}

// The order of the draws matters to a scripted draw: the first decides success. After a success
// one more may decide the second level; after a failure one picks its kind, and another may let a
// gem soften it.
uint8_t Item_Upgrade(const UpgradeParts& parts, PerMilleDraw draw, void* context) {
    if (parts.target == nullptr) return kUpgradeCannot;
    const ItemRecord& target = *parts.target;
    const uint16_t id = target.ir_ItemID;
    const uint8_t limit = Item_GetUpgradeLimit(id);
    if (limit == 0) return kUpgradeCannot;
    const uint8_t* info = InfoOf(id);
    const uint32_t itemClass = uint32_t(ItemRow::ir_Class(id));
    if (info == nullptr || LevelByteOf(id) < 0) return kUpgradeCannot;
    const uint32_t grade = UpU32(info, ItemInfoField::kUpgradeGrade);
    const uint8_t level = Item_GetUpgradeLevel(target);
    int64_t fails = Item_GetFailCount(target);
    if (level >= limit) return kUpgradeAtLimit;
    if (parts.source == nullptr || !Item_IsUpSource(id, parts.source->ir_ItemID, level)) return kUpgradeBadSource;
    const ItemRecord* const* gems = parts.gems;
    if (gems[0] != nullptr && !Item_IsUpgradeGem(id, gems[0]->ir_ItemID, level)) return kUpgradeBadGem1;
    if (gems[1] != nullptr && !Item_IsUpgradeGem(id, gems[1]->ir_ItemID, level)) return kUpgradeBadGem2;
    // Gems 1 and 2 make each recorded failure weigh more.
    const int64_t weighted = (gems[0] != nullptr ? 13 * fails : 0) + (gems[1] != nullptr ? 12 * fails : 0);
    // With both gems, three failures give 39 + 36 = 75 and so count as 7. Without either gem the
    // sum is 0 and the stored count stands.
    if (weighted / 10 != 0) fails = uint8_t(weighted / 10);
    if (gems[2] != nullptr && !Item_IsUpgradeGem(id, gems[2]->ir_ItemID, level)) return kUpgradeBadGem3;

    // The rate row; one that does not exist refuses the attempt.
    if (grade == 0) return kUpgradeCannot;
    // A grade spans twelve rows: grade 2 at level 3 reads row 12 + 3 = 15. Grade 0 is refused just
    // above because grade - 1 would wrap.
    const uint32_t position = (grade - 1) * 12 + level;
    Rates rates;
    if (itemClass == kBracelet) {
        const BRAccUpGrade* row = g_BRAccUpgradeDataBox.GetBRAccUpgrade(int32_t(grade), level);
        if (row == nullptr) return kUpgradeCannot;
        rates = RatesOf(row->raw);
    } else {
        if (position >= gItemUpgrade.dr_GetRecordCount()) return kUpgradeCannot;
        rates = RatesOf(gItemUpgrade.bdb_GetRow(position)->raw);
        if (itemClass == kAmulet) {
            const AccUpGradeTable* acc = AccUpGradeTable::GetTable();
            // The amulet row replaces the general one. If it is missing, the failure is reported
            // and the general rates stay in force.
            if (acc != nullptr && position < acc->GetRowCount() && acc->GetRow(position) != nullptr)
                rates = RatesOf(acc->GetRow(position)->raw);
            else
                g_Assert.ac_AssertFail("Item_Upgrade Not Found AccUpgrade Index :", int(position));
            const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
            const uint8_t* server = e != nullptr ? reinterpret_cast<const uint8_t*>(e->server) : nullptr;
            if (server == nullptr ||
                ItemRandomOption::g_RandomOptionTable[server + ItemInfoServerField::kRandomOptionKey] == nullptr)
                return kUpgradeCannot;
        }
    }

    const ItemRecord& source = *parts.source;
    const uint8_t* sourceInfo = InfoOf(source.ir_ItemID);
    if (sourceInfo == nullptr) return kUpgradeCannot;
    int64_t bonus = UpU16(sourceInfo, ItemInfoField::kUpgradeBonus);
    // The gem test above has already refused a gem without an info row, so this lookup is not
    // null.
    if (gems[2] != nullptr) bonus += UpU16(InfoOf(gems[2]->ir_ItemID), ItemInfoField::kUpgradeBonus);
    int64_t allowance = kLevelAllowance;
    int64_t required = UpU32(info, ItemInfoField::kRequiredLevel);
    const uint32_t sourceGrade = UpU32(sourceInfo, ItemInfoField::kUpgradeGrade);
    const bool bothHigh = grade >= 6 && sourceGrade >= 6;
    const bool bracelet = itemClass == kBracelet;
    if (bracelet) {
        const uint16_t* br = BraceletSources();
        if (source.ir_ItemID == br[1]) rates.destroy = 0;
        if (source.ir_ItemID == br[2] || source.ir_ItemID == br[3]) rates.destroy = 0, rates.down = 0;
    } else if (bothHigh) {
        // For a high-grade pair, destruction, required level and past failures drop out. This has
        // to happen before the weights are summed, since that sum also splits the kinds of failure
        // below.
        allowance = 0, rates.destroy = 0, rates.factor = 0, fails = 0, required = 0;
        if (UpU32(sourceInfo, ItemInfoField::kGrade) == 4) rates.down = 0;
    }

    const int64_t weights = int64_t(rates.destroy) + rates.down + rates.fail;
    // A draw above the threshold succeeds, so recorded failures and bonuses help while a high
    // required level hurts. Rates 50, 100 and 250, level 100, factor 10 with 2 failures and bonus
    // 30 give 400 + 100 - 120 - 20 - 30 = 330: a draw of 331 succeeds, 330 fails. The sum is
    // signed because it may fall below zero, where every draw succeeds.
    int64_t threshold = weights + required - allowance - int64_t(rates.factor) * fails - bonus;
    // A bracelet ignores level and failures, and its threshold stops at 0, where a draw of 0 still
    // fails. The next line comes last, so it replaces this value when both grades are 6 or more.
    if (bracelet) threshold = std::max<int64_t>(int64_t(rates.fail) - bonus, 0);
    if (bothHigh) threshold = rates.fail;

    if (int64_t(draw(context)) > threshold) {
        int64_t lucky = UpU16(sourceInfo, ItemInfoField::kUpgradeLucky);
        for (int i = 0; i < 3; ++i)
            if (gems[i] != nullptr) lucky += UpU16(InfoOf(gems[i]->ir_ItemID), ItemInfoField::kUpgradeLucky);
        // The lucky draw is taken only when the summed luck is above 0. Room for two levels is
        // tested after it, so the draw is used up even when the item is one level below its limit.
        if ((bracelet || !bothHigh) && lucky > 0 && int64_t(draw(context)) < lucky &&
            level + 2 <= limit)
            return kUpgradeTwo;
        return kUpgradeOne;
    }
    const int64_t roll = draw(context);
    int64_t destroy = rates.destroy, down = rates.down;
    // Rates are rescaled to shares of 1000. With 50, 100 and 250 the weights are 400, so destroy
    // becomes 125 and down 250: rolls 0 to 124 break, 125 to 374 lower the level, and the rest
    // just fail. Bracelets and high-grade pairs keep the down rate unscaled. The test also
    // prevents a division by zero.
    if (weights > 0) {
        destroy = int64_t(rates.destroy) * 1000 / weights;
        if (!bracelet && !bothHigh) down = int64_t(rates.down) * 1000 / weights;
    }
    // Gem 1 can turn a break into a plain failure, with its bonus as the per-mille chance; gem 2
    // does the same for a level loss below.
    if (roll < destroy) {
        if (gems[0] != nullptr &&
            int64_t(draw(context)) < UpU16(InfoOf(gems[0]->ir_ItemID), ItemInfoField::kUpgradeBonus))
            return kUpgradeFail;
        return kUpgradeBreak;
    }
    if (roll < destroy + down) {
        if (gems[1] != nullptr &&
            int64_t(draw(context)) < UpU16(InfoOf(gems[1]->ir_ItemID), ItemInfoField::kUpgradeBonus))
            return kUpgradeFail;
        // At level 0 there is no level to lose, and lowering the byte would wrap it to 255.
        return level == 0 ? kUpgradeFail : kUpgradeDown;
    }
    return kUpgradeFail;
}

bool Item_ForcedUpgrade(ItemRecord& item, uint8_t level, uint8_t result[8]) {
    if (result == nullptr) return false;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[item.ir_ItemID];
    if (entry == nullptr || entry->info == nullptr) return false;
    const uint8_t limit = Item_GetUpgradeLimit(item.ir_ItemID);
    const int at = LevelByteOf(item.ir_ItemID);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    if (limit == 0 || at < 0 || kind.iac_GetUpgradeLevel(item) >= limit) return false;
    const uint8_t before = item.ir_Attr[at];
    item.ir_Attr[at] = uint8_t(before + level);
    // A kind whose level lives elsewhere is left as it was.
    if (kind.iac_GetUpgradeLevel(item) != uint8_t(before + level)) {
        item.ir_Attr[at] = before;
        return false;
    }
    Item_AdjFailCount(item, 0, true);
    uint8_t option[3] = {0, 0, 0};
    // The option step is given the new level, so it has to follow the level write.
    const bool changed = g_AccUpGradeDataBox.augdb_StepOption(item, option, 1, item.ir_Attr[at]);
    result[0] = level;
    result[2] = item.ir_Attr[at];
    result[3] = 0;
    result[4] = changed ? 1 : 0;
    std::memcpy(result + 5, option, 3);
    return true;
}
