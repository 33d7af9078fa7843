#pragma once
// The binary data tables (".orv"): a header with the table code, record count,
// record length and column descriptors, then length-prefixed records.
//   0  table code          28 scramble flag (bytes 36.. are scrambled)
//   40 record count        44 record length (row + 2)     48 column count
//   52 column descriptors, 56 bytes each, then the records (16-bit length, row)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CallTrace.h"
#include "foundation/MD5Checksum.h"

namespace orv {
constexpr size_t kCodeOffset = 0;
constexpr size_t kScrambleFlagOffset = 28;
constexpr size_t kScrambleStart = 36;
constexpr size_t kRecordCountOffset = 40;
constexpr size_t kRecordLengthOffset = 44;
constexpr size_t kColumnCountOffset = 48;
constexpr size_t kHeaderSize = 52;
constexpr size_t kColumnSize = 56;
constexpr size_t kRecordPrefix = 2;

// Scrambles or descrambles (the same operation) a file's bytes from offset 36 on.
void ScrambleRegion(uint8_t* region, size_t n);
} // namespace orv

class CDataReader {
public:
    CDataReader() = default;
    ~CDataReader();
    CDataReader(const CDataReader&) = delete;
    CDataReader& operator=(const CDataReader&) = delete;

    // Reads, descrambles and indexes the file and offers its digest to the client
    // data-file registry. A file whose header, columns or records do not fit
    // inside it is refused (false) without reading past its end.
    bool dr_Load(const char* path);
    // The same over bytes already in memory; path names the table for the registry.
    bool dr_LoadBytes(const char* path, const void* bytes, size_t length);
    // dr_Load, then the header's code and record length must be the expected
    // ones, and no record may be shorter than the row.
    bool dr_LoadAndCheck(const char* path, uint32_t code, uint32_t rowSize);
    // The row bytes of record index (file order); null when nothing is loaded
    // or index >= count.
    const uint8_t* dr_GetRecord(uint32_t index) const;
    uint32_t dr_GetRecordCount() const { return loaded_ ? recordCount_ : 0; }
    // Frees the buffer; the record index stays for reuse.
    void dr_Free();

    bool dr_IsLoaded() const { return loaded_; }
    // Header values of the last file read (0 when nothing could be read).
    uint32_t dr_GetTableCode() const { return lastCode_; }
    uint32_t dr_GetRecordLength() const { return loaded_ ? Header(orv::kRecordLengthOffset) : 0; }
    // Shortest record of the file, its length prefix included (0 without records).
    uint32_t dr_GetShortestRecord() const { return loaded_ ? shortestRecord_ : 0; }
    // 32 characters, not terminated.
    const char* dr_GetDigest() const { return digest_; }
    uint32_t dr_GetFileLength() const { return fileLength_; }
    uint32_t dr_GetBufferCapacity() const { return bufferCapacity_; }

private:
    uint32_t Header(size_t offset) const;
    bool Reserve(uint32_t length);
    bool Index();
    bool Finish(const char* path);

    uint32_t fileLength_ = 0;
    uint32_t bufferCapacity_ = 0;
    uint32_t indexCapacity_ = 0;
    char digest_[kDigestTextLength] = {};
    std::unique_ptr<uint8_t[]> buffer_;
    const uint8_t* firstRecord_ = nullptr;
    std::unique_ptr<const uint8_t*[]> index_;
    uint32_t recordCount_ = 0;
    uint32_t shortestRecord_ = 0;
    uint32_t lastCode_ = 0;
    bool loaded_ = false;
};

class BinaryData : public CDataReader {
public:
    virtual ~BinaryData() = default;
};

// The data root "../9Data/Orvel/" that loaders building paths by name read.
const char* DataRoot();
void SetDataRoot(const char* text);

// The readfail and code lines of a box, and its stop (shared by every instantiation).
void BinaryDataBoxReportReadFail(const char* path, uint32_t expected, uint32_t found);
[[noreturn]] void BinaryDataBoxStop();

// A reader bound to one row structure T. T is a packed row with its table
// code as T::kTableCode; the file's record length must be sizeof(T) + 2.
template <class T>
class BinaryDataBox : public BinaryData {
public:
    static_assert(alignof(T) == 1, "rows are read in place: they must be packed");
    static constexpr uint32_t kTableCode = T::kTableCode;
    static constexpr uint32_t kRowSize = sizeof(T);

    BinaryDataBox() = default;
    virtual ~BinaryDataBox() = default;

    // Returns only when the table loaded and checked; otherwise stops the server.
    void bdb_ReadData(const char* path) {
        if (!bdb_TryReadData(path)) BinaryDataBoxStop();
    }
    // The same load and failure lines, answering false instead of stopping.
    bool bdb_TryReadData(const char* path) {
        FUNCTION_TRACE("BinaryDataBox<T>::bdb_ReadData");
        if (dr_LoadAndCheck(path, kTableCode, kRowSize)) return true;
        BinaryDataBoxReportReadFail(path, kTableCode, dr_GetTableCode());
        return false;
    }

    // Row index, or null past the last record.
    const T* bdb_GetRow(uint32_t index) const { return reinterpret_cast<const T*>(dr_GetRecord(index)); }
    // Row index, or the box's row of zeros past the last record.
    const T* bd_RecordOrDefault(uint32_t index) const {
        return index < dr_GetRecordCount() ? bdb_GetRow(index) : &defaultRow_;
    }

private:
    T defaultRow_{};
};
