/*
 * Turns rows of angle and rate into a dense table with one rate per two degrees, and answers
 * lookups by the difference of two directions. Loading places the given rows, insists on a rate at
 * both ends and then fills the gaps, so a loaded table has no empty unit. A lookup first folds the
 * difference onto the half circle and then indexes the table directly, so dt_Load has to run
 * before the first lookup.
 */
#include "combat/DamageByAngle.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/OrvelRadian.h"
#include "server/StartupLoad.h"

namespace DamageByAngle {

DamageTable g_MobDamageTable;
DamageTable g_ChrDamageTable;

namespace {
constexpr const char* kExit = "DamageByAngle::DamageTable::dt_Load";
}

void DamageTable::dt_Load(const char* worldName, const char* section) {
    FUNCTION_TRACE("DamageByAngle::DamageTable::dt_Load");
    // Zero marks a unit that has no rate yet. The duplicate test, the end test and the gap search
    // below all rely on it, so a row whose rate is 0 counts as absent.
    for (int32_t& r : rate_) r = 0;
    OrvelScript doc;
    if (!startup::ReadWorldText(doc, worldName, "DamageByAngle.txt"))
        startup::Stop("DamageByAngle::DamageTable::dt_Load : Error in DamageByAngle.txt", 0, kExit);
    const ORTable* table = doc.ss_FindTable(section);
    const uint32_t rows = table ? uint32_t(table->records.size()) : 0;
    for (uint32_t i = 0; i < rows; ++i) {
        int64_t angle = 0, rate = 0, check = -1;
        startup::TextNumber(*table, i, 0, &angle);
        startup::TextNumber(*table, i, 1, &rate);
        startup::TextNumber(*table, i, 2, &check);
        // Each column is a 16-bit word.
        angle = uint16_t(angle), rate = uint16_t(rate), check = check < 0 ? -1 : uint16_t(check);
        // A negative check stays -1, which no 16-bit angle can equal, so it stops the load instead
        // of wrapping into a match.
        if (check != angle) startup::Stop("DamageByAngle::DamageTable::dt_Load : CheckSum Error", int(i), kExit);
        int unit = OrvelRadian::sr_degree2sr(int(angle));
        if (unit > 90) startup::Stop("DamageByAngle::DamageTable::dt_Load : angle must be in 0~180", int(angle), kExit);
        if (rate_[unit] != 0) startup::Stop("DamageByAngle::DamageTable::dt_Load : Duplicate angle", int(angle), kExit);
        rate_[unit] = int32_t(rate);
    }
    if (rate_[0] == 0 || rate_[90] == 0)
        startup::Stop("DamageByAngle::DamageTable::dt_Load : there must be 0 and 180", 0, kExit);
    // Gaps walk step by step toward the next given rate.
    for (int i = 1; i < 90; ++i) {
        if (rate_[i] != 0) continue;
        int32_t before = rate_[i - 1];
        if (before == 0) startup::Stop("DamageByAngle::DamageTable::dt_Load : Upper Bound not found", i, kExit);
        int j = i + 1;
        while (j <= 90 && rate_[j] == 0) ++j;
        if (j > 90) startup::Stop("DamageByAngle::DamageTable::dt_Load : Lower Bound not found", i, kExit);
        // Each filled unit becomes the start of the next step. With 1000 at unit 0 and 1200 at
        // unit 4, unit 1 gets 1000 + 200/4 = 1050, unit 2 gets 1050 + 150/3 = 1100 and unit 3 gets
        // 1100 + 100/2 = 1150.
        rate_[i] = before + (rate_[j] - before) / (j - i + 1);
    }
}

int32_t DamageTable::operator[](int64_t delta) const {
    // Any difference of two directions folds into the angle between them.
    uint64_t d = delta < 0 ? 0 - uint64_t(delta) : uint64_t(delta);
    if (d > 90) {
        // A full circle is 180 units. A difference of 100 gives 9 - 89 = -80, so 80; 180 gives 0
        // and 270 gives 90.
        const int64_t folded = int64_t((d - 91) % 180) - 89;
        d = uint64_t(folded < 0 ? -folded : folded);
    }
    if (d < uint64_t(kUnits)) return rate_[d];
    g_Assert.ac_AssertFail("DamageByAngle::DamageTable::operator [] : Invalid delta", int(d));
    return 1000;
}

} // namespace DamageByAngle
