/*
 * Loads a table file into one buffer and gives access to its records by number. dr_Load and
 * dr_LoadBytes differ only in where the bytes come from; both end in Finish, which unscrambles,
 * indexes, digests and registers them. Records are pointers into the buffer, so they hold only
 * until the next load or dr_Free.
 */
#include "foundation/DataReader.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ClientDataFileList.h"

namespace orv {

// The key depends on the length and position, not on the data, so the same call scrambles and
// restores. For n = 2, byte 1 is XORed with 0x02 and byte 0 with 0x8B.
void ScrambleRegion(uint8_t* region, size_t n) {
    // The key for each lower position mixes the position just done into the
    // previous key; the data tool uses the same walk.
    static constexpr uint8_t kAddend[4] = {0x3B, 0x11, 0x6D, 0x25};
    uint8_t key = uint8_t(n);
    for (size_t p = n; p-- > 0;) {
        region[p] ^= key;
        key = uint8_t(key ^ (uint8_t(p * 0x1D + kAddend[p & 3]) ^ 0xA7));
    }
}

} // namespace orv

namespace {

// A static inside the function is built on first use, so initialisers in other source files can
// call this early.
std::string& DataRootText() {
    static std::string root = "../9Data/Orvel/";
    return root;
}

inline uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

const char* DataRoot() { return DataRootText().c_str(); }
void SetDataRoot(const char* text) { DataRootText() = text ? text : ""; }

CDataReader::~CDataReader() = default;

uint32_t CDataReader::Header(size_t offset) const { return ReadLe32(buffer_.get() + offset); }

bool CDataReader::Index() {
    const uint64_t length = fileLength_;
    if (length < orv::kHeaderSize) return false;
    // Computed in 64 bits so that a huge column count cannot wrap round and pass the check below.
    uint64_t first = orv::kHeaderSize + uint64_t(Header(orv::kColumnCountOffset)) * orv::kColumnSize;
    if (first > length) return false;
    uint32_t count = Header(orv::kRecordCountOffset);
    // Every record takes at least its length prefix: a larger count cannot be in the file.
    if (uint64_t(count) * orv::kRecordPrefix > length - first) return false;
    if (indexCapacity_ < count) {
        index_.reset(new (std::nothrow) const uint8_t*[count]);
        indexCapacity_ = index_ ? count : 0;
        if (!index_) return false;
    }
    const uint8_t* base = buffer_.get();
    uint64_t at = first;
    uint32_t shortest = count ? 0xFFFFFFFFu : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + orv::kRecordPrefix > length) return false;
        uint32_t recordLength = uint32_t(base[at]) | uint32_t(base[at + 1]) << 8;
        // The stored length includes its own prefix. A smaller value is refused, as is a record
        // running past the end of the file.
        if (recordLength < orv::kRecordPrefix || at + recordLength > length) return false;
        index_[i] = base + at + orv::kRecordPrefix;
        if (recordLength < shortest) shortest = recordLength;
        at += recordLength;
    }
    firstRecord_ = base + first;
    recordCount_ = count;
    shortestRecord_ = shortest;
    return true;
}

bool CDataReader::Reserve(uint32_t length) {
    if (bufferCapacity_ >= length && buffer_) return true;
    // An empty input still gets one byte, so a null buffer always means that allocation failed.
    buffer_.reset(new (std::nothrow) uint8_t[length ? length : 1]);
    bufferCapacity_ = buffer_ ? length : 0;
    return buffer_ != nullptr;
}

// The bytes are in the buffer: header, descrambling, index, digest, registry.
bool CDataReader::Finish(const char* path) {
    const uint32_t length = fileLength_;
    // Taken before the checks that can refuse the file, so lastCode_ also tells what a refused
    // file carried.
    if (length >= 4) lastCode_ = Header(orv::kCodeOffset);
    if (length < orv::kHeaderSize) return false;
    // The region runs to the end of the file, so this must come before Index follows the record
    // lengths. The digest is therefore that of the unscrambled bytes.
    if (Header(orv::kScrambleFlagOffset) != 0)
        orv::ScrambleRegion(buffer_.get() + orv::kScrambleStart, length - orv::kScrambleStart);
    if (!Index()) return false;
    CMD5Checksum md5;
    char text[kDigestTextLength + 1];
    md5.md5_Digest(buffer_.get(), length, text);
    memcpy(digest_, text, kDigestTextLength);
    loaded_ = true;
    if (!g_ClientDataFileList.cdfl_Store(path ? path : "", digest_)) {
        loaded_ = false;
        return false;
    }
    return true;
}

bool CDataReader::dr_Load(const char* path) {
    FUNCTION_TRACE("CDataReader::dr_Load");
    // Failing to open or measure the file leaves an earlier table loaded; once loaded_ is cleared
    // below, a failure leaves none.
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        lastCode_ = 0;
        return false;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size < 0 || uint64_t(size) > 0xFFFFFFFFu || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        lastCode_ = 0;
        return false;
    }
    loaded_ = false;
    lastCode_ = 0;
    const uint32_t length = uint32_t(size);
    if (!Reserve(length)) {
        fclose(f);
        return false;
    }
    size_t got = length ? fread(buffer_.get(), 1, length, f) : 0;
    fclose(f);
    if (got != length) {
        // A short read has already overwritten part of the buffer, so it is dropped whole.
        buffer_.reset();
        bufferCapacity_ = 0;
        fileLength_ = 0;
        return false;
    }
    fileLength_ = length;
    return Finish(path);
}

bool CDataReader::dr_LoadBytes(const char* path, const void* bytes, size_t length) {
    loaded_ = false;
    lastCode_ = 0;
    if (length > 0xFFFFFFFFu || !Reserve(uint32_t(length))) return false;
    if (length) memcpy(buffer_.get(), bytes, length);
    fileLength_ = uint32_t(length);
    return Finish(path);
}

bool CDataReader::dr_LoadAndCheck(const char* path, uint32_t code, uint32_t rowSize) {
    if (!dr_Load(path)) return false;
    // The header must state exactly this length, while the records themselves may be longer but
    // not shorter, so rowSize bytes can be read from each. An empty table passes the record check.
    // A mismatch answers false but leaves the table loaded.
    const uint64_t record = uint64_t(rowSize) + orv::kRecordPrefix;
    return Header(orv::kCodeOffset) == code && Header(orv::kRecordLengthOffset) == record &&
           (recordCount_ == 0 || shortestRecord_ >= record);
}

const uint8_t* CDataReader::dr_GetRecord(uint32_t index) const {
    if (!loaded_ || index >= recordCount_) return nullptr;
    return index_[index];
}

// The index keeps its array and old pointers; the cleared loaded_ stops dr_GetRecord from handing
// them out.
void CDataReader::dr_Free() {
    buffer_.reset();
    bufferCapacity_ = 0;
    fileLength_ = 0;
    firstRecord_ = nullptr;
    loaded_ = false;
}

void BinaryDataBoxReportReadFail(const char* path, uint32_t expected, uint32_t found) {
    g_Assert.ac_AssertFail("BinaryDataBox<T>::bdb_ReadData : readfail", path ? path : "");
    // Codes appear in hex and then decimal: 16 is written as 10:16.
    char line[128];
    snprintf(line, sizeof line, "Code:%X:%d\tORV:%X:%d", expected, int(expected), found, int(found));
    g_Assert.ac_AssertFail(line, 0);
}

void BinaryDataBoxStop() { g_Assert.ac_AssertExit("BinaryDataBox<T>::bdb_ReadData"); }
