// A held state of sub-state type 107 lays a magic field of its skill for its
// caster at the holder, each pass: a damage or a healing field by the
// skill's arguments, and a failed pass for anything else.
#include "tests/combat/SkillEffectScene.h"

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/SubStateActors.h"
#include "combat/MagicField.h"
#include "world/ObjectHandle.h"
#include "world/OrvelMagicField.h"

namespace cast_test {
namespace {

using namespace AbnormalStateContainer;
using OrvelObjectClass::OrvelMagicField;

constexpr uint32_t kIndex = 733;  // a free state index bound for the test
constexpr uint32_t kMagicFieldType = 107;

// Binds kIndex to a state of type 107 on top of the skill scene. The global row points at the
// members entry and, through it, row and sub, so TearDown must restore the row before the fixture
// is destroyed.
class StateFields : public SkillEffect {
protected:
    void SetUp() override {
        SkillEffect::SetUp();
        saved = *TheAbstateActorTable().aat_Row(kIndex);
        sub.Type = kMagicFieldType;
        sub.KeepTime = 60000;
        row.AbStateIndex = kIndex;
        row.ID = uint16_t(kIndex);
        entry.row = &row;
        // Strengths other than 1 get the shared empty sub-state, so they have no effect but can
        // still be read.
        for (auto& slot : entry.slot) slot.subAbState = &AbnormalStateDictionary::SubAbState::sas_Empty();
        entry.slot[1].subAbState = &sub;
        AbstateActorRow& r = *TheAbstateActorTable().aat_Row(kIndex);
        r.actor = TheActorCluster().ac_GetActor(kMagicFieldType);
        r.entry = &entry;
        r.subType = uint16_t(kMagicFieldType);
    }
    // Frees the fields the passes laid before the scene itself is taken down. A field still marked
    // on the map is unmarked first, so the map keeps no entry for a freed object. Fields returns a
    // list of its own, so freeing during the loop does not disturb it.
    void TearDown() override {
        for (ObjectHandle h : Fields())
            if (auto* f = static_cast<OrvelMagicField*>(g_OrvelObjectManager.som_GetObject(h))) {
                if (f->so_IsMarked()) f->so_Unmark(0, false, 3);
                g_OrvelObjectManager.som_FreeObject(h, 0, 0);
            }
        *TheAbstateActorTable().aat_Row(kIndex) = saved;
        SkillEffect::TearDown();
    }
    // Argument 105 carries the skill ID as a signed 32-bit number, wider than the 16 bits of a
    // skill's own ID, which lets a test give one that does not fit.
    void Names(int32_t skill) {
        entry.slot[1].argument[0] = {105, skill};
    }
    // A null caster leaves the handle and the registration number at their defaults, which stands
    // for a caster who is gone.
    AbstateElementInObject Held(OrvelObject* caster) {
        AbstateElementInObject e;
        e.abstateIndex = kIndex;
        e.strength = 1;
        e.endTick = g_Tick + 600;
        if (caster != nullptr) {
            e.casterHandle = caster->so_OwnHandle();
            e.casterRegNo = int32_t(caster->so_GetRegistNumber());
        }
        return e;
    }
    bool Pass(AbstateElementInObject& e, OrvelObject& holder) {
        return TheAbstateActorTable().aat_Actor(kIndex)->sasa_Routine(&e, &holder, uint16_t(kIndex));
    }
    // Tries the handles of the magic field kind from index 0 to 249, so the result is in rising
    // order of index.
    static std::vector<ObjectHandle> Fields() {
        std::vector<ObjectHandle> out;
        for (uint16_t i = 0; i < 250; ++i) {
            const ObjectHandle h = oh_Make(ObjectKind::MagicField, i);
            if (g_OrvelObjectManager.som_GetObject(h) != nullptr) out.push_back(h);
        }
        return out;
    }
    // An ordinary hit becomes a field skill through its area width and two specials: the kind of
    // field in the first and the interval in the second.
    static Skill Field(uint16_t id, int kind) {
        Skill s = Hit(id, 2);
        s.Col<int32_t>(I::kAreaWidth, 400);
        s.Special(0, kind, 10000).Special(1, magicfield::kInterval, 2000);
        return s;
    }

    SubAbStateInfo sub{};
    AbnormalStateInfo row{};
    AbnormalStateDictionary::AbStateEntry entry{};
    AbstateActorRow saved;
};

TEST_F(StateFields, EachPassLaysTheSkillsFieldForTheCasterAtTheHolder) {
    // 902 is a plain hit without a field special, and 903 is left out on purpose so that its
    // lookup fails.
    Load({Field(900, magicfield::kDamageLife), Field(901, magicfield::kHealLife), Hit(902, 2)});
    OrvelPlayer* caster = Caster(500, {});
    OrvelMob* holder = Foe(700, 640);
    // The row with 0x10000 + 900 matters because cut to 16 bits it would read as 900 and lay a
    // damage field; it must fail instead.
    struct Case {
        const char* what;
        int32_t skill;
        bool casterThere, passes;
        uint8_t fieldKind;  // 0: no field
    } cases[] = {
        {"damage field", 900, true, true, OrvelMagicField::kDamage},
        {"healing field", 901, true, true, OrvelMagicField::kHeal},
        {"a skill of neither kind", 902, true, false, 0},
        {"an unknown skill", 903, true, false, 0},
        {"a skill id past 16 bits", 0x10000 + 900, true, false, 0},
        {"the caster gone", 900, false, false, 0},
    };
    for (const Case& c : cases) {
        Names(c.skill);
        AbstateElementInObject e = Held(c.casterThere ? caster : nullptr);
        // Fields from earlier rows stay standing until TearDown, so each row is compared with the
        // count just before its own pass.
        const size_t before = Fields().size();
        EXPECT_EQ(Pass(e, *holder), c.passes) << c.what;
        const std::vector<ObjectHandle> after = Fields();
        if (c.fieldKind == 0) {
            EXPECT_EQ(after.size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(after.size(), before + 1) << c.what;
        // The last handle is taken as the new field, which holds while nothing is freed between
        // rows and a new field gets a higher index than those before it.
        auto* f = static_cast<OrvelMagicField*>(g_OrvelObjectManager.som_GetObject(after.back()));
        // The field lies where the holder stands, at 700 and 640, yet its owner is the caster, who
        // was placed elsewhere.
        EXPECT_EQ(f->so_GetLocationX(), 700) << c.what;
        EXPECT_EQ(f->so_GetLocationY(), 640) << c.what;
        EXPECT_EQ(f->smf_Setup().kind, c.fieldKind) << c.what;
        EXPECT_EQ(f->smf_Setup().owner, caster->so_OwnHandle()) << c.what;
    }
}

} // namespace
} // namespace cast_test
