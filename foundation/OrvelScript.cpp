/*
 * Reads a text document of "#" commands, one per line, into tables of packed binary records, then
 * answers lookups on them. Parse pulls a line into line_, and the command handlers consume it left
 * to right through one shared cursor, pos_, by way of Skip, Token, Number and Char. Commands that
 * change the syntax (comment mark, braces, delimiters, ignored and exchanged bytes) act on what
 * follows them, and columns must be declared before the records that use them. Failures go through
 * Fail, which leaves the message for the caller. Lookups hand out pointers into the records' own
 * bytes, which last until Reset.
 */
#include "foundation/OrvelScript.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

namespace {

// Generous bounds that keep a hostile file from asking for gigabytes per record.
constexpr int32_t kMaxStringLength = 1 << 20;
// Held in 64 bits so that CmdColumnType can add a column's size to the record's size and compare
// the sum without overflowing an int.
constexpr int64_t kMaxRecordSize = 1 << 24;


// Keys sort as five 32-bit words.
bool KeyLess(const Name5& a, const Name5& b) {
    for (int w = 0; w < Name5::kWords; ++w) {
        uint32_t x, y;
        // The words are read in the machine's own byte order, so this is not alphabetical order.
        // On a little-endian machine the bytes "ba\0\0" load as 0x6162 and "ab\0\0" as 0x6261,
        // which puts "ba" first. That does no harm as long as the sort and the binary search both
        // use KeyLess.
        memcpy(&x, a.fn_Bytes + w * 4, 4);
        memcpy(&y, b.fn_Bytes + w * 4, 4);
        if (x != y) return x < y;
    }
    // Equal keys must answer false, since std::stable_sort and std::lower_bound need a strict
    // ordering.
    return false;
}

// Text after the digits is ignored: "12abc" gives 12, while "abc" fails and leaves out untouched.
// Base 10 is fixed, so "0x10" gives 0 here, unlike in Number, which reads the document's own
// values.
bool ParseDecimal(const char* text, int32_t& out) {
    if (!text) return false;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text) return false;
    out = int32_t(v);
    return true;
}

} // namespace

// Expects the length in braces right after the type word: "string[16]" gives 16. Token stops in
// front of an opening brace without consuming it, so pos_ already stands on it here.
int ORColumnHeaderString::ch_ReadParam(OrvelScript& doc) {
    int c = doc.Skip(false);
    if (c < 0 || uint8_t(c) != doc.braceOpen_) return doc.Fail("String need length"), -1;
    ++doc.pos_;
    int32_t n = 0;
    if (!doc.Number(n) || n > kMaxStringLength) return doc.Fail("Error in string length"), -1;
    // Number can return a negative value, and zero would give a column without bytes, so both are
    // refused before size_ is set.
    if (n <= 0) return doc.Fail("String length must be bigger then 0"), -1;
    c = doc.Skip(false);
    if (c < 0 || uint8_t(c) != doc.braceClose_) return doc.Fail("Brace must be closed in same line"), -1;
    ++doc.pos_;
    return size_ = n;
}

bool ORField::f_Match(const char* text) const {
    switch (header->ch_Kind()) {
    case kORIndex:
        return memcmp(Name5(text).fn_Bytes, bytes, kORNameLength) == 0;
    case kORString: {
        size_t n = size_t(header->ch_Size());
        // A string that fills its column has no terminating zero, so the stored length is the
        // distance to the first zero or the column size, whichever is smaller.
        size_t stored = strnlen(reinterpret_cast<const char*>(bytes), n);
        return text && strlen(text) == stored && memcmp(text, bytes, stored) == 0;
    }
    default: {
        int32_t v;
        if (!ParseDecimal(text, v)) return false;
        // Values are rebuilt without sign and compared as 32 bits: "-1" equals a dword holding FF
        // FF FF FF, but not a byte holding FF, which is 255 here.
        uint32_t stored = 0;
        if (header->ch_Kind() == kORByte) stored = bytes[0];
        else if (header->ch_Kind() == kORWord) stored = uint32_t(bytes[0] | bytes[1] << 8);
        else stored = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return uint32_t(v) == stored;
    }
    }
}

// With duplicate names the column declared first wins.
int ORTable::FindColumn(const Name5& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->ch_Name() == name) return int(i);
    return -1;
}

// Checks nothing: the caller must have tested that record exists and that column lies below that
// record's fieldCount. The returned bytes are the table's own, so writing through them changes the
// record.
ORField ORTable::Field(uint32_t record, int column) const {
    return ORField{columns[size_t(column)].get(), records[record].data.get() + offsets[size_t(column)]};
}

OrvelScript::OrvelScript() = default;
OrvelScript::~OrvelScript() = default;

// Restores the tables and the syntax defaults but leaves the error state and file name alone,
// which is why callers pair it with ss_ClearError. Zeroing the counts is enough to empty the
// character sets, since entries at or above a count are not looked at. Pointers handed out by
// earlier lookups dangle after this.
void OrvelScript::Reset() {
    for (ORTable& t : tables_) t = ORTable();
    tableCount_ = 0;
    current_ = nullptr;
    delimiterCount_ = ignoreCount_ = exchangeCount_ = 0;
    comment_ = ';';
    braceOpen_ = '[';
    braceClose_ = ']';
}

void OrvelScript::ss_ClearError() {
    // Parse counts up from the present value, so line numbers start again from 1 only after this
    // call.
    errorLine_ = 0;
    errorMessage_ = "Noerr";
    errorFlag_ = 0;
}

// Keeps only the pointer, so message must outlive the document; string literals do. The constant
// false lets a caller report and leave in one statement, and functions returning int add ", -1".
bool OrvelScript::Fail(const char* message) {
    errorMessage_ = message;
    errorFlag_ = 1;
    return false;
}

// ---- the line and its primitives ----

bool OrvelScript::ReadLine(FILE* f) {
    lineLength_ = 0;
    pos_ = 0;
    int c;
    // The document's FILE is this parser's alone: no lock per character.
    while (lineLength_ < kLineChunk && (c = getc_unlocked(f)) != EOF) {
        // The newline is stored too, so a blank line has length 1 and length 0 can only mean the
        // end of the file. A line longer than kLineChunk comes back in pieces, each counted as a
        // line by Parse.
        line_[lineLength_++] = uint8_t(c);
        if (c == '\n') break;
    }
    return lineLength_ > 0;
}

// Turns a space beside a tab into a tab, so that it separates tokens even when space is not a
// delimiter. Working in place from left to right, the change spreads through a run after a tab:
// tab, space, space becomes three tabs. Of a run before a tab only the last space changes.
void OrvelScript::NormalizeLine() {
    for (size_t i = 0; i < lineLength_; ++i) {
        if (line_[i] != ' ') continue;
        bool afterTab = i > 0 && line_[i - 1] == '\t';
        bool beforeTab = i + 1 < lineLength_ && line_[i + 1] == '\t';
        if (afterTab || beforeTab) line_[i] = '\t';
    }
}

bool OrvelScript::IsDelimiter(uint8_t c) const {
    // Control bytes, among them tab, carriage return and newline, separate tokens whatever the
    // document declares. A plain space does so only after a "#delimiter" command has added it.
    if (c < 32) return true;
    for (int i = 0; i < delimiterCount_; ++i)
        if (uint8_t(delimiters_[i]) == c) return true;
    return false;
}

bool OrvelScript::InIgnore(uint8_t c) const {
    for (int i = 0; i < ignoreCount_; ++i)
        if (uint8_t(ignore_[i]) == c) return true;
    return false;
}

// The first pair declared for a byte wins, and the result is not looked up again, so pairs do not
// chain.
uint8_t OrvelScript::Exchange(uint8_t c) const {
    for (int i = 0; i < exchangeCount_; ++i)
        if (exchange_[i][0] == c) return exchange_[i][1];
    return c;
}

// Moves to the next meaningful byte and returns it without consuming it, or -1 when the line has
// no more. Ignored bytes are stepped over only with passIgnore.
int OrvelScript::Skip(bool passIgnore) {
    while (pos_ < lineLength_) {
        uint8_t c = line_[pos_];
        if (c == comment_) {
            // Moving to the end makes every later read on this line see the end as well. The
            // comment mark counts only where Skip looks, between items: in "abc;def" the semicolon
            // is part of the token.
            pos_ = lineLength_;
            return -1;
        }
        if (IsDelimiter(c) || (passIgnore && InIgnore(c))) {
            ++pos_;
            continue;
        }
        return c;
    }
    return -1;
}

// Decodes \dNNN, \oNNN or \xNN with a fixed number of digits, so no terminator is needed: \d065,
// \o101 and \x41 all give 65. Returns -1 after Fail.
int OrvelScript::Escape() {
    // pos_ is just past the backslash.
    if (pos_ >= lineLength_) return Fail("Invalid character"), -1;
    uint8_t form = line_[pos_++];
    int base, digits;
    if (form == 'd') base = 10, digits = 3;
    else if (form == 'o') base = 8, digits = 3;
    else if (form == 'x') base = 16, digits = 2;
    else return Fail("Invalid character"), -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        if (pos_ >= lineLength_) return Fail("Invalid character"), -1;
        uint8_t c = line_[pos_++];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return Fail("Invalid character"), -1;
        if (d >= base) return Fail("Invalid character"), -1;
        value = value * base + d;
    }
    // Three digits can go past a byte: \d999 gives 999 and \o777 gives 511, and both are refused.
    if (value >= 256) return Fail("Invalid character"), -1;
    return value;
}

// Collects one token of up to kMaxToken bytes. nameToken is for commands, names and types, where
// braces end the token and backslash escapes are decoded; record data passes false, so both are
// plain text there. The first byte is taken as it stands, and exchange and escapes apply from the
// second on.
OrvelScript::Tok OrvelScript::Token(bool nameToken, std::string& out) {
    out.clear();
    int first = Skip(true);
    if (first < 0) return Tok::None;
    out.push_back(char(first));
    ++pos_;
    while (pos_ < lineLength_ && out.size() < kMaxToken) {
        uint8_t c = line_[pos_];
        // Tested before pos_ moves, so the brace stays in the line for ch_ReadParam. A delimiter
        // that ends the token is consumed.
        if (nameToken && (c == braceOpen_ || c == braceClose_)) break;
        ++pos_;
        if (nameToken && c == '\\') {
            int v = Escape();
            if (v < 0) return Tok::Error;
            c = uint8_t(v);
        }
        if (IsDelimiter(c)) break;
        if (InIgnore(c)) continue;
        out.push_back(char(Exchange(c)));
    }
    return Tok::Ok;
}

// Reads decimal, octal with a leading 0, or hexadecimal with a leading 0x: "017" gives 15 and
// "0x1F" gives 31. Each minus sign flips the sign, so "--5" is 5. Reading stops at the first byte
// that is no digit and leaves it unread. It returns false without calling Fail, so each caller
// supplies its own message.
bool OrvelScript::Number(int32_t& out) {
    if (Skip(false) < 0) return false;
    bool negative = false;
    while (pos_ < lineLength_ && line_[pos_] == '-') {
        negative = !negative;
        ++pos_;
    }
    // Unsigned, so that large input wraps instead of overflowing a signed int: 4294967295 comes
    // out as -1, whose four bytes are the ones a dword column should store.
    uint32_t value = 0;
    bool any = false;
    auto digit = [&](int base) -> int {
        if (pos_ >= lineLength_) return -1;
        uint8_t c = line_[pos_];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        return d >= 0 && d < base ? d : -1;
    };
    int base = 10;
    if (pos_ < lineLength_ && line_[pos_] == '0') {
        if (pos_ + 1 < lineLength_ && line_[pos_ + 1] == 'x') {
            pos_ += 2;
            base = 16;
        } else {
            ++pos_;
            base = 8;
            // The leading zero is itself a digit, so a lone "0" is a valid number.
            any = true;
        }
    }
    for (int d; (d = digit(base)) >= 0; ++pos_) {
        value = value * uint32_t(base) + uint32_t(d);
        any = true;
    }
    if (!any) return false;
    out = int32_t(negative ? 0u - value : value);
    return true;
}

// Reads one byte given directly or as an escape. The current comment mark has to be escaped, as
// \x3B for a semicolon, because Skip would take it as the end of the line.
int OrvelScript::Char() {
    int c = Skip(false);
    if (c < 0) return Fail("Unexpected EOF"), -1;
    ++pos_;
    if (c == '\\') {
        int v = Escape();
        if (v < 0) return -1;
        c = v;
    }
    return c;
}

bool OrvelScript::OnlyTrailing() {
    for (; pos_ < lineLength_; ++pos_) {
        uint8_t c = line_[pos_];
        if (c == comment_) return true;
        // Space is named separately because it need not be a delimiter.
        if (!IsDelimiter(c) && c != ' ') return false;
    }
    return true;
}

// ---- commands ----

ORTable* OrvelScript::FindTable(const Name5& name) {
    for (int i = 0; i < tableCount_; ++i)
        if (tables_[size_t(i)].name == name) return &tables_[size_t(i)];
    return nullptr;
}

const ORTable* OrvelScript::ss_FindTable(const char* table) const {
    // The cast only lets both lookups share one loop; FindTable itself changes nothing.
    return const_cast<OrvelScript*>(this)->FindTable(Name5(table));
}

bool OrvelScript::CmdSetChar(char* set, int& count, const char* full) {
    // Checked before the byte is read, so a full set is reported even when the argument is
    // missing. The text in full becomes the error message.
    if (count >= kMaxSet) return Fail(full);
    int c = Char();
    if (c < 0) return false;
    set[count++] = char(c);
    return true;
}

bool OrvelScript::CmdTable() {
    std::string name;
    Tok r = Token(true, name);
    if (r == Tok::Error) return false;
    if (r == Tok::None) return Fail("Undefined Error");
    if (tableCount_ >= kMaxTables) return Fail("Too many tables");
    ORTable& t = tables_[size_t(tableCount_++)];
    t = ORTable();
    t.name.fn_Set(name.c_str());
    // tables_ is a fixed array whose elements do not move, so this pointer holds until Reset. A
    // repeated table name makes a second table: "#record" fills it through current_, while
    // FindTable goes on finding the first.
    current_ = &t;
    return true;
}

// Appends columns to the current table, each starting where the one before it ends. Types index,
// string[32] and dword get offsets 0, 20 and 52 and a record size of 56. Columns added before a
// failing one stay in the table.
bool OrvelScript::CmdColumnType() {
    if (!current_) return Fail("ColumnHeader without table");
    ORTable& t = *current_;
    int added = 0;
    std::string word;
    for (;;) {
        Tok r = Token(true, word);
        if (r == Tok::Error) return false;
        if (r == Tok::None) break;
        for (char& ch : word)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
        std::unique_ptr<ORColumnHeader> header;
        if (word == "index") header = std::make_unique<ORColumnHeaderIndex>();
        else if (word == "string") header = std::make_unique<ORColumnHeaderString>();
        else if (word == "byte") header = std::make_unique<ORColumnHeaderByte>();
        else if (word == "word") header = std::make_unique<ORColumnHeaderWord>();
        else if (word == "dwrd" || word == "dword") header = std::make_unique<ORColumnHeaderDwrd>();
        else return Fail("Undefined column type");
        if (t.columns.size() >= size_t(ORTable::kMaxColumns)) return Fail("Too many columns or memory leak");
        int size = header->ch_ReadParam(*this);
        if (size < 0) return false;
        // A table's record holds all its columns, even when they are declared on
        // more than one line.
        if (int64_t(t.recordSize) + size > kMaxRecordSize) return Fail("Too many columns or memory leak");
        // The offset has to be taken before recordSize grows, since it is the size of the columns
        // so far.
        t.offsets.push_back(t.recordSize);
        t.recordSize += size;
        t.columns.push_back(std::move(header));
        ++added;
    }
    if (added == 0) return Fail("At least one column needed");
    return true;
}

bool OrvelScript::CmdColumnName() {
    if (!current_) return Fail("ColumnName without table");
    std::string name;
    // Names are given to all columns of the table from the first on, not just to those of the last
    // "#columntype" line. Too few names fail here, and too many fail in OnlyTrailing.
    for (auto& column : current_->columns) {
        Tok r = Token(true, name);
        if (r == Tok::Error) return false;
        if (r == Tok::None) return Fail("Column type-name mismatch");
        column->ch_SetName(name);
    }
    if (!OnlyTrailing()) return Fail("Extra data exist");
    return true;
}

bool OrvelScript::CmdRecord(ORTable* table) {
    ORTable& t = *table;
    if (t.records.size() >= kMaxRecords) return Fail("Too many records");
    // Built aside and moved into the table only when the whole line has been read, so a failing
    // line adds no record.
    ORRecord record;
    // The () zeroes the buffer, which pads short strings and index values. The extra byte stays
    // zero, so a string that fills the last column is still followed by a terminator.
    record.data.reset(new (std::nothrow) uint8_t[size_t(t.recordSize) + 1]());
    if (!record.data) return Fail("Too many records");
    std::string token;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        uint8_t* bytes = record.data.get() + t.offsets[i];
        const ORColumnHeader& column = *t.columns[i];
        switch (column.ch_Kind()) {
        case kORIndex:
        case kORString: {
            bool index = column.ch_Kind() == kORIndex;
            Tok r = Token(false, token);
            if (r != Tok::Ok) return Fail(index ? "Cannot read index data" : "Cannot read string data");
            // Longer text is cut to the column's size, with no terminator kept inside the column.
            memcpy(bytes, token.data(), std::min<size_t>(token.size(), size_t(column.ch_Size())));
            break;
        }
        case kORByte: {
            int32_t v;
            // Only the upper bound is tested; a negative number keeps its low byte, so -1 is
            // stored as 255.
            if (!Number(v) || v >= 256) return Fail("Cannot read byte data");
            bytes[0] = uint8_t(v);
            break;
        }
        case kORWord: {
            int32_t v;
            if (!Number(v) || v >= 65536) return Fail("Cannot read word data");
            // Low byte first: 300, or 0x012C, is stored as 2C 01 on any machine.
            bytes[0] = uint8_t(v);
            bytes[1] = uint8_t(uint32_t(v) >> 8);
            break;
        }
        default: {
            int32_t v;
            if (!Number(v)) return Fail("Cannot read dwrd data");
            for (int b = 0; b < 4; ++b) bytes[b] = uint8_t(uint32_t(v) >> (8 * b));
            break;
        }
        }
    }
    if (!OnlyTrailing()) return Fail("Extra data exist");
    // A later "#columntype" line can add columns that this record's buffer has no room for.
    // Readers compare the column with this count before they touch the bytes.
    record.fieldCount = uint16_t(t.columns.size());
    t.records.push_back(std::move(record));
    return true;
}

// Runs commands until "#end", and fails at the first bad line or when the file ends without one.
// Tables and records read before a failure remain, so callers that want a fresh start call Reset.
bool OrvelScript::Parse(FILE* f) {
    std::string word;
    while (ReadLine(f)) {
        ++errorLine_;
        NormalizeLine();
        int c = Skip(false);
        // Blank lines and lines holding only a comment are passed over but still counted.
        if (c < 0) continue;
        if (c != '#') return Fail("# comment expected");
        ++pos_;
        Tok r = Token(true, word);
        if (r == Tok::Error) return false;
        if (word.size() > size_t(kORNameLength)) word.resize(kORNameLength);
        for (char& ch : word)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
        bool ok;
        if (word == "comment") {
            int v = Char();
            ok = v >= 0;
            if (ok) comment_ = uint8_t(v);
        } else if (word == "brace") {
            int open = Char();
            int close = open >= 0 ? Char() : -1;
            ok = close >= 0;
            // Both braces are assigned together once both have been read, so a failure keeps the
            // old pair.
            if (ok) braceOpen_ = uint8_t(open), braceClose_ = uint8_t(close);
        } else if (word == "ignore") {
            ok = CmdSetChar(ignore_, ignoreCount_, "Too many delimiters");
        } else if (word == "delimiter") {
            ok = CmdSetChar(delimiters_, delimiterCount_, "Too many delimiters");
        } else if (word == "exchange") {
            if (exchangeCount_ >= kMaxSet) return Fail("Too many exchange");
            int from = Char();
            int to = from >= 0 ? Char() : -1;
            ok = to >= 0;
            if (ok) {
                exchange_[exchangeCount_][0] = uint8_t(from);
                exchange_[exchangeCount_][1] = uint8_t(to);
                ++exchangeCount_;
            }
        } else if (word == "table") {
            ok = CmdTable();
        } else if (word == "columntype") {
            ok = CmdColumnType();
        } else if (word == "columnname") {
            ok = CmdColumnName();
        } else if (word == "record") {
            // "#record" adds to the table declared last, while "#recordin" names its table and
            // leaves current_ as it was.
            ok = current_ ? CmdRecord(current_) : Fail("Record without table");
        } else if (word == "recordin") {
            std::string name;
            Tok t = Token(true, name);
            if (t == Tok::Error) return false;
            if (t == Tok::None) return Fail("#recordin has no table name");
            ORTable* table = FindTable(Name5(name.c_str()));
            ok = table ? CmdRecord(table) : Fail("Unknown table name");
        } else if (word == "end") {
            return true;
        } else {
            // Also a "#" with no command word after it.
            return Fail("Undefined command");
        }
        if (!ok) return false;
    }
    return Fail("Unexpected EOF");
}

bool OrvelScript::ss_ReadFile(const char* path) {
    FUNCTION_TRACE("OrvelScript::ss_ReadFile");
    fileName_ = path ? path : "";
    // Still there after a successful read, so success shows in the return value and in errorFlag_,
    // not in the message.
    errorMessage_ = "Undefined Error";
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) return Fail("File not found");
    // Large tables in few reads.
    setvbuf(f, nullptr, _IOFBF, size_t(64) << 10);
    bool ok = Parse(f);
    fclose(f);
    return ok;
}

bool OrvelScript::ss_ReadBytes(const char* name, const void* bytes, size_t length) {
    fileName_ = name ? name : "";
    errorMessage_ = "Undefined Error";
    if (!length) return Fail("Unexpected EOF");
    // fmemopen takes a non-const pointer, but mode "rb" only reads from it. Values are copied into
    // records, so the caller's buffer is needed only during this call.
    FILE* f = fmemopen(const_cast<void*>(bytes), length, "rb");
    if (!f) return Fail("File not found");
    bool ok = Parse(f);
    fclose(f);
    return ok;
}

bool OrvelScript::ss_ReadWorldFile(const char* worldName, const char* fileName) {
    std::string first = std::string("../9Data/Orvel/World/") + (worldName ? worldName : "") + "/" + fileName;
    if (ss_ReadFile(first.c_str())) return true;
    // This also drops tables read before the call, whereas a first try that succeeds adds to them.
    // The second try runs after a parse error too, not only when the file is absent.
    Reset();
    ss_ClearError();
    return ss_ReadFile((std::string("../9Data/Orvel/World/") + fileName).c_str());
}

bool OrvelScript::ss_TryLoad(const char* worldName, const char* scriptName) {
    FUNCTION_TRACE("OrvelScript::ss_Load");
    char world[17] = {};
    // Copies at most 16 bytes, so the 17th stays zero and ends the name.
    if (worldName) strncpy(world, worldName, 16);
    std::string first = std::string("../9Data/Orvel/World/") + world + "/Script/" + scriptName + ".txt";
    if (!ss_ReadFile(first.c_str())) {
        // The fallback starts from an empty document, so a half-read world file
        // leaves nothing behind.
        Reset();
        ss_ClearError();
        std::string second = std::string("../9Data/Orvel/Script/") + scriptName + ".txt";
        if (!ss_ReadFile(second.c_str())) {
            g_Assert.ac_AssertFail("OrvelScript::ss_Load : Error in Script read", second.c_str());
            // The message and line belong to the second file, as the first file's error was
            // cleared before the fallback.
            g_Assert.ac_AssertFail(errorMessage_, errorLine_);
            return false;
        }
    }
    if (!ss_MakePrimaryKey("Script", "ScrIndex")) {
        g_Assert.ac_AssertFail("OrvelScript::ss_Load : Error in indexing", 0);
        return false;
    }
    return true;
}

bool OrvelScript::ss_Load(const char* worldName, const char* scriptName) {
    if (!ss_TryLoad(worldName, scriptName)) g_Assert.ac_AssertExit("OrvelScript::ss_Load");
    return true;
}

// ---- queries ----

bool OrvelScript::ss_MakePrimaryKey(const char* table, const char* keyColumn) {
    ORTable* t = FindTable(Name5(table));
    if (!t) return false;
    // The old index goes first, so a failed call leaves the table without a key and
    // ss_GetFieldByKey answers null.
    t->keyed = false;
    t->keys.clear();
    int c = t->FindColumn(Name5(keyColumn));
    if (c >= 0 && t->columns[size_t(c)]->ch_Kind() == kORIndex) {
        for (uint32_t r = 0; r < t->records.size() && t->keys.size() < size_t(ORTable::kMaxKeys); ++r) {
            if (t->records[r].fieldCount <= c) continue;
            ORTable::KeyEntry e;
            memcpy(e.key.fn_Bytes, t->Field(r, c).bytes, kORNameLength);
            // Stored as a number, not a pointer, so it stays right when the record vector grows.
            // Records added later are not in the index until this method runs again.
            e.record = r;
            t->keys.push_back(e);
        }
    }
    // The loop stops at kMaxKeys, so reaching 1024 means the table is too large to key; 1023 keyed
    // records is the most accepted.
    if (t->keys.empty() || t->keys.size() >= size_t(ORTable::kMaxKeys)) {
        t->keys.clear();
        return false;
    }
    // Stability keeps duplicate keys in file order, and lower_bound then finds the earliest
    // record.
    std::stable_sort(t->keys.begin(), t->keys.end(),
                     [](const ORTable::KeyEntry& a, const ORTable::KeyEntry& b) { return KeyLess(a.key, b.key); });
    t->keyed = true;
    return true;
}

uint8_t* OrvelScript::ss_GetFieldByKey(const char* targetColumn, const char* table, const char* key, int* kind) {
    ORTable* t = const_cast<ORTable*>(ss_FindTable(table));
    if (!t || !t->keyed) return nullptr;
    const Name5 k(key);
    auto it = std::lower_bound(t->keys.begin(), t->keys.end(), k,
                               [](const ORTable::KeyEntry& e, const Name5& v) { return KeyLess(e.key, v); });
    // lower_bound gives the first key not below k, which may be a different one, so equality is
    // tested apart.
    if (it == t->keys.end() || it->key != k) return nullptr;
    int c = t->FindColumn(Name5(targetColumn));
    if (c < 0 || t->records[it->record].fieldCount <= c) return nullptr;
    ORField field = t->Field(it->record, c);
    if (kind) *kind = field.f_Kind();
    return field.bytes;
}

std::string_view OrvelScript::ss_GetScrString(const char* key) {
    int kind = 0;
    uint8_t* bytes = ss_GetFieldByKey("ScrString", "Script", key, &kind);
    if (!bytes || kind != kORString) return std::string_view();
    // Neither lookup can fail now, since ss_GetFieldByKey has just found the same table and
    // column.
    const ORTable* t = ss_FindTable("Script");
    size_t n = size_t(t->columns[size_t(t->FindColumn(Name5("ScrString")))]->ch_Size());
    const char* text = reinterpret_cast<const char*>(bytes);
    // The view points into the record and need not be followed by a zero, so use its length.
    return std::string_view(text, strnlen(text, n));
}

uint8_t* OrvelScript::ss_GetRecordByOrder(const char* table, uint32_t n) {
    const ORTable* t = ss_FindTable(table);
    if (!t || n >= t->records.size()) return nullptr;
    return t->records[n].data.get();
}

// Finds the match number k, counting from 0 in file order, and stores its record number in index
// when that is given. No match, an unknown table or column, and text that is no number for a
// numeric column all give null.
uint8_t* OrvelScript::FindRecord(const char* table, const char* column, const char* text, int k, uint32_t* index) {
    const ORTable* t = ss_FindTable(table);
    if (!t) return nullptr;
    bool any = !column || !column[0];
    int c = -1;
    if (!any) {
        c = t->FindColumn(Name5(column));
        if (c < 0) return nullptr;
    }
    // The text read once for the column's kind, not once per record (as
    // f_Match would): the same answers.
    const int kind = any ? 0 : t->columns[size_t(c)]->ch_Kind();
    Name5 name;
    size_t length = 0;
    int32_t number = 0;
    if (kind == kORIndex) {
        name = Name5(text);
    } else if (kind == kORString) {
        if (!text) return nullptr;
        length = strlen(text);
    } else if (!any && !ParseDecimal(text, number)) {
        return nullptr;
    }
    const size_t size = any ? 0 : size_t(t->columns[size_t(c)]->ch_Size());
    auto matches = [&](const uint8_t* bytes) {
        switch (kind) {
        case kORIndex:
            return memcmp(name.fn_Bytes, bytes, kORNameLength) == 0;
        case kORString:
            // Comparing lengths first keeps memcmp inside the column when text is longer than it.
            return strnlen(reinterpret_cast<const char*>(bytes), size) == length && memcmp(text, bytes, length) == 0;
        case kORByte:
            return uint32_t(number) == bytes[0];
        case kORWord:
            return uint32_t(number) == uint32_t(bytes[0] | bytes[1] << 8);
        default:
            return uint32_t(number) == (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                        uint32_t(bytes[3]) << 24);
        }
    };
    int counted = 0;
    for (uint32_t r = 0; r < t->records.size(); ++r) {
        if (!any && (t->records[r].fieldCount <= c || !matches(t->Field(r, c).bytes))) continue;
        // The count moves only on matches: k = 2 returns the third one, and a negative k finds
        // nothing.
        if (counted++ == k) {
            if (index) *index = r;
            return t->records[r].data.get();
        }
    }
    return nullptr;
}

uint8_t* OrvelScript::ss_FindRecord(const char* table, const char* column, const char* text, int k) {
    return FindRecord(table, column, text, k, nullptr);
}

uint8_t* OrvelScript::ss_FindRecordInt(const char* table, const char* column, int number, int k) {
    // The longest int, "-2147483648", takes 12 bytes with its zero. Going through text lets the
    // number be matched against index and string columns as well.
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    return FindRecord(table, column, text, k, nullptr);
}

uint8_t* OrvelScript::ss_GetFieldWhere(const char* targetColumn, const char* table, const char* column,
                                        const char* text, int k, int* kind) {
    uint32_t r = 0;
    // The record number is needed besides the data, because the target column has to be checked
    // against that record's fieldCount.
    if (!FindRecord(table, column, text, k, &r)) return nullptr;
    const ORTable* t = ss_FindTable(table);
    int c = t->FindColumn(Name5(targetColumn));
    if (c < 0 || t->records[r].fieldCount <= c) return nullptr;
    ORField field = t->Field(r, c);
    if (kind) *kind = field.f_Kind();
    return field.bytes;
}

uint8_t* OrvelScript::ss_GetFieldWhereInt(const char* targetColumn, const char* table, const char* column,
                                           int number, int k, int* kind) {
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    return ss_GetFieldWhere(targetColumn, table, column, text, k, kind);
}

uint32_t OrvelScript::ss_RecordCount(const char* table) {
    const ORTable* t = ss_FindTable(table);
    // An unknown table and an empty one both answer 0.
    return t ? uint32_t(t->records.size()) : 0;
}

int OrvelScript::ss_RecordSize(const char* table) {
    const ORTable* t = ss_FindTable(table);
    return t ? t->recordSize : 0;
}
