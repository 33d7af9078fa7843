/*
 * Checks the reader of a small definition language, from single words up to whole files and typed
 * lookups. The word tests load a text and step through it directly. The language tests hand a
 * complete text or file to the reader, then look at the formats, the records, the error counts and
 * the report lines it leaves behind. Several tests read twice with one object, so they also rely
 * on each read starting afresh. Small helpers turn report lines and integer fields into values
 * that can be compared.
 */
#include "foundation/DefineFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

using zone_test::ScopedTempDir;
using zone_test::WriteFile;

// The whole line must be equal, so expected texts have to repeat the report's wording, spelling
// and blanks exactly. A part of a line does not count.
bool HasLine(const DefineFile& d, const std::string& line) {
    for (const auto& l : d.df_Report())
        if (l == line) return true;
    return false;
}

// The record pointer is dereferenced unchecked, so callers first assert a successful read or the
// record count. If the field is not readable, the test is marked failed but goes on, and -12345
// comes back as a value that no test expects.
int32_t IntField(const DefineFile& d, int record, int field) {
    int32_t v = -12345;
    EXPECT_TRUE(d.df_FieldInt(*d.df_GetRecord(record), field, &v));
    return v;
}

// Three tests share this text. Two of them find the last line by counting back the length of
// "#END\r\n", so the text must go on ending in exactly those characters.
const char* kExample =
    "#DEFINE POINT <INTEGER> <INTEGER> #ENDDEFINE\r\n"
    "#DEFINE NAMEDPOINT <STRING> POINT <HEX> #ENDDEFINE\r\n"
    "; a remark\r\n"
    "POINT 1, 2\r\n"
    "NAMEDPOINT \"quoted name\" 3 4 ff\r\n"
    "#END\r\n";

TEST(DefineFileWords, SplitsWordsAndGivesOneEmptyWordAtATrailingSeparator) {
    DefineFile d;
    d.df_SetSeparators(" ,");
    // The run ",, " between the words counts as one separator. The blank after "b" yields one
    // empty word, and only then does null follow, on each further call too.
    ASSERT_TRUE(d.df_LoadText("a,, b "));
    EXPECT_STREQ(d.df_NextWord(), "a");
    EXPECT_STREQ(d.df_NextWord(), "b");
    EXPECT_STREQ(d.df_NextWord(), "");
    EXPECT_EQ(d.df_NextWord(), nullptr);
    EXPECT_EQ(d.df_NextWord(), nullptr);

    // Here the text ends with the word itself, so null follows "b" without an empty word in
    // between.
    ASSERT_TRUE(d.df_LoadText("a b"));
    EXPECT_STREQ(d.df_NextWord(), "a");
    EXPECT_STREQ(d.df_NextWord(), "b");
    EXPECT_EQ(d.df_NextWord(), nullptr);

    EXPECT_FALSE(d.df_LoadText(""));
}

TEST(DefineFileWords, DoubleByteCharactersAreNeverSplit) {
    DefineFile d;
    // 0xB0 0x20 is one double-byte character whose trail byte looks like a blank.
    d.df_SetSeparators(" ");
    // The bytes are 78 B0 20 79 20 7A. The first 20 belongs to the pair begun by B0, so the split
    // comes at the second one. The escape \x20 ends before "y" because "y" is no hexadecimal
    // digit.
    ASSERT_TRUE(d.df_LoadText("x\xB0\x20y z"));
    EXPECT_STREQ(d.df_NextWord(), "x\xB0\x20y");
    EXPECT_STREQ(d.df_NextWord(), "z");
}

TEST(DefineFileWords, FindWordMarkRestartAndQuotedText) {
    DefineFile d;
    const char* table[] = {"alpha", "Beta"};
    ASSERT_TRUE(d.df_LoadText("BETA gamma \"two words\" \"\" last"));
    // 7 is neither a table position nor the -1 for no match, so both checks below prove that the
    // index was written.
    int index = 7;
    // The match ignores case, but the word comes back as the text spells it: "BETA" matches "Beta"
    // at position 1.
    EXPECT_STREQ(d.df_FindWord(table, 2, &index), "BETA");
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(d.df_FindWord(table, 2, &index), "gamma");
    EXPECT_EQ(index, -1);
    // Set while "gamma" is the current word, which is why the restart below returns "gamma" and
    // not the word after it.
    d.df_Mark();
    EXPECT_STREQ(d.df_QuotedText(), "two words");
    EXPECT_STREQ(d.df_QuotedText(), "");
    EXPECT_STREQ(d.df_NextWord(), "last");
    // The text comes back whole: the word at the mark is current again.
    EXPECT_STREQ(d.df_Restart(), "gamma");
    // To the plain word reader a quote is an ordinary character, so the quoted text now splits at
    // its blank.
    EXPECT_STREQ(d.df_NextWord(), "\"two");
    // An explicit 0 goes back to the first word, although the mark is at "gamma".
    EXPECT_STREQ(d.df_Restart(0), "BETA");
}

TEST(DefineFileWords, SkipLineDropsTheRestOfTheLineOnly) {
    DefineFile d;
    ASSERT_TRUE(d.df_LoadText("a b c\r\nd e\nf\ng"));
    EXPECT_STREQ(d.df_NextWord(), "a");
    d.df_SkipLine();
    EXPECT_STREQ(d.df_NextWord(), "d");
    d.df_SkipLine();
    EXPECT_STREQ(d.df_NextWord(), "f");
    // "f" ended at its line feed: the next line stays.
    d.df_SkipLine();
    EXPECT_STREQ(d.df_NextWord(), "g");
}

TEST(DefineFileLanguage, ReadsTheExample) {
    DefineFile d;
    ASSERT_TRUE(d.df_ReadText(kExample));
    ASSERT_EQ(d.df_FormatCount(), 2);
    EXPECT_STREQ(d.df_GetFormat(0)->name, "POINT");
    // The nested POINT is spread out into its own fields: one string, two integers and one hex
    // value make 4.
    EXPECT_EQ(d.df_GetFormat(1)->fieldCount, 4);
    ASSERT_EQ(d.df_RecordCount(), 2);
    EXPECT_EQ(d.df_GetRecord(0)->size, 8u);
    EXPECT_EQ(IntField(d, 0, 0), 1);
    EXPECT_EQ(IntField(d, 0, 1), 2);
    const auto* r = d.df_GetRecord(1);
    // The string takes 512 bytes and each of the three numbers 4, so 512 + 12 = 524.
    EXPECT_EQ(r->size, 524u);
    EXPECT_STREQ(d.df_FieldText(*r, 0), "quoted name");
    EXPECT_EQ(IntField(d, 1, 1), 3);
    EXPECT_EQ(IntField(d, 1, 2), 4);
    EXPECT_EQ(IntField(d, 1, 3), 255);
    EXPECT_TRUE(HasLine(d, "TOTAL Format 2 Defined, 0 Errors"));
    EXPECT_TRUE(HasLine(d, "TOTAL Data 2 Defined, 0 Errors"));
}

TEST(DefineFileLanguage, MissingEndGivesOneUnknownEmptyWord) {
    std::string text(kExample);
    // What remains ends in a line end, a trailing separator, so the reader gets one empty word
    // before the text runs out. That word is reported as unknown with nothing before the dash, and
    // the two records already read stay.
    text.resize(text.size() - strlen("#END\r\n"));
    DefineFile d;
    EXPECT_FALSE(d.df_ReadText(text.c_str()));
    EXPECT_EQ(d.df_DataErrors(), 1);
    EXPECT_EQ(d.df_FormatErrors(), 0);
    EXPECT_TRUE(HasLine(d, " - UNKNOWNED."));
    EXPECT_EQ(d.df_RecordCount(), 2);
}

TEST(DefineFileLanguage, KeywordsAndFormatNamesIgnoreCase) {
    DefineFile d;
    // The format is defined as "P" and used as "p". Everything stands on one line, so line ends
    // carry no meaning here.
    ASSERT_TRUE(d.df_ReadText("#define P <integer> #enddefine p 7 #end"));
    ASSERT_EQ(d.df_RecordCount(), 1);
    EXPECT_EQ(IntField(d, 0, 0), 7);
}

TEST(DefineFileLanguage, ValueKinds) {
    DefineFile d;
    ASSERT_TRUE(d.df_ReadText("#DEFINE V <FLOAT> [HEX] <SHORTKEY> [ID] <FILENAME> #ENDDEFINE\n"
                              "V 1.5 ff \"AB\" -42 \"f.txt\"\n#END\n"));
    const auto& r = *d.df_GetRecord(0);
    float f = 0;
    // The field address points at raw record bytes, and copying them avoids any assumption about
    // alignment.
    memcpy(&f, d.df_FieldAddress(r, 0), 4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(IntField(d, 0, 1), 255);
    // Only the first character of "AB" shows in the value: "A" is 65.
    EXPECT_EQ(IntField(d, 0, 2), 65);
    EXPECT_EQ(IntField(d, 0, 3), -42);
    EXPECT_STREQ(d.df_FieldText(r, 4), "f.txt");
    EXPECT_EQ(r.size, 4u + 4 + 4 + 4 + 260);
}

TEST(DefineFileLanguage, RemarksAndSeparators) {
    DefineFile d;
    // ";text" is one word that begins with the remark marker; "/*" and "*/"
    // count only as words of their own.
    ASSERT_TRUE(d.df_ReadText("#DEFINE P <INTEGER> #ENDDEFINE\n"
                              ";remark P 1\n"
                              "/* P 2 */ P 3\n"
                              "P 4 */\n"
                              "#SEPRATOR |\tP|6|#SEPRATOR| ,\t\r\n|\n"
                              "#REMARKLINE //\n"
                              "//P 7\n"
                              "P 8\n#END\n"));
    ASSERT_EQ(d.df_RecordCount(), 4);
    EXPECT_EQ(IntField(d, 0, 0), 3);
    EXPECT_EQ(IntField(d, 1, 0), 4);
    EXPECT_EQ(IntField(d, 2, 0), 6);
    EXPECT_EQ(IntField(d, 3, 0), 8);

    EXPECT_FALSE(d.df_ReadText("/*x #END"));
    EXPECT_TRUE(HasLine(d, "/*x - UNKNOWNED."));
}

TEST(DefineFileLanguage, FormatErrorsAndEndOfText) {
    DefineFile d;
    EXPECT_FALSE(d.df_ReadText("#DEFINE P <INTEGER> bogus #ENDDEFINE\nP"));
    EXPECT_TRUE(HasLine(d, "bogus - FORMAT DEFINING, UNKNOWNED PARAMATER."));
    EXPECT_TRUE(HasLine(d, "DATA DEFINNING, EOF Come"));
    // Only "bogus" counts as a format error. The text that ends after "P", before its value, is
    // reported as a data problem.
    EXPECT_EQ(d.df_FormatErrors(), 1);

    EXPECT_FALSE(d.df_ReadText("#DEFINE Q <INTEGER> "));
    EXPECT_TRUE(HasLine(d, "FORMAT DEFINNING, EOF Come."));
    // Zero shows two things: P from the previous text is gone, and Q, which never reached its
    // #ENDDEFINE, is not kept.
    EXPECT_EQ(d.df_FormatCount(), 0);
}

TEST(DefineFileLanguage, OverlongTextsStayInTheirFields) {
    std::string big(2000, 'x');
    DefineFile d;
    std::string text = "#DEFINE S <STRING> <FILENAME> #ENDDEFINE S \"" + big + "\" \"" + big + "\" #END";
    ASSERT_TRUE(d.df_ReadText(text.c_str()));
    const auto& r = *d.df_GetRecord(0);
    // Too long a text is cut, not refused. The terminating zero takes one byte, so 512 leaves 511
    // characters and 260 leaves 259.
    EXPECT_EQ(strlen(d.df_FieldText(r, 0)), 511u);
    EXPECT_EQ(strlen(d.df_FieldText(r, 1)), 259u);
    // A value with no quote before the end: no text, a data error.
    EXPECT_FALSE(d.df_ReadText("#DEFINE S <STRING> #ENDDEFINE S"));
}

TEST(DefineFileFiles, IncludesStayBelowTheIncludingFolder) {
    ScopedTempDir dir;
    std::filesystem::create_directories("cfg/sub");
    WriteFile("cfg/sub/part.txt", "P 2\n#END\n");
    WriteFile("secret.txt", "P 99\n#END\n");
    WriteFile("cfg/main.txt",
              "#DEFINE P <INTEGER> #ENDDEFINE\nP 1\n#INCLUDE \"sub\\part.txt\"\nP 3\n#END\n");
    DefineFile d;
    // The backslash in the include path works as a folder separator. The included file uses P from
    // the including one, and its #END ends only itself, so P 3 is still read.
    ASSERT_TRUE(d.df_ReadFile("cfg/main.txt"));
    ASSERT_EQ(d.df_RecordCount(), 3);
    EXPECT_EQ(IntField(d, 1, 0), 2);
    EXPECT_EQ(IntField(d, 2, 0), 3);
    EXPECT_TRUE(HasLine(d, "Include Data 1 Defined, 0 Errors"));

    // The paths climb out directly, start at the root, climb out after first going down, or name
    // no file. secret.txt exists and holds a valid record, so reading it would show up in the
    // record count.
    for (const char* bad : {"../secret.txt", "/etc/passwd", "sub/../../secret.txt", "missing.txt"}) {
        WriteFile("cfg/main.txt", std::string("#DEFINE P <INTEGER> #ENDDEFINE\n#INCLUDE \"") + bad + "\"\n#END\n");
        EXPECT_FALSE(d.df_ReadFile("cfg/main.txt")) << bad;
        EXPECT_EQ(d.df_RecordCount(), 0) << bad;
        EXPECT_EQ(d.df_FormatErrors(), 1) << bad;
    }

    // An include of itself ends at the depth bound.
    WriteFile("cfg/self.txt", "#INCLUDE \"self.txt\"\n#END\n");
    EXPECT_FALSE(d.df_ReadFile("cfg/self.txt"));
    // One error in total: the refusal at the bound is not counted again at each level above it.
    EXPECT_EQ(d.df_FormatErrors(), 1);
}

TEST(DefineFileFiles, WriteAndReadBackTheDump) {
    ScopedTempDir dir;
    std::string text = std::string(kExample);
    // The command goes in just before #END, because the dump can hold only what has been read by
    // then.
    text.insert(text.size() - strlen("#END\r\n"), "#WRITE \"dump.bin\"\r\n");
    DefineFile w;
    ASSERT_TRUE(w.df_ReadText(text.c_str()));
    EXPECT_TRUE(HasLine(w, "dump.bin - WRITE OK"));

    DefineFile r;
    // This text defines nothing itself, so the formats and records compared below can come only
    // from the dump.
    ASSERT_TRUE(r.df_ReadText("#READ \"dump.bin\" #END"));
    ASSERT_EQ(r.df_FormatCount(), 2);
    ASSERT_EQ(r.df_RecordCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(r.df_GetFormat(i)->name, w.df_GetFormat(i)->name);
        EXPECT_EQ(r.df_GetFormat(i)->kinds, w.df_GetFormat(i)->kinds);
        EXPECT_EQ(r.df_GetRecord(i)->format, w.df_GetRecord(i)->format);
        EXPECT_EQ(r.df_GetRecord(i)->data, w.df_GetRecord(i)->data);
    }

    // Refused writing, and a dump whose block claims more than the file holds.
    DefineFile refuse;
    refuse.df_AllowWrite(false);
    EXPECT_FALSE(refuse.df_ReadText("#WRITE \"other.bin\" #END"));
    EXPECT_TRUE(HasLine(refuse, "other.bin - WRITE ERROR"));
    EXPECT_FALSE(std::filesystem::exists("other.bin"));

    std::string bytes = zone_test::ReadFile("dump.bin");
    bytes[4] = '\x7f';
    WriteFile("bad.bin", bytes);
    EXPECT_FALSE(r.df_ReadText("#READ \"bad.bin\" #END"));
    EXPECT_TRUE(HasLine(r, "bad.bin - READ ERROR"));
}

TEST(DefineFileLookups, ServerInformationFormats) {
    DefineFile d;
    ASSERT_TRUE(d.df_ReadText(
        "#DEFINE OWN <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n"
        "#DEFINE GROUP <STRING> #ENDDEFINE\n"
        "#DEFINE WORLD <INTEGER> <STRING> <STRING> #ENDDEFINE\n"
        "#DEFINE SERVER <STRING> <INTEGER> <INTEGER> <INTEGER> <INTEGER> <STRING> <INTEGER> <INTEGER> <INTEGER> "
        "#ENDDEFINE\n"
        "WORLD 3 \"w\" \"Other\"\n"
        "OWN \"Zone01\" \"Zone 01\" 6 1 1\n"
        "SERVER \"a\" 6 1 1 6 \"127.0.0.1\" 9000 5 0\n"
        "WORLD 1 \"w\" \"Sample\"\n"
        "SERVER \"b\" 6 1 1 20 \"127.0.0.2\" 9001 5 100\n"
        "#END\n"));
    DefineFile::FirstRecord own;
    // WORLD 3 is the first record in the text, yet the OWN record is returned, so the choice
    // depends on the format and not on the place among all records.
    ASSERT_TRUE(d.df_FirstRecord(&own));
    EXPECT_STREQ(own.field0, "Zone01");
    EXPECT_EQ(own.field2, 6);
    DefineFile::World w;
    // The world with number 3 comes earlier in the text, so finding "Sample" shows that the number
    // is compared.
    ASSERT_TRUE(d.df_FindWorld(1, &w));
    EXPECT_STREQ(w.field2, "Sample");
    EXPECT_FALSE(d.df_FindWorld(2, &w));
    // The index counts records of all formats: WORLD 3 is 0, OWN 1, server "a" 2, WORLD 1 3 and
    // server "b" 4. The two servers differ in the fourth number, 6 against 20, so all four have to
    // be compared.
    EXPECT_EQ(d.df_FindEntryIndex(6, 1, 1, 20), 4);
    DefineFile::Entry e;
    ASSERT_TRUE(d.df_FindRecord(&e, 6, 1, 1, 20));
    EXPECT_STREQ(e.address, "127.0.0.2");
    EXPECT_EQ(e.port, 9001);
    EXPECT_EQ(e.count, 100);
    EXPECT_FALSE(d.df_GetEntry(&e, 0)); // a world record
    EXPECT_FALSE(d.df_FindRecord(&e, 6, 1, 2, 20));
}

} // namespace
