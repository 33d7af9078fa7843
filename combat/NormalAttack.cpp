#include "combat/NormalAttack.h"

#include <algorithm>

#include "abstate/AbstateService.h"
#include "combat/AttackRhythm.h"
#include "combat/AttackStopService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatValues.h"
#include "combat/DamageArgument.h"
#include "combat/Death.h"
#include "combat/EnemyTests.h"
#include "combat/HitObjects.h"
#include "combat/NormalAttackPackets.h"
#include "combat/RulesOfEngagementHolder.h"
#include "combat/Targets.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/ObjectMode.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/SubLayerInteract.h"
#include "world/PlayerRoutinePass.h"

namespace normal_attack {

// --- the delayed-hit queue ---

bool NormalAttackDamageDelay::nadt_PushBack(int32_t delayMs, int32_t flightMs, Object& target, uint8_t swingCounter) {
    if (count_ >= kCapacity) return false;
    const int64_t ms = std::max<int64_t>(0, int64_t(delayMs) + flightMs);
    DelayedHit& e = ring_[(head_ + count_) % kCapacity];
    e.dueTick = ServerTick::Now() + uint32_t(ms / 100);
    e.target = &target;
    e.handle = target.so_OwnHandle();
    e.identity = target.so_GetRegistNumber();
    e.swingCounter = swingCounter;
    e.flightTicks = uint32_t(std::max(flightMs, 0) / 100);
    ++count_;
    return true;
}

void NormalAttackDamageDelay::nadt_Clear_PassHitTime(uint32_t now) {
    DelayedHit kept[kCapacity];
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        const DelayedHit& e = At(i);
        if (e.dueTick - e.flightTicks < now) kept[n++] = e;
    }
    head_ = 0;
    count_ = n;
    std::copy(kept, kept + n, ring_);
}

bool NormalAttackDamageDelay::nadt_FirstTargetIs(uint32_t identity) const {
    return count_ > 0 && ring_[head_].identity == identity;
}

int NormalAttackDamageDelay::nadt_PopFront() {
    if (count_ == 0) return 0;
    head_ = (head_ + 1) % kCapacity;
    return --count_;
}

namespace {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelMobileObject;
using Packet = layout::NC_BAT_SWING_DAMAGE_CMD;

constexpr uint8_t kBattleMode = kModeFight;
constexpr int kAddedNormalDamage = 780; // kind 15 of the total cluster
constexpr int kSwingTimeFactor = 646;   // kind 34 of source 12

bool IsPlayer(const Object& o) { return o.so_ObjectType() == ObjectKind::Player; }
Player& AsPlayer(Object& o) { return static_cast<Player&>(o); }

PlayerState* StateOf(Player& p) { return PlayerState::Of(p); }

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

uint32_t BodyRadius(Object& o) {
    const uint8_t kind = o.so_ObjectType();
    if (kind == ObjectKind::Player || kind == ObjectKind::Pet || kind == ObjectKind::Mover) return 50;
    if (OrvelMob* mob = CastToOrvelMob(&o)) return mob->sm_BodyRadius();
    return 0;
}

bool IsOutOfPlay(Object& o) {
    if (CastToMobileObject(&o) == nullptr) return true;
    const uint8_t kind = o.so_ObjectType();
    const bool monsterOrMover = CastToOrvelMob(&o) != nullptr || kind == ObjectKind::Mover;
    return monsterOrMover && o.so_GetMode() == kModeDead;
}

bool AttackBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    if (m == nullptr || m->fm_GetBlockInfo() == nullptr) return false;
    return m->fm_GetBlockInfo()->mbi_IsAttackBlock(uint32_t(x), uint32_t(y));
}

// The walk toward the target over the attack blocks reaches it.
bool LineOfAttack(Player& p, Object& target) {
    const LocationRecord& to = *target.so_GetLocation();
    LocationRecord reached;
    if (!p.so_FindBlockLocate(to, 10000, &reached, &AttackBlocked)) return false;
    return reached.x == to.x && reached.y == to.y;
}

// (radius + reach) × 10 / 8, squared.
bool InSwingRange(Player& p, Object& target) {
    const PlayerState* s = StateOf(p);
    const uint64_t reach = s != nullptr ? uint64_t(std::max(s->weaponReach, 0)) : 0;
    const uint64_t r = (BodyRadius(target) + reach) * 10 / 8;
    return uint64_t(p.so_DistanceSquare(&target)) <= r * r;
}

const uint16_t* WeaponRates(Player& p) {
    item::ObjectOps& items = item::ObjectOps::Of(p);
    return AttackRhythm::ar_HitTimingRates(items.so_EquipItemID(p, 12), items.so_EquipItemID(p, 10));
}

uint8_t LineBase(Object& o) { return smo_GetCharClass(o).cc_GetLineBase(); }

Object* CurrentTarget(Player& p) {
    Object* t = targets::to_Current(p);
    return t == &p ? t : StillTarget(p, t, t->so_OwnHandle(), t->so_GetRegistNumber());
}

void Stop(Object& self) { combat::ObjectOps::Of(self).smo_BashStop(self, false); }

// The side of a hit that has a client: a player, or a servant's master.
Player* ClientSide(Object& o) {
    if (IsPlayer(o)) return &AsPlayer(o);
    return CastToPlayer(enemy::ss_GetMasterForPackets(&o));
}

class BroadcastExcept : public AxialListPacketBroadcast {
public:
    BroadcastExcept(ProtocolPacket& packet, int32_t length, const Object* except)
        : AxialListPacketBroadcast(packet, length), except_(except) {}
    bool ali_Work(Object* sender, Object* met, uint32_t distanceSquare) override {
        if (met == except_) return true;
        return AxialListPacketBroadcast::ali_Work(sender, met, distanceSquare);
    }

private:
    const Object* except_;
};

struct Costumes {
    bool weapon = false, shield = false;
};
// What the hit packets show: the attacker's costumes, on a player's first hit of a swing.
Costumes WornOnFirstHit(Object& self) {
    const PlayerSwing* ps = IsPlayer(self) ? PlayerSwingOf(self) : nullptr;
    if (ps == nullptr || ps->comboHitIndex != 1) return {};
    item::ObjectOps& items = item::ObjectOps::Of(self);
    return {items.sp_HasCostume(self, false), items.sp_HasCostume(self, true)};
}

void SendHitPackets(Object& self, Object& target, const DamageArgument& arg, int32_t damage) {
    MobileSwing& swing = SwingOf(self);
    OrvelMobileObject* taker = CastToMobileObject(&target);
    PacketBuilder<32> out;
    Packet* p = out.pp_Layout<Packet>(proto::NC_BAT_SWING_DAMAGE_CMD);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::smo_SwingDamage : Packet Too Long", 18);
        return;
    }
    p->attacker = self.so_OwnHandle();
    p->target = target.so_OwnHandle();
    p->flags = uint8_t((arg.Critical ? Packet::kCritical : 0) | (arg.Missed ? Packet::kMissed : 0) |
                       (arg.Shielded ? Packet::kShielded : 0) | (arg.Flag21 ? Packet::kHealed : 0) |
                       (arg.Immune ? Packet::kImmune : 0));
    const Costumes worn = WornOnFirstHit(self);
    if (worn.weapon) p->flags |= Packet::kCostumeWeapon;
    p->costumeShield = worn.shield ? 1 : 0;
    p->damage = uint16_t(damage);
    p->hp = uint32_t(target.so_GetHP());
    p->sequence = taker != nullptr ? taker->smo_NextPointSequence() : 255;
    p->swingNumber = uint8_t(swing.swingNumber);
    p->hitSwingCounter = swing.hitSwingCounter;
    Player* attackerSide = ClientSide(self);
    Player* targetSide = ClientSide(target);
    if (attackerSide != nullptr) attackerSide->so_SendProtocol(out);
    if (targetSide != nullptr && targetSide != attackerSide) targetSide->so_SendProtocol(out);

    using Shown = layout::NC_BAT_SWING_DAMAGE_SHOWN_CMD;
    PacketBuilder<32> around;
    Shown* s = around.pp_Layout<Shown>(proto::NC_BAT_SWING_DAMAGE_SHOWN_CMD);
    if (s == nullptr) return;
    s->attacker = self.so_OwnHandle();
    s->target = target.so_OwnHandle();
    s->flags = uint8_t((arg.Missed ? Shown::kMissed : 0) | (worn.weapon ? Shown::kCostumeWeapon : 0) |
                       (worn.shield ? Shown::kCostumeShield : 0));
    s->hp = uint32_t(target.so_GetHP());
    s->sequence = taker != nullptr ? taker->smo_NextPointSequence() : 255;
    s->swingNumber = uint8_t(swing.swingNumber);
    BroadcastExcept broadcast(around, int32_t(sizeof(Shown)), &target);
    if (broadcast.alpb_Length() == 0) return;
    AreaScan::RangeOfKinds(self, *self.so_GetLocation(), 0, AreaScan::KindBit(ObjectKind::Player), &broadcast,
                           false);
}

void SendAttackStopped(Object& self) {
    PacketBuilder<16> out;
    auto* p = out.pp_Layout<layout::NC_BAT_BASHSTOPPED_CMD>(proto::NC_BAT_BASHSTOPPED_CMD);
    if (p == nullptr) return;
    p->handle = self.so_OwnHandle();
    ObjectBroadcast_InView(self, out, int32_t(sizeof *p), true);
}

// sp_AbsorbDamage: a player's observers may take part of the damage (event 5).
int32_t AbsorbDamage(Object& target, int32_t damage) {
    OrvelMobileObject* m = CastToMobileObject(&target);
    if (!IsPlayer(target) || m == nullptr) return damage;
    m->smo_SetStateBit7(false);
    if (damage <= 0) return damage;
    PlayerSwing* ps = PlayerSwingOf(target);
    if (ps == nullptr || ps->observers.empty()) return damage;
    int32_t& pending = sp_PendingDamage(AsPlayer(target));
    pending = damage;
    sp_NotifyObservers(AsPlayer(target), 5, damage, 0);
    const int32_t left = pending;
    pending = 0;
    return left;
}

// The key 44 / 45 walk of the target's damage-rate arguments.
int32_t ApplyDamageRateArgs(Object& self, Object& target, int32_t damage) {
    const DamageRateArgs* args = smo_GetDamageRateArgs(target);
    if (args == nullptr) return damage;
    int32_t rate = 1000;
    for (const auto& pair : args->pairs) {
        if (pair[0] == 44) {
            rate = pair[1];
            continue;
        }
        if (pair[0] == 45 && pair[1] == int32_t(self.so_GetMobID())) {
            damage = Clamp32(int64_t(rate) * damage / 1000);
            continue;
        }
        break;
    }
    return damage;
}

void OnHitAbstate(Object& self, Object& target, uint32_t abstate, uint16_t strength, uint16_t chance,
                  uint16_t aggroDecrease) {
    if (chance == 0 || g_RandomTable.rt_PerMille() >= chance) return;
    if (abstate >= kNoAbstate) {
        g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromIndex : Invalid skill idx", int(abstate));
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::smo_SwingDamage : Invalid abstate", int(abstate));
        return;
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(target);
    const uint16_t index = uint16_t(abstate);
    if (states.so_AbnormalState_Set(target, index, strength, ServerTick::Now(), &self)) {
        states.so_SetAbstateBit(target, index);
        states.so_AbnormalState_Inform(target, index);
        states.so_AbnormalState_BroadcastSet(target, index);
    }
    // Set or not, the monster's hold on the target's attention loosens.
    if (aggroDecrease > 0) mob::ObjectOps::Of(self).so_mob_DecreaseAggro(self, &target, aggroDecrease);
}

// 29/120 to the world manager: the refused attacker's guild asks for war.
void sp_GuildWarRequest(uint32_t own, uint32_t other) {
    if (own == 0 || other == 0) return;
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 120);
    b.u32(own).u32(other);
    if (!b.pb_Finish()) return;
    WorldManagerLinks().sls_SendPacket(out);
}

} // namespace

// --- state ---

MobileSwing& SwingOf(Object& o) { return CombatObjectState::Of(o).swing; }

PlayerSwing* PlayerSwingOf(Object& o) {
    if (!IsPlayer(o)) return nullptr;
    CombatObjectState& s = CombatObjectState::Of(o);
    if (!s.playerSwing) s.playerSwing = std::make_unique<PlayerSwing>();
    return s.playerSwing.get();
}

Object* StillTarget(Object& attacker, Object* target, uint16_t handle, uint32_t identity) {
    if (target == nullptr || g_OrvelObjectManager.som_GetObject(handle) != target) return nullptr;
    if (target->so_GetRegistNumber() != identity) return nullptr;
    if (attacker.so_GetFieldMap() == nullptr || target->so_GetFieldMap() != attacker.so_GetFieldMap()) return nullptr;
    if (!attacker.so_IsSameDimension(target) || target->so_IsDead()) return nullptr;
    return target;
}

bool sp_CheckPairedEquip(Object& p) {
    item::ObjectOps& items = item::ObjectOps::Of(p);
    const auto held = [&](int slot) { return items.so_EquipItemID(p, slot) != 0xFFFF; };
    if (held(11) && !held(10)) return false;
    return !((held(13) || held(29)) && !held(12));
}

// --- the player's commands ---

void sp_NC_BAT_BASHSTART_CMD(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_BASHSTART_CMD");
    if (p.so_GetMode() != kBattleMode) return;
    PlayerState* s = StateOf(p);
    PlayerSwing* ps = PlayerSwingOf(p);
    if (s == nullptr || ps == nullptr) return;
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    ps->queue.nadt_Clear();

    Object* target = CurrentTarget(p);
    const auto refuse = [&] { Stop(p); };
    if (target == nullptr || p.so_GetFieldMap() == nullptr || p.smo_IsFear()) return refuse();
    if (hit::IsAbstateActive(&p, kNoAttack1) || hit::IsAbstateActive(&p, kNoAttack2)) return refuse();
    const int32_t la = p.so_GetFieldState()->layer, lb = target->so_GetFieldState()->layer;
    if (la != lb && la != -1 && lb != -1) return refuse();
    if (!SubLayer::smo_SubLayer_CanAttack(&p, target) || !p.so_IsSameDimension(target)) return refuse();
    const uint16_t mobID = target->so_GetMobID();
    if (mobID != 0xFFFF && !g_MobDataBox.mdb_CanIKill(mobID, 2)) return refuse();
    if (!LineOfAttack(p, *target)) return refuse();
    const uint32_t now = ServerTick::Now();
    if (now < ps->restartLimit) return refuse();
    ps->lastStart = now;
    abstate::ObjectOps::Of(p).aeo_Attack(p);
    if (IsPlayer(*target)) {
        const enemy::BashVerdict verdict = enemy::BashStartVersusPlayer(p, target);
        if (verdict == enemy::BashVerdict::RefusedAskWar)
            sp_GuildWarRequest(enemy::so_GetGuildNo(&p), enemy::so_GetGuildNo(target));
        if (verdict != enemy::BashVerdict::Allowed) return refuse();
    } else if (!enemy::so_mob_CanBeAttackedByPlayer(*target, &p)) {
        return refuse();
    }

    ps->attackFlags |= PlayerSwing::kAttacking;
    SwingOf(p).swingNumber = 0;
    ps->fullLogged = false;
    if (!s->scheduler.ts_IsSwing()) {
        ps->lastSwing = 0;
        ps->attackFlags |= PlayerSwing::kResumeAfterCast;
        if (!sp_CheckPairedEquip(p)) ps->attackFlags &= uint8_t(~PlayerSwing::kResumeAfterCast);
        s->scheduler.ts_Set(&sp_Schedule_SwingStart, 0, TimeScheduler::SwingStart, 0);
    }
}

void sp_NC_BAT_BASHSTOP_CMD(Player& p) {
    if (p.so_GetMode() != kBattleMode) return;
    Stop(p);
}

void sp_FearStop(Player& p) {
    PlayerState* s = StateOf(p);
    if (s != nullptr && s->scheduler.ts_IsSwing()) Stop(p);
}

// --- the timeline ---

int sp_Schedule_SwingStart(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Schedule_SwingStart");
    PlayerState* s = StateOf(p);
    PlayerSwing* ps = PlayerSwingOf(p);
    if (s == nullptr || ps == nullptr) return 0;
    ps->comboHitIndex = 0;
    Object* target = CurrentTarget(p);
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    if (target == nullptr || !combat.so_mobile_ICanDamageTo(p, target, "sp_Schedule_SwingStart")) return Stop(p), 0;
    if (CombatValues::cv_Container(&p).c_IsCastBlocked()) return Stop(p), 0;
    item::ObjectOps& items = item::ObjectOps::Of(p);
    if (items.sp_CostumeCharge(p, false) == 0 || items.sp_CostumeCharge(p, true) == 0) return Stop(p), 0;
    if (!smo_GetCharClass(p).cc_CanSwingAt(*target)) return Stop(p), 0;
    if (IsOutOfPlay(*target) || target->so_IsDead()) return Stop(p), 0;
    if (!InSwingRange(p, *target)) return Stop(p), 0;
    if (!LineOfAttack(p, *target)) return Stop(p), 0;

    const bool attacking = (ps->attackFlags & PlayerSwing::kAttacking) != 0;
    const int32_t swingMs = smo_SwingTime(p);
    const uint16_t* rates = WeaponRates(p);
    if (attacking) {
        if (rates != nullptr && rates[0] == 0) return Stop(p), 0;
        int hits = 1;
        if (rates != nullptr)
            for (hits = 0; hits < 3 && int64_t(swingMs) * rates[hits] / 1000 > 0; ++hits) {
            }
        if (ps->queue.Free() < hits) {
            // Hits pile up faster than one a routine leaves: this swing waits.
            if (!ps->fullLogged)
                g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_Schedule_SwingStart : Hit queue full",
                                       ps->queue.Size());
            ps->fullLogged = true;
            s->scheduler.ts_Set(&sp_Schedule_SwingStart, 0, TimeScheduler::Swing, uint32_t(swingMs));
            return 0;
        }
    }
    MobileSwing& swing = SwingOf(p);
    ++swing.swingCounter;
    if (!attacking) return 0;

    smo_SwingStart(p, *target);
    const LocationRecord& a = *p.so_GetLocation();
    const LocationRecord& b = *target->so_GetLocation();
    ps->flightMs = LineBase(p) == kArcherLine
                       ? uint16_t(std::min<uint64_t>(
                             uint64_t(g_DirectDistanceTable.ddt_Distance(b.x - a.x, b.y - a.y)) * 1000 / 800, 0xFFFF))
                       : 0;
    const int32_t revision = smo_HitNotRevision(p);
    if (rates != nullptr) {
        for (int i = 0; i < 3; ++i) {
            const int64_t d = int64_t(swingMs) * rates[i] / 1000;
            if (d <= 0) break;
            ps->queue.nadt_PushBack(int32_t(d) + revision, ps->flightMs, *target, swing.swingCounter);
        }
    } else {
        ps->queue.nadt_PushBack(swingMs / 2 + revision, ps->flightMs, *target, swing.swingCounter);
    }
    p.sp_NoteRoutineWork(Player::kWorkHitQueue);
    ps->comboHitIndex = 1;
    s->scheduler.ts_Set(&sp_Schedule_SwingStart, 0, TimeScheduler::Swing,
                        uint32_t(std::max<int64_t>(0, int64_t(swingMs) + revision)));
    return 0;
}

// Hits enter the queue only in the swing's start, which raises the mark.
void nadt_Routine(Player& p) {
    if (!p.sp_HasRoutineWork(Player::kWorkHitQueue)) return;
    PlayerSwing* ps = PlayerSwingOf(p);
    if (ps == nullptr) return;
    const DelayedHit* front = ps->queue.Front();
    if (front == nullptr) return p.sp_LowerRoutineWork(Player::kWorkHitQueue);
    if (ServerTick::Now() < front->dueTick) return;
    const DelayedHit hit = *front;
    ps->queue.nadt_PopFront();
    Object* target = StillTarget(p, hit.target, hit.handle, hit.identity);
    if (target == nullptr || IsOutOfPlay(*target)) return;
    const uint64_t lim = (uint64_t(hit::AttackReach(&p, target)) + BodyRadius(*target)) * 1200 / 1000;
    if (uint64_t(p.so_DistanceSquare(target)) > lim * lim) return Stop(p);
    SwingOf(p).hitSwingCounter = hit.swingCounter;
    sp_Schedule_SwingDamage(p);
}

void sp_Schedule_SwingDamage(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Schedule_SwingDamage");
    PlayerSwing* ps = PlayerSwingOf(p);
    if (ps == nullptr) return;
    const bool first = ps->comboHitIndex == 1;
    Object* found = targets::to_Object(p);
    Object* target = found != nullptr ? StillTarget(p, found, found->so_OwnHandle(), found->so_GetRegistNumber())
                                      : nullptr;
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    if (target == nullptr || !combat.so_mobile_IsEnemy(p, target) || target->so_IsDead()) return Stop(p);
    if (hit::IsAbstateActive(target, kNoAttack1) || hit::IsAbstateActive(target, kNoAttack2)) return Stop(p);
    if (!InSwingRange(p, *target)) return Stop(p);

    const int32_t swingMs = smo_SwingTime(p);
    ps->restartLimit = ps->lastStart + uint32_t(std::max<int64_t>(0, int64_t(swingMs) * 80 / 10000));
    if ((ps->attackFlags & PlayerSwing::kAttacking) != 0 && !combat.smo_SwingDamage(p, target, kNoAbstate, 0, 0, 0)) {
        const uint16_t* rates = WeaponRates(p);
        if (ps->comboHitIndex >= 3 || rates == nullptr || rates[ps->comboHitIndex] == 0) ps->comboHitIndex = 0;
        ++ps->comboHitIndex;
    }
    if (first) {
        item::ObjectOps& items = item::ObjectOps::Of(p);
        // Once per member in a pass of the player's routine.
        for (bool shield : {false, true})
            if (routine_pass::Take(shield)) items.smo_ply_CostumChargeDecrease(p, shield, false);
    }
}

void sp_ResumeBash(Player& p, uint32_t delayMs) {
    PlayerState* s = StateOf(p);
    PlayerSwing* ps = PlayerSwingOf(p);
    if (s == nullptr || ps == nullptr) return;
    ps->attackFlags |= PlayerSwing::kAttacking;
    if (s->scheduler.ts_IsSwing() || (ps->attackFlags & PlayerSwing::kResumeAfterCast) == 0) return;
    ps->restartLimit = 0;
    ps->lastStart = 0;
    s->scheduler.ts_Set(&sp_Schedule_SwingStart, 0, TimeScheduler::SwingStart, delayMs);
}

// --- every mobile object ---

int32_t smo_SwingTime(Object& self) {
    int64_t base = 0;
    if (IsPlayer(self)) {
        const PlayerState* s = StateOf(AsPlayer(self));
        base = s != nullptr ? s->weaponSpeed : AttackRhythm::kDefaultWeaponSpeed;
    } else if (CastToOrvelMob(&self) != nullptr) {
        const MobileSwing& swing = SwingOf(self);
        if (!swing.hasRow) return kNoRowSwingMs;
        base = swing.row.delayMs;
    } else {
        return 0;
    }
    const int32_t t = Clamp32(base * CombatValues::cv_C(&self, kSwingTimeFactor) / 1000);
    return t < 0 ? 0 : t;
}

void smo_SwingStart(Object& self, Object& target) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_SwingStart");
    CombatObjectState& combat = CombatObjectState::Of(self);
    MobileSwing& swing = combat.swing;
    AttackRhythm::RhythmState& rhythm = combat.rhythm;
    const uint8_t motion = rhythm.rhythm != nullptr ? rhythm.rhythm->ar_GetMotion(&rhythm) : 0;
    ++swing.swingNumber;
    PacketBuilder<32> out;
    auto* p = out.pp_Layout<layout::NC_BAT_SWING_START_CMD>(proto::NC_BAT_SWING_START_CMD);
    if (p != nullptr) {
        p->attacker = self.so_OwnHandle();
        p->target = target.so_OwnHandle();
        p->motion = motion;
        p->swingMs = uint16_t(smo_SwingTime(self));
        p->swingNumber = uint8_t(swing.swingNumber);
        p->swingCounter = swing.swingCounter;
        ObjectBroadcast_InView(self, out, int32_t(sizeof *p), true);
    }
    if (rhythm.rhythm != nullptr) rhythm.rhythm->ar_Advance(&rhythm, LineBase(self));
}

int32_t smo_ply_NormalAttackFactor(Object& self) {
    if (!IsPlayer(self) || LineBase(self) != kSplitHitLine) return 1000;
    const PlayerSwing* ps = PlayerSwingOf(self);
    return ps != nullptr && ps->comboHitIndex == 3 ? 400 : 300;
}

int32_t smo_HitNotRevision(Object& self) { return SwingOf(self).swingNumber == 1 ? kFirstSwingRevisionMs : 0; }

void so_MarkBattle(Object& self) {
    if (CastToMobileObject(&self) != nullptr) SwingOf(self).battleTick = ServerTick::Now();
}

// A swing that hit: the item actions of the attacker, then of the target,
// with kind 0 value 0, then value 3 under physical rules, 2 under magical.
void SwingItemActions(Object& self, Object& target, const RulesOfEngagement& rules) {
    const uint32_t second = dynamic_cast<const RulesOfEngagementNormalPY*>(&rules) != nullptr   ? 3
                            : dynamic_cast<const RulesOfEngagementNormalMA*>(&rules) != nullptr ? 2
                                                                                                 : 0;
    for (Object* owner : {&self, &target}) {
        itemfeature::ItemActionResults list;
        const uint32_t hit[4] = {0, 0, 10, 0}, rule[4] = {0, second, 10, 0};
        hit::EventRunAll(owner, hit, &self, &target, list);
        hit::EventRunAll(owner, rule, &self, &target, list);
    }
}

bool smo_SwingDamage(Object& self, Object* target, uint32_t abstate, uint16_t strength, uint16_t chance,
                     uint16_t aggroDecrease) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_SwingDamage");
    if (target == nullptr || self.so_GetFieldMap() == nullptr || target->so_ObjectType() == ObjectKind::Pet)
        return false;
    // A raw pointer from a monster's AI: the object must still be at its handle and in reach of this map.
    if (StillTarget(self, target, target->so_OwnHandle(), target->so_GetRegistNumber()) == nullptr) return false;
    if (const combat::AttackRow* row = sm_GetAttackRow(self)) {
        abstate = row->abstate, strength = row->strength, chance = row->chancePerMille;
        aggroDecrease = row->aggroDecrease;
    }
    MobileSwing& swing = SwingOf(self);
    const LocationRecord& a = *self.so_GetLocation();
    const LocationRecord& b = *target->so_GetLocation();
    if (a.x != b.x || a.y != b.y) self.so_SetFacing(g_DirectDistanceTable.ddt_Direction(b.x - a.x, b.y - a.y));
    so_MarkBattle(self);
    so_MarkBattle(*target);

    DamageArgument arg(&self, target);
    const RulesOfEngagement& rules = combat::smo_GetRules(self);
    const int32_t added = CombatValues::cv_C(&self, kAddedNormalDamage);
    int32_t damage = 0;
    if (swing.fixedDamage > 0) {
        damage = swing.fixedDamage;
    } else {
        const double h = rules.roe_HitRate(arg) * MobDamageFactor;
        bool missed = double(g_RandomTable.rt_PerMille()) > h;
        if (!missed) missed = rules.roe_ItemNotEvadeRate(arg) < double(g_RandomTable.rt_PerMille());
        if (!missed) {
            damage = rules.roe_CalcDamage(arg);
        } else if (added < 1) {
            arg.Missed = 1;
            mob::ObjectOps::Of(*target).so_mob_AppendAggro(*target, &self, 1);
        }
    }

    const Parameter::Container& tc = CombatValues::cv_Container(target);
    if (tc.AbsHitValue != 0) {
        int32_t base = damage;
        if (arg.Missed) {
            DamageArgument again(&self, target);
            base = rules.roe_CalcDamage(again);
        }
        const int32_t reflected = Clamp32(int64_t(tc.AbsHitValue) * base / 1000);
        const uint64_t range = uint64_t(std::max(tc.AbsEvadeRange, 0));
        OrvelMobileObject* me = CastToMobileObject(&self);
        if (me != nullptr && (range == 0 || uint64_t(self.so_DistanceSquare(target)) > range * range))
            me->smo_ReflectionDamage(reflected, target);
        if (self.so_GetFieldMap() == nullptr || target->so_GetFieldMap() != self.so_GetFieldMap()) return false;
    }

    const bool positive = damage > 0;
    damage = Clamp32(int64_t(smo_ply_NormalAttackFactor(self)) * damage / 1000);
    if (positive && damage == 0) damage = 1;
    damage = ApplyDamageRateArgs(self, *target, damage);
    if (!hit::IsImmortal(target)) damage = Clamp32(int64_t(damage) + added);
    damage = AbsorbDamage(*target, damage);
    damage = abstate::ObjectOps::Of(*target).smo_AbstateDamageFilter(*target, damage, false);

    combat::ObjectOps::Of(self).smo_ApplySwingDamage(self, *target, damage, &arg);
    const bool killed = target->so_GetHP() == 0;

    OnHitAbstate(self, *target, abstate, strength, chance, aggroDecrease);
    abstate::ObjectOps::Of(self).smo_AbstateAfterAttack(self);
    if (IsPlayer(self)) sp_NotifyObservers(AsPlayer(self), 8, target->so_OwnHandle(), 0);
    const OrvelMobileObject* taker = CastToMobileObject(target);
    if (taker == nullptr || !taker->smo_StateBit7()) SendHitPackets(self, *target, arg, damage);
    if (!arg.Missed) SwingItemActions(self, *target, rules);
    death::so_RaiseMobAttack(self);
    return killed;
}

void smo_BashStop(Object& self, bool onlyPending) {
    if (IsPlayer(self)) {
        Player& p = AsPlayer(self);
        PlayerState* s = StateOf(p);
        PlayerSwing* ps = PlayerSwingOf(p);
        if (s == nullptr || ps == nullptr) return;
        if (onlyPending && !s->scheduler.ts_IsSwing()) return;
        sp_SetAttackStopNotice(p);
        item::ObjectOps::Of(p).sp_CostumChargeReport(p);
        ps->attackFlags &= uint8_t(~PlayerSwing::kAttacking);
        if (s->scheduler.ts_IsSwing()) {
            s->scheduler.ts_Cancel();
            ps->queue.nadt_Clear_PassHitTime(ServerTick::Now());
        }
        ps->comboHitIndex = 0;
        return;
    }
    if (CastToOrvelMob(&self) != nullptr) SendAttackStopped(self);
}

void sp_SetAttackStopNotice(Player& p) {
    if (PlayerSwing* ps = PlayerSwingOf(p)) ps->stopNotice = true, p.sp_RaiseRoutineWork(Player::kWorkStopNotice);
}

void sp_ClearAttackStopNotice(Player& p) {
    if (PlayerSwing* ps = PlayerSwingOf(p)) ps->stopNotice = false;
}

namespace {
// The reinforced move's clear of the flag (the player operation's pending flag).
class AttackStop final : public attack_stop::Service {
public:
    void sp_ClearAttackStopNotice(Object& self) override {
        if (IsPlayer(self)) normal_attack::sp_ClearAttackStopNotice(AsPlayer(self));
    }
};
} // namespace

void sp_FlushAttackStopNotice(Player& p) {
    p.sp_LowerRoutineWork(Player::kWorkStopNotice);
    CombatObjectState& s = CombatObjectState::Of(p);
    if (!s.playerSwing || !s.playerSwing->stopNotice) return;
    s.playerSwing->stopNotice = false;
    SendAttackStopped(p);
}

void smo_SetFixedDamage(Object& self, int32_t damage) { SwingOf(self).fixedDamage = damage; }
void smo_SetDamageRateArgs(Object& self, const DamageRateArgs* args) { SwingOf(self).damageRateArgs = args; }
const DamageRateArgs* smo_GetDamageRateArgs(Object& self) {
    const CombatObjectState* s = CombatObjectState::Find(self);
    return s != nullptr ? s->swing.damageRateArgs : nullptr;
}

const combat::AttackRow* sm_GetAttackRow(Object& self) {
    if (CastToOrvelMob(&self) == nullptr) return nullptr;
    const CombatObjectState* s = CombatObjectState::Find(self);
    return s != nullptr && s->swing.hasRow ? &s->swing.row : nullptr;
}

void sm_SetAttackRow(Object& self, const combat::AttackRow* row) {
    OrvelMob* mob = CastToOrvelMob(&self);
    if (mob == nullptr) return;
    MobileSwing& swing = SwingOf(self);
    swing.hasRow = row != nullptr;
    if (row != nullptr) swing.row = *row;
    mob->smo_SetRangedOnly(row != nullptr && row->outOfMelee);
}

// --- observers ---

void registerObsersver(Player& p, std::unique_ptr<Observer> observer) {
    if (PlayerSwing* ps = PlayerSwingOf(p); ps != nullptr && observer) {
        ps->observers.push_back(std::move(observer));
        p.sp_RaiseRoutineWork(Player::kWorkObservers);
    }
}

void sp_NotifyObservers(Player& p, int32_t code, int32_t a, int32_t b) {
    PlayerSwing* ps = PlayerSwingOf(p);
    if (ps == nullptr || ps->observers.empty()) {
        p.sp_LowerRoutineWork(Player::kWorkObservers);
        return;
    }
    // An observer may register another while it is offered the event:
    // offer only those present at the start, by index.
    const size_t n = ps->observers.size();
    std::vector<bool> drop(n, false);
    for (size_t i = 0; i < n && i < ps->observers.size(); ++i)
        drop[i] = (ps->observers[i]->Offer(p, code, a, b) & 2) != 0;
    size_t kept = 0;
    for (size_t i = 0; i < ps->observers.size(); ++i)
        if (i >= n || !drop[i]) ps->observers[kept++] = std::move(ps->observers[i]);
    ps->observers.resize(kept);
    if (ps->observers.empty()) p.sp_LowerRoutineWork(Player::kWorkObservers);
}

void sp_RemoveObserverOfKey(Player& p, int32_t key) {
    PlayerSwing* ps = PlayerSwingOf(p);
    if (ps == nullptr) return;
    std::erase_if(ps->observers, [key](const std::unique_ptr<Observer>& o) { return o->Key() == key; });
}

bool sp_HasObserver(Player& p, int32_t key) {
    const PlayerSwing* ps = PlayerSwingOf(p);
    if (ps == nullptr) return false;
    return std::any_of(ps->observers.begin(), ps->observers.end(),
                       [key](const std::unique_ptr<Observer>& o) { return o->Key() == key; });
}

int32_t& sp_PendingDamage(Player& p) {
    static int32_t none = 0;
    PlayerSwing* ps = PlayerSwingOf(p);
    return ps != nullptr ? ps->pendingDamage : none;
}

} // namespace normal_attack

void attack_stop::InstallAttackStopService() {
    static normal_attack::AttackStop stop;
    ServiceSlot<attack_stop::Service>::Install(&stop);
}
