#include "abstate/AbnormalStateDictionary.h"

#include <cstdio>

#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "server/StartupLoad.h"

// The monster table writes "no state" as the dictionary's count.
static_assert(MobDataBox::kNoAbState == abstate::kAbstateCount);

namespace AbnormalStateDictionary {

BTree& AbStateNameTrie() {
    static BTree trie;
    return trie;
}

int32_t DictionaryService::asd_FindIndex(const char* name) {
    int32_t id = AbStateNameTrie().bt_Find(name);
    return id >= 0 && id < int32_t(abstate::kAbstateCount) ? id : -1;
}

BinaryDataBox<::SubAbState>& SubAbState::Box() {
    static BinaryDataBox<::SubAbState> box;
    return box;
}

void SubAbState::sas_Load() {
    FUNCTION_TRACE("AbnormalStateDictionary::SubAbState::sas_Load");
    startup::ReadTableOrStop(Box(), "SubAbState.orv");
    if (FILE* f = fopen("../9Data/SubAbStateClass.txt", "w")) fclose(f);
}

BinaryDataBox<::AbState>& AbState::Box() {
    static BinaryDataBox<::AbState> box;
    return box;
}

BinaryDataBox<AbStateSaveTypeInfo>& AbState::SaveTypes() {
    static BinaryDataBox<AbStateSaveTypeInfo> box;
    return box;
}

void AbState::as_Load() {
    FUNCTION_TRACE("AbnormalStateDictionary::AbState::as_Load");
    startup::ReadTableOrStop(Box(), "AbState.orv");
    startup::ReadTableOrStop(SaveTypes(), "AbStateSaveTypeInfo.orv");
}

} // namespace AbnormalStateDictionary

void InstallAbstateService() {
    static AbnormalStateDictionary::DictionaryService service;
    abstate::Install(&service);
}
