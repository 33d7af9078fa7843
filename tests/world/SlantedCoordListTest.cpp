#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "WorldTestSupport.h"
#include "world/FieldMapBase.h"
#include "world/MapRearrangeObserver.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

using namespace OrvelObjectClass;
using SlantedCoordList::CoordedNode;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// A bare list for the link operations alone: two end sentinels.
struct BareList {
    OrvelAxialFlag low, high;
    BareList() {
        low.saf_Setup(0, 0, nullptr, 0);
        high.saf_Setup(16777215, 16777215, nullptr, 1);
        low.so_XLink().cn_MakeLink(&high.so_XLink());
    }
    std::vector<int32_t> Keys() {
        std::vector<int32_t> keys;
        for (CoordedNode* n = &low.so_XLink();; n = n->cn_Next) {
            keys.push_back(n->cn_Key());
            if (n->cn_Next == n)
                break;
        }
        return keys;
    }
};

struct Mob : OrvelMob {
    explicit Mob(int32_t x, int32_t y = 0) { sm_RegenRecord().brief.location = {x, y}; }
};

class CoordList : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
};

TEST_F(CoordList, NewListHoldsTheTwoEndSentinels) {
    BareList l;
    EXPECT_EQ(l.low.so_XLink().cn_Next, &l.high.so_XLink());
    EXPECT_EQ(l.high.so_XLink().cn_Prev, &l.low.so_XLink());
    EXPECT_EQ(l.low.so_XLink().cn_Prev, &l.low.so_XLink());
    EXPECT_EQ(l.high.so_XLink().cn_Next, &l.high.so_XLink());
    EXPECT_TRUE(l.low.so_XLink().cn_IsValid());
    EXPECT_TRUE(l.high.so_XLink().cn_IsValid());
}

TEST_F(CoordList, MakeLink2RefusesFaultsWithoutLinking) {
    OrvelAxialFlag a, b;
    a.saf_Setup(0, 0, nullptr, 0);
    b.saf_Setup(5, 5, nullptr, 1);
    EXPECT_FALSE(a.so_XLink().cn_MakeLink2(&a.so_XLink()));
    EXPECT_FALSE(a.so_XLink().cn_MakeLink2(&b.so_YLink()));
    EXPECT_FALSE(a.so_XLink().cn_MakeLink2(&b.so_XLink())); // 5 is no end key
    EXPECT_TRUE(a.so_XLink().cn_IsSelfLinked());
    std::string log = ReadLogs("Assert");
    EXPECT_EQ(Count(log, "SlantedCoordList::CoordedNode::cn_MakeLink2 : List between same object[0]"), 1u);
    EXPECT_EQ(Count(log, "SlantedCoordList::CoordedNode::cn_MakeLink2 : List between wrong type[0]"), 1u);
    EXPECT_EQ(Count(log, "SlantedCoordList::CoordedNode::cn_MakeLink2 : invalid location[0]"), 1u);
}

TEST_F(CoordList, AppendWalksUpOrDownFromTheAnchor) {
    BareList l;
    Mob a(300), b(700), c(500), d(700), e(100);
    ASSERT_TRUE(a.so_XLink().cn_AppendList(&l.low.so_XLink()));
    ASSERT_TRUE(b.so_XLink().cn_AppendList(&l.low.so_XLink()));
    // 500 from the low sentinel: up steps only, between 300 and 700.
    ASSERT_TRUE(c.so_XLink().cn_AppendList(&l.low.so_XLink()));
    EXPECT_EQ(c.so_XLink().cn_Prev, &a.so_XLink());
    EXPECT_EQ(c.so_XLink().cn_Next, &b.so_XLink());
    // An anchor with the same key: right after it, no step.
    ASSERT_TRUE(d.so_XLink().cn_AppendList(&b.so_XLink()));
    EXPECT_EQ(d.so_XLink().cn_Prev, &b.so_XLink());
    // An anchor above: walks down only.
    ASSERT_TRUE(e.so_XLink().cn_AppendList(&l.high.so_XLink()));
    EXPECT_EQ(l.Keys(), (std::vector<int32_t>{0, 100, 300, 500, 700, 700, 16777215}));
}

TEST_F(CoordList, AppendRefusesALinkInAListOrAnAnchorInNone) {
    BareList l;
    Mob a(10), b(20), loose(30);
    ASSERT_TRUE(a.so_XLink().cn_AppendList(&l.low.so_XLink()));
    EXPECT_FALSE(a.so_XLink().cn_AppendList(&l.low.so_XLink()));
    EXPECT_FALSE(b.so_XLink().cn_AppendList(&loose.so_XLink()));
    EXPECT_FALSE(b.so_XLink().cn_AppendList(&l.low.so_YLink()));
    EXPECT_TRUE(b.so_XLink().cn_IsSelfLinked());
    EXPECT_EQ(l.Keys(), (std::vector<int32_t>{0, 10, 16777215}));
    std::string log = ReadLogs("Assert");
    EXPECT_EQ(Count(log, "CoordedNode::cn_AppendList : appendlink on object in list[0]"), 1u);
    EXPECT_EQ(Count(log, "CoordedNode::cn_AppendList : appendlink to not in list[0]"), 1u);
    EXPECT_EQ(Count(log, "SlantedCoordList::CoordedNode::cn_AppendList : List between wrong type[0]"), 1u);
}

TEST_F(CoordList, KeysBeyondTheEndsAreRefusedNotLinkedOutside) {
    BareList l;
    Mob negative(-5), past(16777216), onHigh(16777215);
    EXPECT_FALSE(negative.so_XLink().cn_AppendList(&l.high.so_XLink()));
    EXPECT_FALSE(past.so_XLink().cn_AppendList(&l.low.so_XLink()));
    EXPECT_FALSE(onHigh.so_XLink().cn_AppendList(&l.high.so_XLink()));
    EXPECT_EQ(l.Keys(), (std::vector<int32_t>{0, 16777215}));
    EXPECT_EQ(Count(ReadLogs("Assert"), "CoordedNode::cn_AppendList : Infinite Loop!!![0]"), 2u);
}

TEST_F(CoordList, RemoveAndValidity) {
    BareList l;
    Mob a(10);
    EXPECT_FALSE(a.so_XLink().cn_RemoveList()); // self-linked
    ASSERT_TRUE(a.so_XLink().cn_AppendList(&l.low.so_XLink()));
    EXPECT_TRUE(a.so_XLink().cn_RemoveList());
    EXPECT_EQ(l.low.so_XLink().cn_Next, &l.high.so_XLink());
    EXPECT_TRUE(a.so_XLink().cn_IsSelfLinked());

    // The low sentinel pointing at itself is not in a list.
    OrvelAxialFlag lone;
    lone.saf_Setup(0, 0, nullptr, 0);
    EXPECT_FALSE(lone.so_XLink().cn_IsValid());
    // An object whose previous key is larger than its own.
    ASSERT_TRUE(a.so_XLink().cn_AppendList(&l.low.so_XLink()));
    a.sm_RegenRecord().brief.location.x = -1;
    EXPECT_FALSE(a.so_XLink().cn_IsValid());
    std::string log = ReadLogs("Assert");
    EXPECT_EQ(Count(log, "SlantedCoordList::CoordedNode::cn_IsValid : Not inlist[0]"), 1u);
    EXPECT_EQ(Count(log, "SlantedCoordList::CoordedNode::cn_IsValid : Order error[0]"), 1u);
}

// A map on a manager of its own.
class MapLists : public ::testing::Test {
protected:
    void SetUp() override {
        manager.som_Initialize();
        field.fmb_InitLists("TestMap", 1000, 500);
    }
    OrvelObject* Place(uint8_t kind, int32_t x, int32_t y) {
        ObjectHandle h;
        OrvelObject* o = manager.som_AllocObject(&h, kind);
        *o->so_GetLocation() = {x, y};
        EXPECT_TRUE(field.fmb_LinkObject(o));
        o->so_SetMarked(true);
        return o;
    }
    OrvelObject* Alloc(uint8_t kind, int32_t x, int32_t y) {
        ObjectHandle h;
        OrvelObject* o = manager.som_AllocObject(&h, kind);
        *o->so_GetLocation() = {x, y};
        return o;
    }
    // Walks a whole list checking every link; answers the objects met.
    static CoordedNode& LinkOf(OrvelObject* o, bool x) { return x ? o->so_XLink() : o->so_YLink(); }
    std::vector<OrvelObject*> Walk(bool x) {
        std::vector<OrvelObject*> met;
        CoordedNode* n = &LinkOf(field.fm_Low, x);
        int32_t last = -1;
        for (;;) {
            EXPECT_TRUE(n->cn_IsValid());
            EXPECT_GE(n->cn_Key(), last);
            last = n->cn_Key();
            if (n->cn_Owner()->so_ObjectType() != ObjectKind::AxialFlag)
                met.push_back(n->cn_Owner());
            if (n->cn_Next == n)
                break;
            n = n->cn_Next;
        }
        EXPECT_EQ(n, &LinkOf(field.fm_High, x));
        return met;
    }
    size_t CountBoth() {
        size_t x = Walk(true).size();
        EXPECT_EQ(Walk(false).size(), x);
        return x;
    }

    zone_test::ScopedTempDir dir;
    OrvelObjectManager manager;
    FieldMapBase field{&manager};
};

TEST_F(MapLists, SentinelsStandWhereTheMapPutsThem) {
    const LocationRecord want[5] = {{100, 50}, {300, 250}, {500, 450}, {700, 650}, {900, 850}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(field.fm_Middle[k]->so_GetLocationX(), want[k].x);
        EXPECT_EQ(field.fm_Middle[k]->so_GetLocationY(), want[k].y);
        EXPECT_EQ(field.fm_Middle[k]->so_ListedObject(), field.fm_Middle[k]);
    }
    EXPECT_EQ(field.fm_GetCenterObject()->so_GetLocationX(), 500);
    EXPECT_EQ(field.fm_Low->so_ListedObject(), nullptr);
    EXPECT_EQ(field.fm_High->so_ListedObject(), nullptr);
    EXPECT_EQ(CountBoth(), 0u);
    EXPECT_EQ(manager.som_GetKindList(ObjectKind::AxialFlag)->l_Count(), 7);
}

TEST_F(MapLists, MovesAtTheMapsEdgesStaySorted) {
    OrvelObject* a = Place(ObjectKind::Mob, 0, 0);
    OrvelObject* b = Place(ObjectKind::Mob, 1000, 500); // x = width: the last fifth
    OrvelObject* c = Place(ObjectKind::Mob, 500, 250);
    for (int i = 0; i < 3; ++i) { // an object at 0 re-inserts at every move
        a->so_SetLocation({0, 0}, 0);
        b->so_SetLocation({1000, 500}, 0);
    }
    c->so_SetLocation({0, 0}, 0);       // past every neighbour
    a->so_SetLocation({999, 499}, 0);
    c->so_SetLocation({1000, 500}, 0);
    EXPECT_EQ(CountBoth(), 3u);
    EXPECT_EQ(field.fmb_RelinkCount(), 0u);
    EXPECT_EQ(ReadLogs("Assert"), "");

    // A move between the neighbours' keys changes no link.
    OrvelObject* d = Place(ObjectKind::Mob, 200, 200);
    CoordedNode* before = d->so_XLink().cn_Prev;
    d->so_SetLocation({201, 201}, 0);
    EXPECT_EQ(d->so_XLink().cn_Prev, before);
}

// Moves re-sort both lists exactly as taking the link out and appending it
// again from its old next does, equal keys included: twin crowds on two maps,
// one moved through so_SetLocation, the other by hand the long way.
// The lists read the key the link keeps: it is taken on entering a list,
// on every re-sort and in a rebuild, and a point written without its re-sort
// is what checked builds count.
TEST_F(MapLists, ALinkTakesItsKeyOnEveryReSortAndRebuild) {
    OrvelObject* a = Place(ObjectKind::Mob, 100, 100);
    OrvelObject* b = Place(ObjectKind::Mob, 300, 100);
    auto xFirst = [](OrvelObject* first, OrvelObject* then) {
        for (CoordedNode* n = &first->so_XLink(); n->cn_Next != n; n = n->cn_Next)
            if (n == &then->so_XLink())
                return true;
        return false;
    };
    EXPECT_EQ(a->so_XLink().cn_KeyCopy, 100);
    a->so_SetLocation({400, 120}, 0);
    EXPECT_EQ(a->so_XLink().cn_KeyCopy, 400);
    EXPECT_EQ(a->so_YLink().cn_KeyCopy, 120);
    EXPECT_TRUE(xFirst(b, a));

    const uint64_t stale = SlantedCoordList::g_StaleKeyReads;
    a->so_GetLocation()->x = 50;
    EXPECT_EQ(a->so_XLink().cn_KeyCopy, 400);
#if ZONE_CHECKED
    EXPECT_EQ(a->so_XLink().cn_Key(), 50);
    EXPECT_EQ(SlantedCoordList::g_StaleKeyReads, stale + 1);
#else
    (void)stale;
#endif
    field.fm_Relink("test");
    EXPECT_EQ(a->so_XLink().cn_KeyCopy, 50);
    EXPECT_TRUE(xFirst(a, b));
    EXPECT_EQ(CountBoth(), 2u);
}

TEST_F(MapLists, ResortingInPlaceKeepsTheOrderTheRemoveAndAppendGive) {
    FieldMapBase other{&manager};
    other.fmb_InitLists("TwinMap", 1000, 500);
    std::vector<OrvelObject*> moved, twin;
    uint32_t seed = 99;
    auto next = [&](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int i = 0; i < 120; ++i) {
        // A coarse lattice: many objects share a key on either axis.
        const int32_t x = int32_t(next(50)) * 20, y = int32_t(next(25)) * 20;
        moved.push_back(Place(ObjectKind::Mob, x, y));
        OrvelObject* t = Alloc(ObjectKind::Mob, x, y);
        ASSERT_TRUE(other.fmb_LinkObject(t));
        t->so_SetMarked(true);
        twin.push_back(t);
    }
    // Each list as indices into its crowd.
    auto order = [](FieldMapBase& map, const std::vector<OrvelObject*>& set, bool x) {
        std::vector<size_t> at;
        for (CoordedNode* n = &LinkOf(map.fm_Low, x); n->cn_Next != n; n = n->cn_Next)
            for (size_t i = 0; i < set.size(); ++i)
                if (set[i] == n->cn_Owner())
                    at.push_back(i);
        return at;
    };
    // Sets the point in both crowds: the re-sort, and the plain remove and
    // append wherever the link does not sit strictly between its neighbours.
    auto set = [&](size_t i, const LocationRecord& point) {
        moved[i]->so_SetLocation(point, 0);
        *twin[i]->so_GetLocation() = point;
        for (CoordedNode* link : {&twin[i]->so_XLink(), &twin[i]->so_YLink()}) {
            link->cn_TakeKey();
            const int32_t key = link->cn_Key();
            if (link->cn_Prev->cn_Key() < key && key < link->cn_Next->cn_Key())
                continue;
            CoordedNode* anchor = link->cn_Next;
            ASSERT_TRUE(link->cn_RemoveList());
            ASSERT_TRUE(link->cn_AppendList(anchor));
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const size_t i = next(uint32_t(moved.size()));
        const LocationRecord p = *moved[i]->so_GetLocation();
        const int32_t reach = step % 10 == 0 ? 400 : 45;
        const int32_t x = std::clamp<int32_t>(p.x + int32_t(next(2 * reach + 1)) - reach, 0, 999);
        const int32_t y = std::clamp<int32_t>(p.y + int32_t(next(2 * reach + 1)) - reach, 0, 499);
        set(i, {x / 20 * 20, y / 20 * 20});
        // A walk's sub-step that stays on its point: beside a neighbour of
        // equal key the re-sort still moves the link on.
        for (int again = 0; again < 3; ++again) {
            const size_t j = next(uint32_t(moved.size()));
            set(j, *moved[j]->so_GetLocation());
        }
        if (step % 100 == 99) {
            ASSERT_EQ(order(field, moved, true), order(other, twin, true)) << step;
            ASSERT_EQ(order(field, moved, false), order(other, twin, false)) << step;
        }
    }
    EXPECT_EQ(Walk(true).size(), moved.size());
    EXPECT_EQ(field.fmb_RelinkCount(), 0u);
    EXPECT_EQ(ReadLogs("Assert"), "");
    for (OrvelObject* t : twin)
        t->so_Unmark(0, false, 0);
}

TEST_F(MapLists, UnmarkTakesTheObjectOffBothListsAndUnlinkedObjectsAreLeftAlone) {
    OrvelObject* a = Place(ObjectKind::Mob, 10, 10);
    a->so_Unmark(0, false, 0);
    EXPECT_FALSE(a->so_IsMarked());
    EXPECT_EQ(CountBoth(), 0u);
    a->so_Unmark(0, false, 0); // on no list: nothing changes
    EXPECT_TRUE(a->so_XLink().cn_IsSelfLinked());
    // Moving an object that left the map neither relinks nor re-enters it.
    a->so_SetLocation({20, 20}, 0);
    EXPECT_EQ(CountBoth(), 0u);
    EXPECT_EQ(field.fmb_RelinkCount(), 0u);
}

TEST_F(MapLists, UnlinkFromListsLogsWhenOnlyOneLinkWasInAList) {
    OrvelObject* a = Place(ObjectKind::Mob, 10, 10);
    a->so_YLink().cn_RemoveList();
    a->so_UnlinkFromLists();
    EXPECT_TRUE(a->so_XLink().cn_IsSelfLinked());
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectList::som_FreeObject : one of SlantedList is removed[1/0]"), 1u);
    // Release through the manager takes the object off the lists.
    OrvelObject* b = Place(ObjectKind::Mob, 30, 30);
    EXPECT_TRUE(manager.som_FreeObject(b->so_GetHandle(), 0, 3));
    EXPECT_EQ(CountBoth(), 0u);
}

TEST_F(MapLists, ABrokenListIsRebuiltWithoutLosingAnObject) {
    std::vector<OrvelObject*> placed;
    for (int i = 0; i < 50; ++i)
        placed.push_back(Place(i % 2 ? ObjectKind::Mob : ObjectKind::DropItem, i * 19 % 1000, i * 7 % 500));
    // An effect object (which has no centre reset) left outside the lists'
    // range, and a break in the x list.
    OrvelObject* effect = Place(ObjectKind::Effect, 50, 50);
    effect->so_GetLocation()->x = -40;
    placed[10]->so_XLink().cn_Reset(); // its neighbours still point at it
    placed[10]->so_SetLocation({999, 10}, 0); // the re-sort cannot remove it
    EXPECT_GE(field.fmb_RelinkCount(), 1u);
    EXPECT_EQ(CountBoth(), 51u);
    EXPECT_EQ(effect->so_GetLocationX(), 500); // brought inside
    EXPECT_NE(ReadLogs("Assert").find("FieldMap::fm_Relink : Relink["), std::string::npos);
    EXPECT_STRNE(MapRearrangeObserver::mro_Last(), "");
}

TEST_F(MapLists, RelinkPutsBackOnlyObjectsStandingOnTheMap) {
    OrvelObject* on = Place(ObjectKind::Mob, 100, 100);
    OrvelObject* left = Place(ObjectKind::Mob, 200, 200);
    left->so_Unmark(0, false, 0); // still names the map
    field.fm_Relink("test");
    std::vector<OrvelObject*> met = Walk(true);
    ASSERT_EQ(met.size(), 1u);
    EXPECT_EQ(met[0], on);
}

TEST_F(MapLists, ACrowdedInsertionGivesUpAndTheRebuildKeepsEveryone) {
    // 10,001 objects between the anchor and the new point: the walk stops
    // after 10,000 steps and the map rebuilds.
    for (int i = 0; i < 8000; ++i)
        Place(ObjectKind::Mob, 480, 100);
    for (int i = 0; i < 2001; ++i)
        Place(ObjectKind::DropItem, 480, 100);
    OrvelObject* late = Alloc(ObjectKind::DropItem, 470, 100);
    EXPECT_FALSE(field.fmb_LinkObject(late));
    EXPECT_EQ(field.fmb_RelinkCount(), 1u);
    EXPECT_EQ(Count(ReadLogs("Assert"), "FieldMap::fm_Relink : Relink[FieldMap::fm_Marking]"), 1u);
    EXPECT_EQ(CountBoth(), 10002u);
    EXPECT_EQ(late->so_GetLocationX(), 500); // reset to the centre first
}

TEST_F(MapLists, AMapWithoutSizeNeverDividesByZero) {
    FieldMapBase empty{&manager};
    empty.fmb_InitLists("Empty", 0, 0);
    OrvelObject* o = Alloc(ObjectKind::Mob, 0, 0);
    EXPECT_TRUE(empty.fmb_LinkObject(o));
}

} // namespace
