#pragma once
// A test's item table (the sample world's) loaded into the global item data
// box, and database item-list records made from items of its kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBox.h"

namespace itembox_test {

// Sample items: a 16-bit stack, a 32-bit stack and a weapon.
constexpr uint16_t kWordLot = 41, kDwrdLot = 42, kWeapon = 45, kActionItem = 68;
constexpr uint16_t kNoRowItem = 103;  // a gap of the item table

// One record of a database item list: length byte, location word, total form.
inline std::vector<uint8_t> ListRecord(uint8_t box, uint16_t slot, uint16_t id, uint64_t regNo,
                                       std::vector<uint8_t> attr) {
    std::vector<uint8_t> r;
    const uint16_t location = ItemCellLocation::icl_Make(box, slot);
    r.push_back(0);
    r.push_back(uint8_t(location));
    r.push_back(uint8_t(location >> 8));
    for (int i = 0; i < 8; ++i) r.push_back(uint8_t(regNo >> (8 * i)));
    r.push_back(uint8_t(id));
    r.push_back(uint8_t(id >> 8));
    r.insert(r.end(), attr.begin(), attr.end());
    r[0] = uint8_t(r.size() - 1);
    return r;
}
// The attribute forms of the sample kinds.
inline std::vector<uint8_t> WordLot(uint16_t lot) { return {uint8_t(lot), uint8_t(lot >> 8)}; }
inline std::vector<uint8_t> DwrdLot(uint32_t lot) {
    return {uint8_t(lot), uint8_t(lot >> 8), uint8_t(lot >> 16), uint8_t(lot >> 24)};
}
// A weapon of upgrade level u, no random options (count byte 1).
inline std::vector<uint8_t> Weapon(uint8_t u) {
    std::vector<uint8_t> a(65, 0);
    a[0] = u;
    a[64] = 1;
    return a;
}

struct List {
    int count = 0;
    std::vector<uint8_t> bytes;
    List& Add(const std::vector<uint8_t>& r) {
        bytes.insert(bytes.end(), r.begin(), r.end());
        ++count;
        return *this;
    }
    int n() const { return int(bytes.size()); }
};

class ItemTableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
    }
    databox_test::TestWorld w;
};

} // namespace itembox_test
