#pragma once
// The dictionaries of abnormal states and sub-states: loaded once at start,
// sub-states first, and only read afterwards. A state is stored by its ID and
// reached also by its abstate index and its index name; each of its 40
// strength slots holds the sub-state row serving that strength (never null:
// the empty row when none does) with the row's four arguments.
#include <cstdint>
#include <memory>

#include "abstate/AbStateTableRows.h"
#include "abstate/AbstateService.h"
#include "foundation/BTree.h"
#include "foundation/DataReader.h"

namespace AbnormalStateDictionary {

constexpr int kStrengthSlots = 40;
constexpr uint16_t kUnknownIndex = 0xFFFF; // as_IndexFromName of a name it does not know

// The trie from a state's index name to its index: the dictionary fills it
// when it loads; the monster weapons and group states are bound against it.
BTree& AbStateNameTrie();

// The dictionary's service: names resolve through the trie; an index of
// abstate::kAbstateCount or more is none.
class DictionaryService : public abstate::Service {
public:
    int32_t asd_FindIndex(const char* name) override;
    bool asd_IDExists(uint16_t id) override;
    int32_t asd_IndexOfID(uint16_t id) override;
    int32_t asd_MainStateIndex(int32_t index) override;
    // The skill pre-check (AbstateEffects.cpp).
    bool sp_AbstateCheck(const abstate::SkillAbstateCheck& skill, OrvelObjectClass::OrvelObject& target) override;
};

struct AbStateArgument {
    uint32_t key;
    int32_t value;
};

struct AbStateStrengthSlot {
    const SubAbStateInfo* subAbState = nullptr;
    AbStateArgument argument[kSubAbStateArguments] = {};
};

// The value of the first argument with the key, 0 when none has it; a key
// with value 0 and a missing key differ only by HasAbStateArgument.
int32_t GetAbStateArgument(const AbStateStrengthSlot& slot, uint32_t key);
bool HasAbStateArgument(const AbStateStrengthSlot& slot, uint32_t key);

struct AbStateEntry {
    const AbnormalStateInfo* row = nullptr; // null for an unused ID
    const AbStateSaveTypeInfo* saveType = nullptr;
    // Player resistance component 0-5 (parameter kind 43 + it).
    uint8_t resistance = 0;
    AbStateStrengthSlot slot[kStrengthSlots];
};

class SubAbState {
public:
    // Reads SubAbState.orv (a wrong table stops the server), keeps the row
    // count and creates "../9Data/SubAbStateClass.txt" empty.
    static void sas_Load();
    // The row of the name serving the strength; the empty row when a name
    // starts with "-", when no row serves it (logged only for an unknown
    // name) or when the walk meets a row of a strength above 40 first.
    static const SubAbStateInfo* sas_Find(const char* name, uint32_t strength);
    // ID 0xFFFF, no name, type 38, keep time 0, no arguments.
    static const SubAbStateInfo& sas_Empty();
    static uint32_t sas_Count() { return Box().dr_GetRecordCount(); }
    static BinaryDataBox<SubAbStateInfo>& Box();
};

class AbState {
public:
    // Reads AbState.orv and AbStateSaveTypeInfo.orv and builds the entries;
    // runs after sas_Load. A row whose index is 792 or more, an index whose
    // entry has no row and a state without save type stop the server.
    static void as_Load();

    // Null (logged) above the largest ID; an unused ID has a null row.
    static const AbStateEntry* as_FromID(uint16_t id);
    // Null (logged) outside 0-791; null without a log for an unused index.
    static const AbStateEntry* as_FromIndex(int index);
    // By index name through the ID; an unknown name asks for ID 0xFFFF.
    static const AbStateEntry* as_FromName(const char* name);
    // kUnknownIndex for an unknown name.
    static uint16_t as_IndexFromName(const char* name);

    static uint32_t as_Count() { return Box().dr_GetRecordCount(); }
    static uint16_t as_LargestID();

    static BinaryDataBox<AbnormalStateInfo>& Box();
    static BinaryDataBox<AbStateSaveTypeInfo>& SaveTypes();
};

} // namespace AbnormalStateDictionary

// Installs the dictionary's service in place of the neutral one.
void InstallAbstateService();
