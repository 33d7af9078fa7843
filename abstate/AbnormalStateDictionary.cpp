#include "abstate/AbnormalStateDictionary.h"

#include <cstdio>

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace AbnormalStateDictionary {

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
