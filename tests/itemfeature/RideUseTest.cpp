// Ride items and their food on the item-use road: the riding rows register
// both (an unknown food stops the load), the row cursor, the ride's can-use
// by map, cast, mode and ride skill (each refusal also an 8/65), and the
// food's can-use on a horse.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillCast.h"
#include "combat/CombatObjectState.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/RideItem.h"
#include "item/RideService.h"
#include "itemfeature/RidePetDataBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "mob/HorseTable.h"
#include "platform/Clock.h"
#include "player/PlayerObjectOps.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LearnedSkillLogin.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/HorseRows.h"
#include "tools/worldgen/MoverRows.h"
#include "world/FieldListRow.h"
#include "world/MoveTestSupport.h"

namespace {

using namespace UseEffect;
namespace horses = worldgen::horses;
namespace movers = worldgen::movers;
using zone_test::Command;
using zone_test::U16;

// The two skill ids differ so that the registration test can tell an item registered with the
// ride's skill from one registered with the food's.
constexpr uint16_t kRideSkill = 90, kFoodSkill = 91;

// Builds a riding row by byte offset: the id at 0, the item name at 2, the food name at 132.
// strlen leaves out the terminator, so the names end only because the row starts zeroed, and an
// item name must stay under 130 bytes to keep clear of the food.
Riding RideRowOf(uint16_t id, const char* item, const char* food) {
    Riding r{};
    std::memcpy(r.raw, &id, 2);
    std::memcpy(r.raw + 2, item, std::strlen(item));
    std::memcpy(r.raw + 132, food, std::strlen(food));
    return r;
}

// Puts alice on a map that allows riding, in mode 1, with one horse row in the global ride table.
// Each test then changes only the condition it is about. Much of the state is global, so whatever
// SetUp installs has to be undone in TearDown.
class RideUse : public record_test::RecordFixture {
protected:
    void SetUp() override {
        // The manual clock goes in before the base fixture starts and comes out after it has
        // ended, so nothing in between reads real time and the skill cool times hold still.
        platform::SetClock(&clock);
        record_test::RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(g_UsedItemEffect.uie_Build(nullptr, 0));
        // The tests that call Ride() directly build no riding rows, so the ride skill is given
        // here. It is the same id that LearnRide teaches.
        g_UsedItemEffect.uie_KeepRideSkills(kRideSkill, UsedItemEffect::kNoSkill);
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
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
        alice->so_SetMode(1);
        row.itemId = horses::kHorse;
        row.foodItemId = horses::kFood;
        // With these numbers one meal can overshoot: a hunger of 80 plus 30 would be 110, above
        // the maximum of 100. The last test relies on that.
        row.maxHunger = 100;
        row.feedAmount = 30;
        // The table is given the address of the fixture's own row. TearDown clears it again so
        // that no entry outlives this fixture.
        horse::g_RideTable.Clear();
        horse::g_RideTable.Add(horses::kHorse, &row);
    }
    // Everything that touches alice runs before the base TearDown, and the clock is taken away
    // last.
    void TearDown() override {
        alice->so_Unmark(0, false, 0);
        ride_item::Forget(*alice);
        horse::g_RideTable.Clear();
        ServiceSlot<ride::Service>::Install(nullptr);
        CharacterSkillStore::OfPlayer(*alice).skills.csl_Clear();
        record_test::RecordFixture::TearDown();
        platform::SetClock(nullptr);
    }
    ItemInventoryCell& Cell(uint16_t slot) {
        return *PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(slot);
    }
    // Stores a fresh record in the cell, with a registration number made from the slot so that no
    // two slots share one. A horse gets its hunger written into its attributes; any other item
    // gets a stack of 5 and ignores the hunger argument.
    void Put(uint16_t slot, uint16_t id, uint16_t hunger = 0) {
        ItemRecord r;
        r.ir_RegNo = 0x5000 + slot;
        r.ir_ItemID = id;
        if (id == horses::kHorse) horse::attr::SetHunger(r.ir_Attr, hunger);
        else ItemAttributeClassContainer::Get()[id].iac_SetLot(r, 5);
        Cell(slot).iic_Store(r);
    }
    // Collects the 16-bit value after the command word of each matching packet. A packet too short
    // to hold one still counts, as 0, so an unexpected packet cannot go unnoticed. The batch is
    // not emptied here; callers clear it before the step they measure.
    std::vector<uint16_t> ToClient(uint32_t department, uint32_t command) {
        std::vector<uint16_t> out;
        for (const std::string& f : record_test::Packets(*alice))
            if (Command(f) == MakeCommandWord(department, command)) out.push_back(f.size() >= 4 ? U16(f, 2) : 0);
        return out;
    }

    // The world manager's skill record: the ride skill learned or not, with
    // seconds of cool time left (a save stamped in the future: none passed).
    void LearnRide(bool learned, uint32_t coolSeconds) {
        CharaterSkillList& skills = CharacterSkillStore::OfPlayer(*alice).skills;
        skills.csl_Clear();
        if (learned) zone_test::LoginWithSkill(skills, kRideSkill, coolSeconds);
    }

    platform::ManualClock clock;
    databox_test::TestWorld world;
    std::unique_ptr<move_test::OneMap> map;
    horse::RideRow row;
};

TEST_F(RideUse, RidingRowsRegisterTheRideAndItsFoodAndTheCursorWalksThem) {
    const Riding rows[] = {RideRowOf(1, "GreyHorse", "Carrot"), RideRowOf(2, "WagonTicket", "-")};
    RidePetDataBox box;
    ASSERT_TRUE(box.rpdb_Build(rows, 2, kRideSkill, kFoodSkill));
    // Effects are compared by address. The ticket's row names "-" as its food and still loads, and
    // hay, which no row names, keeps the default effect and no skill.
    struct Registered {
        uint16_t item;
        const UseItemBase* effect;
        uint16_t skill;
    } registered[] = {{horses::kHorse, &Ride(), kRideSkill},
                      {horses::kFood, &HorseFood(), kFoodSkill},
                      {movers::kTicket, &Ride(), kRideSkill},
                      {movers::kHay, &DefaultEffect(), UsedItemEffect::kNoSkill}};
    for (const Registered& r : registered) {
        EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(r.item).effect, r.effect) << r.item;
        EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(r.item).skill, r.skill) << r.item;
    }
    // -1, 0, 1, then the end at -10, which stays; any cursor below -1 is
    // at the end.
    int32_t cursor = -1;
    EXPECT_TRUE(box.rpdb_Next(cursor));
    EXPECT_EQ(cursor, 0);
    EXPECT_TRUE(box.rpdb_Next(cursor));
    EXPECT_EQ(cursor, 1);
    EXPECT_FALSE(box.rpdb_Next(cursor));
    EXPECT_EQ(cursor, -10);
    EXPECT_FALSE(box.rpdb_Next(cursor));
    EXPECT_EQ(cursor, -10);
    // A cursor already past the end is left as it is: -5 stays -5 and is not turned into -10.
    int32_t low = -5;
    EXPECT_FALSE(box.rpdb_Next(low));
    EXPECT_EQ(low, -5);

    // An unknown food or item, a repeated id: the load stops.
    const Riding unknownFood[] = {RideRowOf(1, "GreyHorse", "Turnip")};
    const Riding unknownItem[] = {RideRowOf(1, "PinkUnicorn", "-")};
    const Riding sameID[] = {RideRowOf(1, "GreyHorse", "-"), RideRowOf(1, "WagonTicket", "-")};
    // Each bad set goes into a new box, so the ids loaded above cannot be the cause of the
    // refusal. The repeated-id rows name two different known items, which leaves the id as their
    // only fault.
    EXPECT_FALSE(RidePetDataBox().rpdb_Build(unknownFood, 1, kRideSkill, kFoodSkill));
    EXPECT_FALSE(RidePetDataBox().rpdb_Build(unknownItem, 1, kRideSkill, kFoodSkill));
    EXPECT_FALSE(RidePetDataBox().rpdb_Build(sameID, 2, kRideSkill, kFoodSkill));
}

TEST_F(RideUse, ARideIsRefusedByMapCastModeAndRideSkillEachAlsoAsTheRideRefusal) {
    Put(0, horses::kHorse, 50);
    // 1792 is the code for "may be used". Each refusal row spoils one condition of an otherwise
    // accepted state, so its code can come from that condition alone. In the last row mode 6
    // passes although the skill list is empty.
    struct Case {
        const char* name;
        bool mapRides;
        bool casting;
        uint8_t mode;
        bool learned;
        bool cooling;
        uint16_t code;
    } cases[] = {
        {"the map forbids riding", false, false, 1, true, false, 4296},
        {"a cast pending", true, true, 1, true, false, 4292},
        {"mode 0", true, false, 0, true, false, 4291},
        {"mode 3", true, false, 3, true, false, 4291},
        {"mode 5", true, false, 5, true, false, 4291},
        {"not learned", true, false, 1, false, false, 4298},
        {"cooling", true, false, 2, true, true, 4290},
        {"mode 1", true, false, 1, true, false, 1792},
        {"mode 2", true, false, 2, true, false, 1792},
        {"riding: any skill state", true, false, 6, false, true, 1792},
    };
    for (const Case& c : cases) {
        map->row[FieldListRow::kRiding] = c.mapRides ? 1 : 0;
        // A castEnd other than zero counts as a cast in progress; it is written on every pass so
        // that the pending cast of one case does not reach the next.
        CombatObjectState::Of(*alice).cast.record.castEnd = c.casting ? 1 : 0;
        alice->so_SetMode(c.mode);
        LearnRide(c.learned, c.cooling ? 5 : 0);
        // Emptied just before the call, so the packets read below belong to this case only.
        alice->sp_OutputBatch().pcb_Clear();
        EXPECT_EQ(Ride().uib_CanUseItem(*alice, &Cell(0)), c.code) << c.name;
        const std::vector<uint16_t> fails = ToClient(8, 65);
        // An accepted use sends no 8/65 at all; a refused one sends exactly one, carrying the same
        // code that the call returned.
        if (c.code == 1792) EXPECT_TRUE(fails.empty()) << c.name;
        else EXPECT_EQ(fails, std::vector<uint16_t>{c.code}) << c.name;
    }
    CombatObjectState::Of(*alice).cast.record.castEnd = 0;
}

TEST_F(RideUse, AHorseEatsItsOwnFoodOnlyWhileRiddenAndHungry) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, horses::kHorse, 50);
    Put(1, horses::kFood);
    Put(2, movers::kHay);
    EXPECT_EQ(HorseFood().uib_CanUseItem(*alice, &Cell(1)), 1793) << "on foot";
    // Fills the rider's state by hand instead of using the horse item. rideCell has to name slot
    // 0, where the horse was put, because the hunger checked below is read from that cell.
    ride_item::Rider& r = ride_item::RiderOf(*alice);
    r.initialized = true;
    r.rideCell = 0;
    r.row = &row;
    ASSERT_EQ(ride_item::sp_HorseOn(*alice, false), 1);
    // A missing cell gives the same 1793 as being on foot, even though alice is mounted by now.
    EXPECT_EQ(HorseFood().uib_CanUseItem(*alice, nullptr), 1793) << "no cell";
    EXPECT_EQ(HorseFood().uib_CanUseItem(*alice, &Cell(1)), 1792);
    EXPECT_EQ(HorseFood().uib_CanUseItem(*alice, &Cell(2)), 4295) << "another ride's food";
    // 100 equals the row's maxHunger, so a horse exactly at its maximum already counts as full.
    horse::attr::SetHunger(Cell(0).iic_Item.ir_Attr, 100);
    EXPECT_EQ(HorseFood().uib_CanUseItem(*alice, &Cell(1)), 4297) << "full";

    // The food the database took feeds the horse up to its maximum.
    horse::attr::SetHunger(Cell(0).iic_Item.ir_Attr, 80);
    alice->sp_OutputBatch().pcb_Clear();
    // Calls the effect directly, with no database exchange before it. Hunger goes from 80 to 100,
    // not 110, and the client is told the capped value in a single 8/70.
    HorseFood().uib_Effect(*alice, Cell(1).iic_Item, g_UsedItemEffect.uie_GetEntry(horses::kFood));
    EXPECT_EQ(horse::attr::Hunger(Cell(0).iic_Item.ir_Attr), 100);
    EXPECT_EQ(ToClient(8, 70), std::vector<uint16_t>{100});
}

} // namespace
