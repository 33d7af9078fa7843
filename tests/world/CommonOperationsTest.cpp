/*
 * Calls operations that the root class offers to all kinds and checks which kinds give their own
 * answer and which fall back on the root's. A fallback that a kind ought to have replaced shows
 * itself in the "Assert" log, so several tests read that log after the calls, either counting
 * entries or expecting none. The rest compare object state before and after an operation such as a
 * pickup, a reset or a clear.
 */
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "world/FieldMapBase.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMagicField.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelMob.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"

using namespace OrvelObjectClass;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// googletest builds a new fixture for each test, so each gets its own directory and the exact log
// counts below do not include entries from an earlier test.
class CommonOperations : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
};

TEST_F(CommonOperations, RootBodiesForKindsThatMustOverrideLogAndAnswerNeutral) {
    OrvelMagicField field; // keeps every root body below
    EXPECT_EQ(field.so_LoginLocation(), nullptr);
    EXPECT_EQ(field.so_itemview(), nullptr);
    // The neutral answer depends on the return type: null for pointers, all bits set for numbers,
    // true for the flush and an empty name.
    EXPECT_EQ(field.so_itempicked(), 0xFFFF);
    EXPECT_TRUE(field.so_PacketBufferFlush());
    EXPECT_EQ(field.so_ply_GetClientSession(), nullptr);
    EXPECT_EQ(field.so_GetRegistNumber(), 0xFFFFFFFFu);
    EXPECT_EQ(field.so_GetMobID(), 0xFFFF);
    EXPECT_TRUE(field.so_GetName().fn_IsEmpty());
    std::string log = ReadLogs("Assert");
    // The qualified name in the entry shows that the root's body ran and not an override.
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelObject::so_LoginLocation[0]"), 1u);
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelObject::so_itemview[0]"), 1u);
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelObject::so_itempicked[0]"), 1u);
}

TEST_F(CommonOperations, LoginLocationsByKind) {
    OrvelDropItem item;
    OrvelMob mob;
    OrvelDoor door;
    OrvelMiniHouse house;
    OrvelEffectObject effect;
    OrvelPlayer player;
    OrvelMover mover;
    EXPECT_EQ(item.so_LoginLocation(), item.so_GetLocation());
    EXPECT_EQ(door.so_LoginLocation(), door.so_GetLocation());
    EXPECT_EQ(house.so_LoginLocation(), house.so_GetLocation());
    EXPECT_EQ(effect.so_LoginLocation(), effect.so_GetLocation());
    // A monster logs in at its home, which is stored apart from where it stands now. The item,
    // door, house and effect simply use their current location.
    EXPECT_EQ(mob.so_LoginLocation(), &mob.sm_HomeLocation());
    EXPECT_NE(player.so_LoginLocation(), nullptr);
    EXPECT_NE(player.so_LoginLocation(), player.so_GetLocation());
    EXPECT_NE(mover.so_LoginLocation(), nullptr);
    // An empty log proves that none of the seven kinds reached the root's logging body.
    EXPECT_EQ(ReadLogs("Assert"), "");
}

TEST_F(CommonOperations, PickingUpAGroundItemClearsIt) {
    OrvelDropItem item;
    item.sdi_SetOwner(100, 7);
    item.sdi_Record().item[0] = 0x34;
    item.sdi_Record().item[50] = 9;
    // The view is the live record, not a copy, so a pointer kept from here sees the clearing done
    // by so_itempicked.
    EXPECT_EQ(item.so_itemview(), &item.sdi_Record());
    EXPECT_EQ(item.so_itempicked(), 0xFFFF);
    EXPECT_EQ(item.sdi_GetOwner(), -1);
    EXPECT_EQ(item.sdi_GetParty(), -1);
    // The first two bytes become 0xFF, together 0xFFFF as a 16-bit value, while byte 50 goes from
    // 9 to 0. The record is thus not simply zeroed.
    EXPECT_EQ(item.sdi_Record().item[0], 0xFF);
    EXPECT_EQ(item.sdi_Record().item[1], 0xFF);
    EXPECT_EQ(item.sdi_Record().item[50], 0);
}

TEST_F(CommonOperations, ResetToMapCenterOnlyForTheKindsThatHaveIt) {
    FieldMapBase map;
    map.fm_Width = 1000;
    map.fm_Height = 600;
    OrvelDropItem item;
    OrvelDoor door;
    OrvelPlayer player;
    OrvelMob mob;
    OrvelEffectObject effect;
    OrvelMover mover;
    // The list type is spelled out because pointers to different classes give no common type to
    // deduce. Each object starts at (7, 8), so an untouched one is easy to tell from one moved to
    // the centre of the 1000 by 600 map, (500, 300).
    for (OrvelObject* o : std::initializer_list<OrvelObject*>{&item, &door, &player, &mob, &effect, &mover}) {
        *o->so_GetLocation() = {7, 8};
        o->so_ResetToMapCenter(9); // no map yet: nothing
        EXPECT_EQ(o->so_GetLocationX(), 7);
        o->so_SetFieldMap(&map);
        o->so_ResetToMapCenter(9);
    }
    for (OrvelObject* o : std::initializer_list<OrvelObject*>{&item, &door, &player, &mob}) {
        EXPECT_EQ(o->so_GetLocationX(), 500);
        EXPECT_EQ(o->so_GetLocationY(), 300);
    }
    // Effect and mover have a map by now and still stay put, so for them the reset does nothing.
    EXPECT_EQ(effect.so_GetLocationX(), 7);
    EXPECT_EQ(mover.so_GetLocationX(), 7);
}

TEST_F(CommonOperations, SentinelLogsItsLogoutAndForcedSpeedsClear) {
    OrvelAxialFlag flag;
    flag.so_BroadcastLogout();
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelAxialFlag::so_BroadcastLogout[0]"), 1u);
    flag.so_Unmark(0, true, 0); // broadcasts through the same body
    // The log accumulates: one entry from the direct call and one from so_Unmark make two.
    EXPECT_EQ(Count(ReadLogs("Assert"), "so_BroadcastLogout[0]"), 2u);

    OrvelPlayer player;
    player.so_SetForcedWalkSpeed(1, 30);
    player.so_SetForcedRunSpeed(1, 60);
    EXPECT_EQ(player.so_GetForcedWalkSpeed(), 30);
    // One call clears walk and run together; the checks take the flag of one and the speed of the
    // other.
    player.so_ClearForcedSpeeds();
    EXPECT_EQ(player.so_GetForcedWalkFlag(), 0);
    EXPECT_EQ(player.so_GetForcedRunSpeed(), 0);
}

TEST_F(CommonOperations, MagicFieldFirstTickAndAIBinding) {
    world_test::FixedTick tick;
    // With the clock held at 1000, the delay of 25 gives exactly 1025. The delay has to be set
    // before so_mgcfld_FirstTickDelay, which adds it to the current tick.
    tick.Set(1000);
    OrvelMagicField field;
    field.smf_SetFirstTickDelay(25);
    field.so_mgcfld_FirstTickDelay();
    EXPECT_EQ(field.smf_NextTick(), 1025u);
    // Clearing empties the binding's names as well as its instance pointer; entry 6 is checked as
    // a sample.
    field.so_ClearAIBinding();
    EXPECT_EQ(field.so_GetAIBinding().instance, nullptr);
    EXPECT_EQ(field.so_GetAIBinding().names[6][0], 0);
}

} // namespace
