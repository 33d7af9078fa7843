// Equipment slots and conflicts: where an item goes by its equip type, the
// worn items it pushes off or that take up its slot, and the rows the
// equip type table keeps.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipEnumChanger.h"
#include "item/EquipView.h"
#include "item/ItemEquipTable.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace {

using namespace worldgen::equipsample;
namespace eec = EquipEnumChanger;
constexpr uint16_t kNoRow = 40;

ItemRecord Item(uint16_t id, uint64_t regNo) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    return r;
}

class EquipSlots : public ::testing::Test {
protected:
    void SetUp() override {
        worldgen::AddItemRules(w.world);
        worldgen::AddEquipItems(w.world);
        // The potion's equip type has no row: it may be worn nowhere and
        // takes up every slot in the old-equipment walks.
        worldgen::SetU32(w.world.itemInfoServer[worldgen::item_rules::ItemRowOf(w.world, kNoRow)],
                         ItemInfoServerField::kEquipType, 50);
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
        const auto rows = worldgen::EquipTypeRows();
        g_ItemEquipTable.iet_Clear();
        ASSERT_EQ(g_ItemEquipTable.iet_Store(rows.data(), uint32_t(rows.size())), int(rows.size()));
    }
    void Wear(int slot, uint16_t id) { equipment.ib_MutableCell(slot)->iic_Store(Item(id, 0x100 + slot)); }
    std::set<int> Slots(const eec::SlotCell* list, int n) {
        std::set<int> out;
        for (int i = 0; i < n; ++i) out.insert(list[i].slot);
        return out;
    }

    databox_test::TestWorld w;
    ItemEquipment equipment;
};

TEST_F(EquipSlots, AnItemGoesToTheFirstFreeSlotItMayBeWornIn) {
    struct Case {
        const char* name;
        std::set<int> worn;
        uint16_t item;
        int slot;
    };
    const Case cases[] = {
        {"one hand, both hands free", {}, kSword, 12},
        {"one hand, slot 12 taken", {12}, kSword, 13},
        {"one hand, both taken", {12, 13}, kSword, 12},
        {"a ring for either hand", {15}, kRingItem, 16},
        {"a ring for the right hand only", {}, kRightRingItem, 16},
        {"no equip row: nowhere", {}, kNoRow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        equipment.ib_clear();
        for (int s : c.worn) Wear(s, kShield);
        EXPECT_EQ(eec::eec_EquipLocation(c.item, equipment), c.slot);
    }
}

TEST_F(EquipSlots, ConflictsListWhatTheNewItemTakesUpAndWhatTakesUpItsSlot) {
    // The two-handed sword also takes up slot 11: the shield there comes off.
    Wear(11, kShield);
    Wear(13, kSword);
    eec::SlotCell list[30];
    int n = 0;
    eec::eec_ConflictWithNewEquip(kGreatSword, list, &n, equipment);
    EXPECT_EQ(Slots(list, n), (std::set<int>{11}));
    EXPECT_EQ(list[0].cell, &equipment.ib_Cell(11));

    // A worn robe takes up slot 8: a hat for slot 8 pushes it off; the
    // shield and the sword do not take up 8.
    equipment.ib_clear();
    Wear(7, kRobeItem);
    Wear(11, kShield);
    Wear(12, kSword);
    n = 0;
    eec::eec_ConflictWithOldEquip(list, &n, equipment, 8);
    EXPECT_EQ(Slots(list, n), (std::set<int>{7}));
    // A worn item without an equip row conflicts with every slot.
    Wear(22, kNoRow);
    n = 0;
    eec::eec_ConflictWithOldEquip(list, &n, equipment, 8);
    EXPECT_EQ(Slots(list, n), (std::set<int>{7, 22}));

    // The robe's own pieces: 8, 9 and 19.
    int slots[30];
    int m = 0;
    eec::eec_GetEquipSlotList(slots, &m, kRobeItem);
    EXPECT_EQ(std::set<int>(slots, slots + m), (std::set<int>{8, 9, 19}));
}

TEST_F(EquipSlots, SlotsZeroAndTwoToFiveNeverAppear) {
    std::set<int> visited;
    for (int s = -1; eec::eec_Next(s);) visited.insert(s);
    EXPECT_EQ(visited.size(), 25u);
    for (int s : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(visited.count(s), 0u) << s;
        EXPECT_EQ(eec::eec_GetColumn(s), eec::kNoColumn);
        EXPECT_FALSE(eec::eec_IsEquipLocation(kSword, s));
    }
    int slot = 7;
    EXPECT_EQ(eec::eec_GetColumn(40, &slot), eec::kNoColumn);
    EXPECT_EQ(slot, 0);
    // Items without an equip row worn everywhere conflict with any slot:
    // the answers still skip the five slots.
    for (int s = 0; s < 30; ++s) Wear(s, kNoRow);
    eec::SlotCell list[30];
    int n = 0;
    eec::eec_ConflictWithOldEquip(list, &n, equipment, 12);
    const std::set<int> found = Slots(list, n);
    EXPECT_EQ(found.size(), 25u);
    for (int s : {0, 2, 3, 4, 5}) EXPECT_EQ(found.count(s), 0u) << s;
}

TEST_F(EquipSlots, ATypeBeyondTheTableIsSkippedAtLoad) {
    ItemServerEquipTypeInfo records[2]{};
    const uint32_t types[2] = {34, 3};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(records[i].raw, &types[i], 4);
        records[i].raw[eec::eec_GetColumn(9)] = 1;
    }
    ItemEquipTable table;
    EXPECT_EQ(table.iet_Store(records, 2), 1);
    EXPECT_EQ(table.iet_GetArray(34), nullptr);
    ASSERT_NE(table.iet_GetArray(3), nullptr);
    EXPECT_EQ(table.iet_GetArray(3)[eec::eec_GetColumn(9)], 1);
    EXPECT_NE(w.FailureLog().find("Equip type out of range"), std::string::npos)
        << "the skipped record is named in the failure log";
}

TEST_F(EquipSlots, TheViewTableAnswersBriefIdsAndTheListHoldsThirty) {
    EquipViewTable view;
    Wear(12, kSword);
    EXPECT_FALSE(view.vt_Any());
    EXPECT_EQ(view.vt_BriefID(12, equipment.ib_Cell(12)), kSword);
    view.vt_Set(12, 12, kGreatSword);
    view.vt_Set(11, 12, EquipViewTable::kNoItem);
    EXPECT_TRUE(view.vt_Any());
    EXPECT_EQ(view.vt_BriefID(12, equipment.ib_Cell(12)), kGreatSword);
    EXPECT_EQ(view.vt_BriefID(0, equipment.ib_Cell(0)), EquipViewTable::kNoItem);
    EXPECT_EQ(view.vt_BriefID(30, equipment.ib_Cell(12)), EquipViewTable::kNoItem);
    view.vt_RemoveSource(12);
    EXPECT_FALSE(view.vt_Any());
    PendingViewList pending;
    for (int i = 0; i < 31; ++i) pending.pvl_Append(uint16_t(i));
    EXPECT_EQ(pending.pvl_Count(), 30);
    EXPECT_EQ(pending.pvl_At(30), EquipViewTable::kNoItem);
}

} // namespace
