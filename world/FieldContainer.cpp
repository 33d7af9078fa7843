/*
 * Loads the maps of this zone from one script document and answers lookups over them. fc_TryLoad
 * reads the document into fc_Script and runs the table loaders in a fixed order; a null result
 * lets the next one run, a text stops the load. The loaders keep bare pointers to the script's
 * records and write computed values back into some of them, so those records must stay in place as
 * long as lookups are used. fc_MakeField takes a map from the list's pool when the zone is this
 * one. fc_AbstateInFieldLoad marks maps already in the list, so it has to run after fc_TryLoad.
 */
#include "world/FieldContainer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"
#include "foundation/NameRange.h"
#include "script/ScriptService.h"
#include "world/FieldListRow.h"
#include "world/WorldTableRows.h"

// Constructed before main with no manager given, so its pool of 512 maps is also made at that
// time.
FieldContainer g_FieldContainer;

namespace {

// Returned as the stop text. It has static storage, so the pointer stays valid after the loader
// returns.
constexpr char kLoadFatal[] = "FieldContainer::fc_Load";

// A fixed-width text field as a terminated string.
std::string Text(const uint8_t* at, size_t width) {
    // strnlen stops at the width because a completely filled field has no terminator: 12 letters
    // in a 12-byte field give 12 characters.
    return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), width));
}

// Both suffixes must have the same length, which makes the text comparison at the end agree with
// the numeric one. "08" to "12" passes; "8" to "12" fails on length and "12" to "08" on order.
bool IsDigitRange(const std::string& first, const std::string& last) {
    if (first.empty() || first.size() != last.size()) return false;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] < '0' || first[i] > '9' || last[i] < '0' || last[i] > '9') return false;
    return first <= last;
}

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void PutU16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

} // namespace

// Makes all kMaxMap maps at once, unnamed, and hands each to the list slot of the same index.
// fc_Maps owns them; the slots only borrow the pointers, and AllocNode later gives out these ready
// objects.
FieldContainer::FieldContainer(OrvelObjectManager* manager) : List<FieldMap>(kMaxMap) {
    fc_Maps.reserve(kMaxMap);
    for (uint16_t i = 0; i < kMaxMap; ++i) {
        fc_Maps.push_back(std::make_unique<FieldMap>("", manager));
        if (slots_) slots_[i].element = fc_Maps.back().get();
    }
}

// Members are destroyed before the base class, so without this step the List part would still hold
// slots to deleted maps while it is torn down.
FieldContainer::~FieldContainer() {
    // The slots point into fc_Maps; the list must not outlive them.
    l_Init(0);
}

// Null brings back the neutral environment, so fc_Env always points to something and the loaders
// use it untested.
void FieldContainer::fc_SetEnvironment(FieldEnvironment* environment) {
    fc_Env = environment ? environment : &fc_NeutralEnv;
}

// Runs the stages in order and returns the first stop text, leaving what was loaded so far in
// place. The tutorial scenarios are played last, when the field list has made its maps.
WorldLoadStop FieldContainer::fc_TryLoad(const char* worldFolder) {
    FUNCTION_TRACE("FieldContainer::fc_Load");
    // 1. The document.
    char world[17] = {};
    // strncpy writes no terminator after 16 characters; the zeroed 17th byte supplies it. A null
    // folder reads with an empty name.
    if (worldFolder) strncpy(world, worldFolder, 16);
    if (!fc_Script.ss_ReadWorldFile(world, "Field.txt")) {
        g_Assert.ac_AssertFail("Error in read field option Field.xls", fc_Script.ss_ErrorLine());
        return kLoadFatal;
    }
    if (WorldLoadStop stop = LoadInstanceDungeons()) return stop;
    if (WorldLoadStop stop = LoadTutorials()) return stop;
    if (WorldLoadStop stop = LoadFieldList(world)) return stop;
    if (WorldLoadStop stop = LoadGuildTournaments()) return stop;
    return PlayTutorials();
}

// Files each row under its own IDNo instead of its position. With n rows, ids below n and no
// duplicates, a successful load leaves no gaps: ids 2, 0, 1 fill a table of three, while an id of
// 3 would stop the load.
WorldLoadStop FieldContainer::LoadInstanceDungeons() {
    using namespace InstanceDungeonRow;
    uint32_t n = fc_Script.ss_RecordCount(kTable);
    fc_InstanceDungeon.assign(n, nullptr);
    // The size is tested before a row is touched, since the offsets used below lie within kSize.
    // An empty table passes.
    if (n > 0 && fc_Script.ss_RecordSize(kTable) < kSize) {
        g_Assert.ac_AssertFail("Checksum error in table InstanceDungeonInfo(Field.txt)", fc_Script.ss_RecordSize(kTable));
        return kLoadFatal;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* r = fc_Script.ss_GetRecordByOrder(kTable, i);
        uint8_t id = r[kIDNo];
        if (id >= n) {
            g_Assert.ac_AssertFail("Error in InstanceDungeonInfo : Too large IDNo", id);
            return kLoadFatal;
        }
        if (fc_InstanceDungeon[id]) {
            g_Assert.ac_AssertFail("Error in InstanceDungeonInfo : duplicate IDNo", id);
            return kLoadFatal;
        }
        fc_InstanceDungeon[id] = r;
        std::string item = Text(r + kItemName, 32);
        // A name of "-" keeps 0xFFFF, while a name the item data does not know stops the load. The
        // result is written into the row itself, next to the text it came from.
        uint16_t itemID = 0xFFFF;
        if (item != "-") {
            itemID = g_ItemDataBox.idb_IndexFromName(item.c_str());
            if (itemID == ItemDataBox::kNoItem) {
                g_Assert.ac_AssertFail("FieldContainer::fc_Load : Wrong Item ID", item.c_str());
                return kLoadFatal;
            }
        }
        PutU16(r + kItemID, itemID);
        if (r[kCheck] != id) {
            g_Assert.ac_AssertFail("Checksum error in table InstanceDungeonInfo(Field.txt)", id);
            return kLoadFatal;
        }
        // Only rows of this zone get a cluster; the others stay in the table, so the lookups find
        // them too.
        if (r[kZone] == fc_Env->fe_ZoneNumber()) {
            Name3 map;
            std::memcpy(map.fn_Bytes, r + kMapName, 12);
            if (!fc_Env->fe_AddInstanceDungeonCluster(map, id)) {
                g_Assert.ac_AssertFail("FieldContainer::fc_Load : Cannot add Instance dungeon cluster", id);
                return kLoadFatal;
            }
        }
    }
    return nullptr;
}

// Keeps the rows in document order, the order in which PlayTutorials later goes through them, and
// announces each to the environment as it is read.
WorldLoadStop FieldContainer::LoadTutorials() {
    using namespace TutorialMapRow;
    uint32_t n = fc_Script.ss_RecordCount(kTable);
    fc_Tutorial.assign(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* r = fc_Script.ss_GetRecordByOrder(kTable, i);
        if (!r || fc_Script.ss_RecordSize(kTable) < kSize) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : TutorialMapInfo is NULL", int(i));
            return kLoadFatal;
        }
        fc_Tutorial[i] = r;
        fc_Env->fe_AddTutorialMapCluster(r);
    }
    return nullptr;
}

// Checks each row, finds its zone and makes one map or a range of them. Most bad rows stop the
// whole load; a wrong range only loses its own row.
WorldLoadStop FieldContainer::LoadFieldList(const char* worldFolder) {
    using namespace FieldListRow;
    const char* group = fc_Env->fe_ServerGroupName();
    const int32_t ownZone = fc_Env->fe_ZoneNumber();
    // Worked out once and tested first in the guard below, so that the bytes of a row shorter than
    // the layout are not read.
    bool shortRows = fc_Script.ss_RecordCount(kTable) > 0 && fc_Script.ss_RecordSize(kTable) < kSize;
    for (uint32_t i = 0;; ++i) {
        uint8_t* r = fc_Script.ss_GetRecordByOrder(kTable, i);
        if (!r) break;
        // 1. The layout guards.
        if (shortRows || r[kSerial] != r[kCheck] || r[kWingSaveFlag] > 1 || r[kPlayerSlotFlag] > 1 ||
            r[kSpareFlag] > 1) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : checksum error - Field struct changed", int(i));
            return kLoadFatal;
        }
        // 2. Revive points.
        uint8_t count = 0;
        while (count < kMaxRevivePoints && ReviveX(r, count) != 0 && ReviveY(r, count) != 0) ++count;
        // Counting ends at the first point with a zero x or y, and points behind it are ignored:
        // (100, 200), (0, 50), (300, 300) counts as 1. A row needs at least one point.
        r[kRevivePointCount] = count;
        if (count == 0) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : RegenLocation Wrong", r[kSerial]);
            return kLoadFatal;
        }
        // 3-4. The zone that serves the row.
        uint8_t serial = r[kSerial];
        // The server group's name is used as the column name, so the same row can give a different
        // zone in each group.
        int32_t zone = FieldList_GetSerial(group, serial);
        if (zone == -1) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : machine number", serial);
            return kLoadFatal;
        }
        int kind = 0;
        // Asks for match 1, counting from 0, which exists only when a second row has this serial.
        // Lookups by serial take match 0 and would not see that row.
        if (fc_Script.ss_GetFieldWhereInt(group, kTable, kSerialColumn, serial, 1, &kind)) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : Duplicate serial", serial);
            return kLoadFatal;
        }
        // 5. The map's scenario.
        std::string scenario = Text(r + kScenario, kScenarioWidth);
        if (scenario != "-" && !scenario.empty()) ScenarioBookShelf::sbs_ReadNAssert(scenario.c_str());
        // 6-7. One map or a numbered range.
        std::string name = Text(r + kName, 12);
        std::string first = Text(r + kRangeFirst, 4);
        // A first suffix of "-" marks a single map, whose name is used as it stands.
        if (first == "-") {
            if (WorldLoadStop stop = fc_MakeField(worldFolder, r, name.c_str(), serial, zone)) return stop;
            continue;
        }
        std::string last = Text(r + kRangeLast, 4);
        // A range counts digits up from the first suffix to the last; anything
        // else would never meet the last name and run through every number.
        if (!IsDigitRange(first, last)) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : Wrong range, no map made",
                                   (name + first + "-" + last).c_str());
            continue;
        }
        NameRange range;
        // The name is put before both suffixes: "Map" with "01" and "03" gives Map01, Map02 and
        // Map03.
        range.nr_Init((name + first).c_str(), (name + last).c_str());
        range.nr_Reset();
        while (range.nr_Next()) {
            std::string map(range.nr_Current(), strnlen(range.nr_Current(), 12));
            int32_t mapZone = zone;
            // Zone 99 spreads a range over the zones by the last digit of the map name. In zone 2,
            // Map01 to Map03 makes only Map02; the other two are skipped before fc_MakeField, so
            // their names are not recorded here either.
            if (zone == 99) {
                int digit = map.empty() ? -1 : map.back() - '0';
                if (digit != ownZone) continue;
                mapZone = digit;
            }
            if (WorldLoadStop stop = fc_MakeField(worldFolder, r, map.c_str(), serial, mapZone)) return stop;
        }
    }
    return nullptr;
}

// Files rows by GTMapNo under the same rules as the instance dungeons, which lets
// fc_GetGuildTournamentRow index the table directly.
WorldLoadStop FieldContainer::LoadGuildTournaments() {
    using namespace GuildTournamentMapRow;
    uint32_t n = fc_Script.ss_RecordCount(kTable);
    fc_GuildTournament.assign(n, nullptr);
    if (n > 0 && fc_Script.ss_RecordSize(kTable) < kSize) {
        g_Assert.ac_AssertFail("Checksum error in table GuildTournamentMap(Field.txt)", fc_Script.ss_RecordSize(kTable));
        return kLoadFatal;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* r = fc_Script.ss_GetRecordByOrder(kTable, i);
        uint8_t no = r[kGTMapNo];
        if (no >= n) {
            g_Assert.ac_AssertFail("Error in GuildTournamentMap : Too large GTMapNo", no);
            return kLoadFatal;
        }
        if (fc_GuildTournament[no]) {
            g_Assert.ac_AssertFail("Error in GuildTournamentMap : duplicate GTMapNo", no);
            return kLoadFatal;
        }
        fc_GuildTournament[no] = r;
        if (r[kCheck] != no) {
            g_Assert.ac_AssertFail("Checksum error in table GuildTournamentMap(Field.txt)", no);
            return kLoadFatal;
        }
    }
    return nullptr;
}

// A scenario that the environment cannot play stops the load.
WorldLoadStop FieldContainer::PlayTutorials() {
    for (size_t i = 0; i < fc_Tutorial.size() && fc_Tutorial[i]; ++i) {
        std::string scenario = Text(fc_Tutorial[i] + TutorialMapRow::kScenario, 32);
        if (!fc_Env->fe_PlayAllFilm(fc_Tutorial[i], scenario.c_str())) {
            g_Assert.ac_AssertFail("FieldContainer::fc_Load : Fail to play tutorial script", int(i));
            return kLoadFatal;
        }
    }
    return nullptr;
}

// Works in three steps: the zone must have a known server, then its address and the map's name and
// serial are recorded for whichever zone it is, and only a map of this zone gets an object. An
// unknown zone is reported but returns null, so the load goes on.
WorldLoadStop FieldContainer::fc_MakeField(const char* worldFolder, const uint8_t* row, const char* mapName,
                                           uint8_t serial, int32_t zone) {
    FUNCTION_TRACE("FieldContainer::fc_MakeField");
    ZoneAddress address;
    if (!fc_Env->fe_FindZoneServer(zone, &address)) {
        // Nothing is registered for a zone the server information does not list.
        char text[64];
        snprintf(text, sizeof text, "%.12s/%d", mapName, int(zone));
        g_Assert.ac_AssertFail("FieldContainer::fc_MakeField : No zone server for the map", text);
        return nullptr;
    }
    fc_Env->fe_StoreZoneAddress(zone, address);
    char name[13] = {};
    strncpy(name, mapName, 12);
    fc_NameTrie.bt_Insert(name, serial);
    if (zone != fc_Env->fe_ZoneNumber()) return nullptr;

    ListHandle handle = kListHandleNone;
    // Null means that all 512 slots are in use, which stops the load.
    FieldMap* map = AllocNode(&handle);
    if (!map) {
        g_Assert.ac_AssertFail("Too many map", name);
        return "FieldContainer::fc_MakeField";
    }
    if (WorldLoadStop stop = map->fm_TryInit(row, worldFolder, name, *fc_Env)) return stop;
    // A row with a range is entered once for each map made from it, so the same pointer can occur
    // several times.
    if (fc_MadeRows.size() < kMaxMap) fc_MadeRows.push_back(row);
    return nullptr;
}

// Walks the used slots from the sentinel on; a handle not below the capacity marks the end.
FieldMap* FieldContainer::fc_FindFieldMap(const Name3& name) const {
    for (ListHandle h = l_Successor(l_Sentinel()); h < l_Capacity(); h = l_Successor(h)) {
        FieldMap* m = l_GetUsed(h);
        if (!m) break;
        if (m->fm_Name == name) return m;
    }
    return nullptr;
}

FieldMap* FieldContainer::fc_FindFieldMap(const char* name) const {
    if (!name) return nullptr;
    return fc_FindFieldMap(Name3(name));
}

// The handle is set to -1 first, so a miss or an empty comparison leaves that value.
FieldMap* FieldContainer::fc_FindField(Compare compare, int32_t* handle, const void* data) {
    if (handle) *handle = -1;
    if (!compare) return nullptr;
    for (ListHandle h = l_Successor(l_Sentinel()); h < l_Capacity(); h = l_Successor(h)) {
        FieldMap* m = l_GetUsed(h);
        if (!m) break;
        if (compare(m, this, h, data) == 0) {
            if (handle) *handle = h;
            return m;
        }
    }
    return nullptr;
}

// The longest matching beginning wins: "Map012" is tried, then "Map01", "Map0" and so on down to
// "M", but never the empty name. Only the first 63 characters count.
const uint8_t* FieldContainer::fc_FindMapIDClient(const char* name) {
    if (!name) return nullptr;
    char key[64] = {};
    strncpy(key, name, sizeof key - 1);
    for (size_t n = strlen(key); n > 0; key[--n] = 0) {
        if (const uint8_t* r = fc_Script.ss_FindRecord(FieldListRow::kTable, FieldListRow::kMapIDClient, key, 0))
            return r;
    }
    return nullptr;
}

int32_t FieldContainer::FieldList_GetSerial(const char* column, int32_t serial) {
    if (!column) return -1;
    int kind = 0;
    const uint8_t* v =
        fc_Script.ss_GetFieldWhereInt(column, FieldListRow::kTable, FieldListRow::kSerialColumn, serial, 0, &kind);
    // The value is read as one byte, so a column of another type is refused. Real values are 0 to
    // 255 and cannot be mistaken for -1.
    if (!v || kind != kORByte) return -1;
    return *v;
}

size_t FieldContainer::fc_MapRegist(uint8_t* buffer, size_t capacity) {
    FUNCTION_TRACE("FieldContainer::fc_MapRegist");
    // A head of 4 bytes, for command and count, and 14 bytes per map: three maps take 46. The size
    // is checked before anything is written, so a buffer that is too small stays untouched.
    size_t length = 4 + 14 * size_t(l_Count());
    if (!buffer || length > capacity) {
        g_Assert.ac_AssertFail("FieldContainer::fc_MapRegist : Packet Too Long", int(length));
        return 0;
    }
    PutU16(buffer, kMapListCommand);
    PutU16(buffer + 2, l_Count());
    uint8_t* at = buffer + 4;
    for (ListHandle h = l_Successor(l_Sentinel()); h < l_Capacity(); h = l_Successor(h)) {
        FieldMap* m = l_GetUsed(h);
        if (!m) break;
        uint8_t flag = m->fm_GetFieldRow() ? m->fm_GetFieldRow()[FieldListRow::kMapListFlag] : 0;
        at[0] = flag;
        std::memcpy(at + 1, m->fm_Name.fn_Bytes, 12);
        // The last byte is the reverse of the first: 1 when the flag is 0, otherwise 0. A map
        // without a row counts as flag 0.
        at[13] = flag == 0 ? 1 : 0;
        at += 14;
    }
    return length;
}

// Compares all 20 bytes, so the padding behind the text must match as well. If rows share a key,
// the one with the lowest IDNo is returned, because the table is in that order.
const uint8_t* FieldContainer::fc_FindInstanceDungeon(const Name5& key) const {
    for (const uint8_t* r : fc_InstanceDungeon)
        if (r && std::memcmp(r + InstanceDungeonRow::kKey, key.fn_Bytes, 20) == 0) return r;
    return nullptr;
}

const uint8_t* FieldContainer::fc_FindInstanceDungeonByKey(const Name5& key, uint8_t level) const {
    for (const uint8_t* r : fc_InstanceDungeon)
        if (r && std::memcmp(r + InstanceDungeonRow::kKey, key.fn_Bytes, 20) == 0 &&
            r[InstanceDungeonRow::kLevel] == level)
            return r;
    return nullptr;
}

const uint8_t* FieldContainer::fc_FindInstanceDungeonByMap(const Name3& map) const {
    for (const uint8_t* r : fc_InstanceDungeon)
        if (r && std::memcmp(r + InstanceDungeonRow::kMapName, map.fn_Bytes, 12) == 0) return r;
    return nullptr;
}

// Needed where one map has rows for several levels; the search by map alone stops at the first of
// them.
const uint8_t* FieldContainer::fc_FindInstanceDungeonByMapLevel(const Name3& map, uint8_t level) const {
    for (const uint8_t* r : fc_InstanceDungeon)
        if (r && std::memcmp(r + InstanceDungeonRow::kMapName, map.fn_Bytes, 12) == 0 &&
            r[InstanceDungeonRow::kLevel] == level)
            return r;
    return nullptr;
}

// Gives the row's value, or 0 when the map is not listed; a listed row holding 0 looks the same to
// the caller.
uint8_t FieldContainer::fc_IsTutorialMap(const Name3& map) const {
    for (const uint8_t* r : fc_Tutorial)
        if (r && std::memcmp(r + TutorialMapRow::kMapName, map.fn_Bytes, 12) == 0) return r[TutorialMapRow::kValue];
    return 0;
}

// Applies each row to the maps now in the list; maps made later are not covered. An unreadable
// file stops the load, while a row with an unknown state is reported and skipped.
WorldLoadStop FieldContainer::fc_AbstateInFieldLoad() {
    FUNCTION_TRACE("FieldContainer::fc_AbstateInFieldLoad");
    char path[512];
    WorldDataPath(path, sizeof path, "StateField.orv");
    BinaryDataBox<StateField> table;
    if (!table.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    for (uint32_t i = 0; i < table.dr_GetRecordCount(); ++i) {
        const StateField* row = table.bdb_GetRow(i);
        std::string name(row->abstateName, strnlen(row->abstateName, sizeof row->abstateName));
        int32_t id = abstate::service().asd_FindIndex(name.c_str());
        if (id < 0) {
            g_Assert.ac_AssertFail("FieldContainer::fc_AbstateInFieldLoad : Unknown abstate", name.c_str());
            continue;
        }
        Name3 map;
        std::memcpy(map.fn_Bytes, row->mapName, 12);
        for (ListHandle h = l_Successor(l_Sentinel()); h < l_Capacity(); h = l_Successor(h)) {
            FieldMap* m = l_GetUsed(h);
            if (!m) break;
            bool same = m->fm_Name == map;
            // Mode 1 turns the row round: the state is refused everywhere except on the named map.
            // With maps A, B and C, a row for A marks B and C in mode 1 and only A otherwise. If
            // the named map is not in this zone, mode 1 marks every map here.
            if (row->mode == 1 ? !same : same) m->fm_SetRefuseAbstate(uint16_t(id));
        }
    }
    return nullptr;
}
