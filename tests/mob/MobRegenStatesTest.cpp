// Placing a monster with a regeneration animation: it waits inactive and
// wears its group's states for the animation's length; without one it is
// active at once under the short arrival shield.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectOps.h"
#include "foundation/BTree.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "mob/MobSpawn.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/BehaviourTestSupport.h"
#include "world/BriefRecords.h"
#include "world/MobRowColumns.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace {

using OrvelObjectClass::OrvelObject;
using worldgen::DataBoxWorld;

// These ids have to agree with the rows of the sample world: the animation row below is written
// for the name KingSlime, and the case with kKingSlime is the one expected to wear that
// animation's states.
constexpr uint16_t kSlime = 1, kKingSlime = 2;

// What the placing asks of the states: index, strength, keep time, caster.
struct SetsSeen : abstate::ObjectOps {
    // Both overrides append here, so one list keeps the order of the calls whichever of the two
    // entries the placing goes through.
    std::vector<std::tuple<int, uint32_t, uint32_t, const OrvelObject*>> sets;
    // Answers true, as if the state had taken hold, and keeps only the values the cases compare;
    // the flag and the last two numbers are dropped.
    bool so_AbnormalState_SetByIndex(OrvelObject&, OrvelObject* caster, int index, uint32_t strength, bool,
                                     uint32_t keepMs, uint32_t, int32_t) override {
        sets.emplace_back(index, strength, keepMs, caster);
        return true;
    }
    // This entry is given neither strength nor caster, so strength 1 and the monster itself are
    // filled in. That gives its records the same shape as those above and lets one comparison
    // serve both.
    bool so_SetAbstateForMs(OrvelObject& self, uint16_t index, uint32_t ms) override {
        sets.emplace_back(index, 1u, ms, &self);
        return true;
    }
};

TEST(MobRegenStates, TheAnimationsGroupIsWornForItsLengthAndOthersGetTheShield) {
    zone_test::ScopedTempDir dir;
    DataBoxWorld w = DataBoxWorld::Sample();
    // Only KingSlime gets an animation row, so Slime takes the path without one.
    w.mobRegenAni = {DataBoxWorld::RegenAni("KingSlime", "Rise")};
    worldgen::SetU16(w.mobRegenAni[0], MobRegenAniColumn::kLength, 1500);
    // The row of the other group stands between the two of Rise, so taking neighbouring rows, or
    // every row, would show up as state 6 in the result.
    w.groupAbState = {DataBoxWorld::Group("Rise", "StaA"), DataBoxWorld::Group("Other", "StaB"),
                      DataBoxWorld::Group("Rise", "StaC")};
    // Different strengths tie each state to its own row: StaA must come out with 2 and StaC with
    // 3, both kept for the 1500 ms of the animation.
    worldgen::SetU8(w.groupAbState[0], GroupAbStateField::kStrength, 2);
    worldgen::SetU8(w.groupAbState[2], GroupAbStateField::kStrength, 3);
    const std::filesystem::path root = dir.path() / "Orvel";
    std::filesystem::create_directories(root);
    ASSERT_TRUE(w.Write(root));
    MobResistTable resists;
    ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
    ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
    // The group rows name their states by text, and this tree turns the names into indexes: rows 0
    // and 2 become 5 and 7, the first numbers of the KingSlime case. The data box must be loaded
    // before the names are resolved.
    BTree skills, states;
    states.bt_Insert("StaA", 5);
    states.bt_Insert("StaB", 6);
    states.bt_Insert("StaC", 7);
    ASSERT_EQ(g_MobDataBox.mdb_TrySkillStore(skills, states), nullptr);

    behaviour_test::MapZone zone;
    ASSERT_TRUE(zone.loaded);
    InstallMobSpawn();
    InstallCombatObjectOps();
    SetsSeen seen;
    // Declared after the recorder, so it is destroyed before it and the guard never outlives the
    // object it points to.
    behaviour_test::Installed<abstate::ObjectOps> guard{&seen, {ObjectKind::Mob}};

    struct Case {
        uint16_t mobId;
        int activation;
        uint8_t regenerating;
        std::vector<std::tuple<int, uint32_t, uint32_t>> sets;
    };
    const Case cases[] = {
        {kKingSlime, 0, 1, {{5, 2, 1500}, {7, 3, 1500}}},  // the group's rows in order, not the other group's
        {kSlime, 1, 0, {{291, 1, 5000}}},
    };
    for (const Case& c : cases) {
        // One recorder serves both cases, so what the previous monster was given has to go first.
        seen.sets.clear();
        uint16_t handle = 0;
        OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Mob);
        ASSERT_NE(o, nullptr);
        mob::RegenPlace place;
        place.mapName = "Field";
        place.x = 500;
        place.y = 500;
        place.handle = handle;
        place.mobId = c.mobId;
        ASSERT_EQ(mob::ObjectOps::Of(*o).so_mob_Regenerate(*o, place), 0) << c.mobId;
        auto* mob = static_cast<OrvelObjectClass::OrvelMob*>(o);
        EXPECT_EQ(mob->sm_GetActivationFlag(), c.activation) << c.mobId;
        EXPECT_EQ(mob->sm_RegenRecord().brief.bytes()[BriefRecord::Mob::kRegenerating], c.regenerating);
        // The sizes must agree before the loop, which indexes the expected list by the recorded
        // one.
        ASSERT_EQ(seen.sets.size(), c.sets.size()) << c.mobId;
        for (size_t i = 0; i < c.sets.size(); ++i) {
            const auto& [index, strength, ms, caster] = seen.sets[i];
            EXPECT_EQ(std::make_tuple(index, strength, ms), c.sets[i]) << c.mobId << " row " << i;
            // The monster counts as the caster of its own arrival states.
            EXPECT_EQ(caster, o);
        }
        // Frees the slot before the next case, which places its monster at the same point.
        g_OrvelObjectManager.som_FreeObject(handle, 0, 0);
    }
}

} // namespace
