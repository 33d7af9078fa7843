/*
 * Checks how objects of the game world answer the calls declared on their common root. Kinds holds
 * one object per kind together with a table of the expected answers, which the first test walks;
 * later tests build a fresh Kinds and compare what the root's accessors report with the bytes in
 * each kind's own record. The last two tests leave Kinds aside and look at meeting stamps and the
 * ring that ties monsters into a group. No state passes between tests, since each one builds its
 * objects on its own stack.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "WorldTestSupport.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelBandit.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMagicField.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelMover.h"
#include "world/OrvelPet.h"

using namespace OrvelObjectClass;

namespace {

// One object of every kind, and which kind tests hold for it.
struct Kinds {
    OrvelAxialFlag sentinel;
    OrvelDropItem item;
    OrvelPlayer player;
    OrvelMiniHouse house;
    OrvelNPC npc;
    OrvelMob mob;
    OrvelMagicField field;
    OrvelDoor door;
    OrvelBandit bandit;
    OrvelEffectObject effect;
    OrvelServant servant;
    OrvelMover mover;
    OrvelPet pet;

    // One line of expectations. The descriptor is kept as a pointer because the test compares
    // addresses, so a descriptor with equal contents at another address would fail.
    struct Row {
        OrvelObject* object;
        uint8_t kind;
        const ObjectClassInfo* info;
        uint8_t sight;
        bool mobile, isPlayer, isMob, isNPC, isServant;
    };
    // The rows point into this Kinds, so it has to outlive them. Kind numbers run from 0 to 12 in
    // table order. The sentinel, item and effect all answer the root's descriptor, so only the
    // kind number tells them apart. Being mobile does not make an object a mob: player, door and
    // mover are mobile only, while NPC, mob, bandit, servant and pet pass both tests.
    std::vector<Row> Rows() {
        namespace I = ObjectClassInfos;
        return {
            {&sentinel, 0, &I::OrvelObject, 0, false, false, false, false, false},
            {&item, 1, &I::OrvelObject, 2, false, false, false, false, false},
            {&player, 2, &I::OrvelPlayer, 3, true, true, false, false, false},
            {&house, 3, &I::OrvelMiniHouse, 2, false, false, false, false, false},
            {&npc, 4, &I::OrvelNPC, 1, true, false, true, true, false},
            {&mob, 5, &I::OrvelMob, 3, true, false, true, false, false},
            {&field, 6, &I::OrvelMagicField, 2, false, false, false, false, false},
            {&door, 7, &I::OrvelDoor, 1, true, false, false, false, false},
            {&bandit, 8, &I::OrvelBandit, 3, true, false, true, false, false},
            {&effect, 9, &I::OrvelObject, 2, false, false, false, false, false},
            {&servant, 10, &I::OrvelServant, 3, true, false, true, false, true},
            {&mover, 11, &I::OrvelMover, 3, true, false, false, false, false},
            {&pet, 12, &I::OrvelPet, 3, true, false, true, false, false},
        };
    }
};

TEST(ClassTree, KindsDescriptorsAndKindTests) {
    Kinds k;
    for (const Kinds::Row& r : k.Rows()) {
        // Adds the kind to the message of a failure inside the loop; the int cast prints it as a
        // number, not as a character.
        SCOPED_TRACE(int(r.kind));
        EXPECT_EQ(r.object->so_ObjectType(), r.kind);
        EXPECT_EQ(r.object->so_GetClassInfo(), r.info);
        EXPECT_EQ(r.object->so_BriefSightClass(), r.sight);
        EXPECT_EQ(CastToMobileObject(r.object) != nullptr, r.mobile);
        EXPECT_EQ(CastToPlayer(r.object) != nullptr, r.isPlayer);
        EXPECT_EQ(CastToOrvelMob(r.object) != nullptr, r.isMob);
        EXPECT_EQ(CastToNPC(r.object) != nullptr, r.isNPC);
        EXPECT_EQ(CastToServant(r.object) != nullptr, r.isServant);
        if (CastToOrvelMob(r.object)) {
            // Going down to the mob type and back up must land on the same address, which would
            // catch a cast that returns some other object.
            EXPECT_EQ(static_cast<OrvelObject*>(CastToOrvelMob(r.object)), r.object);
        }
    }
    // A cast accepts null and hands null back, so callers may pass on an empty result unchecked.
    EXPECT_EQ(CastToMobileObject(nullptr), nullptr);
    EXPECT_EQ(CastToPlayer(nullptr), nullptr);
    // The name strings are not uniform: the NPC's carries its namespace and the player's does not.
    // Code that looks a class up by name has to match them exactly.
    EXPECT_STREQ(ObjectClassInfos::OrvelPlayer.name, "OrvelPlayer");
    EXPECT_STREQ(ObjectClassInfos::OrvelNPC.name, "OrvelObjectClass::OrvelNPC");
    EXPECT_EQ(ObjectClassInfos::OrvelObject.parent, nullptr);
}

TEST(ClassTree, AbstractBasesAnswerKind255) {
    // Overriding so_BriefSightClass is enough to make either base constructible, so the kind and
    // descriptor checked below come from the bases themselves. Their kind, 255, lies outside the 0
    // to 12 of the concrete kinds.
    struct Mobile : OrvelMobileObject {
        uint8_t so_BriefSightClass() const override { return 3; }
    } mobile;
    struct Root : OrvelObject {
        uint8_t so_BriefSightClass() const override { return 0; }
    } root;
    EXPECT_EQ(mobile.so_ObjectType(), 255);
    EXPECT_EQ(root.so_ObjectType(), 255);
    EXPECT_EQ(mobile.so_GetClassInfo(), &ObjectClassInfos::OrvelMobileObject);
    // Both objects answer kind 255, yet only one passes the cast. The cast therefore cannot rest
    // on the kind number alone.
    EXPECT_NE(CastToMobileObject(&mobile), nullptr);
    EXPECT_EQ(CastToMobileObject(&root), nullptr);
}

TEST(ClassTree, PositionIsStoredOnceInTheKindsRecord) {
    Kinds k;
    // Written straight into the record and read back through the root's accessors: a second copy
    // of the position elsewhere in the object would still hold old values here.
    k.mob.sm_RegenRecord().brief.location = {11, 12};
    k.mob.sm_RegenRecord().brief.facing = 7;
    k.mob.sm_RegenRecord().brief.mode = 2;
    EXPECT_EQ(k.mob.so_GetLocationX(), 11);
    EXPECT_EQ(k.mob.so_GetLocationY(), 12);
    EXPECT_EQ(k.mob.so_GetFacing(), 7);
    EXPECT_EQ(k.mob.so_GetMode(), 2);

    *k.player.so_GetLocation() = {5, 6};
    k.player.so_SetMode(4);
    EXPECT_EQ(k.player.so_GetLocationY(), 6);
    EXPECT_EQ(k.player.sp_BriefRecord()[31], 4); // the mode byte of its record

    // The bandit is moved through its own brief record, and the common accessor must follow.
    k.bandit.sb_BriefRecord().location = {21, 22};
    EXPECT_EQ(k.bandit.so_GetLocationX(), 21);

    // The mover's position lives 10 bytes into the record of its kept brief
    // packet, the facing 18 bytes in.
    LocationRecord* p = k.mover.so_GetLocation();
    const uint8_t* record = k.mover.smv_BriefPacket() + OrvelMover::kRecordOffset;
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(p), record + 10);
    // The record pointer was taken before this call, so the new facing shows up only if the setter
    // writes into the kept packet in place.
    k.mover.so_SetFacing(33);
    EXPECT_EQ(record[18], 33);
    EXPECT_EQ(k.mover.smv_BriefPacketLength(), 141);

    // Kinds without a place of their own share the defaults.
    EXPECT_EQ(k.item.so_GetFacing(), OrvelObject::s_DefaultFacing);
    // The item shares the default facing but has a location of its own, so moving it through this
    // pointer leaves the shared default untouched.
    EXPECT_NE(k.item.so_GetLocation(), &OrvelObject::s_DefaultLocation);
}

TEST(ClassTree, ConstructionDefaults) {
    Kinds k;
    // Links point to themselves; the AI binding is clear.
    EXPECT_TRUE(k.mob.so_XLink().cn_IsSelfLinked());
    EXPECT_TRUE(k.mob.so_YLink().cn_IsSelfLinked());
    EXPECT_EQ(k.mob.so_XLink().cn_Owner(), &k.mob);
    EXPECT_EQ(k.mob.so_XLink().cn_Axis(), 'X');
    EXPECT_EQ(k.mob.so_YLink().cn_Axis(), 'Y');
    EXPECT_EQ(k.mob.so_GetAIBinding().instance, nullptr);
    EXPECT_EQ(k.mob.so_GetFieldMap(), nullptr);
    EXPECT_FALSE(k.mob.so_IsMarked());
    // Layer 0 for a new object matters to so_DistanceSquare, which gives a real distance only
    // between equal layers.
    EXPECT_EQ(k.mob.so_GetFieldState()->layer, 0);
    // The recent-hit ring starts {1, none, -1, 1000} at index 0.
    for (int i = 0; i < 16; ++i) {
        const RecentHit& h = k.mob.smo_RecentHits()[i];
        EXPECT_EQ(h.kind, 1);
        EXPECT_EQ(h.source, nullptr);
        EXPECT_EQ(h.value1, -1);
        EXPECT_EQ(h.value2, 1000);
    }
    EXPECT_EQ(k.mob.smo_RecentHitIndex(), 0u);
    EXPECT_EQ(k.mob.smo_GetCombatValue(), -1);
    EXPECT_EQ(k.mob.smo_GetStateByte(), 0);
    // A monster starts alone in its regeneration group, without type or
    // speed overrides.
    EXPECT_EQ(k.mob.sm_GroupNext(), &k.mob);
    EXPECT_EQ(k.mob.sm_GroupPrev(), &k.mob);
    // Here -1 stands for "not set"; the collision test below uses 2 as a real type override.
    EXPECT_EQ(k.mob.sm_GetMobType(), -1);
    EXPECT_EQ(k.mob.sm_GetWalkSpeedOverride(), -1);
    EXPECT_EQ(k.mob.sm_GetSkillIndex(), -1);
    // The record points back at the object that holds it, for an NPC as well as for a plain
    // monster.
    EXPECT_EQ(k.npc.sm_RegenRecord().owner, &k.npc);
    EXPECT_EQ(k.item.sdi_GetOwner(), -1);
    // The player's own field-state record, not the root's.
    EXPECT_NE(k.player.so_GetFieldState(), nullptr);
}

TEST(ClassTree, CollisionClasses) {
    Kinds k;
    EXPECT_EQ(k.item.so_CollisionClass(), 2);
    EXPECT_EQ(k.effect.so_CollisionClass(), 0);
    EXPECT_EQ(k.player.so_CollisionClass(), 1);
    // The class follows the current state and is not fixed at construction: mode 3 takes the
    // player from 1 to 0, and a type override of 2 takes the mob from 1 to 3.
    k.player.so_SetMode(3);
    EXPECT_EQ(k.player.so_CollisionClass(), 0);
    EXPECT_EQ(k.mob.so_CollisionClass(), 1);
    k.mob.sm_SetTypeOverride(2);
    EXPECT_EQ(k.mob.so_CollisionClass(), 3);
    k.pet.sm_SetTypeOverride(2); // a pet collides like a player
    EXPECT_EQ(k.pet.so_CollisionClass(), 1);
}

// The points (0, 0) and (3, 4) give 9 + 16 = 25. Without a map, with differing map names or with
// differing layers the answer is 999999999 instead, a value that reads as very far away.
// so_DistanceSquareTo takes bare coordinates and ignores map and layer. For the far point each
// square is about 2.8e14, beyond 32 bits, so the result stops at 0xFFFFFFFF.
TEST(ClassTree, DistanceSquareNeedsOneMapAndOneLayer) {
    Kinds k;
    FieldMapBase a, b, alsoA;
    a.fm_Name.fn_Set("Rou");
    b.fm_Name.fn_Set("Eld");
    alsoA.fm_Name.fn_Set("Rou");
    k.mob.sm_RegenRecord().brief.location = {0, 0};
    k.door.sd_Record().location = {3, 4};
    EXPECT_EQ(k.mob.so_DistanceSquare(&k.door), 999999999u); // no map
    k.mob.so_SetFieldMap(&a);
    k.door.so_SetFieldMap(&b);
    EXPECT_EQ(k.mob.so_DistanceSquare(&k.door), 999999999u); // names differ
    k.door.so_SetFieldMap(&alsoA);                            // same name is the same map
    EXPECT_EQ(k.mob.so_DistanceSquare(&k.door), 25u);
    k.door.so_GetFieldState()->layer = 1;
    EXPECT_EQ(k.mob.so_DistanceSquare(&k.door), 999999999u);
    EXPECT_EQ(k.mob.so_DistanceSquareTo(3, 4), 25u);
    // Far points do not wrap around to near ones.
    EXPECT_EQ(k.mob.so_DistanceSquareTo(16777214, 16777214), 0xFFFFFFFFu);
}

TEST(ClassTree, NewlyPlacedObjectIsNotYetMet) {
    ListCheckStruct c;
    // Both ends of the range are included because no fixed stamp could differ from every serial.
    // Serial 0 gets 0xFFFFFFFF, which is what 0 - 1 wraps to in uint32_t.
    const uint32_t serials[4] = {0, 1, 77, 0xFFFFFFFF};
    c.lcs_Init(serials);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(c.stamps[i], serials[i]);
    EXPECT_EQ(c.stamps[0], 0xFFFFFFFFu);
}

TEST(ClassTree, RegenerationGroupRing) {
    OrvelMob a, b, c;
    // Joining after a and then after b builds the circle a, b, c and back to a, so the last
    // member's next is the first.
    b.sm_JoinGroupAfter(&a);
    c.sm_JoinGroupAfter(&b);
    EXPECT_EQ(a.sm_GroupNext(), &b);
    EXPECT_EQ(c.sm_GroupNext(), &a);
    EXPECT_EQ(a.sm_GroupPrev(), &c);
    // The neighbours a and c close up around the gap, and b ends up linked to itself, the same
    // state as a newly built monster.
    b.so_UnlinkFromLists(); // leaves the ring
    EXPECT_EQ(a.sm_GroupNext(), &c);
    EXPECT_EQ(c.sm_GroupPrev(), &a);
    EXPECT_EQ(b.sm_GroupNext(), &b);
}

} // namespace
