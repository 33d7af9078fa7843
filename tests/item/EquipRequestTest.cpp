// Equipping and unequipping: the checks in order with their codes, the
// database requests and what their answers apply. Nothing changes before the
// success answer; a refused equip leaves the item where and as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemEquip.h"
#include "itemfeature/ItemFeatureService.h"
#include "item/ItemEquipStrip.h"
#include "combat/skill/EquipStrip.h"
#include "item/ItemEquipTable.h"
#include "item/UseClassTypeInfo.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace {

using namespace record_test;
using namespace worldgen::equipsample;
using Loc = ItemCellLocation;

using zone_test::U16;
using zone_test::U32;
using zone_test::U64;

// Plays both partners of the item handlers: tests build the client's packet, call the handler
// directly, read the request captured on the game database link and hand back the database's
// answer. The lock index ties the two halves together, so it is read from the captured request and
// copied into the answer. Between request and answer the cells stay locked and the item stays in
// place. What the client is told comes out of the recorder as text, such as "error 12/17 641;",
// where 641 reports success. Skill strips and the item-use hooks are tested on the same fixture.
const ItemAttributeClass& Kind(uint16_t id) { return ItemAttributeClassContainer::Get()[id]; }

// Gives each test a loaded set of item tables and one player, alice, of class 1 and level 50 in
// mode 1. The tables are globals filled from files in a temporary world, so the files must be
// written before the loads run.
class EquipRequests : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        worldgen::AddItemRules(world.world);
        worldgen::AddEquipItems(world.world);
        // The right ring asks level 30 as the helm does.
        worldgen::SetU32(world.world.itemInfo[worldgen::item_rules::ItemRowOf(world.world, kRightRingItem)], 127,
                         kHighHelmLevel);
        ASSERT_TRUE(world.Write());
        // The class rows are put under the same root in a separate step after Write, and before
        // the class table is loaded from there.
        ASSERT_TRUE(worldgen::DataBoxWorld::Put(std::filesystem::path(world.Root()),
                                                worldgen::item_rules::UseClassRows()));
        // idb_TryLoad and iba_TryLoad give null on success, while ucti_TryLoad gives true; hence
        // the different checks.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(g_UseClassTypeInfo.ucti_TryLoad(world.Path("UseClassTypeInfo.orv").c_str()));
        ASSERT_EQ(g_ItemBelongAttribute.iba_TryLoad(world.Path("BelongTypeInfo.orv").c_str()), nullptr);
        const auto rows = worldgen::EquipTypeRows();
        // The equip table is a global and outlives a single test, so it is emptied before this
        // test's rows go in.
        g_ItemEquipTable.iet_Clear();
        g_ItemEquipTable.iet_Store(rows.data(), uint32_t(rows.size()));
        PlayerState& s = alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        s.SetLevel(50);
        s.shape = 1u << 2;  // class 1
        alice->so_SetMode(1);
    }

    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    ItemBag& Inv() { return Items().inventory.inventory; }
    ItemBag& Eq() { return Items().inventory.equipment; }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }
    // Builds a record without storing it, so a caller can still change its attributes first, as
    // the option 13 test does.
    ItemRecord Make(uint16_t id, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        if (uint8_t* block = Kind(id).iac_GetRandomOption(r)) block[0] = 1;
        return r;
    }
    // Register numbers tell where an item started: 0x1000 plus the cell for the inventory, 0x2000
    // plus the slot for equipment. Slot 12 gives 0x200C, which the tests look for in the requests.
    void PutInv(int slot, uint16_t id) { Inv().ib_MutableCell(slot)->iic_Store(Make(id, 0x1000 + slot)); }
    void PutEq(int slot, uint16_t id) { Eq().ib_MutableCell(slot)->iic_Store(Make(id, 0x2000 + slot)); }
    // Puts the two-byte command word in front of the body and calls the handler directly, with no
    // session in between. The body length is up to the caller, so a test can send one that is too
    // short.
    void Send(void (*handler)(Player&, const NETCOMMAND*, int), uint32_t command, std::vector<uint8_t> body) {
        Packet p(int(2 + body.size()));
        p.Put<uint16_t>(0, MakeCommandWord(12, command));
        for (size_t i = 0; i < body.size(); ++i) p.Put<uint8_t>(int(2 + i), body[i]);
        handler(*alice, p.data(), p.n);
    }
    void Equip(int slot) { Send(ItemEquip::sp_NC_ITEM_EQUIP_REQ, 15, {uint8_t(slot)}); }
    // The body names the inventory cell first and the equipment slot second; Unequip has them the
    // other way round.
    void Ring(int slot, int equipSlot) {
        Send(ItemEquip::sp_NC_ITEM_RINGEQUIP_REQ, 16, {uint8_t(slot), uint8_t(equipSlot)});
    }
    void Minimon(int slot, int equipSlot) {
        Send(ItemEquip::sp_NC_ITEM_MINIMON_EQUIP_REQ, 80, {uint8_t(slot), uint8_t(equipSlot)});
    }
    void Unequip(int equipSlot, int slot) {
        Send(ItemEquip::sp_NC_ITEM_UNEQUIP_REQ, 18, {uint8_t(equipSlot), uint8_t(slot)});
    }
    // The database's answer {handle, charNo, then the fields}.
    void Answer(uint32_t command, uint16_t lockIndex, int code = -1) {
        // Without a code the answer is 10 bytes with the lock index at offset 8. With a code it is
        // 12 bytes: the code takes offset 8 and the lock index moves to 10.
        Packet p(code < 0 ? 10 : 12);
        p.Put<uint16_t>(0, MakeCommandWord(13, command));
        p.Put<uint16_t>(2, Handle(alice));
        // 501 is alice's character number; an answer that carries another number is ignored even
        // if the handle is hers.
        p.Put<uint32_t>(4, 501);
        if (code < 0) {
            p.Put<uint16_t>(8, lockIndex);
        } else {
            p.Put<uint16_t>(8, uint16_t(code));
            p.Put<uint16_t>(10, lockIndex);
        }
        // 17 and 20 confirm an equip and an unequip, 18 and 21 refuse them. Of the two refusals,
        // the tests give a code only to 18.
        if (command == 17) ItemEquip::gds_NC_ITEMDB_EQUIPSUC_ACK(p.data(), p.n);
        if (command == 18) ItemEquip::gds_NC_ITEMDB_EQUIPFAIL_ACK(p.data(), p.n);
        if (command == 20) ItemEquip::gds_NC_ITEMDB_UNEQUIPSUC_ACK(p.data(), p.n);
        if (command == 21) ItemEquip::gds_NC_ITEMDB_UNEQUIPFAIL_ACK(p.data(), p.n);
    }
    // Joins the recorded client calls and empties the record, so each check sees just what
    // happened since the previous one.
    std::string Calls() {
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        Rec(*alice).calls.clear();
        return all;
    }
    // Lets several cases share one player: bags, locks and the equip state are emptied and the
    // level returns to 50. Mode and shape are not touched, so a case that depends on them has to
    // set them itself. The closing Calls drops what was recorded so far.
    void Reset() {
        Inv().ib_clear();
        Eq().ib_clear();
        Locks().icl_Clear();
        Items().equip.Reset();
        PlayerState::Of(*alice)->SetLevel(50);
        Calls();
    }

    databox_test::TestWorld world;
};

// Each refused case must leave no trace on the database link or in the lock list; an accepted one
// sends one request and holds its locks while it waits for the answer.
TEST_F(EquipRequests, EquipChecksAnswerTheirCodesInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint16_t>> inventory, worn;
        int slot;
        const char* answer;  // "" when the request goes to the database
        uint8_t mode = 1;
        uint8_t level = 50;
    };
    // Cases that name no mode or level run with mode 1 and level 50. The usable inventory has 48
    // cells, 0 to 47, so 48 is the first cell refused. The helm is tried on both sides of its
    // limit: 29 is refused with 645 and 30 passes.
    const Case cases[] = {
        {"a corpse may not", {{0, kSword}}, {}, 0, "error 12/17 642;", 3},
        {"past the usable inventory", {}, {}, 48, "error 12/17 643;"},
        {"an empty cell", {}, {}, 3, "error 12/17 644;"},
        {"no equip location", {{0, 40}}, {}, 0, "error 12/17 643;"},
        {"level 30 at 29", {{0, kHighHelm}}, {}, 0, "error 12/17 645;", 1, 29},
        {"level 30 at 30", {{0, kHighHelm}}, {}, 0, ""},
        {"two hands beside a two-hand pair", {{0, kGreatSword}}, {{29, kSword}}, 0, "error 12/17 659;"},
        {"a sword", {{0, kSword}}, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Reset();
        // Mode and level come after Reset, which would otherwise put the level back to 50.
        alice->so_SetMode(c.mode);
        PlayerState::Of(*alice)->SetLevel(c.level);
        for (auto [slot, id] : c.inventory) PutInv(slot, id);
        for (auto [slot, id] : c.worn) PutEq(slot, id);
        Equip(c.slot);
        EXPECT_EQ(Calls(), c.answer);
        // An empty expected answer means the checks passed, so one request must be on the link;
        // any text means none.
        EXPECT_EQ(db.Sent().size(), c.answer[0] == 0 ? 1u : 0u);
        EXPECT_EQ(Locks().icl_Count() > 0, c.answer[0] == 0);
    }
}

// The pending state belongs to the player and not to a cell: the hat and the ring lie in other
// cells, and still both wait. Plain and ring equips share it.
TEST_F(EquipRequests, ASecondEquipWhileOneIsPendingAnswers658) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutInv(0, kSword);
    PutInv(1, kHatItem);
    PutInv(2, kRingItem);
    Equip(0);
    EXPECT_EQ(Calls(), "");
    Equip(1);
    Ring(2, 15);
    EXPECT_EQ(Calls(), "error 12/17 658;error 12/17 658;");
    // Sent also empties the capture, so a later call returns only newer requests.
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The answer clears the flag: the hat may follow.
    Answer(17, U16(sent[0], 34));
    // 641 reports the finished equip; the empty answer to the hat below shows that the flag was
    // cleared with it.
    EXPECT_EQ(Calls(), "error 12/17 641;");
    Equip(1);
    EXPECT_EQ(Calls(), "");
}

// The robe goes to slot 7 and pushes out what is worn in 8, 9 and 19, so the request must name a
// free inventory cell for each of the three.
TEST_F(EquipRequests, ThreeItemsComeOffOnlyWithThreeFreeCells) {
    for (int freeCells : {2, 3}) {
        SCOPED_TRACE(freeCells);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Reset();
        PutEq(8, kHatItem);
        PutEq(9, kGlovesItem);
        PutEq(19, kBootsItem);
        PutInv(0, kRobeItem);
        // Fills cells 1 to 47 - freeCells. With 3 free cells the filler ends at 44 and leaves 45,
        // 46 and 47; with 2 it ends at 45.
        for (int s = 1; s < 48 - freeCells; ++s) PutInv(s, 40);
        Equip(0);
        const std::vector<std::string> sent = db.Sent();
        if (freeCells == 2) {
            // The robe's own cell 0 would become empty as well, but it is not counted: two other
            // free cells are not enough.
            EXPECT_EQ(Calls(), "error 12/17 654;");
            EXPECT_TRUE(sent.empty());
            // The refusal must leave neither locks nor the pending flag behind, or the player's
            // next equip would be held up.
            EXPECT_EQ(Locks().icl_Count(), 0);
            EXPECT_FALSE(ItemEquip::sp_EquipPending(*alice));
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const std::string& r = sent[0];
        // The request has 37 fixed bytes and 9 more for each item that comes off: an 8-byte
        // register number and one byte for its new cell. Three items make 64 bytes.
        ASSERT_EQ(r.size(), 37u + 27u);
        EXPECT_EQ(U16(r, 16), Loc::icl_Make(8, 7));
        // Nothing is worn in slot 7 itself, so the field for the replaced item holds kNoRegNo; the
        // three others are listed in the tail.
        EXPECT_EQ(U64(r, 24), ItemRecord::kNoRegNo);
        EXPECT_EQ(uint8_t(r[36]), 3);
        for (int i = 0; i < 3; ++i) {
            // Entry i starts at 37 + 9 * i. The hat, 0x2008, goes to cell 45, the gloves, 0x2009,
            // to 46 and the boots, 0x2013, to 47.
            EXPECT_EQ(U64(r, 37 + 9 * i), 0x2000u + (i == 0 ? 8 : i == 1 ? 9 : 19));
            EXPECT_EQ(uint8_t(r[45 + 9 * i]), 45 + i);
        }
        // Nothing moved before the answer; all of it after.
        EXPECT_FALSE(Eq().ib_Cell(8).iic_Item.ir_IsEmpty());
        // One answer carries out the whole exchange: the robe is put on, three items move to the
        // inventory and the locks are released.
        Answer(17, U16(r, 34));
        EXPECT_EQ(Calls(), "error 12/17 641;");
        EXPECT_EQ(Eq().ib_Cell(7).iic_Item.ir_ItemID, kRobeItem);
        for (int s : {8, 9, 19}) EXPECT_TRUE(Eq().ib_Cell(s).iic_Item.ir_IsEmpty()) << s;
        EXPECT_EQ(Inv().ib_Cell(45).iic_Item.ir_ItemID, kHatItem);
        EXPECT_EQ(Inv().ib_Cell(47).iic_Item.ir_ItemID, kBootsItem);
        EXPECT_TRUE(Inv().ib_Cell(0).iic_Item.ir_IsEmpty());
        EXPECT_EQ(Locks().icl_Count(), 0);
    }
}

// A plain equip names no slot, but a ring has two places, so the client's choice must reach the
// request unchanged. A slot that is no ring slot and an item that is no ring get the same code,
// 643.
TEST_F(EquipRequests, ARingGoesToTheSlotTheClientNamed) {
    struct Case {
        const char* name;
        uint16_t ring;
        int slot;
        const char* answer;
    };
    const Case cases[] = {
        {"right-hand ring into 15", kRightRingItem, 15, ""},
        {"either-hand ring into 16", kRingItem, 16, ""},
        {"slot 17", kRingItem, 17, "error 12/17 643;"},
        {"a sword is no ring", kSword, 15, "error 12/17 643;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Reset();
        PutInv(4, c.ring);
        Ring(4, c.slot);
        EXPECT_EQ(Calls(), c.answer);
        const std::vector<std::string> sent = db.Sent();
        if (c.answer[0] != 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // The destination at offset 16 is built from the slot in the packet, with box 8 for
        // equipment.
        EXPECT_EQ(U16(sent[0], 16), Loc::icl_Make(8, uint16_t(c.slot)));
        // The count of items coming off is 0, so the request has no tail.
        EXPECT_EQ(uint8_t(sent[0][36]), 0);
        Answer(17, U16(sent[0], 34));
        EXPECT_EQ(Eq().ib_Cell(c.slot).iic_Item.ir_ItemID, c.ring);
    }
}

// The helm asks for level 30 and the option takes off 10, so it can be worn from 20. The ring
// carries the same option and still needs 30.
TEST_F(EquipRequests, OptionThirteenLowersTheLevelForEquipmentOnly) {
    struct Case {
        const char* name;
        uint16_t item;
        bool ring;
        uint8_t level;
        const char* answer;
    };
    const Case cases[] = {
        {"helm with option 13 of 10 at 20", kHighHelm, false, 20, ""},
        {"helm with option 13 of 10 at 19", kHighHelm, false, 19, "error 12/17 645;"},
        {"ring with the same data at 20", kRightRingItem, true, 20, "error 12/17 645;"},
        {"ring with the same data at 30", kRightRingItem, true, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Reset();
        ItemRecord r = Make(c.item, 0x3000);
        // Add takes a base and an offset. The block's place in the attributes depends on the item
        // kind, so the offset is the distance from ir_Attr to the block.
        ItemKinds::OptionBlock::Add(r.ir_Attr, int(Kind(c.item).iac_GetRandomOption(r) - r.ir_Attr), 13, 10);
        // The reduction reads 10 for the ring as well. It is the ring request that does not apply
        // it, not the option that is missing.
        EXPECT_EQ(ItemEquip::LevelReduction(r), 10u);
        Inv().ib_MutableCell(0)->iic_Store(r);
        // Set after Reset, which puts the level back to 50 and would let every case pass.
        PlayerState::Of(*alice)->SetLevel(c.level);
        if (c.ring)
            Ring(0, 16);
        else
            Equip(0);
        EXPECT_EQ(Calls(), c.answer);
    }
}

// Walks one blade through a refusal, a confirmed equip, an unequip and a second equip, and follows
// its belong word from 0 to 1. The word may change only together with the move.
TEST_F(EquipRequests, ABindWhenWornItemIsBoundOnlyWhenTheDatabaseConfirms) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutInv(0, kBindBlade);
    Equip(0);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The request asks for the bind with a 1 at offset 20, while the item's own belong word is
    // still 0.
    EXPECT_EQ(U32(sent[0], 20), 1u);
    EXPECT_EQ(Kind(kBindBlade).iac_GetBelongWord(Inv().ib_Cell(0).iic_Item), 0u);
    // The database's code goes to the client as it came: 777 in, 777 out.
    Answer(18, U16(sent[0], 34), 777);
    EXPECT_EQ(Calls(), "error 12/17 777;");
    EXPECT_EQ(Inv().ib_Cell(0).iic_Item.ir_ItemID, kBindBlade);
    EXPECT_EQ(Kind(kBindBlade).iac_GetBelongWord(Inv().ib_Cell(0).iic_Item), 0u);
    EXPECT_TRUE(Eq().ib_Cell(12).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_FALSE(ItemEquip::sp_EquipPending(*alice));

    // The refusal released the cell and the pending flag, so the same blade can be tried again at
    // once.
    Equip(0);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    Answer(17, U16(sent[0], 34));
    EXPECT_EQ(Calls(), "error 12/17 641;");
    EXPECT_TRUE(Inv().ib_Cell(0).iic_Item.ir_IsEmpty());
    // The word is read from the record in equipment slot 12: the bind has to arrive with the moved
    // item.
    EXPECT_EQ(Kind(kBindBlade).iac_GetBelongWord(Eq().ib_Cell(12).iic_Item), 1u);
    // Bound now: a second wear sends no bind flag.
    Unequip(12, 5);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // An unequip request keeps its lock index at offset 18, not at 34 as an equip request does.
    Answer(20, U16(sent[0], 18));
    Equip(5);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0], 20), 0u);
}

// Slots out of range answer 706, while a wrong cell content answers 708, be it an empty equipment
// slot or a taken inventory cell.
TEST_F(EquipRequests, UnequipChecksAndAnswers) {
    struct Case {
        const char* name;
        int equipSlot, slot;
        bool worn, occupied;
        const char* answer;
    };
    // The first two cases wear the sword in slot 12, so the refusal comes from the number and not
    // from missing equipment. Equipment slots end at 29.
    const Case cases[] = {
        {"equipment slot 30", 30, 0, true, false, "error 12/19 706;"},
        {"past the usable inventory", 12, 48, true, false, "error 12/19 706;"},
        {"nothing worn", 12, 0, false, false, "error 12/19 708;"},
        {"onto an item", 12, 0, true, true, "error 12/19 708;"},
        {"the sword off", 12, 0, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Reset();
        if (c.worn) PutEq(12, kSword);
        if (c.occupied) PutInv(0, 40);
        Unequip(c.equipSlot, c.slot);
        EXPECT_EQ(Calls(), c.answer);
        EXPECT_EQ(db.Sent().size(), c.answer[0] == 0 ? 1u : 0u);
    }
    // A refusal frees the cells; a success moves the item.
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Reset();
    PutEq(12, kSword);
    Unequip(12, 3);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 22u);
    // No code is passed here; the client still gets 706 for a refused unequip.
    Answer(21, U16(sent[0], 18));
    EXPECT_EQ(Calls(), "error 12/19 706;");
    EXPECT_EQ(Eq().ib_Cell(12).iic_Item.ir_ItemID, kSword);
    EXPECT_EQ(Locks().icl_Count(), 0);
    Unequip(12, 3);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    Answer(20, U16(sent[0], 18));
    // Success is reported as 12/17 with 641, the same as for an equip, although refusals of an
    // unequip use 12/19.
    EXPECT_EQ(Calls(), "error 12/17 641;");
    EXPECT_EQ(Inv().ib_Cell(3).iic_Item.ir_ItemID, kSword);
}

// Covers input that must not reach the item logic: bodies one byte short, and an answer meant for
// another character.
TEST_F(EquipRequests, ShortBodiesAndStrangersAreDropped) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutInv(0, kSword);
    // Each body lacks its last byte. The handlers read nothing from it, tell the client nothing
    // and write one "Short packet" line each.
    Send(ItemEquip::sp_NC_ITEM_EQUIP_REQ, 15, {});
    Send(ItemEquip::sp_NC_ITEM_RINGEQUIP_REQ, 16, {0});
    Send(ItemEquip::sp_NC_ITEM_MINIMON_EQUIP_REQ, 80, {0});
    Send(ItemEquip::sp_NC_ITEM_UNEQUIP_REQ, 18, {12});
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(record_test::Count(FilesStartingWith("Assert"), "Short packet"), 4u);
    // An answer for another character changes nothing.
    Equip(0);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The packet is built by hand because Answer always writes 501. Handle and lock index are
    // right, so the character number 999 alone must stop it.
    Packet p(10);
    p.Put<uint16_t>(0, MakeCommandWord(13, 17));
    p.Put<uint16_t>(2, Handle(alice));
    p.Put<uint32_t>(4, 999);
    p.Put<uint16_t>(8, U16(sent[0], 34));
    ItemEquip::gds_NC_ITEMDB_EQUIPSUC_ACK(p.data(), p.n);
    EXPECT_EQ(Inv().ib_Cell(0).iic_Item.ir_ItemID, kSword);
    // The request is still open: a stray answer must not clear the flag that the real one will
    // need.
    EXPECT_TRUE(ItemEquip::sp_EquipPending(*alice));
}

// Each class has the bit of its id, and the mask covers the whole line. Class 1 gives 0x3E, bits 1
// to 5, and class 8 gives 0x7C0, bits 6 to 10, so a class in the middle of a line yields the bits
// below it too. Class 27 gives bits 26 and 27.
TEST_F(EquipRequests, TheClassLineMask) {
    struct Case {
        uint8_t classId;
        uint64_t mask;
    };
    const Case cases[] = {{1, 0x3Eu}, {8, 0x7C0u}, {27, uint64_t(3) << 26}, {0, 1u}};
    for (const Case& c : cases) {
        PlayerState::Of(*alice)->shape = uint32_t(c.classId) << 2;
        EXPECT_EQ(ItemEquip::sp_GetItemWhoEquipClassGrup(*alice), c.mask) << int(c.classId);
    }
}

} // namespace

namespace {

// A skill's strip: the worn item goes to the first free inventory cell only
// when the database confirms; a refusal or a full inventory leaves it worn.
TEST_F(EquipRequests, AStrippedItemMovesOnlyOnTheDatabasesAnswer) {
    // The skill side reaches the item side through this global function pointer. It is set back to
    // null at the end so that later tests do not inherit it.
    equip_strip::g_RemoveEquip = &ItemEquipStrip::so_ply_ReinforceRemoveEquip;
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutEq(12, kSword);
    // Cell 0 is taken, so the first free cell, and the expected destination, is 1.
    PutInv(0, 40);
    equip_strip::StripSlot(*alice, 12);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 22u);
    EXPECT_EQ(U16(sent[0], 0), MakeCommandWord(13, 127));
    EXPECT_EQ(U32(sent[0], 4), 501u);
    EXPECT_EQ(U64(sent[0], 8), 0x2000u + 12);
    // Offset 16 holds where the item goes and offset 20 where it comes from, with the lock index
    // between them at 18.
    EXPECT_EQ(U16(sent[0], 16), Loc::icl_Make(ItemBoxType::Inventory, 1));
    EXPECT_EQ(U16(sent[0], 20), Loc::icl_Make(ItemBoxType::Equipment, 12));
    const uint16_t index = U16(sent[0], 18);
    EXPECT_EQ(Eq().ib_Cell(12).iic_Item.ir_ItemID, kSword);
    // The lock on the worn slot is what turns away the second strip below.
    EXPECT_TRUE(Locks().icl_IsLocked(ItemBoxType::Equipment, 12));
    // A second strip of the locked slot sends nothing.
    equip_strip::StripSlot(*alice, 12);
    EXPECT_TRUE(db.Sent().empty());

    // The strip has its own answer commands and handlers, so the fixture's Answer does not fit.
    // Both answers are 10 bytes; the refusal carries no code.
    auto answer = [&](uint32_t command, uint16_t lockIndex) {
        Packet p(10);
        p.Put<uint16_t>(0, MakeCommandWord(13, command));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, 501);
        p.Put<uint16_t>(8, lockIndex);
        if (command == 128) ItemEquipStrip::gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK(p.data(), p.n);
        if (command == 129) ItemEquipStrip::gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK(p.data(), p.n);
    };
    answer(129, index);
    EXPECT_EQ(Eq().ib_Cell(12).iic_Item.ir_ItemID, kSword);
    EXPECT_TRUE(Inv().ib_Cell(1).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 0);

    // The refusal released both cells, so the same strip goes out again; its answer uses the index
    // of the new request.
    equip_strip::StripSlot(*alice, 12);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    answer(128, U16(sent[0], 18));
    EXPECT_TRUE(Eq().ib_Cell(12).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Inv().ib_Cell(1).iic_Item.ir_ItemID, kSword);
    EXPECT_EQ(Locks().icl_Count(), 0);

    // A full inventory, an empty slot or a slot out of range: nothing sent.
    Reset();
    PutEq(7, kRobeItem);
    // Fills up to the bag's full capacity, so that no cell at all is left for the robe.
    for (int slot = 0; slot < Inv().ib_Capacity(); ++slot) PutInv(slot, 40);
    equip_strip::StripSlot(*alice, 7);
    equip_strip::StripSlot(*alice, 9);
    // 30 is one past the last equipment slot and -1 lies below the first; both are turned down
    // before anything is locked.
    EXPECT_FALSE(ItemEquipStrip::so_ply_ReinforceRemoveEquip(*alice, 30));
    EXPECT_FALSE(ItemEquipStrip::so_ply_ReinforceRemoveEquip(*alice, -1));
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    equip_strip::g_RemoveEquip = nullptr;
}

// The slot a skill rolled is not always the slot that is taken: the class line can add a second
// slot or drop the request.
TEST_F(EquipRequests, TheWeaponAndShieldStripsFollowTheClassLine) {
    equip_strip::g_RemoveEquip = &ItemEquipStrip::so_ply_ReinforceRemoveEquip;
    struct Case {
        uint8_t classId;
        int rolled;
        std::vector<uint16_t> taken;  // the equipment slots asked, in order
    };
    const Case cases[] = {
        {1, 12, {12}},       // a fighter loses the weapon only
        {11, 12, {12, 10}},  // an archer loses the weapon, then slot 10
        {1, 10, {10}},       // lines 1 and 6 lose the shield
        {6, 10, {10}},
        {11, 10, {}},        // other lines keep slot 10
        {16, 10, {}},
        {16, 19, {19}},      // any other slot as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.classId) * 100 + c.rolled);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Reset();
        PlayerState::Of(*alice)->shape = uint32_t(c.classId) << 2;
        PlayerState::Of(*alice)->parameters.charClass = nullptr;  // read from the shape again
        // All three slots are worn in each case, so a slot missing from the result was spared by
        // the class rule and was not simply empty.
        for (int slot : {10, 12, 19}) PutEq(slot, kSword);
        equip_strip::StripSlot(*alice, c.rolled);
        std::vector<uint16_t> taken;
        // The source location at offset 20 holds the box type above the slot; the low ten bits are
        // the slot number.
        for (const std::string& r : db.Sent()) taken.push_back(uint16_t(U16(r, 20) & 0x3FF));
        EXPECT_EQ(taken, c.taken);
    }
    equip_strip::g_RemoveEquip = nullptr;
}

} // namespace

namespace {

// Item use's part: the weapon's titles saved before it leaves the hand, the
// decorations checked when an equip's answer clears the pending flag.
struct ItemUseSide : itemfeature::ObjectOps {
    // Keeps the slots in the order they were reported, so a call for a slot other than the
    // weapon's would show up too.
    std::vector<int> titleSaves;
    int decorationChecks = 0;
    void sp_DecorationActivCheck(OrvelObjectClass::OrvelObject&) override { ++decorationChecks; }
    void iic_WeaponTitleSave(OrvelObjectClass::OrvelObject&, int slot) override { titleSaves.push_back(slot); }
};

TEST_F(EquipRequests, TheWeaponsTitlesAreSavedBeforeItComesOffAndDecorationsAreCheckedAfterAnEquip) {
    ItemUseSide side;
    // The table keeps a pointer to this local object, so it must be taken out again before the
    // test returns.
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &side);
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutEq(12, kSword);
    PutEq(8, kHatItem);
    Unequip(8, 3);
    Locks().icl_Clear();  // the hat's request forgotten: the next one may go
    Unequip(12, 4);
    // The hat's unequip reported nothing and the sword's did so with the request itself: no
    // database answer has been given yet.
    EXPECT_EQ(side.titleSaves, std::vector<int>{12});
    // Throws away the two unequip requests, so that the equip below is the only one counted.
    db.Sent();
    Reset();
    PutInv(0, kSword);
    Equip(0);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(side.decorationChecks, 0);
    Answer(18, U16(sent[0], 34), 700);
    // The check hangs on the pending flag being cleared and not on success: this answer is a
    // refusal, and it still runs once.
    EXPECT_EQ(side.decorationChecks, 1);
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

} // namespace
