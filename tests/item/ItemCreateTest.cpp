// Items made and taken without a trade: what the creation, destruction and
// break requests send the database, that nothing changes before its
// success answer, and what the answers and the two questions do.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "house/HouseObjectOps.h"
#include "item/ItemBreaker.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemCreateAnswers.h"
#include "item/ItemCreateCommand.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "mob/MobPlayerState.h"
#include "mob/MobService.h"
#include "mob/ServerMenu.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldMapBase.h"
#include "world/MapLinkRecord.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;

// The ids have to agree with the item table that the fixture's world writes. The potion must keep
// a stack limit of 99, because the operator test expects exactly that lot when no count is given,
// and 9999 must stay without a row for the refusal tests.
constexpr uint16_t kItemCreatePotion = 40;   // a byte stack of at most 99
constexpr uint16_t kItemCreateSword = 45;    // no stack
constexpr uint16_t kChest = 55;    // an item chest
constexpr uint16_t kPet = 77;      // a pet item
constexpr uint16_t kItemCreateNoRow = 9999;  // no item-table row
constexpr uint8_t kItemCreateInv = ItemBoxType::Inventory;

// Clears the attributes before the lot is written, so that no stray bytes end up in a request. The
// lot is set through the attribute class of the given id, so a record for an id without a table
// row is built from a known id and renamed afterwards, as the refusal test does.
ItemRecord ItemCreateStack(uint16_t id, uint32_t lot, uint64_t regNo) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
    ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
    return r;
}

using zone_test::U16;
using zone_test::U32;
using zone_test::U64;
using zone_test::Command;

// Stands in for the pet system of every player object. A test sets the state directly, and 3 is
// the value the break test uses for a busy pet.
struct PetState : mob::ObjectOps {
    uint8_t state = 0;
    uint8_t sp_GetPetState(const OrvelObjectClass::OrvelObject&) override { return state; }
};

class ItemCreate_ : public RecordFixture {
protected:
    // The base set-up comes first because it supplies alice and bob. The item tables must be
    // loaded before a test builds an item, since stacks are written through them, so a failed load
    // stops the set-up with the world's failure log.
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        for (Player* p : {alice, bob}) {
            p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
            // The questions of the break and drop tests are put through this menu, which has to
            // know its player before a reply can be played back.
            p->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob).serverMenu.sma_SetOwner(p);
            p->so_SetMode(1);
        }
        // The literal is three letters and nine zero bytes, so exactly 12 bytes are copied and the
        // name is zero-filled. The creation test finds "Rou" again inside the request.
        std::memcpy(&map.fm_Name, "Rou\0\0\0\0\0\0\0\0\0", 12);
        alice->so_SetFieldMap(&map);
        // The extensions decide the usable size of the inventory. The refusal at slot 144 and the
        // filling of the whole inventory both depend on it.
        Items().owner.inventoryExtensions = 4;
        // The table keeps a pointer to a member of this fixture, so TearDown has to take it out
        // again before the fixture goes.
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, &pets);
    }
    // The hooks, the continuation and the operations table are shared by the whole process, and
    // alice points at this fixture's map. All are reset here so that the next test does not meet
    // leftovers or dangling pointers. The base goes last because alice is still needed above it.
    void TearDown() override {
        alice->so_SetFieldMap(nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ItemCreate::TheHooks() = {};
        ItemDestroy::TheAutoPickHooks() = {};
        ItemDropper::SetContinuation(nullptr);
        RecordFixture::TearDown();
    }

    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }
    ItemInventoryCell& Cell(uint16_t slot) { return *Items().inventory.inventory.ib_MutableCell(slot); }
    // The registration number is 0x1000 plus the slot, so a request shows which cell it took:
    // 0x107F, for example, is the item from slot 127.
    void Put(uint16_t slot, uint16_t id, uint32_t lot) { Cell(slot).iic_Store(ItemCreateStack(id, lot, 0x1000 + slot)); }
    // An empty cell reads as 0, so the case tables can write "gone" as a lot of 0 without asking
    // an empty record for its lot.
    uint32_t Lot(uint16_t slot) { return Cell(slot).iic_Item.ir_IsEmpty() ? 0 : Cell(slot).iic_GetLot(); }
    ServerMenuActor& Menu() { return *ServerMenu::sp_GetServerMenuActor(*alice); }
    // Plays the client's choice in the open menu. Index 0 is OK and 1 is cancel in both the break
    // and the drop questions. The range flag is needed for the call but not looked at.
    void Reply(uint8_t index) {
        bool withoutRange = false;
        Menu().sma_Reply(*alice, index, &withoutRange);
    }
    // An answer {handle, charNo, lock index, then the fields}.
    Packet Answer(uint32_t command, int n, uint16_t index, uint32_t charNo = 501) {
        // The command is at byte 0, the handle at 2, the character number at 4 and the lock index
        // at 8, so n must be at least 10. Answers with a result need 12 and put it at byte 10. The
        // default 501 is alice's own number, and tests pass 999 for a stranger.
        Packet p(n);
        p.Put<uint16_t>(0, MakeCommandWord(13, command));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, charNo);
        p.Put<uint16_t>(8, index);
        return p;
    }
    // Hands the answer straight to the handler, without a link. The index should be the one read
    // from byte 8 of the captured request, because that is how the handler finds the locked cells.
    void Destroyed(uint16_t index, uint16_t result, uint32_t charNo = 501) {
        Packet a = Answer(90, 12, index, charNo);
        a.Put<uint16_t>(10, result);
        ItemDestroy::gds_NC_ITEMDB_DESTROY_ACK(a.data(), a.n);
    }
    // Joins the recorded calls and then empties the record, so each use sees only what happened
    // since the last one. A test that forgets to drain it would find earlier errors in its next
    // comparison.
    std::string Calls() {
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        Rec(*alice).calls.clear();
        return all;
    }

    databox_test::TestWorld world;
    FieldMapBase map;
    PetState pets;
};

// --- destruction by item id and count ---

TEST_F(ItemCreate_, DestroyingUnitsTakesWholeStacksInSlotOrderAndReducesTheLastOnlyWhenConfirmed) {
    // The lists for before and after have one entry per slot. A refused case repeats its stacks in
    // the second list, since nothing may change.
    struct Case {
        const char* name;
        std::vector<uint32_t> stacks;  // lots of the potion in slots 0, 1, ...
        int32_t count;
        bool sent;
        int whole;                     // n of the request
        int reducedSlot;               // -1: none
        std::vector<uint32_t> after;   // the lots once confirmed
    };
    // In the first case 7 is asked of 5 and 5: slot 0 goes whole, which leaves 2 to take from slot
    // 1, so 3 remain there. Asking for 5 ends exactly on a stack and needs no reduction, while 11
    // exceeds the 10 held and is refused outright instead of being filled in part.
    const Case cases[] = {
        {"7 over 5 and 5", {5, 5}, 7, true, 1, 1, {0, 3}},
        {"count 0 takes all", {5, 5, 2}, 0, true, 3, -1, {0, 0, 0}},
        {"negative takes all", {4}, -3, true, 1, -1, {0}},
        {"a whole stack", {5, 5}, 5, true, 1, -1, {0, 5}},
        {"part of the first", {5, 5}, 2, true, 0, 0, {3, 5}},
        {"more than held", {5, 5}, 11, false, 0, -1, {5, 5}},
        {"none held", {}, 0, false, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        // Items and locks of the previous case must both go, because a cell that is still locked
        // would be skipped by the next destruction.
        Items().inventory.ci_Clear();
        Locks().icl_Clear();
        for (size_t s = 0; s < c.stacks.size(); ++s) Put(uint16_t(s), kItemCreatePotion, c.stacks[s]);
        EXPECT_EQ(ItemDestroy::sp_DestroyItemB(*alice, kItemCreatePotion, c.count), c.sent);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        // Nothing changes before the answer.
        for (size_t s = 0; s < c.stacks.size(); ++s) EXPECT_EQ(Lot(uint16_t(s)), c.stacks[s]);
        // A refused destruction must not leave cells locked from a partial search, or those items
        // could no longer be used.
        if (!c.sent) {
            EXPECT_EQ(Locks().icl_Count(), 0);
            continue;
        }
        const std::string r = sent[0];
        EXPECT_EQ(Command(r), MakeCommandWord(13, 89));
        // Byte 10 holds two things: the low seven bits count the whole items and the top bit says
        // that a reduced stack follows. One whole stack and one reduction give 0x81.
        EXPECT_EQ(uint8_t(r[10]) & 0x7F, c.whole);
        EXPECT_EQ((uint8_t(r[10]) & 0x80) != 0, c.reducedSlot >= 0);
        // The registration numbers of the whole items start at byte 25, 8 bytes each, in slot
        // order.
        for (int k = 0; k < c.whole; ++k) EXPECT_EQ(U64(r, 25 + 8 * size_t(k)), 0x1000u + unsigned(k));
        if (c.reducedSlot >= 0) {
            EXPECT_EQ(U16(r, 11), kItemCreatePotion);
            EXPECT_EQ(U64(r, 13), 0x1000u + unsigned(c.reducedSlot));
            // This offset is two less than the position of the new attributes in the packet, as if
            // counted from behind the command word. With one whole stack it is 23 + 8 = 31, and
            // the attributes begin at byte 33.
            EXPECT_EQ(U16(r, 21), 23 + 8 * c.whole);
            EXPECT_EQ(U16(r, 23), Loc::icl_Make(kItemCreateInv, uint16_t(c.reducedSlot)));
            // The request carries the lot that remains, not the amount taken: for 7 out of 5 and 5
            // the byte is 3, not 2.
            EXPECT_EQ(uint8_t(r[25 + 8 * size_t(c.whole)]), c.after[size_t(c.reducedSlot)]);
        } else {
            EXPECT_EQ(r.size(), 25u + 8 * size_t(c.whole));
        }
        // A refusal changes nothing and frees the cells; the same request
        // confirmed applies.
        Destroyed(U16(r, 8), 2946);
        for (size_t s = 0; s < c.stacks.size(); ++s) EXPECT_EQ(Lot(uint16_t(s)), c.stacks[s]);
        EXPECT_EQ(Locks().icl_Count(), 0);
        // The same call can succeed again only because the refusal gave the cells back.
        ASSERT_TRUE(ItemDestroy::sp_DestroyItemB(*alice, kItemCreatePotion, c.count));
        const std::vector<std::string> again = db.Sent();
        ASSERT_EQ(again.size(), 1u);
        Destroyed(U16(again[0], 8), ItemDestroy::kDestroyed);
        for (size_t s = 0; s < c.after.size(); ++s) EXPECT_EQ(Lot(uint16_t(s)), c.after[s]);
        EXPECT_EQ(Locks().icl_Count(), 0);
    }
    // Asking for more than is held also leaves a line in the Assert log, which the case of 11 out
    // of 10 brings about.
    EXPECT_NE(FilesStartingWith("Assert").find("Try to delete too many lot"), std::string::npos);
}

TEST_F(ItemCreate_, DestructionSkipsLockedCellsAndAnswersForAnotherCharacterAreDropped) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kItemCreatePotion, 5);
    Put(1, kItemCreatePotion, 5);
    // Locks slot 0 by hand, as if another request were waiting for it. The index is advanced
    // afterwards so that the destruction below gets one of its own and its answer cannot release
    // this lock.
    ASSERT_TRUE(Locks().icl_OnlyLock(Locks().icl_NextIndex(), kItemCreateInv, 0));
    Locks().icl_AdvanceIndex();
    EXPECT_EQ(ItemDestroy::sp_GetItemInvenLot(*alice, kItemCreatePotion), 10u);  // locked cells count
    EXPECT_FALSE(ItemDestroy::sp_DestroyItemB(*alice, kItemCreatePotion, 6));    // only 5 unlocked
    ASSERT_TRUE(ItemDestroy::sp_DestroyItemB(*alice, kItemCreatePotion, 2));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // No whole item and one reduction: the count bits are 0 and only the top bit is set. The
    // reduction falls on slot 1 because slot 0 is locked, although it comes first.
    EXPECT_EQ(uint8_t(sent[0][10]), 0x80);
    EXPECT_EQ(U16(sent[0], 23), Loc::icl_Make(kItemCreateInv, 1));
    // The stranger's answer must leave the lock in place as well as the item. Otherwise the right
    // answer for the same index would find nothing to apply.
    Destroyed(U16(sent[0], 8), ItemDestroy::kDestroyed, 999);
    EXPECT_EQ(Lot(1), 5u);
    Destroyed(U16(sent[0], 8), ItemDestroy::kDestroyed);
    EXPECT_EQ(Lot(0), 5u);
    EXPECT_EQ(Lot(1), 3u);
}

TEST_F(ItemCreate_, MoreThan127ItemsGoOutAsSeveralRequestsEachUnderItsOwnIndex) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // The count in byte 10 has seven bits, so 127 is the most one request can name. 130 swords are
    // split into 127 and 3, and the second request begins with slot 127.
    for (uint16_t s = 0; s < 130; ++s) Put(s, kItemCreateSword, 1);
    MapLinkRecord link{};
    ASSERT_TRUE(ItemDestroy::sp_DestroyItemB(*alice, kItemCreateSword, 0, &link));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(uint8_t(sent[0][10]), 127);
    EXPECT_EQ(sent[0].size(), 25u + 8 * 127);
    EXPECT_EQ(uint8_t(sent[1][10]), 3);
    EXPECT_EQ(U64(sent[1], 25), 0x1000u + 127);
    EXPECT_NE(U16(sent[0], 8), U16(sent[1], 8));
    EXPECT_EQ(Locks().icl_Count(), 130 + 1);  // the link rides the last request
    // The answers are given in reverse order on purpose. Each must empty only the cells locked
    // under its own index, so slot 129 goes while slot 0 still waits.
    Destroyed(U16(sent[1], 8), ItemDestroy::kDestroyed);
    EXPECT_TRUE(Cell(129).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(Cell(0).iic_Item.ir_IsEmpty());
    Destroyed(U16(sent[0], 8), ItemDestroy::kDestroyed);
    EXPECT_TRUE(Cell(0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 0);
}

TEST_F(ItemCreate_, WholeItemSmallItemAndByIdDestructionsLockTheirCells) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(3, kItemCreateSword, 1);
    Items().inventory.equipment.ib_MutableCell(12)->iic_Store(ItemCreateStack(kItemCreateSword, 1, 0x2222));
    // A small item has no full record, only a registration number and an id, so the cell is filled
    // by hand instead of with ItemCreateStack.
    SmallItemInform* small = Items().inventory.actionItems.isb_MutableCell(4);
    small->regNo = 0x3333;
    small->itemID = 68;
    EXPECT_FALSE(ItemDestroy::sp_DestroyItemByID(*alice, kItemCreatePotion, kItemCreateInv));  // none held
    ASSERT_TRUE(ItemDestroy::sp_DestroyItemByID(*alice, kItemCreateSword, kItemCreateInv));
    const uint16_t equipWord = Loc::icl_Make(ItemBoxType::Equipment, 12);
    ASSERT_TRUE(ItemDestroy::sp_DestroyItemA(*alice, equipWord));
    // The first request still holds the cell. Without this refusal one item could be sent to the
    // database for destruction twice.
    EXPECT_FALSE(ItemDestroy::sp_DestroyItemA(*alice, equipWord));  // already waiting
    const uint16_t smallWord = Loc::icl_Make(ItemBoxType::ActionItem, 4);
    ASSERT_TRUE(ItemDestroy::sp_DestroySmallItem(*alice, smallWord));
    EXPECT_FALSE(ItemDestroy::sp_DestroySmallItem(*alice, Loc::icl_Make(ItemBoxType::ActionItem, 42)));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(U64(sent[0], 25), 0x1003u);
    EXPECT_EQ(U64(sent[1], 25), 0x2222u);
    EXPECT_EQ(U64(sent[2], 25), 0x3333u);
    for (const std::string& r : sent) EXPECT_EQ(uint8_t(r[10]), 1);
    // The sword and the small item take one lock entry each and the equipment cell takes three,
    // which makes five for three requests. The answers below must release the extra entries too.
    EXPECT_EQ(Locks().icl_Count(), 1 + 3 + 1);  // the equipment cell also keeps its equip records
    for (const std::string& r : sent) Destroyed(U16(r, 8), ItemDestroy::kDestroyed);
    EXPECT_TRUE(Cell(3).iic_Item.ir_IsEmpty());
    EXPECT_TRUE(Items().inventory.equipment.ib_Cell(12).iic_Item.ir_IsEmpty());
    // An emptied small cell is known by its item id, which goes back to kNoItem.
    EXPECT_EQ(Items().inventory.actionItems.isb_Cell(4).itemID, ItemRecord::kNoItem);
}

// These live outside the test because the hook lambdas capture nothing and can reach only static
// data. The test sets both anew before each answer.
bool g_autoPick = true;
int g_minimonSlot = -1;

TEST_F(ItemCreate_, ADestructionAnswerSwitchesAutomaticPickUpOffWithoutItsMinimon) {
    ItemDestroy::AutoPickHooks& hooks = ItemDestroy::TheAutoPickHooks();
    hooks.isOn = [](Player&) { return g_autoPick; };
    hooks.isPickMinimon = [](Player&, int slot) { return slot == g_minimonSlot; };
    hooks.set = [](Player&, int flag) { g_autoPick = flag != 0; };
    struct Case {
        int minimonSlot;
        bool after;
    };
    // A slot of -1 matches no slot the handler can ask about, so the minimon counts as absent.
    // Slots 25 and 28 each suffice alone to keep automatic pick-up on.
    for (const Case& c : {Case{-1, false}, Case{25, true}, Case{28, true}}) {
        g_autoPick = true;
        g_minimonSlot = c.minimonSlot;
        // No request was made under index 77, so the pick-up check is seen to run even when the
        // answer has no item to remove.
        Destroyed(77, ItemDestroy::kDestroyed);
        EXPECT_EQ(g_autoPick, c.after) << c.minimonSlot;
    }
    g_autoPick = true;
    g_minimonSlot = -1;
    // No minimon is present here, so the flag would be switched off if the check ran before the
    // character number was compared.
    Destroyed(77, ItemDestroy::kDestroyed, 999);  // another character: dropped
    EXPECT_TRUE(g_autoPick);
}

// --- administrative creation ---

TEST_F(ItemCreate_, AdministrativeCreationLocksAFreeCellAndFillsItOnlyWhenConfirmed) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Occupies slot 0 so that the search for a free cell has something to pass over and must
    // choose slot 1.
    Put(0, kItemCreateSword, 1);
    ASSERT_TRUE(ItemCreate::sp_MakeItem(*alice, ItemCreation::Reward, kItemCreatePotion, 7));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string r = sent[0];
    EXPECT_EQ(Command(r), MakeCommandWord(13, 1));
    EXPECT_EQ(U16(r, 2), Handle(alice));
    EXPECT_EQ(U32(r, 4), 501u);
    EXPECT_EQ(U32(r, 10), 501u);
    EXPECT_EQ(r.substr(14, 3), "Rou");
    EXPECT_EQ(U16(r, 34), Loc::icl_Make(kItemCreateInv, 1));  // the first free cell
    EXPECT_EQ(U16(r, 44), kItemCreatePotion);
    // As in the destruction request, the offset is two less than the attributes' position: 46
    // stands for byte 48, where the lot of 7 is found. One attribute byte brings the packet to 49.
    EXPECT_EQ(U16(r, 46), 46);
    EXPECT_EQ(r.size(), 49u);
    EXPECT_EQ(uint8_t(r[48]), 7);
    // The cell is still empty but already locked. The lock alone keeps the second creation from
    // choosing the same slot.
    EXPECT_TRUE(Cell(1).iic_Item.ir_IsEmpty());
    EXPECT_TRUE(Locks().icl_IsLocked(kItemCreateInv, 1));
    // A second creation takes the next free cell, not the waiting one.
    ASSERT_TRUE(ItemCreate::sp_MakeItem(*alice, ItemCreation::Reward, kItemCreatePotion, 3));
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U16(sent[0], 34), Loc::icl_Make(kItemCreateInv, 2));
    // Another character's answer is dropped; the failure only frees.
    Packet wrong = Answer(2, 10, U16(r, 8), 999);
    ItemCreate::gds_NC_ITEMDB_ADMINCREATESUC_ACK(wrong.data(), wrong.n);
    EXPECT_TRUE(Cell(1).iic_Item.ir_IsEmpty());
    // This uses the index of the second request, so only slot 2 is freed. The first creation stays
    // pending and can still be confirmed below.
    Packet fail = Answer(3, 10, U16(sent[0], 8));
    ItemCreate::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(fail.data(), fail.n);
    EXPECT_TRUE(Cell(2).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(Locks().icl_IsLocked(kItemCreateInv, 2));
    Packet ok = Answer(2, 10, U16(r, 8));
    ItemCreate::gds_NC_ITEMDB_ADMINCREATESUC_ACK(ok.data(), ok.n);
    // The registration number is fixed when the request is made, and the success answer brings no
    // item data. The record that lands in the cell is therefore the one kept with the lock.
    EXPECT_EQ(Cell(1).iic_Item.ir_RegNo, U64(r, 36));
    EXPECT_EQ(Lot(1), 7u);
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_TRUE(Calls().empty());  // the client is told nothing
}

TEST_F(ItemCreate_, CreationRefusalsSendNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // No item-table row: 12/4 515.
    ItemRecord unknown = ItemCreateStack(kItemCreatePotion, 1, 0x77);
    // The id is replaced only after the record is complete, so that the attribute class was looked
    // up for an item that exists.
    unknown.ir_ItemID = kItemCreateNoRow;
    EXPECT_FALSE(ItemCreate::sp_CreateItemByAdmin(*alice, kItemCreateInv, 0, unknown));
    EXPECT_EQ(Calls(), "error 12/4 515;");
    // An occupied or locked cell, a slot past the usable size, another box.
    Put(0, kItemCreateSword, 1);
    // This lock belongs to the test. It is the one entry still counted at the end, which shows
    // that no refused creation left a lock behind.
    ASSERT_TRUE(Locks().icl_OnlyLock(Locks().icl_NextIndex(), kItemCreateInv, 1));
    Locks().icl_AdvanceIndex();
    const ItemRecord potion = ItemCreateStack(kItemCreatePotion, 1, 0x78);
    EXPECT_FALSE(ItemCreate::sp_CreateItemByAdmin(*alice, kItemCreateInv, 0, potion));
    EXPECT_FALSE(ItemCreate::sp_CreateItemByAdmin(*alice, kItemCreateInv, 1, potion));
    EXPECT_FALSE(ItemCreate::sp_CreateItemByAdmin(*alice, kItemCreateInv, 144, potion));
    EXPECT_FALSE(ItemCreate::sp_CreateItemByAdmin(*alice, ItemBoxType::AccountStorage, 0, potion));
    // A pet item whose pet the table does not know; not on a map.
    EXPECT_FALSE(ItemCreate::sp_MakeItem(*alice, ItemCreation::Reward, kPet, 1));
    alice->so_SetFieldMap(nullptr);
    EXPECT_FALSE(ItemCreate::sp_MakeItem(*alice, ItemCreation::Reward, kItemCreatePotion, 1));
    EXPECT_FALSE(ItemCreate::sp_MakeItem(*alice, ItemCreation::Reward, kItemCreateNoRow, 1));
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 1);
    EXPECT_NE(FilesStartingWith("Assert").find("Invalid so_Field"), std::string::npos);
}

TEST_F(ItemCreate_, APetItemIsCreatedWithNoPetRegisteredAndItsPetsId) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Maps the pet name in the item's row to a pet id. Every other name gives -1, the answer for
    // an unknown pet.
    ItemCreate::TheHooks().petIdOfItem = [](const char* name) { return std::string(name) == "PetPuppy" ? 12 : -1; };
    ItemRecord pet = ItemCreateStack(kPet, 1, 0x99);
    // Fills the attributes with a pattern first, so that the checks below prove the creation
    // writes all of them anew and does not pass on what the caller left there.
    std::memset(pet.ir_Attr, 0x55, sizeof pet.ir_Attr);
    ASSERT_TRUE(ItemCreate::sp_CreateItemByAdmin(*alice, ItemBoxType::Equipment, 5, pet));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string r = sent[0];
    // The 26 attribute bytes follow the 48 fixed ones: four of 0xFF for no registered pet, four
    // for the pet id 12, then 18 zero bytes, checked as 17 and a last one at offset 25.
    ASSERT_EQ(r.size(), 48u + 26);
    EXPECT_EQ(U32(r, 48), 0xFFFFFFFFu);
    EXPECT_EQ(U32(r, 52), 12u);
    EXPECT_EQ(r.substr(56, 17), std::string(17, '\0'));
    EXPECT_EQ(uint8_t(r[48 + 25]), 0);
    EXPECT_EQ(Locks().icl_Count(), 2);  // the cell and its equip record
}

// --- the operator's &makeitem ---

TEST_F(ItemCreate_, TheOperatorsItemTakesItsRowsStackAndTheOptionsBeforeAPlainWord) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    struct Case {
        std::vector<std::string> args;
        bool sent;
        uint8_t lot;
        const char* reply;
    };
    // Without an option the lot is the row's full stack of 99. With "-L5", "plain", "-L7" the
    // reading stops at the plain word, so 5 holds and the later 7 is never applied. An unknown or
    // absent name sends nothing and returns no reply text either.
    const Case cases[] = {
        {{"&makeitem", "HPPotion"}, true, 99, nullptr},
        {{"&makeitem", "HPPotion", "-L5", "plain", "-L7"}, true, 5, nullptr},
        {{"&makeitem", "NoSuchItem"}, false, 0, nullptr},
        {{"&makeitem"}, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no name");
        const char* reply = ItemCreate::ac_MakeItem(*alice, c.args);
        EXPECT_EQ(reply == nullptr, c.reply == nullptr);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(U16(sent[0], 44), kItemCreatePotion);
        EXPECT_EQ(uint8_t(sent[0][48]), c.lot);
        // The way an item was made is packed into its registration number, so an operator's item
        // can be told from a reward later.
        EXPECT_EQ(ItemRegNo_Split(U64(sent[0], 36)).creationType, uint32_t(ItemCreation::Operator));
    }
    EXPECT_NE(FilesStartingWith("Assert").find("ItemDataBox::operator [] :Invalid Item index"), std::string::npos);
    // A full inventory: nothing is asked and nothing is answered.
    for (int slot = 0; slot < Items().inventory.inventory.ib_UsableSize(&Items().owner); ++slot)
        if (Cell(uint16_t(slot)).iic_Item.ir_IsEmpty()) Put(uint16_t(slot), kItemCreateSword, 1);
    EXPECT_EQ(ItemCreate::ac_MakeItem(*alice, {"&makeitem", "HPPotion"}), nullptr);
    EXPECT_TRUE(db.Sent().empty());
}

// --- breaking and dropping with a question ---

TEST_F(ItemCreate_, BreakingAsksTwiceAndCancellingEitherQuestionUnlocksTheCell) {
    Put(0, kItemCreateSword, 1);
    // Runs the dialogue twice: 0 cancels at the first question and 1 answers OK once and cancels
    // at the second. The sword must be free again after the first round, or the second could not
    // begin.
    for (int cancelAt : {0, 1}) {
        SCOPED_TRACE(cancelAt);
        uint16_t code = 0;
        ASSERT_TRUE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 0), &code));
        EXPECT_TRUE(Locks().icl_IsLocked(kItemCreateInv, 0));
        // A player can have only one question open. The second attempt is turned away as busy and
        // must not disturb the lock or the menu of the first.
        EXPECT_FALSE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 0), &code));
        EXPECT_EQ(code, ItemBreaker::kMenuBusy);
        EXPECT_EQ(Menu().sma_Count(), 2);
        EXPECT_EQ(Menu().sma_RangeCheck(), 0);
        if (cancelAt == 1) Reply(0);  // OK to the first question: the second is put
        EXPECT_EQ(Menu().sma_Count(), 2);
        Reply(1);
        EXPECT_FALSE(Locks().icl_IsLocked(kItemCreateInv, 0));
        EXPECT_EQ(Calls(), "error 12/37 6185;");
        EXPECT_TRUE(Menu().sma_IsEmpty());
    }
    // A question dropped unanswered also lets the cell go.
    uint16_t code = 0;
    ASSERT_TRUE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 0), &code));
    // Closing the menu without a reply has to release the cell as well. The lock would otherwise
    // stay, with no later answer to remove it.
    Menu().sma_Reset();
    EXPECT_FALSE(Locks().icl_IsLocked(kItemCreateInv, 0));
    EXPECT_EQ(Locks().icl_Count(), 0);
}

TEST_F(ItemCreate_, AConfirmedBreakSendsTheChestsContentsAndEmptiesTheCellOnlyWhenConfirmed) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ItemRecord chest = ItemCreateStack(kChest, 1, 0xC0FFEE);
    // The low bits of the first attribute byte give the number of contents. 0x23 yields 3, as byte
    // 26 of the request shows, so the higher bits are not part of the count.
    chest.ir_Attr[0] = 0x23;  // 3 contents
    // The contents' registration numbers are 8 bytes each behind the count byte, so their first
    // bytes are at 1, 9 and 17. Each gets its own mark, 0xA0 to 0xA2, to prove the order.
    for (int i = 0; i < 3; ++i) chest.ir_Attr[1 + 8 * i] = uint8_t(0xA0 + i);
    Cell(2).iic_Store(chest);
    uint16_t code = 0;
    ASSERT_TRUE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 2), &code));
    Reply(0);
    Reply(0);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string r = sent[0];
    EXPECT_EQ(Command(r), MakeCommandWord(13, 106));
    // In the request each content takes 10 bytes from byte 27 on, where the chest keeps 8. Three
    // of them end at 27 + 30 = 57.
    EXPECT_EQ(r.size(), 57u);
    EXPECT_EQ(U64(r, 10), 0xC0FFEEu);
    EXPECT_EQ(U16(r, 22), kChest);
    EXPECT_EQ(uint8_t(r[26]), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(uint8_t(r[27 + 10 * i]), 0xA0 + i);
    EXPECT_FALSE(Cell(2).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 1);  // the question's lock gave way to the request's
    // Refused: the item stays, the client hears 6185 and the database's code.
    Packet fail = Answer(108, 12, U16(r, 8));
    fail.Put<uint16_t>(10, 4321);
    ItemBreaker::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(fail.data(), fail.n);
    EXPECT_FALSE(Cell(2).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_EQ(Calls(), "error 12/37 6185;error 12/37 4321;");
    // Confirmed: the cell empties and 12/36 follows.
    ASSERT_TRUE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 2), &code));
    Reply(0);
    Reply(0);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Clears what the questions put into the output, so that the packets read below come from the
    // success answer alone.
    alice->sp_OutputBatch().pcb_Clear();
    Packet ok = Answer(107, 10, U16(sent[0], 8));
    ItemBreaker::gds_NC_ITEMDB_ITEMBREAKSUC_ACK(ok.data(), ok.n);
    EXPECT_TRUE(Cell(2).iic_Item.ir_IsEmpty());
    const std::vector<std::string> told = Packets(*alice);
    ASSERT_FALSE(told.empty());
    // Only the last packet is compared, since others may come before it. It is the bare command
    // word, low byte first: 0x3024 is 12 * 1024 + 36. The length must be given to the string
    // because the data is not a text.
    EXPECT_EQ(told.back(), std::string("\x24\x30", 2));  // 12/36 alone
}

TEST_F(ItemCreate_, BreakRefusalsFreeTheQuestionsLockAndChangeNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // A pet item while the pet system is busy.
    Put(0, kPet, 1);
    pets.state = 3;
    uint16_t code = 0;
    // The busy pet does not prevent the questions. It is looked at only once both have been
    // confirmed, and the refusal then has to undo the question's lock.
    ASSERT_TRUE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 0), &code));
    Reply(0);
    Reply(0);
    EXPECT_EQ(Calls(), "error 53/17 13404;");
    // A chest naming more than 8 contents.
    ItemRecord chest = ItemCreateStack(kChest, 1, 0x55);
    // A count of 9 is one more than the 8 a chest may name. The break ends without a request and
    // without an error to the client, unlike the pet's refusal.
    chest.ir_Attr[0] = 0x09;
    Cell(1).iic_Store(chest);
    ASSERT_TRUE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 1), &code));
    Reply(0);
    Reply(0);
    EXPECT_TRUE(Calls().empty());
    // An empty cell cannot be asked about.
    EXPECT_FALSE(ItemBreaker::ib_Break(*alice, Loc::icl_Make(kItemCreateInv, 5), &code));
    // An empty cell gives a different code from an open question, so a caller can tell "nothing to
    // break" from "busy".
    EXPECT_EQ(code, ItemBreaker::kNotDone);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_FALSE(Cell(0).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(Cell(1).iic_Item.ir_IsEmpty());
}

// A furniture box of the mini house the player stands in, while he is there.
ItemFurnicherBox g_houseBox;
bool g_inHouse = false;

// Gives out the house box only for the furniture type and only while the flag is set. In every
// other case the pointer is null and the code says so, which keeps the two results in agreement.
struct HouseBoxOps : house::ObjectOps {
    uint16_t so_ply_MH_GetFurnitureBox(OrvelObjectClass::OrvelObject&, uint8_t type, ItemBag** box) override {
        *box = g_inHouse && type == ItemBoxType::Furniture ? &g_houseBox : nullptr;
        return *box != nullptr ? ItemBreaker::kMiniHouseBoxFound : ItemBreaker::kNotInMiniHouse;
    }
};

TEST_F(ItemCreate_, AConfirmedBreakTakesAFurnitureBoxOfThePlayersOwnHouse) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    g_houseBox.ib_MutableCell(3)->iic_Store(ItemCreateStack(kItemCreateSword, 1, 0xF00D));
    // Static, because the table keeps its address. The pointer then stays valid even if a failed
    // ASSERT leaves the test before the table is cleared at its end.
    static HouseBoxOps houseOps;
    ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, &houseOps);
    struct Case {
        const char* what;
        bool inHouse;
        uint16_t location;
        bool sent;
    };
    const Case cases[] = {
        {"outside his house", false, Loc::icl_Make(ItemBoxType::Furniture, 3), false},
        {"a box the house does not keep", true, Loc::icl_Make(13, 3), false},
        {"past the box", true, Loc::icl_Make(ItemBoxType::Furniture, 120), false},
        {"an empty cell", true, Loc::icl_Make(ItemBoxType::Furniture, 4), false},
        {"his house's cell", true, Loc::icl_Make(ItemBoxType::Furniture, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_inHouse = c.inHouse;
        // Rebuilds the lock that a question would have placed, on an unrelated inventory slot. Its
        // release can then be told apart from the lock the request puts on the furniture cell.
        const uint16_t question = Locks().icl_NextIndex();
        ASSERT_TRUE(Locks().icl_OnlyLock(question, kItemCreateInv, 9));
        Locks().icl_AdvanceIndex();
        // Calls the confirmation directly instead of going through both questions. Its data begins
        // with the cell's location in two bytes, followed by the index of the question's lock in
        // two more.
        uint8_t data[ServerMenuActor::kDataSize] = {};
        std::memcpy(data, &c.location, 2);
        std::memcpy(data + 2, &question, 2);
        ItemBreaker::ib_OK(*alice, data);
        const std::vector<std::string> sent = db.Sent();
        EXPECT_FALSE(Locks().icl_IsLocked(kItemCreateInv, 9));  // the question's lock goes either way
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(U64(sent[0], 10), 0xF00Du);
            EXPECT_EQ(U16(sent[0], 22), kItemCreateSword);
            EXPECT_TRUE(Locks().icl_IsLocked(c.location));
        }
    }
    // TearDown clears the pet operations but not these, so the test has to remove them itself.
    ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
    g_inHouse = false;
}

// The continuation copies its data here because it captures nothing and the test needs the bytes
// after the call has ended.
uint8_t g_dropData[ServerMenuActor::kDataSize];
int g_drops = 0;

TEST_F(ItemCreate_, AConfirmedDropFreesItsLockAndGoesOnWithTheDropsPlace) {
    ItemDropper::SetContinuation([](Player&, const uint8_t* data) {
        std::memcpy(g_dropData, data, sizeof g_dropData);
        ++g_drops;
    });
    Put(4, kItemCreatePotion, 9);
    uint8_t place[ItemDropper::kPlaceBytes];
    // Every byte gets a different value from 1 upward, so a place copied short or shifted would
    // show in the comparison.
    for (int i = 0; i < ItemDropper::kPlaceBytes; ++i) place[i] = uint8_t(i + 1);
    uint16_t code = 0;
    ASSERT_TRUE(ItemDropper::id_Drop(*alice, Loc::icl_Make(kItemCreateInv, 4), place, &code));
    EXPECT_TRUE(Locks().icl_IsLocked(kItemCreateInv, 4));
    // Cancelling has to release the cell and must not reach the continuation. The counter staying
    // at 0 proves the second part.
    Reply(1);
    EXPECT_EQ(Calls(), "error 12/37 6185;");
    EXPECT_FALSE(Locks().icl_IsLocked(kItemCreateInv, 4));
    EXPECT_EQ(g_drops, 0);
    ASSERT_TRUE(ItemDropper::id_Drop(*alice, Loc::icl_Make(kItemCreateInv, 4), place, &code));
    // A single OK is enough here, whereas a break asks twice.
    Reply(0);
    EXPECT_EQ(g_drops, 1);
    EXPECT_FALSE(Locks().icl_IsLocked(kItemCreateInv, 4));
    // The data for the continuation starts with the location, low byte first, and the place
    // follows unchanged at kPlaceAt.
    EXPECT_EQ(g_dropData[0] | g_dropData[1] << 8, Loc::icl_Make(kItemCreateInv, 4));
    EXPECT_EQ(std::memcmp(g_dropData + ItemDropper::kPlaceAt, place, sizeof place), 0);
}

// --- the small answers ---

TEST_F(ItemCreate_, ItemInformationAndRebuildAnswersReachOnlyTheirCharacter) {
    // These answers are laid out differently from the ones Answer builds: the character number is
    // at 2, the handle at 6, the result at 8 and the command of the original question at 10.
    auto info = [&](uint32_t charNo, uint16_t result, uint16_t command) {
        Packet a(12);
        a.Put<uint16_t>(0, MakeCommandWord(13, 169));
        a.Put<uint32_t>(2, charNo);
        a.Put<uint16_t>(6, Handle(alice));
        a.Put<uint16_t>(8, result);
        a.Put<uint16_t>(10, command);
        ItemCreateAnswers::gds_NC_ITEMDB_ITEMINFO_ACK(a.data(), a.n);
    };
    info(999, 1, MakeCommandWord(12, 22));
    EXPECT_TRUE(Calls().empty());
    info(501, 4444, MakeCommandWord(12, 22));
    EXPECT_EQ(Calls(), "error 12/22 4444;");
    info(501, ItemCreateAnswers::kInfoDone, MakeCommandWord(12, 22));
    EXPECT_TRUE(Calls().empty());
    alice->sp_OutputBatch().pcb_Clear();
    // The echoed command decides the form of the reply. 12/22 gave an ordinary error above, while
    // 49/7 gets its own packet of 108 bytes with the result at byte 2.
    info(501, 4445, MakeCommandWord(49, 7));
    const std::vector<std::string> told = Packets(*alice);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].size(), 108u);
    EXPECT_EQ(Command(told[0]), MakeCommandWord(49, 7));
    EXPECT_EQ(U16(told[0], 2), 4445);

    auto rebuild = [&](uint32_t charNo, uint16_t index, uint16_t result) {
        Packet a(12);
        a.Put<uint16_t>(0, MakeCommandWord(13, 171));
        a.Put<uint32_t>(2, charNo);
        a.Put<uint16_t>(6, Handle(alice));
        a.Put<uint16_t>(8, index);
        a.Put<uint16_t>(10, result);
        ItemCreateAnswers::gds_NC_ITEMDB_ITEMREBUILD_ACK(a.data(), a.n);
    };
    const uint16_t index = Locks().icl_NextIndex();
    // Sets up a pending rebuild by hand: the lock entry carries the finished sword while slot 6 is
    // still empty. The answer brings only an index and a result, so the item can come from nowhere
    // but this entry.
    ASSERT_TRUE(Locks().icl_StoreItem(index, Loc::icl_Make(kItemCreateInv, 6), ItemCreateStack(kItemCreateSword, 1, 0xAB), Loc::icl_Make(kItemCreateInv, 6),
                                      Loc::icl_Make(kItemCreateInv, 6)));
    Locks().icl_AdvanceIndex();
    rebuild(999, index, ItemCreateAnswers::kRebuildDone);
    EXPECT_TRUE(Cell(6).iic_Item.ir_IsEmpty());
    rebuild(501, index, ItemCreateAnswers::kRebuildDone);
    EXPECT_EQ(Cell(6).iic_Item.ir_RegNo, 0xABu);
    EXPECT_EQ(Locks().icl_Count(), 0);

    Packet inform(20);
    inform.Put<uint16_t>(0, MakeCommandWord(13, 76));
    // The registration number is at byte 2. All bits set is reported as an invalid item, while
    // 0x42 passes that check and fails later at storing, so the two calls reach two different log
    // lines.
    inform.Put<uint64_t>(2, ~uint64_t(0));
    ItemCreateAnswers::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(inform.data(), inform.n);
    inform.Put<uint64_t>(2, 0x42);
    ItemCreateAnswers::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(inform.data(), inform.n);
    const std::string log = FilesStartingWith("Assert");
    EXPECT_NE(log.find("gds_NC_ITEMDB_ITEMINFORM_INBOX_ACK : Invalid item"), std::string::npos);
    EXPECT_NE(log.find("gds_NC_ITEMDB_ITEMINFORM_INBOX_ACK : store fail"), std::string::npos);
}

TEST_F(ItemCreate_, ShortAnswersAreDropped) {
    // Pairs each handler with the shortest packet it accepts. The test sends one byte less, the
    // closest length that must still be dropped.
    struct Short {
        void (*handler)(const NETCOMMAND*, int);
        int need;
    };
    const Short shorts[] = {
        {ItemCreate::gds_NC_ITEMDB_ADMINCREATESUC_ACK, 10}, {ItemCreate::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK, 10},
        {ItemDestroy::gds_NC_ITEMDB_DESTROY_ACK, 12},       {ItemBreaker::gds_NC_ITEMDB_ITEMBREAKSUC_ACK, 10},
        {ItemBreaker::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK, 12}, {ItemCreateAnswers::gds_NC_ITEMDB_ITEMINFO_ACK, 12},
        {ItemCreateAnswers::gds_NC_ITEMDB_ITEMREBUILD_ACK, 12}, {ItemCreateAnswers::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK, 10},
    };
    for (const Short& s : shorts) {
        Packet p(s.need - 1);
        // Fills the packet with alice's real handle at every even offset, because the handlers do
        // not all read it at the same place. A handler that missed the length check could then
        // find her, and its effects would show below.
        for (int i = 2; i + 1 < p.n; i += 2) p.Put<uint16_t>(i, Handle(alice));
        s.handler(p.data(), p.n);
    }
    EXPECT_TRUE(Rec(*alice).calls.empty());
    EXPECT_TRUE(Packets(*alice).empty());
    // Each handler must log its short packet exactly once. The count follows the table, so a new
    // handler needs only a new entry.
    EXPECT_EQ(record_test::Count(FilesStartingWith("Assert"), "Short packet"), std::size(shorts));
}

} // namespace
