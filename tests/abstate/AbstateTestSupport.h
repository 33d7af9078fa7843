#pragma once
// Small state tables written to a test's own folder and loaded into the
// dictionaries, sub-states first.
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "support/TempDir.h"

namespace abstate_test {

inline void SetName(char (&field)[kAbStateNameWidth], const char* text) {
    memset(field, 0, sizeof field);
    strncpy(field, text, sizeof field);
}

struct Arg {
    uint32_t key;
    int32_t value;
};

inline SubAbStateInfo Sub(const char* name, uint32_t strength, uint32_t type = 0, uint32_t keepMs = 1000,
                          std::initializer_list<Arg> args = {}) {
    static uint16_t nextId = 1;
    SubAbStateInfo row{};
    row.ID = nextId++;
    SetName(row.InxName, name);
    row.Strength = strength;
    row.Type = type;
    row.KeepTime = keepMs;
    int i = 0;
    for (const Arg& a : args) row.Argument[i++] = {a.key, a.value};
    return row;
}

inline AbnormalStateInfo State(uint16_t id, const char* name, uint32_t index, const char* sub, uint32_t saveType = 0) {
    AbnormalStateInfo row{};
    row.ID = id;
    SetName(row.InxName, name);
    row.AbStateIndex = index;
    SetName(row.SubAbState, sub);
    row.SaveType = saveType;
    SetName(row.MainStateInx, "-");
    return row;
}

// The three tables under "data/" of the test's folder.
class StateTables {
public:
    std::vector<SubAbStateInfo> subs;
    std::vector<AbnormalStateInfo> states;
    std::vector<AbStateSaveTypeInfo> saveTypes{AbStateSaveTypeInfo{0, 0, 0, 0}};

    StateTables() : previousRoot_(DataRoot()) { SetDataRoot("data/"); }
    ~StateTables() { SetDataRoot(previousRoot_.c_str()); }
    StateTables(const StateTables&) = delete;
    StateTables& operator=(const StateTables&) = delete;

    template <class Row>
    static void Put(const std::vector<Row>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        w.btw_Write(std::string("data/") + Row::kFile);
    }
    void Load() const {
        Put(subs);
        Put(states);
        Put(saveTypes);
        AbnormalStateDictionary::SubAbState::sas_Load();
        AbnormalStateDictionary::AbState::as_Load();
    }

private:
    std::string previousRoot_;
};

// Every failure-log line written in the current folder so far.
inline std::string AssertLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace abstate_test
