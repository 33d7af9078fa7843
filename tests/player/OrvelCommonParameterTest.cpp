// The common character parameters: every key as the file gives it, the
// experience table, the StatTable and free-stat rows, and the faults of the
// file, which stop the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "player/OrvelCommonParameter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using FreeStat = OrvelCommonParameter::FreeStat;

// What a test changes in an otherwise complete file.
struct File {
    // Values are kept as text so that a test can give any number or erase a key. Being a map, it
    // writes the rows in alphabetical order of the keys, not in the order listed here.
    std::map<std::string, std::string> keys = {
        {"RunSpeed", "120"},      {"WalkSpeed", "40"},        {"ShoutLevel", "10"},   {"AttackSpeed", "700"},
        {"ShoutDelay", "30"},     {"LevelLimit", "150"},      {"MaxExpBonus", "2000"}, {"RestExpRate", "1500"},
        {"MinNeedTime", "3600"},  {"DefaultBonusTime", "600"}, {"IntervalTime", "1800"}, {"AddBuffTime", "300"},
        {"MaxBuffTime", "3000"},  {"LostExpLevel", "10"},     {"MaxFreeStat", "20"},
    };
    std::string argumentType = "dwrd";
    std::function<std::string(int level)> needExp = [](int level) { return std::to_string(level * 100); };
    // Levels run from 1, so 0 in this and the next two level fields means that no row is touched.
    int skipLevel = 0;
    int badCheckLevel = 0;
    int overLevel = 0, overClass = 0;  // a free-point total of 21 there
    std::string freeStatSkip;          // table whose last row is missing
    std::string freeStatBadCheck;      // table whose row 3 has a bad last byte
    // Leaves out the last two columns, PK and Check. A row is then 1 + 50 + 28 * 2 = 107 bytes
    // instead of 112.
    bool narrowStatTable = false;

    // Builds the whole file as tab-separated text: the Common keys, then StatTable, then the five
    // free-stat tables. Each table gives its column types and names before its records, and the
    // fault fields are applied while the rows are written, so a default File yields a complete
    // one.
    std::string Text() const {
        std::string s = "#table\tCommon\n#columntype\tindex\t" + argumentType + "\n#columnname\tkey\targument\n";
        for (const auto& [k, v] : keys) s += "#record\t" + k + "\t" + v + "\n";
        s += "#table\tStatTable\n#columntype\tbyte\tstring[50]";
        for (int c = 0; c < 28; ++c) s += "\tword";
        s += narrowStatTable ? "\n" : "\tdwrd\tbyte\n";
        s += "#columnname\tlevel\tNeedExp";
        for (int c = 0; c < 28; ++c) s += "\tF" + std::to_string(c);
        s += narrowStatTable ? "\n" : "\tPK\tCheck\n";
        for (int level = 1; level <= 150; ++level) {
            if (level == skipLevel) continue;
            s += "#record\t" + std::to_string(level) + "\t" + needExp(level);
            // The remainder keeps ordinary values at 0 to 20, within the default MaxFreeStat; 21
            // is the smallest total that breaks it. Level 5, class 27 gives 32 % 21 = 11.
            for (int c = 0; c < 28; ++c)
                s += "\t" + std::to_string(level == overLevel && c == overClass ? 21 : (c + level) % 21);
            // The last column repeats the row's level as its check. With badCheckLevel 9, row 9
            // ends in 10.
            if (!narrowStatTable)
                s += "\t" + std::to_string(level * 7) + "\t" + std::to_string(level == badCheckLevel ? level + 1 : level);
            s += "\n";
        }
        // Without the key only row 0 is written to the free-stat tables, so the text can still be
        // built for the test that erases MaxFreeStat.
        const int maxFree = std::stoi(keys.count("MaxFreeStat") ? keys.at("MaxFreeStat") : "0");
        const std::pair<const char*, int> tables[] = {{"FreeStatStrTable", 1}, {"FreeStatIntTable", 1},
                                                      {"FreeStatDexTable", 2}, {"FreeStatConTable", 3},
                                                      {"FreeStatMenTable", 3}};
        for (const auto& [name, values] : tables) {
            s += std::string("#table\t") + name + "\n#columntype\tbyte";
            for (int v = 0; v < values; ++v) s += "\tword";
            s += "\tbyte\n#columnname\tStat";
            for (int v = 0; v < values; ++v) s += "\tV" + std::to_string(v);
            s += "\tCheck\n";
            for (int points = 0; points <= maxFree; ++points) {
                // Only the row at maxFree is left out, row 20 by default, so the table ends one
                // row early.
                if (freeStatSkip == name && points == maxFree) continue;
                s += "#record\t" + std::to_string(points);
                // Value v of a row is points * 10 + v, so each number shows its row and column:
                // row 20 of the Con table holds 200, 201 and 202.
                for (int v = 0; v < values; ++v) s += "\t" + std::to_string(points * 10 + v);
                s += "\t" + std::to_string(freeStatBadCheck == name && points == 3 ? 4 : points) + "\n";
            }
        }
        return s + "#end\n";
    }
};

// Writes the file into the world's folder (or the shared one) and moves
// into a zone folder beside it.
void Write(const File& f, bool worldFolder = false) {
    // The path is relative and the function ends inside zone, so call it once per temporary
    // folder; a second call would write below zone.
    zone_test::WriteFile(worldFolder ? "9Data/Orvel/World/W/ChrCommon.txt" : "9Data/Orvel/World/ChrCommon.txt",
                         f.Text());
    fs::create_directories("zone");
    fs::current_path("zone");
}

// The name given to scp_Load must match the W folder in Write, or the world's own file would not
// be the one under test.
std::unique_ptr<OrvelCommonParameter> Load(const File& f, bool worldFolder = false) {
    Write(f, worldFolder);
    auto p = std::make_unique<OrvelCommonParameter>();
    p->scp_Load("W");
    return p;
}

// Joins the contents of the files in the current folder whose names begin with the prefix, or
// returns an empty string if there are none. Directory order is unspecified, so callers search the
// text and don't rely on its order.
std::string OrvelCommonParameterFilesStartingWith(const char* prefix) {
    std::string text;
    for (const auto& f : fs::directory_iterator(fs::current_path()))
        if (f.path().filename().string().rfind(prefix, 0) == 0) text += zone_test::ReadFile(f.path());
    return text;
}

TEST(CommonParameters, EveryKeyIsKeptAsTheFileGivesIt) {
    zone_test::ScopedTempDir dir;
    File f;
    f.keys["LevelLimit"] = "300";  // low 8 bits: 44
    // Also cut to its low 8 bits: 266 - 256 = 10.
    f.keys["LostExpLevel"] = "266";
    auto p = Load(f);
    EXPECT_EQ(p->scp_RunSpeed(), 120u);
    EXPECT_EQ(p->scp_WalkSpeed(), 40u);
    EXPECT_EQ(p->scp_ShoutLevel(), 10u);
    EXPECT_EQ(p->scp_AttackSpeed(), 700u);
    EXPECT_EQ(p->scp_ShoutDelay(), 30u);
    EXPECT_EQ(p->scp_LevelLimit(), 44);
    // The file gives the bonus in thousandths: 2000 / 1000 = 2.0.
    EXPECT_DOUBLE_EQ(p->scp_MaxExpBonus(), 2.0);
    EXPECT_EQ(p->scp_RestExpRate(), 1500);
    EXPECT_EQ(p->scp_LostExpLevel(), 10);
    EXPECT_EQ(p->scp_MaxFreeStat(), 20);
    // The rest-bonus times are words 9 to 13 of the block its users read.
    const int32_t* block = p->scp_GetParameter();
    // The end of the range is exclusive, so this takes five words, in the order MinNeedTime,
    // DefaultBonusTime, IntervalTime, AddBuffTime, MaxBuffTime.
    EXPECT_EQ(std::vector<int32_t>(block + 9, block + 14), (std::vector<int32_t>{3600, 600, 1800, 300, 3000}));
    EXPECT_EQ(block[OrvelCommonParameter::kKeptZero1], 0);
    EXPECT_EQ(block[OrvelCommonParameter::kKeptZero2], 0);
    // The later loading stage's speed factors replace the file's.
    p->scp_SetSpeeds(5, 10);
    EXPECT_EQ(p->scp_RunSpeed(), 5u);
    EXPECT_EQ(p->scp_WalkSpeed(), 10u);
}

TEST(CommonParameters, OnlyTheLow16BitsOfMaxExpBonusCount) {
    // 67536 is 65536 + 2000, so its low 16 bits are 2000 again and both values must load as the
    // same bonus.
    for (const char* value : {"2000", "67536"}) {
        zone_test::ScopedTempDir dir;
        File f;
        f.keys["MaxExpBonus"] = value;
        EXPECT_DOUBLE_EQ(Load(f)->scp_MaxExpBonus(), 2.0) << value;
    }
}

TEST(CommonParameters, TheWorldsOwnFileComesFirst) {
    zone_test::ScopedTempDir dir;
    File shared;
    // Must be written before Load, which moves into zone. This file keeps ShoutLevel 10, so
    // reading 42 shows that the world's file won.
    zone_test::WriteFile("9Data/Orvel/World/ChrCommon.txt", shared.Text());
    File own;
    own.keys["ShoutLevel"] = "42";
    EXPECT_EQ(Load(own, true)->scp_ShoutLevel(), 42u);
}

TEST(CommonParameters, ExperienceTotalsAreHeldIn64BitsWithLevelsOutsideTheTable) {
    zone_test::ScopedTempDir dir;
    File f;
    // 18446744073709551615 is the largest 64-bit value. 4294967296123 is 1000 * 2^32 + 123, so a
    // total cut to 32 bits would show up as 123.
    f.needExp = [](int level) {
        return level == 150 ? std::string("18446744073709551615") : level == 149 ? "4294967296123" : std::to_string(level);
    };
    auto p = Load(f);
    EXPECT_EQ(p->scp_NeedExp(0), 0u);
    EXPECT_EQ(p->scp_NeedExp(1), 1u);
    EXPECT_EQ(p->scp_NeedExp(149), 4294967296123ull);
    EXPECT_EQ(p->scp_NeedExp(150), UINT64_MAX);
    // A level past the table is never passed.
    EXPECT_EQ(p->scp_NeedExp(151), UINT64_MAX);
    // Rows exist for levels 1 to 150 only; both neighbours must give null rather than a nearby
    // row.
    EXPECT_EQ(p->scp_StatRow(0), nullptr);
    EXPECT_EQ(p->scp_StatRow(151), nullptr);
    ASSERT_NE(p->scp_StatRow(150), nullptr);
    EXPECT_EQ(p->scp_StatRow(150)->needExp, UINT64_MAX);
    // Classes run from 0 to 27. Class 28 and level 0 lie outside the table and give 0 instead of
    // reading past it.
    EXPECT_EQ(p->scp_OwnedFreeStat(5, 27), (27 + 5) % 21);
    EXPECT_EQ(p->scp_OwnedFreeStat(5, 28), 0);
    EXPECT_EQ(p->scp_OwnedFreeStat(0, 1), 0);
    // The PK column holds level * 7: 150 * 7 = 1050.
    EXPECT_EQ(p->scp_PKLostExp(150), 1050u);
    EXPECT_EQ(p->scp_PKLostExp(151), 0u);
}

TEST(CommonParameters, FreeStatRowsAboveMaxFreeStatReadRowZero) {
    zone_test::ScopedTempDir dir;
    auto p = Load(File{});
    const auto* con = p->scp_GetFreeStat(FreeStat::Con, 20);
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(con->points, 20);
    EXPECT_EQ(con->bonus[0], 200);  // armour class
    EXPECT_EQ(con->bonus[1], 201);  // block rate
    EXPECT_EQ(con->bonus[2], 202);  // max HP
    const auto* dex = p->scp_GetFreeStat(FreeStat::Dex, 7);
    ASSERT_NE(dex, nullptr);
    EXPECT_EQ(dex->bonus[1], 71);
    EXPECT_EQ(dex->bonus[2], 0);  // the table has two values
    // Points run from 0 to MaxFreeStat, 20 here. One more gives null from this lookup, while
    // scp_FreeStatOrFirst falls back to row 0.
    EXPECT_EQ(p->scp_GetFreeStat(FreeStat::Str, 21), nullptr);
    const auto& first = p->scp_FreeStatOrFirst(FreeStat::Men, 21);
    // Comparing addresses shows that the fallback is the table's own row 0 and not just a row of
    // equal values.
    EXPECT_EQ(&first, p->scp_GetFreeStat(FreeStat::Men, 0));
    EXPECT_EQ(first.bonus[0], 0);
    EXPECT_EQ(p->scp_FreeStatOrFirst(FreeStat::Int, 9).bonus[0], 90);
    // Before loading every lookup answers the zero row.
    OrvelCommonParameter empty;
    EXPECT_EQ(empty.scp_GetFreeStat(FreeStat::Str, 0), nullptr);
    EXPECT_EQ(empty.scp_FreeStatOrFirst(FreeStat::Str, 5).bonus[0], 0);
}

TEST(CommonParametersDeathTest, AFaultOfTheFileStopsTheStart) {
    // The fast style forks and runs the statement at once, so the child starts in the folder
    // prepared for the case and leaves its log files where the parent reads them.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        // Null marks the case in which no file is written at all.
        std::function<void(File&)> change;
        // This text is looked for in the files whose names begin with Assert, and exitLine in
        // those beginning with ExitLog.
        const char* assertLine;
        const char* exitLine;
    } cases[] = {
        {"no file", nullptr, "PrimaryParameterTable::ppt_Load : Error in read : ChrCommon.txt",
         "OrvelCommonParameter::scp_Load"},
        // Whichever key is missing, the line names MaxExpBonus.
        {"RunSpeed missing", [](File& f) { f.keys.erase("RunSpeed"); },
         "OrvelCommonParameter::scp_Load : NULL(MaxExpBonus)[RunSpeed]", "Common row RunSpeed value none"},
        {"MaxFreeStat missing", [](File& f) { f.keys.erase("MaxFreeStat"); },
         "OrvelCommonParameter::scp_Load : NULL(MaxExpBonus)[MaxFreeStat]", "Common row MaxFreeStat"},
        {"argument of another type", [](File& f) { f.argumentType = "word"; },
         "OrvelCommonParameter::scp_Load : TYPE(MaxExpBonus)", "Common row"},
        {"level 77 missing", [](File& f) { f.skipLevel = 77; },
         "OrvelCommonParameter::scp_Load : Error in commonparam[77]", "StatTable row 77 value none"},
        {"last byte differs", [](File& f) { f.badCheckLevel = 9; },
         "OrvelCommonParameter::scp_Load : Error CheckSum in commonparam[9]", "StatTable row 9 value 10"},
        {"free points above MaxFreeStat", [](File& f) { f.overLevel = 30, f.overClass = 12; },
         "OrvelCommonParameter::scp_Load : Error Over the MaxFreeStat[12]", "StatTable row 30 class 12 value 21"},
        {"experience not digits", [](File& f) { f.needExp = [](int l) { return l == 5 ? "12x4" : "5"; }; },
         "OrvelCommonParameter::scp_Load : Error experience in commonparam[5]", "StatTable row 5 value 12x4"},
        {"experience past 64 bits", [](File& f) { f.needExp = [](int) { return "18446744073709551616"; }; },
         "Error experience in commonparam[1]", "StatTable row 1 value 18446744073709551616"},
        {"StatTable narrower than read", [](File& f) { f.narrowStatTable = true; },
         "Row shorter than its layout in commonparam[1]", "StatTable row 1 value size 107"},
        {"free-stat row missing", [](File& f) { f.freeStatSkip = "FreeStatDexTable"; },
         "OrvelCommonParameter::scp_Load : Error NextExp in freestatDex[20]", "FreeStatDexTable row 20 value none"},
        {"free-stat last byte differs", [](File& f) { f.freeStatBadCheck = "FreeStatMenTable"; },
         "OrvelCommonParameter::scp_Load : Error CheckSum in freestatMen[3]", "FreeStatMenTable row 3 value 4"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the logs of one fault from satisfying the checks of the
        // next.
        zone_test::ScopedTempDir dir;
        File f;
        if (c.change) c.change(f);
        if (c.change) {
            Write(f);
        } else {
            // Without a file the zone folder is still needed, since the loader runs from there and
            // its logs are read from there.
            fs::create_directories("zone");
            fs::current_path("zone");
        }
        OrvelCommonParameter p;
        // The load runs in the child process, so the parent's p stays unloaded. The empty pattern
        // accepts any error output; the messages themselves are checked in the log files below.
        EXPECT_EXIT(p.scp_Load("W"), ::testing::ExitedWithCode(kFatalExitStatus), "") << c.what;
        EXPECT_NE(OrvelCommonParameterFilesStartingWith("Assert").find(c.assertLine), std::string::npos)
            << c.what << "\n" << OrvelCommonParameterFilesStartingWith("Assert");
        const std::string exits = OrvelCommonParameterFilesStartingWith("ExitLog");
        EXPECT_NE(exits.find("OrvelCommonParameter::scp_Load"), std::string::npos) << c.what;
        EXPECT_NE(exits.find(c.exitLine), std::string::npos) << c.what << "\n" << exits;
    }
}

} // namespace
