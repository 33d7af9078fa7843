/*
 * Sets up a running map from its field row and answers queries about it: revive point, areas,
 * paths, random points, films, script events and object counts. fm_TryInit comes first, since it
 * fills in the row, block data, object lists and scenario player that the queries read. Queries on
 * the row, blocks, films and object lists test for a missing part and return a fixed answer.
 * Object counts walk the x list between the two sentinels. The load counters and the mini-house
 * name are shared by all maps.
 */
#include "world/FieldMap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "lua/LuaService.h"
#include "mob/MobHatcheryService.h"
#include "script/ScriptService.h"
#include "world/BlockDistribute.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapBlockInformation.h"
#include "world/MapInfoFields.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"

Name3 FieldMap::s_MiniHouseMapName;

namespace {
// Running totals over all maps, written to MapLoad.txt by fm_TryInit and set back to 0 only by
// fm_ResetLoadRecord.
int32_t g_mapsLoaded = 0;
uint64_t g_scenarioBytes = 0;
} // namespace

void FieldMap::fm_ResetLoadRecord() {
    g_mapsLoaded = 0;
    g_scenarioBytes = 0;
}

FieldMap::FieldMap(const char* name, OrvelObjectManager* manager) : FieldMapBase(manager) { fm_Name.fn_Set(name); }

FieldMap::~FieldMap() = default;

// Returns null on success, otherwise the text that names the failed step. The row is kept as a
// pointer, not copied, so it must outlive the map. The steps that can fail come before
// fe_RegistMap, so a failed map is never registered.
WorldLoadStop FieldMap::fm_TryInit(const uint8_t* fieldRow, const char* worldFolder, const char* mapName,
                                   FieldEnvironment& environment) {
    FUNCTION_TRACE("FieldMap::fm_Init");
    // 1-3.
    fm_GTSeed = 255;
    fm_Battle = 0;
    Name3 base;
    // The map information is looked up by the name in the row, not by mapName, so a map run under
    // another name still gets the information of its row.
    std::memcpy(base.fn_Bytes, fieldRow + FieldListRow::kName, 12);
    int32_t id = g_MapDataBox.mdb_IDFromName(base);
    fm_MapInfo = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    fm_ExpBonusRate = 1000;
    fm_ItemBonusRate = 1000;
    fm_KQHandle = -1;
    fm_KQNumber = -1;

    // 4. Name, row and scan strategy.
    Name3 name(mapName);
    fm_FieldRow = fieldRow;
    if (fieldRow[FieldListRow::kMapKind] == 2) {
        // There is one such name for all maps, so the mini house loaded last sets it.
        s_MiniHouseMapName = name;
        fm_Scan = kScanMiniHouse;
    } else {
        fm_Scan = kScanNormal;
    }

    // 5. Block information and size.
    uint32_t width = 0, height = 0;
    WorldLoadStop stop = nullptr;
    fm_BlockInfo = MapBlock::g_MapBlockInformationBox.mbib_TryLoad(name, fieldRow, &width, &height, &stop);
    // Runs before the stop is tested, so a failed block load is signalled as well.
    MapBlock::mbi_BlockDataChanged();
    if (stop) return stop;

    // 6. Monster regeneration.
    mob::hatchery().mh_Load(worldFolder, NameStringRing::nsr_Name3(name));

    // 7-8. Sentinels and the two lists.
    fmb_InitLists(NameStringRing::nsr_Name3(name), width, height);

    // 9. Scenario player.
    fm_Cinema = script::service().ss_NewCinemaComplex();
    if (!fm_Cinema) {
        g_Assert.ac_AssertFail("FieldMap::fm_Init : Memory Leak", 0);
        return "FieldMap::fm_Init";
    }

    // 10. The map-load record.
    g_scenarioBytes += fm_Cinema->cc_MemorySize();
    // The file is opened for appending and a failure to open it is ignored. The index starts at 0
    // and the bytes are a running total: players of 1000 and 500 bytes give [0] with 1000 and [1]
    // with 1500.
    if (FILE* f = fopen("MapLoad.txt", "a")) {
        fprintf(f, "[%d]%s/%d\n", g_mapsLoaded, NameStringRing::nsr_Name3(name), int(g_scenarioBytes));
        fclose(f);
    }
    ++g_mapsLoaded;

    // 11. The scenario player plays on this map from its centre object.
    fm_Cinema->cc_SetArgument(this, fm_GetCenterObject());

    // 12-13.
    if (fieldRow[FieldListRow::kBattleFlag] != 0) fm_Battle = 1;
    environment.fe_RegistMap(this);

    // 14.
    fm_DeadCounts.assign(size_t(g_MobDataBox.mdb_GetIDCount()), 0);
    fm_TopView = 0;
    // Passing null also clears the script function names.
    fm_SetScript(nullptr);
    fm_ReviveFlags = 0x03;
    fm_ReviveValue = 180;
    fm_InstanceLevel = 3;
    return nullptr;
}

uint8_t FieldMap::fm_GetMapKind() const { return fm_FieldRow ? fm_FieldRow[FieldListRow::kMapKind] : 0; }

uint32_t FieldMap::fm_GetViewDistance() const { return MapInfoWorldField::ViewDistance(fm_MapInfo); }

// The caller may write through the reference. An id beyond the table gets a shared spare that is
// zeroed on each such call, so counts stored there do not last.
uint16_t& FieldMap::fm_MobDeadCount(uint16_t mobID) {
    static uint16_t spare;
    if (mobID >= fm_DeadCounts.size()) {
        spare = 0;
        return spare;
    }
    return fm_DeadCounts[mobID];
}

bool FieldMap::fm_GetRegenCityLinkData(MapLinkRecord* out) const {
    if (!fm_FieldRow || !out) return false;
    Name3 revive;
    std::memcpy(revive.fn_Bytes, fm_FieldRow + FieldListRow::kReviveMap, 12);
    out->mlr_SetClientMap(revive);
    out->mlr_SetMap(revive);
    int n = fm_FieldRow[FieldListRow::kRevivePointCount];
    int index = 0;
    // The row holds four points, so a draw of 4 or more falls back to the first one, as does a
    // count of 0 or above 100.
    if (n >= 1 && n <= 100) {
        int drawn = g_RandomTable.rt_TableRandom(n);
        if (drawn < FieldListRow::kMaxRevivePoints) index = drawn;
    }
    out->mlr_SetPoint(int32_t(FieldListRow::ReviveX(fm_FieldRow, index)),
                      int32_t(FieldListRow::ReviveY(fm_FieldRow, index)));
    out->mlr_SetTrailing(0);
    return true;
}

bool FieldMap::fm_IsInArea(const Name8& area, uint32_t x, uint32_t y) const {
    if (!fm_BlockInfo) return false;
    const MapAreaContainer::AreaElement* a = fm_BlockInfo->mbi_Areas().mac_Find(area);
    return a && a->ae_IsInside(float(x), float(y));
}

bool FieldMap::fm_HasArea(const Name8& area) const {
    return fm_BlockInfo && fm_BlockInfo->mbi_Areas().mac_Find(area) != nullptr;
}

// Without block data or a test the answer is true, while the area queries above answer false.
bool FieldMap::fm_BlockInfoCall(uint32_t x, uint32_t y,
                                bool (MapBlock::MapBlockInformation::*test)(uint32_t, uint32_t) const) const {
    if (!fm_BlockInfo || !test) return true;
    return (fm_BlockInfo->*test)(x, y);
}

namespace {
uint32_t Distance(int64_t dx, int64_t dy) {
    // The difference of two 32-bit coordinates can need 33 bits, so the table is used only when
    // both fit its arguments. The square root below drops the fraction.
    if (g_DirectDistanceTable.ddt_IsReady() && dx >= INT32_MIN && dx <= INT32_MAX && dy >= INT32_MIN && dy <= INT32_MAX)
        return g_DirectDistanceTable.ddt_Distance(int32_t(dx), int32_t(dy));
    return uint32_t(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
}
} // namespace

// Samples the line from start to end and leaves the last free point in out. Returns 0 when the end
// is reached or only the last sample is blocked, 1 when an earlier one is blocked, and 2 when the
// distance exceeds the limit, with out untouched. The start itself is not tested.
int FieldMap::fm_FindBlockLocation(const LocationRecord& start, uint32_t limit, const LocationRecord& end,
                                   LocationRecord* out, BlockedTest blocked) const {
    int64_t dx = int64_t(end.x) - start.x, dy = int64_t(end.y) - start.y;
    uint32_t d = Distance(dx, dy);
    if (d > limit) return 2;
    *out = start;
    // Keeps the steps under about 16 units: a distance of 100 gives 7 steps of some 14 units. The
    // last sample, i equal to n, falls exactly on the end.
    uint32_t n = d / 16 + 1;
    for (uint32_t i = 1; i <= n; ++i) {
        LocationRecord p{int32_t(start.x + dx * i / n), int32_t(start.y + dy * i / n)};
        if (blocked && blocked(*this, uint32_t(p.x), uint32_t(p.y))) return i < n ? 1 : 0;
        *out = p;
    }
    return 0;
}

// Tests the midpoint and then both halves, until the pieces are shorter than 5 units. The two end
// points are not tested, and a missing test gives false, whereas fm_FindBlockLocation then treats
// nothing as blocked.
bool FieldMap::fm_IsStraightPath(const LocationRecord* a, const LocationRecord* b, BlockedTest blocked) const {
    if (!a || !b || !blocked) return false;
    int64_t dx = int64_t(b->x) - a->x, dy = int64_t(b->y) - a->y;
    // Compares squares to avoid a root: offsets 3 and 3 give 18 and end the recursion, while 3 and
    // 4 give 25 and split once more.
    if (dx * dx + dy * dy < 25) return true;
    // The sum is unsigned because two large positive coordinates could overflow a signed one.
    LocationRecord m{int32_t((uint32_t(a->x) + uint32_t(b->x)) / 2), int32_t((uint32_t(a->y) + uint32_t(b->y)) / 2)};
    if (blocked(*this, uint32_t(m.x), uint32_t(m.y))) return false;
    return fm_IsStraightPath(a, &m, blocked) && fm_IsStraightPath(&m, b, blocked);
}

bool FieldMap::fm_RandomPoint(LocationRecord* out) const {
    if (!fm_BlockInfo || !fm_BlockInfo->mbi_Distribution()) return false;
    uint32_t x = 0, y = 0;
    if (!fm_BlockInfo->mbi_Distribution()->bd_RandomPoint(&x, &y)) return false;
    *out = {int32_t(x), int32_t(y)};
    return true;
}

// Takes ownership and destroys the former player. Null is allowed; fm_PlayFilm then returns -1.
void FieldMap::fm_SetScenarioPlayer(std::unique_ptr<Movie::CinemaComplex> player) { fm_Cinema = std::move(player); }

int32_t FieldMap::fm_PlayFilm(const char* film, const void* argument) {
    return fm_Cinema ? fm_Cinema->cc_PlayFilm(film, argument, this) : -1;
}

void FieldMap::fm_DropFilm(const char* film) {
    if (fm_Cinema) fm_Cinema->cc_StopFilm(film, this);
    // The doors are closed even when the map has no scenario player.
    if (fm_BlockInfo) fm_BlockInfo->mbi_Doors().mda_CloseAllDoor(*fm_BlockInfo);
}

int32_t FieldMap::fm_ScriptInterrupt(int32_t event, const void* argument) {
    return fm_Cinema ? fm_Cinema->cc_ScriptInterrupt(event, argument) : 0;
}

void FieldMap::fm_SetScript(LuaScriptScenario* scenario) {
    fm_Script.scenario = scenario;
    if (!scenario)
        for (std::string& f : fm_Script.functions) f.clear();
}

// Needs a scenario to be set first. A null name removes the function, so fm_ScriptEvent returns 0
// for that event; a long name is cut to kScriptNameSize - 1 characters.
bool FieldMap::fm_SetScriptFunction(int event, const char* name) {
    if (!fm_Script.scenario || event < 0 || event >= kScriptEvents) return false;
    fm_Script.functions[event] = name ? std::string(name, strnlen(name, kScriptNameSize - 1)) : std::string();
    return true;
}

int32_t FieldMap::fm_ScriptEvent(int event, LuaScriptArgument::LuaArgumentDefault& argument) {
    if (!fm_Script.scenario || event < 0 || event >= kScriptEvents || fm_Script.functions[event].empty()) return 0;
    return lua::service().lss_FuncExec(fm_Script.scenario, fm_Script.functions[event].c_str(), argument);
}

template <class Fn>
void FieldMap::ForEachObject(Fn fn) const {
    if (!fm_Low || !fm_High) return;
    // The x list holds every object standing on the map between its end sentinels.
    const SlantedCoordList::CoordedNode* end = &fm_High->so_XLink();
    // Ends the walk after 200000 nodes, so a list that loops back on itself cannot hang the
    // server.
    size_t guard = 0;
    for (const SlantedCoordList::CoordedNode* n = fm_Low->so_XLink().cn_Next; n && n != end; n = n->cn_Next) {
        if (++guard > 200000) break;
        // The next link is read after fn returns, so fn must not unlink or delete the object it is
        // given.
        if (OrvelObjectClass::OrvelObject* o = n->cn_Owner()) fn(*o);
    }
}

void FieldMap::fm_DistrubuteCalculate(Name3* name, int32_t* players, int32_t* mobs) const {
    if (name) *name = fm_Name;
    int32_t p = 0, m = 0;
    ForEachObject([&](OrvelObjectClass::OrvelObject& o) {
        uint8_t kind = o.so_ObjectType();
        if (kind == ObjectKind::Player) ++p;
        else if (kind == ObjectKind::Mob) ++m;
    });
    if (players) *players = p;
    if (mobs) *mobs = m;
}

// Counts only players in modes 1, 2, 4 and 6, so the result can be lower than the player count of
// fm_DistrubuteCalculate.
int32_t FieldMap::fm_CountPlayers() const {
    int32_t n = 0;
    ForEachObject([&](OrvelObjectClass::OrvelObject& o) {
        if (o.so_ObjectType() != ObjectKind::Player) return;
        uint8_t mode = o.so_GetMode();
        if (mode == 1 || mode == 2 || mode == 4 || mode == 6) ++n;
    });
    return n;
}
