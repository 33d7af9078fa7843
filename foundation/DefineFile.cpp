// The definition language of DefineFile: remarks, directives, format
// definitions and data lines, includes and the binary dump.
#include "foundation/DefineFile.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/DefineFileText.h"

namespace {

// Indexed by kind: KindOf returns a position in this list as the kind, so the order must match the
// kind constants and kKindSizes. "#ENDDEFINE" is in the list so that DefineFormat finds the end of
// a format with the same lookup.
const char* const kKindWords[DefineFile::kKindCount] = {
    "<ID>",       "[ID]",       "<INTEGER>",  "[INTEGER]",  "<HEX>",      "[HEX]",      "<FLOAT>",
    "[FLOAT]",    "<STRING>",   "[STRING]",   "<FILENAME>", "[FILENAME]", "<SHORTKEY>", "[SHORTKEY]",
    "<ARRAYSRT>", "[ARRAYSRT]", "<ARRAYEND>", "[ARRAYEND]", "#ENDDEFINE"};
// Bytes a field of each kind takes in a record. An <ID>, a <STRING> and an <INTEGER> make 4 + 512
// + 4 = 520 bytes. An array start takes 4 bytes although no value is read for it; an array end
// takes none.
const int kKindSizes[DefineFile::kKindCount] = {4, 4, 4, 4, 4, 4, 4, 4, 512, 512, 260, 260, 4, 4, 4, 4, 0, 0, 0};

// Process uses a position in kDirectives as a value of this enumeration, so both lists must keep
// the same order.
enum Directive { kEnd, kDefine, kInclude, kClear, kClearFormat, kClearData, kRead, kWrite, kWriteFormat, kWriteData };
const char* const kDirectives[] = {"#END",      "#DEFINE", "#INCLUDE", "#CLEAR",       "#CLEARFORMAT",
                                   "#CLEARDATA", "#READ",   "#WRITE",   "#WRITEFORMAT", "#WRITEDATA"};
constexpr int kDirectiveCount = sizeof kDirectives / sizeof kDirectives[0];

// Positions in the word table of HandleRemark. The setting words must stay behind the three
// markers, because that method tests for them with >= kSeparatorWord.
enum RemarkWord { kLineRemark, kBlockStart, kBlockEnd, kSeparatorWord, kRemarkLineWord, kRemarkStartWord, kRemarkEndWord };

constexpr const char* kDefaultLanguageSeparators = ", \t\r\n";
constexpr const char* kDefaultLineRemark = ";";
constexpr const char* kDefaultBlockStart = "/*";
constexpr const char* kDefaultBlockEnd = "*/";
constexpr uint32_t kFormatTag = 0x11111111u;
constexpr uint32_t kDataTag = 0x22222222u;
// A dump block longer than this is not one of ours.
constexpr uint32_t kMaxBlockLength = 16u * 1024 * 1024;

const std::string kDashLine(63, '-');
const std::string kEqualsLine(80, '=');

// Writes the lowest byte first on any host, so 0x11223344 becomes 44 33 22 11; GetU32 reads the
// same order back.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool StartsWithBytes(const char* text, const char* prefix) {
    size_t n = strlen(prefix);
    // An empty prefix matches nothing; strncmp over zero bytes would otherwise call every token a
    // match.
    return n > 0 && strncmp(text, prefix, n) == 0;
}

// The standard decimal conversion, held to the 32-bit range.
int32_t DecimalValue(const char* s) {
    long long v = strtoll(s, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// Reads through an unsigned value, so "FFFFFFFF" gives -1. Text without a hexadecimal number gives
// 0.
int32_t HexValue(const char* s) {
    unsigned int v = 0;
    if (sscanf(s, "%x", &v) != 1) return 0;
    return int32_t(v);
}

} // namespace

DefineFile::DefineFile() {
    ResetSettings();
    df_SetSeparators(nullptr);
}

DefineFile::~DefineFile() { df_Release(); }

int DefineFile::df_KindSize(int kind) { return kind >= 0 && kind < kKindCount ? kKindSizes[kind] : 0; }

// Puts back the default separators and remark words and zeroes the error counts. Both read entry
// points call it, so settings changed by one file do not carry over to the next; stored formats
// and records are not touched.
void DefineFile::ResetSettings() {
    snprintf(languageSeparators_, sizeof languageSeparators_, "%s", kDefaultLanguageSeparators);
    snprintf(lineRemark_, sizeof lineRemark_, "%s", kDefaultLineRemark);
    snprintf(blockStart_, sizeof blockStart_, "%s", kDefaultBlockStart);
    snprintf(blockEnd_, sizeof blockEnd_, "%s", kDefaultBlockEnd);
    stop_ = false;
    inBlockRemark_ = false;
    formatErrors_ = 0;
    dataErrors_ = 0;
}

// Lines are cut at 1023 bytes. They go to store_, which an included file shares with its parent,
// so the lines of both appear in the order they were processed.
void DefineFile::Report(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    store_->report.emplace_back(line);
}

void DefineFile::df_Release() {
    // Only an object working on its own store empties it. One that points at another object's
    // store leaves that content alone and just closes its input.
    if (store_ == &ownStore_) {
        ownStore_.formats.clear();
        ownStore_.data.clear();
        ownStore_.report.clear();
    }
    df_Close();
}

bool DefineFile::df_ReadFile(const char* path) {
    df_Release();
    ResetSettings();
    // Kept after the read because ResolvePath looks up included and dumped files from this file's
    // folder.
    path_ = path ? path : "";
    Report("%s", kEqualsLine.c_str());
    Report("FILE PROCESSING - %s ", path_.c_str());
    Report("%s", kEqualsLine.c_str());
    Report(" ");
    bool opened = df_OpenFile(path_.c_str());
    // errno is picked up before FinishTop runs, since the report calls there could change it.
    return FinishTop(opened, path_.c_str(), opened ? 0 : errno);
}

bool DefineFile::df_ReadText(const char* text) {
    df_Release();
    ResetSettings();
    // Without a path, ResolvePath starts from the current directory.
    path_.clear();
    Report("%s", kEqualsLine.c_str());
    Report("FILE PROCESSING - %s ", "(text)");
    Report("%s", kEqualsLine.c_str());
    Report(" ");
    bool opened = df_LoadText(text);
    return FinishTop(opened, "(text)", opened ? 0 : EINVAL);
}

// Common end of both read methods. The totals count what the store holds after processing, so
// definitions from includes are in them and anything removed by a clear directive is not. The
// result is true only when neither count has an error; definitions read before an error stay
// available.
bool DefineFile::FinishTop(bool opened, const char* path, int openError) {
    if (opened) {
        df_SetSeparators(languageSeparators_);
        Process();
    } else {
        Report("%s", kDashLine.c_str());
        Report("FILE OPEN ERROR(Code = %d) - %s ", openError, path);
        Report("%s", kDashLine.c_str());
        formatErrors_++;
    }
    df_Close();
    Report(" ");
    Report("TOTAL Format %d Defined, %d Errors", df_FormatCount(), formatErrors_);
    Report("TOTAL Data %d Defined, %d Errors", df_RecordCount(), dataErrors_);
    Report(" ");
    return formatErrors_ == 0 && dataErrors_ == 0;
}

char* DefineFile::NextToken() { return df_NextWord(); }

// Handles a remark or separator word. Answers false when the word is none of
// them; *wasRemark then stays false.
bool DefineFile::HandleRemark(char* token, bool* wasRemark) {
    *wasRemark = false;
    // Inside a block remark every token is dropped until one equals the end marker, so setting
    // words and directives there have no effect. The state is a member because a block spans many
    // calls.
    if (inBlockRemark_) {
        if (blockEnd_[0] && deftext::EqualNoCase(token, blockEnd_)) inBlockRemark_ = false;
        *wasRemark = true;
        return true;
    }
    // Must follow the order of RemarkWord. The first three are the current markers, which the file
    // itself can change; an empty one is passed over.
    const char* table[] = {lineRemark_, blockStart_, blockEnd_, "#SEPRATOR", "#REMARKLINE", "#REMARKSTART", "#REMARKEND"};
    int index = -1;
    if (*token) {
        for (int i = 0; i < 7; ++i) {
            if (table[i][0] && deftext::EqualNoCase(token, table[i])) {
                index = i;
                break;
            }
        }
    }
    if (index == kBlockStart) {
        inBlockRemark_ = true;
    } else if (index == kBlockEnd) {
        // a stray end marker is dropped
    } else if (index == kLineRemark || StartsWithBytes(token, lineRemark_)) {
        df_SkipLine();
    } else if (index >= kSeparatorWord) {
        // Read with NextToken and not NextSkippingRemarks, because the value may itself be a
        // current remark marker, such as ";". A missing or empty value brings back the default.
        char* value = NextToken();
        bool none = !value || !*value;
        switch (index) {
        case kSeparatorWord:
            snprintf(languageSeparators_, sizeof languageSeparators_, "%s", none ? kDefaultLanguageSeparators : value);
            // Takes effect at once: the next token is already split by the new separators.
            df_SetSeparators(languageSeparators_);
            break;
        case kRemarkLineWord:
            snprintf(lineRemark_, sizeof lineRemark_, "%s", none ? kDefaultLineRemark : value);
            break;
        case kRemarkStartWord:
            snprintf(blockStart_, sizeof blockStart_, "%s", none ? kDefaultBlockStart : value);
            break;
        default:
            snprintf(blockEnd_, sizeof blockEnd_, "%s", none ? kDefaultBlockEnd : value);
            break;
        }
    } else {
        return false;
    }
    *wasRemark = true;
    return true;
}

// Lets remarks and setting words stand between any two tokens of a format or data line. Null means
// the input has ended, also when it ends inside a block remark.
char* DefineFile::NextSkippingRemarks() {
    for (;;) {
        char* token = NextToken();
        if (!token) return nullptr;
        bool remark = false;
        HandleRemark(token, &remark);
        if (!remark) return token;
    }
}

// Ignores case and returns the first match, so a later format with an equal name is stored but not
// reached by name.
int DefineFile::FindFormat(const char* name) const {
    if (!*name) return -1;
    for (size_t i = 0; i < store_->formats.size(); ++i) {
        if (deftext::EqualNoCase(store_->formats[i]->name, name)) return int(i);
    }
    return -1;
}

int DefineFile::KindOf(const char* word) const {
    if (!*word) return -1;
    for (int i = 0; i < kKindCount; ++i) {
        if (deftext::EqualNoCase(word, kKindWords[i])) return i;
    }
    return -1;
}

// Tries each token as a remark, then a directive, then a format name. A format named like a
// directive can therefore be defined but not used for data. An unknown token counts as one data
// error and reading goes on with the next.
void DefineFile::Process() {
    while (!stop_) {
        char* token = NextToken();
        if (!token) break;
        bool remark = false;
        if (HandleRemark(token, &remark)) continue;
        int directive = -1;
        if (*token) {
            for (int i = 0; i < kDirectiveCount; ++i) {
                if (deftext::EqualNoCase(token, kDirectives[i])) {
                    directive = i;
                    break;
                }
            }
        }
        switch (directive) {
        case kEnd:
            stop_ = true;
            continue;
        case kDefine:
            DefineFormat();
            continue;
        case kInclude:
            Include();
            continue;
        case kClear:
            // The store is shared with the including files, so a clear inside an include also
            // removes what they defined.
            store_->formats.clear();
            store_->data.clear();
            continue;
        case kClearFormat:
            // Records stay and keep their format numbers, which then refer to whatever formats are
            // defined next at those positions.
            store_->formats.clear();
            continue;
        case kClearData:
            store_->data.clear();
            continue;
        case kRead:
        case kWrite:
        case kWriteFormat:
        case kWriteData: {
            char* name = df_QuotedText();
            // A missing name becomes empty, which ResolvePath refuses, so it ends in an ERROR line
            // and one data error.
            std::string file = name ? name : "";
            if (directive == kRead) ReadDump(file.c_str());
            else if (directive == kWrite) WriteDump(file.c_str(), true, true, "");
            else if (directive == kWriteFormat) WriteDump(file.c_str(), true, false, " FORMAT");
            else WriteDump(file.c_str(), false, true, " DATA");
            continue;
        }
        default:
            break;
        }
        int format = FindFormat(token);
        if (format >= 0) {
            ReadDataLine(format);
            continue;
        }
        Report("%s - UNKNOWNED.", token);
        dataErrors_++;
    }
}

void DefineFile::DefineFormat() {
    // Built aside and added to the store only at "#ENDDEFINE". If the input ends first, the
    // unfinished format is dropped. Unknown words or too many fields count as errors, but the
    // format is still stored with the fields that were accepted.
    auto format = std::make_unique<Format>();
    char* name = NextSkippingRemarks();
    if (!name) {
        Report("FORMAT DEFINNING, EOF Come.");
        formatErrors_++;
        return;
    }
    snprintf(format->name, sizeof format->name, "%s", name);
    for (;;) {
        char* token = NextSkippingRemarks();
        if (!token) {
            Report("FORMAT DEFINNING, EOF Come.");
            formatErrors_++;
            return;
        }
        int kind = KindOf(token);
        // Must come before the kind >= 0 test, or the end word would be added as a field.
        if (kind == kEndDefine) break;
        if (kind >= 0) {
            if (format->fieldCount >= kMaxFields) {
                Report("%s - FORMAT DEFINING, UNKNOWNED PARAMATER.", token);
                formatErrors_++;
                continue;
            }
            format->kinds.push_back(kind);
            format->fieldCount++;
            continue;
        }
        // Another format's name inserts its fields: with A as <ID> <STRING>, "A <INTEGER>" gives
        // three kinds. They are copied, so clearing or adding formats later changes nothing here.
        // Its fields go in together or, when they would exceed kMaxFields, not at all.
        int other = FindFormat(token);
        if (other >= 0) {
            const Format& f = *store_->formats[size_t(other)];
            if (format->fieldCount + f.fieldCount > kMaxFields) {
                Report("%s - FORMAT DEFINING, UNKNOWNED PARAMATER.", token);
                formatErrors_++;
                continue;
            }
            format->kinds.insert(format->kinds.end(), f.kinds.begin(), f.kinds.end());
            format->fieldCount += f.fieldCount;
            continue;
        }
        Report("%s - FORMAT DEFINING, UNKNOWNED PARAMATER.", token);
        formatErrors_++;
    }
    store_->formats.push_back(std::move(format));
}

// Adds up the field widths, makes a zeroed buffer of that size and fills it from front to back. A
// field without a value keeps its zeros and reads as 0 or "". The record is stored even when the
// input ends early, with one data error for each field that found no value.
void DefineFile::ReadDataLine(int formatNumber) {
    const Format& format = *store_->formats[size_t(formatNumber)];
    auto record = std::make_unique<DataRecord>();
    record->format = uint32_t(formatNumber);
    uint32_t size = 0;
    for (int32_t kind : format.kinds) size += uint32_t(df_KindSize(kind));
    record->size = size;
    record->data.assign(size, 0);
    // Points into the vector's memory, so the data must not be resized while the fields are being
    // filled.
    uint8_t* at = record->data.data();
    for (int32_t kind : format.kinds) {
        int width = df_KindSize(kind);
        switch (kind) {
        case kId: case kIdB: case kInteger: case kIntegerB:
        case kHex: case kHexB: case kFloat: case kFloatB: {
            char* token = NextSkippingRemarks();
            int32_t value = 0;
            if (!token) {
                Report("DATA DEFINNING, EOF Come");
                // The choice of conversion below relies on the order of the kinds: ids and
                // integers first, then hexadecimal, then float.
                dataErrors_++;
            } else if (kind <= kIntegerB) {
                value = DecimalValue(token);
            } else if (kind <= kHexB) {
                value = HexValue(token);
            } else {
                float f = strtof(token, nullptr);
                // Stores the float's bit pattern, not a rounded integer: "1.0" is kept as
                // 0x3F800000.
                memcpy(&value, &f, 4);
            }
            memcpy(at, &value, 4);
            break;
        }
        case kString: case kStringB: case kFileName: case kFileNameB: case kShortKey: case kShortKeyB: {
            char* text = df_QuotedText();
            if (!text) {
                Report("DATA DEFINNING, EOF Come");
                dataErrors_++;
            } else if (kind == kShortKey || kind == kShortKeyB) {
                // A short key is the first byte of its text as a signed number in 4 bytes: "A"
                // gives 65, a byte of 0xFF gives -1 and empty text gives 0.
                int32_t value = static_cast<signed char>(text[0]);
                memcpy(at, &value, 4);
            } else {
                // At most width - 1 bytes are copied, 511 for a <STRING>, so the last byte stays
                // zero and ends the text.
                size_t n = strnlen(text, size_t(width) - 1);
                memcpy(at, text, n);
            }
            break;
        }
        default:
            break; // array markers take no value
        }
        // Array markers move on as well: a start leaves 4 zero bytes, an end adds nothing.
        at += width;
    }
    store_->data.push_back(std::move(record));
}

// A name reached by "#INCLUDE", "#READ" or "#WRITE": relative, without "..",
// and below the folder of the file that names it.
bool DefineFile::ResolvePath(const char* name, std::string* out) const {
    namespace fs = std::filesystem;
    if (!name || !*name) return false;
    std::string text(name);
    // Done before the checks, because on Linux a backslash is an ordinary character and "..\x"
    // would count as a single part that is not "..".
    for (char& c : text)
        if (c == '\\') c = '/';
    fs::path rel(text);
    // The colon test catches drive names such as "C:x", which a POSIX path takes for a plain
    // relative name.
    if (rel.is_absolute() || rel.has_root_name() || text[0] == '/' || (text.size() > 1 && text[1] == ':')) return false;
    for (const auto& part : rel)
        if (part == "..") return false;
    fs::path base = path_.empty() ? fs::path(".") : fs::path(path_).parent_path();
    if (base.empty()) base = ".";
    fs::path full = base / rel;
    std::error_code ec;
    // weakly_canonical follows the symbolic links in the part of a path that exists, so a link
    // leading out of the folder shows up in the comparison. The file itself need not exist yet,
    // which "#WRITE" needs.
    fs::path canonBase = fs::weakly_canonical(base, ec);
    if (ec) return false;
    fs::path canonFull = fs::weakly_canonical(full, ec);
    if (ec) return false;
    // Compared part by part and not as text, since "/data/ab" begins with "/data/a" without lying
    // below it.
    auto b = canonBase.begin();
    auto f = canonFull.begin();
    for (; b != canonBase.end(); ++b, ++f)
        if (f == canonFull.end() || *b != *f) return false;
    *out = full.string();
    return true;
}

// Processes the named file with a second DefineFile that works on this one's store and starts with
// its separators and remark words. Changes to those words, an "#END" or an unclosed block remark
// end with the included file, because only its error counts are passed back.
void DefineFile::Include() {
    char* quoted = df_QuotedText();
    std::string name = quoted ? quoted : "";
    std::string full;
    DefineFile inner;
    int error = 0;
    bool opened = false;
    // Limits the recursion, so a file that includes itself ends with this error. ELOOP marks too
    // deep nesting, EACCES a refused name; other codes come from opening the file.
    if (depth_ + 1 >= kMaxIncludeDepth) error = ELOOP;
    else if (!ResolvePath(name.c_str(), &full)) error = EACCES;
    else {
        // Cleared so that an old error is not reported for this file; ENOENT is used when a failed
        // open sets none.
        errno = 0;
        opened = inner.df_OpenFile(full.c_str());
        if (!opened) error = errno ? errno : ENOENT;
    }
    if (!opened) {
        Report("%s", kDashLine.c_str());
        Report("INCLUDE OPEN ERROR(Code = %d) - %s ", error, name.c_str());
        Report("%s", kDashLine.c_str());
        formatErrors_++;
        return;
    }
    inner.store_ = store_;
    inner.parent_ = this;
    inner.depth_ = depth_ + 1;
    // Names inside the included file are resolved from its own folder, not from the folder of the
    // top file.
    inner.path_ = full;
    inner.allowWrite_ = allowWrite_;
    memcpy(inner.languageSeparators_, languageSeparators_, sizeof languageSeparators_);
    memcpy(inner.lineRemark_, lineRemark_, sizeof lineRemark_);
    memcpy(inner.blockStart_, blockStart_, sizeof blockStart_);
    memcpy(inner.blockEnd_, blockEnd_, sizeof blockEnd_);
    inner.stop_ = stop_;
    inner.inBlockRemark_ = inBlockRemark_;
    inner.df_SetSeparators(languageSeparators_);
    // Noted so that the lines below report only what this include, with its nested ones, changed
    // in the shared store.
    size_t formatsBefore = store_->formats.size();
    size_t dataBefore = store_->data.size();
    Report("%s", kDashLine.c_str());
    Report("Include - %s ", name.c_str());
    Report("%s", kDashLine.c_str());
    inner.Process();
    inner.df_Close();
    Report("Include Format %d Defined, %d Errors", int(store_->formats.size() - formatsBefore), inner.formatErrors_);
    Report("Include Data %d Defined, %d Errors", int(store_->data.size() - dataBefore), inner.dataErrors_);
    Report(" ");
    formatErrors_ += inner.formatErrors_;
    dataErrors_ += inner.dataErrors_;
    inner.store_ = &inner.ownStore_;
}

// Appends the blocks of a dump to the store. Each block is a tag, a body length and the body, with
// both numbers 4 bytes long. Reading stops at the first block that does not fit its description;
// blocks before it stay in the store, and the whole read counts as one data error.
void DefineFile::ReadDump(const char* name) {
    std::string full;
    FILE* f = nullptr;
    if (ResolvePath(name, &full)) f = fopen(full.c_str(), "rb");
    bool ok = f != nullptr;
    if (ok) {
        long size = 0;
        ok = fseek(f, 0, SEEK_END) == 0 && (size = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0;
        uint64_t done = 0;
        while (ok && done < uint64_t(size)) {
            uint8_t head[8];
            if (uint64_t(size) - done < 8 || fread(head, 1, 8, f) != 8) { ok = false; break; }
            uint32_t tag = GetU32(head), length = GetU32(head + 4);
            done += 8;
            // Checked against the limit and the bytes left before the body is allocated, so a
            // wrong length can't ask for more memory than the file could fill.
            if (length > kMaxBlockLength || length > uint64_t(size) - done) { ok = false; break; }
            std::vector<uint8_t> body(length);
            if (length && fread(body.data(), 1, length, f) != length) { ok = false; break; }
            done += length;
            if (tag == kFormatTag) {
                if (length < 68) { ok = false; break; }
                uint32_t n = GetU32(body.data() + 64);
                // n is limited first, which keeps 4 * n from overflowing. Three fields need a
                // length of exactly 68 + 12 = 80.
                if (n > uint32_t(kMaxFields) || length != 68 + 4 * n) { ok = false; break; }
                auto format = std::make_unique<Format>();
                memcpy(format->name, body.data(), kNameSize - 1);
                format->fieldCount = int32_t(n);
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t kind = GetU32(body.data() + 68 + 4 * i);
                    // Kinds index kKindSizes, so only field kinds are accepted; as an unsigned
                    // number a negative kind is refused too. The break leaves just the inner loop,
                    // hence the test of ok after it.
                    if (kind >= uint32_t(kEndDefine)) { ok = false; break; }
                    format->kinds.push_back(int32_t(kind));
                }
                if (!ok) break;
                store_->formats.push_back(std::move(format));
            } else if (tag == kDataTag) {
                if (length < 8) { ok = false; break; }
                uint32_t s = GetU32(body.data() + 4);
                // If 8 + s wraps around, the sum is at most 7 and can't equal a length already
                // known to be at least 8.
                if (length != 8 + s) { ok = false; break; }
                auto record = std::make_unique<DataRecord>();
                record->format = GetU32(body.data());
                record->size = s;
                record->data.assign(body.begin() + 8, body.end());
                store_->data.push_back(std::move(record));
            } else {
                ok = false;
            }
        }
        fclose(f);
    }
    if (ok) {
        Report("%s - READ OK", name);
    } else {
        Report("%s - READ ERROR", name);
        dataErrors_++;
    }
}

// Builds the dump in memory and writes it in one call. Formats come before data and in list order,
// so that reading it into an empty store gives them the numbers the records refer to. Without
// allowWrite_ no file is opened and the request counts as a data error.
void DefineFile::WriteDump(const char* name, bool formats, bool data, const char* what) {
    std::string full;
    bool ok = allowWrite_ && ResolvePath(name, &full);
    if (ok) {
        std::vector<uint8_t> out;
        if (formats) {
            for (const auto& f : store_->formats) {
                PutU32(out, kFormatTag);
                // 64 bytes of name and 4 of field count, then 4 for each kind; ReadDump checks for
                // exactly this length.
                PutU32(out, 68 + 4 * uint32_t(f->kinds.size()));
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(f->name),
                           reinterpret_cast<const uint8_t*>(f->name) + kNameSize);
                PutU32(out, uint32_t(f->kinds.size()));
                for (int32_t k : f->kinds) PutU32(out, uint32_t(k));
            }
        }
        if (data) {
            for (const auto& r : store_->data) {
                PutU32(out, kDataTag);
                PutU32(out, 8 + uint32_t(r->data.size()));
                PutU32(out, r->format);
                PutU32(out, uint32_t(r->data.size()));
                out.insert(out.end(), r->data.begin(), r->data.end());
            }
        }
        FILE* f = fopen(full.c_str(), "wb");
        ok = f != nullptr;
        if (f) {
            // An empty store still makes an empty file, which ReadDump accepts as holding no
            // blocks.
            ok = out.empty() || fwrite(out.data(), 1, out.size(), f) == out.size();
            // fclose stands first so that the file is closed even after a failed write. Its result
            // counts because buffered bytes may only reach the disk then.
            ok = fclose(f) == 0 && ok;
        }
    }
    if (ok) {
        Report("%s - WRITE%s OK", name, what);
    } else {
        Report("%s - WRITE%s ERROR", name, what);
        dataErrors_++;
    }
}

// ---- lookups ----

const DefineFile::Format* DefineFile::df_GetFormat(int n) const {
    // The store keeps ownership. Adding formats does not move this one, as the list holds
    // pointers, but clearing or releasing the store ends its life.
    return n >= 0 && size_t(n) < store_->formats.size() ? store_->formats[size_t(n)].get() : nullptr;
}

const DefineFile::DataRecord* DefineFile::df_GetRecord(int n) const {
    return n >= 0 && size_t(n) < store_->data.size() ? store_->data[size_t(n)].get() : nullptr;
}

// Finds field k by adding the widths before it: in <ID> <STRING> <INTEGER>, field 2 starts at 4 +
// 512 = 516. Null when the format or field does not exist.
const uint8_t* DefineFile::df_FieldAddress(const DataRecord& r, int k, int* kind) const {
    const Format* f = df_GetFormat(int(r.format));
    if (!f || k < 0 || k >= int(f->kinds.size())) return nullptr;
    size_t offset = 0;
    for (int i = 0; i < k; ++i) offset += size_t(df_KindSize(f->kinds[size_t(i)]));
    size_t width = size_t(df_KindSize(f->kinds[size_t(k)]));
    // A record can be shorter than its format when it came from a dump or when the formats were
    // replaced after it was read.
    if (offset + width > r.data.size()) return nullptr;
    if (kind) *kind = f->kinds[size_t(k)];
    return r.data.data() + offset;
}

bool DefineFile::df_FieldInt(const DataRecord& r, int k, int32_t* out) const {
    int kind = 0;
    const uint8_t* p = df_FieldAddress(r, k, &kind);
    // Array end markers have no bytes to read. Other kinds give their first 4 bytes unconverted,
    // so a float field returns its bit pattern.
    if (!p || df_KindSize(kind) < 4) return false;
    memcpy(out, p, 4);
    return true;
}

// A text field answers "" unless it holds a terminated text.
const char* DefineFile::df_FieldText(const DataRecord& r, int k) const {
    int kind = 0;
    const uint8_t* p = df_FieldAddress(r, k, &kind);
    if (!p) return "";
    if (kind != kString && kind != kStringB && kind != kFileName && kind != kFileNameB) return "";
    // Text from a dump may fill its field without a closing zero, and reading it as a C string
    // would run on past the field.
    if (!memchr(p, 0, size_t(df_KindSize(kind)))) return "";
    return reinterpret_cast<const char*>(p);
}

const DefineFile::DataRecord* DefineFile::RecordOfFormat(int n, uint32_t format) const {
    const DataRecord* r = df_GetRecord(n);
    return r && r->format == format ? r : nullptr;
}

// Only the first record of format 0 counts: if its numbers can't be read the answer is false,
// without trying a later one. The two texts point into the record and last as long as it stays in
// the store.
bool DefineFile::df_FirstRecord(FirstRecord* out) const {
    for (const auto& r : store_->data) {
        if (r->format != 0) continue;
        FirstRecord v;
        v.field0 = df_FieldText(*r, 0);
        v.field1 = df_FieldText(*r, 1);
        if (!df_FieldInt(*r, 2, &v.field2) || !df_FieldInt(*r, 3, &v.field3) || !df_FieldInt(*r, 4, &v.field4))
            return false;
        // Written only after all fields were read, so a failed call leaves the caller's value
        // alone; a null out merely asks whether the record exists.
        if (out) *out = v;
        return true;
    }
    return false;
}

bool DefineFile::df_GetEntry(Entry* out, int n) const {
    // Format numbers count from 0, so entries are records of the fourth format in the list. Its
    // fields 0 and 5 are texts and the others read here are 4-byte numbers.
    const DataRecord* r = RecordOfFormat(n, 3);
    if (!r) return false;
    Entry e;
    e.name = df_FieldText(*r, 0);
    e.address = df_FieldText(*r, 5);
    if (!df_FieldInt(*r, 1, &e.kind) || !df_FieldInt(*r, 2, &e.world) || !df_FieldInt(*r, 3, &e.zone) ||
        !df_FieldInt(*r, 4, &e.served) || !df_FieldInt(*r, 6, &e.port) || !df_FieldInt(*r, 7, &e.backlog) ||
        !df_FieldInt(*r, 8, &e.count))
        return false;
    if (out) *out = e;
    return true;
}

// Compares fields 1 to 4, which df_GetEntry returns as kind, world, zone and served. The result is
// the first match's position among all records, not among entries, so it can go straight to
// df_GetEntry.
int DefineFile::df_FindEntryIndex(int32_t a, int32_t b, int32_t c, int32_t d) const {
    for (size_t i = 0; i < store_->data.size(); ++i) {
        const DataRecord& r = *store_->data[i];
        if (r.format != 3) continue;
        int32_t v[4];
        if (!df_FieldInt(r, 1, &v[0]) || !df_FieldInt(r, 2, &v[1]) || !df_FieldInt(r, 3, &v[2]) ||
            !df_FieldInt(r, 4, &v[3]))
            continue;
        if (v[0] == a && v[1] == b && v[2] == c && v[3] == d) return int(i);
    }
    return -1;
}

bool DefineFile::df_FindRecord(Entry* out, int32_t a, int32_t b, int32_t c, int32_t d) const {
    // A match on four fields is not enough: df_GetEntry still fails when one of the later numbers
    // can't be read.
    int n = df_FindEntryIndex(a, b, c, d);
    return n >= 0 && df_GetEntry(out, n);
}

// Searches the records of format 2 by the number in field 0. Records whose key can't be read are
// passed over and the first match wins; its texts point into the stored record.
bool DefineFile::df_FindWorld(int32_t key, World* out) const {
    for (const auto& r : store_->data) {
        if (r->format != 2) continue;
        int32_t k = 0;
        if (!df_FieldInt(*r, 0, &k) || k != key) continue;
        World w;
        w.key = k;
        w.field1 = df_FieldText(*r, 1);
        w.field2 = df_FieldText(*r, 2);
        if (out) *out = w;
        return true;
    }
    return false;
}
