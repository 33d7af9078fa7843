// A slot-machine screen played through its handlers: start, spin, the spin
// record to the database with the coin change locked under its index, the
// database's answer applying or freeing it, the wheel stop; the order
// refusals, the jackpot (pool share, ranking, the reward item's request) and
// the idle warning and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "house/SlotScreen.h"
#include "house/SlotTables.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "server/ServerClock.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/OrvelMob.h"

namespace {

using namespace record_test;
using namespace SlotMachine;
using zone_test::Command;
using zone_test::U16;
using zone_test::U32;

constexpr uint16_t kBetCoin = 10;

// Seats alice at a machine run by a shopkeeper NPC and drives it by calling the packet handlers
// directly. Answers are read back from her output batch; records for the database are caught in
// the tests by a LinkCapture. Tables, rankings and clusters are global, so SetUp refills them for
// each test.
class SlotScreen_ : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        // The resist table must be loaded before the monsters, whose loading takes it as an
        // argument.
        ASSERT_TRUE(resists.mrt_TryLoad(world.Path("MobResist.orv").c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad(world.Root().c_str(), resists), nullptr) << world.FailureLog();
        NPCMachine shopkeeper{};
        std::strcpy(shopkeeper.name, "Shopkeeper");
        // The strips hold only symbol 0, which is in none of the groups below, so a spin without a
        // set code wins nothing. The zeroed NPC row leaves the shopkeeper on machine 0.
        ASSERT_TRUE(g_SlotMachineScreenManager.smsm_Build({{0, 5}}, {shopkeeper}, {{0, kBetCoin}}));
        // Three 1s on a line pay 5 times its bet; a screen of 8s pays 100 times the total bet and
        // is the jackpot.
        g_SlotMachineAnalyse.sma_Build({{1, 1}, {8, 8}}, {{1, 1, 5}}, {{8, 1, 100, 1}}, {});
        TaxInfo tax;
        tax.fee = 50;
        tax.jackpotSwitch = 1;
        tax.share = 300;
        g_SlotMachineJackPotRanking.smjpr_Reset();
        g_SlotMachineJackPotRanking.smjpr_SetTables(true, tax, {});
        g_SlotMachineJackPotRanking.smjpr_MakeMachines();
        // Clears what an earlier test may have put in the shared rows, such as a reward item or an
        // idle limit of 0.
        SlotTables_Rows() = SlotGambleRows{};
        SlotTables_Rows().idleSeconds = 30;
        ObjectHandle h = kNoObject;
        npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
        ASSERT_NE(npc, nullptr);
        // A host without a monster row refuses; the shopkeeper plays machine 0.
        EXPECT_EQ(slot_machine::sm_MakeGame(*npc), nullptr);
        static_cast<OrvelObjectClass::OrvelMob*>(npc)->sm_SetMobData(13);
        cluster = slot_machine::sm_MakeGame(*npc);
        ASSERT_NE(cluster, nullptr);
        PlayerMoney::sp_SetCoin(*alice, 1000);
        ASSERT_TRUE(cluster->go_Enter_Player(*alice, 0));
        // She is seated without a join request, so the test sets her gamble kind itself.
        port().SetGambleKind(*alice, slot_machine::kSlotGameKind);
        cluster->go_SendGameInfo(*alice);
        // Drops the packets of the seating, so a test reads just the answers to its own requests.
        alice->sp_OutputBatch().pcb_Clear();
    }
    void TearDown() override {
        // The clusters go first, while the NPC they were made for still exists.
        slot_machine::sm_Clear();
        g_SlotMachineJackPotRanking.smjpr_Reset();
        g_OrvelObjectManager.som_FreeObject(npc->so_OwnHandle(), 0, 0);
        RecordFixture::TearDown();
    }
    static slot_machine::SlotGamblePort& port() { return slot_machine::SlotGamblePort::Get(); }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    // The client's requests; the answers read back from her batch.
    void Start(uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
        Packet p(6);
        p.Put<uint16_t>(0, MakeCommandWord(47, 204));
        // Four bytes with two lines each, three bits a line: Start(3) puts 3 units on the top row,
        // and 0x09 puts one unit on both lines of its byte.
        p.Put<uint8_t>(2, b0), p.Put<uint8_t>(3, b1), p.Put<uint8_t>(4, b2), p.Put<uint8_t>(5, b3);
        slot_machine::sp_NC_GAMBLE_SLOTMACHINE_START_REQ(*alice, p.data(), p.n);
    }
    void Stop() {
        Packet p(2);
        p.Put<uint16_t>(0, MakeCommandWord(47, 206));
        slot_machine::sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ(*alice, p.data(), p.n);
    }
    void WheelStop() {
        Packet p(2);
        p.Put<uint16_t>(0, MakeCommandWord(47, 208));
        slot_machine::sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ(*alice, p.data(), p.n);
    }
    // The default 501 is alice's character number, the one her spin records carry. Another number
    // plays an answer meant for somebody else.
    void Answer(uint16_t index, uint16_t result, uint32_t charNo = 501) {
        Packet p(12);
        p.Put<uint16_t>(0, MakeCommandWord(47, 212));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, charNo);
        p.Put<uint16_t>(8, index);
        p.Put<uint16_t>(10, result);
        slot_machine::gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK(p.data(), p.n);
    }
    // The code of the last answer of that command.
    uint16_t Code(uint32_t command) {
        // Stays 0 if no such answer is in the batch. Later packets overwrite earlier ones, so
        // after several requests this is the newest code.
        uint16_t code = 0;
        for (const std::string& f : Packets(*alice))
            if (Command(f) == MakeCommandWord(47, command)) code = U16(f, 2);
        return code;
    }
    std::string Last(uint32_t command) {
        // Stays empty if no such packet was sent, which the size checks in the tests then catch.
        std::string last;
        for (const std::string& f : Packets(*alice))
            if (Command(f) == MakeCommandWord(47, command)) last = f;
        return last;
    }

    databox_test::TestWorld world;
    MobResistTable resists;
    OrvelObjectClass::OrvelObject* npc = nullptr;
    // Not owned here. sm_Clear drops it, so a test that clears the machines must take a new
    // cluster from sm_MakeGame and leave this one alone.
    slot_machine::SlotMachineCluster* cluster = nullptr;
};

TEST_F(SlotScreen_, ASpinsCoinsMoveOnlyOnTheDatabasesSuccess) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // The cases run on one purse, starting at 1000. A win of 150 less a fee of 150 x 50 / 1000 = 7
    // pays 143, a change of 143 - 30 = 113 and 1113 coins. The loss takes 30, leaving 1083, and
    // the refused win leaves that untouched.
    struct Case {
        const char* name;
        const char* code;  // cells 6, 7, 8, 3, 4, 5, 0, 1, 2
        uint16_t result;
        uint32_t payout;
        int64_t change;
        uint64_t coinsAfter;
    } cases[] = {
        // 3 units on the top row at bet coin 10, rate 5: 150, less 5 % fee.
        {"a win applied", "000000111", 10456, 143, 113, 1113},
        {"a loss applied", "000000000", 10496, 0, -30, 1083},
        {"a win refused", "000000111", 7, 143, 113, 1083},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last three characters are the top row, so "000000111" puts three 1s on the line that
        // is bet.
        port().SetSlotMachineCode(*alice, c.code);
        Start(3);
        EXPECT_EQ(Code(205), 10447);
        Stop();
        const std::string spun = Last(207);
        ASSERT_EQ(spun.size(), 13u);
        EXPECT_EQ(U16(spun, 2), 10450);
        const std::vector<std::string> sent = db.Sent();
        // Sent() hands over what was caught since the previous call, so one record per round is
        // expected.
        ASSERT_EQ(sent.size(), 1u);
        const std::string& r = sent[0];
        ASSERT_EQ(r.size(), 38u);
        EXPECT_EQ(Command(r), MakeCommandWord(47, 211));
        EXPECT_EQ(U32(r, 4), 501u);
        EXPECT_EQ(r.substr(14, 9), c.code);
        EXPECT_EQ(U16(r, 29), kBetCoin);
        EXPECT_EQ(uint8_t(r[31]), 3);
        EXPECT_EQ(U16(r, 32), 300);
        EXPECT_EQ(U32(r, 34), c.payout);
        // The lock index from the record. The database's answer has to bring it back to settle
        // this very change.
        const uint16_t index = U16(r, 8);
        // Held, not applied; no second bet until it is settled.
        EXPECT_EQ(Locks().icl_ReservedQuantity().coins, c.change);
        // Read after the spin but before the answer, to show that a refusal leaves the purse as it
        // was.
        const uint64_t before = PlayerMoney::sp_GetCoin(*alice);
        Start(3);
        EXPECT_EQ(Code(205), 10448);
        Answer(index, c.result, 502);  // another character's answer is dropped
        // The lock is still there: the right index with the wrong character number settles
        // nothing.
        EXPECT_EQ(Locks().icl_Count(), 1);
        Answer(index, c.result);
        // The newest 205 was the 10448 of the second bet, so a 10447 here is a fresh packet sent
        // on the database's success. A refusal passes its own result on, here 7.
        EXPECT_EQ(Code(205), c.result == 7 ? 7 : 10447);
        EXPECT_EQ(Locks().icl_Count(), 0);
        EXPECT_EQ(PlayerMoney::sp_GetCoin(*alice), c.coinsAfter);
        if (c.result == 7) {
            EXPECT_EQ(PlayerMoney::sp_GetCoin(*alice), before);
        }
        WheelStop();
        const std::string stopped = Last(209);
        ASSERT_EQ(stopped.size(), 12u);
        EXPECT_EQ(U16(stopped, 2), 10452);
        EXPECT_EQ(U16(stopped, 4), 30);
        // The wheel stop repeats the bet of 30 and the payout after the fee as the spin worked
        // them out. It shows 143 and the win mark even when the database has refused the coins.
        EXPECT_EQ(U32(stopped, 6), c.payout);
        EXPECT_EQ(uint8_t(stopped[10]), c.payout != 0 ? 1 : 0);
        // Without this, the next round could read a code left over from this one.
        alice->sp_OutputBatch().pcb_Clear();
    }
}

TEST_F(SlotScreen_, RequestsOutOfOrderAndShortOfCoinsChangeNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // No bet has been started, so both the stop and the wheel stop are refused with their own
    // codes.
    Stop();
    EXPECT_EQ(Code(207), 10451);
    WheelStop();
    EXPECT_EQ(Code(209), 10455);
    // One coin short: 3 units at a bet coin of 10 need 30.
    PlayerMoney::sp_SetCoin(*alice, 29);
    Start(3);
    EXPECT_EQ(Code(205), 10449);
    // All lines 0: nothing needed, nothing paid, a change of 0 locked.
    Start(0);
    EXPECT_EQ(Code(205), 10447);
    Start(0);
    EXPECT_EQ(Code(205), 10448);
    Stop();
    EXPECT_EQ(Code(207), 10450);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0], 34), 0u);
    // A sum of 0 does not mean that no lock exists. It is there and has to be settled like one
    // that moves coins.
    EXPECT_EQ(Locks().icl_ReservedQuantity().coins, 0);
    // The wheels stop before the answer: the answer still settles the lock.
    WheelStop();
    EXPECT_EQ(Code(209), 10452);
    Answer(U16(sent[0], 8), 10456);
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_EQ(PlayerMoney::sp_GetCoin(*alice), 29u);
    // Coins promised to a pending take count against the next spin.
    Start(2);
    EXPECT_EQ(Code(205), 10447);
    // Room first, then the index, the change stored under it, and the advance last, so that the
    // spin's own lock would get a different index.
    Locks().icl_Reserve(1);
    const uint16_t other = Locks().icl_NextIndex();
    Locks().icl_StoreGBCoin(other, 20, 0, -1, 0);
    Locks().icl_AdvanceIndex();
    Stop();
    // The bet was accepted with 29 coins, but the stop checks again: 29 less the 20 promised
    // leaves 9, short of the 20 this spin costs.
    EXPECT_EQ(Code(207), 10449);
    // The refusal comes before the record, so the database hears nothing of this spin.
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(SlotScreen_, AJackpotPaysThePoolsShareAndAsksForTheRewardItem) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    SlotTables_Rows().rewardItem = "HPPotion";
    // The stake of 80 is added before the share is taken: 20080 x 300 / 1000 = 6024.
    g_SlotMachineJackPotRanking.smjpr_JackpotAccumulate(0, 20000);
    port().SetSlotMachineCode(*alice, "888888888");
    Start(0x09, 0x09, 0x09, 0x09);  // one unit on each of the eight lines
    EXPECT_EQ(Code(205), 10447);
    Stop();
    EXPECT_EQ(Code(207), 10450);
    // 100 x 80, plus 30 % of the pool after the bet joined it: 6024.
    const uint64_t payout = 8000 + 6024;
    // The fee falls on the screen's win and the pool share together: 14024 x 50 / 1000 = 701 after
    // truncation, which leaves 13323.
    const uint32_t afterFee = uint32_t(payout - 50 * payout / 1000);
    EXPECT_EQ(g_SlotMachineJackPotRanking.smjpr_JackpotAccumulate(0), 0u);
    ASSERT_EQ(g_SlotMachineJackPotRanking.smjpr_Ranking(0).size(), 1u);
    // The ranking lists the win before the fee, while the record and the lock carry the amount
    // after it.
    EXPECT_EQ(g_SlotMachineJackPotRanking.smjpr_Ranking(0)[0].amount, payout);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Command(sent[0]), MakeCommandWord(47, 211));
    EXPECT_EQ(uint8_t(sent[0][24]), 1);
    EXPECT_EQ(U32(sent[0], 34), afterFee);
    EXPECT_EQ(Command(sent[1]), MakeCommandWord(13, 77));
    EXPECT_EQ(uint8_t(sent[1][24]), 1);  // one item in the list
    // The reward item is locked under an index of its own, so the two database answers can settle
    // independently.
    EXPECT_NE(U16(sent[1], 12), U16(sent[0], 8));
    // 13323 - 80 = 13243. The item's lock adds no coins to this sum.
    EXPECT_EQ(Locks().icl_ReservedQuantity().coins, int64_t(afterFee) - 80);
    WheelStop();
    EXPECT_EQ(uint8_t(Last(209)[11]), 5);  // full screen and jackpot
}

TEST_F(SlotScreen_, AnIdleGamerIsWarnedThenRemoved) {
    // Set before the machine is made again, so that its screen gets the limit of 0; the one from
    // SetUp was made with 30.
    SlotTables_Rows().idleSeconds = 0;
    slot_machine::sm_Clear();
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* other = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    static_cast<OrvelObjectClass::OrvelMob*>(other)->sm_SetMobData(13);
    slot_machine::SlotMachineCluster* c = slot_machine::sm_MakeGame(*other);
    ASSERT_NE(c, nullptr);
    // The clock is global and does not move by itself here. The test steps it by hand and puts it
    // back at the end.
    const uint32_t start = g_ServerClock.tick;
    ASSERT_TRUE(c->go_Enter_Player(*alice, 1));
    EXPECT_EQ(c->Screen(0).IdleLimit(), 0u);
    auto warnings = [&] {
        size_t n = 0;
        for (const std::string& f : Packets(*alice)) n += Command(f) == MakeCommandWord(47, 210);
        return n;
    };
    slot_machine::sm_Routine();
    // With a limit of 0, no time passed is not yet idle: the time must exceed the limit, as it
    // does one tick later.
    EXPECT_EQ(warnings(), 0u);
    g_ServerClock.tick = start + 1;
    slot_machine::sm_Routine();
    EXPECT_EQ(warnings(), 1u);
    g_ServerClock.tick = start + 600;
    slot_machine::sm_Routine();
    EXPECT_EQ(warnings(), 2u);
    // At 600 ticks she gets a second warning but keeps her seat. The removal needs 601, again one
    // past the bound.
    EXPECT_TRUE(c->Screen(0).HasGamer());
    g_ServerClock.tick = start + 601;
    slot_machine::sm_Routine();
    EXPECT_FALSE(c->Screen(0).HasGamer());
    // Leaving the screen is not enough: her gamble kind must return to 0 too, or she would still
    // count as a gambler.
    EXPECT_EQ(port().GambleKind(*alice), 0u);
    g_ServerClock.tick = start;
    g_OrvelObjectManager.som_FreeObject(other->so_OwnHandle(), 0, 0);
}

TEST_F(SlotScreen_, TheWinRankingListsTheSeatedGamersByWins) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_TRUE(cluster->go_Enter_Player(*bob, 1));
    // alice and bob fill the machine, so a third player cannot enter.
    EXPECT_FALSE(cluster->go_CanEnter());
    port().SetSlotMachineCode(*alice, "000000111");
    Start(3);
    Stop();
    // The win counts from the stop on: the list below shows it although the database has not
    // answered.
    EXPECT_EQ(Code(207), 10450);
    Packet ask(2);
    ask.Put<uint16_t>(0, MakeCommandWord(47, 219));
    slot_machine::sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ(*alice, ask.data(), ask.n);
    const std::string r = Last(220);
    // Command and count take 3 bytes, then 24 bytes per gamer with the wins at offset 20. alice
    // comes first with 1 win, bob second with 0.
    ASSERT_EQ(r.size(), 3u + 2 * 24);
    EXPECT_EQ(uint8_t(r[2]), 2);
    EXPECT_EQ(U32(r, 3 + 20), 1u);
    EXPECT_EQ(U32(r, 3 + 24 + 20), 0u);
    // Not at a machine: no list; and the join needs a map.
    cluster->go_Out_Player(*bob);
    slot_machine::sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ(*bob, ask.data(), ask.n);
    EXPECT_TRUE(Packets(*bob).empty());
    Packet join(6);
    join.Put<uint16_t>(0, MakeCommandWord(47, 200));
    join.Put<uint16_t>(2, uint16_t(npc->so_OwnHandle()));
    slot_machine::sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ(*bob, join.data(), join.n);
    ASSERT_EQ(Packets(*bob).size(), 1u);
    // In this answer the code stands at offset 4, not at 2 as in the answers read by Code().
    EXPECT_EQ(U16(Packets(*bob)[0], 4), 10434);
}

TEST_F(SlotScreen_, TheRankingsAreAskedOnceWhateverTheReconnections) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // SetUp has already made the machines. The reset takes the ranking back to its state before
    // the first request.
    g_SlotMachineJackPotRanking.smjpr_Reset();
    g_SlotMachineJackPotRanking.smjpr_RankingReq();
    g_SlotMachineJackPotRanking.smjpr_RankingReq();
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // 2 bytes of command, 1 of count and 3 for each of the three machines: its number, then its
    // bet coin in 16 bits. Machine 1 therefore starts at byte 6 and its coin at byte 7.
    ASSERT_EQ(sent[0].size(), 12u);
    EXPECT_EQ(Command(sent[0]), MakeCommandWord(47, 213));
    EXPECT_EQ(uint8_t(sent[0][2]), 3);
    EXPECT_EQ(uint8_t(sent[0][3]), 0);
    EXPECT_EQ(U16(sent[0], 4), kBetCoin);
    EXPECT_EQ(U16(sent[0], 7), 0);  // machine 1 has no bet coin here
    // The request itself makes the machines, as nothing else did after the reset.
    EXPECT_EQ(g_SlotMachineJackPotRanking.smjpr_MachineCount(), 3u);
}

TEST_F(SlotScreen_, APayoutPastThirtyTwoBitsIsBookedAsTheRecordCarriesIt) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    NPCMachine shopkeeper{};
    std::strcpy(shopkeeper.name, "Shopkeeper");
    ASSERT_TRUE(g_SlotMachineScreenManager.smsm_Build({{0, 5}}, {shopkeeper}, {{0, 65535}}));
    // With no line or centre rows, the full screen of 1s at 65535 times the bet is the one thing
    // that can pay.
    g_SlotMachineAnalyse.sma_Build({{1, 1}}, {}, {{1, 1, 65535, 0}}, {});
    slot_machine::sm_Clear();
    slot_machine::SlotMachineCluster* big = slot_machine::sm_MakeGame(*npc);
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(big->go_Enter_Player(*alice, 0));
    // 3,669,960 coins, the largest stake the bet fields allow: eight lines at 7 units of 65535.
    // She holds exactly that much, so the spin is just affordable.
    const uint64_t stake = 65535ull * 56;
    PlayerMoney::sp_SetCoin(*alice, stake);
    port().SetSlotMachineCode(*alice, "111111111");
    // 0x3F is 7 | 7 << 3, both lines of the byte at their maximum.
    Start(0x3F, 0x3F, 0x3F, 0x3F);
    EXPECT_EQ(Code(205), 10447);
    Stop();
    EXPECT_EQ(Code(207), 10450);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0], 34), 0xFFFFFFFFu);
    // The win is over 240 thousand million, but the record's field ends at 0xFFFFFFFF. The lock
    // must use that same capped figure less the stake, or the purse and the database would
    // disagree after the answer.
    EXPECT_EQ(Locks().icl_ReservedQuantity().coins, int64_t(0xFFFFFFFFull - stake));
    Answer(U16(sent[0], 8), 10456);
    EXPECT_EQ(PlayerMoney::sp_GetCoin(*alice), 0xFFFFFFFFull);
}

} // namespace
