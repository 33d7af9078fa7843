#pragma once
// State tables written to a bench's own folder and loaded into the
// dictionaries, sub-states first; the data root is put back after.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"

namespace bench_states {

inline void Name(char (&field)[kAbStateNameWidth], const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

// A sub-state of every strength, kept for an hour.
inline SubAbStateInfo Sub(const char* name, uint32_t type, std::initializer_list<SubAbStateArgumentField> args = {}) {
    SubAbStateInfo r{};
    Name(r.InxName, name);
    r.Strength = SubAbStateInfo::kEveryStrength;
    r.Type = type;
    r.KeepTime = 3600000;
    int i = 0;
    for (auto a : args) r.Argument[i++] = a;
    return r;
}

inline AbnormalStateInfo State(uint16_t id, const char* name, uint32_t index, const char* subName) {
    AbnormalStateInfo r{};
    r.ID = id;
    Name(r.InxName, name);
    r.AbStateIndex = index;
    Name(r.SubAbState, subName);
    Name(r.MainStateInx, "-");
    return r;
}

// root ends in a separator; one save type of 0.
inline void Load(const std::string& root, const std::vector<SubAbStateInfo>& subs,
                 const std::vector<AbnormalStateInfo>& states) {
    BinaryTableWriter s = BinaryTableWriter::For<SubAbStateInfo>();
    for (const auto& r : subs) s.btw_AddRow(r);
    s.btw_Write(root + SubAbStateInfo::kFile);
    BinaryTableWriter a = BinaryTableWriter::For<AbnormalStateInfo>();
    for (const auto& r : states) a.btw_AddRow(r);
    a.btw_Write(root + AbnormalStateInfo::kFile);
    BinaryTableWriter saves = BinaryTableWriter::For<AbStateSaveTypeInfo>();
    saves.btw_AddRow(AbStateSaveTypeInfo{0, 0, 0, 0});
    saves.btw_Write(root + AbStateSaveTypeInfo::kFile);
    const std::string previous = DataRoot();
    SetDataRoot(root.c_str());
    AbnormalStateDictionary::SubAbState::sas_Load();
    AbnormalStateDictionary::AbState::as_Load();
    SetDataRoot(previous.c_str());
}

} // namespace bench_states
