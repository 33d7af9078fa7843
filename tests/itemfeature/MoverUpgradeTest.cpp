// Mount merges: the outcome of a merge by grades, rare counter and the rare
// draw, and the refusals before anything is sent (the waiting flag among
// them, cleared when the character registers again).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/MoverUpgrade.h"
#include "mob/HorseTable.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/EnchantRows.h"
#include "world/OrvelPlayer.h"

namespace {

using zone_test::U16;
namespace mu = mover_upgrade;
namespace ws = worldgen::enchantsample;

// Below the top, the new grade is the sum of both grades plus one, cut at the top: 2 and 3 give 6
// under a top of 10, but 5 under a top of 5. With the main mount already at the top, the grade
// stays and the counter rises by one, stopping at 0xFFFF instead of wrapping to 0.
TEST(MountMerge, GradesRiseToTheTopThenTheMergesCountTowardARareMount) {
    struct Case {
        const char* what;
        uint8_t G;
        uint16_t R;
        uint8_t S;
        int32_t M;
        // A rare mount needs both this check and an id other than 0xFFFF. Either one alone leaves
        // an ordinary merge, and a rare result keeps grade and counter as they were.
        bool check;
        uint16_t rareID;
        bool rare, graded;
        uint8_t grade;
        uint16_t counter;
    };
    const Case cases[] = {
        {"two new mounts", 0, 0, 0, 10, false, 0xFFFF, false, true, 1, 0},
        {"grades 2 and 3", 2, 4, 3, 10, false, 0xFFFF, false, true, 6, 4},
        {"capped by the top", 2, 0, 3, 5, false, 0xFFFF, false, true, 5, 0},
        {"at the top, the check failed", 5, 7, 3, 5, false, 0xFFFF, false, false, 5, 8},
        {"at the top, nothing to draw", 5, 7, 3, 5, true, 0xFFFF, false, false, 5, 8},
        {"the counter at its end", 5, 0xFFFF, 0, 5, false, 0xFFFF, false, false, 5, 0xFFFF},
        {"a rare mount", 6, 2, 1, 5, true, 300, true, false, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mu::MergeOutcome o = mu::Decide(c.G, c.R, c.S, c.M, c.check, c.rareID);
        EXPECT_EQ(o.rare, c.rare);
        EXPECT_EQ(o.graded, c.graded);
        EXPECT_EQ(o.grade, c.grade);
        EXPECT_EQ(o.counter, c.counter);
        // The id has a meaning only for a rare outcome, so it is not compared for the others.
        if (c.rare) {
            EXPECT_EQ(o.rareID, c.rareID);
        }
    }
}

// Sets up a player in mode 1 with item boxes and three known mounts, and sends merge requests
// through the real handler.
class MountMergeRequests : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        InstallPlayerItemBoxes();
        item_use::Install();
        alice->so_SetMode(1);
        // The two mounts fed "LifeDust"; the horse eats carrots.
        for (horse::RideRow* r : {&pony_, &mare_, &horse_}) std::strcpy(r->foodName, "LifeDust");
        // Overwrites the food set by the loop. The horse is thus a known mount that can be refused
        // only for its food.
        std::strcpy(horse_.foodName, "Carrot");
        horse::g_RideTable.Clear();
        horse::g_RideTable.Add(ws::kDustPony, &pony_);
        horse::g_RideTable.Add(ws::kDustMare, &mare_);
        horse::g_RideTable.Add(g_ItemDataBox.idb_IndexFromName("BrownHorse"), &horse_);
    }
    void TearDown() override {
        // The ride table is global and was filled with rows that are members of this fixture, so
        // it is emptied before they go.
        horse::g_RideTable.Clear();
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    ItemBag& Box() { return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(9); }
    // The registration number is taken from the slot, so items in different cells never share one.
    // The id has to be set before the lot, because the item's attribute class decides how a lot is
    // stored.
    void Put(int slot, uint16_t id) {
        ItemRecord r;
        r.ir_RegNo = 0x5000 + uint64_t(slot);
        r.ir_ItemID = id;
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, 1);
        Box().ib_MutableCell(slot)->iic_Store(r);
    }
    // Sends 12/81 and returns the code at offset 2 of the answer. The command word is 12 << 10 |
    // 81 = 0x3051, low byte first. Returns 0 unless exactly one packet of 110 bytes came back, so
    // 0 stands for no answer.
    uint16_t Merge(uint8_t main, uint8_t second) {
        const char req[4] = {char(81), char(12 << 2), char(main), char(second)};
        mu::sp_NC_ITEM_MOVER_UPGRADE_REQ(*alice, req, 4);
        std::vector<std::string> frames = record_test::Packets(*alice);
        // Emptied after reading, so the next call counts only its own answer.
        alice->sp_OutputBatch().pcb_Clear();
        if (frames.size() != 1 || frames[0].size() != 110) return 0;
        return U16(frames[0], 2);
    }

    databox_test::TestWorld world;
    horse::RideRow pony_, mare_, horse_;
};

TEST_F(MountMergeRequests, RefusalsComeInTheirOrderAndSendNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(43, ws::kDustPony);
    Put(44, ws::kDustMare);
    Put(45, g_ItemDataBox.idb_IndexFromName("HPPotion"));
    // Both slots hold the same valid mount, so only the equality of the slots can refuse this.
    EXPECT_EQ(Merge(43, 43), mu::kMergeSameSlot);
    EXPECT_EQ(Merge(43, 200), mu::kMergeRefused);
    EXPECT_EQ(Merge(46, 44), mu::kMergeBadItems);  // an empty main cell
    EXPECT_EQ(Merge(45, 44), mu::kMergeBadItems);  // not a mount
    Put(47, g_ItemDataBox.idb_IndexFromName("BrownHorse"));
    EXPECT_EQ(Merge(43, 47), mu::kMergeBadItems);  // not fed "LifeDust"
    // The pair 43 and 44 is a valid one from here on. Mode, waiting flag and full box are each the
    // only thing in the way.
    alice->so_SetMode(6);
    EXPECT_EQ(Merge(43, 44), mu::kMergeRefused);
    alice->so_SetMode(1);
    // A merge waiting for the database refuses the next; a new registration clears it.
    itemfeature::ObjectOps::Of(*alice).sp_SetMoverUpgradeWaiting(*alice, 1);
    EXPECT_TRUE(mu::sp_IsMoverUpgradeWaiting(*alice));
    EXPECT_EQ(Merge(43, 44), mu::kMergeRefused);
    itemfeature::ObjectOps::Of(*alice).sp_ItemActionRegister(*alice);
    EXPECT_FALSE(mu::sp_IsMoverUpgradeWaiting(*alice));
    // Every usable cell taken: refused, rare mount or not.
    const int usable = Box().ib_UsableSize(&PlayerItems::OfPlayer(*alice).owner);
    for (int s = 0; s < usable; ++s)
        if (Box().ib_Cell(s).iic_Item.ir_IsEmpty()) Put(s, g_ItemDataBox.idb_IndexFromName("HPPotion"));
    EXPECT_EQ(Merge(43, 44), mu::kMergeNoFreeCell);
    // Checked once at the end, so it covers all the refusals above.
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(MountMergeRequests, AMergeSendsTheChangedMainAndLocksBothCells) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(43, ws::kDustPony);
    Put(44, ws::kDustMare);
    EXPECT_EQ(Merge(43, 44), 0);  // no answer before the database's
    // Sent() hands over what was captured since the last call, which is why the same question at
    // the end of this test finds nothing.
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    ASSERT_EQ(r.size(), 235u);
    // The command word of 13/172.
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 172));
    EXPECT_EQ(uint8_t(r[10]), 0);  // no grades to gain here: the rare counter rose
    EXPECT_EQ(U16(r, 19), ws::kDustMare);
    EXPECT_EQ(U16(r, 130), ws::kDustPony);
    // A cell word is the box number shifted by 10 bits with the slot below it: 9 << 10 | 43 =
    // 9259.
    EXPECT_EQ(U16(r, 132), uint16_t(9 << 10 | 43));
    // The main mount's attributes start at 134, and its 16-bit counter sits at attribute 17. The
    // request carries the new value 1, while the item in the cell keeps 0 until the database has
    // answered.
    EXPECT_EQ(U16(r, 134 + 17), 1);
    EXPECT_EQ(Box().ib_Cell(43).iic_Item.ir_Attr[17], 0);
    // The second mount is not consumed yet either; a failed merge must be able to leave both items
    // as they were.
    EXPECT_FALSE(Box().ib_Cell(44).iic_Item.ir_IsEmpty());
    EXPECT_TRUE(mu::sp_IsMoverUpgradeWaiting(*alice));
    EXPECT_EQ(Merge(43, 44), mu::kMergeRefused);
    EXPECT_TRUE(db.Sent().empty());
}

} // namespace
