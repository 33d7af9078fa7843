#pragma once
// Writes binary tables in the format CDataReader reads: the data tool's side,
// used by the world generator and by tests.
#include <cstdint>
#include <string>
#include <vector>

class BinaryTableWriter {
public:
    // rowBytes: the row size without the length prefix (the header's record
    // length is rowBytes + 2).
    BinaryTableWriter(uint32_t code, uint32_t rowBytes) : code_(code), rowBytes_(rowBytes) {}

    template <class Row>
    static BinaryTableWriter For() {
        return BinaryTableWriter(Row::kTableCode, sizeof(Row));
    }

    // Column descriptors are not read by the server; a table without declared
    // columns gets one descriptor over the whole row.
    void btw_AddColumn(const char* name, uint32_t type, uint32_t size);
    void btw_AddRow(const void* bytes, size_t n);
    template <class Row>
    void btw_AddRow(const Row& row) {
        btw_AddRow(&row, sizeof row);
    }
    void btw_SetScrambled(bool on) { scrambled_ = on; }
    uint32_t btw_RowCount() const { return rowCount_; }

    std::vector<uint8_t> btw_Bytes() const;
    // Writes the file, making its folder; false when it cannot be written.
    bool btw_Write(const std::string& path) const;

private:
    struct Column {
        char name[32];
        uint32_t type;
        uint32_t size;
    };
    uint32_t code_;
    uint32_t rowBytes_;
    bool scrambled_ = false;
    uint32_t rowCount_ = 0;
    std::vector<Column> columns_;
    std::vector<uint8_t> records_;
};
