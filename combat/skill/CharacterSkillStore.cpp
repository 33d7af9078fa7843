/*
 * Gives players their own combat operations and the store behind them. InstallCharacterSkillStore
 * registers one PlayerCombatOps object for the Player kind; calls made through the operations
 * table then reach the skill list, the passive list, the toggle functions or the item actions of
 * the player passed in. The lists are reached through CharacterSkillStore::OfPlayer, which reads
 * the player's Combat feature slot. Starting a cool time is the one longer path:
 * sp_SetSkillCoolTime lets item actions scale the times, stores them in the list and tells the
 * client when they were changed.
 */
#include "combat/skill/CharacterSkillStore.h"

#include <algorithm>
#include <cstring>

#include "combat/CombatObjectOps.h"
#include "combat/skill/CharacterPassiveListOps.h"
#include "combat/skill/ClassSkills.h"
#include "combat/skill/SkillToggle.h"
#include "combat/SkillNames.h"
#include "combat/SkillDataBox.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "world/ObjectHandle.h"
#include "foundation/RandomTable.h"
#include "player/PlayerService.h"
#include "player/MobileClass.h"
#include "player/CharClass.h"
#include "itemfeature/ItemFeatureService.h"
#include "server/ProtocolPacket.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObject.h"

namespace {

// OfPlayer takes a non-const player, so the const queries below need this cast to reach the list;
// they only read through it.
CharaterSkillList& SkillStoreList(const OrvelObjectClass::OrvelObject& self) {
    return CharacterSkillStore::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).skills;
}

// The player's own 18/33.
void SendNewCoolTime(OrvelObjectClass::OrvelObject& player, uint16_t skill, uint32_t seconds) {
    player::ObjectOps::Of(player).so_ply_NewSkillCoolTime(player, skill, seconds);
}

// One object serves all players, so it must stay without fields of its own: whatever belongs to a
// player is looked up from self on each call.
class PlayerCombatOps : public combat::MobileObjectOps {
public:
    // A hit on a monster takes the class's rate against monsters at the
    // player's level (1 to 150); other targets, or no such row, keep it.
    int32_t so_AdjustOutgoingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                                    int32_t damage) override {
        if (target == nullptr || target->so_ObjectType() != ObjectKind::Mob ||
            self.so_ObjectType() != ObjectKind::Player)
            return damage;
        const uint32_t level = player::ObjectOps::Of(self).so_GetLevel(self);
        const CharClassLevelRow& row = smo_GetCharClass(self).cc_GetRowGuarded(level);
        // The row is used only if it carries the level that was asked for. With level 0, or a row
        // whose level differs, null is passed instead of another level's rate.
        const bool read = level >= 1 && uint32_t(row.level) == level;
        return combat::PlayerHitOnMonster(read ? &row : nullptr, damage, g_RandomTable.rt_TableRandom(2));
    }
    // The item actions' area damage reduction.
    int32_t so_AdjustIncomingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                    int32_t damage) override {
        return itemfeature::ObjectOps::Of(self).sp_AreaDamageReduction(self, attacker, damage);
    }
    void so_ply_WeaponSpeedSet(OrvelObjectClass::OrvelObject& self) override { combat::sp_WeaponSpeedSet(self); }
    void so_ply_WeaponRangeSet(OrvelObjectClass::OrvelObject& self) override { combat::sp_WeaponRangeSet(self); }
    void sp_ClearLearnedSkills(OrvelObjectClass::OrvelObject& self) override { SkillStoreList(self).csl_Clear(); }
    void csl_Store(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        SkillStoreList(self).csl_Store(body, n);
    }
    int csl_Count(const OrvelObjectClass::OrvelObject& self) override { return SkillStoreList(self).csl_Count(); }
    int csl_EmpowerSummary(const OrvelObjectClass::OrvelObject& self) override {
        return SkillStoreList(self).csl_EmpowerSummary();
    }
    // Used points are not counted separately: they are the sum of the levels in the learned
    // entries, so this and csl_EmpowerSummary cannot drift apart.
    int32_t csl_UsedEmpowerPoints(const OrvelObjectClass::OrvelObject& self) override {
        return SkillStoreList(self).csl_EmpowerSummary();
    }
    int csl_FillSaveBuffer(OrvelObjectClass::OrvelObject& self, uint8_t* buffer, int start, int mode,
                           int maxRecords) override {
        return SkillStoreList(self).csl_FillSaveBuffer(buffer, start, mode, maxRecords);
    }
    int csl_FillClientBuffer(OrvelObjectClass::OrvelObject& self, uint8_t* buffer, int start, int* count) override {
        return SkillStoreList(self).csl_FillClientBuffer(buffer, start, count);
    }
    void sp_LearnSkill(OrvelObjectClass::OrvelObject& self, uint16_t skill) override { SkillStoreList(self).csl_Learn(skill); }
    void sp_SetSkillCoolTime(OrvelObjectClass::OrvelObject& self, uint16_t skill, uint32_t coolMs, int32_t group,
                             uint32_t groupMs, uint32_t cutMs) override {
        ::sp_SetSkillCoolTime(self, skill, coolMs, group, groupMs, cutMs);
    }
    void csl_Toggle_AllOff(OrvelObjectClass::OrvelObject& self) override { skilltoggle::csl_Toggle_AllOff(self); }
    void csl_Toggle_CheckUsable(OrvelObjectClass::OrvelObject& self) override { skilltoggle::csl_Toggle_CheckUsable(self); }
    bool csl_Toggle_AnyOn(OrvelObjectClass::OrvelObject& self) override { return SkillStoreList(self).csl_Toggle_AnyOn(); }
    void csl_Toggle_CancelAll(OrvelObjectClass::OrvelObject& self) override { skilltoggle::csl_Toggle_CancelAll(self); }
    int sp_ClassSkills(const OrvelObjectClass::OrvelObject& self, uint32_t typeA, uint32_t typeB, ClassSkill* out,
                       int max) override {
        return ClassSkills::Collect(self, typeA, typeB, out, max);
    }
    void psl_Clear(OrvelObjectClass::OrvelObject& self) override { CharacterSkillStore::OfPlayer(self).passives.cpl_Clear(); }
    void psl_Store(OrvelObjectClass::OrvelObject& self, const uint16_t* ids, int count) override {
        CharacterPassiveList& passives = CharacterSkillStore::OfPlayer(self).passives;
        // Fills the list without the condition-2 walk, so no states are set here; sp_LearnPassive
        // is the path that sets them. A null array stores nothing.
        for (int i = 0; ids != nullptr && i < count; ++i) passives.psl_Store(ids[i]);
    }
    void sp_LearnPassive(OrvelObjectClass::OrvelObject& self, uint16_t id) override { passive::sp_LearnPassive(self, id); }
    void sp_UnlearnPassive(OrvelObjectClass::OrvelObject& self, uint16_t id) override {
        CharacterSkillStore::OfPlayer(self).passives.cpl_Unlearn(id);
    }
    bool sp_IsPassiveLearned(const OrvelObjectClass::OrvelObject& self, uint16_t id) override {
        return CharacterSkillStore::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).passives.cpl_IsLearned(id);
    }
    bool sp_KnowsPassive(const OrvelObjectClass::OrvelObject& self, const char* name) override {
        // The name is resolved to an index first, then the index must be of the passive kind
        // before its ID is looked up. Without that test an active skill's ID could match a passive
        // with the same number.
        const int32_t v = name != nullptr ? SkillDataBoxNames::FindField(name) : -1;
        return v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kPassive &&
               sp_IsPassiveLearned(self, uint16_t(SkillDataBoxNames::IDOf(v)));
    }
    void sp_PassiveOnEvent(OrvelObjectClass::OrvelObject& self, int condition, OrvelObjectClass::OrvelObject* target,
                           int flag) override {
        // An event without a target acts on the player itself. The replacement matters because
        // cpl_SetAbstate returns 0 for a null target.
        passive::cpl_SetAbstate(condition, self, target != nullptr ? target : &self, flag);
    }
    void cpl_RecalcParam(OrvelObjectClass::OrvelObject& self, Parameter::Container& c) override {
        passive::cpl_RecalcParam(self, c);
    }
};

} // namespace

CharacterSkillStore& CharacterSkillStore::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    return player.so_FeatureStateOrMake<CharacterSkillStore>(ObjectFeature::Combat);
}

void sp_SetSkillCoolTime(OrvelObjectClass::OrvelObject& player, uint16_t skill, uint32_t coolMs, int32_t group,
                         uint32_t groupMs, uint32_t cutMs) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SetSkillCoolTime");
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(player).skills;
    // With cool times ignored the list is left untouched, and the client gets 0 seconds so that it
    // does not show a wait the server does not keep.
    if (list.csl_IgnoreCoolTime()) {
        SendNewCoolTime(player, skill, 0);
        return;
    }
    bool changed = false;
    const SkillDataIndex* record = g_SkillDataBox.sdb_FindSkill(skill);
    itemfeature::ObjectOps& items = itemfeature::ObjectOps::Of(player);
    if (ItemActionObserveManager* observer = items.so_GetItemActionObserver(player);
        observer != nullptr && record != nullptr && !record->GroupRows.empty()) {
        itemfeature::ItemActionResults results;
        // One run covers every group of the skill.
        if (items.EventRunSkill(player, observer, results, skill, 1, nullptr)) {
            // The rate function works on signed 32-bit values: the time is capped at INT32_MAX
            // before the call, since a larger one would turn negative, and a negative result is
            // raised to 0 before it becomes unsigned again.
            coolMs = uint32_t(std::max(0, itemfeature::ItemActionResult_ApplyRate(results, int32_t(std::min<uint32_t>(coolMs, INT32_MAX)))));
            groupMs = uint32_t(std::max(0, itemfeature::ItemActionResult_ApplyRate(results, int32_t(std::min<uint32_t>(groupMs, INT32_MAX)))));
            changed = true;
        }
    }
    // The scaled times go in whole; csl_SetCoolTime subtracts cutMs itself, so taking it off here
    // as well would shorten the wait twice.
    list.csl_SetCoolTime(skill, coolMs, group, groupMs, cutMs);
    // The client is told whole seconds after the cut: 12500 ms with a cut of 500 gives 12. The
    // comparison guards the unsigned subtraction, so a cut as long as the cool time gives 0.
    // Without a fired item action nothing is sent.
    if (changed) SendNewCoolTime(player, skill, coolMs > cutMs ? (coolMs - cutMs) / 1000 : 0);
}

void InstallCharacterSkillStore() {
    // Static because the table is given its address: the object has to outlive this function.
    static PlayerCombatOps ops;
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &ops);
}
