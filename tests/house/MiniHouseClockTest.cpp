// The mini house's clocks on a fixed wall clock and server tick: the active
// skin's end date (saved with 13/73, applied by the database's answer), a
// skin past its date, the house's box check starting the clocks of placed
// furniture (the dice table counting its title), and furniture past its date
// destroyed through the database: gone only on its success, kept on a
// refusal or a cut link. Beside them, the use of a furniture item that the
// furniture table does not know, and the endurance kit's new date.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/PackedDate.h"
#include "foundation/ServerTick.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "house/HouseTableRows.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/RideItem.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "itemfeature/TimedItems.h"
#include "itemfeature/UseItemMiniHouse.h"
#include "itemfeature/UsedItemEffect.h"
#include "platform/Clock.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/LocalDates.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldMapBase.h"

namespace {

using namespace record_test;
using zone_test::U16;
using zone_test::U32;
using zone_test::U64;

uint32_t g_mhClockTick = 1000;
uint32_t MHClockTick() { return g_mhClockTick; }

constexpr uint16_t kMHClockChair = 49, kMHClockLamp = 882, kMHClockTile = 883, kMHClockTable = 884;
constexpr uint16_t kMHClockSkinNever = 58, kMHClockSkinTimed = 881;
constexpr uint16_t kMHClockChangeDone = 2305, kMHClockDestroyDone = 2945;


MiniHouseFurniture MHClockFurniture(uint16_t id, const char* item, const char* type, uint16_t hours) {
    MiniHouseFurniture r{};
    r.id = id;
    std::strncpy(r.itemName, item, sizeof r.itemName);
    std::strncpy(r.typeText, type, sizeof r.typeText);
    r.minigameKind = std::strcmp(type, "MINIGAME") == 0 ? 1 : 0;
    r.minigamePlaceable = 1;
    r.useHours = hours;
    r.endureRow = 0;
    r.seats = 2;
    return r;
}

MiniHouse MHClockSkin(uint16_t id, const char* item, uint16_t hours) {
    MiniHouse r{};
    r.skinID = id;
    std::strncpy(r.itemName, item, sizeof r.itemName);
    r.useHours = hours;
    r.recoverIntervalA = r.recoverIntervalB = 3000;
    return r;
}

struct MHClockMap : FieldMapBase {
    uint8_t row[512] = {};
    const uint8_t* fm_GetFieldRow() const override { return row; }
};

class MiniHouseClockTest : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        platform::SetClock(&clock);
        clock.SetWall(mktime(&now));
        g_mhClockTick = 1000;
        ServerTick::SetSource(&MHClockTick);
        InstallHousePlayerOps();
        // The tile is furniture without a row.
        furniture = {MHClockFurniture(1, "WoodChair", "FURNITURE", 0), MHClockFurniture(2, "WallLamp", "ACCESSORY", 24),
                     MHClockFurniture(4, "DiceTable", "MINIGAME", 48)};
        ASSERT_TRUE(g_MiniHouseFurnitureDataBox.cideb_Build(furniture.data(), uint32_t(furniture.size()), nullptr, 0));
        skins = {MHClockSkin(1, "HouseSkinBlue", 0), MHClockSkin(2, "HouseSkinRed", 24)};
        ASSERT_TRUE(g_MiniHouseDataBox.cideb_Build(skins.data(), uint32_t(skins.size()), nullptr, 0));
        const MiniHouseEndure endure[] = {{0, {100, 60, 30, 0}}};
        g_MiniHouseEndureDataBox.mhe_Set(endure, 1);

        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        alice->so_SetFieldMap(&map);
    }
    void TearDown() override {
        alice->so_SetFieldMap(nullptr);
        bob->so_SetFieldMap(nullptr);
        if (houseHandle != 0xFFFF) g_OrvelObjectManager.som_FreeObject(houseHandle, 0, 0);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::MiniHouse, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
        g_MiniHouseFurnitureDataBox.cideb_Build(nullptr, 0, nullptr, 0);
        g_MiniHouseDataBox.cideb_Build(nullptr, 0, nullptr, 0);
        g_ChargedBuffDataBox.cideb_Build(nullptr, 0, nullptr, 0);
        ServerTick::SetSource(nullptr);
        platform::SetClock(nullptr);
        RecordFixture::TearDown();
    }

    // Alice's house, built, its boxes and portal list arrived: ready.
    void BuildReadyHouse() {
        ObjectHandle h = kNoObject;
        OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MiniHouse);
        ASSERT_NE(o, nullptr);
        houseHandle = uint16_t(o->so_OwnHandle());
        house = house::MiniHouse::Of(o);
        ASSERT_NE(house, nullptr);
        // Off a real map the house is set up but shows nowhere.
        house->so_mh_BuildingMiniHouse(*alice, Name3("MHRoom"), "clock", "", 20, 0, "notice");
        HousePlayerState::Of(*alice)->miniHouse = houseHandle;
        const uint8_t lastPart[3] = {0, 3, 0};
        for (uint8_t t : house::MiniHouse::kBoxTypes) ASSERT_TRUE(house->so_mh_SaveMHInven(lastPart, 3, t));
        house->so_mh_SetPortalList(0, nullptr);
        ASSERT_TRUE(house->so_mh_isReady());
        alice->sp_OutputBatch().pcb_Clear();
        Rec(*alice).calls.clear();
    }

    ItemRecord Item(uint16_t id, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        return r;
    }
    // A furniture piece in a house box: placed or stored, with its use date.
    void PutFurniture(uint8_t box, int slot, uint16_t id, bool placed, uint32_t date, uint64_t regNo) {
        ItemRecord r = Item(id, regNo);
        const float where[4] = {5800.0f, 4000.0f, 800.0f, 0.0f};
        r.ir_Attr[0] = placed ? 1 : 0;
        const uint16_t handle = uint16_t(regNo & 0xFFFF);
        std::memcpy(r.ir_Attr + 1, &handle, 2);
        std::memcpy(r.ir_Attr + 3, &date, 4);
        std::memcpy(r.ir_Attr + 7, where, sizeof where);
        house->so_mh_GetFurnitureBox(box)->ib_MutableCell(slot)->iic_Store(r);
    }
    ItemInventoryCell& HouseCell(uint8_t box, int slot) { return *house->so_mh_GetFurnitureBox(box)->ib_MutableCell(slot); }
    ItemInventoryCell& OwnCell(uint8_t box, int slot) {
        return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(box)->ib_MutableCell(slot);
    }
    static uint32_t UseDate(const ItemInventoryCell& c) {
        ItemRecord r = c.iic_Item;
        uint32_t d = 0;
        std::memcpy(&d, c.iic_Kind->iac_GetEndDate(r), 4);
        return d;
    }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    // The database's answers: 13/74 to a change, 13/90 to a destruction.
    void Answer(uint16_t command, uint16_t lockIndex, uint16_t code) {
        std::string a(12, '\0');
        const uint16_t word = uint16_t(13 << 10 | command), handle = Handle(alice);
        const uint32_t charNo = Rec(*alice).charNo;
        std::memcpy(&a[0], &word, 2);
        std::memcpy(&a[2], &handle, 2);
        std::memcpy(&a[4], &charNo, 4);
        std::memcpy(&a[8], &lockIndex, 2);
        std::memcpy(&a[10], &code, 2);
        if (command == 74)
            ride_item::gds_NC_ITEMDB_ITEMCHANGE_ACK(reinterpret_cast<const NETCOMMAND*>(a.data()), int(a.size()));
        else
            ItemDestroy::gds_NC_ITEMDB_DESTROY_ACK(reinterpret_cast<const NETCOMMAND*>(a.data()), int(a.size()));
    }
    // The house's round at the given tick.
    void Round(uint32_t tick) {
        g_mhClockTick = tick;
        house->so_Routine(tick);
    }

    databox_test::TestWorld world;
    std::vector<MiniHouseFurniture> furniture;
    std::vector<MiniHouse> skins;
    MHClockMap map;
    platform::ManualClock clock;
    struct tm now = zone_test::LocalMinute(2026, 5, 10, 12, 30);
    uint16_t houseHandle = 0xFFFF;
    house::MiniHouse* house = nullptr;
};

// 13/73's item record starts at byte 20; where its use date lies.
size_t MHClockSentDate(uint16_t id) {
    ItemRecord r;
    return 20 + size_t(ItemAttributeClassContainer::Get()[id].iac_GetEndDate(r) - r.ir_Attr);
}
constexpr size_t kMHClockSentDate = 20 + 3;  // furniture

TEST_F(MiniHouseClockTest, TheActiveSkinGetsItsDateThroughTheDatabaseAndOnlyCellZeroCounts) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const auto put = [&](int slot, uint16_t id, uint32_t date, uint64_t regNo) {
        ItemRecord r = Item(id, regNo);
        std::memcpy(ItemAttributeClassContainer::Get()[id].iac_GetEndDate(r), &date, 4);
        OwnCell(ItemBoxType::MiniHouse, slot).iic_Store(r);
    };
    put(0, kMHClockSkinTimed, 0, 0x5101);
    put(11, kMHClockSkinTimed, 0, 0x5102);  // stored: its clock waits for its activation
    HousePlayerState* hs = HousePlayerState::Of(*alice);
    ASSERT_NE(hs, nullptr);
    // No skin row in the record: no check.
    house::sp_MiniHouseActivCheck(*alice);
    EXPECT_TRUE(db.Sent().empty());

    ASSERT_EQ(hs->skin.mhs_Init(&OwnCell(ItemBoxType::MiniHouse, 0).iic_Item), 4097);
    house::sp_MiniHouseActivCheck(*alice);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 73));
    EXPECT_EQ(U64(sent[0], 10), 0x5101u);
    EXPECT_EQ(U32(sent[0], MHClockSentDate(kMHClockSkinTimed)), zone_test::PackedLocalMinute(2026, 5, 11, 12, 30));
    // Nothing changes before the answer; the locked cell is not asked twice.
    EXPECT_EQ(UseDate(OwnCell(ItemBoxType::MiniHouse, 0)), 0u);
    house::sp_MiniHouseActivCheck(*alice);
    EXPECT_TRUE(db.Sent().empty());
    // A refusal keeps the skin unstarted and the next minute asks again.
    Answer(74, U16(sent[0], 8), 2306);
    EXPECT_EQ(UseDate(OwnCell(ItemBoxType::MiniHouse, 0)), 0u);
    EXPECT_EQ(Locks().icl_Count(), 0);
    house::sp_MiniHouseActivCheck(*alice);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    Answer(74, U16(sent[0], 8), kMHClockChangeDone);
    EXPECT_EQ(UseDate(OwnCell(ItemBoxType::MiniHouse, 0)), zone_test::PackedLocalMinute(2026, 5, 11, 12, 30));
    EXPECT_EQ(UseDate(OwnCell(ItemBoxType::MiniHouse, 11)), 0u);
    // Started: the check leaves it.
    house::sp_MiniHouseActivCheck(*alice);
    EXPECT_TRUE(db.Sent().empty());

    // A never-ending skin active: the never date.
    put(0, kMHClockSkinNever, 0, 0x5103);
    ASSERT_EQ(hs->skin.mhs_Init(&OwnCell(ItemBoxType::MiniHouse, 0).iic_Item), 4097);
    house::sp_MiniHouseActivCheck(*alice);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0], MHClockSentDate(kMHClockSkinNever)), PackedDateTime::kNever);
    Answer(74, U16(sent[0], 8), kMHClockChangeDone);

    // A day and a minute later the timed skin in cell 0 is past its date:
    // the minute's expiry destroys it, on the database's success only.
    put(0, kMHClockSkinTimed, zone_test::PackedLocalMinute(2026, 5, 11, 12, 30), 0x5104);
    now = zone_test::LocalMinute(2026, 5, 11, 12, 31);
    clock.SetWall(mktime(&now));
    timed_item::sp_ChargedItemLimitCheck(*alice, ItemBoxType::MiniHouse);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 89));
    EXPECT_NE(sent[0].find(std::string("\x04\x51\0\0\0\0\0\0", 8)), std::string::npos);
    EXPECT_FALSE(OwnCell(ItemBoxType::MiniHouse, 0).iic_Item.ir_IsEmpty());
    Answer(90, U16(sent[0], 8), kMHClockDestroyDone);
    EXPECT_TRUE(OwnCell(ItemBoxType::MiniHouse, 0).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(OwnCell(ItemBoxType::MiniHouse, 11).iic_Item.ir_IsEmpty());
}

TEST_F(MiniHouseClockTest, TheBoxCheckStartsThePlacedFurnituresClocksAndTheDiceTableCountsItsTitle) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(BuildReadyHouse());
    PutFurniture(3, 0, kMHClockChair, true, 0, 0x6101);   // 0 hours: never ends
    PutFurniture(13, 2, kMHClockLamp, true, 0, 0x6102);   // 24 hours
    PutFurniture(13, 3, kMHClockLamp, false, 0, 0x6103);  // stored: no clock
    const uint32_t set = zone_test::PackedLocalMinute(2026, 5, 10, 20, 0);
    PutFurniture(13, 4, kMHClockLamp, true, set, 0x6104);    // started already
    PutFurniture(14, 0, kMHClockTile, true, 0, 0x6105);      // no row
    PutFurniture(16, 0, kMHClockTable, true, 0, 0x6106);     // 48 hours, a dice table
    uint64_t* counter = &PlayerState::Of(*alice)->titles.counters[59];
    const uint64_t before = *counter;

    Round(2000);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 3u);
    for (const std::string& s : sent) EXPECT_EQ(U16(s, 0), uint16_t(13 << 10 | 73));
    EXPECT_EQ(U64(sent[0], 10), 0x6101u);
    EXPECT_EQ(U32(sent[0], kMHClockSentDate), PackedDateTime::kNever);
    EXPECT_EQ(U64(sent[1], 10), 0x6102u);
    EXPECT_EQ(U32(sent[1], kMHClockSentDate), zone_test::PackedLocalMinute(2026, 5, 11, 12, 30));
    EXPECT_EQ(U64(sent[2], 10), 0x6106u);
    EXPECT_EQ(U32(sent[2], kMHClockSentDate), zone_test::PackedLocalMinute(2026, 5, 12, 12, 30));
    EXPECT_EQ(*counter, before + 1);
    EXPECT_EQ(UseDate(HouseCell(13, 2)), 0u);

    // Within the 300 ticks nothing runs; after them the cells still
    // waiting for the database are left alone.
    Round(2299);
    EXPECT_TRUE(db.Sent().empty());
    Round(2300);
    EXPECT_TRUE(db.Sent().empty());
    // The database agrees to the chair, refuses the lamp, holds the table.
    Answer(74, U16(sent[0], 8), kMHClockChangeDone);
    Answer(74, U16(sent[1], 8), 2306);
    EXPECT_EQ(UseDate(HouseCell(3, 0)), PackedDateTime::kNever);
    EXPECT_EQ(UseDate(HouseCell(13, 2)), 0u);
    EXPECT_EQ(UseDate(HouseCell(13, 3)), 0u);
    EXPECT_EQ(UseDate(HouseCell(13, 4)), set);
    // The next check asks for the refused lamp again, and only for it.
    Round(2600);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U64(sent[0], 10), 0x6102u);
    EXPECT_EQ(*counter, before + 1);
}

TEST_F(MiniHouseClockTest, FurniturePastItsDateGoesOnlyOnTheDatabasesSuccess) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(BuildReadyHouse());
    PutFurniture(13, 1, kMHClockLamp, true, zone_test::PackedLocalMinute(2026, 5, 10, 12, 29), 0x7101);  // a minute past
    PutFurniture(13, 2, kMHClockLamp, true, zone_test::PackedLocalMinute(2026, 5, 10, 12, 30), 0x7102);  // its own minute
    PutFurniture(3, 5, kMHClockChair, false, zone_test::PackedLocalMinute(2026, 5, 1, 0, 0), 0x7103);    // stored, long past
    PutFurniture(3, 6, kMHClockChair, true, PackedDateTime::kNever, 0x7104);

    Round(2000);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 89));
    EXPECT_NE(sent[0].find(std::string("\x03\x71\0\0\0\0\0\0", 8)), std::string::npos);
    EXPECT_NE(sent[1].find(std::string("\x01\x71\0\0\0\0\0\0", 8)), std::string::npos);
    EXPECT_FALSE(HouseCell(3, 5).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(HouseCell(13, 1).iic_Item.ir_IsEmpty());

    // Refused: both stay, and the next check asks again.
    Answer(90, U16(sent[0], 8), 2946);
    Answer(90, U16(sent[1], 8), 2946);
    EXPECT_FALSE(HouseCell(3, 5).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(HouseCell(13, 1).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    Round(2300);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    // Agreed for the chair: it leaves its box and the owner has his answer.
    Answer(90, U16(sent[0], 8), kMHClockDestroyDone);
    EXPECT_TRUE(HouseCell(3, 5).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(HouseCell(13, 1).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{"error 35/38 4545"});

    // The link cut while the lamp's destruction is in flight: the lamp stays
    // and its owner is cut, and the late success finds nothing to apply.
    GameDBLinks().sls_Cut(0);
    EXPECT_TRUE(ItemDB::CheckLinks(*alice));
    EXPECT_FALSE(HouseCell(13, 1).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    Answer(90, U16(sent[1], 8), kMHClockDestroyDone);
    EXPECT_FALSE(HouseCell(13, 1).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(HouseCell(13, 2).iic_Item.ir_IsEmpty());
    EXPECT_FALSE(HouseCell(3, 6).iic_Item.ir_IsEmpty());
}

// A furniture-class item without a furniture row has the furniture use: it
// answers by the house the user stands in, and in his own house the use is
// answered as found while the house only logs the unknown kind, sending
// nothing and keeping the item where it was.
TEST_F(MiniHouseClockTest, FurnitureWithoutARowIsUsedOnlyInTheOwnHouseAndStaysWhereItWas) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_TRUE(UseEffect::g_UsedItemEffect.uie_Build(nullptr, 0));
    ASSERT_EQ(minihouse_table::FurnitureRow(kMHClockTile), nullptr);
    const UseEffect::UseItemBase* use = UseEffect::g_UsedItemEffect.uie_GetEntry(kMHClockTile).effect;
    ASSERT_EQ(use, &UseEffect::MiniHouseFurniture());
    constexpr uint8_t slot = 4;
    OwnCell(ItemBoxType::Inventory, slot).iic_Store(Item(kMHClockTile, 0x8101));
    ItemInventoryCell* cell = &OwnCell(ItemBoxType::Inventory, slot);
    EXPECT_EQ(use->uib_CanUseItem(*alice, cell), 1818);  // in no house

    ASSERT_NO_FATAL_FAILURE(BuildReadyHouse());
    bob->so_SetFieldMap(&map);
    ASSERT_EQ(house->so_mh_Enter(bob), house::kDone);
    HousePlayerState::Of(*bob)->miniHouse = houseHandle;
    EXPECT_EQ(use->uib_CanUseItem(*bob, cell), 1820);  // another's house
    EXPECT_EQ(use->uib_CanUseItem(*alice, cell), 1792);

    EXPECT_TRUE(use->uib_DirectUse(*alice, slot, cell));
    std::vector<std::string> answers;
    for (const std::string& f : Packets(*alice))
        if (U16(f, 0) == uint16_t(12 << 10 | 22)) answers.push_back(f);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(U16(answers[0], 2), 1792);
    EXPECT_EQ(uint8_t(answers[0][6]), 9);
    EXPECT_EQ(Count(AllLogs(), "] Invalid Furniture Type"), 1u);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_EQ(OwnCell(ItemBoxType::Inventory, slot).iic_Item.ir_RegNo, 0x8101u);
    for (uint8_t t : house::MiniHouse::kBoxTypes) EXPECT_EQ(house->so_mh_GetFurnitureBox(t)->ib_CountItems(), 0) << int(t);
}

// The database's answers skip a dead owner's furniture: the owner lives.
struct MHClockLivingOps : IdentityOps {
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject&) override { return 1; }
};

// The endurance kit: held under a lock while the database decides; a
// refusal, a missing link or a cut one keep the kit and the chair's date,
// each refusal answered once in the kit's own form. A kit that fills the
// chair to its full time gives a date with no grade within that same
// second: stored all the same, but answered 6771.
TEST_F(MiniHouseClockTest, TheEnduranceKitChangesTheChairOnlyOnTheDatabasesSuccess) {
    static MHClockLivingOps living;
    UsePlayerOps(&living);
    constexpr uint16_t kKit = 886;  // "FurnitureKit", item class 2
    constexpr uint8_t kKitSlot = 5;
    ChargedEffect kit{};
    std::strncpy(kit.item, "FurnitureKit", sizeof kit.item);
    kit.id = 60, kit.kind = 27, kit.value = 10;
    ASSERT_TRUE(g_ChargedBuffDataBox.cideb_Build(&kit, 1, nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(BuildReadyHouse());
    PutFurniture(3, 0, kMHClockChair, true, 0, 0x9201);
    const uint32_t worn = zone_test::PackedLocalMinute(2026, 5, 14, 10, 30);  // 94 of 100 hours left
    const uint32_t full = zone_test::PackedLocalMinute(2026, 5, 14, 16, 30);
    std::memcpy(HouseCell(3, 0).iic_Item.ir_Attr + 23, &worn, 4);
    const auto giveKit = [&] {
        ItemRecord r = Item(kKit, 0x9101);
        r.ir_Attr[0] = 1;
        OwnCell(ItemBoxType::Inventory, kKitSlot).iic_Store(r);
    };
    const auto chairDate = [&] {
        uint32_t d;
        std::memcpy(&d, HouseCell(3, 0).iic_Item.ir_Attr + 23, 4);
        return d;
    };
    const auto use = [&] {
        Packet p(5);
        p.Put<uint8_t>(2, kKitSlot);
        p.Put<uint16_t>(3, 0x9201);
        house::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(*alice, p.data(), p.n);
    };
    const auto answer = [&](const std::string& request, uint16_t code) {
        Packet a(26);
        a.Put<uint16_t>(0, uint16_t(13 << 10 | 140));
        a.Put<uint16_t>(2, Handle(alice));
        a.Put<uint32_t>(4, Rec(*alice).charNo);
        a.Put<uint16_t>(8, U16(request, 30));  // the lock index
        a.Put<uint16_t>(10, U16(request, 2));  // the furniture
        a.Put<uint32_t>(20, U32(request, 12));  // the new date
        a.Put<uint16_t>(24, code);
        house::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(a.data(), a.n);
    };
    // The kit's answers since the last look: {date, code} each.
    const auto told = [&] {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const std::string& f : Packets(*alice))
            if (U16(f, 0) == uint16_t(12 << 10 | 52)) {
                EXPECT_EQ(f.size(), 8u);
                out.emplace_back(U32(f, 2), U16(f, 6));
            }
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    };
    using Told = std::vector<std::pair<uint32_t, uint16_t>>;
    const auto kitStays = [&] {
        EXPECT_EQ(OwnCell(ItemBoxType::Inventory, kKitSlot).iic_Item.ir_ItemID, kKit);
        EXPECT_EQ(Locks().icl_Count(), 0);
    };
    giveKit();

    // No database link: refused once, nothing held.
    use();
    EXPECT_EQ(told(), (Told{{0, 6771}}));
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{});
    kitStays();

    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    use();
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 139));
    EXPECT_EQ(U32(sent[0], 12), full);  // capped at now plus the full time
    EXPECT_TRUE(Locks().icl_IsLocked(uint8_t(ItemBoxType::Inventory), uint16_t(kKitSlot)));
    EXPECT_TRUE(told().empty());
    answer(sent[0], 900);
    EXPECT_EQ(told(), (Told{{0, 900}}));
    kitStays();
    EXPECT_EQ(chairDate(), worn);

    // Agreed within the same second: the date is full time ahead to the second.
    use();
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    answer(sent[0], 1792);
    EXPECT_EQ(told(), (Told{{0, 6771}}));
    EXPECT_EQ(chairDate(), full);
    EXPECT_TRUE(OwnCell(ItemBoxType::Inventory, kKitSlot).iic_Item.ir_IsEmpty());
    // A second later it has its grade.
    giveKit();
    use();
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    clock.AdvanceMs(1000);
    answer(sent[0], 1792);
    EXPECT_EQ(told(), (Told{{full, 6768}}));
    EXPECT_EQ(HouseCell(3, 0).iic_Item.ir_Attr[27], 1);

    // The link cut while the kit waits: the kit stays, its owner is cut.
    giveKit();
    use();
    ASSERT_EQ(db.Sent().size(), 1u);
    GameDBLinks().sls_Cut(0);
    EXPECT_TRUE(ItemDB::CheckLinks(*alice));
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(Rec(*alice).calls, std::vector<std::string>{});
    kitStays();
    EXPECT_EQ(chairDate(), full);
}

} // namespace
