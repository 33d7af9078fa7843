// Toggle skills that switch off when they can no longer be used, and the
// mount's own skill list.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/MoverSkillList.h"
#include "combat/skill/SkillMove.h"
#include "combat/skill/SkillToggle.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "mob/MobTableRows.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "tests/combat/SkillTableFixture.h"
#include "tests/foundation/DataBoxTestWorld.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace skill_test;
using OrvelObjectClass::OrvelObject;

// Answers two slots and gives 0xFFFF for any other. Both fields start at 0xFFFF too, so the player
// holds nothing until a test writes an item index into slot12 or slot10.
struct Equipment : item::ObjectOps {
    uint16_t slot12 = 0xFFFF, slot10 = 0xFFFF;
    uint16_t so_EquipItemID(const OrvelObject&, int slot) override {
        return slot == 12 ? slot12 : slot == 10 ? slot10 : 0xFFFF;
    }
};

// Held states by index; resets recorded.
struct Held : abstate::ObjectOps {
    // operator[] adds a missing index with the value false, so asking about a state that was never
    // planted is harmless and reads as not held.
    std::map<uint16_t, bool> held;
    std::vector<uint16_t> resets;
    // Fills in the index alone; out's other fields keep whatever the caller put there.
    bool asl_Find(const OrvelObject&, uint16_t index, abstate::AbstateFound* out) override {
        if (!held[index]) return false;
        out->index = index;
        return true;
    }
    void so_AbnormalState_Reset(OrvelObject&, uint16_t index) override {
        // The index is recorded whether or not the state was held, so a surplus reset shows up in
        // a test that compares the whole vector.
        resets.push_back(index);
        held[index] = false;
    }
};

// Joins the skill tables with one player whose weapon and held states are plain fields of the
// fixture. A test loads its skills, sets equipment or held, then calls the toggle functions on
// player and reads the result back through List().
class Toggles : public SkillTables {
protected:
    void SetUp() override {
        SkillTables::SetUp();
        // The item tables are written to disk first and then loaded from that folder; a null
        // result from the load means it succeeded.
        ASSERT_TRUE(items.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(items.Root().c_str()), nullptr);
        // The operation tables are given the addresses of fixture members, so TearDown has to put
        // null back before those members are destroyed.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &equipment);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &held);
        // The player's feature state has to be in place before PlayerState::Of(player) is used to
        // set its HP below.
        player.so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        player.so_FirstActionAfterSocketConnect();
        player.so_ply_SetClientSession(&session);  // in play
        // Above zero, because a toggle check refuses a player whose HP is 0; one test sets it to 0
        // to show that.
        PlayerState::Of(player)->SetHP(500);
        points::SetMaxCalculators([](OrvelObjectClass::OrvelPlayer&) { return 1000; },
                                  [](OrvelObjectClass::OrvelPlayer&) { return 200; });
    }
    // Takes out the session, the calculators and both operation tables before the base class tears
    // down the skill tables. These are set up outside the fixture object, so leaving one behind
    // would carry it into the next test.
    void TearDown() override {
        player.so_ply_SetClientSession(nullptr);
        points::SetMaxCalculators(nullptr, nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        SkillTables::TearDown();
    }
    // Builds a toggle's table row: the weapon kind decides which weapon can carry it, and the
    // state is the same StaBuff for all of them. Step matters only to chained skills and stays 1
    // otherwise.
    static Skill Aura(uint16_t id, const std::string& name, int32_t weaponKind, int32_t step = 1) {
        Skill s(id, name);
        s.step = step;
        return s.Col<int32_t>(I::kWeaponKind, weaponKind).State(0, "StaBuff");
    }
    // The item world's folder is the current one: its logs are there.
    size_t LoggedHere(const std::string& what) const {
        return Count(zone_test::AllLogText(std::filesystem::current_path()), what);
    }
    // Looks the index up by name in the loaded item table, so the tests do not depend on the order
    // of its rows.
    uint16_t Item(const char* name) { return g_ItemDataBox.idb_IndexFromName(name); }
    CharaterSkillList& List() { return CharacterSkillStore::OfPlayer(player).skills; }

    databox_test::TestWorld items;
    Equipment equipment;
    Held held;
    ClientSession session;
    OrvelObjectClass::OrvelPlayer player;
};

TEST_F(Toggles, TheWeaponKindDecidesWithTheEquippedWeapon) {
    // One skill per weapon kind. Kind 6 accepts an empty hand, 9 wants the crossbow, 0 accepts the
    // sword, 7 refuses the sword, and 15 is refused with the sword.
    skill_test::Tables t;
    t.skills = {Aura(1, "Any01", 6), Aura(2, "Bow01", 9), Aura(3, "OneHand01", 0), Aura(4, "Shield01", 7),
                Aura(5, "Odd01", 15)};
    t.toggles = {"Any01", "Bow01", "OneHand01", "Shield01", "Odd01"};
    ASSERT_EQ(Load(t), nullptr);
    const uint16_t none = 0xFFFF, crossbow = Item("HuntingCrossbow"), sword = Item("TrainingSword"),
                   token = Item("GuildHouseToken");
    // Skill 1 appears three times to show the limits of kind 6: no weapon (0xFFFF) passes, but an
    // item that is no weapon (the token) and the index 30000 are both refused.
    struct Case {
        uint16_t skill, weapon;
        bool usable;
    } const cases[] = {
        {1, none, true},      {2, none, false},   {2, crossbow, true}, {2, sword, false}, {3, sword, true},
        {4, sword, false},    {1, token, false},  {5, sword, false},   {1, 30000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skilltoggle::ctsl_CanUseSkill_WeaponType(g_SkillDataBox.sdb_FindSkill(c.skill), c.weapon), c.usable)
            << c.skill << " with " << c.weapon;
    // The nine cases together write this line once, so an ordinary refusal, such as the sword for
    // skill 2, must stay silent.
    EXPECT_EQ(LoggedHere("CharacterToggleSkillList::ctsl_CanUseSkill_WeaponType : INVALID Item"), 1u);
    // Slot 10 stands in for an empty slot 12.
    equipment.slot10 = crossbow;
    // slot12 is still 0xFFFF here, so a true answer can come only from the crossbow in slot 10.
    EXPECT_TRUE(skilltoggle::csl_Toggle_CanUseSkill(g_SkillDataBox.sdb_FindSkill(2), &player));
    // Skill and weapon stay as they were in the accepted call above, which leaves the HP of 0 as
    // the one reason for the refusal.
    PlayerState::Of(player)->SetHP(0);
    EXPECT_FALSE(skilltoggle::csl_Toggle_CanUseSkill(g_SkillDataBox.sdb_FindSkill(2), &player));
}

TEST_F(Toggles, TheRoutineSwitchesOffWhatTheNewWeaponCannotCarry) {
    skill_test::Tables t;
    // Two toggles that differ in weapon kind: 9 depends on the crossbow, 6 does not. Changing the
    // weapon must therefore end the first and spare the second.
    t.skills = {Aura(2, "Bow01", 9), Aura(1, "Any01", 6)};
    t.toggles = {"Bow01", "Any01"};
    ASSERT_EQ(Load(t), nullptr);
    equipment.slot12 = Item("HuntingCrossbow");
    List().csl_Learn(2);
    List().csl_Learn(1);
    skilltoggle::csl_Toggle_SetOnOff(player, 2, true);
    skilltoggle::csl_Toggle_SetOnOff(player, 1, true);
    // Plants the held state by hand, so the later reset has something to remove. The first check
    // runs with a fitting weapon and must leave both the toggle and the state alone.
    held.held[5] = true;
    skilltoggle::csl_Toggle_CheckUsable(player);
    EXPECT_EQ(List().csl_FindToggle(2)->on, 1);
    EXPECT_TRUE(held.resets.empty());

    equipment.slot12 = Item("TrainingSword");
    // Same player and same toggles with only the weapon changed: skill 2 goes off, skill 1 stays
    // on.
    skilltoggle::csl_Toggle_CheckUsable(player);
    EXPECT_EQ(List().csl_FindToggle(2)->on, 0);
    EXPECT_EQ(List().csl_FindToggle(1)->on, 1);
    // Comparing the whole vector proves a single reset of index 5. Switching a toggle off must
    // also end its state, or the buff would outlast the skill.
    EXPECT_EQ(held.resets, std::vector<uint16_t>{5});
}

// The check reads the list only while the player's mark says a toggle may be
// on: one turned on after a check found none is checked at the next round.
TEST_F(Toggles, AToggleTurnedOnAfterACheckFoundNoneIsCheckedAgain) {
    using P = OrvelObjectClass::OrvelPlayer;
    skill_test::Tables t;
    t.skills = {Aura(2, "Bow01", 9)};
    t.toggles = {"Bow01"};
    ASSERT_EQ(Load(t), nullptr);
    // The sword is in hand from the start, so skill 2 is never usable in this test. Turning it on
    // still works; it is the later check that ends it.
    equipment.slot12 = Item("TrainingSword");
    List().csl_Learn(2);
    // The skill is learned but not on, so this check finds nothing to do and drops the mark.
    skilltoggle::csl_Toggle_CheckUsable(player);
    EXPECT_FALSE(player.sp_HasRoutineWork(P::kWorkToggles));
    skillblast::so_ply_ToggleSkill_On(player, g_SkillDataBox.sdb_FindSkill(2), nullptr);
    ASSERT_EQ(List().csl_FindToggle(2)->on, 1);
    // Turning the toggle on has to raise the mark again. Without it the next check would skip the
    // list and the unusable toggle would stay on.
    EXPECT_TRUE(player.sp_HasRoutineWork(P::kWorkToggles));
    skilltoggle::csl_Toggle_CheckUsable(player);
    EXPECT_EQ(List().csl_FindToggle(2)->on, 0);  // a sword cannot carry it
    // The check above switched the last toggle off; this further one finds none on, and after it
    // the mark must be gone.
    skilltoggle::csl_Toggle_CheckUsable(player);
    EXPECT_FALSE(player.sp_HasRoutineWork(P::kWorkToggles));
}

TEST_F(Toggles, OnAndOffReachEveryStepOfTheChain) {
    skill_test::Tables t;
    // Three steps of one chain, linked by the demand names set below: 11 demands 10 and 12 demands
    // 11.
    t.skills = {Aura(10, "Ward01", 6), Aura(11, "Ward02", 6, 2), Aura(12, "Ward03", 6, 3)};
    t.skills[1].demand = "Ward01";
    t.skills[2].demand = "Ward02";
    t.toggles = {"Ward01", "Ward02", "Ward03"};
    ASSERT_EQ(Load(t), nullptr);
    for (uint16_t id : {10, 11, 12}) List().csl_Learn(id);
    // Starts from the middle step on purpose: the change has to travel down to 10 and up to 12 as
    // well.
    skilltoggle::csl_Toggle_SetOnOff(player, 11, true);
    for (uint16_t id : {10, 11, 12}) EXPECT_EQ(List().csl_FindToggle(id)->on, 1) << id;
    skilltoggle::csl_Toggle_CancelAll(player);
    for (uint16_t id : {10, 11, 12}) EXPECT_EQ(List().csl_FindToggle(id)->on, 0) << id;
}

// --- the mount's skills ---

MoverUseSkill UseRow(const std::string& name) {
    // The row is zeroed first because the copy below brings no terminator; the zero bytes after
    // the name end it. The name has to be shorter than its field.
    MoverUseSkill row{};
    std::memcpy(row.raw + MoverSkillList::kSkillName, name.data(), name.size());
    return row;
}

TEST_F(SkillTables, AMountsGroupDelayReachesOnlyItsOwnSkills) {
    skill_test::Tables t;
    // Kick01, Stomp01 and Bite01 share delay group 4 and Roar01 is in group 5. Bite01 is in the
    // skill table but is left out of the mount's rows.
    t.skills = {Skill(20, "Kick01").Col<int32_t>(I::kDlyGroupNum, 4), Skill(21, "Stomp01").Col<int32_t>(I::kDlyGroupNum, 4),
                Skill(22, "Roar01").Col<int32_t>(I::kDlyGroupNum, 5), Skill(23, "Bite01").Col<int32_t>(I::kDlyGroupNum, 4)};
    ASSERT_EQ(Load(t), nullptr);
    const MoverUseSkill rows[] = {UseRow("Kick01"), UseRow("Nobody"), UseRow("Stomp01"), UseRow("Roar01")};
    MoverSkillList list;
    // Nobody matches no skill, so it is logged and dropped and the later rows move up: four rows
    // give three entries, with Stomp01 (21) at index 1 instead of 2.
    list.msl_Store({&rows[0], &rows[1], &rows[2], &rows[3]});
    EXPECT_EQ(Logged("MoverSkillList::msl_Store : Skill data null"), 1u);
    ASSERT_EQ(list.msl_Entries().size(), 3u);
    EXPECT_EQ(list.msl_Entries()[1].id, 21);

    clock.AdvanceMs(10000);
    const uint32_t now = ServerTick::Now();
    // Skill 20 gets its own delay of 1000 and group 4 a delay of 5000. Skill 21 was not used, yet
    // receives the same end through the group.
    list.msl_SetCoolTime(20, 1000, 4, 5000);
    EXPECT_EQ(list.msl_Entries()[0].coolEnd, now + 47);  // the group delay is the longer
    EXPECT_EQ(list.msl_Entries()[1].coolEnd, now + 47);
    EXPECT_EQ(list.msl_Entries()[2].coolEnd, 0u);        // another group
    EXPECT_FALSE(list.msl_CoolTimeCheck(21));
    EXPECT_TRUE(list.msl_CoolTimeCheck(22));
    // Bite01 is in group 4 but no skill of this mount.
    EXPECT_FALSE(list.msl_CoolTimeCheck(23));
    // The refusal of 21 for its running delay writes no such line; the single one belongs to 23,
    // which the mount does not have.
    EXPECT_EQ(Logged("MoverSkillList::msl_CoolTimeCheck : Did not learn skills"), 1u);
    // Moving the end forward to now is accepted, and an end equal to now already counts as over.
    EXPECT_TRUE(list.msl_UpdateCoolTime(21, now));
    EXPECT_TRUE(list.msl_CoolTimeCheck(21));
    // The end now stands at now, so a later one is refused: this update can shorten a delay but
    // not lengthen it.
    EXPECT_FALSE(list.msl_UpdateCoolTime(21, now + 100));
}

} // namespace
