/*
 * Breeds monsters for scripts from stored regeneration tables or straight from a monster name. The
 * table route finds the document, picks one group row by name, and passes each regeneration row of
 * that group to the hatchery along with the group row. The two Lua forms only fix the owner and
 * choose whether a point is given. The summon skips the tables and fills the breeding arguments
 * itself.
 */
#include "script/ScriptBreed.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelScript.h"
#include "mob/KQRegenTable.h"
#include "mob/MobHatchery.h"
#include "world/FieldMapBase.h"
#include "world/OrvelObject.h"

namespace ScriptBreed {

namespace {

// Row names fill a 20-byte field that may lack a terminator. All 20 bytes are compared, so a row
// must be zero-padded after its name to match, case counts, and a longer group name is cut to 20.
bool SameGroup(const uint8_t* row, const char* group) {
    char a[21] = {}, b[21] = {};
    std::memcpy(a, row, 20);
    std::memcpy(b, group, strnlen(group, 20));
    return std::memcmp(a, b, 20) == 0;
}

} // namespace

int esr_Regen(const char* mapName, const char* tableName, const char* groupName, const char* owner, const int32_t* x,
              const int32_t* y) {
    if (mapName == nullptr || tableName == nullptr || groupName == nullptr) return 0;
    const OrvelScript* doc = g_KQRegenTable.kqrt_Find(tableName);
    if (doc == nullptr) {
        g_Assert.ac_AssertFail("ScriptBreed::esr_Regen : Invalid regen table", tableName);
        return 0;
    }
    const ORTable* groups = doc->ss_FindTable("MobRegenGroup");
    const ORTable* rows = doc->ss_FindTable("MobRegen");
    if (groups == nullptr || rows == nullptr || groups->recordSize < MobHatchery::kGroupRowSize ||
        rows->recordSize < MobHatchery::kRegenRowSize)
        return 0;
    // A private copy, so the point written below does not alter the shared table for later calls.
    uint8_t group[MobHatchery::kGroupRowSize] = {};
    bool found = false;
    for (const ORRecord& r : groups->records)
        if (SameGroup(r.data.get(), groupName)) {
            std::memcpy(group, r.data.get(), sizeof group);
            found = true;
            break;
        }
    if (!found) {
        g_Assert.ac_AssertFail("ScriptBreed::esr_Regen : Invalid regen group", groupName);
        return 0;
    }
    // The coordinates sit at bytes 21 and 25, off any 4-byte boundary, hence memcpy instead of an
    // int store.
    if (x != nullptr) std::memcpy(group + 21, x, 4);
    if (y != nullptr) std::memcpy(group + 25, y, 4);
    int bred = 0;
    for (const ORRecord& r : rows->records)
        if (SameGroup(r.data.get(), groupName)) {
            g_MobHatchery.mh_ScriptBreed(mapName, r.data.get(), group, owner);
            // Counts rows handed over, not monsters placed.
            ++bred;
        }
    return bred;
}

int cGroupRegenInstance(const char* mapName, const char* tableName, const char* groupName) {
    return esr_Regen(mapName, tableName, groupName, "Def");
}

int cGroupRegenInstance_XY(const char* mapName, const char* tableName, const char* groupName, int32_t x, int32_t y) {
    return esr_Regen(mapName, tableName, groupName, "Def", &x, &y);
}

bool esr_Summon(const char* mapName, const char* mobName, int32_t x, int32_t y, int32_t count) {
    MobRegenClass::MobBreedArgs a;
    a.mapName = mapName;
    a.x = x, a.y = y;
    // A null name goes on as kNoMob, not into the lookup.
    a.mobId = mobName ? g_MobDataBox.mdb_IndexFromName(mobName) : MobDataBox::kNoMob;
    a.count = count;
    // Placed once, at the next walk.
    a.regenSeconds = 0;
    a.regenerations = 1;
    a.owner = "Def";
    return g_MobHatchery.mh_MobBreed(a);
}

} // namespace ScriptBreed
