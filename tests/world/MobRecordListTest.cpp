// A monster's table entry lists the skills of its weapons; an object
// without an entry, or an entry without weapons, lists none.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/BTree.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/MobRecordList.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

namespace {

using worldgen::DataBoxWorld;

// Looks skills up by number in the monster's table entry. The numbers exist only after the
// weapons' skill names have been resolved against the skill index, so the table is loaded first
// and mdb_TrySkillStore runs before the lookups.
TEST(MobRecordList, AMonsterListsTheSkillsOfItsWeaponsOnly) {
    zone_test::ScopedTempDir dir;
    DataBoxWorld w = DataBoxWorld::Sample();
    // Replaces the sample's weapons, so entry 2 owns two skills and entry 1 owns none.
    w.mobWeapon = {DataBoxWorld::Weapon(2, "KingSlime", "MobBite", "-"),
                   DataBoxWorld::Weapon(2, "KingSlime", "MobBreath", "-")};
    const std::filesystem::path root = dir.path() / "Orvel";
    std::filesystem::create_directories(root);
    ASSERT_TRUE(w.Write(root));
    MobResistTable resists;
    ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
    // The loader returns nullptr on success, as does mdb_TrySkillStore below.
    ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
    BTree skills, states;
    // These numbers are the keys asked for in the cases: 4 and 9 belong to the king, 5 to nobody.
    skills.bt_Insert("MobBite", 4);
    skills.bt_Insert("MobBreath", 9);
    ASSERT_EQ(g_MobDataBox.mdb_TrySkillStore(skills, states), nullptr);

    OrvelObjectClass::OrvelMob king, slime, unknown;
    king.sm_SetMobData(2);
    slime.sm_SetMobData(1);
    // Stands for a monster without a table entry; the lookup must answer false for it.
    unknown.sm_SetMobData(MobDataBox::kNoMob);
    OrvelObjectClass::OrvelPlayer player;
    struct Case {
        const OrvelObjectClass::OrvelObject* object;
        uint16_t key;
        bool listed;
    } const cases[] = {
        {&king, 4, true},   {&king, 9, true},    {&king, 5, false}, {&king, 0xFFFF, false},
        {&slime, 4, false}, {&unknown, 4, false}, {&player, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvelObjectClass::smo_IsListedInMobRecord(*c.object, c.key), c.listed) << c.key;
}

} // namespace
