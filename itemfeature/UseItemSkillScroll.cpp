// The skill scroll: the scroll's index name is the skill it teaches. The
// checks run before the cast; once the database took the scroll, the
// learning itself goes to the database (18/1), whose answer teaches.
#include <cstring>
#include <string>

#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillTeach.h"
#include "foundation/AssertClass.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBox.h"
#include "itemfeature/GatherProduce.h"
#include "itemfeature/UsedItemEffect.h"
#include "world/OrvelPlayer.h"

namespace UseEffect {

namespace {

// Two refusals of the check: the skill is already known, or the skill demanded before it isn't.
constexpr uint16_t kScrollLearned = 1803, kScrollPrecondition = 1804;

// The skill a scroll names: the trie's value, or -1 (logged).
int32_t ScrollSkill(uint16_t itemID) {
    // The item's index name must equal the skill's name, as that is the only link between the two.
    // An item without a name ends as -1, like a name that isn't found.
    const char* name = g_ItemDataBox.idb_GetIndexName(itemID);
    const int32_t value = name != nullptr ? SkillDataBoxNames::FindField(name) : -1;
    if (value < 0) g_Assert.ac_AssertFail("OrvelPlayer::sp_uie_skillscroll : Cannot found matched skill", itemID);
    return value;
}

class UseItemSkillScroll final : public UseItemNormal {
public:
    // Resolves the scroll to a skill and then follows one of two roads, passive or active. Both
    // ask first whether the skill is learned, then whether its data is there, and last whether its
    // precondition holds, so a known skill answers kScrollLearned even if its row is missing.
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell* cell) const override {
        if (cell == nullptr) return kUseInvalid;
        const int32_t value = ScrollSkill(cell->iic_Item.ir_ItemID);
        if (value < 0) return kUseInvalid;
        // The found value carries both the ID and the kind; IDs of the two kinds go to different
        // lists and data boxes, so the ID alone isn't enough.
        const uint16_t id = SkillDataBoxNames::IDOf(value);
        const CharacterSkillStore& store = CharacterSkillStore::OfPlayer(p);
        if (SkillDataBoxNames::KindOf(value) == SkillDataBoxNames::kPassive) {
            if (store.passives.cpl_IsLearned(id)) return kScrollLearned;
            const PassiveSkill* row = g_PassiveDataBox.pdb_FindPassive(id);
            // The row's first two bytes must repeat the ID. This catches a lookup that yields
            // another skill's row, whose previous step would otherwise be checked by mistake.
            uint16_t rowID = 0xFFFF;
            if (row != nullptr) std::memcpy(&rowID, row->raw, 2);
            if (row == nullptr || rowID != id) {
                g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_uie_SkillScroll_CanUse : Invalid Passive", id);
                return kUseInvalid;
            }
            const char* prev = reinterpret_cast<const char*>(row->raw + PassiveDataBox::kPrevStep);
            return store.passives.cpl_PreSkillCheck(prev, SkillDataBoxNames::kNameWidth) ? uint16_t(kUseDone)
                                                                                       : kScrollPrecondition;
        }
        if (store.skills.csl_IsLearn(id)) return kScrollLearned;
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
        // Both pointers are needed: the demanded skill is read from SkillInfo below.
        if (skill == nullptr || skill->SkillInfo == nullptr) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_uie_SkillScroll_CanUse : Invalid Activ", id);
            return kUseInvalid;
        }
        // A production recipe asks its field and mastery instead.
        if (const GatherProduce::Recipe* recipe = GatherProduce::g_RecipeBook.rb_Find(id))
            return GatherProduce::csl_PreProduceCheck(store.skills, recipe);
        // The row's demanded skill, bounded by its field.
        const char* field = reinterpret_cast<const char*>(skill->SkillInfo->raw + SkillDataIndex::kDemandSk);
        // The length is limited because a name that fills the whole field has no closing zero.
        const std::string demand(field, strnlen(field, SkillDataBoxNames::kNameWidth));
        // An empty field is handed on as "-", the same mark the use-effect table has for no state.
        return store.skills.csl_PreSkillCheck(demand.empty() ? "-" : demand.c_str()) ? uint16_t(kUseDone) : kScrollPrecondition;
    }

    void uib_Effect(Player& p, const ItemRecord& used, const UsedItemEntry&) const override {
        // The entry is tested before the name lookup, so a bad item ID is logged as such and sends
        // no request.
        if (g_ItemDataBox[used.ir_ItemID] == nullptr) {
            g_Assert.ac_AssertFail("UseEffect::UseItemSkillScroll::uib_Effect : Invalid item", used.ir_ItemID);
            return;
        }
        // The skill is looked up afresh from the used item, since the check keeps nothing between
        // its call and this one.
        const int32_t value = ScrollSkill(used.ir_ItemID);
        if (value < 0) return;
        // The kind goes along with the ID so that the request says which of the two skill lists is
        // meant.
        skillteach::sp_SendTeachRequest(p, SkillDataBoxNames::IDOf(value),
                                        SkillDataBoxNames::KindOf(value) == SkillDataBoxNames::kPassive);
    }
};

const UseItemSkillScroll kSkillScroll;

} // namespace

const UseItemBase& SkillScroll() { return kSkillScroll; }

} // namespace UseEffect
