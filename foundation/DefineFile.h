#pragma once
// DefineFile: the reader of the server information file's definition language.
// Two layers: a word reader over a text held whole in memory (also used by the
// quest-script parser), and the language of formats and data lines on top.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DefineFile {
public:
    // Field kinds; the kind number is the position in the kind table.
    enum FieldKind : int32_t {
        kId = 0, kIdB, kInteger, kIntegerB, kHex, kHexB, kFloat, kFloatB, kString, kStringB,
        kFileName, kFileNameB, kShortKey, kShortKeyB, kArrayStart, kArrayStartB, kArrayEnd, kArrayEndB,
        kEndDefine, kKindCount
    };
    static constexpr int kNameSize = 64;
    static constexpr int kStringSize = 512;
    static constexpr int kFileNameSize = 260;
    static constexpr int kMarkerSize = 64;
    static constexpr int kMaxIncludeDepth = 8;
    // More fields than this in one format is refused as a format error.
    static constexpr int kMaxFields = 4096;

    struct Format {
        char name[kNameSize] = {};
        int32_t fieldCount = 0;
        std::vector<int32_t> kinds;
    };
    struct DataRecord {
        uint32_t format = 0;
        uint32_t size = 0;
        std::vector<uint8_t> data;
    };

    // Format 0 of the server information file: this server's own entry.
    struct FirstRecord {
        const char* field0 = nullptr;
        const char* field1 = nullptr;
        int32_t field2 = 0, field3 = 0, field4 = 0;
    };
    // Format 3: a server entry.
    struct Entry {
        const char* name = nullptr;
        int32_t kind = 0, world = 0, zone = 0, served = 0;
        const char* address = nullptr;
        int32_t port = 0, backlog = 0, count = 0;
    };
    // Format 2: a world.
    struct World {
        int32_t key = 0;
        const char* field1 = nullptr;
        const char* field2 = nullptr;
    };

    DefineFile();
    ~DefineFile();
    DefineFile(const DefineFile&) = delete;
    DefineFile& operator=(const DefineFile&) = delete;

    // ---- definition layer ----
    bool df_ReadFile(const char* path);
    // Processes a text as a top-level file would be (includes resolve against
    // the current folder). Same report and answer as df_ReadFile.
    bool df_ReadText(const char* text);
    int df_RecordCount() const { return int(store_->data.size()); }
    int df_FormatCount() const { return int(store_->formats.size()); }
    bool df_FirstRecord(FirstRecord* out) const;
    bool df_GetEntry(Entry* out, int n) const;
    int df_FindEntryIndex(int32_t a, int32_t b, int32_t c, int32_t d) const;
    bool df_FindRecord(Entry* out, int32_t a, int32_t b, int32_t c, int32_t d) const;
    bool df_FindWorld(int32_t key, World* out) const;
    void df_Release();

    // "#WRITE", "#WRITEFORMAT" and "#WRITEDATA" are refused while this is off
    // (the server turns it off for its information file).
    void df_AllowWrite(bool on) { allowWrite_ = on; }

    const Format* df_GetFormat(int n) const;
    const DataRecord* df_GetRecord(int n) const;
    const std::vector<std::string>& df_Report() const { return store_->report; }
    int df_FormatErrors() const { return formatErrors_; }
    int df_DataErrors() const { return dataErrors_; }
    // Address of field k of a record (null when out of the record), and the
    // checked reads of a number or a text field.
    const uint8_t* df_FieldAddress(const DataRecord& r, int k, int* kind = nullptr) const;
    bool df_FieldInt(const DataRecord& r, int k, int32_t* out) const;
    const char* df_FieldText(const DataRecord& r, int k) const;
    static int df_KindSize(int kind);

    // ---- word reader ----
    bool df_OpenFile(const char* path);
    bool df_LoadText(const char* text);
    void df_SetSeparators(const char* separators);
    // The next word, or null after the end of the text.
    char* df_NextWord();
    // The next word and its index among the first count words of the table
    // (without regard to case); index -1 when absent or the word is empty.
    char* df_FindWord(const char* const* table, int count, int* index);
    // The text between the next two double quotes, or null when none follows.
    char* df_QuotedText();
    void df_SkipLine();
    void df_Mark();
    // Reloads the text as it was read and makes the word at the mark (or at
    // the given position) current; answers it.
    char* df_Restart(long position = -1);
    // Position of the current word in the text (for df_Restart).
    long df_CurrentPosition() const { return current_ ? long(current_ - buf_) : -1; }
    void df_CloseFile();
    void df_Close();

private:
    struct Store {
        std::vector<std::unique_ptr<Format>> formats;
        std::vector<std::unique_ptr<DataRecord>> data;
        std::vector<std::string> report;
    };

    bool ReloadBuffer();
    void ResetSettings();
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Process();
    char* NextToken();
    char* NextSkippingRemarks();
    bool HandleRemark(char* token, bool* wasRemark);
    void DefineFormat();
    void ReadDataLine(int formatNumber);
    void Include();
    void ReadDump(const char* name);
    void WriteDump(const char* name, bool formats, bool data, const char* what);
    bool ResolvePath(const char* name, std::string* out) const;
    int FindFormat(const char* name) const;
    int KindOf(const char* word) const;
    const DataRecord* RecordOfFormat(int n, uint32_t format) const;
    bool FinishTop(bool opened, const char* path, int openError);

    // word reader
    FILE* file_ = nullptr;
    bool fileOpen_ = false;
    char* buf_ = nullptr;
    size_t len_ = 0;
    std::string givenText_;
    char separators_[256] = {};
    char* current_ = nullptr;
    size_t pos_ = 0;
    size_t mark_ = 0;
    bool fresh_ = true;
    char ended_ = 0; // the separator that ended the current word

    // definition layer
    std::string path_;
    bool stop_ = false;
    bool inBlockRemark_ = false;
    int formatErrors_ = 0;
    int dataErrors_ = 0;
    char languageSeparators_[kMarkerSize] = {};
    char lineRemark_[kMarkerSize] = {};
    char blockStart_[kMarkerSize] = {};
    char blockEnd_[kMarkerSize] = {};
    bool allowWrite_ = true;
    int depth_ = 0;
    Store ownStore_;
    Store* store_ = &ownStore_;
    DefineFile* parent_ = nullptr;
};
