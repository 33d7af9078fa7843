/*
 * Exercises the two families of table loaders on small files written for each test. The ITableBase
 * tables are loaded through LoadTableOrReport and then reached through the static GetTable, while
 * CommonData objects own their load and are asked directly. Both find files through paths relative
 * to the current folder, so the fixtures prepare folders and the data root before a test writes
 * anything. Failed loads are checked by their result, and several also by the text they leave in
 * the assert log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/CommonData.h"
#include "foundation/TableCatalogue.h"
#include "foundation/TableTemplates.h"
#include "support/TempDir.h"

namespace {

// Packed, so the struct matches the file's bytes: 4 here, and 3 for LevelRow, whose rate follows
// its single level byte without padding.
struct ZONE_PACKED GapRow {
    static constexpr uint32_t kTableCode = 7;
    int16_t gap;
    uint16_t rate;
};
class GapTable : public ITableBase<GapRow, GapTable> {};

struct ZONE_PACKED LevelRow {
    static constexpr uint32_t kTableCode = 56776;
    uint8_t level;
    uint16_t rate;
};
class LevelTable : public IIDTableBase<LevelRow, LevelTable, uint8_t> {
public:
    uint8_t GetKey(const LevelRow& row) const override { return row.level; }
};

struct ZONE_PACKED RefusingRow {
    static constexpr uint32_t kTableCode = 9;
    uint8_t value;
};
class RefusingTable : public ITableBase<RefusingRow, RefusingTable> {
public:
    // The row count is tested first because GetRow returns null past the last row.
    bool DataProcess() override { return GetRowCount() > 0 && GetRow(0)->value != 0; }
};

struct ZONE_PACKED CardRow {
    static constexpr uint32_t kTableCode = 126;
    uint16_t id;
    uint8_t rest[40];
};
struct CmpCard {};

// A table file under the data root "data/".
void WriteRows(const std::string& file, uint32_t code, uint32_t headerRow, const std::vector<std::vector<uint8_t>>& rows) {
    BinaryTableWriter w(code, headerRow);
    for (const auto& r : rows) w.btw_AddRow(r.data(), r.size());
    ASSERT_TRUE(w.btw_Write(file));
}

class TableTemplates : public testing::Test {
protected:
    void SetUp() override { SetDataRoot("data/"); }
    // The data root outlasts the test, so it is put back; CommonDataTest lays out its folders to
    // suit this value.
    void TearDown() override { SetDataRoot("../9Data/Orvel/"); }
    zone_test::ScopedTempDir dir_;
};

} // namespace

TEST_F(TableTemplates, CodeOnlyLoadAcceptsLongerRowsAndRefusesShorterOnes) {
    // The file's rows are 6 bytes but GapRow has 4, so the loader must step by the file's size:
    // row 1 starts at byte 6, not 4. Numbers are little-endian, 0xE8 and 3 making 1000.
    WriteRows("data/gap.orv", 7, 6, {{1, 0, 0xE8, 3, 0xAA, 0xBB}, {2, 0, 0xF4, 1, 0xCC, 0xDD}});
    ASSERT_TRUE(LoadTableOrReport<GapTable>("gap.orv"));
    GapTable* t = GapTable::GetTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetRowCount(), 2u);
    EXPECT_EQ(t->GetRow(0)->rate, 1000);
    EXPECT_EQ(t->GetRow(1)->gap, 2);
    EXPECT_EQ(t->GetRow(2), nullptr);
    EXPECT_STREQ(t->GetPath(), "data/gap.orv");

    WriteRows("data/short.orv", 7, 3, {{1, 0, 0}});
    EXPECT_FALSE(LoadTableOrReport<GapTable>("short.orv"));
    EXPECT_EQ(GapTable::GetTable()->GetRow(0), nullptr);  // a failed reload leaves no stale rows
    WriteRows("data/other.orv", 8, 4, {{1, 0, 0, 0}});
    EXPECT_FALSE(LoadTableOrReport<GapTable>("other.orv"));
    EXPECT_FALSE(LoadTableOrReport<GapTable>("missing.orv"));
    std::string log = table_test::ReadAssertLog();
    EXPECT_NE(log.find("Fail to read  : short.orv[0]"), std::string::npos) << log;
    EXPECT_NE(log.find("Fail to read  : other.orv[0]"), std::string::npos) << log;
    EXPECT_NE(log.find("Fail to read  : missing.orv[0]"), std::string::npos) << log;
}

TEST_F(TableTemplates, OwnDataProcessDecidesTheLoad) {
    WriteRows("data/r0.orv", 9, 1, {{0}});
    WriteRows("data/r1.orv", 9, 1, {{1}});
    EXPECT_FALSE(LoadTableOrReport<RefusingTable>("r0.orv"));
    EXPECT_TRUE(LoadTableOrReport<RefusingTable>("r1.orv"));
}

TEST_F(TableTemplates, KeyedTableIndexesEveryKeyOnce) {
    WriteRows("data/lv.orv", 56776, 3, {{7, 1, 0}, {3, 2, 0}});
    ASSERT_TRUE(LoadTableOrReport<LevelTable>("lv.orv"));
    LevelTable* t = LevelTable::GetTable();
    EXPECT_EQ(t->GetMaxKey(), 7);
    EXPECT_EQ(t->Find(3)->rate, 2);
    EXPECT_EQ(t->Find(7)->rate, 1);
    EXPECT_EQ(t->Find(5), nullptr);
    EXPECT_EQ(t->Find(8), nullptr);
    EXPECT_EQ(t->Find(255), nullptr);
    // A key is valid when it lies within the index, whether or not a row has it: 0 is valid here
    // without a row, while 255 lies beyond the largest key, 7.
    EXPECT_FALSE(t->IsValidKey(255));
    EXPECT_TRUE(t->IsValidKey(0));

    // A repeated key fails the whole load, and neither of its rows can be found afterwards.
    WriteRows("data/dup.orv", 56776, 3, {{4, 1, 0}, {4, 2, 0}});
    EXPECT_FALSE(LoadTableOrReport<LevelTable>("dup.orv"));
    EXPECT_EQ(LevelTable::GetTable()->Find(4), nullptr);
    WriteRows("data/none.orv", 56776, 3, {});
    EXPECT_FALSE(LoadTableOrReport<LevelTable>("none.orv"));
}

TEST_F(TableTemplates, StartupWrapperStopsTheServer) {
    // LoadTable ends the process when a load fails, so it has to run in a child. The threadsafe
    // style starts the test program afresh for that child instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadTable<GapTable>("missing.orv"), testing::ExitedWithCode(kFatalExitStatus), "");
}

class CommonDataTest : public testing::Test {
protected:
    // Recreates the layout that the path "../9Data/Orvel/" expects: data beside a Server folder,
    // which becomes the current one.
    void SetUp() override {
        std::filesystem::create_directories("9Data/Orvel");
        std::filesystem::create_directories("Server");
        std::filesystem::current_path("Server");
    }
    // Builds the bytes of a CardRow: the id in little-endian order, then mark, which reads back as
    // rest[0] and tells rows with the same id apart.
    static std::vector<uint8_t> Card(uint16_t id, uint8_t mark) {
        std::vector<uint8_t> r(sizeof(CardRow), 0);
        r[0] = uint8_t(id);
        r[1] = uint8_t(id >> 8);
        r[2] = mark;
        return r;
    }
    zone_test::ScopedTempDir dir_;
};

TEST_F(CommonDataTest, IndexedRowsByTheirKey) {
    WriteRows("../9Data/Orvel/Card.orv", 126, sizeof(CardRow), {Card(7, 1), Card(3, 2), Card(7, 3)});
    ORVD::IndexedCommonData<CardRow, CmpCard, uint16_t> cards("Card.orv");
    ASSERT_TRUE(cards.cd_TryLoad());
    ASSERT_EQ(cards.cd_Rows().size(), 3u);
    EXPECT_EQ(cards.cd_Rows()[1].id, 3);  // file order
    // Indexed directly by key, so the size is the largest key plus one, 7 + 1 = 8, with null for
    // the keys no row uses.
    ASSERT_EQ(cards.icd_Index().size(), 8u);
    for (uint16_t k : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(cards.icd_Find(k), nullptr) << k;
    EXPECT_EQ(cards.icd_Find(3)->rest[0], 2);
    EXPECT_EQ(cards.icd_Find(7)->rest[0], 3);  // the later row of a key wins
    EXPECT_EQ(cards.icd_Find(8), nullptr);

    std::vector<CardRow> other(1);
    other[0].id = 1;
    // Rebuilds the index over the caller's vector. The entries point into that vector, so it must
    // outlive the lookups and must not reallocate.
    cards.cd_SetRows(&other);
    EXPECT_EQ(cards.icd_Index().size(), 2u);
    EXPECT_EQ(cards.icd_Find(1), &other[0]);
}

TEST_F(CommonDataTest, WrongTableOrMissingNameFails) {
    // The code matches but the rows are one byte too long. Unlike the ITableBase load above, this
    // one demands the exact row size.
    WriteRows("../9Data/Orvel/Card.orv", 126, sizeof(CardRow) + 1, {std::vector<uint8_t>(sizeof(CardRow) + 1, 0)});
    ORVD::CommonData<CardRow, CmpCard> cards("Card.orv");
    EXPECT_FALSE(cards.cd_TryLoad());
    EXPECT_TRUE(cards.cd_Rows().empty());
    ORVD::CommonData<CardRow, CmpCard> unnamed(nullptr);
    EXPECT_FALSE(unnamed.cd_TryLoad());
    std::string log = table_test::ReadAssertLog();
    EXPECT_NE(log.find("BinaryDataBox<T>::bdb_ReadData : readfail[../9Data/Orvel/Card.orv]"), std::string::npos);
    EXPECT_NE(log.find("CommonData<T, C>::cd_Load : Name NULL[0]"), std::string::npos);
}
