/*
 * Loads the four tables behind rare upgrades and answers from them whether an upgrade turns rare,
 * which item it gives and what a grade does. The load turns effect rows into one record per grade
 * and item rows into a running sum of weights; the later draws only read these. Each random method
 * passes a fresh random number to its Draw twin, which gives the same result for the same number.
 * A failed load leaves the grade and item lists empty.
 */
#include "mob/MoverUpgradeDataBox.h"

#include <cmath>
#include <cstring>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/WellRandom.h"
#include "mob/MobTables.h"

MoverUpgradeDataBox g_MoverUpgradeDataBox;

namespace {

// Copies the bytes because a column may sit at an odd address inside the raw row.
uint16_t U16(const uint8_t* r, int at) {
    uint16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}
// Reads at most 32 bytes, so a name that fills its column without a terminator still ends there.
std::string TextAt(const uint8_t* r, int at) {
    const char* p = reinterpret_cast<const char*>(r + at);
    return std::string(p, strnlen(p, 32));
}
bool Fail(const char* text, int value = 0) {
    g_Assert.ac_AssertFail(text, value);
    return false;
}
// floor(x × 10^11), the draw of the rare upgrade.
uint64_t Scaled(double x) {
    // Written as a negated test so that NaN gives 0 as well as a negative number.
    if (!(x >= 0.0)) return 0;
    return uint64_t(std::floor(x * 1e11));
}

} // namespace

void MoverUpgradeDataBox::Clear() {
    maxGrade_ = -1;
    grades_.clear();
    items_.clear();
    totalWeight_ = 0;
}

bool MoverUpgradeDataBox::mudb_Load() {
    FUNCTION_TRACE("MoverUpgradeDataBox::mudb_Load");
    Clear();
    if (!(ReadOrReport(rate_) && ReadOrReport(eachRate_) && ReadOrReport(subRate_) && ReadOrReport(effect_)))
        return false;
    const uint32_t grades = subRate_.dr_GetRecordCount();
    if (grades == 0) return Fail("RareMoverSubRate Need Default Grade");
    // The row number is the grade in both tables, so they must have the same length.
    if (grades != effect_.dr_GetRecordCount())
        return Fail("Grade is Not Match.(RareMoverSubRate.orv and MoverUpgradeEffect.orv)", int(grades));
    maxGrade_ = int32_t(grades) - 1;
    grades_.resize(grades);
    for (uint32_t g = 0; g < grades; ++g) {
        const MoverUpgradeEffect* row = effect_.bdb_GetRow(g);
        // The largest grade and the list are already set here, so they are cleared before the
        // failure is reported.
        if (row == nullptr) return Clear(), Fail("MoverUpgradeEffect Data NULL", int(g));
        mover::GradeEffect& e = grades_[g];
        e.row = row;
        e.speedBonus = U16(row->raw, 0);
        e.recovery1 = U16(row->raw, 2);
        e.recovery2 = U16(row->raw, 4);
        e.castReduction = U16(row->raw, 6);
        e.coolReduction = U16(row->raw, 8);
        e.strength = row->raw[74];
        const std::string state = TextAt(row->raw, 42);
        // A dash means the grade has no state, and the record keeps kNoAbstate and a null entry.
        if (state != "-") {
            const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(state.c_str());
            const AbnormalStateDictionary::AbStateEntry* entry = index == AbnormalStateDictionary::kUnknownIndex
                                            ? nullptr
                                            : AbnormalStateDictionary::AbState::as_FromIndex(index);
            if (entry == nullptr || entry->row == nullptr) {
                g_Assert.ac_AssertFail("RareMoverSubRate.orv AbStateIDX Invalid Data ", state.c_str());
                Clear();
                return false;
            }
            e.abstateIndex = index;
            e.abstate = entry;
        }
    }
    for (uint32_t i = 0; i < eachRate_.dr_GetRecordCount(); ++i) {
        const RareMoverEachRate* row = eachRate_.bdb_GetRow(i);
        if (row == nullptr) return Clear(), Fail("RareMoverEachRate Data NULL", int(i));
        const std::string name = TextAt(row->raw, 0);
        const uint16_t item = g_ItemDataBox.idb_IndexFromName(name.c_str());
        if (item == 0xFFFF) {
            g_Assert.ac_AssertFail("RareMoverEachRate Invalid Item Index", name.c_str());
            Clear();
            return false;
        }
        // Stores the running total, not the row's own weight: weights 30, 50 and 20 are kept as
        // 30, 80 and 100.
        totalWeight_ += U16(row->raw, 32);
        items_.push_back({item, totalWeight_});
    }
    // The draw takes a remainder by the total: listed items need weight.
    if (!items_.empty() && totalWeight_ == 0) {
        g_Assert.ac_AssertFail("RareMoverEachRate.orv : total weight 0", int(items_.size()));
        Clear();
        return false;
    }
    return true;
}

bool MoverUpgradeDataBox::mudb_RareCheck(uint32_t rateIndex, uint32_t grade) const {
    return mudb_RareCheckDraw(rateIndex, grade, WellRandomGlobalNext());
}

bool MoverUpgradeDataBox::mudb_RareCheckDraw(uint32_t rateIndex, uint32_t grade, double x) const {
    const uint32_t rows = rate_.dr_GetRecordCount();
    if (rows == 0) return false;
    // An index past the end uses the last row. The grade's extra rate is added below, and a grade
    // without a row adds nothing.
    const RareMoverRate* row = rate_.bdb_GetRow(rateIndex < rows ? rateIndex : rows - 1);
    uint32_t rate = U16(row->raw, 0);
    if (const RareMoverSubRate* sub = grade < subRate_.dr_GetRecordCount() ? subRate_.bdb_GetRow(grade) : nullptr)
        rate += U16(sub->raw, 0);
    // The draw lies in 1 to 1000, so a rate of 250 succeeds for remainders 0 to 249. Rate 0 never
    // succeeds and 1000 or more always does.
    return rate >= Scaled(x) % 1000 + 1;
}

const mover::GradeEffect* MoverUpgradeDataBox::mudb_GetGradeEffect(uint32_t grade) const {
    return grade < grades_.size() ? &grades_[grade] : nullptr;
}

uint16_t MoverUpgradeDataBox::mudb_RandomItem() const { return mudb_RandomItemDraw(WellRandomGlobalNext()); }

uint16_t MoverUpgradeDataBox::mudb_RandomItemDraw(double x) const {
    if (items_.empty() || totalWeight_ == 0) return 0xFFFF;
    // With running totals 30, 80 and 100, a remainder of 29 picks the first item and 30 the
    // second. An item of weight 0 is never picked, as its total equals the one before it.
    const uint64_t a = Scaled(x) % totalWeight_;
    for (const mover::EachRateItem& item : items_)
        if (item.cumulative >= a + 1) return item.itemId;
    return 0xFFFF;
}

bool MoverUpgradeDataBox::mudb_IsEachRateItem(uint16_t itemId) const {
    // 0xFFFF is the answer for no item, so it must not count as a listed one.
    if (itemId == 0xFFFF) return false;
    for (const mover::EachRateItem& item : items_)
        if (item.itemId == itemId) return true;
    return false;
}
