#include "server/ClassNameTable.h"

#include "foundation/DataReader.h"

ClassNameTable gClassName;

bool ClassNameTable::cn_Load(const char* root) {
    names_.clear();
    CDataReader reader;
    std::string path = std::string(root) + "ClassName.orv";
    if (!reader.dr_Load(path.c_str())) return false;
    // No record is read past the shortest one.
    uint32_t length = reader.dr_GetRecordLength();
    if (reader.dr_GetShortestRecord() < length) length = reader.dr_GetShortestRecord();
    uint32_t row = length >= 2 ? length - 2 : 0;
    for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i) {
        const uint8_t* r = reader.dr_GetRecord(i);
        std::string name;
        // The text ends at its terminator or at the end of the row.
        for (size_t k = kDisplayNameOffset; r != nullptr && k < row && r[k] != 0; ++k) name.push_back(char(r[k]));
        names_.push_back(std::move(name));
    }
    return true;
}

const char* ClassNameTable::cn_DisplayName(uint32_t classId) const {
    return classId < names_.size() ? names_[classId].c_str() : "";
}
