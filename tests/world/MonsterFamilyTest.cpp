/*
 * Exercises the rules that mobs, NPCs, pets and servants share or override: life bounds, speeds,
 * sides, identity, and the packets nearby players get. A test needing table values first builds
 * MonsterData, which writes a sample world to disk and loads it into the global monster data box;
 * sm_SetMobData then ties an object to one row. The fixture supplies a settable clock and the
 * operations through which the speed rate reaches the objects. Packet tests read the player's
 * output batch, which keeps growing within a test.
 */
#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "foundation/BTree.h"
#include "foundation/MobResistTable.h"
#include "mob/MobService.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/MobRowColumns.h"
#include "world/OrvelMover.h"
#include "world/OrvelNPC.h"
#include "world/OrvelPet.h"
#include "world/OrvelServant.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::FixedTick;
using worldgen::DataBoxWorld;

namespace {

// The sample monsters with the columns these tests read, loaded into the
// world's monster data box.
class MonsterData {
public:
    // Goes through real files: the sample rows are changed in memory, written under a temporary
    // directory and loaded back. The two monster tables are walked with one index, so row i of
    // each must describe the same monster. The load calls report success with a null stop reason.
    MonsterData() {
        DataBoxWorld w = DataBoxWorld::Sample();
        for (size_t i = 0; i < w.mobInfo.size(); ++i) {
            MobInfo& info = w.mobInfo[i];
            MobInfoServer& server = w.mobInfoServer[i];
            uint16_t id = DataBoxField::U16(&info, MobInfoColumn::kID);
            worldgen::SetU32(info, MobInfoColumn::kMaxHP, 200);
            worldgen::SetU16(info, MobInfoColumn::kWalkSpeed, 120);
            worldgen::SetU16(info, MobInfoColumn::kRunSpeed, 300);
            worldgen::SetU16(info, MobInfoColumn::kSize, 400);
            // Only the wolf (3) gets the flag, which later decides who is still shown in
            // hide-others mode.
            worldgen::SetU8(info, MobInfoColumn::kVisible, id == 3 ? 1 : 0);
            worldgen::SetU16(server, MobInfoServerColumn::kMaxSP, 80);
            worldgen::SetU16(server, MobInfoServerColumn::kSight, 30);
            // The slime is alone in group 5 and the others share 6, so slime and wolf differ when
            // sides are compared by group.
            worldgen::SetU32(server, MobInfoServerColumn::kGroup, id == 1 ? 5 : 6);
        }
        worldgen::SetU16(w.mobRegenAni[0], MobRegenAniColumn::kLength, 1500); // KingSlime
        std::filesystem::path root = dir.path() / "Orvel";
        std::filesystem::create_directories(root);
        EXPECT_TRUE(w.Write(root));
        // The resist table has to be filled first, because the monster load below takes it as an
        // argument.
        EXPECT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        EXPECT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        BTree skills, states;
        EXPECT_EQ(g_MobDataBox.mdb_TrySkillStore(skills, states), nullptr);
    }

    zone_test::ScopedTempDir dir;
    MobResistTable resists;
};

constexpr uint16_t kSlime = 1, kKingSlime = 2, kWolf = 3;

class MonsterFamily : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
    FixedTick tick;
    TestPlayerOps rates;
    // Holds a pointer to rates, so it is declared after it: members are destroyed in reverse
    // order, and rates outlives the guard.
    Installed<player::ObjectOps> guard{&rates, {ObjectKind::Player, ObjectKind::Mob, ObjectKind::NPC,
                                                 ObjectKind::Pet, ObjectKind::Servant, ObjectKind::Bandit}};
};

TEST_F(MonsterFamily, LifeValuesStayWithinTheirBounds) {
    OrvelMob mob;
    // An override gives the mob a maximum without any data row; the 150 set next is cut to this
    // 100.
    mob.sm_SetMaxHPOverride(100);
    mob.so_SetHP(150);
    EXPECT_EQ(mob.so_GetHP(), 100);
    mob.so_SetHP(30);
    mob.so_LostHP(31);
    EXPECT_EQ(mob.so_GetHP(), 1); // more than it has leaves 1
    mob.so_SetHP(30);
    mob.so_LostHP(30);
    EXPECT_EQ(mob.so_GetHP(), 0); // exactly what it has leaves 0
    mob.so_GainHP(500);
    EXPECT_EQ(mob.so_GetHP(), 100);
    mob.sm_SetSP(10);
    // SP has no last point to keep, unlike HP: losing 11 of 10 gives 0, not 1.
    mob.so_LoseSP(11);
    EXPECT_EQ(mob.so_GetSP(), 0);
    // The reset empties HP rather than refilling it to the maximum of 100.
    mob.sm_ResetHP();
    EXPECT_EQ(mob.so_GetHP(), 0);
}

TEST_F(MonsterFamily, MaximaFromDataAndRates) {
    MonsterData data;
    OrvelMob mob;
    OrvelNPC npc;
    OrvelPet pet;
    EXPECT_EQ(mob.so_GetMaxHP(), 1u); // no data: never below 1
    EXPECT_EQ(npc.so_GetMaxHP(), 0u); // an NPC may answer 0
    EXPECT_EQ(pet.so_GetMaxHP(), 1u);
    EXPECT_EQ(pet.so_GetMaxSP(), 1u);
    mob.sm_SetMobData(kSlime);
    EXPECT_EQ(mob.so_GetMaxHP(), 200u);
    EXPECT_EQ(mob.smo_GetCachedMaxHP(), 200);
    EXPECT_EQ(mob.so_GetMaxSP(), 80u);
    // The override wins over the 200 from the data row.
    mob.sm_SetMaxHPOverride(50);
    EXPECT_EQ(mob.so_GetMaxHP(), 50u);
    EXPECT_EQ(mob.sm_BodyRadius(), 20u);
    // Sight is answered squared: 30 x 30 = 900.
    EXPECT_EQ(mob.sm_SightSquare(), 900u);
    EXPECT_EQ(mob.sm_GetSkillCoolTime(), 99999u); // no current skill
    EXPECT_EQ(mob.sm_AttackReach(&npc), 99999u);
}

TEST_F(MonsterFamily, SpeedsFromDataScaledOrForced) {
    MonsterData data;
    OrvelMob mob;
    mob.sm_SetMobData(kSlime);
    EXPECT_EQ(mob.so_GetWalkSpeed(), 120);
    // The rate counts in thousandths: 120 x 500 / 1000 = 60.
    rates.speedRate = 500;
    EXPECT_EQ(mob.so_GetWalkSpeed(), 60);
    // -1 leaves the walk speed to the data, as the 60 further down shows. The run override of 400
    // replaces the row's 300 but is still scaled, to 200.
    mob.sm_SetSpeedOverrides(-1, 400);
    EXPECT_EQ(mob.so_GetRunSpeed(), 200);
    mob.so_SetForcedWalkSpeed(1, 77);
    EXPECT_EQ(mob.so_GetWalkSpeed(), 77); // whatever its rates
    mob.so_ClearForcedSpeeds();
    EXPECT_EQ(mob.so_GetWalkSpeed(), 60);

    // A pet walks at its player owner's pace, else at 1000.
    OrvelPet pet;
    OrvelPlayer owner;
    EXPECT_EQ(pet.so_GetWalkSpeed(), 1000);
    // A forced speed gives the owner a known pace although the 500 rate is still set.
    owner.so_SetForcedWalkSpeed(1, 90);
    pet.spt_SetOwner(&owner);
    EXPECT_EQ(pet.so_GetWalkSpeed(), 90);
}

TEST_F(MonsterFamily, SidesByKindAndType) {
    OrvelMob mob;
    // Indexed by side type: types 0 and 3 give side 1, 1 and 2 give side 2, 4 and 5 give side 0.
    const uint8_t sides[] = {1, 2, 2, 1, 0, 0};
    for (int type = 0; type < 6; ++type) {
        mob.sm_SetSideTypeOverride(type);
        EXPECT_EQ(mob.so_GetSide(), sides[type]) << type;
    }
    OrvelNPC npc;
    // An NPC maps the same types differently: type 0 is side 3 here, but side 1 for a mob.
    npc.sm_SetSideTypeOverride(0);
    EXPECT_EQ(npc.so_GetSide(), 3);
    npc.sm_SetSideTypeOverride(4);
    EXPECT_EQ(npc.so_GetSide(), 2);
    OrvelPet pet;
    EXPECT_EQ(pet.so_GetSide(), 2);
    OrvelPlayer player;
    OrvelServant servant;
    servant.sm_SetSideTypeOverride(0);
    EXPECT_EQ(servant.so_GetSide(), 1);
    // With a player as master the servant takes side 2 and its own type 0 no longer counts, which
    // also puts it beside the pet.
    servant.so_serv_SetMaster(&player);
    EXPECT_EQ(servant.so_GetSide(), 2);
    EXPECT_EQ(servant.so_mob_GetType(), 1); // its master is a player
    EXPECT_TRUE(servant.so_IsSameSide(&pet));
}

TEST_F(MonsterFamily, SameSideOfMonstersServantsAndMovers) {
    MonsterData data;
    OrvelMob slime, wolf, otherSlime;
    slime.sm_SetMobData(kSlime);
    otherSlime.sm_SetMobData(kSlime);
    wolf.sm_SetMobData(kWolf);
    for (OrvelMob* m : {&slime, &wolf, &otherSlime})
        m->sm_SetSideTypeOverride(3);
    EXPECT_FALSE(slime.so_IsSameSide(&wolf)); // type 3 of other groups
    EXPECT_TRUE(slime.so_IsSameSide(&otherSlime));
    EXPECT_FALSE(slime.so_IsSameSide(nullptr));
    // Types 0 and 3 both map to side 1, so this shows that an equal side number is not enough.
    wolf.sm_SetSideTypeOverride(0); // same side (1), another type
    EXPECT_FALSE(slime.so_IsSameSide(&wolf));

    OrvelServant servant; // no master: the monster rule
    servant.sm_SetSideTypeOverride(0);
    EXPECT_TRUE(servant.so_IsSameSide(&wolf));
    OrvelMover mover; // no owner object
    EXPECT_FALSE(mover.so_IsSameSide(&wolf));
    OrvelPlayer player;
    EXPECT_FALSE(player.so_IsSameSide(nullptr));
    EXPECT_FALSE(player.so_IsSameSide(&servant));
}

TEST_F(MonsterFamily, AnNPCPlacedWithMinusNinetyFacesOneThirtyFive) {
    OrvelNPC npc;
    // The first three values are the home point and home value, the next two the present location,
    // the last an angle. Facing counts in steps of two degrees: -90 is 270, giving 135, and 91 is
    // halved and cut to 45.
    npc.so_npc_Place(10, 20, 3, 400, 500, -90);
    EXPECT_EQ(npc.so_GetFacing(), 135);
    EXPECT_EQ(npc.so_GetLocationX(), 400);
    EXPECT_EQ(npc.sm_HomeLocation().y, 20);
    EXPECT_EQ(npc.sm_GetHomeValue(), 3);
    npc.so_npc_Place(0, 0, 0, 0, 0, 91);
    EXPECT_EQ(npc.so_GetFacing(), 45);
    npc.so_npc_SetName("Gatekeeper-of-the-north");
    // The name is read back from the state bytes of the regen record's brief, with an explicit
    // length of 12 so that no terminator is needed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(npc.sm_RegenRecord().brief.abstateBits.bytes), 12),
              "Gatekeeper-o");
    EXPECT_EQ(npc.sm_GetAbstateBits().bytes[0], 0); // the name is no set of states
}

TEST_F(MonsterFamily, AServantForwardsItsMastersIdentity) {
    OrvelServant servant;
    OrvelPlayer master;
    // Without a master the servant answers 0xFFFF as its number and its own handle.
    EXPECT_EQ(servant.so_GetRegistNumber(), 0xFFFFu);
    EXPECT_EQ(servant.so_GetHandle(), servant.so_OwnHandle());
    servant.so_serv_SetMaster(&master);
    EXPECT_EQ(servant.so_GetRegistNumber(), master.so_GetRegistNumber());
    EXPECT_EQ(servant.so_GetHandle(), master.so_GetHandle());
}

TEST_F(MonsterFamily, AnimationsAndStagesAreToldToPlayersInView) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    struct Stages : mob::ObjectOps {
        // Passes stage 3 only, so the first check advances to 4 and the second stays there and
        // sends nothing.
        int sm_StageTest(OrvelObject&, uint8_t stage) override { return stage == 3 ? 1 : 0; }
    } stages;
    Installed<mob::ObjectOps> s(&stages, {ObjectKind::Mob});
    FieldMap* map = zone.First();
    OrvelPlayer* player = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelMob* mob = zone.Take<OrvelMob>(ObjectKind::Mob);
    LoggedIn(*player);
    MapZone::Place(player, map, 1000, 1000);
    MapZone::Place(mob, map, 1200, 1000);

    mob->so_AnimateStart("Dance");
    mob->so_AnimateStop();
    mob->so_AnimateForcedly("Bow");
    mob->so_mob_SetStage(3);
    mob->sm_CheckStageAdvance(); // stage 3 passes its test: 4
    mob->sm_CheckStageAdvance(); // stage 4 does not
    auto frames = Frames(player->sp_OutputBatch());
    // Start, stop, forced animation, stage set to 3 and advance to 4 make one frame each.
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(Word(frames[0]), Command(8, 116));
    // Two bytes of command, two of handle and 32 for the name.
    EXPECT_EQ(frames[0].size(), 36u);
    EXPECT_EQ(Word(frames[0], 2), mob->so_OwnHandle());
    // The length 6 takes in the zero after the five letters; without it the string would end at
    // the first zero.
    EXPECT_EQ(frames[0].substr(4, 6), std::string("Dance\0", 6));
    EXPECT_EQ(Word(frames[1]), Command(8, 117));
    EXPECT_EQ(frames[1].substr(4, 5), "Dance"); // the name it had
    EXPECT_EQ(Word(frames[2]), Command(27, 13));
    EXPECT_EQ(Word(frames[3]), Command(8, 118));
    ASSERT_EQ(frames[3].size(), 5u);
    EXPECT_EQ(uint8_t(frames[3][4]), 3);
    EXPECT_EQ(uint8_t(frames[4][4]), 4);
    EXPECT_EQ(mob->so_mob_GetStage(), 4);
    EXPECT_EQ(mob->sm_GetAnimation()[0], 0); // stopped; the forced one is not kept
}

TEST_F(MonsterFamily, HideOthersModeHidesMostMonstersButNoNPC) {
    MonsterData data;
    OrvelPlayer player;
    LoggedIn(player);
    player.sp_SetHideExceptMe(true);
    uint8_t body[20] = {};
    OrvelMob slime, wolf;
    OrvelNPC npc;
    slime.sm_SetMobData(kSlime);
    wolf.sm_SetMobData(kWolf); // shown in hide-others mode
    // The cast gives the list a single pointer type. A stored move packet is needed for each,
    // since the brief info is followed by the last movement.
    for (OrvelMob* m : {&slime, &wolf, static_cast<OrvelMob*>(&npc)})
        m->smo_StoreLastMovePacket(23, body, 0);
    slime.so_SendMyBriefInfo(&player);
    EXPECT_EQ(Frames(player.sp_OutputBatch()).size(), 0u);
    // Each shown monster sends its brief packet and its movement.
    wolf.so_SendMyBriefInfo(&player);
    npc.so_SendMyBriefInfo(&player);
    // Two frames each from the wolf and the NPC; the slime added none.
    EXPECT_EQ(Frames(player.sp_OutputBatch()).size(), 4u);
    player.sp_SetHideExceptMe(false);
    slime.so_SendMyBriefInfo(&player);
    // The batch was not cleared, so the slime's two frames come on top of the earlier four.
    EXPECT_EQ(Frames(player.sp_OutputBatch()).size(), 6u);
}

TEST_F(MonsterFamily, KillLogMarkOnlyOnceAndActivationAfterTheRegenerationAnimation) {
    MonsterData data;
    OrvelMob wolf;
    wolf.sm_SetMobData(kWolf);
    tick.Set(500);
    wolf.so_MarkActionTime();
    EXPECT_EQ(wolf.sm_GetKillLogFlag(), 1);
    EXPECT_EQ(wolf.smo_GetLastActionTick(), 500u);

    OrvelMob king, slime;
    king.sm_SetMobData(kKingSlime);
    slime.sm_SetMobData(kSlime);
    // The delay counts from this tick: 100 + 15 = 115 is still waiting, and 116 is the first tick
    // that activates.
    king.sm_SetRegenTick(100);
    tick.Set(115); // 1500 ms = 15 ticks: not past yet
    king.sm_CheckActivationDelay();
    slime.sm_CheckActivationDelay();
    EXPECT_EQ(king.sm_GetActivationFlag(), 0);
    EXPECT_EQ(slime.sm_GetActivationFlag(), 1); // no animation row
    tick.Set(116);
    king.sm_CheckActivationDelay();
    EXPECT_EQ(king.sm_GetActivationFlag(), 1);
}

} // namespace
