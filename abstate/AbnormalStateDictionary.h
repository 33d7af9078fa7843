#pragma once
// The dictionaries of abnormal states and sub-states. Until the abnormal
// states are built, loading reads and checks their tables.
#include "abstate/AbStateTableRows.h"
#include "foundation/DataReader.h"

namespace AbnormalStateDictionary {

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
