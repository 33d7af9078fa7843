// Kingdom-quest rewards paid through the game database: the chest request
// (22/21) at its offsets, money and fame held under its index until the
// answer, the answers (22/22 applies, 22/23 frees, an index without records
// is logged, a short or foreign answer is dropped), and the edges of the
// draw (no chance: the chest alone; no chest: nothing; sums held at the
// 32-bit field's largest value).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "itemfeature/OrvelReward.h"
#include "player/PlayerState.h"
#include "script/KQRewardPay.h"
#include "script/KingdomQuestReward.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using zone_test::Command;
using zone_test::U16;
using zone_test::U32;

// These ids name rows that SetUp writes into the reward table. The fourth row has type 9, which
// pays neither money nor fame, so a draw that picks it must leave both sums alone.
constexpr uint16_t kMoneyRow = 13, kFameRow = 14, kBigMoneyRow = 15, kOtherTypeRow = 16;
// kBigMoney is 256 below 2^32, so one row fits the 32-bit field while two together overflow it.
constexpr uint32_t kMoney = 500, kFame = 7, kBigMoney = 0xFFFFFF00u;

struct Slot {
    uint16_t reward, chance;
};

// Builds a reward row from parallel arrays: slot i has its id at kRewards + 2 * i and its chance
// at kChances + 2 * i. The row starts zeroed, so unused slots keep chance 0 and are not drawn, and
// the chest name, cut at 31 characters, is followed by zeros.
KingdomQuestRew RewardRow(const char* chest, std::vector<Slot> slots) {
    KingdomQuestRew row{};
    std::strncpy(reinterpret_cast<char*>(row.raw + KingdomQuestRewRow::kChest), chest, 31);
    for (size_t i = 0; i < slots.size(); ++i) {
        std::memcpy(row.raw + KingdomQuestRewRow::kRewards + 2 * i, &slots[i].reward, 2);
        std::memcpy(row.raw + KingdomQuestRewRow::kChances + 2 * i, &slots[i].chance, 2);
    }
    return row;
}

class KQRewardPay_ : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // The table files must be on disk before the item table is loaded from the same root; a
        // null result means the load succeeded.
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        BinaryTableWriter out = BinaryTableWriter::For<OrvelReward>();
        // Writes one reward row by raw offset: the id at 0, the type at 2 and the 32-bit value at
        // 36. Type 3 rows are paid as money and type 4 rows as fame.
        auto amount = [&](uint16_t id, uint8_t type, uint32_t value) {
            OrvelReward r{};
            std::memcpy(r.raw, &id, 2);
            r.raw[2] = type;
            std::memcpy(r.raw + 36, &value, 4);
            out.btw_AddRow(r);
        };
        amount(kMoneyRow, 3, kMoney);
        amount(kFameRow, 4, kFame);
        amount(kBigMoneyRow, 3, kBigMoney);
        amount(kOtherTypeRow, 9, 12345);
        const std::vector<uint8_t> bytes = out.btw_Bytes();
        ASSERT_TRUE(g_OrvelReward.dr_LoadBytes("OrvelReward.orv", bytes.data(), bytes.size()));
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        // The player state is made before the mode and balances are set. Mode 1 lets a reward go
        // out; EdgesOfTheDraw shows that modes 0 and 3 do not.
        alice->so_SetMode(1);
        PlayerMoney::sp_SetMoney(*alice, 1000);
        PlayerMoney::sp_SetFame(*alice, 20);
    }
    void TearDown() override {
        // The reward table is global, so it is freed here rather than left loaded for the next
        // test.
        g_OrvelReward.dr_Free();
        RecordFixture::TearDown();
    }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }
    // Builds an answer of n bytes and writes just the fields that fit whole. With n = 9 the
    // command, handle and character number are present but the index at 8 is left out, which makes
    // a short answer.
    Packet Answer(uint32_t command, uint16_t index, int n = 10, uint32_t charNo = 501) {
        Packet p(n);
        p.Put<uint16_t>(0, MakeCommandWord(22, command));
        if (n >= 4) p.Put<uint16_t>(2, Handle(alice));
        if (n >= 8) p.Put<uint32_t>(4, charNo);
        if (n >= 10) p.Put<uint16_t>(8, index);
        return p;
    }
    // Passes the success answer straight to its handler with the packet's own length, so the
    // handler sees exactly the n bytes built.
    void Succeed(uint16_t index, int n = 10, uint32_t charNo = 501) {
        Packet a = Answer(22, index, n, charNo);
        KQRewardPay::gds_NC_KQ_REWARDSUC_ACK(a.data(), a.n);
    }
    void Fail(uint16_t index) {
        Packet a = Answer(23, index);
        KQRewardPay::gds_NC_KQ_REWARDFAIL_ACK(a.data(), a.n);
    }

    databox_test::TestWorld world;
};

TEST_F(KQRewardPay_, TheChestRequestHoldsMoneyAndFameUntilTheDatabaseAnswers) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // A chance of 1000 is certain, so the sums below are fixed: 500 money, 7 fame and nothing from
    // the type 9 row.
    const KingdomQuestRew row = RewardRow("TreasureChest", {{kMoneyRow, 1000}, {kFameRow, 1000}, {kOtherTypeRow, 1000}});
    KQRewardPay::sp_KQReward(*alice, row);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    EXPECT_EQ(Command(r), MakeCommandWord(22, 21));
    EXPECT_EQ(U32(r, 2), kFame);
    EXPECT_EQ(U32(r, 6), kMoney);
    EXPECT_EQ(U32(r, 10), 0u);
    EXPECT_EQ(U16(r, 14), Handle(alice));
    EXPECT_EQ(U32(r, 16), 501u);
    EXPECT_EQ(U32(r, 20), 501u);
    EXPECT_EQ(U32(r, 28), 0u);
    EXPECT_EQ(U32(r, 32), 0u);
    // The chest alone, under the reward storage's first cell, and the 0
    // that ends the list: 37 + n bytes.
    EXPECT_EQ(uint8_t(r[36]), 1);
    EXPECT_EQ(U16(r, 38), ItemCellLocation::icl_Make(2, 0));
    EXPECT_EQ(U16(r, 48), 55);
    // Byte 37 holds the length of what follows it. After 36 fixed bytes and the two bytes at 36
    // and 37 come n bytes, so the closing 0 stands at 38 + n, the last byte.
    EXPECT_EQ(size_t(uint8_t(r[37])) + 2 + 36, r.size() - 1);
    EXPECT_EQ(r.back(), '\0');
    // The index at offset 24 ties the request to its held records; an answer must carry it back to
    // apply or free them.
    const uint16_t index = U16(r, 24);

    // Nothing before the answer; a refusal only frees.
    EXPECT_EQ(Locks().icl_ReservedQuantity().money, int64_t(kMoney));
    EXPECT_EQ(Locks().icl_ReservedQuantity().fame, int64_t(kFame));
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 1000u);
    Fail(index);
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 1000u);
    EXPECT_EQ(PlayerMoney::sp_GetFame(*alice), 20u);

    // The same reward confirmed pays; an answer for another character, a
    // short one or one for an index without records changes nothing.
    KQRewardPay::sp_KQReward(*alice, row);
    sent = db.Sent();
    // One packet again, not two: Sent has already handed over the first request.
    ASSERT_EQ(sent.size(), 1u);
    const uint16_t second = U16(sent[0], 24);
    // A fresh index is used although the first was freed, so a late answer to the first request
    // cannot settle the second.
    EXPECT_NE(second, index);
    // The index is right but alice is character 501, so the records must stay held. The next call
    // is one byte too short to carry the index.
    Succeed(second, 10, 502);
    Succeed(second, 9);
    // Two records are held under one index, one for money and one for fame.
    EXPECT_EQ(Locks().icl_Count(), 2);
    Succeed(uint16_t(second + 100));
    EXPECT_NE(FilesStartingWith("LockIndexLog").find("GameDBSession::gds_NC_KQ_REWARDSUC_ACK : " +
                                                     std::to_string(second + 100)),
              std::string::npos);
    Succeed(second);
    EXPECT_EQ(Locks().icl_Count(), 0);
    // The balances end at 1000 + 500 = 1500 money and 20 + 7 = 27 fame, paid once despite the
    // earlier answers.
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 1000u + kMoney);
    EXPECT_EQ(PlayerMoney::sp_GetFame(*alice), 20u + kFame);
}

TEST_F(KQRewardPay_, EdgesOfTheDraw) {
    struct Case {
        const char* name;
        const char* chest;
        std::vector<Slot> slots;
        uint8_t mode;
        bool sent;
        uint32_t money, fame;
    };
    // In the second case 0xFFFFFF00 twice already passes 32 bits, so the sum is held at 0xFFFFFFFF
    // and the further 500 does not wrap it. The third skips the unknown id 999 and still pays the
    // 7 fame of the next slot.
    const Case cases[] = {
        {"every chance 0: the chest alone", "TreasureChest", {{kMoneyRow, 0}, {kFameRow, 0}}, 1, true, 0, 0},
        {"sums stop at the field's largest value", "TreasureChest",
         {{kBigMoneyRow, 1000}, {kBigMoneyRow, 1000}, {kMoneyRow, 1000}}, 1, true, 0xFFFFFFFFu, 0},
        {"a reward id without a row", "TreasureChest", {{999, 1000}, {kFameRow, 1000}}, 1, true, 0, kFame},
        {"a chest name not in the table: id 0, no chest", "NoSuchChest", {{kMoneyRow, 1000}}, 1, false, 0, 0},
        {"a chest that is no item chest", "HPPotion", {{kMoneyRow, 1000}}, 1, false, 0, 0},
        {"a linking player", "TreasureChest", {{kMoneyRow, 1000}}, 0, false, 0, 0},
        {"a corpse", "TreasureChest", {{kMoneyRow, 1000}}, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        // No answer arrives in this loop, so records held by an earlier case are cleared;
        // otherwise the count of 0 expected after an unsent case would fail.
        Locks().icl_Clear();
        alice->so_SetMode(c.mode);
        KQRewardPay::sp_KQReward(*alice, RewardRow(c.chest, c.slots));
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            EXPECT_EQ(Locks().icl_Count(), 0);
            continue;
        }
        EXPECT_EQ(U32(sent[0], 6), c.money);
        EXPECT_EQ(U32(sent[0], 2), c.fame);
        EXPECT_EQ(uint8_t(sent[0][36]), 1);
    }
    alice->so_SetMode(1);
}

TEST_F(KQRewardPay_, WithoutADatabaseLinkNothingIsHeld) {
    // With no link there can be no answer, so money held here would stay locked; the payment must
    // leave no record behind.
    GameDBLinks().sls_Reset();
    KQRewardPay::sp_KQReward(*alice, RewardRow("TreasureChest", {{kMoneyRow, 1000}}));
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_EQ(Locks().icl_ReservedQuantity().money, 0);
}

} // namespace
