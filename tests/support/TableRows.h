#pragma once
// Building rows of a binary table in a test and writing them where the
// loaders read (the data folder of the current world).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"

namespace table_test {

template <class Row>
struct Bytes {
    Row row{};
    Bytes& U32(int at, uint32_t v) { return std::memcpy(row.raw + at, &v, 4), *this; }
    Bytes& U16(int at, uint16_t v) { return std::memcpy(row.raw + at, &v, 2), *this; }
    Bytes& U8(int at, uint8_t v) { return row.raw[at] = v, *this; }
    Bytes& Text(int at, const char* s) { return std::memcpy(row.raw + at, s, std::strlen(s)), *this; }
};

template <class Row>
void Put(const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    ASSERT_TRUE(w.btw_Write(std::string(DataRoot()) + Row::kFile));
}

} // namespace table_test
