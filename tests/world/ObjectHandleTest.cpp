/*
 * Checks the mapping between 16-bit handles and pairs of kind and pool index, in both directions.
 * Each kind owns one unbroken range, so a handle is the first value of the range plus the index:
 * player 1499 is 8000 + 1499 = 9499. The range edges are decoded and made again, then the maker is
 * tried past a pool's end, and finally objects rebuild handles from an index through their own
 * kind.
 */
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "world/ObjectHandle.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMob.h"

namespace {

struct DecodeCase {
    uint16_t handle;
    uint8_t kind;
    uint16_t index;
};

TEST(ObjectHandle, DecodesEveryRangeEdge) {
    const DecodeCase cases[] = {
        {0, ObjectKind::Mob, 0},
        {7999, ObjectKind::Mob, 7999},
        {8000, ObjectKind::Player, 0},
        {9499, ObjectKind::Player, 1499},
        {9500, ObjectKind::MiniHouse, 0},
        {10499, ObjectKind::MiniHouse, 999},
        {10500, ObjectKind::DropItem, 0},
        {13499, ObjectKind::DropItem, 2999},
        {13500, ObjectKind::AxialFlag, 0},
        {17083, ObjectKind::AxialFlag, 3583},
        {17084, ObjectKind::NPC, 0},
        {17339, ObjectKind::NPC, 255},
        {17340, ObjectKind::Bandit, 0},
        {19387, ObjectKind::Bandit, 2047},
        {19388, ObjectKind::Effect, 0},
        {20387, ObjectKind::Effect, 999},
        {20388, ObjectKind::MagicField, 0},
        {20637, ObjectKind::MagicField, 249},
        {20638, ObjectKind::Door, 0},
        {21637, ObjectKind::Door, 999},
        {21638, ObjectKind::Servant, 0},
        {22137, ObjectKind::Servant, 499},
        {22138, ObjectKind::Mover, 0},
        {23137, ObjectKind::Mover, 999},
        {23138, ObjectKind::None, 0xFFFF}, // the gap between movers and pets
        {23637, ObjectKind::None, 0xFFFF},
        {23638, ObjectKind::Pet, 0},
        {25137, ObjectKind::Pet, 1499},
        {25138, ObjectKind::None, 0xFFFF},
        {0xFFFE, ObjectKind::None, 0xFFFF},
        {0xFFFF, ObjectKind::None, 0xFFFF},
    };
    for (const DecodeCase& c : cases) {
        // Starts at a value no case expects, so a decode that left the index unwritten would fail,
        // including for handles of no kind, which must give 0xFFFF.
        uint16_t index = 1234;
        EXPECT_EQ(oh_Decode(c.handle, &index), c.kind) << c.handle;
        EXPECT_EQ(index, c.index) << c.handle;
        // A handle outside the ranges has no kind and index to be made from, so only the others go
        // the way back.
        if (c.kind != ObjectKind::None) {
            EXPECT_EQ(oh_Make(c.kind, c.index), c.handle);
        }
    }
}

TEST(ObjectHandle, MakerRefusesIndexesPastThePool) {
    // 42 marks the output as untouched: success overwrites it, a refusal must not.
    ObjectHandle h = 42;
    EXPECT_EQ(oh_Make(ObjectKind::DropItem, 2999, &h), 13499);
    EXPECT_EQ(h, 13499);
    h = 42;
    EXPECT_EQ(oh_Make(ObjectKind::DropItem, 3000, &h), kNoObject);
    EXPECT_EQ(h, 42); // unchanged
    // 13 is no object kind, so even index 0 is refused.
    EXPECT_EQ(oh_Make(13, 0, &h), kNoObject);
}

TEST(ObjectHandle, RemakeHandleOfTheKindAndOfTheRoot) {
    zone_test::ScopedTempDir dir;
    OrvelObjectClass::OrvelDropItem item;
    EXPECT_EQ(item.so_RemakeHandle(2999), 13499);
    EXPECT_EQ(item.so_RemakeHandle(3000), kNoObject);
    OrvelObjectClass::OrvelMob mob;
    EXPECT_EQ(mob.so_RemakeHandle(0), 0);
    // The mobile base has no handle maker: the root's logs and refuses.
    struct Bare : OrvelObjectClass::OrvelObject {
        // This override has nothing to do with handles, so the call below still reaches the root's
        // so_RemakeHandle.
        uint8_t so_BriefSightClass() const override { return 0; }
    } bare;
    EXPECT_EQ(bare.so_RemakeHandle(7), kNoObject);
    EXPECT_NE(world_test::ReadLogs("Assert").find("OrvelObjectClass::OrvelObject::so_RemakeHandle[7]"),
              std::string::npos);
}

} // namespace
