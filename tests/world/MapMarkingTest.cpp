/*
 * Checks how objects are put on a map, moved, and taken off it again. fm_Marking places an object
 * at its own location, or searches outwards over the rings of DropLocationManager when something
 * is in the way, and returns 0 on success or 3 for a point outside the map. The tests call these
 * routines directly and look at the object's links, location and state. Objects created on the
 * stack are unmarked before they go out of scope, as the map's lists link to them directly.
 */
#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "world/DropLocationManager.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMagicField.h"
#include "world/OrvelMob.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::Count;
using world_test::ReadLogs;

namespace {

class MapMarking : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
};

TEST_F(MapMarking, AtTheMapsEdgeTheLastFifthPastItNothing) {
    // The map is 1000 units wide and 500 high, so 999 is the last valid x and 499 the last valid
    // y.
    MapZone zone({{"Edge", 1, 1000, 500}}, {map_test::OneMap("Edge", 1)});
    ASSERT_TRUE(zone.loaded);
    FieldMap* map = zone.Find("Edge");
    OrvelDropItem onEdge, past;
    // The far edge is the last point inside (x < width): placement takes
    // what the routines' outside check takes, and nothing past it.
    *onEdge.so_GetLocation() = {999, 100};
    EXPECT_EQ(map->fm_Marking(&onEdge, 25, 0, 1), 0);
    EXPECT_TRUE(onEdge.so_IsMarked());
    // A fifth of the width is 200 units, and 999 / 200 gives 4, the index of the last one.
    EXPECT_EQ(onEdge.so_XLink().cn_Prev, &map->fm_Middle[4]->so_XLink()); // after the last fifth's sentinel
    *past.so_GetLocation() = {1000, 100};
    EXPECT_EQ(map->fm_Marking(&past, 25, 0, 1), 3);
    EXPECT_FALSE(past.so_IsMarked());
    EXPECT_TRUE(past.so_XLink().cn_IsSelfLinked());
    EXPECT_EQ(past.so_GetFieldMap(), map); // names the map all the same
    *past.so_GetLocation() = {10, 500};
    // y equal to the height is outside as well. The last argument is 0 here, so the search is
    // allowed, yet it does not rescue a point that starts off the map.
    EXPECT_EQ(map->fm_Marking(&past, 25, 0, 0), 3);
    onEdge.so_Unmark(0, false, 0);
}

TEST_F(MapMarking, AGroundItemOnAnotherMovesToTheFirstFreeRing) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    FieldMap* map = zone.First();
    OrvelDropItem first, second;
    *first.so_GetLocation() = {500, 500};
    ASSERT_EQ(map->fm_Marking(&first, 25, 0, 0), 0);
    EXPECT_EQ(first.so_GetLocationX(), 500); // nothing there: the wanted point
    *second.so_GetLocation() = {500, 500};
    ASSERT_EQ(map->fm_Marking(&second, 25, 0, 0), 0);
    EXPECT_TRUE(second.so_IsMarked());
    // Ring 1 lies one step (25 units) away; only its points straight along x
    // are 25 units off the first item, the others are nearer and collide.
    EXPECT_EQ(second.so_GetLocationY(), 500);
    // Either side will do; which point of the ring is tried first is left open.
    EXPECT_TRUE(second.so_GetLocationX() == 525 || second.so_GetLocationX() == 475) << second.so_GetLocationX();
    first.so_Unmark(0, false, 0);
    second.so_Unmark(0, false, 0);
}

TEST_F(MapMarking, MonstersThatNeverCollideAndTheNoSearchFlagStayOnTheWantedPoint) {
    // Blocks the corner from (0, 0) to (300, 300) for the item at the end of the test. The
    // monsters at (800, 800) are well clear of it, so only their collisions matter.
    MapZone zone({{"Field", 1, 2000, 2000, [](MapFileWriter::BlockBitmap& b) { b.BlockRect(0, 0, 300, 300); }}},
                 {map_test::OneMap("Field", 1)});
    ASSERT_TRUE(zone.loaded);
    FieldMap* map = zone.First();
    OrvelMob a, b, c;
    b.sm_SetTypeOverride(1); // table type 1: never collides
    // A monster's location comes from its regeneration record, so the wanted point is written
    // there.
    for (OrvelMob* m : {&a, &b, &c})
        m->sm_RegenRecord().brief.location = {800, 800};
    ASSERT_EQ(map->fm_Marking(&a, 25, 0, 0), 0);
    // b is placed on top of a and stays, because its type does not collide. c has no override and
    // wants the same point, so it has to give way.
    ASSERT_EQ(map->fm_Marking(&b, 25, 0, 0), 0);
    EXPECT_EQ(b.so_GetLocationX(), 800);
    EXPECT_EQ(b.so_GetLocationY(), 800);
    ASSERT_EQ(map->fm_Marking(&c, 25, 0, 0), 0);
    EXPECT_NE(c.so_DistanceSquareTo(800, 800), 0u); // a living monster makes room

    OrvelDropItem blocked;
    *blocked.so_GetLocation() = {100, 100};
    EXPECT_EQ(map->fm_Marking(&blocked, 25, 0, 1), 0); // no search: placed on the blocked cell
    EXPECT_EQ(blocked.so_GetLocationX(), 100);
    // Unlinks the four objects while the map and all of them still exist.
    for (OrvelObject* o : std::initializer_list<OrvelObject*>{&a, &b, &c, &blocked})
        o->so_Unmark(0, false, 0);
}

TEST_F(MapMarking, MovesStayInsideTheMap) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    OrvelDropItem item;
    item.so_SetLocation({5, 5}, 0); // on no map: nothing
    EXPECT_EQ(item.so_GetLocationX(), 0);
    MapZone::Place(&item, zone.First(), 100, 100);
    item.so_SetLocation({2000, 50}, 0); // x = width is outside
    EXPECT_EQ(item.so_GetLocationX(), 100);
    // The last x inside a map 2000 wide; together with the refusal of 2000 it pins the limit down.
    item.so_SetLocation({1999, 50}, 0);
    EXPECT_EQ(item.so_GetLocationX(), 1999);
    item.so_Unmark(0, false, 0);
}

TEST_F(MapMarking, TheDropRingsAndTheirEnd) {
    DropLocationManager m;
    // Ring 0 is the point itself, an odd ring has 6 points and an even ring r has 3 * r, for
    // example 12 in ring 4 and 90 in ring 30.
    const uint32_t sizes[] = {1, 6, 6, 6, 12, 6, 18, 6, 24};
    for (uint32_t r = 0; r < 9; ++r)
        EXPECT_EQ(m.dlm_GetRing(r).sdc_Used(), sizes[r]) << r;
    EXPECT_EQ(m.dlm_GetRing(30).sdc_Used(), 90u);
    EXPECT_EQ(m.dlm_GetRing(31).sdc_Used(), 6u);
    m.dlm_home(0);
    LocationRecord p{300, 400};
    ASSERT_TRUE(m.dlm_Getloc(&p, 25));
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 400);
    // A coordinate that would become 0 keeps the point's value.
    m.dlm_home(1);
    // Around (25, 25) with a step of 25, a neighbour on the left would get x = 25 - 25 = 0; it
    // keeps 25 instead.
    for (int i = 0; i < 6; ++i) {
        LocationRecord q{25, 25};
        ASSERT_TRUE(m.dlm_Getloc(&q, 25));
        EXPECT_NE(q.x, 0);
        m.dlm_next();
    }
    m.dlm_home(0);
    int steps = 0;
    while (m.dlm_next())
        ++steps;
    // The point of ring 0, 16 odd rings of 6 and 15 even rings that add up to 6 * 120 = 720 make
    // 817 points. Stepping from the first to the last takes one move fewer, 816.
    EXPECT_EQ(steps, 1 + 16 * 6 + 6 * (15 * 16 / 2) - 1);
    // The walk has run past ring 31, so there is no point to give and the ring number 32 is
    // logged.
    EXPECT_FALSE(m.dlm_Getloc(&p, 25));
    EXPECT_EQ(Count(ReadLogs("Assert"), "DropLocationManager::dlm_Getloc[32]"), 1u);
}

TEST_F(MapMarking, RetreatsByKindAndClearingAMap) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    FieldMap* map = zone.First();
    OrvelDropItem item;
    OrvelEffectObject effect;
    OrvelMob mob;
    OrvelDoor door;
    OrvelMagicField field;
    // Values that differ from the cleared state, so the resets checked below are visible.
    item.sdi_SetOwner(5, 6);
    item.sdi_Record().item[0] = 9;
    effect.seo_SetRemainTime(50);
    MapZone::Place(&item, map, 100, 100);
    MapZone::Place(&mob, map, 110, 100);
    // The mask has one bit per object kind. The monster stands 10 units from the item and must not
    // be touched by a mask for drop items.
    map->fm_ClearObject(1u << ObjectKind::DropItem);
    EXPECT_EQ(item.sdi_GetOwner(), -1);
    EXPECT_EQ(item.sdi_Record().item[0], 0xFF);
    EXPECT_EQ(mob.smo_GetStateByte() & OrvelMobileObject::kOutOfMap, 0);
    map->fm_ClearObject(1u << ObjectKind::Mob);
    EXPECT_NE(mob.smo_GetStateByte() & OrvelMobileObject::kOutOfMap, 0);
    effect.so_RetrateFromMap();
    EXPECT_EQ(effect.seo_RemainTime(), 0u);
    door.so_RetrateFromMap();
    EXPECT_EQ(door.sd_GetRemovalFlag(), 1);
    // A magic field's retreat ends in the base class's routine, which just logs the call.
    field.so_RetrateFromMap();
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelObject::so_RetrateFromMap[0]"), 1u);
    item.so_Unmark(0, false, 0);
    mob.so_Unmark(0, false, 0);

    // An immediate retreat takes a pooled mob off its map and frees it.
    OrvelMob* pooled = zone.Take<OrvelMob>(ObjectKind::Mob);
    // Read before the retreat, since the handle is needed afterwards to show that the manager no
    // longer finds the monster.
    ObjectHandle h = pooled->so_OwnHandle();
    MapZone::Place(pooled, map, 300, 300);
    pooled->so_RetreatFromMapByImmeditely();
    EXPECT_FALSE(pooled->so_IsMarked());
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
}

// The sign is the reverse of strcmp: 1 when the first name is the smaller one, -1 when it is the
// greater.
TEST_F(MapMarking, MapNamesCompareAsThreeWords) {
    EXPECT_EQ(FieldMap_CompareName(Name3("Rou"), Name3("Rou")), 0);
    EXPECT_EQ(FieldMap_CompareName(Name3("Rou"), Name3("Rov")), 1);
    EXPECT_EQ(FieldMap_CompareName(Name3("Rov"), Name3("Rou")), -1);
    // The first differing word decides.
    EXPECT_EQ(FieldMap_CompareName(Name3("AAAAB"), Name3("AAABA")), 1);
}

} // namespace
