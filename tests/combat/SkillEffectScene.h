#pragma once
// The cast scene with states that a blast can set (held for their keep
// time) and a way to apply one blast entry to one target directly.
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillDamage.h"
#include "combat/skill/SkillMove.h"
#include "SkillCastScene.h"

namespace cast_test {

struct EffectStates : CastStates {
    std::vector<std::pair<const OrvelObject*, uint16_t>> sets;
    bool so_AbnormalState_SetByIndex(OrvelObject& self, OrvelObject*, int index, uint32_t, bool, uint32_t keepMs,
                                     uint32_t, int32_t) override {
        sets.push_back({&self, uint16_t(index)});
        Hold(&self, uint16_t(index), keepMs != 0 ? keepMs / 100 : 100);
        return true;
    }
};

class SkillEffect : public CastScene {
protected:
    using CastScene::CastScene;
    void SetUp() override {
        CastScene::SetUp();
        for (uint8_t k : combat::kMobileKinds) ObjectOpsTable<abstate::ObjectOps>::Install(k, &effectStates);
        skillblast::g_SkillResultBuffer.Reset();
    }
    // A damage skill at one target (server damage flag set) of the rules.
    static Skill Hit(uint16_t id, int32_t engagement) {
        Skill s = Bolt(id, 300);
        s.engagement = engagement;
        return s.WithServer(I::kDamageFlag, 1);
    }
    // One single blast of the skill on the target, as the blast list applies it.
    static void Blast(OrvelObject& caster, uint16_t skill, OrvelObject& target, int32_t counter, int32_t rate = 1000) {
        skillblast::g_SkillDamageSender.sds_Initialize();
        skillblast::g_SkillResultBuffer.Reset();
        skillblast::BlastEntry e;
        e.damageRate = rate;
        skillblast::smo_SkillBlast(caster, g_SkillDataBox.sdb_FindSkill(skill), target, 0, counter, &e, 1, 1000);
    }
    // The skills with the named ones among them as toggles.
    void LoadToggles(const std::vector<Skill>& skills, const std::vector<std::string>& toggles) {
        skill_test::Tables t;
        t.skills = skills;
        t.toggles = toggles;
        t.Write();
        ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
    }
    // A monster with the sample monster's data (HP 300 of 1000): players may hit it.
    OrvelMob* Foe(int32_t x, int32_t y = 500) {
        OrvelMob* m = Monster(x, y);
        if (m != nullptr) MonsterData(*m, 0);
        return m;
    }
    static const std::vector<skillblast::SkillDamageRecord>& Records() {
        return skillblast::g_SkillDamageSender.records;
    }

    EffectStates effectStates;
};

} // namespace cast_test
