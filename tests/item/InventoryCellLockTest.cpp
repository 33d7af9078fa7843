// The player's lock list, the releasers that apply its records, and the one
// road of a database request and its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/InventoryCellLock.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemReleaser.h"
#include "item/ItemReleaserMessages.h"
#include "item/RewardInventory.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/GameDBSession.h"
#include "social/SocialService.h"
#include "support/LinkCapture.h"
#include "item/MoneyChange.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using InventoryLocking::InventoryCellLockList;
using Loc = ItemCellLocation;

// The tests store records under a request's lock index, then apply or free that index and look at
// what changed: cells, amounts, packets to the client and lines in the log files. Until then a
// record keeps its cells locked and its amount promised. The Road tests work one level up, where a
// request first makes sure of room in the list, is sent, stores its records and is finished with
// Done. Its index is later settled by the database's answer or by the check that finds its link
// cut.
constexpr uint16_t kWordLot = 41;  // a 16-bit stack of the sample table
constexpr uint16_t kInventoryCellLockInv = ItemBoxType::Inventory;

// The lot is written as a 16-bit value, low byte first, which suits kWordLot. The default number
// 77 is the one the sale test passes to its sell record.
ItemRecord Stack(uint16_t id, uint16_t lot, uint64_t regNo = 77) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    r.ir_Attr[0] = uint8_t(lot);
    r.ir_Attr[1] = uint8_t(lot >> 8);
    return r;
}

// Turns each reported lot change into a recorded call, such as "lot 41 -4" when a stack of four is
// gone.
struct QuestOps : script::ObjectOps {
    void so_ply_ItemLotChange(OrvelObjectClass::OrvelObject& self, uint16_t id, int64_t change) override {
        Call(self, "lot " + std::to_string(id) + " " + std::to_string(change));
    }
};

// Recalculations land in the same call list as the lot changes, so a test that compares the whole
// list also notices a recalculation it did not expect.
struct ProbeOps : IdentityOps {
    void so_allparametercalculate(OrvelObjectClass::OrvelObject& self) override { Call(self, "recalc"); }
};

// Both players get their state here, along with the item table and recording operations. Road
// builds on this fixture.
class LockList : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        UsePlayerOps(&probe);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
        for (Player* p : {alice, bob}) p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
    }
    void TearDown() override {
        // The operations table points at a member of this fixture, so the entry must be removed
        // before the fixture goes.
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    InventoryCellLockList& Locks(Player* p) { return *ItemDB::LockListOf(*p); }
    ItemInventoryCell& Cell(Player* p, uint16_t slot) {
        return *PlayerItems::OfPlayer(*p).inventory.inventory.ib_MutableCell(slot);
    }
    PlayerState& State(Player* p) { return *PlayerState::Of(*p); }
    // Reads the log files back, so a test can prove that a line was written and not just that a
    // call returned false.
    std::string Asserts() { return FilesStartingWith("Assert"); }
    // The command words of the packets the player got, in order.
    std::vector<std::string> Words(Player* p) {
        // The word is stored low byte first, with the department in the upper six bits and the
        // command in the lower ten. The bytes 01 30 make 0x3001, which reads as 12/1.
        std::vector<std::string> w;
        for (const std::string& f : Packets(*p)) {
            const uint16_t c = uint16_t(uint8_t(f[0]) | uint8_t(f[1]) << 8);
            w.push_back(std::to_string(c >> 10) + "/" + std::to_string(c & 0x3FF));
        }
        return w;
    }

    databox_test::TestWorld world;
    QuestOps quests;
    ProbeOps probe;
};

TEST_F(LockList, ASaleAppliesItsRecordsInStoredOrderOnceAndOnlyOnce) {
    Cell(alice, 3).iic_Store(Stack(kWordLot, 4));
    InventoryCellLockList& l = Locks(alice);
    // Asking for the next index does not use it up; it stays the same until the list is advanced.
    const uint16_t n = l.icl_NextIndex();
    // The money record is stored before the cell record, and the expected packets, 4/51 before
    // 12/1, show that they are applied in that order.
    ASSERT_TRUE(l.icl_StoreMoney(n, 100, 0, 1));
    ASSERT_TRUE(l.icl_ClearItem(n, Loc::icl_Make(kInventoryCellLockInv, 3), Loc::icl_Make(kInventoryCellLockInv, 3), Loc::icl_Make(kInventoryCellLockInv, 3)));
    ASSERT_TRUE(l.icl_ItemSell(n, 77, 0, &Cell(alice, 3).iic_Item));
    ASSERT_TRUE(l.icl_OnlyLock(uint16_t(n + 1), kInventoryCellLockInv, 9));  // another request's record stays
    // True means that at least one record was found under the index and applied.
    EXPECT_TRUE(ItemDB::Apply(*alice, n, "Test"));
    EXPECT_EQ(Words(alice), (std::vector<std::string>{"4/51", "12/1"}));
    EXPECT_EQ(State(alice).Money(), 100u);
    EXPECT_TRUE(Cell(alice, 3).iic_Item.ir_IsEmpty());
    EXPECT_EQ(l.icl_Count(), 1);
    // The stack of four left the inventory, and the sale as a whole reports it once.
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"lot 41 -4"});
    // The repeated answer applies nothing and says so.
    EXPECT_FALSE(ItemDB::Apply(*alice, n, "Test"));
    EXPECT_NE(Asserts().find("No Releaser apply - LockIndex maybe wrong"), std::string::npos);
    EXPECT_NE(FilesStartingWith("LockIndexLog").find("Test : " + std::to_string(n)), std::string::npos);
}

TEST_F(LockList, LockTestsSeeBothCellsOtherIndicesAndTheGlobalLock) {
    InventoryCellLockList& l = Locks(alice);
    EXPECT_FALSE(l.icl_IsBusy());
    EXPECT_FALSE(l.icl_HasAnyLock());
    // One record locks two cells: slot 2 as cell A and slot 5 as cell B, both under index 7.
    ASSERT_TRUE(l.icl_StoreItem(7, Loc::icl_Make(kInventoryCellLockInv, 2), Stack(kWordLot, 1), Loc::icl_Make(kInventoryCellLockInv, 2),
                                Loc::icl_Make(kInventoryCellLockInv, 5)));
    struct Case {
        uint8_t box;
        uint16_t slot;
        int index;  // -1: the form without an index
        bool locked;
    } cases[] = {
        {kInventoryCellLockInv, 5, -1, true},   // cell B
        {kInventoryCellLockInv, 2, -1, true},   // cell A
        {kInventoryCellLockInv, 3, -1, false},
        {ItemBoxType::Equipment, 5, -1, false},
        {kInventoryCellLockInv, 5, 7, false},   // its own request
        {kInventoryCellLockInv, 5, 8, true},
    };
    for (const Case& c : cases) {
        // With an index given, records of that same index do not count, so a request is not
        // blocked by its own locks.
        const bool got = c.index < 0 ? l.icl_IsLocked(c.box, c.slot) : l.icl_IsLocked(c.box, c.slot, uint16_t(c.index));
        EXPECT_EQ(got, c.locked) << int(c.box) << "/" << c.slot << " index " << c.index;
        const uint16_t word = Loc::icl_Make(c.box, c.slot);
        // The packed cell word has to give the same result as box and slot passed separately.
        EXPECT_EQ(c.index < 0 ? l.icl_IsLocked(word) : l.icl_IsLocked(word, uint16_t(c.index)), c.locked);
    }
    EXPECT_TRUE(l.icl_IsBusy());
    // Only base records: locked cells, but nothing that changes.
    l.icl_Free(&*alice, 7);
    // A bare lock holds its cell but promises no change, so the list is not busy.
    ASSERT_TRUE(l.icl_OnlyLock(9, kInventoryCellLockInv, 1));
    EXPECT_FALSE(l.icl_IsBusy());
    l.icl_Free(&*alice, 9);
    l.icl_SetGlobalLock(1);
    EXPECT_TRUE(l.icl_IsLocked(kInventoryCellLockInv, 100));
    // The global lock covers cells no record names, and passing an index does not get round it.
    EXPECT_TRUE(l.icl_IsLocked(kInventoryCellLockInv, 100, 3));
    EXPECT_TRUE(l.icl_IsBusy());
    EXPECT_TRUE(l.icl_HasAnyLock());
    l.icl_SetGlobalLock(0);
    EXPECT_FALSE(l.icl_HasAnyLock());
    // Every other object: all locked, nothing stored.
    InventoryLocking::InventoryCellLock& shared = InventoryLocking::SharedCellLock();
    EXPECT_TRUE(shared.icl_IsLocked(kInventoryCellLockInv, 0));
    EXPECT_FALSE(shared.icl_StoreMoney(1, 1, 0, 1));
}

TEST_F(LockList, The145thRecordIsRefusedUntilOneIsFreed) {
    InventoryCellLockList& l = Locks(alice);
    // The loop number serves as both index and slot, so a record can be picked out either way:
    // below, index 20 is freed with its releaser and slot 21 by its cell.
    for (int i = 0; i < InventoryCellLockList::kCapacity; ++i) ASSERT_TRUE(l.icl_OnlyLock(uint16_t(i), kInventoryCellLockInv, uint16_t(i)));
    EXPECT_FALSE(l.icl_StoreFame(500, 1, 1));
    EXPECT_NE(Asserts().find("InventoryLocking::InventoryCellLockList::icl_StoreFame : List Full"), std::string::npos);
    // Reserving room fails on a full list as storing does.
    EXPECT_FALSE(l.icl_Reserve(1));
    l.icl_Free(&*alice, 20);
    // One freed record is enough for the next one to be stored.
    EXPECT_TRUE(l.icl_StoreFame(500, 1, 1));
    // icl_Free by cell takes the first record of that cell A, without its
    // releaser; a cell of none logs.
    l.icl_Free(kInventoryCellLockInv, 21);
    EXPECT_FALSE(l.icl_IsLocked(kInventoryCellLockInv, 21));
    l.icl_Free(kInventoryCellLockInv, 21);
    EXPECT_NE(Asserts().find("icl_Free : No Releaser Free"), std::string::npos);
}

TEST_F(LockList, TheIndexWrapsToZeroButSkipsIndicesStillPending) {
    InventoryCellLockList& l = Locks(alice);
    // Walk the index to 0xFFFF.
    while (l.icl_NextIndex() != 0xFFFF) l.icl_AdvanceIndex();
    l.icl_AdvanceIndex();
    EXPECT_EQ(l.icl_NextIndex(), 0);
    while (l.icl_NextIndex() != 0xFFFE) l.icl_AdvanceIndex();
    // Index 0 is now in use by a stored record and index 1, below, by a pending entry without
    // records. Both must keep the index from being handed out again, or an answer could settle the
    // wrong request.
    ASSERT_TRUE(l.icl_OnlyLock(0, kInventoryCellLockInv, 1));     // still pending from before the wrap
    InventoryCellLockList::Pending p;
    p.index = 1;
    ASSERT_TRUE(l.icl_AddPending(p));            // sent, its records not stored yet
    l.icl_AdvanceIndex();
    // From 0xFFFE the index goes to 0xFFFF as usual. The next advance passes over 0 and 1 and
    // stops at 2.
    EXPECT_EQ(l.icl_NextIndex(), 0xFFFF);
    l.icl_AdvanceIndex();
    EXPECT_EQ(l.icl_NextIndex(), 2);
}

TEST_F(LockList, AmountsNeverWrapAndReservedQuantitiesKeepEachCurrency) {
    // Results are held at the ends of the 64-bit range: 200 less 300 gives 0 and a log line, and
    // two below the top plus 5 gives the top. The third row shows that direction 0 takes money
    // just as -1 does.
    struct Case {
        const char* what;
        uint64_t start;
        uint64_t amount;
        int16_t direction;
        uint64_t end;
        const char* line;  // null: no line
    } money[] = {
        {"64-bit add", 10, 0x100000005ull, 1, 0x10000000Full, nullptr},
        {"take more than held", 200, 300, -1, 0, "InvenCellReleaser_CenChange::icr_Apply : Minus money"},
        {"take all", 300, 300, 0, 0, nullptr},
        {"add past the top", ~0ull - 1, 5, 1, ~0ull, "Money over maximum"},
    };
    InventoryCellLockList& l = Locks(alice);
    for (const Case& c : money) {
        State(alice).SetMoney(c.start);
        const uint16_t n = l.icl_NextIndex();
        // The amount is passed as two 32-bit halves, the low one first: 0x100000005 goes in as 5
        // and 1.
        ASSERT_TRUE(l.icl_StoreMoney(n, uint32_t(c.amount), uint32_t(c.amount >> 32), c.direction));
        ItemDB::Apply(*alice, n, "Test");
        // Each row gets an index of its own, so no row can settle another's record.
        l.icl_AdvanceIndex();
        EXPECT_EQ(State(alice).Money(), c.end) << c.what;
        if (c.line != nullptr) {
            EXPECT_NE(Asserts().find(c.line), std::string::npos) << c.what;
        }
    }
    // The last row ended at the highest amount, so the packet is its two command bytes and eight
    // bytes of FF.
    const std::string last = Packets(*alice).back();
    ASSERT_EQ(last.size(), 10u);
    EXPECT_EQ(last.substr(2), std::string(8, '\xFF'));
    // Fame: subtract to 0 with its line; the client and the database hear.
    State(alice).SetFame(5);
    // Taking 9 from 5 stops at 0 instead of wrapping to a huge number.
    ASSERT_TRUE(l.icl_StoreFame(l.icl_NextIndex(), 9, -1));
    ItemDB::Apply(*alice, l.icl_NextIndex(), "Test");
    EXPECT_EQ(State(alice).Fame(), 0u);
    EXPECT_NE(Asserts().find("Minus fame"), std::string::npos);
    l.icl_AdvanceIndex();

    ASSERT_TRUE(l.icl_StoreMoney(100, 5, 1, 1));           // 2^32 + 5
    ASSERT_TRUE(l.icl_StoreMoney(101, 7, 0, -1));
    // The low half is 0 and the high half 2, which makes 0x200000000 coins.
    ASSERT_TRUE(l.icl_StoreGBCoin(102, 0, 2, 1, 1));       // 2 * 2^32 coins
    ASSERT_TRUE(l.icl_StoreFame(103, 40, 1));
    ASSERT_TRUE(l.icl_StorePointStone(104, 1, 3));
    ASSERT_TRUE(l.icl_StorePointStone(105, 0, 2));
    // Promised amounts are added up with their signs, each currency for itself. Money comes to
    // 0x100000005 less 7, and the two stone kinds are kept apart, with 2 of kind 0 and 3 of kind
    // 1.
    const InventoryLocking::ReservedQuantity q = l.icl_ReservedQuantity();
    EXPECT_EQ(q.money, 0x100000005ll - 7);
    EXPECT_EQ(q.coins, 0x200000000ll);
    EXPECT_EQ(q.fame, 40);
    EXPECT_EQ(q.stone[0], 2);
    EXPECT_EQ(q.stone[1], 3);
}

TEST_F(LockList, CellReleasersReportLotChangesAndTellTheClient) {
    Cell(alice, 0).iic_Store(Stack(kWordLot, 7));
    InventoryCellLockList& l = Locks(alice);
    const uint16_t n = l.icl_NextIndex();
    const uint16_t from = Loc::icl_Make(kInventoryCellLockInv, 0), to = Loc::icl_Make(kInventoryCellLockInv, 1);
    // A move is two records under one index: the first empties the old cell and the second fills
    // the new one, each naming the other's cell as its partner.
    ASSERT_TRUE(l.icl_ClearItem(n, from, from, to));
    ASSERT_TRUE(l.icl_StoreItem(n, to, Stack(kWordLot, 7), to, from));
    ItemDB::Apply(*alice, n, "Test");
    // The seven pieces only changed slots, so the quest side hears of one change of 0 and not of a
    // loss followed by a gain.
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"lot 41 0"});
    const std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 2u);
    // Emptied: 8 bytes, id 0xFFFF and nothing after it.
    EXPECT_EQ(out[0], std::string("\x01\x30", 2) + std::string("\x01\x24", 2) + std::string("\x00\x24", 2) + "\xFF\xFF");
    // The partner cell comes before the changed one. 0x2400 is slot 0, where the stack came from,
    // 0x2401 is slot 1, and 29 00 is item 41.
    EXPECT_EQ(out[1].substr(0, 8), std::string("\x01\x30\x00\x24\x01\x24", 6) + std::string("\x29\x00", 2));
    EXPECT_EQ(Cell(alice, 1).iic_GetLot(), 7u);
}

TEST_F(LockList, PointStonesFurnitureAndFreesWithoutApplying) {
    InventoryCellLockList& l = Locks(alice);
    State(alice).base.hpStones = 10;
    ASSERT_TRUE(l.icl_StorePointStone(1, 0, 3));
    ItemDB::Apply(*alice, 1, "Test");
    EXPECT_EQ(Packets(*alice).back(), std::string("\x03\x50\x0D\x00", 4));  // 20/3 with 13
    // Empties the batch, so the stone packet is not mixed up with later output.
    alice->sp_OutputBatch().pcb_Clear();

    // A furniture moved inside its box: placed before and after.
    PlayerItems& items = PlayerItems::OfPlayer(*alice);
    (void)items;
    ItemRecord chair = Stack(kWordLot, 1);
    chair.ir_Attr[0] = 1;
    ReleaserMessages::FurnitureMoved(*alice, chair, true, true);
    EXPECT_EQ(Rec(*alice).calls.back(), "error 35/32 4545");
    // A furniture request freed unapplied tells the client 4558.
    ASSERT_TRUE(l.icl_StoreFurniture(2, Loc::icl_Make(3, 4), chair, Loc::icl_Make(3, 4), Loc::icl_Make(3, 4)));
    // Money shares the index with the furniture record, to show that freeing lets go of the whole
    // request and applies none of it.
    ASSERT_TRUE(l.icl_StoreMoney(2, 50, 0, 1));
    ItemDB::Free(*alice, 2);
    EXPECT_EQ(Rec(*alice).calls.back(), "error 35/32 4558");
    EXPECT_EQ(State(alice).Money(), 0u);
    EXPECT_EQ(l.icl_Count(), 0);
}

TEST_F(LockList, ADamagedChainIsRebuiltEmptyAndItsOwnerCut) {
    InventoryCellLockList& l = Locks(alice);
    // Starting from 0 makes the balance count the records applied, at 10 each.
    State(alice).SetMoney(0);
    ASSERT_TRUE(l.icl_StoreMoney(4, 10, 0, 1));
    ASSERT_TRUE(l.icl_StoreMoney(4, 10, 0, 1));
    ASSERT_TRUE(l.icl_StoreMoney(4, 10, 0, 1));
    l.icl_Slot(1).next = 500;  // points past the list
    // The walk applies two records and then meets the link to 500, outside the 144 slots. The
    // third record is never reached, so the balance ends at 20 and the result is false.
    EXPECT_FALSE(l.icl_Apply_N_Free_Checked(*alice, 4, 0));
    EXPECT_EQ(l.icl_Count(), 0);
    EXPECT_EQ(State(alice).Money(), 20u);  // the records before the damage stay applied
    const std::string log = FilesStartingWith("LockIndexLog");
    EXPECT_NE(log.find("LockedCell List MaxSize : 144, icll_List MaxSize : 144"), std::string::npos);
    EXPECT_NE(log.find("LockedCell ListStruct NULL"), std::string::npos);
}

// The bytes are copied into strings, because the test reads them after the call that delivered
// them has returned. A later message of the same kind replaces the earlier one.
struct StorageCapture : SocialService {
    std::string guild, academy;
    void gsr_StorageChange(const uint8_t* m, int n) override { guild.assign(reinterpret_cast<const char*>(m), size_t(n)); }
    void gars_StorageChange(const uint8_t* m, int n) override {
        academy.assign(reinterpret_cast<const char*>(m), size_t(n));
    }
};

TEST_F(LockList, SharedStorageChangesGoOutWithTheirLayouts) {
    StorageCapture capture;
    SocialService::Install(&capture);
    State(alice).guildNo = 9;
    const uint16_t guildCell = Loc::icl_Make(ItemBoxType::GuildStorage, 3);
    InventoryCellLockList& l = Locks(alice);
    // Into the guild storage from the inventory: the lot grew from 0 to 5.
    ASSERT_TRUE(l.icl_StoreItem(1, guildCell, Stack(kWordLot, 5), guildCell, Loc::icl_Make(kInventoryCellLockInv, 0)));
    ItemDB::Apply(*alice, 1, "Test");
    // The layout ends with the 64-bit lot: the item id stands at 36, the lot at 38, and 38 plus 8
    // gives 46.
    ASSERT_EQ(capture.guild.size(), 46u);
    const std::string& m = capture.guild;
    EXPECT_EQ(m.substr(0, 2), std::string("\x93\x74", 2));  // 29/147
    EXPECT_EQ(uint8_t(m[13]), 1);                              // stacks
    EXPECT_EQ(uint8_t(m[14]), 3);                              // the slot
    EXPECT_EQ(uint8_t(m[15]), 1);                              // grew
    EXPECT_EQ(m.substr(36, 2), std::string("\x29\x00", 2));
    EXPECT_EQ(m.substr(38, 8), std::string("\x05\0\0\0\0\0\0\0", 8));
    // An academy record names no academy cell: nothing stored, nothing sent.
    uint32_t values[8] = {};
    // The upper halves of words 2 and 6 each hold a cell. With inventory cells in both there is no
    // academy cell to work on, so the record is refused.
    values[2] = uint32_t(Loc::icl_Make(kInventoryCellLockInv, 1)) << 16;
    values[6] = uint32_t(Loc::icl_Make(kInventoryCellLockInv, 2)) << 16;
    EXPECT_FALSE(l.icl_LinktoItem(2, values, Stack(kWordLot, 1)));
    // Only word 6 changes, and now that it names an academy cell the same call stores the record.
    values[6] = uint32_t(Loc::icl_Make(ItemBoxType::GuildAcademyReward, 4)) << 16;
    ASSERT_TRUE(l.icl_LinktoItem(2, values, Stack(kWordLot, 1)));
    ItemDB::Apply(*alice, 2, "Test");
    EXPECT_EQ(capture.academy.size(), 178u);
    SocialService::Install(nullptr);
}

// --- the road ---

class Road : public LockList {
protected:
    // What the player is told, 777 on 12/5, when a request cannot be made or sent, or is let go
    // after its link was cut.
    ItemDB::FailAnswer fail{{12, 5}, 777};
};

TEST_F(Road, NothingIsStoredForARequestThatCannotBeSentOrDoesNotFit) {
    GameDBLinks().sls_Reset();
    {
        ItemDB::Request r(*alice, 2, "Test::Req", fail);
        // Room in the list is checked when the request is made, the link only when it is sent, so
        // this one is still fine here.
        ASSERT_TRUE(r.Ok());
        EXPECT_FALSE(r.Send(10));  // no verified link
    }
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"error 12/5 777"});
    // The room set aside for the unsent request has been given back along with its pending entry.
    EXPECT_EQ(Locks(alice).icl_FreeRecords(), InventoryCellLockList::kCapacity);
    EXPECT_EQ(Locks(alice).icl_PendingCount(), 0);
    // More records than the list has free: refused before anything is built.
    for (int i = 0; i < 143; ++i) ASSERT_TRUE(Locks(alice).icl_OnlyLock(9, kInventoryCellLockInv, 0));
    Rec(*alice).calls.clear();
    // 143 of the 144 records are taken, so a request for two does not fit even though one would.
    ItemDB::Request big(*alice, 2, "Test::Req", fail);
    EXPECT_FALSE(big.Ok());
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"error 12/5 777"});
}

TEST_F(Road, ACutLinkFreesTheRequestsInDoubtAndCutsThePlayer) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    State(alice).SetMoney(1000);
    uint16_t index;
    {
        ItemDB::Request r(*alice, 1, "Test::Req", fail);
        ASSERT_TRUE(r.Ok());
        // Kept for the late answer at the end, since the request object is gone by then.
        index = r.LockIndex();
        r.Packet().pp_SetProtocol(13, 122);
        // Records are stored only once the send has succeeded; a failed send then leaves nothing
        // to undo.
        ASSERT_TRUE(r.Send(8));
        ASSERT_TRUE(r.Locks().icl_StoreMoney(r.LockIndex(), 300, 0, -1));
        r.Done();
    }
    // A finished request has used its index, so the next one gets another and their answers cannot
    // be confused.
    EXPECT_NE(Locks(alice).icl_NextIndex(), index);
    EXPECT_EQ(db.Sent().size(), 1u);
    EXPECT_FALSE(ItemDB::CheckLinks(*alice));  // the link is alive: nothing happens
    GameDBLinks().sls_Cut(0);
    EXPECT_TRUE(ItemDB::CheckLinks(*alice));
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"error 12/5 777"});
    EXPECT_EQ(Locks(alice).icl_Count(), 0);
    // The 300 were only promised. Freeing the record drops the promise without touching the
    // balance.
    EXPECT_EQ(State(alice).Money(), 1000u);
    // The late answer finds nothing to apply.
    EXPECT_FALSE(ItemDB::Apply(*alice, index, "Test"));
    EXPECT_EQ(State(alice).Money(), 1000u);
}

// The player's routine watches the link of a request in flight from the
// round after it was sent (its mark), and finds the cut.
TEST_F(Road, ThePlayersRoutineFindsTheCutLinkOfARequestInFlight) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    InstallPlayerItemBoxes();
    // A destructor takes the operations out again, so this also happens when a failed ASSERT
    // leaves the test early.
    struct Restore {
        ~Restore() { ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr); }
    } restore;
    auto routine = [&] { return item::ObjectOps::Of(*alice).sp_ItemDBLinkCheck(*alice); };
    EXPECT_FALSE(routine());
    {
        ItemDB::Request r(*alice, 1, "Test::Req", fail);
        ASSERT_TRUE(r.Ok());
        r.Packet().pp_SetProtocol(13, 122);
        ASSERT_TRUE(r.Send(8));
        r.Done();
    }
    // With the link up, a round reports nothing. It also has to come before the cut, because a
    // request is watched only from the round after it was sent.
    EXPECT_FALSE(routine());
    GameDBLinks().sls_Cut(0);
    EXPECT_TRUE(routine());
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"error 12/5 777"});
    EXPECT_EQ(Locks(alice).icl_Count(), 0);
}

// A peer answers each link in order but not the links among themselves: a
// player's requests share his own link, so a later save of an item (a fed
// horse's hunger) is never overtaken by an earlier one (its mount's).
TEST_F(Road, APlayersRequestsShareHisOwnLinkWhileOthersAreUp) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ServerLinkSet<GameDBSession>& set = GameDBLinks();
    // The character number decides the link, so it is set before the first request is made.
    Rec(*alice).charNo = 504;  // his link is 0, the captured one
    // Starts at 1 because link 0 is held by the capture. With the others connected and verified
    // too, a request could go elsewhere if the choice were not tied to the player.
    for (int i = 1; i < ServerLinkSetBase::kLinks; ++i) {
        set.sls_Session(i).zbs_SetState(ZoneBaseSession::kConnected);
        set.sls_SetVerified(set.sls_Session(i));
    }
    for (int n = 0; n < 3; ++n) {
        ItemDB::Request r(*alice, 1, "Test::Req", fail);
        ASSERT_TRUE(r.Ok());
        r.Packet().pp_SetProtocol(13, 73);
        ASSERT_TRUE(r.Send(8));
        r.Done();
    }
    // The link set is shared by the tests, so the links opened here are cut again before the
    // result is checked.
    for (int i = 1; i < ServerLinkSetBase::kLinks; ++i) set.sls_Cut(i);
    // A request sent over another link would be missing from this capture.
    EXPECT_EQ(db.Sent().size(), 3u);
}

TEST_F(Road, TheFameSaveWaitsUntilNoOtherAmountIsPending) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    InventoryCellLockList& l = Locks(alice);
    // Two fame changes are in flight. Settling the first leaves 7 promised, so the save is held
    // back; settling the second sends a single save with the sum, 12.
    ASSERT_TRUE(l.icl_StoreFame(1, 5, 1));
    ASSERT_TRUE(l.icl_StoreFame(2, 7, 1));
    ItemDB::Apply(*alice, 1, "Test");
    EXPECT_TRUE(db.Sent().empty());  // the other change may already be in the database's value
    ItemDB::Apply(*alice, 2, "Test");
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 2), std::string("\x70\x10", 2));  // 4/112
    EXPECT_EQ(sent[0].substr(6, 4), std::string("\x0C\0\0\0", 4));
    EXPECT_EQ(State(alice).Fame(), 12u);
}

TEST_F(Road, AMoneyChangeAppliesOnlyOnTheDatabasesAnswer) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    State(alice).SetMoney(1000);
    // The last argument chooses the direction: false takes the money, true gives it.
    ASSERT_TRUE(money_change::so_ply_IncDecMoney(*alice, 300, false));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Twelve bytes come before the amount, which takes four, and the direction takes one.
    ASSERT_EQ(sent[0].size(), 17u);
    EXPECT_EQ(sent[0].substr(0, 2), std::string("\x7A\x34", 2));  // 13/122
    const uint16_t handle = Handle(alice);
    EXPECT_EQ(sent[0].substr(2, 2), std::string(reinterpret_cast<const char*>(&handle), 2));
    EXPECT_EQ(sent[0].substr(12, 5), std::string("\x2C\x01\0\0\0", 5));  // 300, taken
    EXPECT_EQ(State(alice).Money(), 1000u) << "nothing before the answer";
    // Promised money is not free to spend: 1000 less 300 leaves 700, short of the 800 asked.
    EXPECT_FALSE(money_change::so_ply_IncDecMoney(*alice, 800, false)) << "300 of the 1000 are promised";

    // Plays the database's reply with command word, handle and character number. It holds no lock
    // index. Command 123 goes to the success handler, any other to the failure handler.
    auto answer = [&](uint16_t command, uint32_t charNo) {
        Packet p(8);
        p.Put<uint16_t>(0, uint16_t(13 << 10 | command));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, charNo);
        GameDBSession session;
        (command == 123 ? ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYSUC_ACK
                        : ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYFAIL_ACK)(session, p.data(), p.n);
    };
    // The handle is right but the character number is not, so a reply meant for someone else
    // cannot settle alice's change.
    answer(123, 999);  // another character: dropped
    EXPECT_EQ(State(alice).Money(), 1000u);
    answer(123, 501);
    EXPECT_EQ(State(alice).Money(), 700u);
    EXPECT_EQ(Locks(alice).icl_Count(), 0);
    const std::vector<std::string> told = Words(alice);
    EXPECT_NE(std::find(told.begin(), told.end(), "4/51"), told.end()) << "the client sees the money";

    ASSERT_TRUE(money_change::so_ply_IncDecMoney(*alice, 50, true));
    answer(124, 501);
    EXPECT_EQ(State(alice).Money(), 700u) << "a refused change is let go";
    EXPECT_EQ(Locks(alice).icl_Count(), 0);
    answer(123, 501);  // nothing waits any more
    EXPECT_EQ(State(alice).Money(), 700u);
}

// --- the reward inventory and the answers' lengths ---

TEST_F(LockList, RewardPagesAskForTheirSlotsAndStayInSixteenBits) {
    // A page is 24 slots, so page 2 covers 48 to 71. Page 2729 ends at 65519 and still fits; page
    // 2730 would run from 65520 to 65543, beyond 16 bits, and is refused.
    struct Case {
        uint16_t page;
        bool ok;
        uint16_t first, last;
    } cases[] = {{0, true, 0, 23}, {2, true, 48, 71}, {2729, true, 65496, 65519}, {2730, false, 0, 0}, {0xFFFF, false, 0, 0}};
    for (const Case& c : cases) {
        uint16_t first = 0, last = 0;
        EXPECT_EQ(RewardInventory::PageSlots(c.page, &first, &last), c.ok) << c.page;
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

TEST_F(LockList, AnswerHandlersDropShortPackets) {
    // The 18 of the first handler is the header that precedes the item records in the reward
    // answer built in the next test.
    const ShortCase<GameDBSession> db[] = {
        {&ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK, 18},
        {&ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK, 15},
        {&ItemGameDBPackets::gds_NC_ITEMDB_QUESTREWARD_ACK, 8},
    };
    ExpectDropped(SendShort(db));
}

TEST_F(LockList, RewardAnswerFillsThePageAndRefusesOtherResults) {
    // The cell word is stored low byte first: 0x0805 is box 2 in the upper six bits and slot 5
    // below. The leading 0 holds the place of the length.
    std::vector<uint8_t> rec = {0, 0x05, 0x08};  // slot 5 of box 2
    for (int i = 0; i < 8; ++i) rec.push_back(uint8_t(i + 1));
    rec.push_back(kWordLot);
    rec.push_back(0);
    rec.push_back(3);
    rec.push_back(0);
    // The length leaves out its own byte. With two bytes of cell, eight of number, two of id and
    // two of lot it is 14.
    rec[0] = uint8_t(rec.size() - 1);
    Packet p(18 + int(rec.size()));
    p.Put<uint16_t>(0, MakeCommandWord(4, 154));
    p.Put<uint16_t>(2, Handle(alice));
    p.Put<uint32_t>(4, 501);
    // 4608 is the result the handler accepts; the same packet is sent again further down with 4700
    // and refused.
    p.Put<uint16_t>(13, 4608);
    p.Put<uint8_t>(17, 1);
    std::memcpy(p.data() + 18, rec.data(), rec.size());
    GameDBSession s;
    ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK(s, p.data(), p.n);
    // The item is found in cell 0 although its cell word names slot 5.
    EXPECT_EQ(PlayerItems::OfPlayer(*alice).rewardStorage.ib_Cell(0).iic_Item.ir_ItemID, kWordLot);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(0, 3), std::string("\x2D\x30\x01", 3));
    // A count beyond the bytes: only what is inside n loads.
    p.Put<uint8_t>(17, 200);
    ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK(s, p.data(), p.n);
    // The packet claims 200 records but holds the bytes of one, so loading stops at its end.
    EXPECT_EQ(PlayerItems::OfPlayer(*alice).rewardStorage.ib_CountItems(), 1);
    alice->sp_OutputBatch().pcb_Clear();
    p.Put<uint16_t>(13, 4700);
    ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK(s, p.data(), p.n);
    // The client gets 12/46 with the database's result passed on: 5C 12 is 0x125C, or 4700.
    EXPECT_EQ(Packets(*alice), std::vector<std::string>{std::string("\x2E\x30\x5C\x12", 4)});
}

} // namespace
