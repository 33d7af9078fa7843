// The scene operations of world objects: a monster's duplicates stop at an
// empty pool with one line; an item made by a script needs an item-table
// row; an erase takes the inventory's quantities and one worn item; an
// attribute change asks the database for the first unlocked cell of the id
// and changes nothing before the answer; a ground item erased by its id
// leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "mob/MobService.h"
#include "player/PlayerState.h"
#include "script/KingdomQuestPlayerOps.h"
#include "script/SceneItems.h"
#include "script/SceneObjectOps.h"
#include "script/ScriptService.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldMapBase.h"
#include "world/OrvelDropItem.h"

namespace {

using namespace record_test;
using zone_test::Command;
using zone_test::U16;
using zone_test::U64;

// Drives the scene operations against real object pools and item tables while a capture on the
// game database link collects the requests they send. SetUp loads a written test world, puts a
// player on a map and installs the player operations. The item tests fill cells directly, call an
// operation and then read the sent bytes at fixed offsets, checking that the cells have not
// changed. Operation tables are global by object kind, so whatever a test installs must be taken
// out again before it ends.
constexpr uint16_t kPotion = 40, kSword = 45;
constexpr uint16_t kNoRow = 9999;

// The search goes on one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Stands in for the real regeneration: it notes each requested place and returns 0, which
// DuplicateMob counts as a monster made.
struct RegenOps : mob::ObjectOps {
    std::vector<mob::RegenPlace> places;
    std::vector<std::string> maps;
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject&, const mob::RegenPlace& place) override {
        places.push_back(place);
        // The name is kept as a string of its own so that it can be compared after DuplicateMob
        // has returned.
        maps.emplace_back(place.mapName);
        return 0;
    }
};

class SceneOps : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        // The loader returns null on success, so anything else is a failure, explained by the
        // world's log.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        Items().owner.inventoryExtensions = 4;
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &kq);
        // The name field is 12 bytes and is copied whole, so the literal carries the zeros after
        // "Rou".
        std::memcpy(&map.fm_Name, "Rou\0\0\0\0\0\0\0\0\0", 12);
        alice->so_SetFieldMap(&map);
    }
    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    // Writes a record straight into a cell, past the database, so setting up a test sends no
    // request.
    void Put(uint8_t box, uint16_t slot, uint16_t id, uint32_t lot, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        // The attribute bytes are cleared first, so that whatever the kind does not set is zero
        // and not leftover memory.
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        // The quantity counts only for kinds that stack; for others it is ignored.
        if (ItemAttributeClassContainer::Get()[id].iac_IsLotItem()) ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        Items().inventory.ci_Box(box)->ib_MutableCell(slot)->iic_Store(r);
    }

    void TearDown() override {
        alice->so_SetFieldMap(nullptr);
        // The table points at a member of this fixture, so the entry must be gone before the
        // fixture is.
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }

    databox_test::TestWorld world;
    FieldMapBase map;
    KingdomQuest::KQPlayerOps kq;
};

TEST_F(SceneOps, DuplicatesStopAtAnEmptyPoolWithOneLine) {
    RegenOps regen;
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::NPC, &regen);
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    npc->so_SetFieldMap(&map);
    *npc->so_GetLocation() = {1200, 1300};
    npc->so_SetFacing(45);
    std::vector<ObjectHandle> taken;
    // Takes objects until the pool is empty; two are then given back, so exactly two copies can be
    // made whatever the size of the pool.
    for (ObjectHandle t = kNoObject; g_OrvelObjectManager.som_AllocObject(&t, ObjectKind::NPC) != nullptr;) taken.push_back(t);
    ASSERT_GE(taken.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        g_OrvelObjectManager.som_FreeObject(taken.back(), 0, 0);
        taken.pop_back();
    }

    EXPECT_EQ(SceneObjectOps::DuplicateMob(*npc, 0), 0);
    // Three are asked for and two objects are free, so the third attempt meets the empty pool and
    // the return is the number made.
    EXPECT_EQ(SceneObjectOps::DuplicateMob(*npc, 3), 2);
    ASSERT_EQ(regen.places.size(), 2u);
    for (const std::string& m : regen.maps) EXPECT_EQ(m, "Rou");
    for (const mob::RegenPlace& p : regen.places) {
        EXPECT_EQ(p.x, 1200);
        EXPECT_EQ(p.y, 1300);
        // Facing is stored in steps of two degrees: 45 becomes 90.
        EXPECT_EQ(p.degrees, 90);
        EXPECT_EQ(p.mobId, npc->so_GetMobID());
        // The copies own pool objects as well; their handles join the list so that the clean-up
        // below frees them too.
        taken.push_back(p.handle);
    }
    EXPECT_EQ(Occurrences(FilesStartingWith("Assert"), "QuillEventScriptNode::OrvelMobRegen::sa_Step : Too many mob"), 1u);
    // Without a map nothing is copied.
    npc->so_SetFieldMap(nullptr);
    EXPECT_EQ(SceneObjectOps::DuplicateMob(*npc, 3), 0);

    for (ObjectHandle t : taken) g_OrvelObjectManager.som_FreeObject(t, 0, 0);
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    // The recorder is a local of this test, so the table must let go of it before the test
    // returns.
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::NPC, nullptr);
}

TEST_F(SceneOps, AnItemWithoutARowIsNotMadeAndAnErasedIdLeavesInventoryAndOneWornItem) {
    // Puts the scene operations into the tables of the other object kinds; the loop at the end
    // takes them out again.
    SceneObjectOps::Install();
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    SceneItems::so_scene_CreateItem(*alice, kNoRow);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_NE(FilesStartingWith("Assert").find("OrvelObjectClass::OrvelPlayer::so_scene_CreateItem : Invalid item"),
              std::string::npos);
    SceneItems::so_scene_CreateItem(*alice, kPotion);
    EXPECT_EQ(db.Sent().size(), 1u);
    // The request for the potion is never answered here, so its lock is dropped to leave the cells
    // free for the erase.
    ItemDB::LockListOf(*alice)->icl_Clear();

    // Two stacks in the inventory, the sword worn twice over: the stacks go
    // in one request, then one worn sword in another.
    Put(ItemBoxType::Inventory, 3, kSword, 1, 0x51);
    Put(ItemBoxType::Inventory, 7, kSword, 1, 0x52);
    Put(ItemBoxType::Equipment, 12, kSword, 1, 0x53);
    Put(ItemBoxType::Equipment, 13, kSword, 1, 0x54);
    // A quantity of -1 means no limit: both inventory cells are taken, not just the first.
    script::ObjectOps::Of(*alice).so_scene_EraseItem(*alice, kSword, -1);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, 89));
    // Byte 10 holds the number of cells, and their eight-byte registration numbers follow from
    // byte 25 on, so the second stands at 25 + 8 = 33.
    EXPECT_EQ(uint8_t(sent[0][10]), 2);
    EXPECT_EQ(U64(sent[0], 25), 0x51u);
    EXPECT_EQ(U64(sent[0], 33), 0x52u);
    EXPECT_EQ(uint8_t(sent[1][10]), 1);
    // The worn sword in the lower slot, 12, is chosen; the one in slot 13 is not asked for.
    EXPECT_EQ(U64(sent[1], 25), 0x53u);
    // Nothing leaves before the database agrees.
    EXPECT_FALSE(Items().inventory.inventory.ib_Cell(3).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(Items().inventory.equipment.ib_Cell(12).iic_Item.ir_IsEmpty());
    for (uint8_t kind : {ObjectKind::Mob, ObjectKind::NPC, ObjectKind::Bandit, ObjectKind::Servant, ObjectKind::Pet,
                         ObjectKind::DropItem})
        ObjectOpsTable<script::ObjectOps>::Install(kind, nullptr);
}

TEST_F(SceneOps, AnAttributeChangeAsksForTheFirstUnlockedCellOfTheId) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    InventoryLocking::InventoryCellLockList& locks = *ItemDB::LockListOf(*alice);
    // With no sword in the inventory the call fails and sends nothing; the single request counted
    // below depends on that.
    EXPECT_FALSE(SceneItems::so_scene_ItemAttrSet(*alice, kSword, "-U3"));
    Put(ItemBoxType::Inventory, 2, kSword, 1, 0x61);
    Put(ItemBoxType::Inventory, 5, kSword, 1, 0x62);
    ASSERT_TRUE(locks.icl_OnlyLock(locks.icl_NextIndex(), ItemBoxType::Inventory, 2));
    // The index just used belongs to the lock on slot 2; moving on gives the next lock an index of
    // its own.
    locks.icl_AdvanceIndex();
    // This is a copy, not a reference, so the comparison at the end can notice a change to the
    // cell.
    const ItemRecord before = Items().inventory.inventory.ib_Cell(5).iic_Item;
    ASSERT_TRUE(SceneItems::so_scene_ItemAttrSet(*alice, kSword, "-U3"));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    EXPECT_EQ(Command(r), MakeCommandWord(13, 73));
    EXPECT_EQ(U16(r, 2), Handle(alice));
    // 0x62 is the sword in slot 5: the one in slot 2 comes first but is locked, so it is passed
    // over.
    EXPECT_EQ(U64(r, 10), 0x62u);
    EXPECT_EQ(U16(r, 18), kSword);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[kSword];
    // The attribute block starts at byte 20 and its length is worked out from its own bytes, so
    // the request must end exactly where the block does.
    EXPECT_EQ(int(r.size()), 20 + kind.iac_AttributeSize(reinterpret_cast<const uint8_t*>(r.data()) + 20));
    // The cell is locked and unchanged until the answer.
    EXPECT_TRUE(locks.icl_IsLocked(ItemBoxType::Inventory, 5));
    EXPECT_EQ(std::memcmp(&Items().inventory.inventory.ib_Cell(5).iic_Item, &before, sizeof before), 0);
}

TEST_F(SceneOps, AGroundItemErasedByItsIdLeaves) {
    SceneObjectOps::Install();
    ObjectHandle h = kNoObject;
    auto* item = static_cast<OrvelObjectClass::OrvelDropItem*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::DropItem));
    ASSERT_NE(item, nullptr);
    // The id is stored low byte first: 40 and 0 read back as 40.
    item->sdi_Record().item[0] = uint8_t(kPotion), item->sdi_Record().item[1] = 0;
    script::ObjectOps& ops = script::ObjectOps::Of(*item);
    ops.so_scene_EraseItem(*item, kSword, -1);
    EXPECT_EQ(item->sdi_Record().ItemID(), kPotion) << "another id stays";
    ops.so_scene_EraseItem(*item, kPotion, -1);
    // The id 0xFFFF marks the record as empty; the erase itself does not free the object.
    EXPECT_EQ(item->sdi_Record().ItemID(), 0xFFFF) << "gone: it leaves at its next round";
    // No round runs in this test, so the object is still held and has to be given back by hand.
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    for (uint8_t kind : {ObjectKind::Mob, ObjectKind::NPC, ObjectKind::Bandit, ObjectKind::Servant, ObjectKind::Pet,
                         ObjectKind::DropItem})
        ObjectOpsTable<script::ObjectOps>::Install(kind, nullptr);
}

} // namespace
