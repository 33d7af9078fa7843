// The loot dice: who takes part, how it settles (at once when everybody has
// decided, by force when its time runs out), the refusals of 12/60, the
// group's dice mark, and the picks that start or meet a dice.
#include <gtest/gtest.h>

#include "item/ItemPickup.h"
#include "item/LootDice.h"
#include "world/ObjectHandle.h"
#include "ItemPickFixture.h"

namespace {

using namespace pick_test;
using K = OrvelMultiTypeHandle;
using State = OrvelObjectClass::LootDiceState;
using zone_test::U16;
using zone_test::U32;

class LootDice_ : public PickFixture {
protected:
    void Roll(Player* p, OrvelDropItem* item, uint8_t choice, int n = 5) {
        Packet r(n);
        r.Put<uint16_t>(0, MakeCommandWord(12, 60));
        if (n >= 4) r.Put<uint16_t>(2, H(item));
        if (n >= 5) r.Put<uint8_t>(4, choice);
        LootDice::sp_ItemDiceRoll(*p, r.data(), r.n);
    }
    // The code of the one 12/61 a player got, or -1.
    int RollAnswer(Player* p) {
        std::vector<std::string> a = Of(p, 12, 61);
        return a.size() == 1 ? int(U16(a[0], 2)) : -1;
    }
    void Pick(Player* p, OrvelDropItem* item) {
        Packet r(4);
        r.Put<uint16_t>(0, MakeCommandWord(12, 9));
        r.Put<uint16_t>(2, H(item));
        ItemPickup::sp_NC_ITEM_PICK_REQ(*p, r.data(), r.n);
    }
    int PickAnswer(Player* p) {
        std::vector<std::string> a = Of(p, 12, 10);
        return a.size() == 1 ? int(U16(a[0], 8)) : -1;
    }
};

TEST_F(LootDice_, TheNearMembersOfThePartyTakePartAndAreToldTheTime) {
    Party(7, {alice, bob, carol}, 3);
    carol->so_Unmark(0, false, 3);
    behaviour_test::MapZone::Place(carol, zone.First(), 1600, 500);  // 1,100 units away
    OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::Party, 7));
    Sent(alice), Sent(bob), Sent(carol);
    ASSERT_TRUE(LootDice::so_DiceItemPickInit(*item, *alice));
    EXPECT_EQ(LootDice::DiceSeconds(), 15u) << "without a BelongDice record";
    for (Player* p : {alice, bob}) {
        std::vector<std::string> start = Of(p, 12, 59);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(U16(start[0], 2), H(item));
        EXPECT_EQ(U32(start[0], 4), 15u);
    }
    EXPECT_TRUE(Of(carol, 12, 59).empty());
    const State& d = item->sdi_Dice();
    EXPECT_TRUE(d.active);
    EXPECT_EQ(d.entries[0].handle, H(alice));
    EXPECT_EQ(d.entries[1].handle, H(bob));
    EXPECT_EQ(d.entries[2].handle, State::kFree);
    EXPECT_EQ(d.periodTicks, 150u);
    EXPECT_NE(item->sdi_DiceTick(), 0u);
    bool outside = true;
    EXPECT_TRUE(LootDice::GroupDiceRunning(*bob, &outside));
    EXPECT_FALSE(outside);
    EXPECT_EQ(social.parties[7].diceRunning, 1);

    // Alone in his party (the others far): no dice.
    OrvelDropItem* other = Drop(Record(kPotion, 1, 0x5501), Owner(K::Party, 8));
    Party(8, {carol, bob}, 3);
    groups.party[bob] = 7;
    EXPECT_FALSE(LootDice::so_DiceItemPickInit(*other, *carol));
    EXPECT_FALSE(LootDice::sd_IsDiceRunning(*other));
}

TEST_F(LootDice_, ItSettlesOnceEverybodyDecidedOrWhenItsTimeRunsOut) {
    enum Act { Rolls, Passes, Silent };
    struct Case {
        const char* name;
        Act alice, bob;
        bool settledBeforeTime;
        int code;          // 12/63
        Player* winner;    // null: nobody
    };
    const Case cases[] = {
        {"one rolls, the other passes: he wins at once", Rolls, Passes, true, LootDice::kWinner, alice},
        {"a silent participant passes when the time is up", Rolls, Silent, false, LootDice::kWinner, alice},
        {"both roll: the higher wins", Rolls, Rolls, true, LootDice::kWinner, nullptr},
        {"everybody passes: nobody wins", Passes, Passes, true, LootDice::kNobodyWon, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Party(7, {alice, bob}, 3);
        OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::Party, 7));
        ASSERT_TRUE(LootDice::so_DiceItemPickInit(*item, *alice));
        Sent(alice), Sent(bob);
        const Act acts[2] = {c.alice, c.bob};
        Player* who[2] = {alice, bob};
        for (int k = 0; k < 2; ++k)
            if (acts[k] != Silent) Roll(who[k], item, acts[k] == Rolls ? 1 : 0);
        if (!c.settledBeforeTime) {
            EXPECT_TRUE(LootDice::sd_IsDiceRunning(*item));
            LootDice::sd_DiceGameResult(*item, true);  // the timer ran out
        }
        EXPECT_FALSE(LootDice::sd_IsDiceRunning(*item));
        EXPECT_EQ(social.parties[7].diceRunning, 0);
        // Every decision and the result reach both.
        std::vector<std::string> seen = Sent(bob);
        int decisions = 0;
        std::string result;
        State::Entry a, b;  // the rolls as 12/62 told them
        for (const std::string& f : seen) {
            if (Word(f) == MakeCommandWord(12, 62)) {
                ++decisions;
                (U16(f, 2) == H(alice) ? a : b).roll = uint16_t(U32(f, 4));
            }
            if (Word(f) == MakeCommandWord(12, 63)) result = f;
        }
        EXPECT_EQ(decisions, 2);
        ASSERT_EQ(result.size(), 30u);
        EXPECT_EQ(U16(result, 2), c.code);
        EXPECT_EQ(U16(result, 28), kPotion);
        Player* winner = c.winner;
        if (c.code == LootDice::kWinner && winner == nullptr) {
            EXPECT_NE(a.roll, b.roll) << "two participants never hold the same roll";
            EXPECT_LE(a.roll, 100);
            EXPECT_LE(b.roll, 100);
            winner = a.roll > b.roll ? alice : bob;
        }
        if (winner != nullptr) {
            EXPECT_EQ(std::string(result.data() + 4, 4), "P" + std::to_string(Rec(*winner).charNo));
            EXPECT_EQ(U32(result, 24), winner == alice ? a.roll : b.roll);
            // The winner owns it; his pick is asked of the database (no link
            // here: refused) and the item stays his.
            EXPECT_TRUE(item->so_drpitm_IsIndividualType());
            EXPECT_EQ(item->sdi_GetOwner(), int32_t(Rec(*winner).charNo));
        } else {
            EXPECT_EQ(U32(result, 24), 0u);
            EXPECT_EQ(item->sdi_GetOwner(), 7) << "the item stays under its party";
        }
        item->so_Unmark(0, false, 3);
        g_OrvelObjectManager.som_FreeObject(H(item), 0, 99);
    }
}

TEST_F(LootDice_, RollsAreRefusedWithTheirCodes) {
    Party(7, {alice, bob}, 3);
    OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::Party, 7));
    ASSERT_TRUE(LootDice::so_DiceItemPickInit(*item, *alice));
    Sent(alice), Sent(bob), Sent(carol);
    Roll(alice, item, 1);
    EXPECT_EQ(RollAnswer(alice), LootDice::kTaken);
    const uint16_t first = item->sdi_Dice().entries[0].roll;
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 100);
    Roll(alice, item, 1);
    EXPECT_EQ(RollAnswer(alice), LootDice::kDecided);
    EXPECT_EQ(item->sdi_Dice().entries[0].roll, first);
    Roll(carol, item, 1);
    EXPECT_EQ(RollAnswer(carol), LootDice::kNotParticipant);
    // A handle of no object, and one of an object that is no ground item.
    Packet none(5);
    none.Put<uint16_t>(0, MakeCommandWord(12, 60));
    none.Put<uint16_t>(2, 13499);
    LootDice::sp_ItemDiceRoll(*bob, none.data(), none.n);
    EXPECT_EQ(RollAnswer(bob), LootDice::kNoObject);
    none.Put<uint16_t>(2, H(alice));
    LootDice::sp_ItemDiceRoll(*bob, none.data(), none.n);
    EXPECT_EQ(RollAnswer(bob), LootDice::kNotParticipant);
    // A short body is dropped unanswered.
    Roll(bob, item, 1, 4);
    EXPECT_EQ(RollAnswer(bob), -1);
    EXPECT_TRUE(LootDice::sd_IsDiceRunning(*item));
}

TEST_F(LootDice_, TheMarkReleasedIsTheOneTheDiceSet) {
    Party(7, {alice, bob}, 3);
    OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::Party, 7));
    ASSERT_TRUE(LootDice::so_DiceItemPickInit(*item, *alice));
    // Alice moves to party 8, which rolls for an item of its own.
    Party(8, {alice, carol}, 3);
    OrvelDropItem* other = Drop(Record(kPotion, 1, 0x5501), Owner(K::Party, 8));
    ASSERT_TRUE(LootDice::so_DiceItemPickInit(*other, *carol));
    // The first item is taken: its dice lets go of party 7's mark, not 8's.
    LootDice::sd_DiceGameClear(*item, true);
    bool outside = false;
    EXPECT_FALSE(LootDice::GroupDiceRunning(*bob, &outside));
    EXPECT_TRUE(LootDice::GroupDiceRunning(*carol, &outside));
    EXPECT_EQ(social.parties[8].diceRunning, 1);
    // A dice item freed without its routine's clear lets its group go
    // (through the dice hooks the server installs).
    LootDice::DiceHooks hooks;
    HouseService::Install(&hooks);
    other->so_Unmark(0, false, 3);
    g_OrvelObjectManager.som_FreeObject(H(other), 0, 99);
    EXPECT_FALSE(LootDice::GroupDiceRunning(*carol, &outside));
    HouseService::Install(nullptr);
}

TEST_F(LootDice_, PicksUnderTheDiceLootType) {
    Party(7, {alice, bob}, 3);
    OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::Party, 7));
    OrvelDropItem* second = Drop(Record(kPotion, 1, 0x5501), Owner(K::Party, 7));
    Sent(alice), Sent(bob);
    Pick(alice, item);
    EXPECT_EQ(PickAnswer(alice), ItemPickup::kDiceStarted);
    Pick(bob, item);
    EXPECT_EQ(PickAnswer(bob), ItemPickup::kDiceRunning);
    Pick(bob, second);
    EXPECT_EQ(PickAnswer(bob), ItemPickup::kGroupDiceRunning);
    // Alone in a party of one that rolls: no dice can start.
    LootDice::sd_DiceGameClear(*item, true);
    Party(7, {alice}, 3);
    social.parties[7].memberCount = 2;  // the other member is not on this zone
    Pick(alice, second);
    EXPECT_EQ(PickAnswer(alice), ItemPickup::kNoDice);
    // An item one player owns (a dice's winner) is simply his.
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    item->sdi_SetOwner(Owner(K::Player, int32_t(Rec(*alice).charNo)));
    Pick(alice, item);
    const std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(U16(asked[0], 0), MakeCommandWord(13, 28));
}

TEST_F(LootDice_, TheGroundItemsRoundSettlesADiceWhoseTimeRanOut) {
    LootDice::DiceHooks hooks;
    HouseService::Install(&hooks);
    Party(7, {alice, bob}, 3);
    OrvelDropItem* item = Drop(Record(kPotion, 1), Owner(K::Party, 7));
    item->sdi_SetTimes(s_now + 100000, s_now + 100000);  // neither free nor gone meanwhile
    ASSERT_TRUE(LootDice::so_DiceItemPickInit(*item, *alice));
    Roll(alice, item, 1);
    Sent(bob);
    uint16_t index = 0;
    oh_Decode(H(item), &index);
    s_now += 149;
    item->so_Routine(nullptr, index);
    EXPECT_TRUE(LootDice::sd_IsDiceRunning(*item)) << "not yet due";
    s_now += 1;
    item->so_Routine(nullptr, index);
    EXPECT_FALSE(LootDice::sd_IsDiceRunning(*item));
    std::vector<std::string> result = Of(bob, 12, 63);
    ASSERT_EQ(result.size(), 1u) << "bob stayed silent and passed";
    EXPECT_EQ(U16(result[0], 2), LootDice::kWinner);
    EXPECT_EQ(std::string(result[0].data() + 4, 4), "P501");
    bool outside = false;
    EXPECT_FALSE(LootDice::GroupDiceRunning(*bob, &outside));
    HouseService::Install(nullptr);
}

} // namespace
