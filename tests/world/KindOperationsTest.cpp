#include <gtest/gtest.h>

#include <cmath>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/ProtocolLogger.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/DirectDistanceTable.h"
#include "world/OrvelBandit.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMover.h"
#include "world/OrvelServant.h"
#include "world/WorldServiceImpl.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// The framework builds the fixture anew for each test, so each one starts with its own temporary
// directory; the item data tree is written below it.
class KindOperations : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
};

// Headings wrap into a range of 180 steps from either side: 190 - 180 = 10, and -10 + 180 = 170.
TEST_F(KindOperations, AFixedHeadingPatternWrapsItsHeading) {
    OrvelServant servant;
    uint8_t direction = 0;
    uint32_t step = 10;
    EXPECT_FALSE(servant.so_serv_NextPatternStep(&direction, &step)); // no pattern
    servant.so_serv_SetPattern(OrvelServant::kFixedHeading, 190, 0, 0, 0);
    // With a pattern set, a null direction pointer is still refused.
    EXPECT_FALSE(servant.so_serv_NextPatternStep(nullptr, &step));
    ASSERT_TRUE(servant.so_serv_NextPatternStep(&direction, &step));
    EXPECT_EQ(direction, 10);
    servant.so_serv_SetPattern(OrvelServant::kFixedHeading, -10, 0, 0, 0);
    ASSERT_TRUE(servant.so_serv_NextPatternStep(&direction, &step));
    EXPECT_EQ(direction, 170);
    EXPECT_EQ(servant.so_serv_GetPatternType(), 1);
}

TEST_F(KindOperations, AroundItsCentreTheServantStepsAlongTheHeadingAtTheDrawnRadius) {
    // The table is global to the process, so an earlier test may have filled it already.
    if (!g_DirectDistanceTable.ddt_IsReady())
        g_DirectDistanceTable.ddt_Initialize();
    OrvelServant servant;
    // The servant stands exactly on the pattern's centre, so the way to the target is the pattern
    // heading itself.
    servant.sm_RegenRecord().brief.location = {1000, 1000};
    servant.so_serv_SetPattern(OrvelServant::kAroundCentre, 45, 0, 1000, 1000); // heading +x, no spread
    // The radius is drawn afresh on each call, so the bounds are tried over many draws; the 100
    // passed in is the upper limit of the step.
    for (int i = 0; i < 20; ++i) {
        uint8_t direction = 0;
        uint32_t step = 100;
        ASSERT_TRUE(servant.so_serv_NextPatternStep(&direction, &step));
        EXPECT_LE(step, 100u);
        // A draw close to zero puts the target practically on the servant, where no heading can be
        // demanded.
        if (step > 1) {
            EXPECT_EQ(direction, 45) << step; // the target lies along +x
        }
    }
}

TEST_F(KindOperations, TheServantDamageFlagByNameIsCaseSensitive) {
    OrvelServant servant;
    // Neither the wrong case nor a null name may touch bit 0; the exact spelling below sets it.
    servant.so_serv_SetFlagByName("mobcandamageto", 3);
    servant.so_serv_SetFlagByName(nullptr, 3);
    EXPECT_EQ(servant.so_serv_GetFlag() & 1, 0);
    servant.so_serv_SetFlagByName("MobCanDamageTo", 3);
    EXPECT_EQ(servant.so_serv_GetFlag() & 1, 1);
    // The plain setter replaces the whole flag instead of adding to it: 2 has bit 0 clear, so the
    // bit set by name is lost.
    servant.so_serv_SetFlag(2);
    EXPECT_EQ(servant.so_serv_GetFlag() & 1, 0);
}

TEST_F(KindOperations, MapIndexAndRootAnswers) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    OrvelDropItem item;
    // An object on no map answers -1.
    EXPECT_EQ(item.so_mapindex(), -1);
    MapZone::Place(&item, zone.First(), 10, 10);
    EXPECT_EQ(item.so_mapindex(), 1); // the map's serial
    item.so_Unmark(0, false, 0);
    // The base class does nothing for a disconnect that a test could see except write one line to
    // the Assert log.
    item.so_Disconnect(1, 2, 3);
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelObject::so_Disconnect[1]"), 1u);
}

TEST_F(KindOperations, EquipmentCountByTheTextOfTheItemRows) {
    worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
    // Only the row of item 101 gets the set's name, so a match can come from nothing but slots
    // holding that item.
    for (ItemInfo& info : w.itemInfo)
        if (DataBoxField::U16(&info, ItemInfoField::kID) == 101)
            worldgen::SetName(info, 342, 32, "SetOfWind");
    std::filesystem::path root = dir.path() / "Orvel";
    std::filesystem::create_directories(root);
    ASSERT_TRUE(w.Write(root));
    // Loading answers null on success, and the path is given with its closing slash.
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad((root.string() + "/").c_str()), nullptr);
    // Slots 0, 3 and 29 wear the named item, slot 1 another item and slot 2 the id 999; the
    // remaining slots report 0xFFFF. The count must therefore be 3, and reaching it needs a walk
    // as far as slot 29.
    struct Worn : item::ObjectOps {
        uint16_t so_EquipItemID(const OrvelObject&, int slot) override {
            return slot == 0 || slot == 3 || slot == 29 ? 101 : slot == 1 ? 102 : slot == 2 ? 999 : 0xFFFF;
        }
    } worn;
    Installed<item::ObjectOps> i(&worn, {ObjectKind::Player});
    OrvelPlayer player;
    EXPECT_EQ(player.so_ply_EquipNameCount(""), 0);
    EXPECT_EQ(player.so_ply_EquipNameCount(nullptr), 0);
    EXPECT_EQ(player.so_ply_EquipNameCount("SetOfWind"), 3);
    // The whole name is compared: a text one letter short counts nothing.
    EXPECT_EQ(player.so_ply_EquipNameCount("SetOfWin"), 0);
}

TEST_F(KindOperations, LogoutLinesOnlyOnSpecialMapsAndTheFieldAttribute) {
    FieldListWriter::Field ordinary = map_test::OneMap("Field", 1), quest = map_test::OneMap("Quest", 2);
    quest.mapKind = 1;
    MapZone zone({{"Field", 1}, {"Quest", 2}}, {ordinary, quest});
    ASSERT_TRUE(zone.loaded);
    TestPlayerOps players;
    Installed<player::ObjectOps> p(&players, {ObjectKind::Player});
    OrvelPlayer* player = zone.Take<OrvelPlayer>(ObjectKind::Player);
    LoggedIn(*player);
    MapZone::Place(player, zone.Find("Field"), 100, 200);
    player->so_LogoutLog("Socket");
    EXPECT_EQ(ReadLogs("KQLogoutLog"), "");
    // The player is taken off the first map before being placed on the second.
    player->so_Unmark(0, false, 0);
    MapZone::Place(player, zone.Find("Quest"), 100, 200);
    player->so_SetMode(0);
    player->so_LogoutLog("Socket"); // not yet on the map
    EXPECT_EQ(ReadLogs("KQLogoutLog"), "");
    player->so_SetMode(2);
    player->so_LogoutLog("Socket");
    std::string line = ReadLogs("KQLogoutLog");
    EXPECT_EQ(Count(line, "Socket : "), 1u);
    EXPECT_EQ(Count(line, "]Quest/100/200"), 1u);

    player->so_ply_SendFieldAttribute();
    auto frames = Frames(player->sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    // Two bytes of command followed by a four-byte value at offset 2.
    EXPECT_EQ(frames[0].size(), 6u);
    EXPECT_EQ(Word(frames[0]), Command(6, 39));
    EXPECT_EQ(Int(frames[0], 2), 1);
}

TEST_F(KindOperations, APlayerWhoseConnectionIsCutLeavesTheSightOfThoseAround) {
    MapZone zone({{"Field", 1}, {"Other", 2}}, {map_test::OneMap("Field", 1), map_test::OneMap("Other", 2)});
    ASSERT_TRUE(zone.loaded);
    TestPlayerOps players;
    Installed<player::ObjectOps> p(&players, {ObjectKind::Player});
    OrvelPlayer* near = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelPlayer* elsewhere = zone.Take<OrvelPlayer>(ObjectKind::Player);
    // The leaving one is freed by its release, not by the zone.
    ObjectHandle h = kNoObject;
    auto* leaving = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    ASSERT_NE(leaving, nullptr);
    for (OrvelPlayer* o : {near, elsewhere, leaving}) LoggedIn(*o);
    MapZone::Place(near, zone.First(), 1000, 1000);
    MapZone::Place(elsewhere, zone.Find("Other"), 1000, 1000);
    MapZone::Place(leaving, zone.First(), 1100, 1000);
    // Keeps only the 6/5 frames, so whatever else was queued for the player does not disturb the
    // counts.
    auto leaves = [](OrvelPlayer* o) {
        std::vector<std::string> out;
        for (const std::string& f : Frames(o->sp_OutputBatch()))
            if (Word(f) == Command(6, 5)) out.push_back(f);
        return out;
    };

    // An object on no map has no one to tell.
    OrvelPlayer* nowhere = zone.Take<OrvelPlayer>(ObjectKind::Player);
    LoggedIn(*nowhere);
    nowhere->so_BroadcastLogout();
    EXPECT_TRUE(leaves(near).empty());

    // What the main loop does with a player whose connection dropped.
    WorldServiceImpl world;
    // The release frees the player, so from here on only the handle is used, not the pointer.
    EXPECT_EQ(world.som_ReleaseClientPlayer(uint16_t(h)), WorldService::Release::Done);
    auto told = leaves(near);
    ASSERT_EQ(told.size(), 1u);
    // Two bytes of command, then the two-byte handle of the one who left.
    EXPECT_EQ(told[0].size(), 4u);
    EXPECT_EQ(Word(told[0], 2), uint16_t(h));
    // This player has the same coordinates as the near one but on another map, so position alone
    // does not bring the notice.
    EXPECT_TRUE(leaves(elsewhere).empty());
}

TEST_F(KindOperations, DoorActionsAndBanditTypesAreToldToPlayersInView) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    OrvelPlayer* player = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelDoor* door = zone.Take<OrvelDoor>(ObjectKind::Door);
    OrvelBandit* bandit = zone.Take<OrvelBandit>(ObjectKind::Bandit);
    LoggedIn(*player);
    MapZone::Place(player, zone.First(), 1000, 1000);
    MapZone::Place(door, zone.First(), 1050, 1000);
    MapZone::Place(bandit, zone.First(), 1000, 1050);
    // The action succeeds without a matching block: state and name are still recorded and the view
    // is still told.
    EXPECT_TRUE(door->so_door_DoorAction("NoSuchDoor", 2)); // no door block carries it
    EXPECT_EQ(door->sd_Record().state, 2);
    EXPECT_EQ(std::string(door->sd_Record().name), "NoSuchDoor");
    bandit->so_bandit_ChangeType(5);
    EXPECT_EQ(bandit->sb_BriefRecord().recordType, 5);
    auto frames = Frames(player->sp_OutputBatch());
    // One frame for each action, in the order they were made; placing the three objects queued
    // nothing.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 5u);
    EXPECT_EQ(Word(frames[0]), Command(27, 9));
    EXPECT_EQ(Word(frames[0], 2), door->so_OwnHandle());
    EXPECT_EQ(uint8_t(frames[0][4]), 2);
    EXPECT_EQ(Word(frames[1]), Command(27, 11));
    EXPECT_EQ(uint8_t(frames[1][4]), 5);
}

TEST_F(KindOperations, MoverHooksGoToTheMoverFeature) {
    // Records what arrives. The cool time keeps the sum of the first and last arguments, 1 + 4 =
    // 5, so arguments shifted by one place would show.
    struct Movers : mob::ObjectOps {
        void smv_SetHP(OrvelObject&, int32_t hp) override { lastHP = hp; }
        void msl_SetCoolTime(OrvelObject&, int32_t a, int32_t, int32_t, int32_t d) override { cool = a + d; }
        OrvelObject* smv_GetOwner(const OrvelObject&) override { return owner; }
        int32_t lastHP = 0, cool = 0;
        OrvelObject* owner = nullptr;
    } movers;
    Installed<mob::ObjectOps> m(&movers, {ObjectKind::Mover});
    OrvelMover mover;
    OrvelPlayer owner, other;
    mover.so_SetHP(321);
    mover.smv_SetCoolTime(1, 2, 3, 4);
    EXPECT_EQ(movers.lastHP, 321);
    EXPECT_EQ(movers.cool, 5);
    // Without an owner the mover has no side to share, even with a player.
    EXPECT_FALSE(mover.so_IsSameSide(&other));
    movers.owner = &owner;
    EXPECT_TRUE(mover.so_IsSameSide(&other)); // two players: one side
    owner.sp_SetMover(&mover);
    owner.sp_SetSeat(3);
    EXPECT_EQ(owner.sp_PositionRecord().moverHandle, mover.so_OwnHandle());
    EXPECT_EQ(owner.sp_PositionRecord().seat, 3);
    // A null mover resets the stored handle to kNoObject.
    owner.sp_SetMover(nullptr);
    EXPECT_EQ(owner.sp_PositionRecord().moverHandle, kNoObject);
}

TEST_F(KindOperations, TheRecentProtocolRingPrintsOldestFirst) {
    ProtocolLogger log;
    log.pl_Clear();
    // Eighteen entries go into a ring that keeps sixteen, so 1 and 2 are overwritten and 3 becomes
    // the oldest.
    for (uint16_t i = 1; i <= 18; ++i)
        log.pl_Store(uint16_t(8 << 10 | i), 100 + i, i, 2 * i);
    log.pl_Print();
    std::string text = ReadLogs("KymLocateLog");
    EXPECT_EQ(Count(text, "\n"), 16u);
    // Entry 3 was stored as 100 + 3, 3 and 2 * 3 under command 8/3, which prints as 103:3/6:8/3;
    // entry 18 follows the same pattern.
    size_t oldest = text.find("\t103:3/6:8/3"), newest = text.find("\t118:18/36:8/18");
    ASSERT_NE(oldest, std::string::npos);
    ASSERT_NE(newest, std::string::npos);
    EXPECT_LT(oldest, newest);
}

} // namespace
