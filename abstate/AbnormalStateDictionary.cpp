/*
 * Builds the lookups for abnormal states from the binary tables and answers by ID, index or name.
 * sas_Load has to run before as_Load, because as_Load resolves the sub-state row of every strength
 * slot through sas_Find. The entries and indexes hold pointers into the table boxes rather than
 * copies of the rows, so a box must not be read again without rebuilding what points into it.
 * DictionaryService puts the same lookups behind the abstate service interface, with negative
 * codes instead of null pointers.
 */
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/MobileAbstateOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "abstate/AbnormalStateList.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "server/StartupLoad.h"

// The monster table writes "no state" as the dictionary's count.
static_assert(MobDataBox::kNoAbState == abstate::kAbstateCount);

namespace AbnormalStateDictionary {

namespace {

// A name field as a terminated string.
struct FieldName {
    char text[kAbStateNameWidth + 1];
    explicit FieldName(const char (&field)[kAbStateNameWidth]) {
        memcpy(text, field, kAbStateNameWidth);
        text[kAbStateNameWidth] = 0;
    }
};

SubAbStateInfo MakeEmptyRow() {
    SubAbStateInfo row{};
    row.ID = 0xFFFF;
    row.Type = 38;
    return row;
}

// Resistance component numbers of the state kinds and resist types.
uint8_t ResistanceOf(const AbnormalStateInfo& row) {
    // The resist type is tested last and overrides the state kind: kind 4 with resist type 2 gives
    // 4, not 1, while kind 4 with a resist type other than 2 and 13 stays 1.
    uint8_t component = 0;
    if (row.StateKind == 4) component = 1;
    else if (row.StateKind == 3) component = 2;
    else if (row.StateKind == 5) component = 3;
    if (row.ResistType == 2) component = 4;
    else if (row.ResistType == 13) component = 5;
    return component;
}

struct StateTables {
    // Indexed directly by ID, so gaps between IDs remain as entries with a null row. byIndex
    // points into this array, which is why the two are always rebuilt together.
    std::unique_ptr<AbStateEntry[]> entries;
    uint32_t entryCount = 0; // largest ID + 1
    const AbStateEntry* byIndex[abstate::kAbstateCount] = {};
    BTree idByName;
};

// What sas_Find walks: per name, its rows in table order up to the first row
// of a wrong strength.
struct SubStateIndex {
    // The order inside each vector matters, because sas_Find takes the first row that fits.
    std::unordered_map<std::string, std::vector<const SubAbStateInfo*>> byName;
    const SubAbStateInfo* wrongStrength = nullptr;
};

SubStateIndex& SubStates() {
    static SubStateIndex index;
    return index;
}

StateTables& States() {
    static StateTables tables;
    return tables;
}

} // namespace

// This trie yields the abstate index, while idByName in StateTables yields the ID. The two numbers
// are not interchangeable, although both tries use the same names as keys.
BTree& AbStateNameTrie() {
    static BTree trie;
    return trie;
}

int32_t DictionaryService::asd_FindIndex(const char* name) {
    int32_t id = AbStateNameTrie().bt_Find(name);
    return id >= 0 && id < int32_t(abstate::kAbstateCount) ? id : -1;
}

bool DictionaryService::asd_IDExists(uint16_t id) {
    // Without rows as_LargestID answers 0, which ID 0 would pass, hence the separate count test.
    // Checking the range here also keeps a mere question about an ID from logging an assertion in
    // as_FromID.
    if (AbState::as_Count() == 0 || id > AbState::as_LargestID()) return false;
    const AbStateEntry* e = AbState::as_FromID(id);
    return e != nullptr && e->row != nullptr;
}

int32_t DictionaryService::asd_IndexOfID(uint16_t id) {
    if (!asd_IDExists(id)) return -1;
    return int32_t(AbState::as_FromID(id)->row->AbStateIndex);
}

int32_t DictionaryService::asd_MainStateIndex(int32_t index) {
    // A negative index is turned away quietly here, while one of 792 or more reaches as_FromIndex
    // and is logged.
    const AbStateEntry* e = index >= 0 ? AbState::as_FromIndex(index) : nullptr;
    if (e == nullptr || e->row == nullptr) return kUnknownMainState;
    if (e->row->MainStateInx[0] == '-') return kNoMainState;
    // The zeroed extra byte terminates a name that fills all 32 bytes of its field.
    char name[kAbStateNameWidth + 1] = {};
    memcpy(name, e->row->MainStateInx, kAbStateNameWidth);
    const int32_t main = asd_FindIndex(name);
    // A main state that is named but cannot be resolved is reported as unknown, which callers can
    // tell apart from a state that has none.
    return main >= 0 ? main : kUnknownMainState;
}

int32_t GetAbStateArgument(const AbStateStrengthSlot& slot, uint32_t key) {
    for (const AbStateArgument& a : slot.argument)
        if (a.key == key) return a.value;
    return 0;
}

bool HasAbStateArgument(const AbStateStrengthSlot& slot, uint32_t key) {
    for (const AbStateArgument& a : slot.argument)
        if (a.key == key) return true;
    return false;
}

// ---- sub-states

BinaryDataBox<SubAbStateInfo>& SubAbState::Box() {
    static BinaryDataBox<SubAbStateInfo> box;
    return box;
}

const SubAbStateInfo& SubAbState::sas_Empty() {
    static const SubAbStateInfo empty = MakeEmptyRow();
    return empty;
}

void SubAbState::sas_Load() {
    FUNCTION_TRACE("AbnormalStateDictionary::SubAbState::sas_Load");
    startup::ReadTableOrStop(Box(), "SubAbState.orv");
    SubStateIndex& index = SubStates();
    index.byName.clear();
    index.wrongStrength = nullptr;
    for (uint32_t i = 0; i < Box().dr_GetRecordCount(); ++i) {
        const SubAbStateInfo* row = Box().bdb_GetRow(i);
        // Strength 40 passes and 41 ends the loop; 999 is exempt because it marks a row that
        // serves every strength. Rows after the offending one are not indexed, even if their own
        // strength is valid.
        if (row->Strength != SubAbStateInfo::kEveryStrength && row->Strength > uint32_t(kStrengthSlots)) {
            index.wrongStrength = row; // every walk that gets this far ends here
            break;
        }
        index.byName[std::string(row->InxName, strnlen(row->InxName, kAbStateNameWidth))].push_back(row);
    }
    // Opening for writing creates the file or cuts an existing one to zero length; if it cannot be
    // opened, loading simply goes on.
    if (FILE* f = fopen("../9Data/SubAbStateClass.txt", "w")) fclose(f);
}

// The walk over the rows in table order, answered from an index built at
// load: the rows of each name before the first row of a wrong strength.
const SubAbStateInfo* SubAbState::sas_Find(const char* name, uint32_t strength) {
    if (name == nullptr || name[0] == '-') return &sas_Empty();
    const SubStateIndex& index = SubStates();
    auto rows = index.byName.find(std::string(name, strnlen(name, kAbStateNameWidth)));
    // With rows of strength 1, 2 and 999 in that order, asking for 2 gives the second row and
    // asking for 7 gives the third. If the 999 row stood first, it would answer every request and
    // hide the others.
    if (rows != index.byName.end())
        for (const SubAbStateInfo* row : rows->second)
            if (row->Strength == SubAbStateInfo::kEveryStrength || row->Strength == strength) return row;
    // Reached when no indexed row fits. The wrong strength is then reported before anything else,
    // so a name that is merely unknown gets this message too.
    if (index.wrongStrength != nullptr) {
        g_Assert.ac_AssertFail("AbnormalStateDictionary::SubAbState::sas_Find : Wrong MaxStrength",
                               int(index.wrongStrength->Strength));
        return &sas_Empty();
    }
    // A known name that lacks the requested strength gets the empty row without a log entry.
    if (rows == index.byName.end())
        g_Assert.ac_AssertFail("AbnormalStateDictionary::SubAbState::sas_Find : Not found", name);
    return &sas_Empty();
}

// ---- states

BinaryDataBox<AbnormalStateInfo>& AbState::Box() {
    static BinaryDataBox<AbnormalStateInfo> box;
    return box;
}

BinaryDataBox<AbStateSaveTypeInfo>& AbState::SaveTypes() {
    static BinaryDataBox<AbStateSaveTypeInfo> box;
    return box;
}

uint16_t AbState::as_LargestID() {
    // IDs are 16 bits wide, so entryCount is at most 65536 and the count less one still fits the
    // return type.
    return States().entryCount == 0 ? 0 : uint16_t(States().entryCount - 1);
}

void AbState::as_Load() {
    FUNCTION_TRACE("AbnormalStateDictionary::AbState::as_Load");
    startup::ReadTableOrStop(Box(), "AbState.orv");
    startup::ReadTableOrStop(SaveTypes(), "AbStateSaveTypeInfo.orv");

    StateTables& t = States();
    const uint32_t rows = Box().dr_GetRecordCount();
    uint32_t largest = 0;
    // The array is sized by the largest ID, not by the row count: three rows with IDs 2, 5 and 9
    // need ten entries. An empty table still gets one entry, with a null row.
    for (uint32_t i = 0; i < rows; ++i) largest = std::max<uint32_t>(largest, Box().bdb_GetRow(i)->ID);
    // The member initialisers of AbStateEntry give each element a null row, which is how an unused
    // ID is recognised later.
    t.entries.reset(new (std::nothrow) AbStateEntry[largest + 1]);
    if (!t.entries) {
        t.entryCount = 0;
        startup::Stop("AbnormalStateDictionary::AbState::as_Load : Fail to alloc memory", int(largest + 1),
                      "AbnormalStateDictionary::AbState::as_Load");
    }
    t.entryCount = largest + 1;
    // Pointers from an earlier load would refer to the array that the reset above has just
    // released.
    for (const AbStateEntry*& p : t.byIndex) p = nullptr;
    t.idByName.bt_Init();
    AbStateNameTrie().bt_Init();

    const uint32_t saveTypes = SaveTypes().dr_GetRecordCount();
    for (uint32_t i = 0; i < rows; ++i) {
        const AbnormalStateInfo* row = Box().bdb_GetRow(i);
        FieldName name(row->InxName);
        // The index table has 792 places: a row past them cannot be held.
        if (row->AbStateIndex >= abstate::kAbstateCount) {
            char detail[96];
            snprintf(detail, sizeof detail, "row %u, ID %u, %s, index %u", i, row->ID, name.text, row->AbStateIndex);
            startup::Stop("AbnormalStateDictionary::AbState::as_Load : Index out of range", detail,
                          "AbnormalStateDictionary::AbState::as_Load");
        }
        t.idByName.bt_Insert(name.text, row->ID);
        AbStateNameTrie().bt_Insert(name.text, int32_t(row->AbStateIndex));

        // When two rows share an ID, the later one overwrites this entry.
        AbStateEntry& e = t.entries[row->ID];
        e.row = row;
        // Stays null when no save type matches; the pass after this loop turns that into a stop.
        e.saveType = nullptr;
        for (uint32_t s = 0; s < saveTypes; ++s) {
            const AbStateSaveTypeInfo* type = SaveTypes().bdb_GetRow(s);
            if (type->SaveType == row->SaveType) {
                e.saveType = type;
                break;
            }
        }
        e.resistance = ResistanceOf(*row);
        // If two IDs carry the same index, the later row owns it, and the earlier state is still
        // reachable by its ID.
        t.byIndex[row->AbStateIndex] = &e;

        FieldName subName(row->SubAbState);
        for (int k = 0; k < kStrengthSlots; ++k) {
            AbStateStrengthSlot& slot = e.slot[k];
            // Slot k serves strength k, so slot 0 is strength 0 and slot 39 the last. A sub-state
            // name starting with "-" fills all 40 slots with the empty row, and an unknown name is
            // logged once per slot.
            slot.subAbState = SubAbState::sas_Find(subName.text, uint32_t(k));
            for (int a = 0; a < kSubAbStateArguments; ++a)
                slot.argument[a] = {slot.subAbState->Argument[a].key, slot.subAbState->Argument[a].value};
        }
    }

    // Runs only after all rows are placed, since a later row may still replace an entry or take
    // over an index. Indexes without a state are legitimate and skipped.
    for (int index = 0; index < abstate::kAbstateCount; ++index) {
        const AbStateEntry* e = t.byIndex[index];
        if (e == nullptr) continue;
        if (e->row == nullptr)
            startup::Stop("AbnormalStateDictionary::AbState::as_Load : Null Index", index,
                          "AbnormalStateDictionary::AbState::as_Load");
        if (e->saveType == nullptr)
            startup::Stop("AbnormalStateDictionary::AbState::as_Load : Null SaveTypeInfo", index,
                          "AbnormalStateDictionary::AbState::as_Load");
    }
}

const AbStateEntry* AbState::as_FromID(uint16_t id) {
    const StateTables& t = States();
    // Before loading entryCount is 0, so even ID 0 is refused here. A non-null result still needs
    // its row checked, because gaps between IDs pass this test.
    if (uint32_t(id) >= t.entryCount) {
        g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromID : Invalid skill id", int(id));
        return nullptr;
    }
    return &t.entries[id];
}

const AbStateEntry* AbState::as_FromIndex(int index) {
    if (index < 0 || index >= int(abstate::kAbstateCount)) {
        g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromIndex : Invalid skill idx", index);
        return nullptr;
    }
    return States().byIndex[index];
}

const AbStateEntry* AbState::as_FromName(const char* name) {
    // A missing name becomes ID 0xFFFF, which as_FromID logs and answers with null as long as the
    // largest ID is below that.
    int32_t id = name ? States().idByName.bt_Find(name) : -1;
    return as_FromID(id < 0 ? uint16_t(0xFFFF) : uint16_t(id));
}

uint16_t AbState::as_IndexFromName(const char* name) {
    int32_t index = name ? AbStateNameTrie().bt_Find(name) : -1;
    return index < 0 ? kUnknownIndex : uint16_t(index);
}

} // namespace AbnormalStateDictionary

void InstallAbstateService() {
    // Static because the installed pointer has to outlive this call.
    static AbnormalStateDictionary::DictionaryService service;
    abstate::Install(&service);
    // The elements exist before the stages, as the states they serve are loaded.
    AbnormalStateContainer::TheAbnormalStateList();
    AbnormalStateContainer::InstallMobileAbstateOps();
}
