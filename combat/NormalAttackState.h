#pragma once
// What the normal attack keeps per object: every mobile object's swing
// numbers, fixed damage and current attack row; a player's swing timeline,
// its delayed-hit queue and its event observers.
#include <cstdint>
#include <memory>
#include <vector>

#include "combat/CombatService.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace normal_attack {

using Object = OrvelObjectClass::OrvelObject;

// One queued hit. The target is kept by pointer, handle and identity: the
// pool slot may be freed and taken by another object while the hit flies.
struct DelayedHit {
    uint32_t dueTick = 0;
    Object* target = nullptr;
    uint16_t handle = 0xFFFF;
    uint32_t identity = 0xFFFFFFFFu;
    uint8_t swingCounter = 0;
    uint32_t flightTicks = 0;
};

// NormalAttackDamageDelay::NormalAttackDamageTick: first in, first out,
// with a fixed room; a push onto a full queue is refused.
class NormalAttackDamageDelay {
public:
    static constexpr int kCapacity = 8;

    // Due at now + (delay + flight) / 100 ticks; false when full.
    bool nadt_PushBack(int32_t delayMs, int32_t flightMs, Object& target, uint8_t swingCounter);
    void nadt_Clear() { count_ = 0; }
    // Keeps only the hits already released (due - flight < now): arrows in
    // the air still land.
    void nadt_Clear_PassHitTime(uint32_t now);
    bool nadt_FirstTargetIs(uint32_t identity) const;
    // Drops the first; answers how many are left.
    int nadt_PopFront();
    const DelayedHit* Front() const { return count_ > 0 ? &ring_[head_] : nullptr; }
    const DelayedHit& At(int i) const { return ring_[(head_ + i) % kCapacity]; }
    int Size() const { return count_; }
    int Free() const { return kCapacity - count_; }

private:
    DelayedHit ring_[kCapacity];
    int head_ = 0;
    int count_ = 0;
};

// A player's event observer (the NPC-action conditions make them).
class Observer {
public:
    virtual ~Observer() = default;
    virtual int32_t Key() const { return 0; }
    // The answer's bit 1 (value 2) removes the observer.
    virtual uint32_t Offer(Object& player, int32_t code, int32_t a, int32_t b) = 0;
};

// The damage-rate arguments a state sets: four (key, value) pairs.
struct DamageRateArgs {
    int32_t pairs[4][2] = {};
};

struct MobileSwing {
    int32_t fixedDamage = -1;
    uint16_t swingNumber = 0;
    uint8_t swingCounter = 0;
    uint8_t hitSwingCounter = 0;
    uint32_t battleTick = 0;
    const DamageRateArgs* damageRateArgs = nullptr;
    bool hasRow = false;
    combat::AttackRow row;
};

struct PlayerSwing {
    static constexpr uint8_t kResumeAfterCast = 0x01;
    static constexpr uint8_t kFearReported = 0x02;
    static constexpr uint8_t kAttacking = 0x04;

    uint8_t attackFlags = 0;
    uint32_t restartLimit = 0;
    uint32_t lastStart = 0;
    uint32_t lastSwing = 0;
    uint16_t flightMs = 0;
    uint16_t comboHitIndex = 0;
    bool stopNotice = false;
    // A swing refused on a full queue was logged during this attack.
    bool fullLogged = false;
    // The damage the event-5 observers may lower while offered a hit.
    int32_t pendingDamage = 0;
    NormalAttackDamageDelay queue;
    std::vector<std::unique_ptr<Observer>> observers;
};

} // namespace normal_attack
