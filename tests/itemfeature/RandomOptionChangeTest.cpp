// Random option change: a re-roll spends a change stone and one count
// through the database before the new options are shown; only the
// acceptance writes them, over the item as it is by then. Recovery stones
// lower the count, taken from the stacks in walk order. Refusals, by the
// zone or the database, leave item and stones as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeaturePacketHandlers.h"
#include "itemfeature/ItemRandomOption.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/RandomOptionChange.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ItemUpgradeRows.h"
#include "world/OrvelPlayer.h"

namespace {

using zone_test::U16;
using zone_test::U32;
namespace rc = randopt_change;
namespace us = worldgen::upgradesample;

// The cells of box 9 used here. The three stone cells follow each other, which gives the recovery
// test its walk order.
constexpr uint8_t kRing = 43, kStoneA = 44, kStoneB = 45, kStoneC = 46;
// The ring's cell as a word: 9 << 10 | 43 = 9259, the box number above the slot.
constexpr uint16_t kRingWord = 9 << 10 | kRing;
constexpr int kCount = 36, kBlock = 37;  // the ring's change count and option block

// Copies the bytes because the 8-byte fields lie at unaligned offsets such as 10 and 135.
uint64_t U64(const std::string& s, size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, s.data() + at, 8);
    return v;
}

// Gives the ring a fixed set of options and plays the database by hand: a test reads the captured
// request, builds the matching answer from it and passes that to the handler.
class RandomOptionChange : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(g_SingleData.sd_Load(world.Path("SingleData.orv").c_str(), SingleData::kTableCode,
                                         SingleData::kRowSize));
        // The ring's set: always two options, kinds 3 and 5 with fixed values.
        std::vector<uint8_t> count(37, 0), kind3(49, 0), kind5(49, 0);
        // Writes a number low byte first over the given width, as the raw table rows hold it.
        auto put = [](std::vector<uint8_t>& row, size_t at, uint32_t v, int width) {
            for (int i = 0; i < width; ++i) row[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        // All three rows begin with the name of the ring's set, which ties the counts and the
        // kinds together.
        for (auto* row : {&count, &kind3, &kind5}) std::memcpy(row->data(), us::kRingSet, std::strlen(us::kRingSet));
        // Two options at a rate of 1000, the only count row of the set, so the number of options
        // does not depend on the draw.
        put(count, 33, 2, 2), put(count, 35, 1000, 2);
        // The lower and the upper bound are equal, 40 here and 70 for kind 5, so the rolled value
        // is fixed. Only the order of the kinds may vary, which is why the tests compare with the
        // block they were shown.
        put(kind3, 33, 3, 4), put(kind3, 37, 40, 4), put(kind3, 41, 40, 4), put(kind3, 45, 1000, 4);
        put(kind5, 33, 5, 4), put(kind5, 37, 70, 4), put(kind5, 41, 70, 4), put(kind5, 45, 1000, 4);
        // Kept in a member because the table is given raw pointers to the row bytes. TearDown
        // clears the table before the rows go.
        rows_ = {count, kind3, kind5};
        ASSERT_EQ(ItemRandomOption::g_RandomOptionTable.rot_LoadRows({rows_[0].data()}, {rows_[1].data(), rows_[2].data()}),
                  nullptr);
        // The players' boxes and item-feature operations, as the server installs them.
        InstallPlayerItemBoxes();
        item_use::Install();
        alice->so_SetMode(1);
        change = g_ItemDataBox.idb_GetSpecialID()[37];
        recover = g_ItemDataBox.idb_GetSpecialID()[40];
        // The cases below depend on this limit: a count of 4 still allows a re-roll, 5 does not.
        ASSERT_EQ(rc::ChangeLimit(), 5);
    }
    void TearDown() override {
        ItemRandomOption::g_RandomOptionTable.rot_Clear();
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    ItemInventoryCell& Cell(int slot) { return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(9)->ib_MutableCell(slot); }
    // Puts a ring with the given change count and one old option into its cell. Another
    // registration number makes it a different item in the same place.
    void PutRing(uint8_t changes, uint64_t regNo = 0x4301) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = us::kRing;
        r.ir_Attr[kCount] = changes;
        // The first byte of the block holds the number of options above a low bit that is set: one
        // option gives 3, two give 5.
        r.ir_Attr[kBlock] = 2 * 1 | 1;  // one old option: kind 9, value 1
        r.ir_Attr[kBlock + 1] = 9, r.ir_Attr[kBlock + 2] = 1;
        Cell(kRing).iic_Store(r);
    }
    // The id is set before the lot, because the item's attribute class decides how the lot is
    // stored.
    void PutStones(uint8_t slot, uint16_t id, uint32_t lot, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        Cell(slot).iic_Store(r);
    }
    // An empty cell counts as 0, so the lot is not asked of a cell without an item.
    uint32_t Lot(int slot) { return Cell(slot).iic_Item.ir_IsEmpty() ? 0 : Cell(slot).iic_GetLot(); }
    // Builds a 4-byte request of group 12. For command 83 the first two bytes are 0x53 and 0x30,
    // the word 12 << 10 | 83 with its low byte first.
    void Send(void (*handler)(rc::Player&, const NETCOMMAND*, int), uint32_t command, uint8_t a, uint8_t b) {
        const char req[4] = {char(command & 0xFF), char(12 << 2 | command >> 8), char(a), char(b)};
        handler(*alice, req, 4);
    }
    void ChangeReq(uint8_t item, uint8_t stone) { Send(&rc::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ, 83, item, stone); }
    void RecoverReq(uint8_t item, uint8_t n) { Send(&rc::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ, 107, item, n); }
    // The request has no body. The zone itself has to remember which item was re-rolled and what
    // was shown.
    void AcceptReq() {
        const char req[2] = {char(97), char(12 << 2)};
        rc::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(*alice, req, 2);
    }
    // 13/194 {lock index, character, handle, code, number, id, slot}, 23 bytes.
    void ConsumeAnswer(const std::string& request, uint16_t code) {
        zone_test::ExactPacket a(23);
        a.Put<uint16_t>(0, uint16_t(13 << 10 | 194));
        a.Put<uint16_t>(2, U16(request, 2));
        a.Put<uint32_t>(4, record_test::Rec(*alice).charNo);
        a.Put<uint16_t>(8, Handle(alice));
        a.Put<uint16_t>(10, code);
        a.Put<uint64_t>(12, U64(request, 24));
        a.Put<uint16_t>(20, U16(request, 32));
        a.Put<uint8_t>(22, uint8_t(request[135]));
        GameDBSession s;
        ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK(s, a.data(), a.n);
    }
    // 13/180 and 13/206 {lock index, character, handle, code}.
    void LockedAnswer(void (*handler)(GameDBSession&, NETCOMMAND*, int), uint32_t command, const std::string& request,
                      uint16_t code) {
        zone_test::ExactPacket a(12);
        a.Put<uint16_t>(0, uint16_t(13 << 10 | command));
        a.Put<uint16_t>(2, U16(request, 2));
        a.Put<uint32_t>(4, record_test::Rec(*alice).charNo);
        a.Put<uint16_t>(8, Handle(alice));
        a.Put<uint16_t>(10, code);
        GameDBSession s;
        handler(s, a.data(), a.n);
    }
    // The 12/84 answers {code, block} since the last call.
    std::vector<std::string> ChangeAnswers() {
        std::vector<std::string> out;
        for (const std::string& f : record_test::Packets(*alice))
            if (U16(f, 0) == uint16_t(12 << 10 | 84)) out.push_back(f);
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    }
    // The codes sent through the error-code sender since the last call.
    std::vector<std::string> Codes() {
        std::vector<std::string> out = record_test::Rec(*alice).calls;
        record_test::Rec(*alice).calls.clear();
        return out;
    }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    databox_test::TestWorld world;
    std::vector<std::vector<uint8_t>> rows_;
    uint16_t change = 0, recover = 0;
};

TEST_F(RandomOptionChange, AReRollSpendsTheStoneFirstAndTheAcceptanceWritesOnlyTheOptions) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutRing(0);
    // Two stones, so that this re-roll lowers the stack and the last one in this test empties the
    // cell.
    PutStones(kStoneA, change, 2, 0x4401);
    ChangeReq(kRing, kStoneA);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string r = sent[0];
    ASSERT_EQ(r.size(), 136u);
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 193));
    EXPECT_EQ(U32(r, 4), 501u);
    EXPECT_EQ(U16(r, 8), Handle(alice));
    EXPECT_EQ(U64(r, 10), 0x4401u);
    EXPECT_EQ(U16(r, 18), change);
    EXPECT_EQ(U32(r, 20), 1u);  // the stones left
    EXPECT_EQ(U64(r, 24), 0x4301u);
    // The ring's attributes start at 34 in this request and already carry the raised count.
    EXPECT_EQ(uint8_t(r[34 + kCount]), 1);
    EXPECT_EQ(uint8_t(r[135]), kRing);
    // Nothing moves before the database's answer.
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[kCount], 0);
    EXPECT_EQ(Lot(kStoneA), 2u);
    EXPECT_TRUE(ChangeAnswers().empty());

    ConsumeAnswer(r, rc::kChanged);
    std::vector<std::string> shown = ChangeAnswers();
    ASSERT_EQ(shown.size(), 1u);
    // 2 bytes of command, 2 of code and the 25-byte option block.
    ASSERT_EQ(shown[0].size(), 29u);
    EXPECT_EQ(U16(shown[0], 2), rc::kChanged);
    EXPECT_EQ(uint8_t(shown[0][4]), 2 * 2 | 1);
    // Kept to check that the acceptance writes exactly the options the player was shown, without
    // rolling again.
    const std::string rolled = shown[0].substr(4, 25);
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[kCount], 1);  // spent whether taken or not
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[kBlock + 1], 9);  // the old options stay until accepted
    EXPECT_EQ(Lot(kStoneA), 1u);

    // The ring gains an upgrade level meanwhile: the acceptance keeps it.
    Cell(kRing).iic_Item.ir_Attr[8] = 4;
    AcceptReq();
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string a = sent[0];
    ASSERT_EQ(a.size(), 222u);
    EXPECT_EQ(U16(a, 0), uint16_t(13 << 10 | 179));
    // The new attributes start at 20, and their option block is the one shown before.
    EXPECT_EQ(a.substr(20 + kBlock, 25), rolled);
    // The level was set after the re-roll, so the request must be made from the item as it is now
    // and not from a copy taken at the roll.
    EXPECT_EQ(uint8_t(a[20 + 8]), 4);
    EXPECT_EQ(uint8_t(a[121 + kBlock + 1]), 9);  // the current options follow
    LockedAnswer(&ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK, 180, a, rc::kChanged);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Cell(kRing).iic_Item.ir_Attr + kBlock), 25), rolled);
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[8], 4);
    // Both locks, the re-roll's and the acceptance's, are gone once their answers came.
    EXPECT_EQ(Locks().icl_Count(), 0);

    // The last stone goes whole; a refusing database keeps stone and count.
    ChangeReq(kRing, kStoneA);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // No stone is left after this one, so the request says 0 while the cell still holds its last
    // stone.
    EXPECT_EQ(U32(sent[0], 20), 0u);
    // A code other than kChanged is passed on to the player as it is, and the lock is released
    // without any change.
    ConsumeAnswer(sent[0], 12875);
    shown = ChangeAnswers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(U16(shown[0], 2), 12875);
    EXPECT_EQ(Lot(kStoneA), 1u);
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[kCount], 1);
    EXPECT_EQ(Locks().icl_Count(), 0);
    ChangeReq(kRing, kStoneA);
    ConsumeAnswer(db.Sent().at(0), rc::kChanged);
    // The cell itself is empty; no stack with a lot of 0 stays behind.
    EXPECT_TRUE(Cell(kStoneA).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[kCount], 2);
}

TEST_F(RandomOptionChange, RefusedReRollsAndAcceptancesChangeNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutStones(kStoneA, change, 3, 0x4401);
    // A stone of another kind, used to show that the zone checks the stone's id and not just that
    // the cell holds something.
    PutStones(kStoneB, us::kRedGem, 3, 0x4501);
    struct Case {
        const char* what;
        uint8_t changes, mode, item, stone;
        bool lockRing;
        uint16_t code;
    };
    const Case cases[] = {
        {"a mode that forbids it", 0, 0, kRing, kStoneA, false, rc::kNotLooked},
        {"an item slot past the box", 0, 1, 200, kStoneA, false, rc::kNotLooked},
        {"a stone slot past the box", 0, 1, kRing, 200, false, rc::kNotLooked},
        {"a locked item", 0, 1, kRing, kStoneA, true, rc::kNotLooked},
        {"another stone", 0, 1, kRing, kStoneB, false, rc::kChangeRefused},
        {"the stone as the item", 0, 1, kStoneA, kStoneA, false, rc::kChangeRefused},
        {"the count at the limit", 5, 1, kRing, kStoneA, false, rc::kChangeRefused},
        {"an item that may never change", 255, 1, kRing, kStoneA, false, rc::kChangeRefused},
        {"an empty item cell", 0, 1, kStoneC, kStoneA, false, rc::kChangeRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh ring for every case, so the count of one case does not reach the next.
        PutRing(c.changes);
        alice->so_SetMode(c.mode);
        // Held under lock index 900, chosen by the test, so it can be freed by that number after
        // the request.
        if (c.lockRing) Locks().icl_StoreItem(900, kRingWord, Cell(kRing).iic_Item, kRingWord, kRingWord);
        ChangeReq(c.item, c.stone);
        const std::vector<std::string> shown = ChangeAnswers();
        ASSERT_EQ(shown.size(), 1u);
        // Refusals have the same full length as a success, with the option block included.
        EXPECT_EQ(shown[0].size(), 29u);
        EXPECT_EQ(U16(shown[0], 2), c.code);
        ItemDB::Free(*alice, 900);
    }
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Lot(kStoneA), 3u);

    // Accepting without a re-roll, or after the item was replaced.
    alice->so_SetMode(1);
    // The ring carries its old options but no re-roll was made, so there is nothing to accept.
    PutRing(4);
    AcceptReq();
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/98 12874"});
    // A count of 4 is below the limit of 5, so this re-roll is still allowed and leaves an offer
    // waiting.
    ChangeReq(kRing, kStoneA);
    ConsumeAnswer(db.Sent().at(0), rc::kChanged);
    ChangeAnswers();
    // The change request's state checks hold for the acceptance too.
    alice->so_SetMode(0);
    AcceptReq();
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/98 12874"});
    alice->so_SetMode(1);
    // The same kind of ring in the same cell, but with another registration number. The options
    // rolled for the first ring must not land on it.
    PutRing(4, 0x9999);
    AcceptReq();
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/98 12874"});
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(RandomOptionChange, RecoveryTakesStonesInWalkOrderAndTheRestFromTheLastStack) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Stacks of 1, 1 and 5 stones against a count of 3: the recovery has to use two stacks whole
    // and a part of the third.
    PutRing(3);
    PutStones(kStoneA, recover, 1, 0x4401);
    PutStones(kStoneB, recover, 1, 0x4501);
    PutStones(kStoneC, recover, 5, 0x4601);
    struct Case {
        uint8_t asked;
        uint16_t code;
    };
    // More than the count of 3 and none at all are refused with the same code, before any stone is
    // looked for.
    for (const Case& c : {Case{4, rc::kRecoverCount}, Case{0, rc::kRecoverCount}}) {
        RecoverReq(kRing, c.asked);
        EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/108 " + std::to_string(c.code)}) << int(c.asked);
    }
    // A slot past the box has its own code, 12882, and an item that cannot change has 12883.
    RecoverReq(200, 1);
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/108 12882"});
    RecoverReq(kStoneA, 1);  // a stone has no options to change
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/108 12883"});
    EXPECT_TRUE(db.Sent().empty());

    RecoverReq(kRing, 3);  // exactly the count
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string r = sent[0];
    // 148 fixed bytes, then 8 for the registration number of every stack used up whole, two here:
    // 164 in all.
    ASSERT_EQ(r.size(), 148u + 2 * 8);
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 205));
    EXPECT_EQ(uint8_t(r[20 + kCount]), 0);
    EXPECT_EQ(U32(r, 121), 3u);
    EXPECT_EQ(U32(r, 125), 0u);
    EXPECT_EQ(U16(r, 129), recover);
    EXPECT_EQ(U32(r, 131), 3u);
    // The stack that is only partly used is named on its own: 0x4601 gives 1 stone. The two stacks
    // used whole follow as a number and a list, in walk order.
    EXPECT_EQ(U64(r, 135), 0x4601u);
    EXPECT_EQ(U32(r, 143), 1u);
    EXPECT_EQ(uint8_t(r[147]), 2);
    EXPECT_EQ(U64(r, 148), 0x4401u);
    EXPECT_EQ(U64(r, 156), 0x4501u);
    EXPECT_TRUE(Codes().empty());
    // As with a re-roll, the stones stay in their cells until the database has answered.
    EXPECT_EQ(Lot(kStoneC), 5u);
    LockedAnswer(&ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK, 206, r, rc::kRecovered);
    const std::vector<std::string> done = record_test::Packets(*alice);
    ASSERT_FALSE(done.empty());
    // The answer to the player is the last packet, after whatever was sent for the changed cells.
    EXPECT_EQ(U16(done.back(), 0), uint16_t(12 << 10 | 108));
    EXPECT_EQ(U16(done.back(), 2), rc::kRecovered);
    EXPECT_EQ(Cell(kRing).iic_Item.ir_Attr[kCount], 0);
    EXPECT_EQ(Lot(kStoneA), 0u);
    EXPECT_EQ(Lot(kStoneB), 0u);
    // 5 - 1 = 4, while the two stacks of one are gone.
    EXPECT_EQ(Lot(kStoneC), 4u);
    EXPECT_EQ(Locks().icl_Count(), 0);

    // Too few stones, counting only unlocked stacks: nothing is held.
    PutRing(5);
    const uint16_t word = uint16_t(9 << 10 | kStoneC);
    // The first two stacks are used up, so the 4 stones of this one are all there is, and the lock
    // takes them out of the count.
    Locks().icl_StoreItem(900, word, Cell(kStoneC).iic_Item, word, word);
    RecoverReq(kRing, 1);
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/108 12886"});
    // Only the test's own lock is left; the refused recovery added none.
    EXPECT_EQ(Locks().icl_Count(), 1);
    ItemDB::Free(*alice, 900);
    // With the lock gone there are 4 stones for the 5 asked. The count of 5 would allow it, so the
    // stones alone are the reason.
    RecoverReq(kRing, 5);
    EXPECT_EQ(Codes(), std::vector<std::string>{"error 12/108 12886"});
    EXPECT_TRUE(db.Sent().empty());
}

} // namespace
