// A costume put on by a script: the new item is asked of the database into
// the equipment slot and worn only when the database confirms.
#include <gtest/gtest.h>

#include "item/ItemCreate.h"
#include "item/ItemReloc.h"
#include "BoothFixture.h"

namespace {

using namespace booth_test;

class ScriptCostume : public BoothFixture {};

TEST_F(ScriptCostume, ThePutOnIsAskedOfTheDatabaseAndWornOnlyWhenConfirmed) {
    constexpr uint16_t kCostume = 67;  // a costume weapon
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Player& p = *Trader(1000, 1000);
    InventoryLocking::InventoryCellLockList& locks = *ItemDB::LockListOf(p);
    const ItemInventoryCell& slot = PlayerItems::OfPlayer(p).inventory.equipment.ib_Cell(11);
    // Outside the equipment, or a locked slot: nothing is asked.
    EXPECT_FALSE(ItemReloc::so_ply_Script_CostumeCreate(p, -1, kCostume, ""));
    EXPECT_FALSE(ItemReloc::so_ply_Script_CostumeCreate(p, 30, kCostume, ""));
    const uint16_t held = locks.icl_NextIndex();
    locks.icl_OnlyLock(held, ItemBoxType::Equipment, 11);
    EXPECT_FALSE(ItemReloc::so_ply_Script_CostumeCreate(p, 11, kCostume, ""));
    ItemDB::Free(p, held);
    EXPECT_TRUE(db.Sent().empty());

    ASSERT_TRUE(ItemReloc::so_ply_Script_CostumeCreate(p, 11, kCostume, "-u3"));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(At<uint16_t>(sent[0], 0), Word(13, 1));
    EXPECT_EQ(At<uint16_t>(sent[0], 34), ItemCellLocation::icl_Make(ItemBoxType::Equipment, 11));
    EXPECT_EQ(At<uint32_t>(sent[0], 36) >> 9 & 0xF, 7u);  // made by a script's costume
    EXPECT_EQ(At<uint16_t>(sent[0], 44), kCostume);
    EXPECT_TRUE(slot.iic_Item.ir_IsEmpty());
    // The slot waits for the answer.
    EXPECT_FALSE(ItemReloc::so_ply_Script_CostumeCreate(p, 11, kCostume, ""));
    Body ok;
    ok.u16(Word(13, 2)).u16(At<uint16_t>(sent[0], 2)).u32(At<uint32_t>(sent[0], 4)).u16(At<uint16_t>(sent[0], 8));
    ItemCreate::gds_NC_ITEMDB_ADMINCREATESUC_ACK(reinterpret_cast<const NETCOMMAND*>(ok.b.data()), int(ok.b.size()));
    EXPECT_EQ(slot.iic_Item.ir_ItemID, kCostume);
    EXPECT_EQ(locks.icl_Count(), 0);
}

} // namespace
