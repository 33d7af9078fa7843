#pragma once
// Small state tables written to a folder of their own and loaded into the
// dictionaries, sub-states first.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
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

// The ID is left 0: StateTables numbers such rows by their place in the table.
inline SubAbStateInfo Sub(const char* name, uint32_t strength, uint32_t type = 0, uint32_t keepMs = 1000,
                          std::initializer_list<Arg> args = {}) {
    SubAbStateInfo row{};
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

// The three tables in a fresh folder, the data root while they live. Not the
// working folder: a test program started by hand from the source root would
// write them into the tree. The same rows give the same bytes in any run.
class StateTables {
public:
    std::vector<SubAbStateInfo> subs;
    std::vector<AbnormalStateInfo> states;
    std::vector<AbStateSaveTypeInfo> saveTypes{AbStateSaveTypeInfo{0, 0, 0, 0}};

    StateTables() : previousRoot_(DataRoot()), folder_(MakeFolder()) { SetDataRoot(Root().c_str()); }
    ~StateTables() {
        SetDataRoot(previousRoot_.c_str());
        std::error_code ec;
        if (!getenv("ZONE_KEEP_TEST_DIRS")) std::filesystem::remove_all(folder_, ec);
    }
    StateTables(const StateTables&) = delete;
    StateTables& operator=(const StateTables&) = delete;

    template <class Row>
    void Put(const std::vector<Row>& rows) const {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        if (!w.btw_Write(Root() + Row::kFile))
            throw std::filesystem::filesystem_error("cannot write the table", folder_ / Row::kFile,
                                                    std::make_error_code(std::errc::io_error));
    }
    void Load() const {
        std::vector<SubAbStateInfo> numbered = subs;
        for (size_t i = 0; i < numbered.size(); ++i)
            if (numbered[i].ID == 0) numbered[i].ID = uint16_t(i + 1);
        Put(numbered);
        Put(states);
        Put(saveTypes);
        AbnormalStateDictionary::SubAbState::sas_Load();
        AbnormalStateDictionary::AbState::as_Load();
    }

private:
    static std::filesystem::path MakeFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zone-states-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::filesystem::filesystem_error("cannot make the tables' folder", tmpl,
                                                    std::error_code(errno, std::generic_category()));
        return tmpl;
    }
    std::string Root() const { return folder_.string() + "/"; }

    std::string previousRoot_;
    std::filesystem::path folder_;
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
