/*
 * Keeps one mode per player in the object's feature state and acts on it when the round calls. Set
 * stores the mode together with the player's serial, Current accepts it only while that serial
 * still matches, and Run either refills HP, SP and LP or kills the monsters around. The aura and
 * the whole-map kill share one iterator, which decides who dies and counts the kills.
 */
#include "command/OperatorMode.h"

#include "combat/CombatService.h"
#include "combat/NormalAttack.h"
#include "foundation/CallTrace.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "player/PlayerService.h"
#include "world/AxialListIterator.h"
#include "world/ObjectCasts.h"
#include "world/ObjectFeature.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/SubLayerInteract.h"

namespace OperatorMode {

namespace {

// Kept with the player's serial: a pooled slot's state outlives its player,
// and the next player of the slot starts without a mode.
struct OperatorModeState : ObjectFeatureState {
    Hook hook = Hook::NoAdmin;
    uint32_t serial = 0;
};

// Only looks the state up and makes none, so callers must handle null.
OperatorModeState* StateOf(const OrvelObjectClass::OrvelObject& player) {
    return player.so_FeatureState<OperatorModeState>(ObjectFeature::Command);
}

// Kills the mobs and servants among the objects a scan hands it, as far as the owner may attack
// them. The answer is true for skipped and killed objects alike; only the count tells them apart.
class AxialListDeathAura : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* owner, OrvelObjectClass::OrvelObject* met, uint32_t) override {
        if (owner == nullptr || met == nullptr || met == owner) return true;
        uint32_t a = 0, b = 0, c = 0, d = 0;
        owner->so_GetDimension(&a, &b);
        met->so_GetDimension(&c, &d);
        // The value 0xFFFFFFFF on either side matches every dimension: 1 against 2 is skipped, 1
        // against 0xFFFFFFFF goes on. The second values, b and d, are fetched but not compared.
        if (a != c && a != 0xFFFFFFFFu && c != 0xFFFFFFFFu) return true;
        if (!SubLayer::smo_SubLayer_CanAttack(owner, met)) return true;
        const uint8_t kind = met->so_ObjectType();
        if (kind != ObjectKind::Mob && kind != ObjectKind::Servant) return true;
        if (met->so_GetMode() == 3) return true;
        combat::ObjectOps::Of(*met).so_KilledBy(*met, owner, met->so_GetHP(), 1000, 1);
        ++killed;
        return true;
    }
    uint32_t killed = 0;
};

} // namespace

// A state stored under serial 7 and read for a player with serial 8 answers NoAdmin, although the
// old hook is still in the slot.
Hook Current(const OrvelObjectClass::OrvelObject& player) {
    const OperatorModeState* s = StateOf(player);
    return s != nullptr && s->serial == player.so_GetSerial() ? s->hook : Hook::NoAdmin;
}

void Set(OrvelObjectClass::OrvelObject& player, Hook hook) {
    // Clearing a player who never had a mode must not create a state for him; any other call makes
    // one when needed.
    if (hook == Hook::NoAdmin && StateOf(player) == nullptr) return;
    auto& s = player.so_FeatureStateOrMake<OperatorModeState>(ObjectFeature::Command);
    s.hook = hook;
    s.serial = player.so_GetSerial();
}

uint32_t sp_DeathAura(OrvelObjectClass::OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_DeathAura");
    // A negative radius (after a map login) scans nothing.
    const int32_t radius = normal_attack::SwingOf(player).fixedDamage;
    // Tested while still signed: cast to uint32_t, a radius of -1 would become 4294967295. A
    // radius of 0 passes and goes to the scan as it is.
    if (radius < 0 || player.so_GetFieldMap() == nullptr) return 0;
    AxialListDeathAura aura;
    player.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), player.so_GetLocation(), uint32_t(radius), nullptr, &aura,
                                false, kNoObject);
    return aura.killed;
}

// Reads no radius, so it works whatever the player's swing holds; the iterator's conditions on
// dimension, kind and mode apply here too.
uint32_t sp_KillAllMob(OrvelObjectClass::OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_KillAllMob");
    if (player.so_GetFieldMap() == nullptr) return 0;
    AxialListDeathAura aura;
    player.so_AllInMap1(&aura, false);
    return aura.killed;
}

void Run(OrvelObjectClass::OrvelObject& player) {
    switch (Current(player)) {
    case Hook::NoAdmin: return;
    case Hook::Immortal: {
        FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Immortal");
        OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
        PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
        if (s == nullptr) return;
        // Only a change is told, so a still operator's rounds send nothing.
        const uint32_t maxHP = points::MaxHP(*p), maxSP = points::MaxSP(*p);
        if (s->HP() != maxHP) s->SetHP(maxHP), points::sp_SendHPinform(*p);
        if (s->SP() != maxSP) s->SetSP(maxSP), points::sp_SendSPinform(*p);
        if (s->points.lp < s->points.maxLP) points::GainLP(*p, s->points.maxLP);
        return;
    }
    case Hook::DeathAura: sp_DeathAura(player); return;
    }
}

} // namespace OperatorMode
