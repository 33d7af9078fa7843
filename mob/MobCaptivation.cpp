#include "mob/MobCaptivation.h"

#include "combat/CombatService.h"
#include "combat/EnemyTests.h"
#include "mob/MobPlayerState.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/SubLayerInteract.h"

namespace mob {

using OrvelObjectClass::OrvelObject;

bool MobTargetPlayerCaptivate::ali_Work(OrvelObject* scanner, OrvelObject* c, uint32_t d) {
    (void)scanner, (void)d;
    using namespace SelectorAbstate;
    if (c == nullptr || c == player_ || player_ == nullptr) return true;
    if (!KillableByMob(*c)) return true;
    if (HasAbstate(*c, kHideA) || HasAbstate(*c, kHideB)) return true;
    if (c->so_GetMode() == 3 || c->so_GetMode() == 0) return true;
    if (HasAbstate(*c, kHideFromAggressiveA)) return true;
    if (c->so_ObjectType() != ObjectKind::Player || CaptiveBrainOf(*c) != nullptr) return true;
    if (!IsSameLayer(player_->so_GetFieldState()->layer, c->so_GetFieldState()->layer) ||
        !SubLayer::so_SubLayer_CanSee(c, player_))
        return true;
    own_ = MobTargetStruct{};
    own_.handle = c->so_OwnHandle();
    own_.serial = c->so_GetSerial();
    own_.object = c;
    return false;
}

MobTargetSelector* MobTargetPlayerCaptivate::mtpc_Initialize(OrvelObject* player, MobAggroManager* aggro) {
    player_ = player;
    aggro_ = aggro;
    sight_ = kSight;
    own_ = MobTargetStruct{};
    current_ = &own_;
    best_ = 0;
    return this;
}

void MobTargetPlayerCaptivate::mtpc_SelectTarget() {
    own_ = MobTargetStruct{};
    current_ = &own_;
    scanSteps_ = 0;
    if (player_ == nullptr || player_->so_GetFieldMap() == nullptr) return;
    player_->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), player_->so_GetLocation(), player_->so_ViewRange(),
                                  nullptr, this, false, kNoObject);
}

CaptiveBrain* CaptiveOf(OrvelObject& object) {
    if (object.so_ObjectType() != ObjectKind::Player) return nullptr;
    MobPlayerState* st = MobPlayerState::Of(object);
    if (st == nullptr || !st->captive) return nullptr;
    if (st->captive->serial != object.so_GetSerial()) st->captive.reset();
    return st->captive.get();
}

MobBrain* CaptiveBrainOf(OrvelObject& object) {
    CaptiveBrain* c = CaptiveOf(object);
    return c != nullptr ? &c->brain : nullptr;
}

void smo_SetCaptivated(OrvelObject& object, bool flag) {
    auto* mobile = CastToMobileObject(&object);
    if (mobile == nullptr) return;
    mobile->so_mobile_StopHere();
    enemy::SetCaptivated(object, flag);
    if (object.so_ObjectType() != ObjectKind::Player) return;
    MobPlayerState* st = MobPlayerState::Of(object);
    if (st == nullptr) return;
    if (!flag) {
        st->captive.reset();
        return;
    }
    if (CaptiveOf(object) != nullptr) return;
    st->captive = std::make_unique<CaptiveBrain>();
    CaptiveBrain& c = *st->captive;
    c.serial = object.so_GetSerial();
    c.brain.action = &MobTacticElement::Shared().targetting;
    c.brain.selector = c.selector.mtpc_Initialize(&object, &c.brain.selectors.aggro);
}

void sp_CaptiveThink(OrvelObject& player) {
    CaptiveBrain* c = CaptiveOf(player);
    if (c == nullptr || player.so_GetMode() == 3 || player.so_GetMode() == 0) return;
    c->selector.mtpc_SelectTarget();
    OrvelObject* target = c->selector.mts_CurrentTarget();
    c->brain.targetHandle = target != nullptr ? target->so_OwnHandle() : 0xFFFF;
    c->brain.targetSerial = target != nullptr ? target->so_GetSerial() : 0;
    sm_SetSelectedTarget(c->brain, c->brain.targetHandle);
}

} // namespace mob
