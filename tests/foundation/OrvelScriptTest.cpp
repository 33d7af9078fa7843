/*
 * Writes small tab-separated documents to disk, reads them back and checks either the tables that
 * result or the exact error text and line. Later tests take documents that read well and query
 * them by column, order and key, probe the record limits, and follow the search through world and
 * shared folders. Keyed lookups work only after a key has been built on an index column, so the
 * order of calls matters in those tests. The last test covers the named set of scripts and its
 * fixed capacity.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <functional>
#include <string>

#include "TableTestSupport.h"
#include "foundation/KQScriptManager.h"
#include "foundation/OrvelScript.h"
#include "support/TempDir.h"

namespace {

std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

// The bytes of field `column` in the first record of `table`.
const uint8_t* First(OrvelScript& doc, const char* table, const char* column) {
    int kind = 0;
    return doc.ss_GetFieldWhere(column, table, "", "", 0, &kind);
}

// A null field turns into readable text, so a missing record shows up as a failed comparison and
// not as a crash. Exactly n bytes are taken, zeros included, which lets the cases check padding.
std::string Bytes(const uint8_t* p, size_t n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : "<none>"; }

// n setting lines, each adding another character (high bytes, so command
// words stay readable).
std::string Settings(const char* command, int n) {
    std::string s;
    // The escape takes three decimal digits, so 33 lines give \d200 to \d232. Values above 255 are
    // refused as invalid characters, which limits n to 56.
    for (int i = 0; i < n; ++i) s += std::string("#") + command + "\t\\d" + std::to_string(200 + i) + "\n";
    return s;
}

const std::string kHead = "#table\tT\n#columntype\tbyte\tword\tdwrd\tindex\tstring[4]\n#columnname\tB\tW\tD\tI\tS\n";

} // namespace

TEST(OrvelScript, ReadsDocumentsAndRefusesBrokenOnesWithTheirTexts) {
    const struct Case {
        const char* what;
        std::string text;
        const char* error;  // null: the read succeeds
        int line;
        // Null for the cases that must fail, since there is no complete document to look at.
        std::function<void(OrvelScript&)> check;
    } cases[] = {
        {"only end", "#end\n", nullptr, 1, [](OrvelScript& d) { EXPECT_EQ(d.ss_TableCount(), 0); }},
        {"missing end", "; nothing\n#table\tA\n\n", "Unexpected EOF", 3, nullptr},
        {"empty file", "", "Unexpected EOF", 0, nullptr},
        {"command words ignore case, table names do not", "#TABLE\tScript\n#Table\tscript\n#end\n", nullptr, 3,
         [](OrvelScript& d) {
             EXPECT_EQ(d.ss_TableCount(), 2);
             EXPECT_NE(d.ss_FindTable("Script"), d.ss_FindTable("script"));
         }},
        {"line not starting with #", "\t\tx\n#end\n", "# comment expected", 1, nullptr},
        {"lone #", "#\n#end\n", "Undefined command", 1, nullptr},
        {"unknown command", "#tables\tA\n#end\n", "Undefined command", 1, nullptr},
        {"space is no delimiter by default", "#table Script\n#end\n", "Undefined command", 1, nullptr},
        {"table without name", "#table\n#end\n", "Undefined Error", 1, nullptr},
        {"33 tables", Repeat("#table\tA\n", 33) + "#end\n", "Too many tables", 33, nullptr},
        {"columns without table", "#columntype\tbyte\n", "ColumnHeader without table", 1, nullptr},
        {"names without table", "#columnname\tA\n", "ColumnName without table", 1, nullptr},
        {"record without table", "#record\t1\n", "Record without table", 1, nullptr},
        {"unknown column type", "#table\tA\n#columntype\tbyte\tfloat\n", "Undefined column type", 2, nullptr},
        {"no column type", "#table\tA\n#columntype\t; none\n", "At least one column needed", 2, nullptr},
        {"string without length", "#table\tA\n#columntype\tstring\n", "String need length", 2, nullptr},
        {"string length missing", "#table\tA\n#columntype\tstring[]\n", "Error in string length", 2, nullptr},
        {"string length zero", "#table\tA\n#columntype\tstring[0]\n", "String length must be bigger then 0", 2, nullptr},
        {"string brace open", "#table\tA\n#columntype\tstring[4\n", "Brace must be closed in same line", 2, nullptr},
        {"fewer names than columns", "#table\tA\n#columntype\tbyte\tbyte\n#columnname\tX\n",
         "Column type-name mismatch", 3, nullptr},
        {"more names than columns", "#table\tA\n#columntype\tbyte\n#columnname\tX\tY\n", "Extra data exist", 3, nullptr},
        {"missing byte", kHead + "#record\t1\t2\t3\tkey\n", "Cannot read string data", 4, nullptr},
        {"missing value per kind", "#table\tA\n#columntype\tindex\tword\n#record\tk\n", "Cannot read word data", 3,
         nullptr},
        {"missing index", "#table\tA\n#columntype\tindex\n#record\n", "Cannot read index data", 3, nullptr},
        {"missing dword", "#table\tA\n#columntype\tdword\n#record\t; gone\n", "Cannot read dwrd data", 3, nullptr},
        {"extra value", kHead + "#record\t1\t2\t3\tkey\tab\tmore\n", "Extra data exist", 4, nullptr},
        {"byte 256", kHead + "#record\t256\t2\t3\tkey\tab\n", "Cannot read byte data", 4, nullptr},
        {"word 65536", kHead + "#record\t1\t65536\t3\tkey\tab\n", "Cannot read word data", 4, nullptr},
        {"number followed by letters", kHead + "#record\t12ab\t2\t3\tkey\tab\n", "Cannot read word data", 4,
         nullptr},
        {"numbers: negative, hex, octal", kHead + "#record\t-1\t0x10\t010\tkey\tab\n#record\t--5\t012\t-1\tk2\tab\n#end\n",
         nullptr, 6,
         [](OrvelScript& d) {
             const uint8_t* r = d.ss_GetRecordByOrder("T", 0);
             ASSERT_NE(r, nullptr);
             // A negative number is accepted and stored as its low bits, so -1 fills the byte with
             // 255, although 256 is refused.
             EXPECT_EQ(r[0], 255);
             // Words are stored low byte first and are not aligned, so the test puts them together
             // byte by byte. The text 0x10 is read as hexadecimal 16, and 010 in the next column
             // as octal 8.
             EXPECT_EQ(r[1] | r[2] << 8, 16);
             EXPECT_EQ(r[3], 8);
             const uint8_t* r2 = d.ss_GetRecordByOrder("T", 1);
             // Two minus signs cancel out, so --5 is stored as 5.
             EXPECT_EQ(r2[0], 5);
             EXPECT_EQ(r2[1] | r2[2] << 8, 10);
             EXPECT_EQ(Bytes(r2 + 3, 4), std::string(4, '\xFF'));
             // Index fields take 20 bytes whatever the length of their text, and no padding is
             // added: 1 + 2 + 4 + 20 + 4 = 31.
             EXPECT_EQ(d.ss_RecordSize("T"), 1 + 2 + 4 + 20 + 4);
         }},
        {"string values are cut and zero-padded", kHead + "#record\t1\t2\t3\tkey\tabcdef\n#record\t1\t2\t3\tk2\tab\n#end\n",
         nullptr, 6,
         [](OrvelScript& d) {
             // A value that fills the width has no terminator, so readers must go by the column
             // length. Here abcdef is cut to four bytes, while the shorter ab in the next record
             // is filled up with zeros.
             EXPECT_EQ(Bytes(d.ss_GetRecordByOrder("T", 0) + 27, 4), "abcd");
             EXPECT_EQ(Bytes(d.ss_GetRecordByOrder("T", 1) + 27, 4), std::string("ab\0\0", 4));
         }},
        {"index values are cut at 20", kHead + "#record\t1\t2\t3\tabcdefghijklmnopqrstuvwxyz\tab\n#end\n", nullptr, 5,
         [](OrvelScript& d) { EXPECT_EQ(Bytes(First(d, "T", "I"), 20), "abcdefghijklmnopqrst"); }},
        {"comment inside a token and between tokens",
         "#table\tA\n#columntype\tindex\tindex\n#columnname\tX\tY\n#record\ta;b\tc\t;d\n#end\n", nullptr, 5,
         [](OrvelScript& d) {
             // The comment character counts only at the start of a token: in a;b it is data, while
             // ;d after the tab ends the line.
             EXPECT_EQ(Bytes(First(d, "A", "X"), 3), "a;b");
             EXPECT_EQ(Bytes(First(d, "A", "Y"), 2), std::string("c\0", 2));
         }},
        {"the example", "#table\tScript\n#columntype\tindex\tstring[256]\n#columnname\tScrIndex\tScrString\n"
                        "#record\tDeamonDead\tsome text\t; a comment\n#end\n",
         nullptr, 5,
         [](OrvelScript& d) {
             // 20 bytes of index plus 256 of string.
             EXPECT_EQ(d.ss_RecordSize("Script"), 276);
             // ss_GetScrString looks the text up through this key, so the key has to exist first.
             // A name that is not in the table answers with empty text and not with an error.
             ASSERT_TRUE(d.ss_MakePrimaryKey("Script", "ScrIndex"));
             EXPECT_EQ(d.ss_GetScrString("DeamonDead"), "some text");
             EXPECT_EQ(d.ss_GetScrString("Absent"), "");
         }},
        {"CRLF lines", "#table\tA\r\n#columntype\tindex\r\n#columnname\tX\r\n#record\tv\r\n#end\r\n", nullptr, 5,
         [](OrvelScript& d) { EXPECT_EQ(Bytes(First(d, "A", "X"), 2), std::string("v\0", 2)); }},
        {"spaces beside tabs become tabs", "#table\tA\n#columntype\tindex\tindex\n#columnname\tX\tY\n#record\tab \t  cd\n#end\n",
         nullptr, 5,
         [](OrvelScript& d) {
             // The run of space, tab and two spaces counts as one gap, so ab keeps no trailing
             // space and cd no leading ones.
             EXPECT_EQ(Bytes(First(d, "A", "X"), 3), std::string("ab\0", 3));
             EXPECT_EQ(Bytes(First(d, "A", "Y"), 3), std::string("cd\0", 3));
         }},
        {"33 delimiters", Settings("delimiter", 33), "Too many delimiters", 33, nullptr},
        {"33 ignores", Settings("ignore", 33), "Too many delimiters", 33, nullptr},
        {"33 exchanges", Repeat("#exchange\t_\t-\n", 33), "Too many exchange", 33, nullptr},
        {"setting without character", "#comment\n", "Unexpected EOF", 1, nullptr},
        {"settings: delimiter, ignore, exchange, brace, comment",
         "#delimiter\t,\n#ignore\t\"\n#exchange\t_\t.\n#brace\t(\t)\n#comment\t\\x2F\n"
         "#table,A\n#columntype,index,string(8)\n#columnname,X,Y\n#record,\"a_b\",c_d\"e ,/ rest\n#end\n",
         nullptr, 10,
         [](OrvelScript& d) {
             // The settings change how the lines after them are read: the quotes are dropped, each
             // underscore becomes a dot, and \x2F makes the slash the comment character. The space
             // before the comma stays in the second value, because space is not a delimiter here
             // and no tab stands beside it.
             EXPECT_EQ(Bytes(First(d, "A", "X"), 4), std::string("a.b\0", 4));
             EXPECT_EQ(Bytes(First(d, "A", "Y"), 8), std::string("c.de \0\0\0", 8));
         }},
        {"escapes in names", "#table\tA\\x42\\d067\\o104\n#end\n", nullptr, 2,
         [](OrvelScript& d) { EXPECT_NE(d.ss_FindTable("ABCD"), nullptr); }},
        {"bad escape", "#table\tA\\q\n", "Invalid character", 1, nullptr},
        {"escape above 255", "#table\tA\\d300\n", "Invalid character", 1, nullptr},
        {"short escape", "#table\tA\\x4\n", "Invalid character", 1, nullptr},
        {"recordin", "#table\tA\n#columntype\tbyte\n#table\tB\n#columntype\tword\n#recordin\tA\t7\n#record\t9\n#end\n",
         nullptr, 7,
         [](OrvelScript& d) {
             // #recordin adds to the table it names without making it current, so the plain
             // #record after it still goes to B.
             EXPECT_EQ(d.ss_RecordCount("A"), 1u);
             EXPECT_EQ(d.ss_RecordCount("B"), 1u);  // the current table stayed B
             EXPECT_EQ(d.ss_GetRecordByOrder("A", 0)[0], 7);
         }},
        {"recordin without name", "#table\tA\n#columntype\tbyte\n#recordin\n", "#recordin has no table name", 3,
         nullptr},
        {"recordin unknown table", "#table\tA\n#columntype\tbyte\n#recordin\tZ\t1\n", "Unknown table name", 3, nullptr},
        {"a line over 4095 characters is read as two", "; " + std::string(5000, 'x') + "\n#end\n", "# comment expected",
         2, nullptr},
        {"binary bytes are no crash", std::string("#table\tA\0\xFF\x01\n#columntype\tbyte\n#record\t\x80\n", 40),
         "Cannot read byte data", 3, nullptr},
    };
    zone_test::ScopedTempDir dir;
    for (const Case& c : cases) {
        zone_test::WriteFile("doc.txt", c.text);
        // A new object for each case, so tables, settings and errors of one document cannot leak
        // into the next.
        OrvelScript doc;
        bool ok = doc.ss_ReadFile("doc.txt");
        EXPECT_EQ(ok, c.error == nullptr) << c.what << ": " << doc.ss_ErrorMessage();
        if (c.error) {
            EXPECT_STREQ(doc.ss_ErrorMessage(), c.error) << c.what;
        }
        EXPECT_EQ(doc.ss_ErrorLine(), c.line) << c.what;
        // The checks read record bytes without testing each pointer, so they may run only after a
        // successful read.
        if (ok && c.check) c.check(doc);
    }
}

TEST(OrvelScript, QueriesFindRecordsByColumnOrderAndKey) {
    zone_test::ScopedTempDir dir;
    zone_test::WriteFile("doc.txt", "#table\tMob\n#columntype\tindex\tbyte\tdword\n#columnname\tName\tLevel\tExp\n"
                                    "#record\tWolf\t5\t100\n#record\tBear\t7\t200\n#record\tWolf\t9\t300\n#end\n");
    OrvelScript doc;
    ASSERT_TRUE(doc.ss_ReadFile("doc.txt"));
    int kind = 0;
    // The number selects among the matches and counts from 0, so 1 means the second Wolf, which is
    // the third record with Exp 300.
    const uint8_t* exp = doc.ss_GetFieldWhere("Exp", "Mob", "Name", "Wolf", 1, &kind);
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(kind, kORDwrd);
    // 300 is stored as the bytes 44 and 1, and 44 + 1 * 256 gives it back.
    EXPECT_EQ(exp[0] | exp[1] << 8, 300);
    EXPECT_EQ(doc.ss_FindRecord("Mob", "Name", "Wolf", 2), nullptr);
    EXPECT_EQ(doc.ss_FindRecordInt("Mob", "Level", 7, 0), doc.ss_GetRecordByOrder("Mob", 1));
    EXPECT_EQ(doc.ss_FindRecord("Mob", "", "anything", 2), doc.ss_GetRecordByOrder("Mob", 2));
    // The kind reported is that of the returned column, not of the searched one: the search runs
    // on the dword Exp, the answer is the index Name.
    EXPECT_NE(doc.ss_GetFieldWhereInt("Name", "Mob", "Exp", 200, 0, &kind), nullptr);
    EXPECT_EQ(kind, kORIndex);
    EXPECT_EQ(doc.ss_FindRecord("Mob", "Nope", "Wolf", 0), nullptr);
    EXPECT_EQ(doc.ss_GetRecordByOrder("Mob", 3), nullptr);
    EXPECT_EQ(doc.ss_RecordCount("Nope"), 0u);
    // Without a key this lookup finds nothing, even though the record exists; it does not fall
    // back to a search.
    EXPECT_EQ(doc.ss_GetFieldByKey("Exp", "Mob", "Bear", &kind), nullptr);  // not keyed yet
    // Wolf occurs twice, so repeated values do not stop a column from becoming the key.
    ASSERT_TRUE(doc.ss_MakePrimaryKey("Mob", "Name"));
    const uint8_t* bear = doc.ss_GetFieldByKey("Exp", "Mob", "Bear", &kind);
    ASSERT_NE(bear, nullptr);
    EXPECT_EQ(bear[0], 200);
    EXPECT_FALSE(doc.ss_MakePrimaryKey("Mob", "Level"));  // not an index column
    // The refused attempt on Level also removed the key on Name, so a caller cannot count on the
    // old key after a failure.
    EXPECT_EQ(doc.ss_GetFieldByKey("Exp", "Mob", "Bear", &kind), nullptr);
    doc.ss_ClearError();
    EXPECT_STREQ(doc.ss_ErrorMessage(), "Noerr");
    EXPECT_EQ(doc.ss_ErrorLine(), 0);
}

// A search answers the k-th record whose field matches the text as the
// field itself judges it, for every kind and for texts that are no number.
TEST(OrvelScript, SearchesMatchAsTheFieldsThemselvesDo) {
    zone_test::ScopedTempDir dir;
    zone_test::WriteFile("doc.txt", "#table\tT\n#columntype\tindex\tstring[6]\tbyte\tword\tdword\n"
                                    "#columnname\tI\tS\tB\tW\tD\n"
                                    "#record\tAb\tcat\t5\t700\t-1\n#record\tab\tcatnip\t255\t0x2bc\t4294967295\n"
                                    "#record\tAb\tca\t05\t700\t7\n#end\n");
    OrvelScript doc;
    ASSERT_TRUE(doc.ss_ReadFile("doc.txt")) << doc.ss_ErrorMessage();
    const ORTable* t = doc.ss_FindTable("T");
    ASSERT_NE(t, nullptr);
    const char* texts[] = {"Ab", "ab", "cat", "catnip", "catnipx", "ca", "", "5", "05", "255", "700", "0x2bc",
                           "-1", "4294967295", "7", "x", " 7", "7x"};
    for (int c = 0; c < int(t->columns.size()); ++c) {
        // Picks the one-letter column name by position, so the letters must stay in the order of
        // the #columnname line above.
        const std::string column(1, "ISBWD"[c]);
        for (const char* text : texts) {
            // The reference answer comes from asking every field in turn with f_Match. Whatever
            // shortcut the search takes, it must give the same records in the same order.
            std::vector<uint32_t> expected;
            for (uint32_t r = 0; r < t->records.size(); ++r)
                if (t->Field(r, c).f_Match(text)) expected.push_back(r);
            // Runs one step past the last match, where the search must answer null. A text without
            // matches is therefore tried once, with k = 0.
            for (int k = 0; k <= int(expected.size()); ++k) {
                const uint8_t* want = k < int(expected.size()) ? doc.ss_GetRecordByOrder("T", expected[size_t(k)]) : nullptr;
                EXPECT_EQ(doc.ss_FindRecord("T", column.c_str(), text, k), want) << column << " " << text << " " << k;
            }
        }
    }
    // -1 and 4294967295 have the same 32 bits, so the first two records both match, in document
    // order.
    EXPECT_EQ(doc.ss_FindRecordInt("T", "D", -1, 0), doc.ss_GetRecordByOrder("T", 0));
    EXPECT_EQ(doc.ss_FindRecordInt("T", "D", -1, 1), doc.ss_GetRecordByOrder("T", 1));
    EXPECT_EQ(doc.ss_FindRecord("T", "S", nullptr, 0), nullptr);
}

TEST(OrvelScript, KeyedTablesHoldAtMost1023Records) {
    zone_test::ScopedTempDir dir;
    // One count on the limit and one just above it. Both documents read without error; the limit
    // applies only when the key is built.
    for (int n : {1023, 1024}) {
        std::string text = "#table\tScript\n#columntype\tindex\tstring[8]\n#columnname\tScrIndex\tScrString\n";
        for (int i = 0; i < n; ++i) text += "#record\tk" + std::to_string(i) + "\tv" + std::to_string(i) + "\n";
        zone_test::WriteFile("doc.txt", text + "#end\n");
        OrvelScript doc;
        ASSERT_TRUE(doc.ss_ReadFile("doc.txt"));
        EXPECT_EQ(doc.ss_MakePrimaryKey("Script", "ScrIndex"), n == 1023) << n;
        // Record k1000 exists in both documents, but with 1024 records no key was made, so the
        // lookup answers with empty text.
        EXPECT_EQ(doc.ss_GetScrString("k1000"), n == 1023 ? "v1000" : "") << n;
    }
}

TEST(OrvelScript, RecordCountStaysBelowTheSixteenBitNone) {
    zone_test::ScopedTempDir dir;
    std::string text = "#table\tA\n#columntype\tbyte\n";
    // Each record line is 10 characters, so reserving once avoids regrowing a string of about 640
    // KB.
    text.reserve(text.size() + 0x10000 * 10);
    // The <= writes one record more than allowed, and that last one makes the read fail.
    for (uint32_t i = 0; i <= OrvelScript::kMaxRecords; ++i) text += "#record\t1\n";
    zone_test::WriteFile("doc.txt", text + "#end\n");
    OrvelScript doc;
    EXPECT_FALSE(doc.ss_ReadFile("doc.txt"));
    EXPECT_STREQ(doc.ss_ErrorMessage(), "Too many records");
    // The records read before the failure are still in the table, so a caller has to look at the
    // result of the read and not at the count.
    EXPECT_EQ(doc.ss_RecordCount("A"), OrvelScript::kMaxRecords);
}

TEST(OrvelScript, LoadSearchesTheWorldFolderThenTheSharedOne) {
    zone_test::ScopedTempDir dir;
    std::filesystem::create_directories("Server");
    // The loader's paths start with ../9Data, so the test has to run from a folder beside that
    // one.
    std::filesystem::current_path("Server");
    const std::string keyed = "#table\tScript\n#columntype\tindex\tstring[32]\n#columnname\tScrIndex\tScrString\n";
    zone_test::WriteFile("../9Data/Orvel/Script/ETC.txt", keyed + "#record\tDeamonDead\tshared\n#end\n");
    zone_test::WriteFile("../9Data/Orvel/World/W1/Script/ETC.txt", keyed + "#record\tDeamonDead\tworld\n#end\n");
    // A half-read world file leaves nothing behind for the fallback.
    zone_test::WriteFile("../9Data/Orvel/World/W2/Script/ETC.txt", keyed + "#record\tDeamonDead\tbroken\n");
    // W1 has its own file. W2 has one without #end, which fails to read, and Elsewhere has none,
    // so both of these get the shared text.
    const struct {
        const char* world;
        const char* text;
    } cases[] = {{"W1", "world"}, {"W2", "shared"}, {"Elsewhere", "shared"}};
    for (const auto& c : cases) {
        OrvelScript doc;
        // The load also builds the key, which is why ss_GetScrString works below without a call to
        // ss_MakePrimaryKey.
        ASSERT_TRUE(doc.ss_TryLoad(c.world, "ETC")) << c.world;
        EXPECT_EQ(doc.ss_GetScrString("DeamonDead"), c.text) << c.world;
        // For W2 a second table would mean that the Script table of the failed world file had been
        // kept next to the shared one.
        EXPECT_EQ(doc.ss_TableCount(), 1) << c.world;
    }

    OrvelScript missing;
    EXPECT_FALSE(missing.ss_TryLoad("W1", "MenuString"));
    // Reads without error but has only a byte column, so the load fails at the later step of
    // building the key.
    zone_test::WriteFile("../9Data/Orvel/Script/Unkeyed.txt", "#table\tScript\n#columntype\tbyte\n#end\n");
    OrvelScript unkeyed;
    EXPECT_FALSE(unkeyed.ss_TryLoad("W1", "Unkeyed"));
    std::string log = table_test::ReadAssertLog();
    EXPECT_NE(log.find("OrvelScript::ss_Load : Error in Script read[../9Data/Orvel/Script/MenuString.txt]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("File not found[0]"), std::string::npos) << log;
    EXPECT_NE(log.find("OrvelScript::ss_Load : Error in indexing[0]"), std::string::npos) << log;

    // In this style googletest starts the test program again for the child, which runs this test
    // from its beginning up to the statement below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Unlike ss_TryLoad, which returns false, ss_Load ends the process with code 3 when the
    // document cannot be loaded.
    EXPECT_EXIT(OrvelScript().ss_Load("W1", "MenuString"), testing::ExitedWithCode(3), "");
}

TEST(OrvelScript, WorldTablesFallBackToTheWorldRoot) {
    zone_test::ScopedTempDir dir;
    std::filesystem::create_directories("Server");
    std::filesystem::current_path("Server");
    zone_test::WriteFile("../9Data/Orvel/World/Field.txt", "#table\tShared\n#end\n");
    zone_test::WriteFile("../9Data/Orvel/World/W1/Field.txt", "#table\tOwn\n#end\n");
    OrvelScript own, shared;
    // The name is given with its extension here, while ss_TryLoad takes the bare name. The
    // fallback is the World folder itself, not the shared Script folder.
    ASSERT_TRUE(own.ss_ReadWorldFile("W1", "Field.txt"));
    EXPECT_NE(own.ss_FindTable("Own"), nullptr);
    ASSERT_TRUE(shared.ss_ReadWorldFile("W2", "Field.txt"));
    EXPECT_NE(shared.ss_FindTable("Shared"), nullptr);
}

TEST(KQScriptManager, FindsDocumentsByNameAndLogsUnknownOnes) {
    zone_test::ScopedTempDir dir;
    KQScriptManager set;
    OrvelScript* a = set.kqsm_AddScript("KQ_Intro");
    ASSERT_NE(a, nullptr);
    // A name already in the set is refused with null; the document added first stays and is found
    // below.
    EXPECT_EQ(set.kqsm_AddScript("KQ_Intro"), nullptr);
    EXPECT_EQ(set.kqsm_GetScript("KQ_Intro"), a);
    EXPECT_EQ(set.kqsm_GetScript("kq_intro"), nullptr);
    // Starts at 1 because KQ_Intro already holds one of the 64 places.
    for (int i = 1; i < KQScriptManager::kMaxScripts; ++i)
        ASSERT_NE(set.kqsm_AddScript(("KQ" + std::to_string(i)).c_str()), nullptr) << i;
    EXPECT_EQ(set.kqsm_AddScript("OneTooMany"), nullptr);
    EXPECT_EQ(set.kqsm_Count(), 64);
    EXPECT_NE(table_test::ReadAssertLog().find("Invalid script name[kq_intro]"), std::string::npos);
}
