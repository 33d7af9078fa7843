// Magic fields: the clock from spread to free, the pulses' receivers, the
// owner lost, two fields from one cast, the cast end that spreads them.
#include "SkillEffectScene.h"
#include "combat/MagicField.h"
#include "world/ObjectHandle.h"
#include "world/OrvelMagicField.h"

namespace cast_test {
namespace {

using OrvelObjectClass::OrvelMagicField;

// Every tick of damage or healing over time a pulse deals.
struct PulseStates : EffectStates {
    // Both pointers serve as identities to compare with, so a record stays usable for counting
    // even after its object has died or left the map.
    struct Tick {
        const OrvelObject* target;
        const OrvelObject* from;
        int32_t amount;
    };
    std::vector<Tick> damage, heals;
    // The override records the call and does not pass it on, so a pulse takes no HP from its
    // target here. A monster can therefore take five pulses without dying, and the tests count
    // calls instead of HP.
    void so_mobile_DamageOverTime(OrvelObject& self, OrvelObject* attacker, int32_t amount, uint16_t, bool,
                                  int32_t*) override {
        damage.push_back({&self, attacker, amount});
    }
    void so_mobile_HPHealOverTime(OrvelObject& self, OrvelObject* caster, int32_t amount, uint16_t) override {
        heals.push_back({&self, caster, amount});
    }
    // Adds the comparison result, 0 or 1, per record, so a target hit by five pulses counts 5 and
    // one that was not reached counts 0.
    size_t DamageOn(const OrvelObject* o) const {
        size_t n = 0;
        for (const Tick& t : damage) n += t.target == o;
        return n;
    }
    bool Healed(const OrvelObject* o) const {
        for (const Tick& t : heals)
            if (t.target == o) return true;
        return false;
    }
};

class MagicFields : public SkillEffect {
protected:
    void SetUp() override {
        SkillEffect::SetUp();
        // The recorder goes in for each mobile kind, since players and monsters can both stand in
        // a field. A pulse that reached a kind it must spare then shows up in the records.
        for (uint8_t k : combat::kMobileKinds) ObjectOpsTable<abstate::ObjectOps>::Install(k, &pulses);
        magicfield::InstallMagicFieldPulse();
    }
    void TearDown() override {
        // Fields() returns a copied list of handles, so freeing while looping is fine. The fields
        // go before the pulse hook is removed and the base scene is torn down, because they live
        // in the global object manager and not in this fixture.
        for (ObjectHandle h : Fields()) Free(h);
        MagicFieldPulse::Install(nullptr);
        SkillEffect::TearDown();
    }
    // A damage field of 10 s pulsing every 2 s, radius 200.
    static Skill DamageField(uint16_t id) {
        Skill s = Hit(id, 2);
        s.Col<int32_t>(I::kAreaWidth, 400);
        s.Special(0, magicfield::kDamageLife, 10000).Special(1, magicfield::kInterval, 2000);
        return s;
    }
    // The healing counterpart with the same 10 s life, 2 s interval and width of 400, but built on
    // Bolt and with an amount of 40 per pulse, which the heal test reads back from the record.
    static Skill HealField(uint16_t id) {
        Skill s = Bolt(id, 300);
        s.Col<int32_t>(I::kAreaWidth, 400);
        s.Special(0, magicfield::kHealLife, 10000).Special(1, magicfield::kInterval, 2000);
        s.Special(2, magicfield::kHealAmount, 40);
        return s;
    }
    static std::vector<ObjectHandle> Fields() {
        std::vector<ObjectHandle> out;
        // Asks for each slot of the pool by its handle. The bound must match the pool's size of
        // 250, which ThePoolOfTwoHundredFiftyRefusesTheNextField checks; with a smaller bound,
        // fields in the upper slots would be missed here and in TearDown.
        for (uint16_t i = 0; i < 250; ++i) {
            const ObjectHandle h = oh_Make(ObjectKind::MagicField, i);
            if (g_OrvelObjectManager.som_GetObject(h) != nullptr) out.push_back(h);
        }
        return out;
    }
    // Gives null for an empty slot. The cast is unchecked, so the handle must be one of a magic
    // field.
    static OrvelMagicField* FieldOf(ObjectHandle h) {
        return static_cast<OrvelMagicField*>(g_OrvelObjectManager.som_GetObject(h));
    }
    static void Free(ObjectHandle h) {
        if (OrvelMagicField* f = FieldOf(h)) {
            // A field still marked on the map is taken off it before its slot is given back. A
            // handle whose field has already ended is skipped, so freeing twice does no harm.
            if (f->so_IsMarked()) f->so_Unmark(0, false, 3);
            g_OrvelObjectManager.som_FreeObject(h, 0, 0);
        }
    }
    // One routine of the field per tick up to the tick given.
    static void RunTo(ObjectHandle h, uint32_t tick) {
        uint16_t index = 0;
        oh_Decode(h, &index);
        while (g_Tick < tick) {
            ++g_Tick;
            // The field is looked up again each tick because its own routine may free it at its
            // end. The clock still runs on to the wanted tick after that.
            if (OrvelMagicField* f = FieldOf(h)) f->so_Routine(nullptr, index);
        }
    }
    ObjectHandle Spread(OrvelObject& caster, uint16_t skill, int32_t x, int32_t y = 500) {
        LocationRecord at{x, y};
        magicfield::smo_MagicFieldSpread(caster, g_SkillDataBox.sdb_FindSkill(skill), at, 0);
        const std::vector<ObjectHandle> all = Fields();
        // Returns the field in the highest used slot, or kNoObject when there is none. With
        // several fields alive this need not be the one just spread, so such tests read Fields()
        // instead.
        return all.empty() ? kNoObject : all.back();
    }

    // Another monster of the loaded data (loading again would free the first's).
    OrvelMob* Like(const OrvelMob& m, int32_t x) {
        OrvelMob* o = Monster(x);
        // Copies only the monster's data ID, which points at data already loaded. The position is
        // the new one, and null is passed on when no monster could be made.
        if (o != nullptr) o->sm_SetMobData(m.so_GetMobID());
        return o;
    }

    PulseStates pulses;
};

TEST_F(MagicFields, TwoSecondPulsesOverTenSecondsGiveFiveAndTheFieldIsFreedAtItsEnd) {
    Load({DamageField(900)});
    OrvelPlayer* a = Caster(500, {});
    OrvelMob* m = Foe(650);
    OrvelMob* far = Like(*m, 950);
    const uint32_t start = g_Tick;
    const ObjectHandle h = Spread(*a, 900, 600);
    ASSERT_NE(h, kNoObject);
    EXPECT_EQ(FieldOf(h)->so_GetLocationX(), 600);

    // A tick is 100 ms, so 2 s are 20 ticks and 10 s are 100. The first pulse comes with the first
    // routine and four more follow at 20-tick steps, which makes five before tick 100. The second
    // monster stands 350 from the centre, beyond the radius of 200.
    RunTo(h, start + 99);
    EXPECT_EQ(pulses.DamageOn(m), 5u);
    EXPECT_EQ(pulses.DamageOn(far), 0u) << "outside the radius";
    EXPECT_EQ(pulses.DamageOn(a), 0u) << "never its owner";
    ASSERT_NE(FieldOf(h), nullptr);
    RunTo(h, start + 100);
    EXPECT_EQ(FieldOf(h), nullptr);
    EXPECT_EQ(pulses.DamageOn(m), 5u);
}

TEST_F(MagicFields, AFieldWhoseCasterIsGoneOrDeadStopsPulsingButStillEnds) {
    Load({DamageField(900)});
    struct Case {
        const char* name;
        void (*lose)(OrvelPlayer&);
    } cases[] = {
        {"dead", [](OrvelPlayer& p) { p.so_SetMode(3); }},
        {"off the map", [](OrvelPlayer& p) { p.so_Unmark(0, false, 3); }},
    };
    OrvelMob* m = Foe(650);
    // Each case needs a new caster, as the one before is dead or off the map. The monster and the
    // record list are shared, hence the clear at the end of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrvelPlayer* a = Caster(500, {});
        const uint32_t start = g_Tick;
        const ObjectHandle h = Spread(*a, 900, 600);
        RunTo(h, start + 1);
        EXPECT_EQ(pulses.DamageOn(m), 1u);
        c.lose(*a);
        // Four more pulses would fall due by this tick. The count staying at 1 shows they were
        // dropped, while the field itself lives on to tick 100.
        RunTo(h, start + 99);
        EXPECT_EQ(pulses.DamageOn(m), 1u);
        EXPECT_FALSE(FieldOf(h)->smf_HasOwner());
        RunTo(h, start + 100);
        EXPECT_EQ(FieldOf(h), nullptr);
        pulses.damage.clear();
    }
}

TEST_F(MagicFields, ArgumentsFourteenAndFortyNineTogetherSpreadTwoFields) {
    Skill both = DamageField(900);
    both.Special(2, magicfield::kHealLife, 4000);
    Load({both});
    OrvelPlayer* a = Caster(500, {});
    Spread(*a, 900, 600);
    const std::vector<ObjectHandle> fields = Fields();
    ASSERT_EQ(fields.size(), 2u);
    std::vector<int> kinds;
    for (ObjectHandle h : fields) kinds.push_back(FieldOf(h)->smf_Setup().kind);
    // Sorting makes the check independent of which field took the lower slot. The expected list is
    // written in ascending order, so it relies on kDamage being less than kHeal.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{OrvelMagicField::kDamage, OrvelMagicField::kHeal}));
    // The clock has not moved since the spread, so the end is g_Tick plus the field's own life:
    // 10000 ms give 100 ticks, 4000 ms give 40.
    for (ObjectHandle h : fields)
        EXPECT_EQ(FieldOf(h)->smf_EndTick(),
                  g_Tick + (FieldOf(h)->smf_Setup().kind == OrvelMagicField::kDamage ? 100u : 40u));
}

TEST_F(MagicFields, AHealFieldHealsItsOwnerAndItsPartyOnly) {
    Load({HealField(901)});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* member = Enter(560);
    OrvelPlayer* stranger = Enter(540);
    OrvelPlayer* otherParty = Enter(580);
    // Everyone stands within 50 of the centre at 550, well inside the radius, so whoever is left
    // out is left out by party or kind and not by distance.
    OrvelMob* m = Foe(600);
    PlayerState::Of(*a)->partyNo = 12;
    PlayerState::Of(*member)->partyNo = 12;
    PlayerState::Of(*otherParty)->partyNo = 13;
    const uint32_t start = g_Tick;
    const ObjectHandle h = Spread(*a, 901, 550);
    RunTo(h, start + 1);
    EXPECT_TRUE(pulses.Healed(a));
    EXPECT_TRUE(pulses.Healed(member));
    EXPECT_FALSE(pulses.Healed(stranger));
    EXPECT_FALSE(pulses.Healed(otherParty));
    EXPECT_FALSE(pulses.Healed(m));
    ASSERT_FALSE(pulses.heals.empty());
    EXPECT_EQ(pulses.heals[0].amount, 40);
    EXPECT_EQ(pulses.heals[0].from, a);
    EXPECT_TRUE(pulses.damage.empty());
}

TEST_F(MagicFields, ThePoolOfTwoHundredFiftyRefusesTheNextField) {
    Load({DamageField(900)});
    OrvelPlayer* a = Caster(500, {});
    std::vector<ObjectHandle> held;
    for (;;) {
        ObjectHandle h = kNoObject;
        if (g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MagicField) == nullptr) break;
        held.push_back(h);
    }
    ASSERT_EQ(held.size(), 250u);
    // Exactly one slot is opened again. The first spread takes it, and the second finds the pool
    // full and must leave the number of fields unchanged.
    Free(held.back());
    held.pop_back();
    EXPECT_NE(Spread(*a, 900, 600), kNoObject);
    const size_t before = Fields().size();
    Spread(*a, 900, 600);
    EXPECT_EQ(Fields().size(), before);
    for (ObjectHandle h : held) Free(h);
}

// The cast end of a field skill spreads the field at the cast point and
// reserves its blast there.
TEST_F(MagicFields, APointCastSpreadsItsFieldAtTheCastPoint) {
    Load({DamageField(900)});
    OrvelPlayer* a = Caster(500, {900});
    PointCast(*a, 900, 620, 500);
    // The cast end comes from the cast routine, so up to three ticks are given for it. The loop
    // ends as soon as a field exists, before another routine could add to it.
    for (int i = 0; i < 3 && Fields().empty(); ++i) {
        ++g_Tick;
        skillcast::smo_CastRoutine(*a);
    }
    const std::vector<ObjectHandle> fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(FieldOf(fields[0])->so_GetLocationX(), 620);
    EXPECT_EQ(FieldOf(fields[0])->smf_Setup().owner, a->so_OwnHandle());
    EXPECT_TRUE(Has(Sent(*a), 9, 87));
}

} // namespace
} // namespace cast_test
