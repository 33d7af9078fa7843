#include "combat/MonsterAttackRow.h"

#include "foundation/DataBoxFields.h"

namespace combat {

bool MonsterAttackRow(const MobDataBox::MobEntry& entry, uint32_t weapon, AttackRow* out) {
    if (out == nullptr || weapon >= entry.weaponCount) return false;
    const MobDataBox::WeaponSlot& slot = entry.weapons[weapon];
    if (slot.weapon == nullptr) return false;
    AttackRow row;
    row.delayMs = DataBoxField::U16(slot.weapon, kWeaponSwingMs);
    CombatService::SkillValues skill;
    if (slot.skillIndex != MobDataBox::kNoSkill && CombatService::Get().sdb_SkillValues(slot.skillIndex, &skill))
        row.range = skill.reach;
    row.abstate = slot.abStateIndex;
    if (row.abstate < MobDataBox::kNoAbState) {
        row.strength = 1;
        row.chancePerMille = DataBoxField::U16(slot.weapon, MobWeaponField::kAbStateValue);
    }
    *out = row;
    return true;
}

} // namespace combat
