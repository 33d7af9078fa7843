// Moving items between cells, splitting stacks with the lot history, and
// the storages' money and pages: what each request sends the database,
// what it refuses, and that nothing changes before the success answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "item/ItemSplit.h"
#include "item/ItemStorage.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;

constexpr uint16_t kToken = 62;   // a 16-bit stack of at most 100
constexpr uint16_t kGold = 42;    // a 32-bit stack of at most 100000
constexpr uint16_t kStorageRelocSword = 45;   // no stack
constexpr uint8_t kStorageRelocInv = ItemBoxType::Inventory, kStore = ItemBoxType::AccountStorage,
                  kGuild = ItemBoxType::GuildStorage;
constexpr uint32_t kGuildNo = 77;

// The lot is written through the attribute class found for the item id, because stack width
// differs by item: kToken keeps 16 bits and kGold 32. The id must therefore name an item that the
// loaded tables know.
ItemRecord StorageRelocStack(uint16_t id, uint32_t lot, uint64_t regNo) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
    return r;
}

using zone_test::U16;
using zone_test::U32;
using zone_test::U64;
using zone_test::Command;

// Fixture in which alice makes every request. The helpers build the client's packets and the
// database's answers by hand and pass them straight to the handlers, so a test decides when, and
// whether, an answer arrives. In the packets checked below, 501 is alice's character number and
// 9001 is the account number that owns her account storage.
class Storages : public RecordFixture {
protected:
    // The tables are written to disk before they are loaded, and a null result from the load means
    // success. A failed ASSERT here leaves SetUp at once and gtest then skips the test body, so no
    // test runs against missing items.
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        for (Player* p : {alice, bob}) {
            // The state is created here because State() dereferences PlayerState::Of without a
            // check.
            p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
            p->so_SetMode(1);
        }
        // The guild storages are shared by the whole process, so a box or money left there would
        // otherwise carry over into the next test. They are cleared on both sides of each test.
        GuildStorage::TheGuildStorages().gsm_Clear();
    }
    void TearDown() override {
        GuildStorage::TheGuildStorages().gsm_Clear();
        RecordFixture::TearDown();
    }

    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    PlayerState& State() { return *PlayerState::Of(*alice); }
    // A type other than the two storages gives the inventory, equipment included, so a test that
    // needs worn items must reach for Items().inventory.equipment itself. Asking for the guild box
    // also opens guild 77's storage; repeated gsm_Open calls are expected to give the same
    // storage.
    ItemBag& Box(uint8_t type) {
        if (type == kStore) return Items().accountStorage;
        if (type == kGuild) return GuildStorage::TheGuildStorages().gsm_Open(kGuildNo).box;
        return Items().inventory.inventory;
    }
    ItemInventoryCell& Cell(uint8_t type, uint16_t slot) { return *Box(type).ib_MutableCell(slot); }
    // Writes the cell directly, with no request and no lock. The registration number is built from
    // box and slot, so items in different cells get different numbers as long as slots stay below
    // 256; slot 5 of a box is numbered 5 above its slot 0.
    void Put(uint8_t type, uint16_t slot, uint16_t id, uint32_t lot) {
        Cell(type, slot).iic_Store(StorageRelocStack(id, lot, 0x1000 + type * 0x100 + slot));
    }
    // An empty cell reads as 0 without asking for its lot. Where a test must know that the item
    // itself is gone, it checks ir_IsEmpty instead.
    uint32_t Lot(uint8_t type, uint16_t slot) {
        const ItemInventoryCell& c = Cell(type, slot);
        return c.iic_Item.ir_IsEmpty() ? 0 : c.iic_GetLot();
    }
    // The guild number has to be set before the storage is opened for alice. The withdraw grade is
    // a separate step, so passing false leaves the state in which the storage is open but taking
    // out is still refused, with 591 for items and 5252 for money.
    void OpenGuild(bool grade) {
        State().guildNo = kGuildNo;
        GuildStorage::TheGuildStorages().gsm_Open(kGuildNo);
        ItemStorage::sp_GuildStorageOpen(*alice);
        if (grade) ItemStorage::SetGuildWithdrawGrade(*alice, 0);
    }
    // Request 12/11: the source cell word at offset 2 and the destination at 4. Refusals and
    // results come back as 12/12.
    void Reloc(uint16_t from, uint16_t to) {
        Packet p(6);
        p.Put<uint16_t>(0, MakeCommandWord(12, 11));
        p.Put<uint16_t>(2, from);
        p.Put<uint16_t>(4, to);
        ItemReloc::sp_NC_ITEM_RELOC_REQ(*alice, p.data(), p.n);
    }
    // Request 12/13: laid out like the relocation, with the lot to split off added at offset 6 as
    // 32 bits, although the database request carries lots as 16 bits.
    void Split(uint16_t from, uint16_t to, uint32_t lot) {
        Packet p(10);
        p.Put<uint16_t>(0, MakeCommandWord(12, 13));
        p.Put<uint16_t>(2, from);
        p.Put<uint16_t>(4, to);
        p.Put<uint32_t>(6, lot);
        ItemSplit::sp_NC_ITEM_SPLIT_REQ(*alice, p.data(), p.n);
    }
    // Deposit (28), withdrawal (30) and guild withdrawal (38) share one 10-byte layout, so the
    // command number alone picks the handler. Another number calls nothing.
    void Money(uint32_t command, uint64_t amount) {
        Packet p(10);
        p.Put<uint16_t>(0, MakeCommandWord(12, command));
        p.Put<uint64_t>(2, amount);
        if (command == 28) ItemStorage::sp_NC_ITEM_DEPOSIT_REQ(*alice, p.data(), p.n);
        if (command == 30) ItemStorage::sp_NC_ITEM_WITHDRAW_REQ(*alice, p.data(), p.n);
        if (command == 38) ItemStorage::sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(*alice, p.data(), p.n);
    }
    // An answer {handle, charNo, then the fields}.
    Packet Answer(uint32_t command, int n) {
        // The size n counts the 8 bytes of header filled in here, so a caller's own fields start
        // at offset 8. The handle and character number must be alice's for the answer to find her.
        Packet p(n);
        p.Put<uint16_t>(0, MakeCommandWord(13, command));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, 501);
        return p;
    }
    // Joins the recorded calls, each ended by a semicolon, and empties the record, so the next
    // check sees just what came after. Tests also call it and drop the result to discard what
    // their own setup caused.
    std::string Calls() {
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        Rec(*alice).calls.clear();
        return all;
    }

    databox_test::TestWorld world;
};

// --- relocation ---

TEST_F(Storages, RelocationChoosesItsOperationOrRefusesByTheTwoCells) {
    // One row per outcome. An empty answer means that the client hears nothing yet because a
    // database request went out; a refused row has request 0 and an error text of the form "error
    // header/type code;".
    struct Case {
        const char* name;
        uint8_t fromBox;
        uint16_t fromSlot;
        uint32_t fromLot;
        uint16_t toWord;
        uint32_t toLot;  // 0: empty
        uint16_t request;  // the database command sent, 0 for none
        const char* answer;
        bool fullInventory = false;
        bool storageOpen = true;
        bool guildGrade = true;
    };
    // A token stack holds 100, and that decides the operation. 30 onto 70 makes exactly 100 and
    // merges (46); 30 onto 90 would make 120, so 10 move and 20 stay (49); 30 onto 100 finds no
    // room and the stacks change places (43). From the guild storage neither a top-up nor an
    // exchange is possible, so the first becomes a whole move to a free cell (40), or 522 without
    // one, and the second is refused with 586. Slots 71 and 72 are the two sides of the account
    // storage's end.
    const Case cases[] = {
        {"onto its own cell", kStorageRelocInv, 0, 30, Loc::icl_Make(kStorageRelocInv, 0), 0, 0, "error 12/12 577;"},
        {"30 onto 90: tops up", kStorageRelocInv, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 90, 49, ""},
        {"30 onto 90, no way back: whole to a free cell", kGuild, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 90, 40, ""},
        {"30 onto 90, no way back, no free cell", kGuild, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 90, 0, "error 12/12 522;",
         true},
        {"30 onto a full 100: exchange", kStorageRelocInv, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 100, 43, ""},
        {"30 onto a full 100, no way back", kGuild, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 100, 0, "error 12/12 586;"},
        {"30 onto 70: merge", kStorageRelocInv, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 70, 46, ""},
        {"into the guild storage", kStorageRelocInv, 0, 30, Loc::icl_Make(kGuild, 0), 0, 0, "error 12/12 582;"},
        {"into a closed account storage", kStorageRelocInv, 0, 30, Loc::icl_Make(kStore, 0), 0, 0, "error 12/12 582;", false,
         false},
        {"out of the guild storage before the grade came", kGuild, 0, 30, Loc::icl_Make(kStorageRelocInv, 1), 0, 0,
         "error 12/12 591;", false, true, false},
        {"an unknown box", kStorageRelocInv, 0, 30, Loc::icl_Make(5, 0), 0, 0, "error 12/12 579;"},
        {"a box type past 16", kStorageRelocInv, 0, 30, 0x4400, 0, 0, "error 12/12 579;"},
        {"the account storage's usable end", kStorageRelocInv, 0, 30, Loc::icl_Make(kStore, 72), 0, 0, "error 12/12 580;"},
        {"into the account storage", kStorageRelocInv, 0, 30, Loc::icl_Make(kStore, 71), 0, 40, ""},
        {"an empty source", kStorageRelocInv, 3, 0, Loc::icl_Make(kStorageRelocInv, 4), 0, 0, "error 12/12 581;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row, so the count of sent packets below belongs to this row
        // alone.
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        // Rows that send a request never get an answer, so their cells stay locked and their lot
        // history stays pending. Without this reset the next row would be refused with 578 for a
        // request in flight instead of reaching its own case.
        Items().inventory.inventory.ib_clear();
        Items().accountStorage.ib_clear();
        Items().storage = {};
        Items().lots.ili_Clear();
        GuildStorage::TheGuildStorages().gsm_Clear();
        ItemDB::LockListOf(*alice)->icl_Clear();
        State().storageKeeper = c.storageOpen;
        OpenGuild(c.guildGrade);
        // Swords do not stack, so 48 of them leave no free cell. This must come before the two Put
        // calls below, which then overwrite slot 1 with the 90 tokens the row is about.
        if (c.fullInventory)
            for (uint16_t s = 0; s < 48; ++s) Put(kStorageRelocInv, s, kStorageRelocSword, 1);
        if (c.fromLot != 0) Put(c.fromBox, c.fromSlot, kToken, c.fromLot);
        if (c.toLot != 0) Put(Loc::icl_Box(c.toWord), Loc::icl_Slot(c.toWord), kToken, c.toLot);
        // Drops what opening the guild storage sent to the client, so that the comparison sees the
        // relocation's answer alone.
        Calls();
        Reloc(Loc::icl_Make(c.fromBox, c.fromSlot), c.toWord);
        EXPECT_EQ(Calls(), c.answer);
        const std::vector<std::string> sent = db.Sent();
        if (c.request == 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, c.request));
        EXPECT_EQ(U16(sent[0], 2), Handle(alice));
        EXPECT_EQ(U32(sent[0], 4), 501u);
    }
}

TEST_F(Storages, RequestsCarryOwnersAndLotsAndTheFreeCellTheStackGoesTo) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // This flag is what counts as an open account storage; the second half of the test needs it.
    State().storageKeeper = true;
    OpenGuild(true);
    // From the guild storage onto 90 that may not go back: slot 0 is free.
    Put(kGuild, 0, kToken, 30);
    Put(kStorageRelocInv, 1, kToken, 90);
    Reloc(Loc::icl_Make(kGuild, 0), Loc::icl_Make(kStorageRelocInv, 1));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0], 8), kGuildNo);                    // source owner
    EXPECT_EQ(U32(sent[0], 12), 501u);                       // destination owner
    EXPECT_EQ(U16(sent[0], 26), Loc::icl_Make(kStorageRelocInv, 0));     // the free cell
    // The whole stack of 30 travels, not the 10 that would have fitted onto the 90.
    EXPECT_EQ(U32(sent[0], 32), 30u);
    // The first request is never answered, so its locks and pending lots are removed by hand
    // before the second one can be accepted.
    ItemDB::LockListOf(*alice)->icl_Clear();
    Items().lots.ili_Clear();
    // Top up 90 from the account storage: moved 10, account and character.
    Items().inventory.inventory.ib_clear();
    Put(kStore, 5, kToken, 30);
    Put(kStorageRelocInv, 1, kToken, 90);
    Reloc(Loc::icl_Make(kStore, 5), Loc::icl_Make(kStorageRelocInv, 1));
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, 49));
    // Moved lot: the limit of 100 less the 90 already there gives 10.
    EXPECT_EQ(U16(sent[0], 12), 10u);
    // The owner depends on the box: the account number for the account storage, the character
    // number for the inventory.
    EXPECT_EQ(U32(sent[0], 14), 9001u);
    EXPECT_EQ(U32(sent[0], 26), 501u);
    // Both lots are those from before the move, 30 and 90, not the resulting 20 and 100.
    EXPECT_EQ(U32(sent[0], 38), 30u);
    EXPECT_EQ(U32(sent[0], 42), 90u);
}

TEST_F(Storages, ARelocationAppliesOnlyOnItsSuccessAndOneIsInFlightAtATime) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(kStorageRelocInv, 0, kToken, 30);
    Put(kStorageRelocInv, 1, kToken, 70);
    Put(kStorageRelocInv, 2, kStorageRelocSword, 1);
    Reloc(Loc::icl_Make(kStorageRelocInv, 0), Loc::icl_Make(kStorageRelocInv, 1));
    const std::vector<std::string> first = db.Sent();
    ASSERT_EQ(first.size(), 1u);
    // The request is already with the database, yet both stacks still hold their old lots: the
    // change waits for the answer.
    EXPECT_EQ(Lot(kStorageRelocInv, 0), 30u);
    EXPECT_EQ(Lot(kStorageRelocInv, 1), 70u);
    // A second request, even of other cells, waits for the first.
    Reloc(Loc::icl_Make(kStorageRelocInv, 2), Loc::icl_Make(kStorageRelocInv, 9));
    EXPECT_EQ(Calls(), "error 12/12 578;");
    // Sent() hands over the packets gathered since its last call, so an empty result shows that
    // the second request never reached the database.
    EXPECT_TRUE(db.Sent().empty());
    // The refusal frees the cells and changes nothing.
    Packet fail = Answer(48, 12);
    // In the failure answer the code comes first, at 8, and the lock index follows at 10; the
    // success answer below has the lock index at 8. In both it is the value the request carried at
    // offset 16, and it leads the handler back to the locked cells.
    fail.Put<uint16_t>(8, 4321);
    fail.Put<uint16_t>(10, U16(first[0], 16));
    ItemReloc::gds_NC_ITEMDB_MERGEFAIL_ACK(fail.data(), fail.n);
    // The database's code goes on to the client unchanged.
    EXPECT_EQ(Calls(), "error 12/12 4321;");
    EXPECT_EQ(Lot(kStorageRelocInv, 0), 30u);
    EXPECT_EQ(Lot(kStorageRelocInv, 1), 70u);
    EXPECT_EQ(ItemDB::LockListOf(*alice)->icl_Count(), 0);
    // Again, confirmed: the source empties and the stack holds 100.
    Reloc(Loc::icl_Make(kStorageRelocInv, 0), Loc::icl_Make(kStorageRelocInv, 1));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    Packet ok = Answer(47, 20);
    ok.Put<uint16_t>(8, U16(sent[0], 16));
    // The success answer names the surviving stack, the destination's, and the lot the database
    // holds for it, 30 + 70 = 100.
    ok.Put<uint64_t>(10, Cell(kStorageRelocInv, 1).iic_Item.ir_RegNo);
    ok.Put<uint16_t>(18, 100);
    ItemReloc::gds_NC_ITEMDB_MERGESUC_ACK(ok.data(), ok.n);
    EXPECT_EQ(Calls(), "error 12/12 577;");
    EXPECT_TRUE(Cell(kStorageRelocInv, 0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Lot(kStorageRelocInv, 1), 100u);
    // The lots agree, so no merge mismatch is logged.
    EXPECT_EQ(FilesStartingWith("ItemMSLog"), "");
    // The same answer again applies nothing.
    ItemReloc::gds_NC_ITEMDB_MERGESUC_ACK(ok.data(), ok.n);
    // The first answer released the lock entries, so the repeated index finds nothing to apply and
    // is written to the lock log instead. Otherwise a doubled answer could move items twice.
    EXPECT_NE(FilesStartingWith("LockIndexLog").find("GameDBSession::gds_NC_ITEMDB_MERGESUC_ACK : "),
              std::string::npos);
}

TEST_F(Storages, AMergeWhoseLotDiffersFromTheDatabasesIsLoggedAndCutAfter577) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(kStorageRelocInv, 0, kToken, 30);
    Put(kStorageRelocInv, 1, kToken, 70);
    Reloc(Loc::icl_Make(kStorageRelocInv, 0), Loc::icl_Make(kStorageRelocInv, 1));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    Packet ok = Answer(47, 20);
    ok.Put<uint16_t>(8, U16(sent[0], 16));
    ok.Put<uint64_t>(10, Cell(kStorageRelocInv, 1).iic_Item.ir_RegNo);
    // The server's own sum is 100; the answer claims 99 to make the two disagree.
    ok.Put<uint16_t>(18, 99);
    ItemReloc::gds_NC_ITEMDB_MERGESUC_ACK(ok.data(), ok.n);
    EXPECT_EQ(Calls(), "error 12/12 577;");
    // The log gives the character, then the server's lot and the database's. The client has still
    // been told 577, and the lot history entry is closed as after a clean merge.
    EXPECT_NE(AllLogs().find("501 Merge Error 100/99"), std::string::npos);
    EXPECT_EQ(Items().lots.ili_Pending(), 0u);
}

TEST_F(Storages, AMergeOrTopUpWhoseLotsDoNotFitSixteenBitsIsRefused) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // The sum of 80000 is within gold's stack limit of 100000, and each 40000 fits 16 bits, but
    // the merged lot does not, since 65535 is the most a 16-bit field holds. The refusal must
    // leave no lock and no pending lot behind, or later requests would be held up.
    Put(kStorageRelocInv, 0, kGold, 40000);
    Put(kStorageRelocInv, 1, kGold, 40000);
    Reloc(Loc::icl_Make(kStorageRelocInv, 0), Loc::icl_Make(kStorageRelocInv, 1));
    EXPECT_EQ(Calls(), "error 12/12 580;");
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(ItemDB::LockListOf(*alice)->icl_Count(), 0);
    EXPECT_EQ(Items().lots.ili_Pending(), 0u);
}

// --- splitting and the lot check ---

TEST_F(Storages, SplitRefusalsAndTheNewStack) {
    struct Case {
        const char* name;
        uint32_t sourceLot;
        uint16_t id;
        uint16_t to;
        uint32_t lot;
        const char* answer;
    };
    // A split has to leave something on both sides, so of 10 tokens 1 to 9 may go: 0 and 10 are
    // refused, 9 is sent. The target must be empty even if it holds the same item. The source cell
    // is occupied too, but gets its own code, 1093. For the 70000 gold the 5 asked would fit; it
    // is the source's lot, also part of the request, that exceeds 16 bits.
    const Case cases[] = {
        {"all of it", 10, kToken, Loc::icl_Make(kStorageRelocInv, 5), 10, "error 12/14 1097;"},
        {"nothing", 10, kToken, Loc::icl_Make(kStorageRelocInv, 5), 0, "error 12/14 1097;"},
        {"onto an occupied cell", 10, kToken, Loc::icl_Make(kStorageRelocInv, 1), 5, "error 12/14 1094;"},
        {"onto itself", 10, kToken, Loc::icl_Make(kStorageRelocInv, 0), 5, "error 12/14 1093;"},
        {"into the guild storage", 10, kToken, Loc::icl_Make(kGuild, 0), 5, "error 12/14 1100;"},
        {"into the closed account storage", 10, kToken, Loc::icl_Make(kStore, 0), 5, "error 12/14 1091;"},
        {"a lot past 16 bits", 70000, kGold, Loc::icl_Make(kStorageRelocInv, 5), 5, "error 12/14 1097;"},
        {"9 of 10", 10, kToken, Loc::icl_Make(kStorageRelocInv, 5), 9, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Items().inventory.inventory.ib_clear();
        ItemDB::LockListOf(*alice)->icl_Clear();
        Items().lots.ili_Clear();
        Put(kStorageRelocInv, 0, c.id, c.sourceLot);
        // Gives the occupied-cell row its target. The account storage counts as closed in this
        // test because storageKeeper is never set.
        Put(kStorageRelocInv, 1, kToken, 3);
        Calls();
        Split(Loc::icl_Make(kStorageRelocInv, 0), c.to, c.lot);
        EXPECT_EQ(Calls(), c.answer);
        const std::vector<std::string> sent = db.Sent();
        // An empty answer text stands for the accepted row, which must send exactly one request.
        EXPECT_EQ(sent.size(), *c.answer ? 0u : 1u);
    }
}

TEST_F(Storages, ASplitMakesANewStackWhenConfirmedAndChecksTheTotal) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(kStorageRelocInv, 0, kToken, 10);
    const uint64_t source = Cell(kStorageRelocInv, 0).iic_Item.ir_RegNo;
    Split(Loc::icl_Make(kStorageRelocInv, 0), Loc::icl_Make(kStorageRelocInv, 5), 9);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    ASSERT_EQ(r.size(), 70u);
    EXPECT_EQ(U64(r, 20), source);
    // The new stack's registration number is chosen when the request is made, not when it is
    // confirmed. The answer repeats it and the new cell must end up holding it, so server and
    // database agree on the item.
    const uint64_t fresh = U64(r, 54);
    EXPECT_NE(fresh, source);
    EXPECT_EQ(U16(r, 62), kToken);
    // At 66 is the lot split off, at 68 the source's lot before the split.
    EXPECT_EQ(U16(r, 66), 9u);
    EXPECT_EQ(U16(r, 68), 10u);
    EXPECT_EQ(Lot(kStorageRelocInv, 0), 10u);
    EXPECT_TRUE(Cell(kStorageRelocInv, 5).iic_Item.ir_IsEmpty());
    Packet ok = Answer(53, 20);
    ok.Put<uint16_t>(8, U16(r, 16));
    ok.Put<uint64_t>(10, fresh);
    ok.Put<uint16_t>(18, 9);
    ItemSplit::gds_NC_ITEMDB_SPLITSUC_ACK(ok.data(), ok.n);
    EXPECT_EQ(Calls(), "error 12/14 1089;");
    // 10 - 9 = 1 stays behind. Together with the 9 in slot 5 the total is still 10, so the lot
    // check below logs nothing.
    EXPECT_EQ(Lot(kStorageRelocInv, 0), 1u);
    EXPECT_EQ(Lot(kStorageRelocInv, 5), 9u);
    EXPECT_EQ(Cell(kStorageRelocInv, 5).iic_Item.ir_RegNo, fresh);
    EXPECT_EQ(AllLogs().find("Not Match"), std::string::npos);
}

TEST_F(Storages, TheLotCheckCountsTheKeepersStorageButNotTheGuildStorage) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    State().storageKeeper = true;
    OpenGuild(true);
    // Answers the one outstanding move with success, echoing its lock index from offset 16. An
    // ASSERT that fails in here leaves the lambda, not the test.
    auto confirmMove = [&] {
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u);
        Packet ok = Answer(41, 10);
        ok.Put<uint16_t>(8, U16(sent[0], 16));
        ItemReloc::gds_NC_ITEMDB_RELOCSUC_ACK(ok.data(), ok.n);
        EXPECT_EQ(Calls(), "error 12/12 577;");
    };
    Put(kStorageRelocInv, 0, kToken, 30);
    Reloc(Loc::icl_Make(kStorageRelocInv, 0), Loc::icl_Make(kStore, 0));
    confirmMove();
    EXPECT_EQ(Lot(kStore, 0), 30u);
    // The 30 tokens went from inventory to account storage. Both are counted, so the total is 30
    // before and after.
    EXPECT_EQ(AllLogs().find("TotalItemNumber Not Match"), std::string::npos);
    Put(kGuild, 0, kToken, 20);
    Reloc(Loc::icl_Make(kGuild, 0), Loc::icl_Make(kStorageRelocInv, 3));
    confirmMove();
    EXPECT_EQ(Lot(kStorageRelocInv, 3), 20u);
    EXPECT_TRUE(Cell(kGuild, 0).iic_Item.ir_IsEmpty());
    const std::string logs = AllLogs();
    // The 20 tokens from the guild storage were outside the count, so the total goes from 30 to 50
    // and the check reports it, although the move itself was carried out correctly.
    EXPECT_NE(logs.find("501 TotalItemNumber Not Match 30 != 50 : 4"), std::string::npos);
    EXPECT_NE(logs.find(" Act[4] From0[1/4:0/62]"), std::string::npos);
}

// --- money and pages ---

TEST_F(Storages, MoneyRequestsLowerTheirAmountAndRefuseWhatCannotMove) {
    struct Case {
        const char* name;
        uint32_t command;
        uint64_t carried, stored, asked;
        uint64_t sent;  // 0: refused
        const char* answer;
        bool open = true;
    };
    constexpr uint64_t kMax = ~uint64_t(0);
    // The amount sent is the smallest of what was asked, what the paying side has and what the
    // receiving side can still take before 64 bits wrap. With kMax - 10 stored, a deposit of 100
    // becomes 10; with kMax - 3 carried, a withdrawal of 700 becomes 3. If the paying side has
    // nothing, the request is refused with 3971.
    const Case cases[] = {
        {"deposit more than carried", 28, 1000, 0, 5000, 1000, ""},
        {"deposit with nothing carried", 28, 0, 0, 5, 0, "error 12/29 3971;"},
        {"deposit into a closed storage", 28, 1000, 0, 5, 0, "error 12/29 3970;", false},
        {"deposit that would wrap the storage", 28, 1000, kMax - 10, 100, 10, ""},
        {"withdraw from an empty storage", 30, 0, 0, 5, 0, "error 12/31 3971;"},
        {"withdraw more than stored", 30, 0, 700, 5000, 700, ""},
        {"withdraw that would wrap the carried money", 30, kMax - 3, 700, 700, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        // The row before may have left a money request unanswered, and its lock would refuse this
        // one.
        ItemDB::LockListOf(*alice)->icl_Clear();
        State().SetMoney(c.carried);
        Items().storageMoney = c.stored;
        State().storageKeeper = c.open;
        Calls();
        Money(c.command, c.asked);
        EXPECT_EQ(Calls(), c.answer);
        const std::vector<std::string> sent = db.Sent();
        if (c.sent == 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), 22u);
        EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, c.command == 28 ? 95 : 97));
        EXPECT_EQ(U32(sent[0], 10), 9001u);
        EXPECT_EQ(U64(sent[0], 14), c.sent);
    }
}

TEST_F(Storages, ADepositMovesMoneyOnlyOnSuccessAndASecondWaits) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    State().storageKeeper = true;
    State().SetMoney(1000);
    Money(28, 400);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Deposits and withdrawals hold each other up: even a withdrawal of 1 is refused while the
    // deposit is unanswered, and the carried money has not been touched yet.
    Money(30, 1);
    EXPECT_EQ(Calls(), "error 12/31 3969;");
    EXPECT_EQ(State().Money(), 1000u);
    // Both answers carry the lock index, the amount and a result code. Money requests keep their
    // lock index at offset 8, unlike item moves, which keep it at 16.
    auto answer = [&](uint32_t command, uint16_t lock, uint64_t money, uint16_t code) {
        Packet a = Answer(command, 20);
        a.Put<uint16_t>(8, lock);
        a.Put<uint64_t>(10, money);
        a.Put<uint16_t>(18, code);
        if (command == 96) ItemStorage::gds_NC_ITEMDB_DEPOSIT_ACK(a.data(), a.n);
        if (command == 98) ItemStorage::gds_NC_ITEMDB_WITHDRAW_ACK(a.data(), a.n);
    };
    // Refused: nothing moves; the 12-byte answer carries the storage's money.
    answer(96, U16(sent[0], 8), 999, 3975);
    EXPECT_EQ(State().Money(), 1000u);
    EXPECT_EQ(Items().storageMoney, 0u);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().size(), 12u);
    EXPECT_EQ(U64(out.back(), 2), 0u);
    EXPECT_EQ(U16(out.back(), 10), 3975u);
    // The same deposit is accepted again, so the refusal has released the lock.
    Money(28, 400);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // 3968 is the success code: 1000 - 400 leaves 600 carried and 400 stored.
    answer(96, U16(sent[0], 8), 400, 3968);
    EXPECT_EQ(State().Money(), 600u);
    EXPECT_EQ(Items().storageMoney, 400u);
}

TEST_F(Storages, GuildMoneyNeedsTheGradeAndPagesStayBelowSixteen) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Money(38, 10);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(U16(out.back(), 10), 5250u);  // no guild storage
    OpenGuild(false);
    GuildStorage::TheGuildStorages().gsm_Open(kGuildNo).money = 50;
    Money(38, 10);
    out = Packets(*alice);
    EXPECT_EQ(U16(out.back(), 10), 5252u);  // no grade from the world manager yet
    EXPECT_TRUE(db.Sent().empty());
    ItemStorage::SetGuildWithdrawGrade(*alice, 0);
    // 80 asked of the 50 stored is lowered to 50, as with the account storage, but the owner sent
    // is the guild number.
    Money(38, 80);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, 116));
    EXPECT_EQ(U32(sent[0], 10), kGuildNo);
    EXPECT_EQ(U64(sent[0], 14), 50u);
    // The withdrawal of 50 is still unanswered, so this one is refused with 5249.
    Money(38, 1);
    out = Packets(*alice);
    EXPECT_EQ(U16(out.back(), 10), 5249u);

    // Pages: closed 2051, page 16 2052 with nothing sent, page 3 asks.
    Calls();
    auto page = [&](uint8_t n) {
        Packet p(3);
        p.Put<uint16_t>(0, MakeCommandWord(12, 40));
        p.Put<uint8_t>(2, n);
        ItemStorage::sp_NC_ITEM_STORAGE_PAGE_REQ(*alice, p.data(), p.n);
    };
    page(3);
    EXPECT_EQ(Calls(), "error 12/7 2051;");
    State().storageKeeper = true;
    page(16);
    EXPECT_EQ(Calls(), "error 15/7 2052;");
    EXPECT_TRUE(db.Sent().empty());
    // Page 3 goes out although the guild withdrawal above is still unanswered, so a page request
    // does not wait for the money lock.
    page(3);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 14u);
    EXPECT_EQ(uint8_t(sent[0][8]), 3);
    EXPECT_EQ(U32(sent[0], 9), 9001u);
}

// --- a costume taken off by a script ---

TEST_F(Storages, ACostumeTakenOffDestroysTheInventoryItemFirstAndMovesOnlyWhenConfirmed) {
    constexpr uint16_t kCostume = 67;
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ItemInventoryCell& worn = *Items().inventory.equipment.ib_MutableCell(11);
    // Sets both costumes anew, since it runs once for the refusal and once for the success. The
    // script call returns false even though its request was sent, so that result does not mean
    // nothing happened.
    auto takeOff = [&] {
        worn.iic_Store(StorageRelocStack(kCostume, 1, 0xAAAA));
        Cell(kStorageRelocInv, 0).iic_Store(StorageRelocStack(kCostume, 1, 0xBBBB));
        EXPECT_FALSE(ItemReloc::so_ply_Script_CostumeTakeOff(*alice, 11, kCostume));
        const std::vector<std::string> sent = db.Sent();
        EXPECT_EQ(sent.size(), 1u);
        // ASSERT cannot be used in a lambda that returns a value, hence the EXPECT above and this
        // early return.
        if (sent.empty()) return std::string();
        EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, 89));
        EXPECT_EQ(uint8_t(sent[0][10]), 1);
        // The item to destroy is the one in the inventory, not the worn one; its cell is where the
        // worn costume will go.
        EXPECT_EQ(U64(sent[0], 25), 0xBBBBu);
        // Both cells wait: nothing has moved, neither cell can be taken.
        EXPECT_EQ(worn.iic_Item.ir_RegNo, 0xAAAAu);
        EXPECT_EQ(Cell(kStorageRelocInv, 0).iic_Item.ir_RegNo, 0xBBBBu);
        EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(ItemBoxType::Equipment, 11)));
        EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kStorageRelocInv, 0)));
        return sent[0];
    };
    // By the time this body runs, takeOff() has been evaluated as its argument, so the request it
    // answers is the one just sent.
    auto destroyed = [&](const std::string& request, uint16_t result) {
        Packet a = Answer(90, 12);
        a.Put<uint16_t>(8, U16(request, 8));
        a.Put<uint16_t>(10, result);
        ItemReloc::gds_NC_ITEMDB_DESTROY_ACK(a.data(), a.n);
    };
    // Refused: both items stay and no move follows.
    destroyed(takeOff(), 2946);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(worn.iic_Item.ir_RegNo, 0xAAAAu);
    EXPECT_EQ(Cell(kStorageRelocInv, 0).iic_Item.ir_RegNo, 0xBBBBu);
    // A refusal frees both cells, which lets takeOff() run a second time.
    EXPECT_EQ(ItemDB::LockListOf(*alice)->icl_Count(), 0);
    // Confirmed: the inventory item is gone, then the move is asked.
    destroyed(takeOff(), 2945);
    EXPECT_TRUE(Cell(kStorageRelocInv, 0).iic_Item.ir_IsEmpty());
    const std::vector<std::string> move = db.Sent();
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(Command(move[0]), MakeCommandWord(13, 40));
    // The destination is at 26 and the source at 28: the cell just emptied receives the costume
    // from equipment slot 11.
    EXPECT_EQ(U16(move[0], 26), Loc::icl_Make(kStorageRelocInv, 0));
    EXPECT_EQ(U16(move[0], 28), Loc::icl_Make(ItemBoxType::Equipment, 11));
    // Out of the equipment: the clear and the store with the two equip
    // records around them, so the confirmation finishes an unequip.
    EXPECT_EQ(ItemDB::LockListOf(*alice)->icl_Count(), 4);
    Packet ok = Answer(41, 10);
    ok.Put<uint16_t>(8, U16(move[0], 16));
    ItemReloc::gds_NC_ITEMDB_RELOCSUC_ACK(ok.data(), ok.n);
    EXPECT_TRUE(worn.iic_Item.ir_IsEmpty());
    // The worn costume keeps its registration number in its new cell; it was moved, not made anew.
    EXPECT_EQ(Cell(kStorageRelocInv, 0).iic_Item.ir_RegNo, 0xAAAAu);
}

} // namespace
