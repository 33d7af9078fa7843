/*
 * Maps a rolled equipment slot to the items a player really loses, depending on class line.
 * StripSlot picks the rule for the slot, and each rule ends in so_ply_ReinforceRemoveEquip, the
 * one place that calls the installed g_RemoveEquip.
 */
#include "combat/skill/EquipStrip.h"

#include "combat/CombatService.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"

namespace equip_strip {

bool (*g_RemoveEquip)(Object& player, int slot) = nullptr;

namespace {

constexpr int kWeapon = 12, kShield = 10;

bool IsPlayer(const Object& o) { return o.so_ObjectType() == ObjectKind::Player; }
uint8_t LineOf(const Object& o) { return smo_GetCharClass(o).cc_GetLineBase(); }

} // namespace

void so_ply_ReinforceRemoveEquip(Object& player, int slot) {
    if (IsPlayer(player) && g_RemoveEquip != nullptr) g_RemoveEquip(player, slot);
}

void so_ply_ReinforceRemoveWeapon(Object& player) {
    if (!IsPlayer(player)) return;
    so_ply_ReinforceRemoveEquip(player, kWeapon);
    if (LineOf(player) == 11) so_ply_ReinforceRemoveEquip(player, kShield);
    // The cast and the normal attack end even when no item was moved, since the hook's answer is
    // not looked at.
    combat::ObjectOps& ops = combat::ObjectOps::Of(player);
    ops.sp_castabort(player);
    ops.smo_BashStop(player, false);
}

void so_ply_ReinforceRemoveShield(Object& player) {
    if (!IsPlayer(player)) return;
    const uint8_t line = LineOf(player);
    if (line == 6 || line == 1) so_ply_ReinforceRemoveEquip(player, kShield);
}

void StripSlot(Object& target, int slot) {
    if (slot == kWeapon)
        so_ply_ReinforceRemoveWeapon(target);
    else if (slot == kShield)
        so_ply_ReinforceRemoveShield(target);
    else
        so_ply_ReinforceRemoveEquip(target, slot);
}

} // namespace equip_strip
