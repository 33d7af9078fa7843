/*
 * Generates the per-class parameter files and ChrCommon.txt, taking the level and free-stat rows
 * from simple formulas. Each table is built as column types, column names and text records that
 * match by position, so a column added to one must be added to all three. WritePlayerTexts writes
 * the class files first and goes on to ChrCommon.txt only if they all succeeded.
 */
#include "tools/worldgen/PlayerTexts.h"

#include <string>
#include <vector>

#include "player/CharClassManager.h"
#include "player/OrvelCommonParameter.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

namespace fs = std::filesystem;

namespace {

std::string N(uint64_t v) { return std::to_string(v); }

// Columns in the byte order the class rows are read in.
TextTable ClassParam() {
    return {"Param",
            {"dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd",
             "string[64]", "word", "word", "dwrd", "dwrd", "word"},
            {"Level", "Str", "Con", "Int", "Unused", "Dex", "Men", "HPStone", "HPStoneMax", "HPStonePrice", "SPStone",
             "SPStoneMax", "SPStonePrice", "Reserved", "MaxHP", "MaxSP", "Reserved2", "SkillPoint", "MobDamageRate"},
            {}};
}

bool WriteClassFiles(const fs::path& world) {
    bool ok = true;
    // After the first failed write ok stays false and the && skips the remaining writes, though
    // the loop runs on.
    for (uint32_t c = 0; c < uint32_t(CharClassManager::kClasses); ++c) {
        TextTable param = ClassParam();
        // Every class starts with 5 in each stat and gains one a level; the
        // lines differ a little in HP and SP.
        const uint32_t line = c / 5;
        for (uint32_t level = 1; level <= uint32_t(CharClassManager::kLevels); ++level) {
            const uint32_t stat = 4 + level;
            param.records.push_back({N(level), N(stat), N(stat), N(stat), "0", N(stat), N(stat), "50",
                                     N(10 + level / 10), "10", "30", N(10 + level / 10), "10", "-",
                                     N(100 + 20 * level + 10 * line), N(50 + 10 * level), "0", N(level / 10),
                                     "1000"});
        }
        const char* name = CharClassManager::kParamFiles[c];
        ok = ok && WriteTextFile(world / (std::string(name) + ".txt"), TextDocument(name, {param}));
    }
    return ok;
}

// Last row of every free-stat table and also the MaxFreeStat value in ChrCommon.txt, so the two
// agree.
constexpr uint32_t kMaxFreeStat = 50;

// The argument values is the number of Bonus columns, placed between the key and the closing Check
// column, which repeats the key.
TextTable FreeStatTable(const char* name, int values) {
    TextTable t{name, {"byte"}, {"Stat"}, {}};
    for (int v = 0; v < values; ++v) {
        t.types.push_back("word");
        t.columns.push_back("Bonus" + std::to_string(v));
    }
    t.types.push_back("byte");
    t.columns.push_back("Check");
    for (uint32_t points = 0; points <= kMaxFreeStat; ++points) {
        std::vector<std::string> r{N(points)};
        // The third bonus grows by 10 a point, the others by 2; only tables with three values have
        // it. With 7 points such a row reads 7, 14, 14, 70, 7.
        for (int v = 0; v < values; ++v) r.push_back(N(points * (v == 2 ? 10 : 2)));
        r.push_back(N(points));
        t.records.push_back(r);
    }
    return t;
}

bool WriteChrCommon(const fs::path& world) {
    // The rest-bonus times (MinNeedTime .. MaxBuffTime) keep the values the
    // other tests were written against.
    TextTable common{"Common",
                     {"index", "dwrd"},
                     {"key", "argument"},
                     {{"RunSpeed", "120"},
                      {"WalkSpeed", "40"},
                      {"ShoutLevel", "9"},
                      {"AttackSpeed", "1000"},
                      {"ShoutDelay", "30"},
                      {"LevelLimit", "150"},
                      {"MaxExpBonus", "2000"},
                      {"RestExpRate", "1000"},
                      {"MinNeedTime", "1000"},
                      {"DefaultBonusTime", "1000"},
                      {"IntervalTime", "1000"},
                      {"AddBuffTime", "1000"},
                      {"MaxBuffTime", "1000"},
                      {"LostExpLevel", "10"},
                      {"MaxFreeStat", N(kMaxFreeStat)}}};
    TextTable stats{"StatTable", {"byte", "string[50]"}, {"level", "NeedExp"}, {}};
    for (int c = 0; c < OrvelCommonParameter::kClassColumns; ++c) {
        stats.types.push_back("word");
        stats.columns.push_back("FreeStat" + std::to_string(c));
    }
    // Added after the class columns because the records below end with these two cells.
    stats.types.insert(stats.types.end(), {"dwrd", "byte"});
    stats.columns.insert(stats.columns.end(), {"PKLostExp", "Check"});
    for (uint32_t level = 1; level <= uint32_t(OrvelCommonParameter::kLevels); ++level) {
        // Level 10 gives 900 experience, 0 for class 0, (10 - 1) / 3 = 3 for each other class,
        // then 100 and 10.
        std::vector<std::string> r{N(level), N(SampleNeedExp(level))};
        // The plain class owns none.
        for (int c = 0; c < OrvelCommonParameter::kClassColumns; ++c) r.push_back(c == 0 ? "0" : N((level - 1) / 3));
        r.push_back(N(10 * level));
        r.push_back(N(level));
        stats.records.push_back(r);
    }
    return WriteTextFile(world / "ChrCommon.txt",
                         TextDocument("Common character parameters",
                                      {common, stats, FreeStatTable("FreeStatStrTable", 1),
                                       FreeStatTable("FreeStatIntTable", 1), FreeStatTable("FreeStatDexTable", 2),
                                       FreeStatTable("FreeStatConTable", 3), FreeStatTable("FreeStatMenTable", 3)}));
}

} // namespace

// Level 1 is set apart because the formula gives 0 there, the same as for level 0; level 2 needs
// 20 and level 3 needs 60. The 10ull makes the product 64 bits wide.
uint64_t SampleNeedExp(uint32_t level) {
    if (level == 0) return 0;
    if (level == 1) return 1;
    return 10ull * level * (level - 1);
}

bool WritePlayerTexts(const fs::path& world) { return WriteClassFiles(world) && WriteChrCommon(world); }

} // namespace worldgen
