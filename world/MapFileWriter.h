#pragma once
// Builds the bytes of a map's block, area and door files in the format the
// loaders read. The sample-world generator and the tests write maps with it.
#include <cstdint>
#include <string>
#include <vector>

namespace MapFileWriter {

// A block bitmap of X bytes per row and Y rows (X x 8 cells by Y cells).
class BlockBitmap {
public:
    BlockBitmap(uint32_t x, uint32_t y) : x_(x), y_(y), bytes_(size_t(x) * y) {}
    // Map sizes in units: 50 X wide, 6.25 Y high.
    static BlockBitmap ForSize(uint32_t widthUnits, uint32_t heightUnits) {
        return BlockBitmap((widthUnits + 49) / 50, (heightUnits * 100 + 624) / 625);
    }

    void SetCell(uint32_t cx, uint32_t cy, bool blocked = true);
    bool Cell(uint32_t cx, uint32_t cy) const;
    // Every cell whose centre lies in the unit rectangle [x0, x1) x [y0, y1).
    void BlockRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, bool blocked = true);
    void BlockAll(bool blocked = true);

    uint32_t X() const { return x_; }
    uint32_t Y() const { return y_; }
    uint32_t CellsPerRow() const { return x_ * 8; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    // The file: X, Y, then the rows.
    std::string File() const;

private:
    uint32_t x_, y_;
    std::vector<uint8_t> bytes_;
};

struct Area {
    std::string name;  // at most 32 bytes
    uint32_t kind = 0; // 0 circle, 1 rectangle
    float values[5] = {};
};
std::string AreaFile(const std::vector<Area>& areas);

struct Door {
    std::string name;               // at most 32 bytes
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells, inclusive; x1 - x0 + 1 a multiple of 8
    std::vector<uint8_t> closed;    // (x1 - x0 + 1) / 8 x (y1 - y0 + 1) bytes each
    std::vector<uint8_t> open;
};
// A door whose closed image blocks every cell of its rectangle and whose open
// image blocks none.
Door SolidDoor(const std::string& name, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
std::string DoorFile(const std::vector<Door>& doors);

bool WriteFile(const std::string& path, const std::string& bytes);

} // namespace MapFileWriter
