/*
 * Gives scripts monster groups to breed, reading a map's regeneration document the first time one
 * of its groups is missed. A request becomes a text key, names_ turns the key into an index in
 * records_, and the two stored rows go to g_MobHatchery. Because names_ holds indexes and not
 * pointers, records_ can move to a larger array without touching the tree. Both must be emptied
 * together, or old indexes would point at the wrong records.
 */
#include "script/QuillScriptMobRegenerator.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/AssertClass.h"
#include "foundation/OrvelScript.h"

QuillScriptMobRegenerator g_QuillScriptMobRegenerator;

QuillScriptMobRegenerator::QuillScriptMobRegenerator() { psmr_Clear(); }

// If the allocation fails, capacity_ is 0 and the next psmr_Store tries again with kFirstCapacity.
void QuillScriptMobRegenerator::psmr_Clear() {
    records_.reset(new (std::nothrow) Record[kFirstCapacity]);
    capacity_ = records_ ? kFirstCapacity : 0;
    count_ = 0;
    loads_ = 0;
    names_.bt_Init();
}

void QuillScriptMobRegenerator::psmr_makeindex(char* buffer, size_t size, const char* mapName, const char* groupName) {
    snprintf(buffer, size, "%.12s:%.20s", mapName ? mapName : "", groupName ? groupName : "");
}

// The pointer leads into records_, so it holds only until a psmr_Store grows the array or
// psmr_Clear replaces it.
const QuillScriptMobRegenerator::Record* QuillScriptMobRegenerator::psmr_find(const char* mapName,
                                                                             const char* groupName) {
    char key[40];
    psmr_makeindex(key, sizeof key, mapName, groupName);
    int32_t n = names_.bt_Find(key);
    if (n < 0 || uint32_t(n) >= count_) {
        psmr_Load(mapName);
        n = names_.bt_Find(key);
    }
    return n >= 0 && uint32_t(n) < count_ ? &records_[size_t(n)] : nullptr;
}

bool QuillScriptMobRegenerator::psmr_Breed(const char* findMap, const char* groupName, const char* breedMap,
                                           const int32_t* x, const int32_t* y) {
    const Record* found = psmr_find(findMap, groupName);
    if (found == nullptr) return false;
    // A copy is bred: the shared record keeps its own centre.
    uint8_t groupRow[kGroupRow];
    std::memcpy(groupRow, found->group, sizeof groupRow);
    if (x != nullptr && y != nullptr) {
        // The centre lies unaligned at bytes 21 and 25 of the row, hence the byte copies.
        std::memcpy(groupRow + 21, x, 4);
        std::memcpy(groupRow + 25, y, 4);
    }
    g_MobHatchery.mh_ScriptBreed(breedMap, found->regen, groupRow, "Def");
    return true;
}

bool QuillScriptMobRegenerator::psmr_Load(const char* mapName) {
    ++loads_;
    char path[128];
    snprintf(path, sizeof path, "../9Data/Orvel/MobRegen/%.12s.txt", mapName ? mapName : "");
    OrvelScript doc;
    if (!doc.ss_ReadFile(path)) return false;
    const ORTable* groups = doc.ss_FindTable("MobRegenGroup");
    const ORTable* rows = doc.ss_FindTable("MobRegen");
    // Rows shorter than the fixed sizes are refused here, since psmr_Store copies kGroupRow and
    // kRegenRow bytes unchecked.
    if (!groups || !rows || groups->recordSize < kGroupRow || rows->recordSize < kRegenRow) return false;
    for (const ORRecord& r : rows->records) {
        // The name fills up to 20 bytes and may lack a terminator; the 21st byte stays zero and
        // ends it.
        char group[21] = {};
        std::memcpy(group, r.data.get(), 20);
        char key[40];
        psmr_makeindex(key, sizeof key, mapName, group);
        const int32_t known = names_.bt_Find(key);
        // Keeps the first row of a group and lets a document be read again without storing its
        // groups twice.
        if (known >= 0 && uint32_t(known) < count_) continue;
        const uint8_t* groupRow = nullptr;
        for (const ORRecord& g : groups->records)
            if (std::strncmp(reinterpret_cast<const char*>(g.data.get()), group, 20) == 0) {
                groupRow = g.data.get();
                break;
            }
        if (groupRow == nullptr) {
            g_Assert.ac_AssertFail("QuillScriptMobRegenerator::psmr_Load : Group name not found", group);
            continue;
        }
        psmr_Store(r.data.get(), groupRow, key);
    }
    return true;
}

void QuillScriptMobRegenerator::psmr_Store(const uint8_t* regenRow, const uint8_t* groupRow, const char* key) {
    if (count_ >= capacity_) {
        const uint32_t bigger = capacity_ ? capacity_ * 2 : kFirstCapacity;
        std::unique_ptr<Record[]> grown(new (std::nothrow) Record[bigger]);
        if (!grown) {
            g_Assert.ac_AssertFail("QuillScriptMobRegenerator::psmr_Store : Memory overflow", int(capacity_));
            return;
        }
        // Copied before records_ takes the new array, because that assignment frees the old one.
        if (count_) std::memcpy(grown.get(), records_.get(), sizeof(Record) * count_);
        records_ = std::move(grown);
        capacity_ = bigger;
    }
    Record& r = records_[count_];
    std::memcpy(r.group, groupRow, kGroupRow);
    std::memcpy(r.regen, regenRow, kRegenRow);
    // count_ moves only when the key went in; otherwise the next store overwrites this slot.
    if (names_.bt_Insert(key, int32_t(count_))) ++count_;
}
