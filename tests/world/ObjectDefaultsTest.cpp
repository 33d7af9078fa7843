// The shared default records: the two empty costume weapons start with
// unlimited charges and get them back every round.
#include <gtest/gtest.h>

#include "world/ObjectDefaults.h"
#include "world/WorldServiceImpl.h"

namespace {

TEST(ObjectDefaults, TheEmptyCostumeWeaponsKeepUnlimitedCharges) {
    WorldServiceImpl world;
    world.InitObjectDefaults();
    object_defaults::Defaults& d = object_defaults::Get();
    for (const object_defaults::CostumeWeaponRecord& w : d.emptyWeapons) {
        EXPECT_EQ(w.word0, -1);
        EXPECT_EQ(w.word1, -1);
        EXPECT_EQ(w.charges, object_defaults::kUnlimitedCharges);
    }
    EXPECT_EQ(d.actionByte, 255);
    EXPECT_EQ(d.actionValue, 0xFFFF);
    EXPECT_EQ(d.mobByte, 60);
    d.emptyWeapons[0].charges -= 3;
    d.emptyWeapons[1].charges = 0;
    world.ResetEmptyWeaponCharges();
    for (const object_defaults::CostumeWeaponRecord& w : d.emptyWeapons)
        EXPECT_EQ(w.charges, object_defaults::kUnlimitedCharges);
}

} // namespace
