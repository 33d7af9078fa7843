// What worn items add to the parameter container: base columns to source 1,
// rates to source 4, random options, the costume slots that count only with
// their main item, sums clamped, bad options and upgrade levels logged.
#include <gtest/gtest.h>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipParameters.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBoxPlayer.h"
#include "player/Parameter.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace {

using namespace record_test;
using namespace worldgen::equipsample;
using namespace Parameter;

// Writes a small item world to disk, loads it into the global item table, stores items straight
// into alice's equipment cells and runs sp_EquipParameters on a container the fixture owns. The
// calculation adds onto whatever the clusters already hold, so a test that recalculates after
// items have counted must reset the additive cluster itself. The expected sums build on the sample
// rows: the sword gives WC 12 to 18 and the shield AC 9.
class EquipParams : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        worldgen::AddItemRules(world.world);
        worldgen::AddEquipItems(world.world);
        // The great sword: WC 100 and a WC rate of 1100.
        ItemInfo& great = world.world.itemInfo[worldgen::item_rules::ItemRowOf(world.world, kGreatSword)];
        // Both columns have to be set before Write, because the item table is loaded from the
        // written files and not from this row in memory.
        worldgen::SetU16(great, ItemInfoField::kWCmin, 100);
        worldgen::SetU16(great, ItemInfoField::kWCRate, 1100);
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        PlayerState& s = alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        s.baseStored = true;
        // Neutral start values: sums begin at 0 and rates at 1000, which stands for times one.
        c.cluster[EquipAdd] = Cluster::Additive();
        c.cluster[EquipMul] = Cluster::Multiplicative();
        c.cluster[EquipRateMul] = Cluster::Multiplicative();
    }
    void TearDown() override {
        PlayerItems::OfPlayer(*alice).inventory.equipment.ib_clear();
        RecordFixture::TearDown();
    }
    // Returns the record inside the cell, not the local copy, so an upgrade or option written
    // through the reference counts at the next Recalc.
    ItemRecord& Wear(int slot, uint16_t id) {
        ItemRecord r;
        r.ir_RegNo = 0x2000 + uint64_t(slot);
        r.ir_ItemID = id;
        // A kind without an option block returns null here and its attributes stay as they are.
        if (uint8_t* block = ItemAttributeClassContainer::Get()[id].iac_GetRandomOption(r)) block[0] = 1;
        ItemInventoryCell* cell = PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(slot);
        cell->iic_Store(r);
        return cell->iic_Item;
    }
    void Recalc() { EquipParameters::sp_EquipParameters(*alice, c); }
    databox_test::TestWorld world;
    Container c;
};

TEST_F(EquipParams, WornItemsAddTheirColumnsAndRates) {
    Wear(10, kSword);
    Wear(12, kShield);
    Recalc();
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], 12);
    EXPECT_EQ(c.cluster[EquipAdd][WCmax], 18);
    EXPECT_EQ(c.cluster[EquipAdd][AC], 9);
    EXPECT_EQ(c.cluster[EquipRateMul][WCmin], 1000);
    EXPECT_EQ(c.cluster[EquipRateMul][AC], 1000);

    // Without this reset the sword's 12 and the shield's 9 would stay in the sums, and WCmin would
    // read 112 instead of 100. The rates are still at 1000 and need no reset.
    c.cluster[EquipAdd] = Cluster::Additive();
    Wear(10, kGreatSword);
    PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(12)->iic_Clear();
    Recalc();
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], 100);
    EXPECT_EQ(c.cluster[EquipAdd][AC], 0);
    // The one WC rate column feeds both ends of the range.
    EXPECT_EQ(c.cluster[EquipRateMul][WCmin], 1100);
    EXPECT_EQ(c.cluster[EquipRateMul][WCmax], 1100);
    // A rate column the row never wrote leaves its rate unchanged.
    EXPECT_EQ(c.cluster[EquipRateMul][MR], 1000);
}

TEST_F(EquipParams, ACostumeSlotCountsOnlyBesideItsMainItem) {
    Wear(11, kSword);  // slot 11 without an item in slot 10
    Recalc();
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], 0);
    Wear(10, kSword);
    Recalc();
    // Slots 10 and 11 each add the sword's 12. The first Recalc added nothing, so no reset was
    // needed in between.
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], 24);
}

TEST_F(EquipParams, RandomOptionsAddAndABadTypeIsLogged) {
    ItemRecord& sword = Wear(10, kSword);
    // The block points into the worn record, so the options added below reach the equipped sword
    // without storing it again.
    uint8_t* block = ItemAttributeClassContainer::Get()[kSword].iac_GetRandomOption(sword);
    ASSERT_NE(block, nullptr);
    ItemKinds::OptionBlock::Add(block, 0, 0, 3);    // STR
    ItemKinds::OptionBlock::Add(block, 0, 7, 5);    // WC
    ItemKinds::OptionBlock::Add(block, 0, 20, 9);   // no such option
    Recalc();
    EXPECT_EQ(c.cluster[EquipAdd][STR], 3);
    // Type 7 raises both ends of the range: 12 + 5 and 18 + 5. The unknown type is logged once,
    // and the valid options beside it still count.
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], 17);
    EXPECT_EQ(c.cluster[EquipAdd][WCmax], 23);
    EXPECT_EQ(Count(AllLogs(), "FillRandomOption : Type err"), 1u);
}

TEST_F(EquipParams, SumsAreClampedAndAnInvalidUpgradeIsLoggedAndAddsNothing) {
    // Five below the limit, so the sword's 12 would pass INT32_MAX by 7; the sum has to stop at
    // the limit and not wrap.
    c.cluster[EquipAdd][WCmin] = INT32_MAX - 5;
    ItemRecord& sword = Wear(10, kSword);
    sword.ir_Attr[0] = 13;  // past the highest upgrade
    Recalc();
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], INT32_MAX);
    EXPECT_EQ(Count(AllLogs(), "so_RecalcEquipParam : Invalid upgrade"), 1u);
}

TEST_F(EquipParams, APlayerNotInPlayAddsNothing) {
    Wear(10, kSword);
    // The sword is already in its cell; clearing this flag alone keeps its 12 out of the sum.
    PlayerState::Of(*alice)->baseStored = false;
    Recalc();
    EXPECT_EQ(c.cluster[EquipAdd][WCmin], 0);
}

} // namespace
