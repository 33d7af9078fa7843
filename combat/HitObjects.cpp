/*
 * Answers the questions a hit asks about its objects, mostly by passing them to the service that
 * owns the fact. A null subject gets a neutral answer such as false, 0 or a factor of 1024, so
 * callers need not test first. Level and AttackReach choose their source by kind: player service
 * or class for players, the monster's own data for mobs.
 */
#include "combat/HitObjects.h"

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/DataBoxFields.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "player/PlayerService.h"
#include "world/MobRowColumns.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"

namespace hit {

bool IsPlayer(const Object* o) { return o != nullptr && o->so_ObjectType() == ObjectKind::Player; }

bool IsMonsterKind(const Object* o) {
    if (o == nullptr) return false;
    const uint8_t kind = o->so_ObjectType();
    return kind == ObjectKind::Mob || kind == ObjectKind::Servant;
}

// Null both for a null object and for one that is not an OrvelMob.
const OrvelObjectClass::OrvelMob* Mob(const Object* o) { return dynamic_cast<const OrvelObjectClass::OrvelMob*>(o); }

uint32_t Level(const Object* o) {
    if (o == nullptr) return 0;
    if (IsPlayer(o)) return player::ObjectOps::Of(*o).so_GetLevel(*o);
    const OrvelObjectClass::OrvelMob* mob = Mob(o);
    const MobDataBox::MobEntry* data = mob ? mob->sm_GetMobData() : nullptr;
    // Both the row and its info part may be absent; the level is then 0.
    if (data == nullptr || data->info == nullptr) return 0;
    return DataBoxField::U8(data->info->raw, MobInfoColumn::kLevel);
}

uint16_t ChargedAttack(const Object* o) {
    if (o == nullptr) return 1024;
    return itemfeature::ObjectOps::Of(*o).sp_ChargedParameters(*o).attackDisplay;
}

uint16_t ChargedDefence(const Object* o) {
    if (o == nullptr) return 1024;
    return itemfeature::ObjectOps::Of(*o).sp_ChargedParameters(*o).defenceDisplay;
}

ItemActionObserveManager* ItemActions(const Object* o) {
    if (o == nullptr) return nullptr;
    // The const is dropped because the service takes a mutable object.
    Object& object = const_cast<Object&>(*o);
    return itemfeature::ObjectOps::Of(object).so_GetItemActionObserver(object);
}

bool EventRunAll(Object* owner, const uint32_t w[4], Object* attacker, Object* target,
                 itemfeature::ItemActionResults& list) {
    ItemActionObserveManager* manager = ItemActions(owner);
    // Without a manager the list is left as it was.
    if (manager == nullptr) return false;
    return itemfeature::ObjectOps::Of(*owner).EventRunAll(*owner, manager, w, attacker, target, list);
}

uint32_t ResultSum(const itemfeature::ItemActionResults& list) {
    uint32_t sum = 0;
    // Negative results wrap but still subtract: 5 and -2 sum to 3, while -1 alone reads as
    // 4,294,967,295.
    for (int32_t v : list) sum += uint32_t(v);
    return sum;
}

bool IsImmortal(Object* o) { return o != nullptr && combat::ObjectOps::Of(*o).so_mobile_IsImmortal(*o); }

bool IsAbstateActive(const Object* o, uint16_t index) {
    return o != nullptr && abstate::ObjectOps::Of(*o).so_IsAbstateActive(*o, index);
}

bool IsMoving(const Object* o) { return o != nullptr && o->so_HasMoveOrAction(); }

uint32_t AttackReach(const Object* a, const Object* t) {
    if (a == nullptr) return 0;
    // Players reach 450 with a ranged attack rhythm and 100 with others; the target matters only
    // for monsters.
    if (IsPlayer(a)) return smo_GetCharClass(*a).cc_GetAttackRhythm() == AttackRhythmKind::Range ? 450 : 100;
    if (const OrvelObjectClass::OrvelMob* mob = Mob(a)) return mob->sm_AttackReach(t);
    return 0;
}

} // namespace hit
