// The wings' slot form (a stored count above ten reads as ten; slots round
// trip; a new slot is {0xFFFF, 10000, 10000}) and the costume charges'
// rows: the full charge comes from the kind-28 row only, the refill amount
// from the kind-27 row.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemRecord.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/CostumeRefill.h"
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/WingItems.h"

namespace {

TEST(WingSlots, CountsAreCutAtTenAndSlotsRoundTrip) {
    ItemRecord wing;
    wing.ir_Attr[0] = 12;
    EXPECT_EQ(wing_items::SlotCount(wing), 10);
    wing.ir_Attr[0] = 3;
    EXPECT_EQ(wing_items::SlotCount(wing), 3);
    wing_items::SetSlot(wing, 2, wing_items::WingSlot{1, -5, 70000});
    wing_items::SetSlot(wing, 1, wing_items::WingSlot{});
    const wing_items::WingSlot s = wing_items::SlotAt(wing, 2), empty = wing_items::SlotAt(wing, 1);
    EXPECT_EQ(s.map, 1);
    EXPECT_EQ(s.x, -5);
    EXPECT_EQ(s.y, 70000);
    EXPECT_EQ(empty.map, 0xFFFF);
    EXPECT_EQ(empty.x, 10000);
    EXPECT_EQ(empty.y, 10000);
    // The tenth slot ends at the last byte of the form.
    wing_items::SetSlot(wing, 9, wing_items::WingSlot{7, 8, 9});
    EXPECT_EQ(wing_items::SlotAt(wing, 9).y, 9);
}

class CostumeChargeRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(UseEffect::g_UsedItemEffect.uie_Build(nullptr, 0));
        rows = {Row(1, "HPPotion", 27, 100), Row(2, "Pebble", 28, 500), Row(3, "LuckTonic", 36, 2)};
        ASSERT_TRUE(g_ChargedBuffDataBox.cideb_Build(rows.data(), uint32_t(rows.size()), nullptr, 0));
    }
    static ChargedEffect Row(uint16_t id, const char* item, uint32_t kind, uint16_t value) {
        ChargedEffect r{};
        r.id = id;
        std::strncpy(r.item, item, sizeof r.item);
        r.kind = kind;
        r.value = value;
        return r;
    }
    databox_test::TestWorld world;
    std::vector<ChargedEffect> rows;
};

TEST_F(CostumeChargeRows, TheFullChargeIsTheKind28RowsAndTheRefillTheKind27Rows) {
    const uint16_t potion = g_ItemDataBox.idb_IndexFromName("HPPotion");
    const uint16_t pebble = g_ItemDataBox.idb_IndexFromName("Pebble");
    const uint16_t tonic = g_ItemDataBox.idb_IndexFromName("LuckTonic");
    EXPECT_EQ(costume_refill::CostumWeaponItem_GetCharge(pebble), 500u);
    EXPECT_EQ(costume_refill::CostumWeaponItem_GetCharge(potion), 0u);
    EXPECT_EQ(costume_refill::CostumWeaponItem_GetCharge(tonic), 0u);
    uint32_t v = 0;
    EXPECT_TRUE(costume_refill::ChargedRowValue(potion, costume_refill::kChargeKind, &v));
    EXPECT_EQ(v, 100u);
    EXPECT_FALSE(costume_refill::ChargedRowValue(pebble, costume_refill::kChargeKind, &v));
}

} // namespace
