// States that end on their holder's own doings: a walk and a run end only
// the states of their own bit, an emptied left hand ends the shield state,
// and the conditions the expand entries test (stun type, slow key).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "abstate/StateResetHooks.h"
#include "combat/AbstateResetTable.h"
#include "combat/skill/SkillExtras.h"
#include "foundation/OrvelScript.h"
#include "player/PlayerState.h"
#include "support/TempDir.h"
#include "world/ObjectCasts.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::State;
using abstate_test::Sub;
using OrvelObjectClass::OrvelObject;

// IDs; each index is the ID + 9.
enum : uint16_t { kWalking = 1, kRunning, kHanded, kStunned, kSlowed };

// Holds one scan map, a clock that stands still and five small states. Nothing here moves the
// clock, so a state set for 5000 ms cannot run out by itself, and an end seen after a pass comes
// from what the holder did.
class StateReset : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        InstallMobileAbstateOps();
        tables.emplace();
        // Plain and Slow share type 38, so key 88 is what tells a slow state from a plain one,
        // while Stun stands apart by its type 21. This keeps the two conditions of the last test
        // from answering for each other.
        tables->subs = {Sub("Plain", 999, 38, 1000), Sub("Stun", 999, 21, 1000), Sub("Slow", 999, 38, 1000, {{88, 300}})};
        tables->states = {State(kWalking, "Walking", 10, "Plain"), State(kRunning, "Running", 11, "Plain"),
                          State(kHanded, "Handed", 12, "Plain"), State(kStunned, "Stunned", 13, "Stun"),
                          State(kSlowed, "Slowed", 14, "Slow")};
        tables->Load();
        // The rows find their states by name, so the spelling must match the names in
        // tables->states. Of the four action bits Walking has just Walk and Running just Run.
        // Handed has none of them and hangs on LeftHand and Shield instead. Stunned and Slowed
        // have no row.
        const std::string text =
            "#table\tAbStateReset\n#columntype\tbyte\tstring[32]\tbyte\tbyte\tbyte\tbyte\tstring[20]\tstring[20]\tbyte\n"
            "#columnname\tNo\tAbState\tRun\tWalk\tAttack\tAttacked\tEquipWhere\tEquipClass\tCheck\n"
            "#record\t1\tWalking\t0\t1\t0\t0\t-\t-\t1\n#record\t2\tRunning\t1\t0\t0\t0\t-\t-\t2\n"
            "#record\t3\tHanded\t0\t0\t0\t0\tLeftHand\tShield\t3\n#end\n";
        OrvelScript doc;
        ASSERT_TRUE(doc.ss_ReadBytes("MiscDataTable.txt", text.data(), text.size()));
        InstallAbstateService();  // the names are the dictionary's
        abstate_reset::Load(doc);
        ASSERT_EQ(skill_extras::g_SkillExtras.Load(doc), nullptr);
        abstate::Install(nullptr);
    }
    // The reset table, the skill extras, the ops and the tick source are global and would reach
    // into the next test, so they are emptied here before the map and the tables go.
    void TearDown() override {
        abstate_reset::Clear();
        skill_extras::g_SkillExtras.Clear();
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
        tables.reset();
    }
    // Empties the state list first, so the states a test finds are those it set itself. A player
    // also needs a PlayerState: one is made if the object has none, and its HP is put to 100
    // either way.
    OrvelObject* Place(uint8_t kind) {
        OrvelObject* o = map->Place(kind, 5000, 5000);
        abstate::ObjectOps::Of(*o).asl_EraseAll(*o);
        o->so_SetMode(2);
        if (auto* p = CastToPlayer(o)) {
            if (p->so_FeatureState<PlayerState>(ObjectFeature::Player) == nullptr)
                p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
            p->so_FeatureState<PlayerState>(ObjectFeature::Player)->base.hp = 100;
        }
        return o;
    }
    // Takes the ID, while Held takes the index: kHanded is ID 3 here and is looked for at 12
    // there.
    static bool Set(OrvelObject* holder, uint16_t id) {
        AbstateSetArgs a;
        a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
        a.strength = 1;
        a.start = s_now;
        a.keepMs = 5000;
        return abstate::ObjectOps::Of(*holder).so_AbnormalState_Set(*holder, a);
    }
    static bool Held(OrvelObject* o, uint32_t index) { return MobileAbstateOps::List(*o).asl_Find(index) != nullptr; }

    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    std::optional<abstate_test::StateTables> tables;
    std::unique_ptr<scan_test::ScanMap> map;
};

// The attack row is the control: neither state has the Attack bit, so both must outlast the attack
// and the pass after it.
TEST_F(StateReset, AWalkAndARunEndOnlyTheStatesOfTheirOwnBit) {
    struct Case {
        const char* what;
        void (abstate::ObjectOps::*move)(OrvelObject&);
        bool walkingLeft, runningLeft;
    } const cases[] = {
        {"a walk", &abstate::ObjectOps::aeo_Walk, false, true},
        {"a run", &abstate::ObjectOps::aeo_Run, true, false},
        {"an attack", &abstate::ObjectOps::aeo_Attack, true, true},
    };
    for (const Case& c : cases) {
        // A new mob for each row, with both states set again, because the row before may have
        // ended one of them.
        OrvelObject* mob = Place(ObjectKind::Mob);
        ASSERT_TRUE(Set(mob, kWalking) && Set(mob, kRunning)) << c.what;
        abstate::ObjectOps& ops = abstate::ObjectOps::Of(*mob);
        (ops.*c.move)(*mob);
        EXPECT_TRUE(Held(mob, 10) && Held(mob, 11)) << c.what << ": they end at the next pass";
        ops.asl_Routine(*mob);
        EXPECT_EQ(Held(mob, 10), c.walkingLeft) << c.what;
        EXPECT_EQ(Held(mob, 11), c.runningLeft) << c.what;
    }
}

TEST_F(StateReset, AnEmptyLeftHandEndsTheShieldStateAndConditionsAreFound) {
    OrvelObject* player = Place(ObjectKind::Player);
    ASSERT_TRUE(Set(player, kHanded) && Set(player, kWalking));
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*player);
    ops.so_ply_AbstateMatchEquip(*player);  // nothing worn in slot 10
    ops.asl_Routine(*player);
    EXPECT_FALSE(Held(player, 12));
    EXPECT_TRUE(Held(player, 10)) << "not bound to the equipment";

    OrvelObject* mob = Place(ObjectKind::Mob);
    // Asked once with nothing held, so the later true answers must come from the states. Condition
    // 1 is met by Stunned and 2 by Slowed; Stunned alone leaves 2 unmet, and 3 stays unmet with
    // both held.
    EXPECT_FALSE(state_reset::so_smo_AbnormalStateAttribute(*mob, 1));
    ASSERT_TRUE(Set(mob, kStunned));
    EXPECT_TRUE(state_reset::so_smo_AbnormalStateAttribute(*mob, 1));
    EXPECT_FALSE(state_reset::so_smo_AbnormalStateAttribute(*mob, 2));
    ASSERT_TRUE(Set(mob, kSlowed));
    EXPECT_TRUE(state_reset::so_smo_AbnormalStateAttribute(*mob, 2));
    EXPECT_FALSE(state_reset::so_smo_AbnormalStateAttribute(*mob, 3));
}

} // namespace
