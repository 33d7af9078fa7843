#pragma once
// The dictionaries of abnormal states and sub-states. Until the abnormal
// states are built, loading reads and checks their tables.
#include "abstate/AbStateTableRows.h"
#include "abstate/AbstateService.h"
#include "foundation/BTree.h"
#include "foundation/DataReader.h"

namespace AbnormalStateDictionary {

// The trie from a state's index name to its index: the dictionary fills it
// when it loads; the monster weapons and group states are bound against it.
BTree& AbStateNameTrie();

// The dictionary's service: names resolve through the trie; an index of
// abstate::kAbstateCount or more is none.
class DictionaryService : public abstate::Service {
public:
    int32_t asd_FindIndex(const char* name) override;
};

class SubAbState {
public:
    // Reads SubAbState.orv (a wrong table stops the server), keeps the row
    // count and creates "../9Data/SubAbStateClass.txt" empty.
    static void sas_Load();
    static uint32_t sas_Count() { return Box().dr_GetRecordCount(); }
    static BinaryDataBox<::SubAbState>& Box();
};

class AbState {
public:
    // Reads AbState.orv and AbStateSaveTypeInfo.orv; runs after sas_Load.
    static void as_Load();
    static BinaryDataBox<::AbState>& Box();
    static BinaryDataBox<AbStateSaveTypeInfo>& SaveTypes();
};

} // namespace AbnormalStateDictionary

// Installs the dictionary's service in place of the neutral one.
void InstallAbstateService();
