// Picks in a party: the reach, the turn of the member with the oldest last
// pick (12/27 to the requester), a busy member passed over, money shared
// with a refused share given again, the merge limit, and the kingdom-quest
// item limit.
#include <gtest/gtest.h>

#include "foundation/KQItemDataBox.h"
#include "item/ItemPickup.h"
#include "item/PlayerMoney.h"
#include "ItemPickFixture.h"

namespace {

using namespace pick_test;
using K = OrvelMultiTypeHandle;
using zone_test::U16;
using zone_test::U32;

class ItemPickGroup : public PickFixture {
protected:
    void Pick(Player* p, OrvelDropItem* item) {
        Packet r(4);
        r.Put<uint16_t>(0, MakeCommandWord(12, 9));
        r.Put<uint16_t>(2, H(item));
        ItemPickup::sp_NC_ITEM_PICK_REQ(*p, r.data(), r.n);
    }
    int PickAnswer(Player* p) {
        std::vector<std::string> a = Of(p, 12, 10);
        return a.empty() ? -1 : int(U16(a.back(), 8));
    }
    void Confirm(Player* p, uint32_t command) {
        Packet a = Answer(p, command, 8);
        if (command == 29) ItemPickup::gds_NC_ITEMDB_PICKALLSUC_ACK(a.data(), a.n);
        if (command == 32) ItemPickup::gds_NC_ITEMDB_PICKMERGESUC_ACK(a.data(), a.n);
        if (command == 57) ItemPickup::gds_NC_ITEMDB_PICKMONEYSUC_ACK(a.data(), a.n);
    }
    void RefuseMoney(Player* p) {
        Packet a = Answer(p, 58, 10);
        a.Put<uint16_t>(8, 5);
        ItemPickup::gds_NC_ITEMDB_PICKMONEYFAIL_ACK(a.data(), a.n);
    }
    void Put(Player* p, uint16_t slot, uint16_t id, uint32_t lot) { Cell(p, slot).iic_Store(Record(id, lot, 0x9000 + slot)); }
    // Who each 13/56 of the batch is for, and how much.
    static std::vector<std::pair<uint16_t, uint32_t>> Shares(const std::vector<std::string>& sent) {
        std::vector<std::pair<uint16_t, uint32_t>> out;
        for (const std::string& f : sent)
            if (U16(f, 0) == MakeCommandWord(13, 56)) out.push_back({U16(f, 2), U32(f, 20)});
        return out;
    }
};

TEST_F(ItemPickGroup, ReachIsBelowTheSquare15625) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    struct Case {
        int32_t dx, dy;
        int answer;  // -1: asked of the database
    };
    // 15,624 is no sum of two squares: the nearest points on either side.
    const Case cases[] = {{124, 0, -1}, {100, 74, -1}, {125, 0, ItemPickup::kTooFar}, {75, 100, ItemPickup::kTooFar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx * c.dx + c.dy * c.dy);
        OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::None, -1));
        item->so_Unmark(0, false, 3);
        behaviour_test::MapZone::Place(item, zone.First(), 500 + c.dx, 500 + c.dy);
        Sent(alice);
        Pick(alice, item);
        EXPECT_EQ(PickAnswer(alice), c.answer);
        EXPECT_EQ(db.Sent().size(), c.answer == -1 ? 1u : 0u);
        Locks(alice).icl_Clear();
    }
}

TEST_F(ItemPickGroup, TheOldestLastPickTakesTheItemAndABusyMemberIsPassedOver) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Nobody picked yet: the first in member order has the oldest pick.
    Party(7, {bob, alice, carol}, 1);
    OrvelDropItem* first = Drop(Record(kPotion, 1, 0x5501), Owner(K::Party, 7));
    OrvelDropItem* second = Drop(Record(kPotion, 1, 0x5502), Owner(K::Party, 7));
    Sent(alice);
    Pick(alice, first);
    std::vector<std::string> given = Of(alice, 12, 27);
    ASSERT_EQ(given.size(), 1u) << "the requester is told who takes it";
    EXPECT_EQ(U16(given[0], 2), kPotion);
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(U16(asked[0], 2), Handle(bob));
    // Bob's pick is pending: he is busy and the next goes to another.
    Pick(alice, second);
    asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(U16(asked[0], 2), Handle(bob));
    // The item waits for bob's answer: nobody else takes it meanwhile.
    Sent(carol);
    Pick(carol, first);
    EXPECT_EQ(PickAnswer(carol), ItemPickup::kGone);
    Confirm(bob, 29);
    EXPECT_EQ(Cell(bob, 0).iic_Item.ir_RegNo, 0x5501u);
    EXPECT_EQ(first->sdi_Record().ItemID(), 0xFFFF);
}

TEST_F(ItemPickGroup, MoneyIsSharedAndARefusedShareGoesAgain) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Party(7, {alice, bob, carol}, 1);
    OrvelDropItem* coins = Drop(Money(10), Owner(K::Party, 7));
    Pick(alice, coins);
    const auto shares = Shares(db.Sent());
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {{Handle(alice), 4}, {Handle(bob), 3}, {Handle(carol), 3}};
    EXPECT_EQ(shares, expected);
    // Bob's share is refused while everybody waits: it waits too.
    RefuseMoney(bob);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*bob), 0u);
    // Alice's answer frees her: she is given bob's share.
    Confirm(alice, 57);
    const auto again = Shares(db.Sent());
    const std::vector<std::pair<uint16_t, uint32_t>> toAlice = {{Handle(alice), 3}};
    EXPECT_EQ(again, toAlice);
    EXPECT_NE(coins->sdi_Record().ItemID(), 0xFFFF) << "6 are still to be confirmed";
    Confirm(carol, 57);
    Confirm(alice, 57);
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 7u);
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*carol), 3u);
    EXPECT_EQ(coins->sdi_Record().ItemID(), 0xFFFF) << "all 10 are taken";

    // Refused with nobody left to take it: the money stays on the ground.
    OrvelDropItem* more = Drop(Money(2), Owner(K::None, -1));
    Party(7, {alice, bob}, 1);
    Pick(alice, more);
    ASSERT_EQ(Shares(db.Sent()).size(), 2u);
    RefuseMoney(alice);
    RefuseMoney(bob);
    EXPECT_EQ(more->sdi_Record().ItemID(), g_ItemDataBox.idb_GetSpecialID()[0]);
    EXPECT_FALSE(ItemPickup::IsHeld(H(more)));
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 7u);
}

TEST_F(ItemPickGroup, StacksMergeWithinTheirMostAndTheKingdomQuestLimitHolds) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // A stack of 95 (most 99) and a ground lot of 10: an empty cell instead.
    Put(alice, 0, kPotion, 95);
    OrvelDropItem* potions = Drop(Record(kPotion, 10), Owner(K::None, -1));
    Pick(alice, potions);
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(U16(asked[0], 0), MakeCommandWord(13, 28));
    EXPECT_EQ(U16(asked[0], 32), ItemCellLocation::icl_Make(ItemBoxType::Inventory, 1));
    // A second pick while the first is pending: busy.
    Sent(alice);
    Pick(alice, potions);
    EXPECT_EQ(PickAnswer(alice), ItemPickup::kNotNow);
    Confirm(alice, 29);

    // The sample's kingdom-quest crystal may be held 5 times.
    ASSERT_EQ(g_KQItemDataBox.kqidb_TryLoad(world.Path("KQItem.orv").c_str(), g_ItemDataBox), nullptr);
    uint16_t crystal = 0;
    for (uint16_t id = 1; id < 400 && crystal == 0; ++id)
        if (g_ItemDataBox[id] != nullptr && g_KQItemDataBox.kqidb_Find(id) != nullptr) crystal = id;
    ASSERT_NE(crystal, 0);
    Put(alice, 5, crystal, 1);
    Put(alice, 6, crystal, 1);
    Put(alice, 7, crystal, 1);
    Put(alice, 8, crystal, 1);
    OrvelDropItem* two = Drop(Record(crystal, 2, 0x5601), Owner(K::None, -1));
    Sent(alice);
    Pick(alice, two);
    EXPECT_EQ(PickAnswer(alice), ItemPickup::kQuestLimit);
    EXPECT_TRUE(db.Sent().empty());
    OrvelDropItem* one = Drop(Record(crystal, 1, 0x5602), Owner(K::None, -1));
    Pick(alice, one);
    EXPECT_EQ(db.Sent().size(), 1u) << "4 + 1 is within the limit";
}

TEST_F(ItemPickGroup, APickInDoubtHoldsTheItemUntilTheNextLoginTells) {
    struct Case {
        const char* name;
        bool storeTookIt;  // what the inventory read at the next login shows
    };
    const Case cases[] = {{"the store has it: the ground item goes", true},
                          {"the store has it not: it is free again", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Rec(*alice).charNo = 501;
        OrvelDropItem* item = Drop(Record(kPotion, 2, 0x5800), Owner(K::None, -1));
        Pick(alice, item);
        ASSERT_EQ(db.Sent().size(), 1u);
        // The link is cut: the request is let go; alice leaves.
        Locks(alice).icl_Clear();
        Rec(*alice).charNo = 0;
        Sent(bob);
        Pick(bob, item);
        EXPECT_EQ(PickAnswer(bob), ItemPickup::kGone) << "in doubt: held";
        // She logs in again with what the store holds.
        Player* again = Add(501, 9001);
        again->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        PlayerItems::OfPlayer(*again).owner.inventoryExtensions = 4;
        if (c.storeTookIt) Put(again, 3, kPotion, 2), Cell(again, 3).iic_Item.ir_RegNo = 0x5800;
        behaviour_test::MapZone::Place(again, zone.First(), 560, 500);
        Sent(bob);
        Pick(bob, item);
        if (c.storeTookIt) {
            EXPECT_EQ(PickAnswer(bob), ItemPickup::kGone);
            EXPECT_EQ(item->sdi_Record().ItemID(), 0xFFFF) << "never both";
            EXPECT_TRUE(db.Sent().empty());
        } else {
            EXPECT_EQ(PickAnswer(bob), -1);
            EXPECT_EQ(db.Sent().size(), 1u) << "never neither: bob's pick is asked";
            Confirm(bob, 29);
        }
        again->so_Unmark(0, false, 3);
        again->so_SetFieldMap(nullptr);
        Rec(*again).charNo = 0;
    }
}

} // namespace
