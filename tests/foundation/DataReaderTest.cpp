/*
 * Writes small binary tables with BinaryTableWriter, some of them damaged, and loads them through
 * CDataReader and the typed BinaryDataBox. The reader checks that a file fits its own header; the
 * box also holds the table code and the record lengths against its row type. Tests that touch
 * files first make a temporary folder. The digest list and the data root used at the end are state
 * shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "foundation/AssertClass.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/ClientDataFileList.h"
#include "foundation/DataReader.h"
#include "foundation/TableCatalogue.h"
#include "support/TempDir.h"

namespace {

// The row's bytes are read straight from the file, so the layout must have no padding: 4 + 8 = 12
// bytes.
struct ZONE_PACKED TestRow {
    static constexpr uint32_t kTableCode = 0x1234;
    uint32_t id;
    char name[8];
};

TestRow Row(uint32_t id, const char* name) {
    TestRow r{};
    r.id = id;
    // strncpy fills the rest with zeros but adds no terminator to a name of 8 or more characters,
    // so names given here must stay shorter for the string comparisons to work.
    strncpy(r.name, name, sizeof r.name);
    return r;
}

BinaryTableWriter ThreeRows(bool scrambled = false) {
    BinaryTableWriter w = BinaryTableWriter::For<TestRow>();
    w.btw_AddRow(Row(7, "seven"));
    w.btw_AddRow(Row(8, "eight"));
    w.btw_AddRow(Row(9, "nine"));
    w.btw_SetScrambled(scrambled);
    return w;
}

} // namespace

TEST(DataReader, LoadsPlainAndScrambledTablesAlike) {
    zone_test::ScopedTempDir dir;
    for (bool scrambled : {false, true}) {
        ASSERT_TRUE(ThreeRows(scrambled).btw_Write("t.orv"));
        CDataReader r;
        ASSERT_TRUE(r.dr_Load("t.orv")) << scrambled;
        ASSERT_EQ(r.dr_GetRecordCount(), 3u);
        EXPECT_EQ(r.dr_GetTableCode(), 0x1234u);
        // Each record starts with a two-byte length that counts itself, so a 12-byte row gives 14.
        EXPECT_EQ(r.dr_GetRecordLength(), sizeof(TestRow) + 2);
        // dr_GetRecord answers the address after the length field, which is why the result can be
        // read as a row directly.
        const TestRow* row = reinterpret_cast<const TestRow*>(r.dr_GetRecord(2));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, 9u);
        EXPECT_STREQ(row->name, "nine");
        EXPECT_EQ(r.dr_GetRecord(3), nullptr);
        EXPECT_TRUE(r.dr_LoadAndCheck("t.orv", TestRow::kTableCode, sizeof(TestRow)));
    }
    // Scrambling really changes the bytes, header fields from 36 on included.
    EXPECT_NE(ThreeRows(true).btw_Bytes()[orv::kRecordCountOffset], ThreeRows(false).btw_Bytes()[orv::kRecordCountOffset]);
}

TEST(DataReader, RecordsAreWalkedByTheirOwnLengths) {
    zone_test::ScopedTempDir dir;
    BinaryTableWriter w(5, 4);
    // With their length fields the records take 6, 11 and 6 bytes, so the third starts at 6 + 11 =
    // 17. Stepping by the header's 6 would give 12, in the middle of b.
    const uint8_t a[4] = {1, 2, 3, 4}, b[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9}, c[4] = {5, 6, 7, 8};
    w.btw_AddRow(a, 4);
    w.btw_AddRow(b, 9);
    w.btw_AddRow(c, 4);
    ASSERT_TRUE(w.btw_Write("t.orv"));
    CDataReader r;
    ASSERT_TRUE(r.dr_Load("t.orv"));
    EXPECT_EQ(r.dr_GetRecord(2)[0], 5);
    // The shortest record counts its length field too: 4 + 2 = 6.
    EXPECT_EQ(r.dr_GetShortestRecord(), 6u);
    EXPECT_TRUE(r.dr_LoadAndCheck("t.orv", 5, 4));   // a longer record is still a whole row
    EXPECT_FALSE(r.dr_LoadAndCheck("t.orv", 5, 5));  // header says 6, the box wants 7
}

TEST(DataReader, EmptyTableAndDefaultRow) {
    zone_test::ScopedTempDir dir;
    ASSERT_TRUE(BinaryTableWriter::For<TestRow>().btw_Write("empty.orv"));
    BinaryDataBox<TestRow> box;
    ASSERT_TRUE(box.bdb_TryReadData("empty.orv"));
    EXPECT_EQ(box.dr_GetRecordCount(), 0u);
    EXPECT_EQ(box.dr_GetRecord(0), nullptr);
    // An empty table still yields a zeroed row here, where dr_GetRecord answers null, so the
    // caller can read fields without a check.
    const TestRow* d = box.bd_RecordOrDefault(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, 0u);
    EXPECT_EQ(d->name[0], 0);
}

TEST(DataReader, SecondSmallerFileReusesTheBuffer) {
    zone_test::ScopedTempDir dir;
    ASSERT_TRUE(ThreeRows().btw_Write("big.orv"));
    BinaryTableWriter small = BinaryTableWriter::For<TestRow>();
    small.btw_AddRow(Row(1, "one"));
    ASSERT_TRUE(small.btw_Write("small.orv"));
    CDataReader r;
    ASSERT_TRUE(r.dr_Load("big.orv"));
    const uint32_t capacity = r.dr_GetBufferCapacity();
    ASSERT_TRUE(r.dr_Load("small.orv"));
    EXPECT_EQ(r.dr_GetBufferCapacity(), capacity);
    // After the smaller load the buffer is larger than the file, so bounds have to come from the
    // file length and not from the capacity.
    EXPECT_LT(r.dr_GetFileLength(), capacity);
    EXPECT_EQ(r.dr_GetRecordCount(), 1u);
    EXPECT_EQ(reinterpret_cast<const TestRow*>(r.dr_GetRecord(0))->id, 1u);
    r.dr_Free();
    EXPECT_EQ(r.dr_GetRecordCount(), 0u);
    EXPECT_EQ(r.dr_GetRecord(0), nullptr);
}

TEST(DataReader, FilesThatDoNotFitTheirHeaderAreRefused) {
    zone_test::ScopedTempDir dir;
    const std::vector<uint8_t> good = ThreeRows().btw_Bytes();
    // Offset of the first record's length field, which the cases below overwrite.
    const size_t first = orv::kHeaderSize + orv::kColumnSize;  // one column descriptor
    // The record count is at offset 40, and the field at 48 decides where the columns end. Record
    // lengths are stored low byte first. The case with columns ending one byte late also sets the
    // count to 0, so that the cut descriptor alone must cause the refusal.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"shorter than the header", [](std::vector<uint8_t>& b) { b.resize(40); }},
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"columns past the end", [](std::vector<uint8_t>& b) { table_test::PutLe32(b, 48, 0x10000000); }},
        {"columns end one byte late", [&](std::vector<uint8_t>& b) { b.resize(first - 1); table_test::PutLe32(b, 40, 0); }},
        {"more records than bytes", [](std::vector<uint8_t>& b) { table_test::PutLe32(b, 40, 0xFFFFFFFF); }},
        {"one record too many", [](std::vector<uint8_t>& b) { table_test::PutLe32(b, 40, 4); }},
        {"record length 0", [&](std::vector<uint8_t>& b) { b[first] = 0; b[first + 1] = 0; }},
        {"record length 1", [&](std::vector<uint8_t>& b) { b[first] = 1; b[first + 1] = 0; }},
        {"record runs past the end", [&](std::vector<uint8_t>& b) { b[first] = 0xFF; b[first + 1] = 0xFF; }},
        {"last record cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy, so one case's damage cannot hide another's.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        table_test::WriteBytes("bad.orv", bytes);
        CDataReader r;
        EXPECT_FALSE(r.dr_Load("bad.orv")) << c.what;
        // A refused file must leave the reader empty, with no records from the part that was still
        // readable.
        EXPECT_EQ(r.dr_GetRecordCount(), 0u) << c.what;
        EXPECT_EQ(r.dr_GetRecord(0), nullptr) << c.what;
        BinaryDataBox<TestRow> box;
        EXPECT_FALSE(box.bdb_TryReadData("bad.orv")) << c.what;
    }
}

TEST(DataReader, RecordShorterThanTheRowIsRefusedByTheBox) {
    zone_test::ScopedTempDir dir;
    BinaryTableWriter w = BinaryTableWriter::For<TestRow>();
    w.btw_AddRow(Row(1, "one"));
    // Five bytes where a row needs 12. The header still announces full rows, so only a look at the
    // records' own lengths can find this one.
    const uint8_t shortRow[5] = {2, 0, 0, 0, 'x'};
    w.btw_AddRow(shortRow, sizeof shortRow);  // the last record: reading a whole row would leave the file
    ASSERT_TRUE(w.btw_Write("short.orv"));
    BinaryDataBox<TestRow> box;
    EXPECT_FALSE(box.bdb_TryReadData("short.orv"));
    CDataReader r;
    EXPECT_TRUE(r.dr_Load("short.orv"));  // the file itself is well formed
}

TEST(DataReader, WrongCodeOrRowSizeLogsReadfailAndTheCodeLine) {
    zone_test::ScopedTempDir dir;
    // The log line gives each code in hexadecimal and then in decimal: 0x1234 is 4660 and 0x99 is
    // 153. The first case has the right code but rows 3 bytes too long for the type, and the box
    // must refuse that as well.
    const struct {
        const char* file;
        uint32_t code;
        uint32_t rowBytes;
        const char* codeLine;
    } cases[] = {
        {"rowplus3.orv", 0x1234, sizeof(TestRow) + 3, "Code:1234:4660\tORV:1234:4660[0]"},
        {"othercode.orv", 0x99, sizeof(TestRow), "Code:1234:4660\tORV:99:153[0]"},
        {"missing.orv", 0, 0, "Code:1234:4660\tORV:0:0[0]"},
    };
    for (const auto& c : cases) {
        // Code 0 marks the case whose file is never written; the log then shows 0 for the file's
        // code.
        if (c.code) {
            BinaryTableWriter w(c.code, c.rowBytes);
            std::vector<uint8_t> row(c.rowBytes, 1);
            w.btw_AddRow(row.data(), row.size());
            ASSERT_TRUE(w.btw_Write(c.file));
        }
        BinaryDataBox<TestRow> box;
        EXPECT_FALSE(box.bdb_TryReadData(c.file));
        std::string log = table_test::ReadAssertLog();
        EXPECT_NE(log.find(std::string("BinaryDataBox<T>::bdb_ReadData : readfail[") + c.file + "]"), std::string::npos)
            << log;
        EXPECT_NE(log.find(c.codeLine), std::string::npos) << log;
    }
}

TEST(DataReader, BoxStopsTheServerOnAFailedRead) {
    zone_test::ScopedTempDir dir;
    // In this style the death test's child starts the test program anew instead of continuing from
    // a bare fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // bdb_ReadData ends the process on failure, unlike bdb_TryReadData, so it has to run in a
    // child whose exit status can be checked.
    EXPECT_EXIT(
        {
            BinaryDataBox<TestRow> box;
            box.bdb_ReadData("missing.orv");
        },
        testing::ExitedWithCode(kFatalExitStatus), "");
}

TEST(DataReader, LoadOffersTheDigestOfTheDescrambledBytes) {
    zone_test::ScopedTempDir dir;
    ASSERT_TRUE(ThreeRows(true).btw_Write("Orvel/MapInfo.orv"));
    CDataReader r;
    ASSERT_TRUE(r.dr_Load("Orvel/MapInfo.orv"));
    std::vector<uint8_t> plain = ThreeRows(false).btw_Bytes();
    // Descrambling leaves the flag byte at 1, so the plain table needs the same byte set before
    // its digest can agree with the loaded one.
    plain[orv::kScrambleFlagOffset] = 1;
    CMD5Checksum md5;
    // One more than the digest's length, for the terminator that the comparisons below rely on.
    char expected[kDigestTextLength + 1];
    md5.md5_Digest(plain.data(), plain.size(), expected);
    EXPECT_EQ(std::string(r.dr_GetDigest(), kDigestTextLength), expected);
    // Loading also stores the digest in the shared list under the path's last component;
    // MapInfo.orv is entry 9.
    EXPECT_EQ(std::string(g_ClientDataFileList.cdfl_GetDigest(9), kDigestTextLength), expected);
}

TEST(DataReader, DataRootCanBeReplaced) {
    EXPECT_STREQ(DataRoot(), "../9Data/Orvel/");
    SetDataRoot("elsewhere/");
    EXPECT_STREQ(DataRoot(), "elsewhere/");
    // The root outlives the test, so the default is put back for whatever runs later in this
    // process.
    SetDataRoot("../9Data/Orvel/");
}
