// Enchant sockets: the checks of setting a stone, taking one out and opening
// a socket, each sent to the database with the cells locked and applied only
// on its success answer; socket counts drawn by grade type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "itemfeature/EnchantSocket.h"
#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemActionTables.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "itemfeature/ItemUse.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/EnchantRows.h"
#include "world/OrvelPlayer.h"

namespace {

using zone_test::U16;
namespace es = enchant_socket;
namespace ws = worldgen::enchantsample;

// Plays both the client and the game database around the enchant socket handlers. A test puts a
// sword, stones and tools into alice's cells, sends a request packet and reads either her answer
// or the message captured on the database link. The database's reply is then built from that
// captured message, so the lock index and cell words match what the zone sent. Cells, locks and
// waiting answers belong to alice and carry over between the steps of one test. The last two tests
// also load table files, for socket counts and for item actions.
constexpr uint16_t kFireDust = 390, kIceDust = 391, kDeepDust = 392;  // stones: grade 1, 1 and 2
constexpr uint16_t kOddBlade = 393, kFiveBlade = 394;                  // weapons of grade types 9 and 5
// Inventory slots, kept apart so that the sword, the stone and the two tools can be held at the
// same time.
constexpr uint8_t kSword = 43, kStone = 44, kTool = 45, kOther = 46;

// A cell word has the box number above the low ten bits and the slot within them. Slot 43 of box 9
// is 9 * 1024 + 43 = 9259.
uint16_t InvWord(int slot) { return uint16_t(9 << 10 | slot); }

// Adds its own stones and weapons to the sample world, then offers helpers to fill cells, send
// requests, and read or forge answers. The added rows have to be in place before the world is
// written and the item box loaded from it.
class EnchantSockets : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        for (uint16_t id : {kFireDust, kIceDust, kDeepDust}) {
            world.world.AddItem(id, id == kFireDust ? "FireDust" : id == kIceDust ? "IceDust" : "DeepDust", "Etc", 0,
                                0, 34);
            const uint32_t grade = id == kDeepDust ? 2 : 1;
            // The row just added is the last one, so its grade is patched here, before the next
            // AddItem moves the end on.
            std::memcpy(reinterpret_cast<uint8_t*>(&world.world.itemInfo.back()) + ItemInfoField::kUpgradeGrade,
                        &grade, 4);
        }
        for (uint16_t id : {kOddBlade, kFiveBlade}) {
            world.world.AddItem(id, id == kOddBlade ? "OddBlade" : "FiveBlade", "Weapon", 0, 0, 5);
            const uint32_t type = id == kOddBlade ? 9 : 5;
            std::memcpy(reinterpret_cast<uint8_t*>(&world.world.itemInfo.back()) + ItemInfoField::kGrade, &type, 4);
        }
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        InstallPlayerItemBoxes();
        item_use::Install();
        alice->so_SetMode(1);
    }
    void TearDown() override {
        // The rate table is reached through a global pointer, so it is cleared here and a table
        // loaded by one test does not decide the socket counts of the next.
        SetEnchantSocketRateData(nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    ItemInventoryCell& Cell(int slot) { return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(9)->ib_MutableCell(slot); }
    // A sword with its sockets {stone id or empty} and its count and flag.
    void PutSword(std::vector<uint16_t> stones, uint8_t count, uint8_t opened = 0) {
        ItemRecord r;
        r.ir_RegNo = 0x4301;
        r.ir_ItemID = ws::kSword;
        for (int i = 0; i < 3; ++i) {
            // Sockets the caller did not list are written with the empty marker, so a sword put
            // here keeps nothing of an earlier one.
            const uint16_t id = i < int(stones.size()) ? stones[size_t(i)] : es::kEmptySocket;
            // A socket takes three bytes: the stone's id, low byte first, and one more that is 9
            // for a stone and 0 for an empty socket.
            r.ir_Attr[es::kSockets + 3 * i] = uint8_t(id), r.ir_Attr[es::kSockets + 3 * i + 1] = uint8_t(id >> 8);
            r.ir_Attr[es::kSockets + 3 * i + 2] = id == es::kEmptySocket ? 0 : 9;
        }
        r.ir_Attr[es::kSocketCount] = count;
        r.ir_Attr[es::kOpened] = opened;
        r.ir_Attr[64] = 1;
        Cell(kSword).iic_Store(r);
    }
    // Puts a stack of lot items into an inventory cell. The count goes in through the attribute
    // class of the item's id, and the slot is part of the registration number, so stacks in
    // different slots do not share one.
    void PutStack(uint8_t slot, uint16_t id, uint32_t lot) {
        ItemRecord r;
        r.ir_RegNo = 0x4400 + slot;
        r.ir_ItemID = id;
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        Cell(slot).iic_Store(r);
    }
    uint16_t SocketOf(int i) { return uint16_t(Cell(kSword).iic_Item.ir_Attr[es::kSockets + 3 * i] |
                                               Cell(kSword).iic_Item.ir_Attr[es::kSockets + 3 * i + 1] << 8); }
    // An empty cell counts as 0, so a stack that was used up can be asked for like any other.
    uint32_t Lot(int slot) { return Cell(slot).iic_Item.ir_IsEmpty() ? 0 : Cell(slot).iic_GetLot(); }
    // Builds and delivers one client request. Without a socket index it is 6 bytes long; an index
    // adds a seventh, so 200 can be sent as it is to try the range check.
    void Request(void (*handler)(es::Player&, const NETCOMMAND*, int), uint32_t command, uint16_t weapon,
                 uint16_t tool, int socket = -1) {
        zone_test::ExactPacket q(socket < 0 ? 6 : 7);
        q.Put<uint16_t>(0, uint16_t(12 << 10 | command));
        q.Put<uint16_t>(2, weapon);
        q.Put<uint16_t>(4, tool);
        if (socket >= 0) q.Put<uint8_t>(6, uint8_t(socket));
        handler(*alice, q.data(), q.n);
    }
    void SetGem(uint16_t weapon, uint16_t stone) { Request(&es::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ, 64, weapon, stone); }
    void Remove(uint16_t weapon, uint16_t tool, int socket) {
        Request(&es::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ, 66, weapon, tool, socket);
    }
    void Open(uint16_t weapon, uint16_t tool) { Request(&es::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ, 68, weapon, tool); }
    // The codes of the client answers of that command since the last call.
    std::vector<uint16_t> Answers(uint32_t command) {
        std::vector<uint16_t> out;
        for (const std::string& f : record_test::Packets(*alice))
            if (U16(f, 0) == uint16_t(12 << 10 | command)) out.push_back(U16(f, 2));
        // The whole batch is cleared, so answers of other commands waiting in it are lost as well.
        // Ask for one command before causing the next.
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    }
    // 13/151, 13/153 or 13/155 for the request: {handle, character, code,
    // lock index, weapon word, ...} of the answer's length.
    void DBAnswer(void (*handler)(const NETCOMMAND*, int), uint32_t command, int length, const std::string& request,
                  uint16_t code, uint32_t charNo = 501) {
        zone_test::ExactPacket a(length);
        a.Put<uint16_t>(0, uint16_t(13 << 10 | command));
        a.Put<uint16_t>(2, Handle(alice));
        // The handle alone is not enough: the character number has to match too. 501 is the number
        // alice's answers are accepted with, and a test passes another to see the answer dropped.
        a.Put<uint32_t>(4, charNo);
        a.Put<uint16_t>(8, code);
        // The lock index is copied from the request, since the zone chose it when it locked the
        // cells and needs it back to free the same ones.
        a.Put<uint16_t>(10, U16(request, 8));
        a.Put<uint16_t>(12, U16(request, 20));
        // The three answers share their first 14 bytes and differ after them. For 151 the socket
        // index goes to byte 14 and the stone's id to byte 15, taken from bytes 34 and 30 of the
        // request.
        if (command == 151) {
            a.Put<uint8_t>(14, uint8_t(request[34]));
            a.Put<uint16_t>(15, U16(request, 30));
            a.Put<uint16_t>(18, U16(request, 32));
        } else if (command == 153) {
            a.Put<uint16_t>(14, U16(request, 32));
            // The four bytes from 34 on are handed back unchanged, ending at byte 27 of the
            // 28-byte answer.
            for (int i = 0; i < 4; ++i) a.Put<uint8_t>(24 + i, uint8_t(request[size_t(34 + i)]));
        } else {
            a.Put<uint8_t>(14, 1);
            a.Put<uint16_t>(15, U16(request, 32));
        }
        handler(a.data(), a.n);
    }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    databox_test::TestWorld world;
};

// Each case is refused by the zone itself with its own code, and nothing reaches the database. A
// stored count of 9 beside three stones is treated as full, so no socket past the third is looked
// for.
TEST_F(EnchantSockets, SettingAStoneIsCheckedInOrder) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    struct Case {
        const char* what;
        std::vector<uint16_t> held;
        uint8_t count;
        uint16_t weaponWord, stone;
        uint16_t code;
    };
    const Case cases[] = {
        {"a box that is neither equipment nor inventory", {}, 1, uint16_t(7 << 10 | kSword), kFireDust, es::kGemNoCell},
        {"a slot past the box", {}, 1, InvWord(1000), kFireDust, es::kGemBadWeapon},
        {"a stone that is not one", {}, 1, InvWord(kSword), ws::kSword, es::kGemBadStone},
        {"a stone of another grade", {}, 1, InvWord(kSword), kDeepDust, es::kGemGrade},
        {"a stone of an id already set", {kFireDust, kIceDust}, 3, InvWord(kSword), kFireDust, es::kGemSameStone},
        {"every socket taken", {kFireDust, kIceDust}, 2, InvWord(kSword), ws::kEnchantDust, es::kGemNoSocket},
        {"no socket at all", {}, 0, InvWord(kSword), kFireDust, es::kGemNoSocket},
        {"a stored count past three", {kFireDust, kIceDust, kFireDust}, 9, InvWord(kSword), ws::kEnchantDust,
         es::kGemNoSocket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutSword(c.held, c.count);
        // The stack is made from the case's own id, so one case offers a sword as the stone.
        PutStack(kStone, c.stone, 2);
        SetGem(c.weaponWord, InvWord(kStone));
        EXPECT_EQ(Answers(65), std::vector<uint16_t>{c.code});
    }
    EXPECT_TRUE(db.Sent().empty());
    // A locked weapon cell.
    PutSword({}, 1);
    PutStack(kStone, kFireDust, 2);
    // Locks the sword's cell under index 900, as an operation still waiting would. Sword and stone
    // are otherwise good, so the lock is what refuses the request, and freeing index 900 releases
    // the cell again.
    Locks().icl_StoreItem(900, InvWord(kSword), Cell(kSword).iic_Item, InvWord(kSword), InvWord(kSword));
    SetGem(InvWord(kSword), InvWord(kStone));
    EXPECT_EQ(Answers(65), std::vector<uint16_t>{es::kGemLocked});
    ItemDB::Free(*alice, 900);
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(EnchantSockets, AThirdStoneTakesTheEmptySocketOnlyOnTheDatabasesWord) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Two of three sockets are filled, which leaves index 2 as the free one; byte 34 of the
    // request has to name it.
    PutSword({kFireDust, kIceDust}, 3);
    PutStack(kStone, ws::kEnchantDust, 2);
    SetGem(InvWord(kSword), InvWord(kStone));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string r = sent[0];
    ASSERT_EQ(r.size(), 36u);
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 150));
    EXPECT_EQ(U16(r, 20), InvWord(kSword));
    EXPECT_EQ(U16(r, 30), ws::kEnchantDust);
    EXPECT_EQ(uint8_t(r[34]), 2);
    // Sending the request changes neither the sword nor the stack. Both wait for the answer, so a
    // refusal has nothing to undo.
    EXPECT_EQ(SocketOf(2), es::kEmptySocket);
    EXPECT_EQ(Lot(kStone), 2u);

    // A refusal frees the cells and keeps the stone's count in the zone too.
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK, 151, 20, r, es::kGemBadWeapon);
    EXPECT_EQ(Answers(65), std::vector<uint16_t>{es::kGemBadWeapon});
    EXPECT_EQ(Lot(kStone), 2u);
    EXPECT_EQ(Locks().icl_Count(), 0);
    // Another character's answer is dropped.
    SetGem(InvWord(kSword), InvWord(kStone));
    sent = db.Sent();
    // Sent gives what was captured since it was last asked, so the second request is again the
    // only message.
    ASSERT_EQ(sent.size(), 1u);
    // A success in every other respect, but for character 777. The cells stay locked until the
    // answer with the right number arrives below.
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK, 151, 20, sent[0], es::kGemSet, 777);
    EXPECT_TRUE(Answers(65).empty());
    EXPECT_NE(Locks().icl_Count(), 0);
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK, 151, 20, sent[0], es::kGemSet);
    EXPECT_EQ(Answers(65), std::vector<uint16_t>{es::kGemSet});
    EXPECT_EQ(SocketOf(2), ws::kEnchantDust);
    EXPECT_EQ(Lot(kStone), 1u);

    // Taking out: an index past the count or an empty socket is refused.
    PutStack(kTool, ws::StoneRemover(), 1);
    // Socket 1 is within the count of 2 but empty. Socket 2 holds a stone yet lies past the count,
    // and 200 is far beyond it; all three get the same code.
    PutSword({kFireDust, es::kEmptySocket, kIceDust}, 2);
    for (int socket : {1, 2, 200}) {
        Remove(InvWord(kSword), InvWord(kTool), socket);
        EXPECT_EQ(Answers(67), std::vector<uint16_t>{es::kRemoveBadSocket}) << socket;
    }
    Remove(InvWord(kSword), InvWord(kStone), 0);  // not the remover
    EXPECT_EQ(Answers(67), std::vector<uint16_t>{es::kRemoveBadTool});
    EXPECT_TRUE(db.Sent().empty());
    Remove(InvWord(kSword), InvWord(kTool), 0);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 38u);
    // The length is given because the text contains zero bytes, which would otherwise end it after
    // the first.
    EXPECT_EQ(sent[0].substr(34), std::string("\x01\x00\x00\x01", 4));
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK, 153, 28, sent[0], es::kGemRemoved);
    EXPECT_EQ(Answers(67), std::vector<uint16_t>{es::kGemRemoved});
    EXPECT_EQ(SocketOf(0), es::kEmptySocket);
    EXPECT_TRUE(Cell(kTool).iic_Item.ir_IsEmpty());  // the last remover went whole
}

// A socket can be opened once per weapon, and the opened flag decides this apart from the count. A
// weapon with count 1 and the flag set is refused, as is one with count 3 and no flag. A stored 7
// is refused like 3.
TEST_F(EnchantSockets, ASocketOpensOnceAndNeverPastThree) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutStack(kTool, ws::SocketOpener(), 3);
    PutStack(kOther, ws::StoneRemover(), 3);
    struct Case {
        const char* what;
        uint8_t count, opened;
        uint8_t tool;
        uint16_t code;
    };
    const Case cases[] = {
        {"opened before, a stone lost since", 1, 1, kTool, es::kOpenDone},
        {"three sockets already", 3, 0, kTool, es::kOpenDone},
        {"a stored count past three", 7, 0, kTool, es::kOpenDone},
        {"not the opener", 1, 0, kOther, es::kOpenBadTool},
    };
    for (const Case& c : cases) {
        PutSword({}, c.count, c.opened);
        Open(InvWord(kSword), InvWord(c.tool));
        EXPECT_EQ(Answers(69), std::vector<uint16_t>{c.code}) << c.what;
    }
    EXPECT_TRUE(db.Sent().empty());
    PutSword({}, 1);
    Open(InvWord(kSword), InvWord(kTool));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 34u);
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK, 155, 17, sent[0], es::kSocketOpened);
    EXPECT_EQ(Answers(69), std::vector<uint16_t>{es::kSocketOpened});
    // The success answer raises the count from 1 to 2, sets the flag and takes one opener, 3 to 2.
    EXPECT_EQ(Cell(kSword).iic_Item.ir_Attr[es::kSocketCount], 2);
    EXPECT_EQ(Cell(kSword).iic_Item.ir_Attr[es::kOpened], 1);
    EXPECT_EQ(Lot(kTool), 2u);
    // The count of 2 would leave room for a third socket, so this refusal comes from the flag
    // alone.
    Open(InvWord(kSword), InvWord(kTool));
    EXPECT_EQ(Answers(69), std::vector<uint16_t>{es::kOpenDone});
}

// The weights are indexed by the number of sockets. With the whole 300 in one column the draw is
// certain: grade type 0 gives 2 and grade type 5 gives 0.
TEST_F(EnchantSockets, NewWeaponsDrawTheirSocketsByGradeType) {
    std::vector<EnchantSocketRate> rows(2);
    rows[0].GradeType = 0, rows[0].Weight[0] = 0, rows[0].Weight[1] = 0, rows[0].Weight[2] = 300;
    rows[1].GradeType = 5, rows[1].Weight[0] = 300, rows[1].Weight[1] = 0, rows[1].Weight[2] = 0;
    BinaryTableWriter w = BinaryTableWriter::For<EnchantSocketRate>();
    for (const EnchantSocketRate& r : rows) w.btw_AddRow(r);
    ASSERT_TRUE(w.btw_Write(world.Path("EnchantSocketRate.orv")));
    ASSERT_TRUE(EnchantSocketRateTable::Load(world.Path("EnchantSocketRate.orv").c_str()));
    ASSERT_NE(GetEnchantSocketRateData(), nullptr);
    const uint16_t plain = g_ItemDataBox.idb_IndexFromName("TrainingSword");
    // The count is drawn at random, so it is repeated; a weight read from the wrong column would
    // hardly pass twenty times.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(es::SocketCountFor(plain), 2);
        EXPECT_EQ(es::SocketCountFor(kFiveBlade), 0);
    }
    // A grade type without a row: none, logged.
    EXPECT_EQ(es::SocketCountFor(kOddBlade), 0);
    // The line is looked for in the world's failure log and the record logs joined together, so
    // either place will do.
    EXPECT_NE((world.FailureLog() + record_test::AllLogs()).find("EnchantSocketRateDataChild::iod_GetSocketCount UnKnow Grade Type"),
              std::string::npos);
}

// A stone set into or taken out of the weapon in hand brings its item
// action or takes it away once the database agreed; a weapon in the
// inventory carries none.
TEST_F(EnchantSockets, AStoneInTheWeaponInHandBringsItsActionAndTakesItAway) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    constexpr uint16_t kFireAction = 21;
    // Writes rows to the file named by their row type and loads the table from it. The table type
    // cannot be deduced from the argument, so callers have to name it through operator().
    auto put = [&]<class Table>(const std::vector<typename Table::RowType>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<typename Table::RowType>();
        for (const auto& r : rows) w.btw_AddRow(r);
        const std::string path = world.Path(Table::RowType::kFile);
        return w.btw_Write(path) && Table::Load(path.c_str());
    };
    ItemActionCondition hit{};
    hit.ConditionID = 1, hit.ValidatorA = 0, hit.ParamA = 14, hit.ValidatorB = 0, hit.ParamB = 14, hit.Rate = 999;
    ItemActionEffect heal{};
    heal.EffectID = 1, heal.TargetType = 1, heal.EffectType = 0, heal.SubType = 6, heal.Value = 50;
    ItemAction fire{};
    fire.ActionID = kFireAction, fire.ConditionID = 1, fire.EffectID = 1, fire.ActionGroup = 1;
    ASSERT_TRUE(put.operator()<ActionRangeFactors>({ActionRangeFactor{0, 0, 0, 200}}));
    ASSERT_TRUE(put.operator()<ItemActionConditions>({hit}));
    ASSERT_TRUE(put.operator()<ItemActionEffects>({heal}));
    ASSERT_TRUE(put.operator()<ItemActions>({fire}));
    // This row ties the stone to the action: with FireDust in a socket of the weapon in hand,
    // action 21 is to be observed. The action in turn names condition 1 and effect 1, loaded
    // before it.
    ASSERT_TRUE(put.operator()<ActionEffectItemTable>({ActionEffectItem{kFireDust, kFireAction, 0}}));
    ItemActionObserveManager* manager = item_action::ManagerOf(*alice);
    ASSERT_NE(manager, nullptr);
    // Starts from no observers, so the counts below come from this test's stones.
    manager->Clear();
    // Counts the observers of the action instead of asking whether there is one, so an action
    // added twice would show as 2.
    auto held = [&] {
        int n = 0;
        for (const ItemActionObserve* o : manager->Observers()) n += o->actionID == kFireAction ? 1 : 0;
        return n;
    };

    // In the inventory: set, no action.
    PutSword({}, 2);
    PutStack(kStone, kFireDust, 3);
    SetGem(InvWord(kSword), InvWord(kStone));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK, 151, 20, sent[0], es::kGemSet);
    EXPECT_EQ(Answers(65), std::vector<uint16_t>{es::kGemSet});
    EXPECT_EQ(held(), 0);

    // In hand (equipment slot 12): set brings the action, taking out ends it.
    PutSword({}, 2);
    ItemBag& equipment = *PlayerItems::OfPlayer(*alice).inventory.ci_Box(8);
    // The sword moves to the equipment box and its old cell is cleared, so the same registration
    // number is not in two cells.
    equipment.ib_MutableCell(12)->iic_Store(Cell(kSword).iic_Item);
    Cell(kSword).iic_Clear();
    // Box 8, slot 12: 8 * 1024 + 12 = 8204. The requests are the same as for the inventory; the
    // box in this word is what differs.
    const uint16_t hand = uint16_t(8 << 10 | 12);
    SetGem(hand, InvWord(kStone));
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(held(), 0) << "nothing before the database's word";
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK, 151, 20, sent[0], es::kGemSet);
    EXPECT_EQ(Answers(65), std::vector<uint16_t>{es::kGemSet});
    EXPECT_EQ(held(), 1);

    PutStack(kTool, ws::StoneRemover(), 1);
    // Takes out the stone in socket 0, the one just set, since the sword was put down again with
    // its sockets empty.
    Remove(hand, InvWord(kTool), 0);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    DBAnswer(&es::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK, 153, 28, sent[0], es::kGemRemoved);
    EXPECT_EQ(Answers(67), std::vector<uint16_t>{es::kGemRemoved});
    EXPECT_EQ(held(), 0);
    // Leaves the manager without observers before the fixture is torn down.
    manager->Clear();
}

} // namespace
