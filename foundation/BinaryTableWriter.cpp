/*
 * Collects rows, each with its length in front, in one buffer and builds the file image from them
 * on request: header, column descriptors, then rows. btw_Write gets the image from btw_Bytes,
 * which leaves the writer unchanged, so more rows can be added and the table written again.
 * PutLe32 stores numbers low byte first whatever the machine's own order.
 */
#include "foundation/BinaryTableWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/DataReader.h"

namespace {

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

void BinaryTableWriter::btw_AddColumn(const char* name, uint32_t type, uint32_t size) {
    Column c{};
    // Cuts the name to 31 characters and a terminator.
    snprintf(c.name, sizeof c.name, "%s", name ? name : "");
    c.type = type;
    c.size = size;
    columns_.push_back(c);
}

void BinaryTableWriter::btw_AddRow(const void* bytes, size_t n) {
    // The stored length includes its own two bytes: a row of 36 bytes gets 38. It must fit in 16
    // bits.
    const size_t length = n + orv::kRecordPrefix;
    records_.push_back(uint8_t(length));
    records_.push_back(uint8_t(length >> 8));
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    records_.insert(records_.end(), p, p + n);
    ++rowCount_;
}

std::vector<uint8_t> BinaryTableWriter::btw_Bytes() const {
    std::vector<Column> columns = columns_;
    if (columns.empty()) {
        Column whole{};
        snprintf(whole.name, sizeof whole.name, "Row");
        whole.size = rowBytes_;
        columns.push_back(whole);
    }
    const size_t first = orv::kHeaderSize + columns.size() * orv::kColumnSize;
    std::vector<uint8_t> out(first, 0);
    PutLe32(out, orv::kCodeOffset, code_);
    PutLe32(out, orv::kScrambleFlagOffset, scrambled_ ? 1 : 0);
    PutLe32(out, orv::kRecordCountOffset, rowCount_);
    PutLe32(out, orv::kRecordLengthOffset, rowBytes_ + uint32_t(orv::kRecordPrefix));
    PutLe32(out, orv::kColumnCountOffset, uint32_t(columns.size()));
    uint32_t offset = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        size_t at = orv::kHeaderSize + i * orv::kColumnSize;
        memcpy(&out[at], columns[i].name, sizeof columns[i].name);
        PutLe32(out, at + 32, columns[i].type);
        PutLe32(out, at + 36, columns[i].size);
        // Offsets are the running sum of sizes: columns of 4, 2 and 8 bytes start at 0, 4 and 6.
        PutLe32(out, at + 40, offset);
        offset += columns[i].size;
    }
    out.insert(out.end(), records_.begin(), records_.end());
    // Comes last because it works on the finished image; anything put in afterwards would stay
    // plain.
    if (scrambled_) orv::ScrambleRegion(out.data() + orv::kScrambleStart, out.size() - orv::kScrambleStart);
    return out;
}

bool BinaryTableWriter::btw_Write(const std::string& path) const {
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::vector<uint8_t> bytes = btw_Bytes();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs first, so the file is closed even after a short write, and a failed final flush
    // counts as failure.
    return fclose(f) == 0 && ok;
}
