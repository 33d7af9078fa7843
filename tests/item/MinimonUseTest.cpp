// The auto-use minimon: the list requests refused and stored, the look that
// follows the two lists, an entry taken off when its item is used up, the
// routine handing items to the item-use road, and the record as it is saved
// and as the world manager gives it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "item/MinimonUse.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MinimonDataBox.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldMapBase.h"

namespace {

using namespace record_test;

constexpr uint16_t kMinimonUsePotion = 40;     // a stack: a normal auto-use item
constexpr uint16_t kMinimonUseSword = 45;      // a normal auto-use item
constexpr uint16_t kCharged = 41;    // a charged auto-use item
constexpr uint16_t kUnlisted = 42;   // on neither list
constexpr uint16_t kUseMinimon = 50, kPickMinimon = 51;
// Marks a free place in a twelve-place list. Free places may stand anywhere, also between two
// items.
constexpr uint16_t E = Minimon::kEmpty;

using zone_test::U16;
using zone_test::U32;

// The item-use road: records the cells it is given and answers used.
struct UseRoad : itemfeature::ObjectOps {
    std::vector<uint16_t> cells;
    // Set to false, the road still records the cell but reports that nothing was used.
    bool used = true;
    bool sp_MinimonUseItem(OrvelObjectClass::OrvelObject&, uint16_t cell, bool) override {
        cells.push_back(cell);
        return used;
    }
};

// A living player: a dead one's minimon waits.
struct Living : IdentityOps {
    int32_t hp = 100;
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject&) override { return hp; }
};

// The requests are handed straight to the packet handlers for alice, and the outcome is read from
// her record, the recorded calls and the frames sent to her. Calls and Sent both empty what they
// read, so a test calls them once before a step to drop older output and again after it to see
// that step alone.
class MinimonUse_ : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        UsePlayerOps(&living);
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
        // The name field is 12 bytes: three letters and nine zeros, copied without the literal's
        // own terminator.
        std::memcpy(&map.fm_Name, "Rou\0\0\0\0\0\0\0\0\0", 12);
        alice->so_SetFieldMap(&map);
        alice->so_SetMode(1);
        Items().owner.inventoryExtensions = 4;
        // These boxes are global, so the marks set here are visible to other tests until TearDown
        // sets them back to 0.
        g_MinimonDataBox.mmdb_Set(kUseMinimon, CMinimonDataBox::kAutoUse);
        g_MinimonDataBox.mmdb_Set(kPickMinimon, CMinimonDataBox::kAutoPick);
        // Cleared before filling, so entries added by an earlier test cannot make an unlisted item
        // look listed.
        g_MinimonAutoUseItemDataBox.mauidb_Clear();
        g_MinimonAutoUseItemDataBox.mauidb_Add(CMinimonAutoUseItemDataBox::kNormal, kMinimonUsePotion);
        g_MinimonAutoUseItemDataBox.mauidb_Add(CMinimonAutoUseItemDataBox::kNormal, kMinimonUseSword);
        g_MinimonAutoUseItemDataBox.mauidb_Add(CMinimonAutoUseItemDataBox::kCharged, kCharged);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &road);
    }
    // The map and the road are members of the fixture, so the player and the ops table must let go
    // of them before they are destroyed. The base TearDown comes last because alice is still
    // needed here.
    void TearDown() override {
        alice->so_SetFieldMap(nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        // Some tests install the player's item boxes, and this removes them again.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_MinimonDataBox.mmdb_Set(kUseMinimon, 0);
        g_MinimonDataBox.mmdb_Set(kPickMinimon, 0);
        g_MinimonAutoUseItemDataBox.mauidb_Clear();
        RecordFixture::TearDown();
    }

    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    Minimon::Record& Rec_() { return Minimon::Of(*alice).record; }
    // Writes the cell directly and not through the lock list, so replacing a worn minimon this way
    // does not switch the lists off.
    void Wear(int slot, uint16_t id) {
        ItemRecord r;
        r.ir_RegNo = 0x500 + uint64_t(slot);
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        Items().inventory.equipment.ib_MutableCell(slot)->iic_Store(r);
    }
    void Put(uint16_t slot, uint16_t id, uint32_t lot) {
        ItemRecord r;
        r.ir_RegNo = 0x1000 + slot;
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        // Must follow the memset, which would wipe the lot out of the attribute bytes again. The
        // item's own attribute class decides how the lot is stored.
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        Items().inventory.inventory.ib_MutableCell(slot)->iic_Store(r);
    }
    // A list request with its twelve ids (fewer are padded with empties).
    void On(bool charged, std::vector<uint16_t> ids, int n = 26) {
        // Resizing also cuts off anything beyond twelve ids.
        ids.resize(12, E);
        Packet p(n);
        p.Put<uint16_t>(0, MakeCommandWord(4, charged ? 296 : 292));
        // Id i fills bytes 2 + 2i and 3 + 2i and is written only if both fit. With n = 26 the last
        // id takes bytes 24 and 25, with n = 24 only eleven ids fit, and with n = 2 there is room
        // for none.
        for (int i = 0; i < 12 && 2 + 2 * i + 1 < n; ++i) p.Put<uint16_t>(2 + 2 * i, ids[size_t(i)]);
        if (charged)
            Minimon::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ(*alice, p.data(), p.n);
        else
            Minimon::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ(*alice, p.data(), p.n);
    }
    // The off requests carry nothing but the command word.
    void Off(bool charged) {
        Packet p(2);
        p.Put<uint16_t>(0, MakeCommandWord(4, charged ? 298 : 294));
        if (charged)
            Minimon::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ(*alice, p.data(), p.n);
        else
            Minimon::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ(*alice, p.data(), p.n);
    }
    std::string Calls() {
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        // Cleared so that the next call returns only what is recorded after this one.
        Rec(*alice).calls.clear();
        return all;
    }
    // The command words the player was sent, in order.
    std::string Sent() {
        std::string all;
        // The word holds the group in the upper six bits and the number in the lower ten. 4/295 is
        // 4 * 1024 + 295 = 4391, and 4391 >> 10 gives 4 again while the mask gives 295.
        for (const std::string& f : Packets(*alice))
            all += std::to_string(U16(f, 0) >> 10) + "/" + std::to_string(U16(f, 0) & 0x3FF) + ";";
        // Packets only reads the batch, so it has to be emptied here.
        alice->sp_OutputBatch().pcb_Clear();
        return all;
    }

    databox_test::TestWorld world;
    FieldMapBase map;
    UseRoad road;
    Living living;
};

// Runs each request against a fresh record and checks the answer, the stored list, its on flag and
// the look together.
TEST_F(MinimonUse_, ListRequestsAreRefusedWholeOrStored) {
    struct Case {
        const char* what;
        bool charged;
        std::vector<uint16_t> ids;
        int wornSlot;  // -1: none; else the auto-use minimon's slot
        // The text Calls returns. Accepted lists are answered through the same recorded error
        // call, with 13864 or 13880.
        std::string answer;
        bool stored;
    };
    // Each charged code is 16 above its normal partner, as 13865 and 13881. Refused charged lists
    // are still answered under 4/293; only the empty and the accepted charged list use 4/297. The
    // repeated ids also stand apart in the list, so comparing neighbours alone would miss one.
    const Case cases[] = {
        {"no minimon worn", false, {kMinimonUsePotion}, -1, "error 4/293 13865;", false},
        {"no minimon worn, charged", true, {kCharged}, -1, "error 4/293 13881;", false},
        {"a repeated id", false, {kMinimonUsePotion, E, kMinimonUseSword, kMinimonUsePotion}, 25, "error 4/293 13869;", false},
        {"a repeated id, charged", true, {E, kCharged, kCharged}, 28, "error 4/293 13885;", false},
        {"a charged item in the normal list", false, {kMinimonUsePotion, kCharged}, 25, "error 4/293 13868;", false},
        {"a normal item in the charged list", true, {kMinimonUsePotion}, 25, "error 4/293 13884;", false},
        {"an unlisted item", false, {kMinimonUseSword, kUnlisted}, 28, "error 4/293 13866;", false},
        {"an unlisted item, charged", true, {kUnlisted}, 28, "error 4/293 13882;", false},
        {"an empty list", false, {}, 25, "error 4/293 13867;", true},
        {"an empty list, charged", true, {}, 25, "error 4/297 13883;", true},
        {"a normal list", false, {E, kMinimonUseSword, E, kMinimonUsePotion}, 28, "error 4/293 13864;", true},
        {"a charged list", true, {kCharged}, 25, "error 4/297 13880;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the lists and the look of the case before, which would otherwise pass for a
        // refused list that was stored.
        Minimon::Of(*alice) = Minimon::PlayerMinimon{};
        Items().inventory.equipment.ib_clear();
        Wear(25, kPickMinimon);  // an auto-pick minimon allows nothing here
        // Slot 25 replaces the auto-pick minimon put on above, while slot 28 leaves it worn beside
        // the auto-use one.
        if (c.wornSlot >= 0) Wear(c.wornSlot, kUseMinimon);
        On(c.charged, c.ids);
        EXPECT_EQ(Calls(), c.answer);
        // A stored list keeps its places, including free ones between items. A refused request
        // leaves all twelve places free, with no part of it taken over.
        std::vector<uint16_t> want = c.stored ? c.ids : std::vector<uint16_t>{};
        want.resize(12, E);
        const uint16_t* list = c.charged ? Rec_().charged : Rec_().normal;
        EXPECT_EQ(std::vector<uint16_t>(list, list + 12), want);
        // An empty list counts as stored but does not switch the flag on.
        const bool on = c.stored && !c.ids.empty();
        EXPECT_EQ((c.charged ? Rec_().chargedOn : Rec_().normalOn) != 0, on);
        EXPECT_EQ(Minimon::Of(*alice).look, on ? 1 : 0);
    }
}

TEST_F(MinimonUse_, AnEmptyListLeavesTheOnFlagAndABadLengthChangesNothing) {
    Wear(25, kUseMinimon);
    On(false, {kMinimonUsePotion});
    Calls();
    // The ids are replaced by empties, yet the flag set by the first request stays 1.
    On(false, {});
    EXPECT_EQ(Calls(), "error 4/293 13867;");
    EXPECT_EQ(Rec_().normalOn, 1);
    // 11 or 13 ids: no answer, nothing stored.
    for (int n : {24, 28, 2}) {
        // 24 is 2 + 11 * 2, 28 is 2 + 13 * 2, and 2 is the bare command word. The first place is
        // free after the empty list above, so a sword found there would mean the request was
        // taken.
        On(false, {kMinimonUseSword}, n);
        EXPECT_EQ(Calls(), "") << n;
        EXPECT_EQ(Rec_().normal[0], E) << n;
    }
}

TEST_F(MinimonUse_, TheLookStaysOneWhileEitherListIsOn) {
    Wear(28, kUseMinimon);
    On(false, {kMinimonUsePotion});
    On(true, {kCharged});
    Calls();
    Sent();
    Off(false);
    EXPECT_EQ(Sent(), "4/295;");
    // The charged list is still on and holds the look, and the brief record carries the same
    // value.
    EXPECT_EQ(Minimon::Of(*alice).look, 1);
    EXPECT_EQ(alice->sp_BriefRecord()[BriefRecord::Char::kMinimon], 1);
    EXPECT_TRUE(Minimon::IsAutoUseOn(*alice));
    Off(false);  // already off: no answer
    EXPECT_EQ(Sent(), "");
    Off(true);
    EXPECT_EQ(Sent(), "4/299;");
    EXPECT_EQ(Minimon::Of(*alice).look, 0);
    EXPECT_EQ(alice->sp_BriefRecord()[BriefRecord::Char::kMinimon], 0);
    // Taking the minimon off switches both lists off.
    On(false, {kMinimonUsePotion});
    On(true, {kCharged});
    Sent();
    // Each list that is on is switched off with its own answer, the normal one first.
    Minimon::SwitchOffBoth(*alice);
    EXPECT_EQ(Sent(), "4/295;4/299;");
    EXPECT_EQ(Minimon::Of(*alice).look, 0);
    EXPECT_FALSE(Minimon::IsAutoUseOn(*alice));
}

TEST_F(MinimonUse_, TheLastItemUsedRemovesItsEntryAndTheLastEntrySwitchesTheListOff) {
    Wear(25, kUseMinimon);
    On(false, {kMinimonUseSword, kMinimonUsePotion});
    On(true, {kCharged});
    Put(3, kMinimonUsePotion, 5);
    Put(7, kMinimonUsePotion, 2);
    Sent();
    // The return value is the lot still held over all cells: 5 in cell 3 and 2 in cell 7 make 7.
    // As some are left, the entry stays.
    EXPECT_EQ(Minimon::LotChanged(*alice, kMinimonUsePotion), 7u);
    // Not being listed has its own value, apart from 0, which means a listed item of which none is
    // left.
    EXPECT_EQ(Minimon::LotChanged(*alice, kUnlisted), Minimon::kNotListed);
    // The empty value must not match the free places of the lists.
    EXPECT_EQ(Minimon::LotChanged(*alice, E), Minimon::kNotListed);
    EXPECT_EQ(Sent(), "");
    // No sword is held: its entry goes with 4/301 {13896, id}.
    EXPECT_EQ(Minimon::LotChanged(*alice, kMinimonUseSword), 0u);
    // Reads the frame without removing it, which is why Sent is called once more below.
    std::vector<std::string> frames = Packets(*alice);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(U16(frames[0], 0), MakeCommandWord(4, 301));
    EXPECT_EQ(U16(frames[0], 2), 13896);
    EXPECT_EQ(U16(frames[0], 4), kMinimonUseSword);
    Sent();
    // The entry is freed in its place and the potion stays in the second one, so the list is not
    // yet empty and remains on.
    EXPECT_EQ(Rec_().normal[0], E);
    EXPECT_EQ(Rec_().normalOn, 1);
    // The potions used up: the routine finds none and takes the last entry
    // off, which switches the normal list off; the charged list keeps the look.
    Items().inventory.inventory.ib_clear();
    road.cells.clear();
    Put(9, kCharged, 1);
    // The road now refuses the item. An entry is taken off because none is held, not because a use
    // failed.
    road.used = false;
    Minimon::sp_UseItemMinimon_Routine(*alice);
    // The entry's removal is sent before the news that the list is off.
    EXPECT_EQ(Sent(), "4/301;4/295;");
    EXPECT_EQ(Rec_().normalOn, 0);
    EXPECT_EQ(Rec_().chargedOn, 1);
    EXPECT_EQ(Minimon::Of(*alice).look, 1);
    // The charged item was offered to the item-use road and stays listed.
    EXPECT_EQ(road.cells, std::vector<uint16_t>{ItemCellLocation::icl_Make(ItemBoxType::Inventory, 9)});
    EXPECT_EQ(Rec_().charged[0], kCharged);
}

// Changes are queued in the lock list under an index and take effect in icl_Apply_N_Free. The
// lists must be asked after all changes of that index are in the cells, or a moved stack would
// look used up.
TEST_F(MinimonUse_, ConfirmedCellChangesAskTheListsOnlyOnceTheIndexIsApplied) {
    Wear(25, kUseMinimon);
    On(false, {kMinimonUsePotion});
    Put(3, kMinimonUsePotion, 4);
    Sent();
    InventoryLocking::InventoryCellLockList& locks = *ItemDB::LockListOf(*alice);
    const uint16_t from = ItemCellLocation::icl_Make(ItemBoxType::Inventory, 3);
    const uint16_t to = ItemCellLocation::icl_Make(ItemBoxType::Inventory, 8);
    // A copy, because the cell it comes from is cleared by the move.
    const ItemRecord potions = Items().inventory.inventory.ib_Cell(3).iic_Item;
    // A move of the only stack clears its cell before the store: the entry stays.
    locks.icl_ClearItem(1, from, from, to);
    locks.icl_StoreItem(1, to, potions, to, from);
    // Both changes apply together: cell 3 is empty and cell 8 holds the 4 potions when the lot is
    // counted. Counting between the two would find 0 and drop the entry.
    locks.icl_Apply_N_Free(*alice, 1, 0);
    EXPECT_EQ(Rec_().normal[0], kMinimonUsePotion);
    EXPECT_EQ(Rec_().normalOn, 1);
    // The stack destroyed: the entry goes and the list with it.
    Sent();
    locks.icl_ClearItem(2, to, to, to);
    locks.icl_Apply_N_Free(*alice, 2, 0);
    // Searched for and not compared whole, so other frames sent for the cell change do not matter.
    EXPECT_NE(Sent().find("4/301;4/295;"), std::string::npos);
    EXPECT_EQ(Rec_().normal[0], E);
    // The auto-use minimon taken off (its cell cleared) or replaced in its
    // slot switches the lists off; an auto-pick minimon replaced does not.
    struct Case {
        const char* what;
        uint16_t worn;
        bool replaced;
        bool off;
    };
    const Case cases[] = {
        {"auto-use cleared", kUseMinimon, false, true},
        {"auto-use replaced", kUseMinimon, true, true},
        {"auto-pick replaced", kPickMinimon, true, false},
    };
    // Indexes 1 and 2 were used above, and each case takes a new one.
    uint16_t index = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wear(25, c.worn);
        // A second auto-use minimon is worn in each case. It lets the list be switched on in the
        // auto-pick case, and in the others it shows that the lists go off even though another one
        // is still worn.
        Wear(28, kUseMinimon);
        On(true, {kCharged});
        ASSERT_EQ(Rec_().chargedOn, 1);
        const uint16_t slot = ItemCellLocation::icl_Make(ItemBoxType::Equipment, 25);
        if (c.replaced) {
            // The new item is itself an auto-use minimon, copied from slot 28. Losing the old one
            // is what switches the lists off, whatever takes its place.
            ItemRecord other = Items().inventory.equipment.ib_Cell(28).iic_Item;
            locks.icl_StoreItem(index, slot, other, slot, slot);
        } else {
            locks.icl_ClearItem(index, slot, slot, slot);
        }
        locks.icl_Apply_N_Free(*alice, index, 0);
        ++index;
        EXPECT_EQ(Rec_().chargedOn, c.off ? 0 : 1);
    }
}

// The road only records cells and takes nothing from the stacks, so the same potions and sword
// serve each round.
TEST_F(MinimonUse_, TheRoutineTakesUnlockedCellsStopsAtTheFirstUseAndWaitsForALockedInventoryOrADeadPlayer) {
    Wear(25, kUseMinimon);
    On(false, {kMinimonUsePotion, kMinimonUseSword});
    Put(4, kMinimonUsePotion, 3);
    Put(5, kMinimonUseSword, 1);
    Sent();
    living.hp = 0;
    Minimon::sp_UseItemMinimon_Routine(*alice);
    EXPECT_TRUE(road.cells.empty());
    living.hp = 100;
    // The potion's only cell is locked: the sword is used, the potion kept.
    ItemDB::LockListOf(*alice)->icl_OnlyLock(1, ItemBoxType::Inventory, 4);
    Minimon::sp_UseItemMinimon_Routine(*alice);
    // The locked potion still counts as held, so its entry is kept while the walk passes on to the
    // sword.
    EXPECT_EQ(road.cells, std::vector<uint16_t>{ItemCellLocation::icl_Make(ItemBoxType::Inventory, 5)});
    EXPECT_EQ(Rec_().normal[0], kMinimonUsePotion);
    ItemDB::LockListOf(*alice)->icl_Free(alice, 1);
    // A globally locked inventory waits.
    road.cells.clear();
    // Unlike the lock on a single cell, this one stops the whole round, although both items are
    // there.
    ItemDB::LockListOf(*alice)->icl_SetGlobalLock(1);
    Minimon::sp_UseItemMinimon_Routine(*alice);
    EXPECT_TRUE(road.cells.empty());
    ItemDB::LockListOf(*alice)->icl_SetGlobalLock(0);
    // The first use ends the walk.
    Minimon::sp_UseItemMinimon_Routine(*alice);
    // The potion stands first in the list and its cell is free again, so it is used and the sword
    // is not reached.
    EXPECT_EQ(road.cells, std::vector<uint16_t>{ItemCellLocation::icl_Make(ItemBoxType::Inventory, 4)});
    // No entry was removed in these rounds, so the player hears nothing.
    EXPECT_EQ(Sent(), "");
}

// The player's routine skips the automatic use while both lists are off and
// takes it up in the round after a list is switched on.
TEST_F(MinimonUse_, ThePlayersRoutineUsesTheItemOnceAListIsSwitchedOn) {
    InstallPlayerItemBoxes();
    // The destructor takes the item ops out again however the test is left, also after a failed
    // ASSERT.
    struct Restore {
        ~Restore() { ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr); }
    } restore;
    // Goes through the player's installed ops and not directly to the minimon routine, because the
    // skip while both lists are off belongs to that path.
    auto routine = [&] { item::ObjectOps::Of(*alice).sp_UseItemMinimon_Routine(*alice); };
    Wear(25, kUseMinimon);
    Put(4, kMinimonUsePotion, 3);
    routine();
    routine();
    EXPECT_TRUE(road.cells.empty());
    On(false, {kMinimonUsePotion});
    Sent();
    // The rounds skipped before must not stop this one: the flag is looked at anew.
    routine();
    EXPECT_EQ(road.cells, std::vector<uint16_t>{ItemCellLocation::icl_Make(ItemBoxType::Inventory, 4)});
}

TEST_F(MinimonUse_, TheRecordIsSavedWholeAndTheWorldManagersMustNameTheCharacter) {
    Wear(25, kUseMinimon);
    On(false, {kMinimonUsePotion, E, kMinimonUseSword});
    {
        // The capture lives only in this block, so the database link is released before the world
        // manager's is captured.
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Minimon::sp_SaveUseItemMinimonInfo_DB(*alice);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u);
        const std::string& r = sent[0];
        // 2 for the command word, 4 for the character number, 50 for the record and two blocks of
        // 12 bytes, one for each list, make 80.
        ASSERT_EQ(r.size(), 80u);
        EXPECT_EQ(U16(r, 0), MakeCommandWord(16, 53));
        EXPECT_EQ(U32(r, 2), 501u);
        EXPECT_EQ(std::memcmp(r.data() + 6, &Rec_(), 50), 0);
        // One byte for each place, 0 where an item is listed and 1 where it is free. The potion
        // and the sword are in places 0 and 2, which gives 0, 1, 0 and nine more 1s. The length is
        // passed because the literal starts with a zero byte.
        EXPECT_EQ(r.substr(56, 12), std::string("\0\1\0", 3) + std::string(9, '\1'));
        EXPECT_EQ(r.substr(68, 12), std::string(12, '\1'));
    }
    {
        zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
        Minimon::sp_SaveUseItemMinimonInfo_World(*alice, 77);
        const std::vector<std::string> sent = wm.Sent();
        ASSERT_EQ(sent.size(), 1u);
        // Command word 2, the number 77 in 2, the character number in 4 and the record in 50
        // bytes.
        ASSERT_EQ(sent[0].size(), 58u);
        EXPECT_EQ(U16(sent[0], 0), MakeCommandWord(16, 54));
        EXPECT_EQ(U16(sent[0], 2), 77);
        EXPECT_EQ(U32(sent[0], 4), 501u);
        EXPECT_EQ(std::memcmp(sent[0].data() + 8, &Rec_(), 50), 0);
    }
    // The world manager's record: another character's number changes nothing.
    InstallPlayerItemBoxes();
    // A new record has free places and both lists off, so taking it over must also remove the
    // normal ids alice has now.
    Minimon::Record given;
    given.chargedOn = 1;
    given.charged[11] = kCharged;
    // The wrong number goes first, while the potion is still listed; after the right one there
    // would be nothing left to show that it was ignored.
    for (uint32_t charNo : {502u, 501u}) {
        Packet p(58);
        p.Put<uint16_t>(0, MakeCommandWord(4, 290));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, charNo);
        std::memcpy(reinterpret_cast<uint8_t*>(p.data()) + 8, &given, 50);
        WorldManagerSession session;
        ItemWorldManagerPackets::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD(session, p.data(), p.n);
        EXPECT_EQ(Rec_().normal[0], charNo == 502 ? kMinimonUsePotion : E) << charNo;
    }
    // Place 11 is the last, so finding the id there shows the record was taken over to the end of
    // the list.
    EXPECT_EQ(Rec_().charged[11], kCharged);
    // The look is not part of the 50 bytes and is set anew from the flag that came with them.
    EXPECT_EQ(Minimon::Of(*alice).look, 1);
    // Map login sends the record (4/291).
    Sent();
    Minimon::sp_SendUseItemMinimonInfo_Client(*alice);
    const std::vector<std::string> frames = Packets(*alice);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 52u);
    EXPECT_EQ(U16(frames[0], 0), MakeCommandWord(4, 291));
    EXPECT_EQ(std::memcmp(frames[0].data() + 2, &given, 50), 0);
}

} // namespace

namespace {

// Kept outside the test so that the hooks below need no captures.
bool g_pickOn = true;

// Without the pick-up feature's own test, the minimon table says which
// minimon picks up: a destruction leaves automatic pick-up on only beside one.
TEST_F(MinimonUse_, ADestructionKeepsAutomaticPickUpBesideAnAutoPickMinimonOfTheTable) {
    // A reference to the shared hooks, so whatever is set here stays in force until it is reset at
    // the end.
    ItemDestroy::AutoPickHooks& hooks = ItemDestroy::TheAutoPickHooks();
    hooks.isOn = [](Player&) { return g_pickOn; };
    hooks.set = [](Player&, int flag) { g_pickOn = flag != 0; };
    struct Case {
        int slot;
        uint16_t minimon;
        bool after;
    };
    // The table's mark alone is not enough: an auto-pick minimon counts in slot 28 but not in slot
    // 27, and an auto-use minimon in slot 25 does not count either.
    for (const Case& c : {Case{28, kPickMinimon, true}, Case{25, kUseMinimon, false}, Case{27, kPickMinimon, false}}) {
        Items().inventory.equipment.ib_clear();
        Wear(c.slot, c.minimon);
        g_pickOn = true;
        Packet a(12);
        // The answer names alice twice, by handle at byte 2 and by character number 501 at byte 4;
        // the result stands at byte 10.
        a.Put<uint16_t>(0, MakeCommandWord(13, 90));
        a.Put<uint16_t>(2, Handle(alice));
        a.Put<uint32_t>(4, 501);
        a.Put<uint16_t>(8, 77);
        a.Put<uint16_t>(10, ItemDestroy::kDestroyed);
        ItemDestroy::gds_NC_ITEMDB_DESTROY_ACK(a.data(), a.n);
        EXPECT_EQ(g_pickOn, c.after) << c.slot;
    }
    // Without this, later tests would go on calling these two lambdas.
    hooks = {};
}

} // namespace
