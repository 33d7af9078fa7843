/*
 * Lowers a monster's hit on a player by a passive rate when the blow comes from near enough and
 * from outside the monster's front; otherwise the damage is returned as it came in.
 */
#include "itemfeature/ItemActionAreaDamage.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/SingleData.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "world/DirectDistanceTable.h"
#include "world/OrvelObject.h"

namespace item_action {

int32_t AreaDamageReduction(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject* attacker,
                            int32_t damage) {
    if (attacker == nullptr || attacker->so_ObjectType() != ObjectKind::Mob) return damage;
    const Parameter::Container* c = player::ObjectOps::Of(player).so_GetParameterContainer(player);
    const int64_t rate = c != nullptr ? c->PassiveDamageReduction : 0;
    const LocationRecord* at = player.so_GetLocation();
    const LocationRecord* from = attacker->so_GetLocation();
    if (rate == 0 || at == nullptr || from == nullptr) return damage;
    static const int64_t radius = g_SingleData.sd_Get("DMG_MinusArea");
    const int64_t dx = int64_t(at->x) - from->x, dy = int64_t(at->y) - from->y;
    // Two objects on one spot have no direction between them, so the hit stays whole.
    if (dx * dx + dy * dy > radius * radius || (dx == 0 && dy == 0)) return damage;
    // Directions in 180 steps to the circle; the angle folded into 0..90.
    auto clamp32 = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    const int toward = g_DirectDistanceTable.ddt_Direction(clamp32(dx), clamp32(dy));
    int angle = std::abs(int(attacker->so_GetFacing()) - toward);
    // Facing 170 and direction 10 differ by 160, which folds to 20: still in front.
    if (angle > 90) angle = std::abs(angle - 180);
    if (angle <= 45) return damage;
    // The rate is per mille: 150 turns 1000 damage into 850.
    return clamp32(int64_t(damage) - int64_t(damage) * rate / 1000);
}

} // namespace item_action
