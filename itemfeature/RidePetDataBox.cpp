/*
 * Registers the riding items and their food in the use-effect table and then hands the same rows
 * to the horse table. Loading needs the item table to be filled already, because foods are looked
 * up there by name. A bad row ends the build with false, which the load turns into a stop.
 */
#include "itemfeature/RidePetDataBox.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "mob/HorseTable.h"
#include "server/StartupLoad.h"

RidePetDataBox g_RidePetDataBox;

namespace {
constexpr size_t kRideFoodName = 132, kRideFoodWidth = 32;
constexpr int32_t kRideCursorEnd = -10;
} // namespace

bool RidePetDataBox::rpdb_Build(const Riding* rows, uint32_t count, uint16_t rideSkill, uint16_t foodSkill) {
    if (!items_.cideb_Build(rows, count, &UseEffect::Ride(), rideSkill)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const char* field = reinterpret_cast<const char*>(&rows[i]) + kRideFoodName;
        // The length is capped at the field width, since a name filling all 32 bytes may have no
        // terminating zero.
        const std::string food(field, strnlen(field, kRideFoodWidth));
        if (food == "-") continue;
        const uint16_t id = g_ItemDataBox.idb_IndexFromName(food.c_str());
        if (id == ItemDataBox::kNoItem) {
            g_Assert.ac_AssertFail("RidePetDataBox::rpdb_Load : Invalid food", food.c_str());
            return false;
        }
        UseEffect::g_UsedItemEffect.uie_SetEffect(id, &UseEffect::HorseFood(), foodSkill);
    }
    return true;
}

void RidePetDataBox::rpdb_Load() {
    FUNCTION_TRACE("RidePetDataBox::rpdb_Load");
    startup::ReadTableOrStop(rows_, "Riding.orv");
    // The build takes a pointer and a count, so the rows are first copied into one contiguous
    // array.
    std::vector<Riding> rows;
    for (uint32_t i = 0; const Riding* r = rows_.bdb_GetRow(i); ++i) rows.push_back(*r);
    const UseEffect::UsedItemEffect& effects = UseEffect::g_UsedItemEffect;
    if (!rpdb_Build(rows.data(), uint32_t(rows.size()), effects.uie_UseSkillID("UseRide"),
                    effects.uie_UseSkillID("UseSkill")))
        g_Assert.ac_AssertExit("RidePetDataBox::rpdb_Load");
    horse::g_RideTable.BuildFrom(rows_);
}

// With two rows the cursor goes from -1 to 0 and 1, both true, then to -10 with false.
bool RidePetDataBox::rpdb_Next(int32_t& cursor) const {
    if (cursor < -1) return false;
    ++cursor;
    if (cursor < int32_t(items_.cideb_Index().size())) return true;
    cursor = kRideCursorEnd;
    return false;
}
