/*
 * Decides whether a toggle skill may stay on and switches off those that may not. Turning a skill
 * on sets the on byte along its chain of steps and raises the player's routine-work mark; the
 * periodic check returns early without that mark, otherwise retests the toggles that are on
 * against HP and the equipped item. Refused ones have their held states ended and are handed to
 * skillblast to go off. The passes that switch off copy what they need out of the player's toggle
 * list before acting on it.
 */
#include "combat/skill/SkillToggle.h"

#include <vector>

#include "abstate/AbstateService.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterPassiveListOps.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillMove.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "player/PlayerPoints.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

namespace skilltoggle {

namespace {

using I = SkillDataIndex;
using Player = OrvelObjectClass::OrvelPlayer;
constexpr uint32_t kWeaponClass = 5, kShieldClass = 7;

// The skill's held states end (reset hook, bit and broadcast).
void EndStates(OrvelObjectClass::OrvelObject& player, const SkillDataIndex* skill) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    for (const I::AbStateSlot& s : skill->AbStates) {
        // An index past the state table marks a slot to pass over. The find comes first so that
        // only a state the object really holds is reset.
        if (s.index >= abstate::kAbstateCount) continue;
        abstate::AbstateFound found;
        if (states.asl_Find(player, uint16_t(s.index), &found)) states.so_AbnormalState_Reset(player, uint16_t(s.index));
    }
}

} // namespace

bool ctsl_CanUseSkill_WeaponType(const SkillDataIndex* skill, uint16_t itemID) {
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("CharacterToggleSkillList::ctsl_CanUseSkill_WeaponType : INVALID SKILL", 0);
        return false;
    }
    if (skill->SkillInfo == nullptr) {
        g_Assert.ac_AssertFail("CharacterToggleSkillList::ctsl_CanUseSkill_WeaponType : INVALID SKILL ActiveData", 0);
        return false;
    }
    const int32_t kind = I::sdi_Read<int32_t>(skill->SkillInfo, I::kWeaponKind);
    // With empty hands only kinds 2 and 6 pass, the same two that accept either item class below.
    if (itemID == ItemDataBox::kNoItem) return kind == 2 || kind == 6;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[itemID];
    if (entry == nullptr || entry->info == nullptr) {
        g_Assert.ac_AssertFail("CharacterToggleSkillList::ctsl_CanUseSkill_WeaponType : INVALID Item", int(itemID));
        return false;
    }
    const uint32_t itemClass = DataBoxField::U32(entry->info, ItemInfoField::kItemClass);
    // This comes before the kind is looked at, so even kinds 2 and 6 refuse an item that is
    // neither weapon nor shield.
    if (itemClass != kWeaponClass && itemClass != kShieldClass) return false;
    const int32_t type = int32_t(DataBoxField::U32(entry->info, ItemInfoField::kWeaponAttrib));
    // Kinds 0 and 1 compare a raw byte of the item row, 3 and 7 the item class, and the rest one
    // exact weapon type: kind 4 passes type 13 alone. An unlisted kind refuses.
    switch (kind) {
    case 0: return entry->info->raw[122] == 0;
    case 1: return entry->info->raw[122] == 1;
    case 2:
    case 6: return true;
    case 3: return itemClass == kWeaponClass;
    case 7: return itemClass == kShieldClass;
    case 4: return type == 13;
    case 5: return type == 5;
    case 8: return type == 2;
    case 9: return type == 10;
    case 10: return type == 3;
    case 11: return type == 11;
    case 12: return type == 18;
    case 13: return type == 17;
    case 14: return type == 19;
    default: return false;
    }
}

bool csl_Toggle_CanUseSkill(const SkillDataIndex* skill, OrvelObjectClass::OrvelObject* object) {
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(object);
    if (player == nullptr) return false;
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_Toggle_CanUseSkill : INVALID Skill", 0);
        return false;
    }
    // A skill without toggle rows is refused here; the loop alone would let it through to the
    // weapon test.
    if (skill->ToggleRows.empty()) return false;
    for (const ToggleSkill* row : skill->ToggleRows) {
        if (row == nullptr) return false;
        // Only rows with 0 in this field carry the HP condition; the others pass without it.
        if (I::sdi_Read<int32_t>(row, 32) != 0) continue;
        // The share is in thousandths, rounded down: with 5000 max HP and a share of 100 the floor
        // is 500, so 500 HP refuses and 501 passes. The product is taken in 64 bits because it can
        // exceed 32.
        const int64_t floor = int64_t(points::MaxHP(*player)) * I::sdi_Read<uint16_t>(row, 36) / 1000;
        if (int64_t(points::HP(*player)) <= floor) return false;
    }
    return ctsl_CanUseSkill_WeaponType(skill, passive::so_ply_EquipWeapon(*player));
}

void csl_Toggle_SetOnOff(OrvelObjectClass::OrvelObject& player, uint16_t id, bool on) {
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(player).skills;
    if (list.csl_Toggles().empty()) return;
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("CharacterSkillList::csl_Toggle_Store : INVALID Skill Data", int(id));
        return;
    }
    auto set = [&list, on](const SkillDataIndex* s) {
        // Steps the player has no toggle entry for are passed over.
        if (CharaterSkillList::ToggleEntry* e = list.csl_FindToggle(s->sdi_ID())) e->on = on ? 1 : 0;
    };
    // The index refuses circular chains, so both walks end.
    for (const SkillDataIndex* s = skill; s != nullptr; s = s->PrevStep) {
        // A step without its info row ends this walk only; the forward walk still runs.
        if (s->SkillInfo == nullptr) {
            g_Assert.ac_AssertFail("CharaterSkillList::csl_Toggle_SetOnOff : INVALID Skill Activ PrevSkill", int(id));
            break;
        }
        set(s);
    }
    // Starts one step on, since the backward walk began with the skill itself.
    for (const SkillDataIndex* s = skill->NextStep; s != nullptr; s = s->NextStep) {
        if (s->SkillInfo == nullptr) {
            g_Assert.ac_AssertFail("CharaterSkillList::csl_Toggle_SetOnOff : INVALID Skill Activ NextSkill", int(id));
            break;
        }
        set(s);
    }
    if (on)
        if (OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player)) p->sp_NoteRoutineWork(Player::kWorkToggles);
}

// A player's mark is down only while no toggle of his is on: whatever turns
// one on raises it (a stored or learned step takes the on byte of a step
// that is on already).
void csl_Toggle_CheckUsable(OrvelObjectClass::OrvelObject& player) {
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    // An object that is not a player has no mark and goes on; csl_Toggle_CanUseSkill then refuses
    // it, so its known toggles that are on go off.
    if (p != nullptr && !p->sp_HasRoutineWork(Player::kWorkToggles)) return;
    FUNCTION_TRACE("CharaterSkillList::csl_Toggle_CheckUsable");
    if (player.so_IsGone()) return;
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(player).skills;
    if (!list.csl_Toggle_AnyOn()) {
        // Lowered only once nothing is on, so later rounds return at the mark test until a toggle
        // is turned on again.
        if (p != nullptr) p->sp_LowerRoutineWork(Player::kWorkToggles);
        return;
    }
    // Switching off walks the list; collect first.
    std::vector<const SkillDataIndex*> off;
    for (const CharaterSkillList::ToggleEntry& t : list.csl_Toggles()) {
        if (t.on == 0) continue;
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(t.id);
        if (skill != nullptr && !csl_Toggle_CanUseSkill(skill, &player)) off.push_back(skill);
    }
    for (const SkillDataIndex* skill : off) {
        EndStates(player, skill);
        skillblast::so_ply_ToggleSkill_OFF(player, skill);
    }
}

void csl_Toggle_AllOff(OrvelObjectClass::OrvelObject& player) {
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(player).skills;
    std::vector<uint16_t> on;
    for (const CharaterSkillList::ToggleEntry& t : list.csl_Toggles())
        if (t.on != 0) on.push_back(t.id);
    // Held states are not ended through EndStates here, unlike in csl_Toggle_CancelAll.
    for (uint16_t id : on)
        if (const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id)) skillblast::so_ply_ToggleSkill_OFF(player, skill);
    // Runs after the loop, which passes over ids that have no skill data.
    list.csl_Toggle_AllOff();
}

void csl_Toggle_CancelAll(OrvelObjectClass::OrvelObject& player) {
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(player).skills;
    std::vector<uint16_t> all;
    // Ids are taken whatever their on byte, so states are also ended for toggles already off.
    for (const CharaterSkillList::ToggleEntry& t : list.csl_Toggles()) all.push_back(t.id);
    for (uint16_t id : all) {
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
        if (skill == nullptr) continue;
        skillblast::so_ply_ToggleSkill_OFF(player, skill);
        EndStates(player, skill);
    }
}

} // namespace skilltoggle
