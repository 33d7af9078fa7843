/*
 * Loads a world's NPC table, puts its NPCs on their maps and finds them again by object handle.
 * Each entry ties a table row to its role and handle; the first count_ entries come from the
 * table, and the slots after them hold NPCs made while the server runs. nm_Load must come first,
 * then nm_SetNPC, which fills in the handles and sorts the table part that the lookups search.
 * Scheduled NPCs keep their object and handle while nm_StandNPC and nm_StandEndNPC put them on and
 * off the map. Rows point into doc_ and roles belong to roles_, so entries last only until the
 * next load.
 */
#include "mob/NPCManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "mob/MobService.h"
#include "mob/MobTables.h"
#include "mob/NPCConversation.h"
#include "mob/NPCRole.h"
#include "server/MessageScripts.h"
#include "server/StartupLoad.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/AxialListIterator.h"
#include "world/ZoneFields.h"

NPCManager g_NPCManager;

namespace {

const char* const kRoleWords[] = {"Merchant", "JobManager", "Gate",       "QuestNpc",   "StoreManager", "ClientMenu",
                                  "Guard",    "NPCMenu",    "IDGate",     "ModeIDGate", "RandomGate"};

// Compares two fixed-width fields, ignoring whatever lies beyond the width. The name stops at its
// zero while the row's bytes are taken whole, so a row's name must be padded with zeros to match.
bool NpcSameName(const uint8_t* row, const char* name, size_t width) {
    char a[NPCManager::kIndexNameWidth + 1] = {}, b[NPCManager::kIndexNameWidth + 1] = {};
    std::memcpy(a, row, std::min<size_t>(width, NPCManager::kIndexNameWidth));
    std::memcpy(b, name, strnlen(name, std::min<size_t>(width, NPCManager::kIndexNameWidth)));
    return std::memcmp(a, b, sizeof a) == 0;
}

// Copies the bytes, as a field inside a packed row need not be aligned.
int32_t Row32(const uint8_t* row, int at) {
    int32_t v;
    std::memcpy(&v, row + at, 4);
    return v;
}

// The scan starts from the object's own location, so that must be set before the call.
void ShowAround(OrvelObjectClass::OrvelObject& o) {
    o.so_AllOfRange_Class0(g_ScanSerial.sc_Next(), o.so_GetLocation(), 0, nullptr,
                           &OrvelObjectClass::OrvelObject::so_BroadcastBriefInfo, false, kNoObject);
}

// Off its map, keeping its object and handle.
void TakeOff(OrvelObjectClass::OrvelObject& npc) {
    if (npc.so_IsMarked()) npc.so_Unmark(0, true, 3);
}

// The two name fields are compared byte for byte at full width, so both must carry the same
// padding after the name. A missing schedule row ends the search with false, and the NPC then
// counts as unscheduled.
bool ScheduledEvent(const uint8_t* row) {
    for (uint32_t i = 0; i < gNpcSchedule.dr_GetRecordCount(); ++i) {
        const NpcSchedule* s = gNpcSchedule.bdb_GetRow(i);
        if (s == nullptr) {
            g_Assert.ac_AssertFail("nm_SetNPC : pNpcScheduleData NULL", int(i));
            return false;
        }
        if (std::memcmp(s->raw, row, NPCManager::kScheduleNameWidth) == 0) return true;
    }
    return false;
}

} // namespace

NPCManager::NPCManager() = default;
// Defined here, where NPCRole.h is included, because destroying the owned roles needs the complete
// type.
NPCManager::~NPCManager() = default;

// The buffer has one byte more than the field, so a name that fills the field still ends in zero.
// A null row gives an empty name.
void NPCManager::nm_RowName(const uint8_t* row, char (&out)[kIndexNameWidth + 1]) {
    std::memset(out, 0, sizeof out);
    if (row != nullptr) std::memcpy(out, row, kIndexNameWidth);
}

void NPCManager::nm_RowMap(const uint8_t* row, char (&out)[kMapWidth + 1]) {
    std::memset(out, 0, sizeof out);
    if (row != nullptr) std::memcpy(out, row + kMapOffset, kMapWidth);
}

// Blanks the entries before destroying the roles they point to, including the slots for dynamic
// NPCs. It frees no objects: those belong to the object manager.
void NPCManager::nm_Clear() {
    for (NPCEntry& e : entries_) e = NPCEntry{};
    roles_.clear();
    count_ = 0;
}

// Null for a missing table, for records that are too short and for a number past the end, so a
// caller can count up from 0 until null. The pointer leads into doc_ and is good until the next
// nm_Load.
const MapLinkRecord* NPCManager::nm_LinkRow(uint32_t n) const {
    const ORTable* links = doc_.ss_FindTable("LinkTable");
    if (links == nullptr || links->recordSize < kLinkSize || n >= links->records.size()) return nullptr;
    return reinterpret_cast<const MapLinkRecord*>(links->records[n].data.get());
}

// Reads rows and roles only; no object exists before nm_SetNPC. Errors in the NPC rows or in a
// link record stop the server, while too many links of a key are just reported.
void NPCManager::nm_Load(const char* worldName) {
    FUNCTION_TRACE("NPCManager::nm_Load");
    // Entries go before the document, since they point into its records.
    nm_Clear();
    doc_.ss_Clear();
    if (!startup::ReadWorldText(doc_, worldName, "NPC.txt"))
        startup::Stop("NPCManager::nm_Load : Error in NPC inform", doc_.ss_ErrorMessage(), "NPCManager::nm_Load");
    const ORTable* npcs = doc_.ss_FindTable("OrvelNPC");
    const uint32_t rows = npcs ? uint32_t(npcs->records.size()) : 0;
    // Must come before the loop, which writes entries_[n] without a bound of its own.
    if (rows > kMaxNPC) startup::Stop("NPCManager::nm_Load : Too many NPC", int(rows), "NPCManager::nm_Load");
    for (uint32_t n = 0; n < rows; ++n) {
        const uint8_t* row = npcs->records[n].data.get();
        std::unique_ptr<NPCRoleBase> role;
        // A record too short to hold every field leaves the role null, and so ends in the same
        // stop as a role that cannot be made.
        if (npcs->recordSize >= kRowSize) role = NPCRoleBase::Make(row + kRoleOffset, row + kArgumentOffset);
        if (!role) startup::Stop("NPCManager::nm_Load : Invalid NPC Role", int(n), "NPCManager::nm_Load");
        // The raw pointer stays valid after the move into roles_, because moving a unique_ptr does
        // not move the object it owns. The handle stays 0xFFFF until nm_SetNPC.
        entries_[n] = {row, role.get(), 0xFFFF};
        roles_.push_back(std::move(role));
        ++count_;
    }
    // Catches both a missing table and an empty one, as either gives 0 rows.
    if (count_ < 1) startup::Stop("NPCManager::nm_Load : Empty NPC inform", 0, "NPCManager::nm_Load");
    if (const ORTable* links = doc_.ss_FindTable("LinkTable")) {
        for (uint32_t i = 0; i < links->records.size(); ++i) {
            const uint8_t* row = links->records[i].data.get();
            // The size is tested first, so the party byte is read only from a record long enough
            // to hold it; the byte must be 0 or 1.
            if (links->recordSize < kLinkSize || row[kLinkPartyOffset] > 1) {
                char map[34] = {};
                // Copies 33 bytes into 34 zeroed ones, so the message text always ends.
                if (links->recordSize > kLinkMapOffset + 32) std::memcpy(map, row + kLinkMapOffset, 33);
                startup::Stop("Error at LinkTable in NPC.txt", map, "NPCManager::nm_Load");
            }
            // A gate lists five destinations; later rows of a key are never shown.
            int same = 0;
            for (uint32_t j = 0; j < i; ++j)
                same += std::memcmp(links->records[j].data.get(), row, 20) == 0;
            // Testing for equality reports each key once: the sixth row of a key finds 5 earlier
            // ones and is reported, while the seventh finds 6 and passes silently.
            if (same == kMaxDestinations) {
                char key[21] = {};
                std::memcpy(key, row, 20);
                g_Assert.ac_AssertFail("NPCManager::nm_Load : More than 5 links of a key", key);
            }
        }
    }
}

// Answers how many NPCs were placed. One that fails is skipped and its entry keeps handle 0xFFFF,
// while the rest go on.
uint32_t NPCManager::nm_SetNPC() {
    FUNCTION_TRACE("NPCManager::nm_SetNPC");
    // The gate title is a data text used as a format: one map name at most.
    const std::string title(g_MenuStringScript.ss_GetScrString("LinkTitle"));
    if (!NPCRole_Portal::nrb_IsTitleFormat(title.c_str()))
        startup::Stop("NPCManager::nm_SetNPC : LinkTitle is not a format of one map name", title.c_str(),
                      "NPCManager::nm_SetNPC");
    uint32_t taken = 0;
    for (uint32_t n = 0; n < count_; ++n) {
        NPCEntry& entry = entries_[n];
        char name[kIndexNameWidth + 1], map[kMapWidth + 1];
        nm_RowName(entry.row, name);
        nm_RowMap(entry.row, map);
        const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(name);
        if (mobId == MobDataBox::kNoMob) {
            g_Assert.ac_AssertFail("NPCManager::nm_SetNPC : Invalid mob id", name);
            continue;
        }
        ObjectHandle handle = kNoObject;
        OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::NPC);
        if (npc == nullptr) {
            g_Assert.ac_AssertFail("NPCManager::nm_SetNPC : Too many npc", name);
            continue;
        }
        mob::ObjectOps& ops = mob::ObjectOps::Of(*npc);
        mob::RegenPlace place;
        place.mapName = map;
        place.x = Row32(entry.row, kXOffset);
        place.y = Row32(entry.row, kYOffset);
        uint16_t degrees;
        std::memcpy(&degrees, entry.row + kDirectionOffset, 2);
        place.degrees = degrees;
        place.handle = uint16_t(handle);
        place.mobId = mobId;
        // Anything but 0 means the NPC was not placed, so its object is given back and the handle
        // is not used up.
        if (ops.so_mob_Regenerate(*npc, place) != 0) {
            g_OrvelObjectManager.som_FreeObject(uint16_t(handle), 0, 34);
            continue;
        }
        ops.so_npc_FromTable(*npc);
        npc->so_SetAllDimension(1);
        entry.handle = uint16_t(handle);
        entry.role->nrb_Prepare(*npc, entry.row + kArgumentOffset);
        // Comes last, when object, handle and role are all ready, so nm_StandNPC later has only to
        // put the NPC back on its map.
        if (ScheduledEvent(entry.row)) TakeOff(*npc);
        ++taken;
    }
    // nm_FindNPC and nm_FindNPCRow search by halves and need this order. Entries that failed carry
    // 0xFFFF and so gather at the end. Sorting moves entries, so a pointer to one taken earlier
    // would now name another NPC.
    std::stable_sort(entries_, entries_ + count_,
                     [](const NPCEntry& a, const NPCEntry& b) { return a.handle < b.handle; });
    return taken;
}

NPCEntry* NPCManager::nm_FindNPC(uint16_t handle) {
    // 0xFFFF marks unplaced entries and free slots, so looking for it would otherwise find one of
    // those.
    if (handle == 0xFFFF) return nullptr;
    NPCEntry* end = entries_ + count_;
    NPCEntry* at = std::lower_bound(entries_, end, handle, [](const NPCEntry& e, uint16_t h) { return e.handle < h; });
    if (at != end && at->handle == handle) return at;
    // Dynamic NPCs take whichever slot is free, in no order, so this part is searched one by one.
    for (uint32_t i = count_; i < kMaxNPC; ++i)
        if (entries_[i].handle == handle) return &entries_[i];
    return nullptr;
}

// Searches only the sorted table part: the handle of a dynamic NPC gives null here, although
// nm_FindNPC finds its entry.
const uint8_t* NPCManager::nm_FindNPCRow(uint16_t handle) const {
    const NPCEntry* end = entries_ + count_;
    const NPCEntry* at =
        std::lower_bound(entries_, end, handle, [](const NPCEntry& e, uint16_t h) { return e.handle < h; });
    return at != end && at->handle == handle ? at->row : nullptr;
}

// Goes through every table entry, as one name may stand on several rows, and reuses the object
// made by nm_SetNPC instead of making a new one.
void NPCManager::nm_StandNPC(const char* indexName) {
    FUNCTION_TRACE("NPCManager::nm_StandNPC");
    for (uint32_t n = 0; n < count_; ++n) {
        NPCEntry& entry = entries_[n];
        if (!NpcSameName(entry.row, indexName, kScheduleNameWidth)) continue;
        char name[kIndexNameWidth + 1], map[kMapWidth + 1];
        nm_RowName(entry.row, name);
        nm_RowMap(entry.row, map);
        const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(name);
        if (mobId == MobDataBox::kNoMob) {
            g_Assert.ac_AssertFail("NPCManager::nm_StandNPC : Invalid mob id", name);
            continue;
        }
        OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_GetObject(entry.handle);
        // The handle may lead to nothing or to an object of another kind by now; comparing the mob
        // id catches both.
        if (npc == nullptr || npc->so_GetMobID() != mobId) continue;
        if (npc->so_IsMarked()) continue;  // already standing
        *npc->so_GetLocation() = {Row32(entry.row, kXOffset), Row32(entry.row, kYOffset)};
        uint16_t degrees;
        std::memcpy(&degrees, entry.row + kDirectionOffset, 2);
        // Facing counts in steps of two degrees: 90 gives 45, and 360 gives 180 % 180 = 0. The
        // result is at most 179 and fits the byte.
        npc->so_SetFacing(uint8_t(degrees / 2 % 180));
        FieldMap* field = ZoneFields().fc_FindFieldMap(Name3(map));
        if (field == nullptr || field->fm_Marking(npc, 25, 0, 0) != 0) {
            // It stays off the map with its object and handle, like a hidden
            // event NPC: its entry keeps naming it.
            g_Assert.ac_AssertFail("NPCManager::nm_StandNPC : Cannot stand", name);
            return;
        }
        ShowAround(*npc);
        mob::ObjectOps::Of(*npc).so_npc_FromTable(*npc);
    }
}

void NPCManager::nm_StandEndNPC(const char* indexName) {
    FUNCTION_TRACE("NPCManager::nm_StandEndNPC");
    for (uint32_t n = 0; n < count_; ++n) {
        NPCEntry& entry = entries_[n];
        if (!NpcSameName(entry.row, indexName, kScheduleNameWidth)) continue;
        char name[kIndexNameWidth + 1];
        nm_RowName(entry.row, name);
        const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(name);
        if (mobId == MobDataBox::kNoMob) {
            g_Assert.ac_AssertFail("NPCManager::nm_StandNPC : Invalid mob id", name);
            continue;
        }
        OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_GetObject(entry.handle);
        if (npc == nullptr || npc->so_GetMobID() != mobId || !npc->so_IsMarked()) continue;
        // Conversations end while the NPC still stands on its map, so no player is left with an
        // open role of an NPC that is gone.
        NPCConversation::so_BroadcastEndOfTrade(*npc);
        TakeOff(*npc);
    }
}

// Makes a further copy of a table NPC, taking the row with the same name and map as its pattern;
// without such a row the answer is false. For x, y and direction, -1 means the row's own value, so
// -1 itself cannot be asked for.
bool NPCManager::nm_DynamicRegenerateNPC(FieldMap* map, const char* indexName, int32_t x, int32_t y,
                                         int32_t direction) {
    FUNCTION_TRACE("NPCManager::nm_DynamicRegenerateNPC");
    if (map == nullptr || map->fm_Name.fn_Bytes[0] == 0 || indexName == nullptr) return false;
    const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(indexName);
    if (mobId == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("NPCManager::nm_DynamicRegenerateNPC : Invalid mob id", indexName);
        return false;
    }
    char mapName[13] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    const NPCEntry* from = nullptr;
    // Stops at the first match and looks only at table entries, so a dynamic NPC never serves as
    // the pattern.
    for (uint32_t n = 0; n < count_ && from == nullptr; ++n) {
        char name[kIndexNameWidth + 1], rowMap[kMapWidth + 1];
        nm_RowName(entries_[n].row, name);
        nm_RowMap(entries_[n].row, rowMap);
        if (std::strcmp(name, indexName) == 0 && std::strcmp(rowMap, mapName) == 0) from = &entries_[n];
    }
    if (from == nullptr) return false;
    ObjectHandle handle = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::NPC);
    if (npc == nullptr) {
        g_Assert.ac_AssertFail("NPCManager::nm_DynamicRegenerateNPC : Too many npc", indexName);
        return false;
    }
    uint16_t degrees;
    std::memcpy(&degrees, from->row + kDirectionOffset, 2);
    mob::ObjectOps& ops = mob::ObjectOps::Of(*npc);
    mob::RegenPlace place;
    place.mapName = mapName;
    place.x = x == -1 ? Row32(from->row, kXOffset) : x;
    place.y = y == -1 ? Row32(from->row, kYOffset) : y;
    place.degrees = direction == -1 ? degrees : direction;
    place.handle = uint16_t(handle);
    place.mobId = mobId;
    npc->so_SetAllDimension(1);
    if (ops.so_mob_Regenerate(*npc, place) != 0) {
        // The object was allocated above and no entry names it yet, so it must be freed here or
        // its handle would be lost.
        g_OrvelObjectManager.som_FreeObject(uint16_t(handle), 0, 44);
        return false;
    }
    ops.so_npc_FromTable(*npc);
    npc->so_SetAllDimension(1);
    // Slots past count_ keep the sorted part untouched. The new entry shares row and role with its
    // pattern, so the role object serves several NPCs and must not be freed with any one of them.
    for (uint32_t i = count_; i < kMaxNPC; ++i) {
        if (entries_[i].handle != 0xFFFF) continue;
        entries_[i] = {from->row, from->role, uint16_t(handle)};
        return true;
    }
    g_Assert.ac_AssertFail("NPCManager::nm_DynamicRegenerateNPC : nm_BufferArray Full", indexName);
    // The NPC already stands on the map at this point, so it is taken off before its object is
    // freed.
    npc->so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(uint16_t(handle), 0, 45);
    return false;
}

// Starts at count_, so the entry of a table NPC cannot be released this way. Only the slot is
// cleared for reuse; the object itself is left to the caller.
void NPCManager::nm_ReleaseDynamicNPC(uint16_t handle) {
    for (uint32_t i = count_; i < kMaxNPC; ++i) {
        if (entries_[i].handle != handle) continue;
        entries_[i] = NPCEntry{};
        return;
    }
}
