/*
 * Turns short descriptions of skills into the binary tables the loader reads, and loads them
 * through the global skill box. A test builds Skill rows with chained setters and collects them in
 * Tables; Load then writes every table under the data root and calls sdb_TryLoad. The fixture has
 * to prepare the folders, the state dictionary, the name trie and the clock before that, since the
 * loader looks up state names and registers skill names as it goes. Log counts are taken from the
 * text of all logs under the temporary folder.
 */
#pragma once
// Skill tables written into a temporary data root: a few skills the test
// describes, the six special skills the loader needs, and a state
// dictionary that knows "StaBuff" (index 5, ID 101).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatTableRows.h"
#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "platform/Clock.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace skill_test {

using I = SkillDataIndex;

template <class T, class Row>
void Put(Row& row, size_t at, T v) {
    // Copied bytewise because columns may sit at odd offsets. T decides how many bytes are
    // written, so callers name the column's type rather than rely on that of the literal.
    std::memcpy(row.raw + at, &v, sizeof v);
}
template <class Row>
void Text(Row& row, size_t at, const std::string& text, size_t width = 32) {
    // The field is cleared first, so a shorter text is padded with zeros. A text as long as the
    // field fills it and leaves no terminator.
    std::memset(row.raw + at, 0, width);
    std::memcpy(row.raw + at, text.data(), std::min(width, text.size()));
}

struct Skill {
    uint16_t id;
    std::string inx;
    std::string name = "Skill";
    std::string demand = "-";
    int32_t engagement = 0;
    int32_t step = 1;
    ActiveSkill info{};
    std::string serverInx;  // empty: the same as inx
    uint16_t serverId = 0;  // 0: the same as id

    Skill(uint16_t i, std::string n) : id(i), inx(std::move(n)) {
        // "-" is the loader's mark for no state. State() later overwrites one slot's name and
        // leaves the others as they are.
        for (int k = 0; k < 4; ++k) Text(info, I::kAbState + size_t(k) * I::kAbStateStride, "-");
    }
    template <class T>
    Skill& Col(size_t at, T v) {
        Put<T>(info, at, v);
        return *this;
    }
    Skill& Special(int slot, int32_t kind, int32_t value) {
        // Each slot takes 8 bytes, the kind and then the value. Slot 4 therefore has its kind 32
        // bytes and its value 36 bytes past kSpecialArg.
        Put<int32_t>(info, I::kSpecialArg + size_t(slot) * 8, kind);
        Put<int32_t>(info, I::kSpecialArg + size_t(slot) * 8 + 4, value);
        return *this;
    }
    Skill& State(int slot, const std::string& name) {
        Text(info, I::kAbState + size_t(slot) * I::kAbStateStride, name);
        return *this;
    }

    ActiveSkill Info() const {
        // The identity columns go into a copy after everything else, so they win over a Col() at
        // the same offset; the step, for one, has to be set through its field.
        ActiveSkill row = info;
        Put<uint16_t>(row, I::kID, id);
        Text(row, I::kInxName, inx);
        Text(row, I::kName, name, I::kNameWidth);
        Text(row, I::kDemandSk, demand);
        Put<int32_t>(row, I::kStep, step);
        return row;
    }
    std::vector<std::pair<size_t, uint16_t>> serverWords;
    // A 16-bit word of the server row.
    Skill& WithServer(size_t at, uint16_t v) {
        serverWords.push_back({at, v});
        return *this;
    }
    ActiveSkillInfoServer Server() const {
        ActiveSkillInfoServer row{};
        for (const auto& [at, v] : serverWords) Put<uint16_t>(row, at, v);
        // Written after the extra words, so ID, name and engagement overrule them. A separate
        // serverId or serverInx makes the two tables disagree at one position.
        Put<uint16_t>(row, 0, serverId != 0 ? serverId : id);
        Text(row, I::kInxName, serverInx.empty() ? inx : serverInx);
        Put<int32_t>(row, I::kEngagement, engagement);
        return row;
    }
};

template <class Row>
void WriteRows(const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    // The assertion leaves only this function, so a caller goes on after a failed write. An empty
    // list still writes its file, with no rows.
    ASSERT_TRUE(w.btw_Write(std::string(DataRoot()) + Row::kFile));
}

struct NamedRow {
    std::string name;
    int32_t value = 0;
};

// The tables of a test: its skills plus the special ones (IDs 9001-9006).
struct Tables {
    std::vector<Skill> skills;
    std::vector<std::string> groups, toggles, areas;
    bool specials = true;
    // Extra info rows past the server rows (a count mismatch).
    std::vector<Skill> infoOnly;

    void Write() const {
        std::vector<ActiveSkill> info;
        std::vector<ActiveSkillInfoServer> server;
        std::vector<Skill> all = skills;
        if (specials)
            for (int k = 0; k < SkillDataBox::kSpecialSkills; ++k)
                all.emplace_back(uint16_t(9001 + k), SkillDataBox::kSpecialSkillNames[k]);
        // Both tables are filled in one pass, so their rows stand at equal positions. Rows of
        // infoOnly come after them and change nothing but the count.
        for (const Skill& s : all) {
            info.push_back(s.Info());
            server.push_back(s.Server());
        }
        for (const Skill& s : infoOnly) info.push_back(s.Info());
        WriteRows(info);
        WriteRows(server);
        std::vector<ActiveSkillGroup> g;
        for (const std::string& n : groups) Text(g.emplace_back(), 0, n);
        WriteRows(g);
        std::vector<ToggleSkill> t;
        for (const std::string& n : toggles) Text(t.emplace_back(), 0, n);
        WriteRows(t);
        std::vector<AreaSkill> a;
        for (const std::string& n : areas) {
            Text(a.emplace_back(), 0, n);
            // An area row that names a real skill gets as far as its bitmap and fails there; one
            // naming no skill is passed over.
            Text(a.back(), 33, "NoSuchBitmap");
        }
        WriteRows(a);
    }
};

// The state dictionary's answers: "StaBuff" is index 5 with ID 101.
struct Dictionary : abstate::Service {
    int32_t asd_FindIndex(const char* name) override { return name && std::string(name) == "StaBuff" ? 5 : -1; }
    bool asd_IDExists(uint16_t id) override { return id == 101; }
};

class SkillTables : public ::testing::Test {
protected:
    void SetUp() override {
        // A zone folder beside "9Data", as the server runs.
        std::filesystem::create_directories("zone");
        // The directory changes before the data root is created, so that the root is resolved from
        // the zone folder.
        std::filesystem::current_path("zone");
        std::filesystem::create_directories(DataRoot());
        abstate::Install(&dictionary);
        // The trie is shared by the boxes and outlives a test, so it is emptied before and after
        // each one; otherwise names of an earlier test would still be found.
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        platform::SetClock(&clock);
    }
    void TearDown() override {
        // Clock and dictionary are members of this fixture, so their pointers are withdrawn before
        // they are destroyed.
        platform::SetClock(nullptr);
        abstate::Install(nullptr);
        SkillDataBoxNames::SkillNameTrie().bt_Init();
    }
    // Loads the tables into the global box (the one the learned list reads).
    const char* Load(const Tables& t) {
        t.Write();
        // Null means the load succeeded; otherwise the text names the function that stopped it.
        return g_SkillDataBox.sdb_TryLoad();
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // The search resumes one character further on, so overlapping matches count too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    size_t Logged(const std::string& what) const { return Count(zone_test::AllLogText(dir.path()), what); }

    zone_test::ScopedTempDir dir;
    Dictionary dictionary;
    platform::ManualClock clock;
};

} // namespace skill_test
