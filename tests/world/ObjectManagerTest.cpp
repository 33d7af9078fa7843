#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "WorldTestSupport.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "world/OrvelMob.h"
#include "world/OrvelMover.h"
#include "world/OrvelNPC.h"
#include "world/OrvelObjectFinders.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using namespace OrvelObjectClass;
using world_test::Count;
using world_test::ReadLogs;

namespace {

class ObjectManager : public ::testing::Test {
protected:
    void SetUp() override { m.som_Initialize(); }

    zone_test::ScopedTempDir dir;
    world_test::FixedTick tick;
    OrvelObjectManager m;
};

TEST_F(ObjectManager, PoolsCarryTheirHandlesFromStart) {
    for (uint8_t k = 0; k < ObjectKind::Count; ++k) {
        SCOPED_TRACE(int(k));
        uint16_t cap = ObjectPoolCapacity(k);
        EXPECT_EQ(m.som_GetKindList(k)->l_Capacity(), cap);
        ObjectHandle first = oh_Make(k, 0), last = oh_Make(k, cap - 1);
        ASSERT_NE(m.som_GetObjectAbsolute(first), nullptr);
        EXPECT_EQ(m.som_GetObjectAbsolute(first)->so_GetHandle(), first);
        EXPECT_EQ(m.som_GetObjectAbsolute(last)->so_GetHandle(), last);
        EXPECT_EQ(m.som_GetObjectAbsolute(last)->so_ObjectType(), k);
        EXPECT_EQ(m.som_GetObject(first), nullptr); // free until taken
    }
    EXPECT_EQ(m.som_GetObjectAbsolute(23138), nullptr);
    EXPECT_EQ(m.som_GetObjectAbsolute(0xFFFF), nullptr);
    EXPECT_EQ(m.som_GetKindList(13), m.som_GetKindList(0));
    m.som_CheckHandleTable();
    EXPECT_EQ(ReadLogs("OrvelObjectHandleLog"), "");
}

TEST_F(ObjectManager, AllocLookupAndFree) {
    ObjectHandle h = 1;
    OrvelObject* o = m.som_AllocObject(&h, ObjectKind::Player);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(h, 8000);
    EXPECT_EQ(o->so_GetHandle(), 8000);
    EXPECT_EQ(m.som_GetObject(8000), o);
    EXPECT_EQ(m.som_GetObject(8001), nullptr);

    // Forced speeds are cleared on allocation, nothing else.
    OrvelObject* next = m.som_GetObjectAbsolute(8001);
    next->so_SetForcedRunSpeed(1, 77);
    *next->so_GetLocation() = {9, 9};
    EXPECT_EQ(m.som_AllocObject(&h, ObjectKind::Player), next);
    EXPECT_EQ(next->so_GetForcedRunFlag(), 0);
    EXPECT_EQ(next->so_GetForcedRunSpeed(), 0);
    EXPECT_EQ(next->so_GetLocationX(), 9);

    EXPECT_TRUE(m.som_FreeObject(8000, 0, 1));
    EXPECT_EQ(m.som_GetObject(8000), nullptr);
    EXPECT_EQ(m.som_GetObjectAbsolute(8000), o);

    // keep = 1 answers true and keeps the object.
    EXPECT_TRUE(m.som_FreeObject(8001, 1, 2));
    EXPECT_EQ(m.som_GetObject(8001), next);

    // An unknown kind logs and leaves the handle alone.
    h = 123;
    EXPECT_EQ(m.som_AllocObject(&h, 13), nullptr);
    EXPECT_EQ(h, 123);
    EXPECT_NE(ReadLogs("Assert").find("OrvelObjectList::pl_allocobject[13]"), std::string::npos);
}

TEST_F(ObjectManager, FullPoolAnswersNullAndFreedSlotsComeBackInOrder) {
    ObjectHandle h = 0;
    for (int i = 0; i < 3000; ++i)
        ASSERT_NE(m.som_AllocObject(&h, ObjectKind::DropItem), nullptr);
    EXPECT_EQ(h, 13499);
    h = 1;
    EXPECT_EQ(m.som_AllocObject(&h, ObjectKind::DropItem), nullptr); // the 3001st
    EXPECT_EQ(h, kNoObject);

    // With the pool full, a freed slot is the next one taken.
    ASSERT_TRUE(m.som_FreeObject(10600, 0, 1));
    m.som_AllocObject(&h, ObjectKind::DropItem);
    EXPECT_EQ(h, 10600);

    // Freed slots come back first in, first out.
    for (ObjectHandle f : {10700, 10500, 13499, 11000})
        ASSERT_TRUE(m.som_FreeObject(f, 0, 1));
    for (ObjectHandle want : {10700, 10500, 13499, 11000}) {
        m.som_AllocObject(&h, ObjectKind::DropItem);
        EXPECT_EQ(h, want);
    }
}

TEST_F(ObjectManager, FreedSlotIsTakenLastWhileOthersAreFree) {
    ObjectHandle a, b;
    m.som_AllocObject(&a, ObjectKind::Mob);
    ASSERT_TRUE(m.som_FreeObject(a, 0, 1));
    m.som_AllocObject(&b, ObjectKind::Mob);
    EXPECT_EQ(b, 1);
    for (int i = 2; i < 8000; ++i)
        m.som_AllocObject(&b, ObjectKind::Mob);
    EXPECT_EQ(b, 7999);
    m.som_AllocObject(&b, ObjectKind::Mob);
    EXPECT_EQ(b, 0);
}

TEST_F(ObjectManager, RefusedReleasesAreLoggedOncePerHandleAndCodePerMinute) {
    ObjectHandle h;
    m.som_AllocObject(&h, ObjectKind::Mob);
    EXPECT_TRUE(m.som_FreeObject(h, 0, 5));
    EXPECT_FALSE(m.som_FreeObject(h, 0, 5)); // second release: refused, logged
    EXPECT_FALSE(m.som_FreeObject(h, 0, 5)); // same code again: not logged
    EXPECT_FALSE(m.som_FreeObject(h, 0, 6)); // another code: logged
    EXPECT_FALSE(m.som_FreeObject(0xFFFF, 0, 5));
    EXPECT_FALSE(m.som_FreeObject(23200, 0, 5)); // the gap
    std::string log = ReadLogs("Assert");
    EXPECT_EQ(Count(log, "OrvelObjectList::som_FreeObject : Try to free unalloced object[0/5]"), 1u);
    EXPECT_EQ(Count(log, "OrvelObjectList::som_FreeObject : Try to free unalloced object[0/6]"), 1u);
    EXPECT_EQ(Count(log, "[65535/5]"), 1u);
    m.som_ClearFailedReleases(); // the minute changed
    EXPECT_FALSE(m.som_FreeObject(h, 0, 5));
    EXPECT_EQ(Count(ReadLogs("Assert"), "object[0/5]"), 2u);
    // No other kind's slot was touched by any of it.
    EXPECT_EQ(m.som_GetKindList(ObjectKind::Mob)->l_Count(), 0);
}

// The player subsystem's behaviour, as it would install it.
struct ObjectManagerPlayerOps : player::ObjectOps {
    std::vector<std::pair<uint32_t, Name5>> ids; // by pool index

    uint32_t sp_GetCharNo(const OrvelObject& self) override { return ids[self.so_GetHandle() - 8000].first; }
    const Name5& sp_GetCharName(const OrvelObject& self) override { return ids[self.so_GetHandle() - 8000].second; }
};

// The party subsystem's logout step, as it would install it.
struct ObjectManagerPartyOps : social::ObjectOps {
    OrvelObjectManager* manager = nullptr;
    ObjectHandle freeDuringLogout = kNoObject;
    int logouts = 0;

    void sp_LogoutDuringParty(OrvelObject& self) override {
        ++logouts;
        if (freeDuringLogout != kNoObject)
            manager->som_FreeObject(freeDuringLogout, 0, 77);
        (void)self;
    }
};

class ObjectManagerWithPlayers : public ObjectManager {
protected:
    void SetUp() override {
        ObjectManager::SetUp();
        ops.ids.resize(1500);
        party.manager = &m;
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        ObjectOpsTable<social::ObjectOps>::Install(ObjectKind::Player, &party);
    }
    void TearDown() override {
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<social::ObjectOps>::Install(ObjectKind::Player, nullptr);
    }
    ObjectManagerPlayerOps ops;
    ObjectManagerPartyOps party;
};

TEST_F(ObjectManagerWithPlayers, FindPlayerByNumberAndExactName) {
    ObjectHandle h;
    for (int i = 0; i < 3; ++i)
        m.som_AllocObject(&h, ObjectKind::Player);
    ops.ids[0] = {100, Name5("Alpha")};
    ops.ids[1] = {200, Name5("Beta")};
    ops.ids[2] = {300, Name5("Alpha")};
    EXPECT_EQ(m.som_FindPlayer(200u), m.som_GetObject(8001));
    EXPECT_EQ(m.som_FindPlayer(999u), nullptr);
    EXPECT_EQ(m.som_FindPlayer(Name5("Alpha")), m.som_GetObject(8000)); // first in allocation order
    EXPECT_EQ(m.som_FindPlayer(Name5("alpha")), nullptr);
    // Bytes after the terminator count too.
    Name5 padded("Beta");
    padded.fn_Bytes[10] = 'x';
    EXPECT_EQ(m.som_FindPlayer(padded), nullptr);
    // A player whose slot is free is never found.
    ops.ids[5] = {500, Name5("Gone")};
    EXPECT_EQ(m.som_FindPlayer(500u), nullptr);
    ASSERT_TRUE(m.som_FreeObject(8001, 0, 1));
    EXPECT_EQ(m.som_FindPlayer(200u), nullptr);
}

TEST_F(ObjectManagerWithPlayers, ReleaseCleansUpOnceAndNeverFreesTwice) {
    ObjectHandle a, b;
    m.som_AllocObject(&a, ObjectKind::Player);
    m.som_AllocObject(&b, ObjectKind::Player);
    int sentinel = 0;
    OrvelPlayer::s_PlaceholderSession = reinterpret_cast<ClientSession*>(&sentinel);
    static_cast<OrvelPlayer*>(m.som_GetObject(a))->so_ply_SetClientSession(nullptr);

    // A clean-up that frees its own object again is refused: the slot is
    // freed once and nobody else can take it meanwhile.
    party.freeDuringLogout = a;
    EXPECT_TRUE(m.som_FreeObject(a, 0, 1));
    EXPECT_EQ(party.logouts, 1);
    EXPECT_EQ(m.som_GetObject(a), nullptr);
    EXPECT_EQ(m.som_GetObject(b), m.som_GetObjectAbsolute(b));
    EXPECT_EQ(m.som_GetKindList(ObjectKind::Player)->l_Count(), 1);
    EXPECT_EQ(Count(ReadLogs("Assert"), "Try to free unalloced object[8000/77]"), 1u);
    // The freed player holds the placeholder session.
    EXPECT_EQ(m.som_GetObjectAbsolute(a)->so_ply_GetClientSession(), OrvelPlayer::s_PlaceholderSession);
    OrvelPlayer::s_PlaceholderSession = nullptr;
}

TEST_F(ObjectManager, FindNPCByMobIdAndMoverByLink) {
    // NPCs without monster data carry no id.
    ObjectHandle h;
    m.som_AllocObject(&h, ObjectKind::NPC);
    EXPECT_EQ(m.som_FindNPC(uint16_t(0xFFFF)), m.som_GetObject(h));
    EXPECT_EQ(m.som_FindNPC(uint16_t(4242)), nullptr);
    // The id finder stops at the first object in use with the id.
    struct IdNPC : OrvelNPC {
        uint16_t id = 0;
        uint16_t so_GetMobID() const override { return id; }
    } npcs[3];
    OrvelObjectEachList list(3);
    for (uint16_t i = 0; i < 3; ++i) {
        list.soel_Bind(i, &npcs[i]);
        list.AllocNode(nullptr);
        npcs[i].id = uint16_t(4240 + i % 2 * 2);
    }
    OrvelMobIDFinder finder(4242);
    EXPECT_FALSE(list.l_Iterate(finder));
    EXPECT_EQ(finder.found, &npcs[1]);
    list.l_Free(1);
    OrvelMobIDFinder again(4242);
    EXPECT_TRUE(list.l_Iterate(again));
    EXPECT_EQ(again.found, nullptr);

    struct MoverOps : mob::ObjectOps {
        bool so_MoverSystem_GetLinkData(const OrvelObject& self, uint32_t* owner, uint32_t* first) override {
            *owner = self.so_GetHandle();
            *first = 7;
            return true;
        }
    } moverOps;
    m.som_AllocObject(&h, ObjectKind::Mover);
    m.som_AllocObject(&h, ObjectKind::Mover);
    EXPECT_EQ(m.som_FindMover(h, 7), nullptr); // neutral movers keep no link data
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, &moverOps);
    EXPECT_EQ(m.som_FindMover(h, 7), m.som_GetObject(h));
    EXPECT_EQ(m.som_FindMover(h, 8), nullptr);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
}

// Pool objects are constructed on first need. A manager whose every slot is
// made at once (as the pools once were) and one that makes them as they come
// must give the same handles, in the same order, from the same addresses'
// point of view: the free chain and the objects' own handles are the same.
TEST(ObjectManagerLazySlots, SlotsMadeOnFirstNeedActAsSlotsMadeAtStart) {
    zone_test::ScopedTempDir dir;
    world_test::FixedTick tick;
    struct Case {
        uint8_t kind;
        uint16_t lookAhead; // a slot looked up by handle before any is taken
    };
    const Case cases[] = {{ObjectKind::Player, 0}, {ObjectKind::Mob, 7}, {ObjectKind::AxialFlag, 0},
                          {ObjectKind::DropItem, 2999}, {ObjectKind::Pet, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        auto lazy = std::make_unique<OrvelObjectManager>();
        auto eager = std::make_unique<OrvelObjectManager>();
        lazy->som_Initialize();
        eager->som_Initialize();
        const uint16_t cap = ObjectPoolCapacity(c.kind);
        EXPECT_EQ(lazy->som_GetKindList(c.kind)->soel_MadeCount(), 0);
        ASSERT_NE(eager->som_GetObjectAbsolute(oh_Make(c.kind, cap - 1)), nullptr);
        EXPECT_EQ(eager->som_GetKindList(c.kind)->soel_MadeCount(), cap);

        OrvelObject* ahead = lazy->som_GetObjectAbsolute(oh_Make(c.kind, c.lookAhead));
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(ahead->so_GetHandle(), oh_Make(c.kind, c.lookAhead));
        EXPECT_EQ(lazy->som_GetKindList(c.kind)->soel_MadeCount(), c.lookAhead + 1);

        // Take five, give back the second and fourth, take three more: the
        // freed ones come back after the never-used ones.
        std::vector<ObjectHandle> got[2];
        OrvelObjectManager* managers[2] = {lazy.get(), eager.get()};
        for (int side = 0; side < 2; ++side) {
            OrvelObjectManager& m = *managers[side];
            ObjectHandle h = 0;
            for (int i = 0; i < 5; ++i) {
                OrvelObject* o = m.som_AllocObject(&h, c.kind);
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->so_GetHandle(), h);
                EXPECT_EQ(o->so_ObjectType(), c.kind);
                EXPECT_EQ(o, m.som_GetObjectAbsolute(h));
                got[side].push_back(h);
            }
            EXPECT_TRUE(m.som_FreeObject(got[side][1], 0, 1));
            EXPECT_TRUE(m.som_FreeObject(got[side][3], 0, 1));
            for (int i = 0; i < 3; ++i) {
                OrvelObject* o = m.som_AllocObject(&h, c.kind);
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->so_GetHandle(), h);
                got[side].push_back(h);
            }
            EXPECT_EQ(m.som_GetKindList(c.kind)->l_Count(), 6);
        }
        EXPECT_EQ(got[0], got[1]);
        // The slot looked up ahead is the object its handle gives, in use or not.
        EXPECT_EQ(lazy->som_GetObjectAbsolute(oh_Make(c.kind, c.lookAhead)), ahead);
        if (c.lookAhead == 0) {
            EXPECT_EQ(lazy->som_GetObject(oh_Make(c.kind, 0)), ahead);
        }
        // Only the slots used so far (0 .. 7) were made.
        EXPECT_EQ(lazy->som_GetKindList(c.kind)->soel_MadeCount(), std::max<uint16_t>(c.lookAhead + 1, 8));
        lazy->som_CheckHandleTable();
        eager->som_CheckHandleTable();
        EXPECT_EQ(ReadLogs("OrvelObjectHandleLog"), "");
    }
}

} // namespace
