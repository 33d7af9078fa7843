/*
 * Loads named roaming paths from script files and steers monsters along them. At load, each name
 * listed for the world becomes a path in the global set, and a monster's mob state then holds a
 * bare pointer to one path and its own cursor, so many monsters can share a path. While a monster
 * walks, sm_NextPathPoint compares its position with the cursor's point, moves the cursor on when
 * it is reached and answers the step to take. A monster without mob state or path is left alone.
 */
#include "mob/MobRoaming.h"

#include <algorithm>
#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "mob/MobState.h"
#include "server/StartupLoad.h"
#include "world/DirectDistanceTable.h"
#include "world/OrvelMob.h"

namespace MobRoaming {

MobRoamingSet g_MobRoamingSet;

namespace {

constexpr size_t kNameWidth = 20;

// A point row of table "Roaming" (42 bytes): a first column not read, X, Y,
// a marker of 20 and further columns not read.
constexpr size_t kX = 2, kY = 6, kMarker = 10, kMarkerWidth = 20, kRowSize = 42;

MobRoamingPoint PointFromRow(const uint8_t* data, int recordSize) {
    // A shorter row reads as if zero-filled: nothing past its end is read.
    uint8_t row[kRowSize] = {};
    std::memcpy(row, data, std::min(size_t(std::max(recordSize, 0)), kRowSize));
    MobRoamingPoint point;
    std::memcpy(&point.x, row + kX, 4);
    std::memcpy(&point.y, row + kY, 4);
    const char* marker = reinterpret_cast<const char*>(row + kMarker);
    size_t length = strnlen(marker, kMarkerWidth);
    // The length must match as well as the letters, so a longer word that begins with "return"
    // stays ordinary. strnlen keeps a marker that fills all 20 bytes from being read past its end.
    auto is = [&](const char* word) { return length == strlen(word) && std::memcmp(marker, word, length) == 0; };
    point.marker = is("return") ? MobRoamingPoint::kReturn
                   : is("rotate") ? MobRoamingPoint::kRotate
                                  : MobRoamingPoint::kOrdinary;
    return point;
}

// Names are cut at 20 bytes and need no terminator there; storing and finding both go through
// this, so they agree on the key.
std::string Key(const char* name) { return std::string(name, strnlen(name, kNameWidth)); }

MobRoamingState* RoamingOf(OrvelObjectClass::OrvelMob& mob) {
    MobState* state = MobState::Of(mob);
    return state ? &state->roaming : nullptr;
}

} // namespace

// Walks to the end and back. With 4 unmarked points the index goes 0, 1, 2, 3, then 2, 1, 0 with
// the back bit set, then 1 again without it.
void MobRoamingCursor::mrc_Next(const MobRoamingPath& path) {
    const uint32_t n = path.mrp_Count();
    const uint32_t i = mrc_Index();
    if (mrc_IsBack()) {
        // Index 0 is the turning point of the way back: the next value is 1 with the back bit
        // clear.
        value_ = i > 0 ? uint16_t((i - 1) | kBack) : uint16_t(1);
        return;
    }
    const uint32_t next = i + 1;
    // Turning back at the end; with one point n - 2 is past the end, so the
    // walk stops there.
    const uint16_t back = uint16_t(((n - 2) & kIndexMask) | kBack);
    if (next >= n) {
        value_ = back;
        return;
    }
    // The marker is read on the point ahead, before it is stepped on. With "rotate" at index 3, a
    // cursor at 2 goes to 0 and point 3 is not visited.
    switch (path.mrp_Point(next).marker) {
    case MobRoamingPoint::kReturn: value_ = back; break;
    case MobRoamingPoint::kRotate: value_ = 0; break;
    default: value_ = uint16_t(next); break;
    }
}

const MobRoamingPath* MobRoamingSet::mrs_Get(const char* name) const {
    auto it = paths_.find(Key(name));
    return it == paths_.end() ? nullptr : it->second.get();
}

// Paths are kept by name alone, so a known name is answered without reading a file, whichever
// world asks. Otherwise the world's own folder is tried before the common one, and null means
// neither file could be read. A file without the "Roaming" table still gives a path, an empty one.
const MobRoamingPath* MobRoamingSet::mrs_Load(const char* worldName, const char* name) {
    std::string key = Key(name);
    if (const MobRoamingPath* path = mrs_Get(key.c_str())) return path;
    OrvelScript doc;
    std::string own = std::string("../9Data/Orvel/World/") + worldName + "/MobRoam/" + key + ".txt";
    if (!doc.ss_ReadFile(own.c_str())) {
        doc.ss_Clear();
        if (!doc.ss_ReadFile(("../9Data/Orvel/MobRoam/" + key + ".txt").c_str())) return nullptr;
    }
    auto [it, inserted] = paths_.emplace(key, std::make_unique<MobRoamingPath>());
    if (!inserted || !it->second)
        startup::Stop("MobRoaming::MobRoamingSet::mrs_Load : Error in load", key.c_str(),
                      "MobRoaming::MobRoamingSet::mrs_Load");
    MobRoamingPath& path = *it->second;
    if (const ORTable* table = doc.ss_FindTable("Roaming"))
        for (const ORRecord& record : table->records)
            path.mrp_Append(PointFromRow(record.data.get(), table->recordSize));
    return &path;
}

void MobRoamingSet::mrs_Load(const char* worldName) {
    FUNCTION_TRACE("MobRoaming::MobRoamingSet::mrs_Load");
    OrvelScript list;
    if (!list.ss_ReadFile("../9Data/Orvel/World/QuillScript.txt"))
        startup::Stop("MobRoaming::MobRoamingSet::mrs_Load : Option read error", list.ss_ErrorLine(),
                      "MobRoaming::MobRoamingSet::mrs_Load");
    const ORTable* table = list.ss_FindTable("RoamingData");
    if (!table) return;
    int column = table->FindColumn(Name5("RoamingFile"));
    for (uint32_t i = 0; i < table->records.size(); ++i) {
        // The field count is checked first so that Field is not asked for a column the row lacks.
        int kind = column < 0 || table->records[i].fieldCount <= column ? 0 : table->Field(i, column).f_Kind();
        if (kind != kORString)
            startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Type error", kind, "ScenarioBookShelf::sbs_LoadScripts");
        std::string name = startup::TextString(*table, i, column);
        if (!mrs_Load(worldName, name.c_str()))
            startup::Stop("MobRoaming::MobRoamingSet::mrs_Load : Roaming Data(in QuillScript.txt)not found", name.c_str(),
                          "ScenarioBookShelf::sbs_LoadScripts");
    }
}

void so_mob_RoamingPathSet(OrvelObjectClass::OrvelMob& mob, const MobRoamingPath* path) {
    MobRoamingState* roaming = RoamingOf(mob);
    if (!roaming) return;
    roaming->path = path;
    // A new path starts from the cursor's restart position, since the old index belongs to another
    // path. Clearing the path leaves the cursor as it was.
    if (path) roaming->cursor.mrc_Restart();
}

const MobRoamingPath* sm_GetRoamingPath(OrvelObjectClass::OrvelMob& mob) {
    MobRoamingState* roaming = RoamingOf(mob);
    return roaming ? roaming->path : nullptr;
}

// On false the step is 0, 0 and arrived is false, but distance is not written, so callers must
// test the result before using it.
bool sm_NextPathPoint(OrvelObjectClass::OrvelMob& mob, int32_t* dx, int32_t* dy, uint32_t* distance,
                      bool* arrived) {
    *dx = 0;
    *dy = 0;
    *arrived = false;
    MobRoamingState* roaming = RoamingOf(mob);
    if (!roaming || !roaming->path) return false;
    const MobRoamingPath& path = *roaming->path;
    if (roaming->cursor.mrc_Index() >= path.mrp_Count()) return false;
    const MobRoamingPoint* target = &path.mrp_Point(roaming->cursor.mrc_Index());
    // The limit is a squared distance, so a point counts as reached within 10 units: an offset of
    // 6, 8 gives 36 + 64 = 100 and still passes.
    if (mob.so_DistanceSquareTo(target->x, target->y) <= 100) {
        roaming->cursor.mrc_Next(path);
        // The walk can only stop past the end of a one-point path, where the
        // cursor never stands on a point; stay on the reached one then.
        if (roaming->cursor.mrc_Index() < path.mrp_Count()) target = &path.mrp_Point(roaming->cursor.mrc_Index());
        mob.sm_ClearChaseBit();
        *arrived = true;
    }
    *dx = target->x - mob.so_GetLocationX();
    *dy = target->y - mob.so_GetLocationY();
    *distance = g_DirectDistanceTable.ddt_Distance(*dx, *dy);
    // The spawn point moves along with the target, so it is the current path point and not the
    // place where the monster first appeared.
    mob.sm_SpawnPoint() = {target->x, target->y};
    return true;
}

// Sets the spawn point to the cursor's point without moving the cursor; an empty path or a cursor
// past the end leaves it unchanged.
void sm_HomeToPathPoint(OrvelObjectClass::OrvelMob& mob) {
    MobRoamingState* roaming = RoamingOf(mob);
    if (!roaming || !roaming->path) return;
    uint16_t i = roaming->cursor.mrc_Index();
    if (i >= roaming->path->mrp_Count()) return;
    const MobRoamingPoint& point = roaming->path->mrp_Point(i);
    mob.sm_SpawnPoint() = {point.x, point.y};
}

bool sm_IsChased(const OrvelObjectClass::OrvelMob& mob) { return mob.sm_IsChased(); }

void mrc_Restart(OrvelObjectClass::OrvelMob& mob) {
    if (MobRoamingState* roaming = RoamingOf(mob)) roaming->cursor.mrc_Restart();
}

} // namespace MobRoaming
