/*
 * Turns blocks, areas and doors into byte strings, which WriteFile then puts on disk. Numbers go
 * out as 32-bit words, lowest byte first, and names as fixed 32-byte fields. Doors take two passes
 * over the same list: all headers first, then all images in the same order, so a header can point
 * ahead to its image.
 */
#include "world/MapFileWriter.h"

#include <cstdio>
#include <cstring>

namespace MapFileWriter {

namespace {
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i) & 0xFF));
}
void PutFloat(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
void PutName(std::string& out, const std::string& name) {
    char buf[32] = {};
    // Short names are padded with zeros; a name of 32 bytes or more is cut and has no terminating
    // zero.
    std::memcpy(buf, name.data(), name.size() < 32 ? name.size() : 32);
    out.append(buf, 32);
}
} // namespace

void BlockBitmap::SetCell(uint32_t cx, uint32_t cy, bool blocked) {
    if (cx >= CellsPerRow() || cy >= y_) return;
    uint8_t& b = bytes_[size_t(cy) * x_ + cx / 8];
    uint8_t bit = uint8_t(1u << (cx % 8));
    b = blocked ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

bool BlockBitmap::Cell(uint32_t cx, uint32_t cy) const {
    // Outside the bitmap everything counts as blocked, while SetCell ignores such cells.
    if (cx >= CellsPerRow() || cy >= y_) return true;
    return (bytes_[size_t(cy) * x_ + cx / 8] >> (cx % 8) & 1) != 0;
}

void BlockBitmap::BlockRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, bool blocked) {
    // Cell c covers units [6.25 c, 6.25 (c + 1)); its centre is 6.25 c + 3.125.
    for (uint32_t cy = 0; cy < y_; ++cy) {
        double my = 6.25 * cy + 3.125;
        if (my < y0 || my >= y1) continue;
        for (uint32_t cx = 0; cx < CellsPerRow(); ++cx) {
            // A rectangle from 0 to 50 takes cells 0 to 7: the centre of cell 7 is 46.875, that of
            // cell 8 already 53.125.
            double mx = 6.25 * cx + 3.125;
            if (mx >= x0 && mx < x1) SetCell(cx, cy, blocked);
        }
    }
}

void BlockBitmap::BlockAll(bool blocked) {
    std::memset(bytes_.data(), blocked ? 0xFF : 0, bytes_.size());
}

std::string BlockBitmap::File() const {
    std::string out;
    Put32(out, x_);
    Put32(out, y_);
    out.append(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    return out;
}

std::string AreaFile(const std::vector<Area>& areas) {
    std::string out;
    Put32(out, uint32_t(areas.size()));
    for (const Area& a : areas) {
        PutName(out, a.name);
        Put32(out, a.kind);
        // The record length follows from the kind: 48 bytes for kind 0, 56 for the others.
        int n = a.kind == 0 ? 3 : 5;
        for (int i = 0; i < n; ++i) PutFloat(out, a.values[i]);
    }
    return out;
}

Door SolidDoor(const std::string& name, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    Door d;
    d.name = name;
    d.x0 = x0;
    d.y0 = y0;
    d.x1 = x1;
    d.y1 = y1;
    // One bit per cell: columns 8 to 23 and rows 0 to 3 give 2 x 4 = 8 bytes per image.
    size_t n = size_t((x1 - x0 + 1) / 8) * (y1 - y0 + 1);
    d.closed.assign(n, 0xFF);
    d.open.assign(n, 0x00);
    return d;
}

std::string DoorFile(const std::vector<Door>& doors) {
    std::string out;
    Put32(out, uint32_t(doors.size()));
    uint32_t offset = 0;
    for (const Door& d : doors) {
        PutName(out, d.name);
        Put32(out, d.x0);
        Put32(out, d.y0);
        Put32(out, d.x1);
        Put32(out, d.y1);
        Put32(out, uint32_t(d.closed.size()));
        Put32(out, offset);
        // Offsets count from the first image byte, not from the start of the file. Doubling the
        // closed size requires an open image of the same length, or the offsets of later doors go
        // wrong.
        offset += uint32_t(2 * d.closed.size());
    }
    for (const Door& d : doors) {
        out.append(reinterpret_cast<const char*>(d.closed.data()), d.closed.size());
        out.append(reinterpret_cast<const char*>(d.open.data()), d.open.size());
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its own result
    // counts because buffered bytes may fail only then.
    return fclose(f) == 0 && ok;
}

} // namespace MapFileWriter
