// A player on a horse: feeding takes one unit of food through the database
// and raises hunger only once it is confirmed; refusals; the ride at login
// on a map that forbids riding; the ride item's save; a rider's death, a
// change of dimension and a cancel of casts.
#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemBoxPlayer.h"
#include "platform/Clock.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "item/RideItem.h"
#include "item/RideService.h"
#include "combat/Death.h"
#include "player/PlayerObjectOps.h"
#include "world/FieldListRow.h"
#include "world/MoveTestSupport.h"
#include "mob/HorseTable.h"
#include "mob/MobService.h"
#include "mob/MobServiceImpl.h"
#include "mob/MoverDataBox.h"
#include "mob/MoverSeats.h"
#include "mob/MobTableRows.h"
#include "mob/MoverUpgradeDataBox.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "support/TableRows.h"
#include "world/BriefRecords.h"
#include "world/OrvelMover.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;

constexpr uint16_t kFood = 63;   // HorseFood, a stack of at most 50
constexpr uint16_t kRideItemHorse = 64;  // BrownHorse, the riding kind
constexpr uint8_t kRideItemInv = ItemBoxType::Inventory;

using zone_test::U16;
using zone_test::U32;
using zone_test::U64;
using zone_test::Command;

class Horses : public RecordFixture {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        row.itemId = kRideItemHorse;
        row.foodItemId = kFood;
        row.maxHunger = 100;
        row.feedAmount = 30;
        row.hungerDecrease = 5;
        row.hungerInterval = 1000;
        row.castTime = 2000;
        horse::g_RideTable.Clear();
        horse::g_RideTable.Add(kRideItemHorse, &row);
    }
    void TearDown() override {
        ride_item::Forget(*alice);
        horse::g_RideTable.Clear();
        RecordFixture::TearDown();
        platform::SetClock(nullptr);
    }
    ItemInventoryCell& Cell(uint16_t slot) { return *PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(slot); }
    void PutHorse(uint16_t slot, uint16_t hunger, bool active) {
        ItemRecord r;
        r.ir_RegNo = 0x5000 + slot;
        r.ir_ItemID = kRideItemHorse;
        horse::attr::SetHunger(r.ir_Attr, hunger);
        horse::attr::SetActive(r.ir_Attr, active);
        Cell(slot).iic_Store(r);
    }
    void PutFood(uint16_t slot, uint32_t lot) {
        ItemRecord r;
        r.ir_RegNo = 0x6000 + slot;
        r.ir_ItemID = kFood;
        ItemAttributeClassContainer::Get()[kFood].iac_SetLot(r, lot);
        Cell(slot).iic_Store(r);
    }
    uint16_t Hunger(uint16_t slot) { return horse::attr::Hunger(Cell(slot).iic_Item.ir_Attr); }
    // Mounted on the horse of slot 0 (its save answered).
    void Mount(zone_test::LinkCapture<GameDBSession>& db) {
        ride_item::Rider& r = ride_item::RiderOf(*alice);
        r.initialized = true;
        r.rideCell = 0;
        r.row = &row;
        ASSERT_EQ(ride_item::sp_HorseOn(*alice, false), 1);
        ASSERT_EQ(alice->so_GetMode(), 6);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(Command(sent[0]), MakeCommandWord(13, 73));
        ChangeAnswer(sent[0], 2305);
        alice->sp_OutputBatch().pcb_Clear();
    }
    void ChangeAnswer(const std::string& request, uint16_t result) {
        Packet a(12);
        a.Put<uint16_t>(0, MakeCommandWord(13, 74));
        a.Put<uint16_t>(2, Handle(alice));
        a.Put<uint32_t>(4, 501);
        a.Put<uint16_t>(8, U16(request, 8));
        a.Put<uint16_t>(10, result);
        ride_item::gds_NC_ITEMDB_ITEMCHANGE_ACK(a.data(), a.n);
    }
    void Destroyed(const std::string& request, uint16_t result) {
        Packet a(12);
        a.Put<uint16_t>(0, MakeCommandWord(13, 90));
        a.Put<uint16_t>(2, Handle(alice));
        a.Put<uint32_t>(4, 501);
        a.Put<uint16_t>(8, U16(request, 8));
        a.Put<uint16_t>(10, result);
        ItemReloc::gds_NC_ITEMDB_DESTROY_ACK(a.data(), a.n);
    }
    void Feed(uint8_t slot, int n = 3) {
        Packet p(3);
        p.Put<uint16_t>(0, MakeCommandWord(8, 68));
        p.Put<uint8_t>(2, slot);
        ride_item::sp_NC_ACT_RIDE_FEEDING_REQ(*alice, p.data(), n);
    }
    // The values of the client frames of a command.
    std::vector<uint16_t> ToClient(uint32_t department, uint32_t command) {
        std::vector<uint16_t> out;
        for (const std::string& f : Packets(*alice))
            if (Command(f) == MakeCommandWord(department, command)) out.push_back(f.size() >= 4 ? U16(f, 2) : 0);
        return out;
    }

    platform::ManualClock clock;
    databox_test::TestWorld world;
    horse::RideRow row;
};

TEST_F(Horses, FeedingTakesOneUnitOfFoodAndRaisesHungerOnlyWhenTheDatabaseConfirms) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutHorse(0, 10, false);
    PutFood(1, 5);
    Mount(db);
    EXPECT_TRUE(horse::attr::Active(Cell(0).iic_Item.ir_Attr));

    auto feed = [&] {
        Feed(1);
        const std::vector<std::string> sent = db.Sent();
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty()) return std::string();
        // A reduced stack: bit 7, the stack's id, number, where its form
        // starts, its cell, no whole items, the form with one unit less.
        EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, 89));
        EXPECT_EQ(uint8_t(sent[0][10]), 0x80);
        EXPECT_EQ(U16(sent[0], 11), kFood);
        EXPECT_EQ(U64(sent[0], 13), 0x6001u);
        EXPECT_EQ(U16(sent[0], 21), 23);
        EXPECT_EQ(U16(sent[0], 23), Loc::icl_Make(kRideItemInv, 1));
        EXPECT_GT(sent[0].size(), 25u);
        // Nothing yet: the food is whole, the horse as hungry, the cell held.
        EXPECT_EQ(Cell(1).iic_GetLot(), 5u);
        EXPECT_EQ(Hunger(0), 10);
        EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kRideItemInv, 1)));
        return sent[0];
    };
    // A second feeding while the first waits is refused.
    const std::string first = feed();
    Feed(1);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(ToClient(8, 69), std::vector<uint16_t>{ride_item::kWrongFood});
    alice->sp_OutputBatch().pcb_Clear();

    // Rounds before the answer wait for it.
    ride_item::Round(*alice);
    EXPECT_TRUE(ToClient(8, 69).empty());
    // Refused: food and hunger stay, the client hears it.
    Destroyed(first, 2946);
    ride_item::Round(*alice);
    EXPECT_EQ(Cell(1).iic_GetLot(), 5u);
    EXPECT_EQ(Hunger(0), 10);
    EXPECT_EQ(ToClient(8, 69), std::vector<uint16_t>{ride_item::kWrongFood});
    alice->sp_OutputBatch().pcb_Clear();

    // Confirmed: one unit gone, hunger up by the feed, saved and told.
    Destroyed(feed(), 2945);
    EXPECT_EQ(Cell(1).iic_GetLot(), 4u);
    EXPECT_EQ(Hunger(0), 10);
    ride_item::Round(*alice);
    EXPECT_EQ(Hunger(0), 40);
    EXPECT_EQ(ToClient(8, 70), std::vector<uint16_t>{40});
    const std::vector<std::string> save = db.Sent();
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(Command(save[0]), MakeCommandWord(13, 73));
    EXPECT_EQ(U64(save[0], 10), 0x5000u);
    EXPECT_EQ(U16(save[0], 18), kRideItemHorse);
    EXPECT_EQ(U16(save[0], 20), 40);
}

TEST_F(Horses, TheLastUnitOfFoodIsDestroyedWholeAndHungerStopsAtTheMaximum) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutHorse(0, 90, false);
    PutFood(2, 1);
    Mount(db);
    Feed(2);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint8_t(sent[0][10]), 1);
    EXPECT_EQ(U64(sent[0], 25), 0x6002u);
    Destroyed(sent[0], 2945);
    EXPECT_TRUE(Cell(2).iic_Item.ir_IsEmpty());
    ride_item::Round(*alice);
    EXPECT_EQ(Hunger(0), 100);
}

TEST_F(Horses, FeedingRefusalsAndShortRequests) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutHorse(0, 10, false);
    PutFood(1, 5);
    PutFood(3, 0);
    PutHorse(4, 10, false);  // not food
    // Not riding.
    Feed(1);
    EXPECT_EQ(ToClient(8, 69), std::vector<uint16_t>{ride_item::kNotRiding});
    Mount(db);
    struct Case {
        uint8_t slot;
        uint16_t code;
    } cases[] = {{4, ride_item::kWrongFood}, {9, ride_item::kWrongFood}, {3, ride_item::kWrongFood},
                 {200, ride_item::kWrongFood}};
    for (const Case& c : cases) {
        Feed(c.slot);
        EXPECT_EQ(ToClient(8, 69), std::vector<uint16_t>{c.code}) << int(c.slot);
        alice->sp_OutputBatch().pcb_Clear();
    }
    // A row that is not the ridden item's.
    horse::RideRow other = row;
    other.itemId = kFood;
    ride_item::RiderOf(*alice).row = &other;
    Feed(1);
    EXPECT_EQ(ToClient(8, 69), std::vector<uint16_t>{ride_item::kNoRideData});
    ride_item::RiderOf(*alice).row = &row;
    alice->sp_OutputBatch().pcb_Clear();
    // One byte short: dropped.
    Feed(1, 2);
    EXPECT_TRUE(ToClient(8, 69).empty());
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Cell(1).iic_GetLot(), 5u);
}

TEST_F(Horses, HungerFallsEachIntervalUnlessTheRiderIsFreeOfIt) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutHorse(0, 12, false);
    Mount(db);
    ride_item::Rider& r = ride_item::RiderOf(*alice);
    // 1000 ms give 10 ticks of 100 ms: not before they passed.
    EXPECT_EQ(r.nextHungerTick - ServerTick::Now(), 10u);
    clock.AdvanceMs(900);
    ride_item::Round(*alice);
    EXPECT_EQ(Hunger(0), 12);
    clock.AdvanceMs(100);
    ride_item::Round(*alice);
    EXPECT_EQ(Hunger(0), 7);
    for (int i = 0; i < 2; ++i) {
        clock.AdvanceMs(1000);
        ride_item::Round(*alice);
    }
    EXPECT_EQ(Hunger(0), 0);
    EXPECT_EQ(r.hungry, 1u);
    PutHorse(0, 12, true);
    r.hungerFree = true;
    clock.AdvanceMs(1000);
    ride_item::Round(*alice);
    EXPECT_EQ(Hunger(0), 12);
}

TEST_F(Horses, DismountingClearsTheActiveBitAndFreesTheRiddenLock) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutHorse(0, 50, false);
    Mount(db);
    EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kRideItemInv, 0)));
    ride_item::sp_HorseOff(*alice);
    EXPECT_EQ(alice->so_GetMode(), 1);
    EXPECT_FALSE(horse::attr::Active(Cell(0).iic_Item.ir_Attr));
    EXPECT_EQ(ride_item::sp_GetRideState(*alice), ride_item::kOff);
    EXPECT_EQ(ToClient(8, 66).size(), 1u);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Command(sent[0]), MakeCommandWord(13, 73));
    ChangeAnswer(sent[0], 2305);
    EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kRideItemInv, 0)));
}

TEST_F(Horses, LoggingInWhereRidingIsForbiddenClearsTheActiveBitsAndLeavesThePlayerOnFoot) {
    // The fixture's player stands on no map: riding is not allowed there.
    PutHorse(0, 50, true);
    PutHorse(5, 50, true);
    ride_item::sp_RideInitialize(*alice);
    EXPECT_FALSE(horse::attr::Active(Cell(0).iic_Item.ir_Attr));
    EXPECT_FALSE(horse::attr::Active(Cell(5).iic_Item.ir_Attr));
    EXPECT_EQ(alice->so_GetMode(), 1);
    EXPECT_EQ(ride_item::RiderOf(*alice).rideCell, -1);
}

TEST_F(Horses, TheCastLocksTheRideCellAndAMoveOfItsEndMounts) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    PutHorse(0, 50, false);
    ride_item::RiderOf(*alice).initialized = true;
    ride_item::sp_HorseCast(*alice, 0);
    ride_item::Rider& r = ride_item::RiderOf(*alice);
    EXPECT_EQ(r.castingCell, 0);
    EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kRideItemInv, 0)));
    EXPECT_EQ(ToClient(8, 71), std::vector<uint16_t>{2000});
    EXPECT_EQ(ToClient(12, 22), std::vector<uint16_t>{ride_item::kUseDone});
    // The cast time in ms times 10 / 1000.
    EXPECT_EQ(r.castEnd - ServerTick::Now(), 20u);
    clock.AdvanceMs(1900);
    ride_item::Round(*alice);
    EXPECT_EQ(alice->so_GetMode(), 1);
    clock.AdvanceMs(100);
    ride_item::Round(*alice);
    EXPECT_EQ(alice->so_GetMode(), 6);
    EXPECT_EQ(r.castingCell, -1);
    EXPECT_EQ(r.rideState, ride_item::kOnHorse);
    // An empty cell casts nothing.
    ride_item::Forget(*alice);
    alice->so_SetMode(1);
    ride_item::RiderOf(*alice).initialized = true;
    ride_item::sp_HorseCast(*alice, 7);
    EXPECT_EQ(ride_item::RiderOf(*alice).castingCell, -1);
}

// In a closed sub-layer (kind 3) no mover comes: 1793 before the cell is
// even read, and nothing is locked or cast.
TEST_F(Horses, AMoverCastInAClosedSubLayerIsRefused) {
    PutHorse(0, 50, false);
    alice->so_GetFieldState()->subLayer = 3;
    ride_item::sp_MoverSystem_Cast(*alice, 0);
    EXPECT_EQ(ToClient(12, 22), std::vector<uint16_t>{ride_item::kUseNotNow});
    EXPECT_EQ(ride_item::RiderOf(*alice).castingCell, -1);
    EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kRideItemInv, 0)));
    EXPECT_TRUE(ToClient(8, 71).empty());
}

} // namespace

namespace {

TEST_F(Horses, TheFirstRideDatesAnUndatedRideItem) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    row.term = 720;
    PutHorse(0, 10, false);
    ASSERT_FALSE(horse::attr::ExpirySet(Cell(0).iic_Item.ir_Attr));
    ASSERT_NO_FATAL_FAILURE(Mount(db));  // one save carries the date
    EXPECT_TRUE(horse::attr::ExpirySet(Cell(0).iic_Item.ir_Attr));
}

TEST_F(Horses, ARideKeepsTheDateARideItemAlreadyHas) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    row.term = 720;
    PutHorse(0, 10, false);
    const uint8_t dated[4] = {30, 0x21, 0x43, 0x05};
    std::memcpy(Cell(0).iic_Item.ir_Attr + 2, dated, 4);
    ASSERT_NO_FATAL_FAILURE(Mount(db));
    EXPECT_EQ(std::memcmp(Cell(0).iic_Item.ir_Attr + 2, dated, 4), 0);
}

} // namespace

namespace {

// The player kind keeps its walking look as the player subsystem does.
struct LookOps : IdentityOps {
    void sp_SaveNormalLook(OrvelObjectClass::OrvelObject& self) override {
        PlayerState::Of(static_cast<Player&>(self))->shapeBackup.csb_Save(static_cast<Player&>(self).sp_BriefRecord());
    }
    void sp_RestoreNormalLook(OrvelObjectClass::OrvelObject& self) override {
        PlayerState::Of(static_cast<Player&>(self))
            ->shapeBackup.csb_Restore(static_cast<Player&>(self).sp_BriefRecord());
    }
};

TEST_F(Horses, TheRiderShowsItsRideAndGetsItsWalkingLookBack) {
    static LookOps looks;  // the fixture's players still use it when they leave
    UsePlayerOps(&looks);
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    row.look = 0x1234;
    PutHorse(0, 50, false);
    uint8_t* record = alice->sp_BriefRecord();
    std::memset(record + BriefRecord::Char::kLook, 0x11, 43);
    const uint16_t none = 0xFFFF;
    std::memcpy(record + 80, &none, 2);
    ASSERT_NO_FATAL_FAILURE(Mount(db));
    EXPECT_EQ(U16(std::string(reinterpret_cast<char*>(record), BriefRecord::Char::kSize), 80), 0x1234);
    EXPECT_TRUE(PlayerState::Of(*alice)->shapeBackup.csb_IsHeld());
    // What the ride showed of the equipment meanwhile is not kept.
    std::memset(record + BriefRecord::Char::kLook, 0x22, 43);
    ride_item::sp_HorseOff(*alice);
    const std::string after(reinterpret_cast<char*>(record), BriefRecord::Char::kSize);
    EXPECT_EQ(after.substr(BriefRecord::Char::kLook, 43), std::string(43, '\x11'));
    EXPECT_EQ(U16(after, 80), 0xFFFF);
    EXPECT_FALSE(PlayerState::Of(*alice)->shapeBackup.csb_IsHeld());
}

// The grade's riding recovery starts with the ride item's first ride (the
// one that dates it) and stops at the dismount.
TEST_F(Horses, TheFirstRideStartsTheGradesRidingRecoveryAndTheDismountStopsIt) {
    const std::string oldRoot = DataRoot();
    SetDataRoot(world.Root().c_str());
    auto u16 = [](auto row, int at, uint16_t v) { return std::memcpy(row.raw + at, &v, 2), row; };
    MoverUpgradeEffect effect{};
    effect = u16(effect, 2, 3000);
    effect = u16(effect, 4, 50);
    std::memcpy(effect.raw + 42, "-", 1);
    table_test::Put(std::vector<RareMoverRate>{u16(RareMoverRate{}, 0, 100)});
    table_test::Put(std::vector<RareMoverEachRate>{});
    table_test::Put(std::vector<RareMoverSubRate>{RareMoverSubRate{}});
    table_test::Put(std::vector<MoverUpgradeEffect>{effect});
    ASSERT_TRUE(g_MoverUpgradeDataBox.mudb_Load());

    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    row.term = 720;
    struct Case {
        const char* what;
        bool dated;
        uint16_t interval, rate;
    } cases[] = {{"a dated ride item", true, 0, 0}, {"the first ride", false, 3000, 50}};
    for (const Case& c : cases) {
        PutHorse(0, 50, false);
        if (c.dated) Cell(0).iic_Item.ir_Attr[2] = 30;
        ASSERT_NO_FATAL_FAILURE(Mount(db));
        const PlayerPoints::Ride& ride = PlayerState::Of(*alice)->points.ride;
        EXPECT_EQ(ride.intervalMs, c.interval) << c.what;
        EXPECT_EQ(ride.rate, c.rate) << c.what;
        ride_item::sp_HorseOff(*alice);
        EXPECT_EQ(PlayerState::Of(*alice)->points.ride.rate, 0) << c.what;
        ChangeAnswer(db.Sent().at(0), 2305);
        ride_item::Forget(*alice);
    }
    // No grade: the tables of the other tests.
    table_test::Put(std::vector<RareMoverSubRate>{});
    EXPECT_FALSE(g_MoverUpgradeDataBox.mudb_Load());
    SetDataRoot(oldRoot.c_str());
}

} // namespace

namespace {

// The rider stands on a map that allows riding, and the player kind has
// its own operations: a death and a change of dimension reach the ride
// through them.
class RiderOnAMap : public Horses {
protected:
    void SetUp() override {
        Horses::SetUp();
        map = std::make_unique<move_test::OneMap>(MapFileWriter::BlockBitmap::ForSize(2000, 2000), nullptr,
                                                  &g_OrvelObjectManager);
        ASSERT_EQ(map->stop, nullptr) << map->stop;
        map->row[FieldListRow::kRiding] = 1;
        map->map->fm_SetTopView(1);
        PlayerObjectOps_Install();
        ride_item::Install();
        PlayerState::Of(*alice)->nCharRegNo = 501;
        alice->so_SetFieldMap(map->map.get());
        *alice->so_GetLocation() = {1000, 1000};
        map->map->fmb_LinkObject(alice);
        alice->so_SetMarked(true);
    }
    void TearDown() override {
        alice->so_Unmark(0, false, 0);
        ServiceSlot<ride::Service>::Install(nullptr);
        Horses::TearDown();
    }
    bool Locked(uint16_t slot) { return ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(kRideItemInv, slot)); }
    // Every ride item save the database was sent is answered as done.
    void AnswerSaves(zone_test::LinkCapture<GameDBSession>& db) {
        for (const std::string& sent : db.Sent())
            if (Command(sent) == MakeCommandWord(13, 73)) ChangeAnswer(sent, 2305);
    }

    std::unique_ptr<move_test::OneMap> map;
};

// The player's routine runs the ride's round only while it waits for
// something: the login step on the map, the hunger of a mounted horse, the
// end of a cast. On foot with nothing waiting the mark falls.
TEST_F(RiderOnAMap, TheRoutinesRideRoundComesForEachWaitOfTheRide) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    auto round = [&] { ride_item::RoundIfDue(*alice); };
    PutHorse(0, 50, true);
    round();
    ASSERT_EQ(alice->so_GetMode(), 6) << "the login step mounts the active horse";
    AnswerSaves(db);
    clock.AdvanceMs(900);
    round();
    EXPECT_EQ(Hunger(0), 50);
    clock.AdvanceMs(100);
    round();
    EXPECT_EQ(Hunger(0), 45);

    ride_item::sp_HorseOff(*alice);
    AnswerSaves(db);
    round();
    EXPECT_FALSE(alice->sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkRide));
    ride_item::sp_HorseCast(*alice, 0);
    clock.AdvanceMs(1900);
    round();
    EXPECT_EQ(alice->so_GetMode(), 1);
    clock.AdvanceMs(100);
    round();
    EXPECT_EQ(alice->so_GetMode(), 6) << "the cast's end mounts";
    AnswerSaves(db);
}

TEST_F(RiderOnAMap, ARiderWhoDiesIsOffTheHorseWithTheRideItemFreeAndRidesAgain) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    PutHorse(0, 50, false);
    ASSERT_NO_FATAL_FAILURE(Mount(db));
    ASSERT_TRUE(Locked(0));

    death::PlayerKilledBy(*alice, nullptr, 100);
    EXPECT_NE(alice->so_GetMode(), 6);
    EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideState(*alice), ride_item::kOff);
    EXPECT_FALSE(horse::attr::Active(Cell(0).iic_Item.ir_Attr));
    EXPECT_EQ(ToClient(8, 66).size(), 1u);
    AnswerSaves(db);
    EXPECT_FALSE(Locked(0));

    // Revived, the same item casts and mounts again.
    alice->so_SetMode(1);
    ride_item::sp_HorseCast(*alice, 0);
    EXPECT_TRUE(Locked(0));
    clock.AdvanceMs(row.castTime);
    ride_item::Round(*alice);
    EXPECT_EQ(alice->so_GetMode(), 6);
    EXPECT_EQ(ride_item::RiderOf(*alice).rideState, ride_item::kOnHorse);
}

TEST_F(RiderOnAMap, AChangeOfDimensionTakesTheRiderOffAndMountsAgainWhereTheMapAllowsIt) {
    struct Case {
        const char* what;
        uint8_t riding;
        bool mounted;
    } cases[] = {{"riding allowed", 1, true}, {"riding forbidden", 0, false}};
    uint32_t second = 65536;
    for (const Case& c : cases) {
        zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
        PutHorse(3, 50, false);
        ride_item::RiderOf(*alice).initialized = true;
        ride_item::sp_SetRideItemSlot(*alice, 3);
        ASSERT_EQ(ride_item::sp_HorseOn(*alice, false), 1) << c.what;
        AnswerSaves(db);
        alice->sp_OutputBatch().pcb_Clear();
        map->row[FieldListRow::kRiding] = c.riding;

        alice->so_MoveToDimension(0, second);
        EXPECT_EQ(alice->so_GetDimension(), uint64_t(second) << 32) << c.what;
        // Off first (8/66), then on again (8/63) when the map allows it.
        EXPECT_EQ(ToClient(8, 66).size(), 1u) << c.what;
        EXPECT_EQ(ToClient(8, 63).size(), c.mounted ? 1u : 0u) << c.what;
        EXPECT_EQ(alice->so_GetMode(), c.mounted ? 6 : 1) << c.what;
        EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideState(*alice),
                  c.mounted ? ride_item::kOnHorse : ride_item::kOff) << c.what;
        EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideItemSlot(*alice), 3) << c.what;
        EXPECT_EQ(horse::attr::Active(Cell(3).iic_Item.ir_Attr), c.mounted) << c.what;
        AnswerSaves(db);
        EXPECT_EQ(Locked(3), c.mounted) << c.what;
        // Off for the next case; every lock free.
        ride_item::sp_HorseOff(*alice);
        AnswerSaves(db);
        EXPECT_FALSE(Locked(3)) << c.what;
        alice->so_MoveToDimension(0, 0);
        second += 65536;
    }
}

// A move cancels the cast through the player's cancel of casts: the cell
// lock goes and 8/72 tells it; a mover's cast leaves no mover ride state.
TEST_F(RiderOnAMap, TheCancelOfCastsEndsTheRideCastAndFreesItsCell) {
    PutHorse(0, 50, false);
    ride_item::Rider& r = ride_item::RiderOf(*alice);
    r.initialized = true;
    ride_item::sp_HorseCast(*alice, 0);
    ASSERT_TRUE(Locked(0));
    alice->sp_OutputBatch().pcb_Clear();
    player::ObjectOps::Of(*alice).sp_CancelCasts(*alice);
    EXPECT_EQ(r.castingCell, -1);
    EXPECT_FALSE(Locked(0));
    EXPECT_EQ(ToClient(8, 72).size(), 1u);
    clock.AdvanceMs(row.castTime);
    ride_item::Round(*alice);
    EXPECT_EQ(alice->so_GetMode(), 1);

    r.castingCell = r.rideCell = 0;
    r.rideState = ride_item::kOnMover;
    player::ObjectOps::Of(*alice).sp_CancelCasts(*alice);
    EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideState(*alice), ride_item::kOff);
}

} // namespace

namespace {

// The owner seated on its mover with the ride item of slot 0 locked and
// active, as its summon leaves it.
class OwnerOnAMover : public RiderOnAMap {
protected:
    void SetUp() override {
        RiderOnAMap::SetUp();
        if (HasFatalFailure()) return;
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, &mobOps);
        mover::InstallMoverOps();
        main.id = 5;
        main.seats = 3;
        entry.main = &main;
        m = static_cast<OrvelObjectClass::OrvelMover*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mover));
        ASSERT_NE(m, nullptr);
        m->so_SetFieldMap(map->map.get());
        *m->so_GetLocation() = {1000, 1000};
        m->so_SetMode(1);
        map->map->fmb_LinkObject(m);
        m->so_SetMarked(true);
        mover::MoverSeats* s = mover::SeatsOf(*m);
        s->Reset();
        s->SetData(&entry);
        s->owner = alice;
        s->ownerCharNo = 501;
        ASSERT_EQ(mover::PlayerGetOn(*alice, m, 0), 0);
        PutHorse(0, 50, true);
        ride_item::Rider& r = ride_item::RiderOf(*alice);
        r.initialized = true;
        r.rideCell = 0;
        r.rideState = ride_item::kOnMover;
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*alice);
        r.riddenLock = locks->icl_NextIndex();
        ASSERT_TRUE(locks->icl_OnlyLock(r.riddenLock, kRideItemInv, 0));
        locks->icl_AdvanceIndex();
        r.riddenLocked = true;
    }
    void TearDown() override {
        if (m != nullptr && g_OrvelObjectManager.som_GetObject(h) == m) {
            mover::SeatsOf(*m)->Reset();
            m->so_Unmark(0, false, 0);
            g_OrvelObjectManager.som_FreeObject(h, 0, 0);
        }
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RiderOnAMap::TearDown();
    }

    MobPlayerOps mobOps;
    mover::MainRow main;
    mover::Entry entry;
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelMover* m = nullptr;
};

// The owner dies seated on its mover: it gets off, the mover goes, and its
// ride item's lock and active bit end.
TEST_F(OwnerOnAMover, AnOwnerWhoDiesOnItsMoverIsOffItWithTheRideItemFree) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideState(*alice), ride_item::kOnMover);
    death::PlayerKilledBy(*alice, nullptr, 100);
    EXPECT_EQ(alice->sp_GetMover(), nullptr);
    EXPECT_NE(alice->so_GetMode(), 6);
    EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideState(*alice), ride_item::kOff);
    EXPECT_NE(g_OrvelObjectManager.som_GetObject(h), m);
    EXPECT_FALSE(horse::attr::Active(Cell(0).iic_Item.ir_Attr));
    AnswerSaves(db);
    EXPECT_FALSE(Locked(0));
}

// A change of dimension takes the owner off and keeps the item's lock for
// the summon that follows; a summon that fails leaves the player on foot
// with the item free (the slot holds no mover's item here).
TEST_F(OwnerOnAMover, AChangeOfDimensionWhoseSummonFailsLeavesTheOwnerOnFootWithTheItemFree) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    alice->so_MoveToDimension(0, 65536);
    EXPECT_EQ(alice->so_GetDimension(), uint64_t(65536) << 32);
    EXPECT_EQ(alice->sp_GetMover(), nullptr);
    EXPECT_EQ(alice->so_GetMode(), 1);
    EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideState(*alice), ride_item::kOff);
    EXPECT_EQ(player::ObjectOps::Of(*alice).sp_GetRideItemSlot(*alice), 0);
    EXPECT_FALSE(horse::attr::Active(Cell(0).iic_Item.ir_Attr));
    AnswerSaves(db);
    EXPECT_FALSE(Locked(0));
}

} // namespace
