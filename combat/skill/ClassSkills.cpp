/*
 * Lists a player's learned skills that belong to either of two classes, each paired with the item
 * index of its book. One pass walks the active-skill box and a second the passive box, both
 * appending to the caller's array until max is reached, so actives come first and passives are the
 * ones cut off.
 */
#include "combat/skill/ClassSkills.h"

#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterSkillStore.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"

namespace ClassSkills {

namespace {

constexpr size_t kNameWidth = 32;
constexpr size_t kPassiveID = 0;

// A skill's book is the item of the same index name.
uint16_t BookOf(const void* row, size_t nameAt) {
    const DataBoxField::Name name(row, nameAt, kNameWidth);
    return g_ItemDataBox.idb_IndexFromName(name.c_str());
}

} // namespace

int Collect(const OrvelObjectClass::OrvelObject& player, uint32_t typeA, uint32_t typeB,
            combat::ObjectOps::ClassSkill* out, int max) {
    auto& store = CharacterSkillStore::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(player));
    int n = 0;
    for (int i = -1; g_SkillDataBox.sdb_NextIndex(&i) && n < max;) {
        const SkillDataIndex* skill = g_SkillDataBox.sdb_GetByIndex(i);
        if (skill == nullptr || skill->SkillInfo == nullptr || !store.skills.csl_IsLearn(skill->sdi_ID())) continue;
        const uint32_t usable = SkillDataIndex::sdi_Read<uint32_t>(skill->SkillInfo, SkillDataIndex::kUsableClass);
        if (usable != typeA && usable != typeB) continue;
        // The book is stored unchecked: an active skill whose name matches no item is still
        // listed, while a passive without a book is not.
        out[n++] = {skill->sdi_ID(), BookOf(skill->SkillInfo->raw, SkillDataIndex::kInxName)};
    }
    for (int i = -1; g_PassiveDataBox.pdb_NextIndex(&i) && n < max;) {
        const PassiveSkill* row = g_PassiveDataBox.pdb_GetByIndex(i);
        const uint16_t id = DataBoxField::U16(row, kPassiveID);
        if (!store.passives.cpl_IsLearned(id)) continue;
        const uint16_t book = BookOf(row, PassiveDataBox::kInxName);
        const ItemDataBox::ItemEntry* entry = g_ItemDataBox[book];
        if (book == ItemDataBox::kNoItem || entry == nullptr || entry->info == nullptr) continue;
        // A passive's class is read from its book, not from its own row, which is why one without
        // book data is skipped above.
        const uint32_t use = DataBoxField::U32(entry->info, ItemInfoField::kUseClass);
        if (use != typeA && use != typeB) continue;
        // The offset marks a passive in the shared list: passive 120 goes out as 30120, and the
        // reader has to subtract 30000.
        out[n++] = {uint16_t(id + kPassiveOffset), book};
    }
    return n;
}

} // namespace ClassSkills
