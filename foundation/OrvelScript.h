#pragma once
// The "#"-command text tables: a document of up to 32 named tables with typed,
// named columns and records, read once and then queried. A record's data is
// the packed image of its columns (index 20 bytes, string n, byte 1, word 2,
// dword 4, little-endian) that callers read as a layout of their own.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Names.h"

class OrvelScript;

enum ORColumnKind : int {
    kORIndex = 1,
    kORString = 2,
    kORByte = 3,
    kORWord = 4,
    kORDwrd = 5,
};

constexpr int kORNameLength = 20;

class ORColumnHeader {
public:
    virtual ~ORColumnHeader() = default;
    // Reads the column's parameters from the rest of the "columntype" line and
    // answers its size in the record; negative after a failure.
    virtual int ch_ReadParam(OrvelScript& doc) = 0;
    virtual int ch_Kind() const = 0;

    int ch_Size() const { return size_; }
    const Name5& ch_Name() const { return name_; }
    void ch_SetName(const std::string& name) { name_.fn_Set(name.c_str()); }

protected:
    int size_ = 0;
    Name5 name_;
};

class ORColumnHeaderIndex : public ORColumnHeader {
public:
    int ch_ReadParam(OrvelScript&) override { return size_ = kORNameLength; }
    int ch_Kind() const override { return kORIndex; }
};
class ORColumnHeaderString : public ORColumnHeader {
public:
    int ch_ReadParam(OrvelScript& doc) override;
    int ch_Kind() const override { return kORString; }
};
class ORColumnHeaderByte : public ORColumnHeader {
public:
    int ch_ReadParam(OrvelScript&) override { return size_ = 1; }
    int ch_Kind() const override { return kORByte; }
};
class ORColumnHeaderWord : public ORColumnHeader {
public:
    int ch_ReadParam(OrvelScript&) override { return size_ = 2; }
    int ch_Kind() const override { return kORWord; }
};
class ORColumnHeaderDwrd : public ORColumnHeader {
public:
    int ch_ReadParam(OrvelScript&) override { return size_ = 4; }
    int ch_Kind() const override { return kORDwrd; }
};

// One field of a record: its column and its bytes in the record's data.
struct ORField {
    const ORColumnHeader* header;
    uint8_t* bytes;

    // Does the stored value equal the text? Index: the text cut to a 20-byte
    // name; string: the stored text; numbers: the text read as a decimal number.
    bool f_Match(const char* text) const;
    int f_Kind() const { return header->ch_Kind(); }
};

struct ORRecord {
    std::unique_ptr<uint8_t[]> data;  // the columns' values back to back
    uint16_t fieldCount = 0;          // columns bound when the record was read
};

struct ORTable {
    static constexpr int kMaxColumns = 512;
    static constexpr int kMaxKeys = 1024;

    struct KeyEntry {
        Name5 key;
        uint32_t record;
    };

    Name5 name;
    int recordSize = 0;
    std::vector<std::unique_ptr<ORColumnHeader>> columns;
    std::vector<int> offsets;  // of each column in the record's data
    std::vector<ORRecord> records;
    bool keyed = false;
    std::vector<KeyEntry> keys;  // sorted when keyed

    // The column of that name, or -1.
    int FindColumn(const Name5& name) const;
    ORField Field(uint32_t record, int column) const;
};

class OrvelScript {
public:
    static constexpr int kMaxTables = 32;
    static constexpr int kMaxSet = 32;
    // Record numbers are 16-bit with 0xFFFF meaning none.
    static constexpr uint32_t kMaxRecords = 0xFFFE;
    static constexpr size_t kLineChunk = 4095;
    static constexpr size_t kMaxToken = 2047;

    OrvelScript();
    ~OrvelScript();
    OrvelScript(const OrvelScript&) = delete;
    OrvelScript& operator=(const OrvelScript&) = delete;

    // Forgets every table read so far; reading again appends otherwise.
    void ss_Clear() {
        Reset();
        ss_ClearError();
    }
    // Reads a document file; true when its "end" command was reached. On false
    // the error message and line tell why and where.
    bool ss_ReadFile(const char* path);
    // The same over a document already in memory; name stands for the path.
    bool ss_ReadBytes(const char* name, const void* bytes, size_t length);
    // Reads <file> from "../9Data/Orvel/World/<world>/" and, failing that, from
    // "../9Data/Orvel/World/"; the document starts afresh for the second try.
    bool ss_ReadWorldFile(const char* worldName, const char* fileName);
    // Reads "../9Data/Orvel/World/<world>/Script/<name>.txt", else
    // "../9Data/Orvel/Script/<name>.txt", and keys the table "Script" by
    // "ScrIndex". Stops the server on failure; answers true.
    bool ss_Load(const char* worldName, const char* scriptName);
    // The same with the same failure lines, answering false instead of stopping.
    bool ss_TryLoad(const char* worldName, const char* scriptName);

    bool ss_MakePrimaryKey(const char* table, const char* keyColumn);
    // The bytes of the target column in the record keyed by key; kind receives
    // the column kind. Null without a key index, key or column.
    uint8_t* ss_GetFieldByKey(const char* targetColumn, const char* table, const char* key, int* kind);
    // The "ScrString" text of key in table "Script"; empty when absent.
    std::string_view ss_GetScrString(const char* key);
    // Data of the n-th record (file order); null when n is not below the count.
    uint8_t* ss_GetRecordByOrder(const char* table, uint32_t n);
    // Data of the (k+1)-th record whose column matches text; an empty column
    // name matches every record.
    uint8_t* ss_FindRecord(const char* table, const char* column, const char* text, int k);
    uint8_t* ss_FindRecordInt(const char* table, const char* column, int number, int k);
    uint8_t* ss_GetFieldWhere(const char* targetColumn, const char* table, const char* column, const char* text,
                              int k, int* kind);
    uint8_t* ss_GetFieldWhereInt(const char* targetColumn, const char* table, const char* column, int number,
                                 int k, int* kind);
    uint32_t ss_RecordCount(const char* table);
    int ss_RecordSize(const char* table);
    int ss_TableCount() const { return tableCount_; }
    // Table n in declaration order; null past the count.
    const ORTable* ss_TableAt(int n) const { return n >= 0 && n < tableCount_ ? &tables_[size_t(n)] : nullptr; }
    // The first table of that name in declaration order; null when none.
    const ORTable* ss_FindTable(const char* table) const;

    void ss_ClearError();
    int ss_ErrorLine() const { return errorLine_; }
    const char* ss_ErrorMessage() const { return errorMessage_; }
    bool ss_HasError() const { return errorFlag_ != 0; }
    const std::string& ss_FileName() const { return fileName_; }

private:
    friend class ORColumnHeaderString;
    enum class Tok { Ok, None, Error };

    void Reset();
    bool Fail(const char* message);
    bool Parse(FILE* f);
    bool ReadLine(FILE* f);
    void NormalizeLine();

    bool IsDelimiter(uint8_t c) const;
    bool InIgnore(uint8_t c) const;
    uint8_t Exchange(uint8_t c) const;
    int Skip(bool passIgnore);
    Tok Token(bool nameToken, std::string& out);
    int Escape();
    bool Number(int32_t& out);
    int Char();
    bool OnlyTrailing();

    bool CmdSetChar(char* set, int& count, const char* full);
    bool CmdTable();
    bool CmdColumnType();
    bool CmdColumnName();
    bool CmdRecord(ORTable* table);
    ORTable* FindTable(const Name5& name);
    uint8_t* FindRecord(const char* table, const char* column, const char* text, int k, uint32_t* index);

    int errorLine_ = 0;
    const char* errorMessage_ = "Noerr";
    uint8_t errorFlag_ = 0;
    char delimiters_[kMaxSet] = {};
    int delimiterCount_ = 0;
    uint8_t exchange_[kMaxSet][2] = {};
    int exchangeCount_ = 0;
    uint8_t comment_ = ';';
    uint8_t braceOpen_ = '[';
    uint8_t braceClose_ = ']';
    char ignore_[kMaxSet] = {};
    int ignoreCount_ = 0;
    std::array<ORTable, kMaxTables> tables_;
    int tableCount_ = 0;
    ORTable* current_ = nullptr;
    std::string fileName_;

    // The line being parsed.
    uint8_t line_[kLineChunk + 1] = {};
    size_t lineLength_ = 0;
    size_t pos_ = 0;
};
