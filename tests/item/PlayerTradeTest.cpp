// The trade between two players: the proposal's refusals, the boards and
// their locks, the request both decisions send and what each player's
// answer applies or frees.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "item/PlayerMoney.h"
#include "item/PlayerTrade.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ItemRulesWorld.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"

namespace {

using namespace record_test;
using Handler = void (*)(Player&, const NETCOMMAND*, int);
constexpr uint8_t kPlayerTradeInv = ItemBoxType::Inventory;
// The item ids the tests put in cells. The potion and the arrow are stored with a lot, the sword
// as a single item, and kNoTrade is the one the board turns down with 2129.
constexpr uint16_t kPlayerTradePotion = 40, kPlayerTradeArrow = 41, kPlayerTradeSword = 45, kNoTrade = 105;

// The department sits above the low ten bits and the command in them, so 13/59 is 13 * 1024 + 59 =
// 13371. Got splits a word back the same way.
uint16_t Word(uint32_t dept, uint32_t cmd) { return uint16_t(dept << 10 | cmd); }
// Copies instead of casting, because fields in the trade request start at odd offsets such as 19
// and 27. A read that would pass the end of the frame gives zero, so a zero result alone does not
// prove that the field was there.
template <class T>
T At(const std::string& s, size_t o) {
    T v{};
    if (o + sizeof v <= s.size()) std::memcpy(&v, s.data() + o, sizeof v);
    return v;
}

// Three players stand within trading distance on one map that allows trading. Tests call the
// packet handlers directly through Send, read what a player was told through Got, and play the
// database's part with Answer. Rows, positions, purses and cells are changed behind the handlers'
// backs to create the state a check must notice.
class Trade : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // The rules go into the world before it is written, since the two tables below are loaded
        // from the files that Write leaves on disk.
        worldgen::AddItemRules(world.world);
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_EQ(g_ItemBelongAttribute.iba_TryLoad(world.Path("BelongTypeInfo.orv").c_str()), nullptr);
        // The distance table is global and outlives a test, so it is filled once and reused.
        if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
        InstallPlayerItemBoxes();
        row[FieldListRow::kTrade] = 1;
        // The map goes on reading this array: a test that sets row[kTrade] to 0 later gets its
        // proposal refused without calling this again.
        map.fm_SetRows(row, nullptr);
        carol = Add(503, 9003);
        // Alice stands at x 5000, bob at 5100 and carol at 5200, so distance refuses nothing until
        // a test moves someone.
        int x = 5000;
        for (Player* p : {alice, bob, carol}) {
            p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player).SetMoney(1000);
            p->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob).serverMenu.sma_SetOwner(p);
            p->so_SetMode(1);
            p->so_SetFieldMap(&map);
            *p->so_GetLocation() = {x, 5000};
            x += 100;
        }
    }
    // Trades are closed first, while the players still have their map and their item operations.
    // The operations table is global, so its player entry is emptied before the base fixture goes.
    void TearDown() override {
        for (Player* p : {alice, bob, carol}) {
            PlayerTrade::so_CloseTradeMenu(*p);
            p->so_SetFieldMap(nullptr);
        }
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }

    // The two zero bytes take the place of the command word, which is not needed because the
    // handler is named by the caller. The length passed on counts them: a two-byte handle arrives
    // as a packet of 4.
    void Send(Handler h, Player* p, std::vector<uint8_t> body = {}) {
        body.insert(body.begin(), {0, 0});
        h(*p, reinterpret_cast<const NETCOMMAND*>(body.data()), int(body.size()));
    }
    // Low byte first, as the packets carry their numbers: 0x1234 becomes 0x34, 0x12.
    static std::vector<uint8_t> U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
    static std::vector<uint8_t> U64(uint64_t v) {
        std::vector<uint8_t> b;
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    }
    // The department-19 words a player got since the last call, codes
    // included as "19/4 1730".
    std::vector<std::string> Got(Player* p) {
        // Plain packets are listed before coded errors, whatever order they were sent in. An
        // expected list such as 19/36 followed by 19/35 2121 therefore says nothing about the
        // order between the two kinds.
        std::vector<std::string> out;
        for (const std::string& f : Packets(*p)) {
            const uint16_t w = At<uint16_t>(f, 0);
            if (w >> 10 == 19) out.push_back("19/" + std::to_string(w & 0x3FF));
        }
        // The prefix test keeps only errors of department 19, and dropping the six characters of
        // "error " leaves text such as "19/4 1730".
        for (const std::string& c : Rec(*p).calls)
            if (c.rfind("error 19/", 0) == 0) out.push_back(c.substr(6));
        // Both sources are emptied, so reading a player's messages also consumes them. Packets and
        // recorded calls of other departments are lost here too.
        p->sp_OutputBatch().pcb_Clear();
        Rec(*p).calls.clear();
        return out;
    }
    void Clear() {
        for (Player* p : {alice, bob, carol}) Got(p);
    }
    PlayerTrade::TradeState& State(Player* p) { return *PlayerTrade::StateOf(*p); }
    ItemInventoryCell& Cell(Player* p, uint16_t slot) {
        return *PlayerItems::OfPlayer(*p).inventory.inventory.ib_MutableCell(slot);
    }
    // Writes the record straight into the cell, with no handler, lock check or database request
    // involved. The lot counts only for stackable kinds and is ignored for a sword.
    void Put(Player* p, uint16_t slot, uint16_t id, uint64_t regNo, uint32_t lot = 1) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
        if (id == kPlayerTradeSword) r.ir_Attr[64] = 1;
        if (kind.iac_IsLotItem()) kind.iac_SetLot(r, lot);
        Cell(p, slot).iic_Store(r);
    }
    // Asks without naming a lock index, so a lock held by any request counts, not just the trade's
    // own.
    bool Locked(Player* p, uint16_t slot) { return ItemDB::LockListOf(*p)->icl_IsLocked(kPlayerTradeInv, slot); }
    uint64_t Money(Player* p) { return PlayerMoney::sp_GetMoney(*p); }

    // Alice proposes, bob accepts; both boards open.
    void Open() {
        // An ASSERT in a helper leaves only the helper, so callers wrap Open in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well. Alice's messages are first read after
        // bob accepts, which also shows that her proposal itself sent her nothing of department
        // 19.
        Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, alice, U16(Handle(bob)));
        ASSERT_EQ(Got(bob), std::vector<std::string>{"19/2"});
        Send(PlayerTrade::sp_NC_TRADE_PROPOSEYES_ACK, bob);
        ASSERT_EQ(Got(alice), std::vector<std::string>{"19/9"});
        ASSERT_EQ(Got(bob), std::vector<std::string>{"19/9"});
    }
    // Takes an inventory slot, whereas taking an item down names a position on the board. The two
    // differ as soon as items are offered out of slot order.
    void Up(Player* p, uint8_t slot) { Send(PlayerTrade::sp_NC_TRADE_UPBOARD_REQ, p, {slot}); }
    // With an amount this offers money on the board; the overload without one reads the player's
    // purse.
    void Money(Player* p, uint64_t amount) { Send(PlayerTrade::sp_NC_TRADE_CENBOARDING_REQ, p, U64(amount)); }
    void Lock(Player* p) { Send(PlayerTrade::sp_NC_TRADE_BOARDLOCK_REQ, p); }
    void Decide(Player* p) { Send(PlayerTrade::sp_NC_TRADE_DECIDE_REQ, p); }
    // The database's answer to one player: 13/61, or 13/60 with the code.
    void Answer(Player* p, uint16_t index, uint16_t failCode = 0) {
        // The layout is command word, handle, character number and lock index, 10 bytes in all,
        // and a refusal adds its code for 12. A failCode of 0 selects the success answer, so zero
        // cannot be sent as a refusal code.
        std::vector<uint8_t> a{0, 0};
        const uint16_t w = Word(13, failCode ? 60 : 61);
        std::memcpy(a.data(), &w, 2);
        for (uint8_t b : U16(Handle(p))) a.push_back(b);
        for (int i = 0; i < 4; ++i) a.push_back(uint8_t(Rec(*p).charNo >> (8 * i)));
        for (uint8_t b : U16(index)) a.push_back(b);
        if (failCode) for (uint8_t b : U16(failCode)) a.push_back(b);
        GameDBSession s;
        if (failCode)
            ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(s, reinterpret_cast<NETCOMMAND*>(a.data()), int(a.size()));
        else
            ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADESUC_ACK(s, reinterpret_cast<NETCOMMAND*>(a.data()), int(a.size()));
    }

    databox_test::TestWorld world;
    // Declared before the map that is given its address, so it is destroyed after it.
    uint8_t row[FieldListRow::kSize] = {};
    FieldMap map{"Rou"};
    Player* carol = nullptr;
};

// Each case breaks one condition, proposes, then repairs it, so a wrong code points at a single
// check. The distance case puts bob at 6001 against alice's 5000, which is 1001 units, and then
// returns him to 5100.
TEST_F(Trade, AProposalIsRefusedWithTheCodeOfItsFirstFailedCheck) {
    struct Case {
        const char* what;
        std::function<void()> set, undo;
        // 1 stands for alice's own handle, and other values are sent as the handle itself.
        uint16_t asked;  // 0: bob
        const char* answer;
    } cases[] = {
        {"the proposer is dead", [&] { alice->so_SetMode(3); }, [&] { alice->so_SetMode(1); }, 0, "19/4 1729"},
        {"the map forbids trading", [&] { row[FieldListRow::kTrade] = 0; }, [&] { row[FieldListRow::kTrade] = 1; }, 0,
         "19/4 1734"},
        {"asking oneself", [] {}, [] {}, 1, "19/4 1730"},
        {"a handle naming nobody", [] {}, [] {}, 0xFFFE, "19/4 1730"},
        {"the asked player on another map", [&] { bob->so_SetFieldMap(nullptr); }, [&] { bob->so_SetFieldMap(&map); },
         0, "19/4 1730"},
        {"the asked player in another dimension", [&] { bob->so_SetDimension(7, 0); }, [&] { bob->so_ResetDimension(); },
         0, "19/4 1730"},
        {"1001 units away", [&] { *bob->so_GetLocation() = {6001, 5000}; }, [&] { *bob->so_GetLocation() = {5100, 5000}; },
         0, "19/4 1731"},
        {"the asked player is dead", [&] { bob->so_SetMode(3); }, [&] { bob->so_SetMode(1); }, 0, "19/4 1738"},
        {"the asked player proposed to someone else",
         [&] {
             Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, bob, U16(Handle(carol)));
         },
         [&] { Send(PlayerTrade::sp_NC_TRADE_PROPOSE_CANCEL_CMD, bob); }, 0, "19/4 1732"},
        {"the proposer was proposed to",
         [&] { Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, carol, U16(Handle(alice))); },
         [&] { Send(PlayerTrade::sp_NC_TRADE_PROPOSE_ASKNO_ACK, alice); }, 0, "19/4 1732"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // Comes after set, because some cases send a proposal of their own whose messages must not
        // be mixed with the answer under test.
        Clear();
        const uint16_t handle = c.asked == 0 ? Handle(bob) : c.asked == 1 ? Handle(alice) : c.asked;
        Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, alice, U16(handle));
        EXPECT_EQ(Got(alice), std::vector<std::string>{c.answer});
        EXPECT_TRUE(Got(bob).empty());
        c.undo();
        // Checked after undo, so it covers both the refusal and the withdrawal that some cases use
        // to clean up.
        EXPECT_EQ(State(alice).partnerHandle, PlayerTrade::kNoHandle);
    }
    // Withdrawn and refused proposals left nothing behind: the next one goes.
    Clear();
    Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, alice, U16(Handle(bob)));
    EXPECT_EQ(Got(bob), std::vector<std::string>{"19/2"});
}

// The offers are netted: alice gives 500 and gets 200, so 300 moves, leaving her 700 and bob 1300.
// Three items against one make three pairs, the first a swap and the others one-way. Both deciding
// orders run, because the request puts the player who decided last in front.
TEST_F(Trade, ThreeItemsAnd500Against1And200SendOneRequestAndEachAnswerAppliesItsSide) {
    for (bool aliceLast : {false, true}) {
        SCOPED_TRACE(aliceLast ? "alice decides last" : "bob decides last");
        // A new capture for each pass, so the count of sent requests starts from none.
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        for (Player* p : {alice, bob}) {
            PlayerItems::OfPlayer(*p).inventory.ci_Clear();
            PlayerState::Of(*p)->SetMoney(1000);
        }
        Put(alice, 0, kPlayerTradePotion, 0xA0, 5);
        Put(alice, 1, kPlayerTradeArrow, 0xA1, 300);
        Put(alice, 2, kPlayerTradeSword, 0xA2);
        Put(bob, 0, kPlayerTradeSword, 0xB0);
        Put(bob, 1, kPlayerTradePotion, 0xB1, 7);  // not offered: the free cells come after it
        ASSERT_NO_FATAL_FAILURE(Open());
        for (uint8_t s : {0, 1, 2}) Up(alice, s);
        Money(alice, 500);
        Up(bob, 0);
        Money(bob, 200);
        EXPECT_TRUE(Locked(alice, 2) && Locked(bob, 0));
        Lock(alice);
        Lock(bob);
        Clear();
        // The names follow the places in the request, not the time of deciding: "first" decides
        // last, and that decision is what sends the request.
        Player* first = aliceLast ? alice : bob;
        Player* second = aliceLast ? bob : alice;
        Decide(second);
        // One decision alone only informs both sides, with different words for the one who decided
        // and the one who waits. The request and 19/36 come with the other decision.
        EXPECT_EQ(Got(second), std::vector<std::string>{"19/33"});
        EXPECT_EQ(Got(first), std::vector<std::string>{"19/34"});
        Decide(first);
        EXPECT_EQ(Got(first), std::vector<std::string>{"19/36"});
        EXPECT_EQ(Got(second), std::vector<std::string>{"19/36"});

        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u);
        const std::string& r = sent[0];
        // A head of 44 bytes, then 26 for each pair: two halves of 13, made of registration number
        // (8), item id (2), lot (2) and cell (1). Three pairs give 122 bytes.
        ASSERT_EQ(r.size(), 44u + 26 * 3);
        EXPECT_EQ(At<uint16_t>(r, 0), Word(13, 59));
        EXPECT_EQ(At<uint32_t>(r, 4), Rec(*first).charNo);
        EXPECT_EQ(At<uint32_t>(r, 10), Rec(*second).charNo);
        // The letter names the payer by place in the request: A for the player who decided last, B
        // for the other.
        EXPECT_EQ(char(r[18]), aliceLast ? 'A' : 'B');  // alice pays
        // The amount that moves, then the payer's and the receiver's balances after the trade: 500
        // - 200 = 300, 1000 - 300 = 700 and 1000 + 300 = 1300.
        EXPECT_EQ(At<uint64_t>(r, 19), 300u);
        EXPECT_EQ(At<uint64_t>(r, 27), 700u);
        EXPECT_EQ(At<uint64_t>(r, 35), 1300u);
        EXPECT_EQ(r[43], 3);
        // Alice's side of each pair, and bob's: the swap, then two of
        // alice's items into bob's free cells 2 and 3.
        const size_t aliceAt = aliceLast ? 44 : 57, bobAt = aliceLast ? 57 : 44;
        const uint64_t aliceRegs[3] = {0xA0, 0xA1, 0xA2};
        const uint8_t bobCells[3] = {0, 2, 3};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(At<uint64_t>(r, aliceAt + 26 * i), aliceRegs[i]);
            EXPECT_EQ(uint8_t(r[aliceAt + 26 * i + 12]), i);
            // Where bob has nothing to give, his half holds all ones as number and id, yet it
            // still names the free cell that will receive alice's item.
            EXPECT_EQ(At<uint64_t>(r, bobAt + 26 * i), i == 0 ? 0xB0 : ~uint64_t(0));
            EXPECT_EQ(At<uint16_t>(r, bobAt + 26 * i + 8), i == 0 ? kPlayerTradeSword : 0xFFFF);
            EXPECT_EQ(uint8_t(r[bobAt + 26 * i + 12]), bobCells[i]);
        }
        EXPECT_EQ(At<uint16_t>(r, aliceAt + 10), 5u);  // the potions' lot

        // Nothing moved yet, and the cells stay locked until the answers.
        EXPECT_EQ(Cell(alice, 1).iic_Item.ir_RegNo, 0xA1u);
        // Bob's cell 2 is empty and was never offered. It is locked because an item is on its way
        // there, so nothing else can fill it before the answer.
        EXPECT_TRUE(Locked(alice, 1) && Locked(bob, 2));
        EXPECT_EQ(Money(alice), 1000u);
        // Each player has a lock index of their own, the last decider's at 14 and the other's at
        // 16. The answer must return the right one to reach that player's waiting trade.
        const uint16_t firstIndex = At<uint16_t>(r, 14), secondIndex = At<uint16_t>(r, 16);
        Answer(first, firstIndex);
        Answer(second, secondIndex);
        // Bob's sword lands in the cell that the potion leaves, as the first pair is a swap.
        EXPECT_EQ(Cell(alice, 0).iic_Item.ir_RegNo, 0xB0u);
        EXPECT_TRUE(Cell(alice, 1).iic_Item.ir_IsEmpty() && Cell(alice, 2).iic_Item.ir_IsEmpty());
        EXPECT_EQ(Cell(bob, 0).iic_Item.ir_RegNo, 0xA0u);
        EXPECT_EQ(Cell(bob, 2).iic_Item.ir_RegNo, 0xA1u);
        EXPECT_EQ(Cell(bob, 3).iic_Item.ir_RegNo, 0xA2u);
        EXPECT_EQ(Money(alice), 700u);
        EXPECT_EQ(Money(bob), 1300u);
        for (Player* p : {alice, bob}) {
            EXPECT_FALSE(Locked(p, 0) || Locked(p, 2));
            EXPECT_EQ(State(p).board.partnerHandle, PlayerTrade::kNoHandle);
            EXPECT_FALSE(PlayerTrade::InDatabase(*p));
            EXPECT_EQ(MobPlayerState::Of(*p)->menus.dmc_Bits() & 4u, 0u);
        }
    }
}

// The offers are accepted while they still fit, then the state changes under them. The last
// decision has to check space and money again, and refuse both players without asking the
// database.
TEST_F(Trade, TheDecisionRefusesWhatNoLongerFits) {
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* answer;
    } cases[] = {
        // Bob has one free cell for alice's two items.
        {"no free cell for an item received",
         [&] {
             // Fills slots 1 to 47, the rest of the 48-slot inventory. Bob's sword is then taken
             // off the board so that cell 0 is not vacated, and clearing cell 40 leaves one free
             // cell for two items.
             for (uint16_t s = 1; s < 48; ++s) Put(bob, s, kPlayerTradePotion, 0xC00 + s, 1);
             Send(PlayerTrade::sp_NC_TRADE_DOWNBOARD_REQ, bob, {0});
             PlayerItems::OfPlayer(*bob).inventory.inventory.ib_MutableCell(40)->iic_Clear();
         },
         "19/35 2121"},
        // Alice offered 500 and has spent all but 300 since.
        {"money spent since it was offered", [&] { PlayerState::Of(*alice)->SetMoney(300); }, "19/35 2120"},
        {"the receiver's money would wrap",
         [&] { PlayerState::Of(*bob)->SetMoney(UINT64_MAX - 100); }, "19/35 2120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        for (Player* p : {alice, bob}) {
            PlayerItems::OfPlayer(*p).inventory.ci_Clear();
            // Every case starts without locks, so the later checks speak only of this trade.
            ItemDB::LockListOf(*p)->icl_Clear();
            PlayerState::Of(*p)->SetMoney(1000);
        }
        Put(alice, 0, kPlayerTradePotion, 0xA0, 5);
        Put(alice, 1, kPlayerTradeSword, 0xA1);
        Put(bob, 0, kPlayerTradeSword, 0xB0);
        ASSERT_NO_FATAL_FAILURE(Open());
        Up(alice, 0);
        Up(alice, 1);
        Money(alice, 500);
        Up(bob, 0);
        // Runs before the boards are locked, because one case takes an item down and a locked
        // board refuses changes.
        c.set();
        Lock(alice);
        Lock(bob);
        Decide(alice);
        Clear();
        Decide(bob);
        // Both players are told 19/36 even though the trade is then refused.
        EXPECT_EQ(Got(bob), (std::vector<std::string>{"19/36", c.answer}));
        EXPECT_EQ(Got(alice), (std::vector<std::string>{"19/36", c.answer}));
        EXPECT_TRUE(db.Sent().empty());
        // Both menus closed; the board's locks are gone, other records stay.
        EXPECT_FALSE(Locked(alice, 0) || Locked(alice, 1) || Locked(bob, 0));
        EXPECT_EQ(State(alice).board.partnerHandle, PlayerTrade::kNoHandle);
        EXPECT_EQ(State(bob).board.partnerHandle, PlayerTrade::kNoHandle);
    }
}

// Offers of 250 on both sides cancel out, so the request moves items only. The refusal must then
// leave items and purses as they were.
TEST_F(Trade, EqualMoneySendsAZeroMoneyPartAndARefusalMovesNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(alice, 0, kPlayerTradeSword, 0xA0);
    ASSERT_NO_FATAL_FAILURE(Open());
    Up(alice, 0);
    Money(alice, 250);
    Money(bob, 250);
    // Bob decides last, which puts his half of the pair in front and his lock index at 14.
    Lock(alice), Lock(bob), Decide(alice), Decide(bob);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // These 25 bytes are the payer's letter and the three 8-byte amounts. With nothing to pay even
    // the letter is zero, neither A nor B.
    EXPECT_EQ(sent[0].substr(18, 25), std::string(25, '\0'));
    EXPECT_EQ(At<uint64_t>(sent[0], 44), ~uint64_t(0));  // bob, who decided last, gives nothing
    EXPECT_EQ(At<uint64_t>(sent[0], 57), 0xA0u);
    Clear();
    // An arbitrary code: it has to reach the player unchanged in 19/35.
    Answer(bob, At<uint16_t>(sent[0], 14), 4321);
    Answer(alice, At<uint16_t>(sent[0], 16), 4321);
    for (Player* p : {alice, bob}) EXPECT_EQ(Got(p), std::vector<std::string>{"19/35 4321"});
    EXPECT_EQ(Cell(alice, 0).iic_Item.ir_RegNo, 0xA0u);
    EXPECT_FALSE(Locked(alice, 0));
    EXPECT_TRUE(Cell(bob, 0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Money(alice), 1000u);
    EXPECT_EQ(Money(bob), 1000u);
}

TEST_F(Trade, AChangeUnlocksThePartnerAndFarApartTheTradeBreaks) {
    Put(alice, 0, kPlayerTradeSword, 0xA0);
    Put(alice, 1, kPlayerTradePotion, 0xA1, 3);
    ASSERT_NO_FATAL_FAILURE(Open());
    Lock(bob);
    Clear();
    Up(alice, 0);
    // The first word on each side reports that bob's lock fell, the second the item that alice put
    // up.
    EXPECT_EQ(Got(bob), (std::vector<std::string>{"19/29", "19/16"}));
    EXPECT_EQ(Got(alice), (std::vector<std::string>{"19/30", "19/15"}));
    Lock(alice);
    Decide(alice);
    // Alice's decision gets 19/32 here instead of 19/33, since bob's board lost its lock when she
    // added the sword.
    EXPECT_EQ(Got(alice), (std::vector<std::string>{"19/27", "19/32"}));
    // A locked board refuses its own changes.
    Up(alice, 1);
    Money(alice, 5);
    EXPECT_EQ(Got(alice), (std::vector<std::string>{"19/14 2115", "19/22 2115"}));

    Clear();
    *bob->so_GetLocation() = {6001, 5000};
    // Distance is checked again on a board request: at 1001 units bob's offer is not taken, and
    // the trade ends for both.
    Money(bob, 5);
    EXPECT_EQ(Got(alice), std::vector<std::string>{"19/12"});
    EXPECT_EQ(Got(bob), std::vector<std::string>{"19/12"});
    EXPECT_FALSE(Locked(alice, 0));
    // These handles belong to the proposal and are kept apart from the board's own partnerHandle.
    EXPECT_EQ(State(alice).partnerHandle, PlayerTrade::kNoHandle);
    EXPECT_EQ(State(bob).proposerHandle, PlayerTrade::kNoHandle);
}

TEST_F(Trade, BoardChangesCheckTheirCellsAndTakingOneDownFreesOnlyTheTradesLock) {
    Put(alice, 0, kPlayerTradeSword, 0xA0);
    Put(alice, 1, kNoTrade, 0xA1);
    Put(alice, 2, kPlayerTradePotion, 0xA2, 3);
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        uint8_t slot;
        const char* answer;
    } ups[] = {{48, "19/14 2116"}, {3, "19/14 2117"}, {1, "19/14 2129"}, {0, "19/15"}, {0, "19/14 2115"}};
    // In order: a slot past the last one (47), an empty cell, an item that may not be traded, a
    // good offer, and the same cell offered a second time.
    for (const Case& c : ups) {
        SCOPED_TRACE(int(c.slot));
        Up(alice, c.slot);
        EXPECT_EQ(Got(alice), std::vector<std::string>{c.answer});
    }
    // One more than the 1000 she owns.
    Money(alice, 1001);
    EXPECT_EQ(Got(alice), std::vector<std::string>{"19/22 2120"});
    // Cell 2 goes to board position 1, because position 0 already holds cell 0.
    Up(alice, 2);
    Clear();
    // Another request's lock on the board's first cell.
    ItemDB::LockListOf(*alice)->icl_OnlyLock(777, kPlayerTradeInv, 0);
    struct Down {
        uint8_t position;
        const char* answer;
    } downs[] = {{12, "19/18 2119"}, {200, "19/18 2119"}, {5, "19/18 2119"}, {0, "19/19"}, {0, "19/18 2119"}};
    // Positions 12, 200 and 5 hold nothing. Position 0 comes down once and is refused the second
    // time: the remaining item does not move up to fill the gap.
    for (const Down& d : downs) {
        SCOPED_TRACE(int(d.position));
        Send(PlayerTrade::sp_NC_TRADE_DOWNBOARD_REQ, alice, {d.position});
        EXPECT_EQ(Got(alice), std::vector<std::string>{d.answer});
        EXPECT_TRUE(Locked(alice, 2));
    }
    // The other request still holds cell 0; the trade's lock on cell 2 stays.
    EXPECT_TRUE(Locked(alice, 0));
    // Passing 777 leaves that request out of the question, so false means the trade's own lock on
    // the cell is gone.
    EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsLocked(kPlayerTradeInv, 0, 777));  // by no other index
    EXPECT_EQ(State(alice).board.tb_Count(), 1);
    EXPECT_EQ(State(alice).board.tb_Get(1), 2);
}

// The two sides hear different things: the asked player gets 19/8 when the proposer leaves, and
// the proposer gets 19/4 with 1735 when the asked player does. The second pass also needs the
// first to have cleared both states, or its proposal would be refused.
TEST_F(Trade, LeavingTheMapEndsAWaitingProposalOnBothSides) {
    for (bool proposerLeaves : {true, false}) {
        SCOPED_TRACE(proposerLeaves ? "the proposer leaves" : "the asked player leaves");
        Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, alice, U16(Handle(bob)));
        Clear();
        PlayerTrade::sp_tradebreak(proposerLeaves ? *alice : *bob);
        if (proposerLeaves)
            EXPECT_EQ(Got(bob), std::vector<std::string>{"19/8"});
        else
            EXPECT_EQ(Got(alice), std::vector<std::string>{"19/4 1735"});
        for (Player* p : {alice, bob}) {
            EXPECT_EQ(State(p).partnerHandle, PlayerTrade::kNoHandle);
            EXPECT_EQ(State(p).proposerHandle, PlayerTrade::kNoHandle);
            EXPECT_EQ(MobPlayerState::Of(*p)->menus.dmc_Bits() & 4u, 0u);
        }
    }
}

TEST_F(Trade, ShortBodiesAreDroppedWithALine) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Put(alice, 0, kPlayerTradeSword, 0xA0);
    Clear();
    // Carol sends this one because she is in no trade, so her silence comes from the length and
    // not from a refusal.
    Send(PlayerTrade::sp_NC_TRADE_PROPOSE_REQ, carol, {1});
    Send(PlayerTrade::sp_NC_TRADE_UPBOARD_REQ, alice, {});
    Send(PlayerTrade::sp_NC_TRADE_DOWNBOARD_REQ, alice, {});
    Send(PlayerTrade::sp_NC_TRADE_CENBOARDING_REQ, alice, {1, 2, 3, 4, 5, 6, 7});
    std::vector<uint8_t> answer{61, 13 << 2, 0, 0, 0, 0, 0, 0, 0};
    GameDBSession s;
    // One byte less than the 10 that a success answer needs.
    ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADESUC_ACK(s, reinterpret_cast<NETCOMMAND*>(answer.data()), 9);
    answer[0] = 60;
    answer.push_back(0);
    ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(s, reinterpret_cast<NETCOMMAND*>(answer.data()), 11);
    for (Player* p : {alice, bob, carol}) EXPECT_TRUE(Got(p).empty());
    EXPECT_FALSE(Locked(alice, 0));
    // One line for each dropped packet: four player requests and two database answers.
    EXPECT_EQ(record_test::Count(FilesStartingWith("Assert"), "Short packet"), 6u);
}

} // namespace
