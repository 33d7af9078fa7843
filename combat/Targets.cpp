/*
 * Keeps the target records of players and monsters and tells clients when they change. Client
 * requests and server-side changes both end in to_SetTarget or to_Clear, while a monster's AI only
 * stores its choice and sm_TargetRoutine reports it later. The records live in each object's
 * combat state, and readers go through to_Object or so_GetTarget, which check a stored pointer
 * against the object manager before it is used. Reports run as area scans that pick out the
 * players whose own target is the scanned object, so a record must be updated before its
 * broadcast.
 */
#include "combat/Targets.h"

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/EnemyTests.h"
#include "combat/HitObjects.h"
#include "foundation/CallTrace.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/AreaScanStep.h"
#include "world/AxialListIterator.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/SubLayerInteract.h"

namespace targets {

namespace {

#pragma pack(push, 1)
// 9/2
struct TargetInfo {
    uint16_t command;
    uint8_t line;
    uint16_t handle;
    uint32_t hp, maxHP, sp, maxSP, lp, maxLP;
    uint8_t level;
    uint16_t sequence;
};
// 9/63 and 9/77
struct HandleAnswer {
    uint16_t command;
    uint16_t handle;
};
// 9/83
struct SoulCount {
    uint16_t command;
    uint16_t handle;
    uint8_t count;
};
#pragma pack(pop)
// Packed, the fields add up to 2 + 1 + 2 + 6 * 4 + 1 + 2 = 32 bytes; with normal alignment the
// handle after the one-byte line would move and the client would read shifted values.
ZONE_PACKET_LAYOUT(TargetInfo, 32);
ZONE_PACKET_LAYOUT(HandleAnswer, 4);
ZONE_PACKET_LAYOUT(SoulCount, 5);

constexpr ProtocolCommand kTargetInfo{DEPT_BAT, 2};
constexpr ProtocolCommand kAssistAnswer{DEPT_BAT, 63};
constexpr ProtocolCommand kTargetChanged{DEPT_BAT, 77};
constexpr ProtocolCommand kSoulCount{DEPT_BAT, 83};

// Abstate index that keeps its holder from choosing a target.
constexpr uint16_t kNoTargeting = 392;

// Monster kinds (MobInfo's 32-bit column at byte 99) nobody may target.
bool Untargetable(Object& o) {
    // Players and other non-monsters leave mob null and so count as targetable, as does a monster
    // without a data row.
    const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&o);
    const MobDataBox::MobEntry* data = mob ? mob->sm_GetMobData() : nullptr;
    if (data == nullptr || data->info == nullptr) return false;
    switch (DataBoxField::U32(data->info->raw, MobInfoColumn::kTypeWord)) {
    case 12:
    case 13:
    case 24:
    case 27:
    case 29:
        return true;
    default:
        return false;
    }
}

// Every client request here passes this gate first: modes 1 to 6 may act on targets, while 0 and
// anything from 7 up are ignored without an answer.
bool InPlay(const Player& player) {
    const uint8_t mode = player.so_GetMode();
    return mode >= 1 && mode <= 6;
}

void SendHandle(Player& player, ProtocolCommand word, uint16_t handle, const char* name) {
    PacketBuilder<16> out;
    HandleAnswer* o = out.pp_Layout<HandleAnswer>(word);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof(HandleAnswer)), name);
        return;
    }
    o->handle = handle;
    player.so_SendProtocol(out);
}

uint32_t LP(Object& o) {
    Player* p = CastToPlayer(&o);
    return p != nullptr ? points::LP(*p) : 0;
}
uint32_t MaxLP(Object& o) {
    Player* p = CastToPlayer(&o);
    const PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    return s != nullptr ? s->points.maxLP : 0;
}
uint16_t NextPointSequence(Object& o) {
    OrvelObjectClass::OrvelMobileObject* m = CastToMobileObject(&o);
    return m != nullptr ? m->smo_NextPointSequence() : 0;
}

// A kept object reference still names the object at its handle.
Object* StillThere(Object* object, uint16_t handle) {
    // The stored pointer is only compared here, not followed, so a record may outlive its object.
    // Once the handle is free or names another object, the answer is null.
    if (object == nullptr) return nullptr;
    return g_OrvelObjectManager.som_GetObject(handle) == object ? object : nullptr;
}

// Sends one target line to each scanned player whose valid target is the scanning object. The
// second object is passed on only while the scanner has a target; otherwise the watcher gets the
// none form, even if second is set.
class TargetInform : public AxialListIterator {
public:
    TargetInform(Object* second, uint8_t line) : second_(second), line_(line) {}
    bool ali_Work(Object* scanner, Object* met, uint32_t) override {
        Player* watcher = CastToPlayer(met);
        if (watcher != nullptr && to_Object(*watcher) == scanner)
            SendTargetInfo(*watcher, line_, so_HasTarget(*scanner) ? second_ : nullptr);
        return true;
    }

private:
    Object* second_;
    uint8_t line_;
};

// Takes the target away from each scanned player who holds the given handle. The watcher's record
// is resolved first, so a stale record with the same number is not touched.
class TargetChange : public AxialListIterator {
public:
    explicit TargetChange(uint16_t handle) : handle_(handle) {}
    bool ali_Work(Object*, Object* met, uint32_t) override {
        if (met->so_ObjectType() != ObjectKind::Player) return true;
        Player& watcher = static_cast<Player&>(*met);
        Object* target = to_Object(watcher);
        if (target != nullptr && target->so_OwnHandle() == handle_) so_ply_TargetChange(watcher, nullptr);
        return true;
    }

private:
    uint16_t handle_;
};

} // namespace

TargetState& StateOf(Object& o) { return CombatObjectState::Of(o).targets; }

uint8_t so_GetTargetKind(const Object& o) {
    if (o.so_ObjectType() == ObjectKind::Player) return 2;
    return CastToOrvelMob(const_cast<Object*>(&o)) != nullptr ? 1 : 0;
}

Object* SeenObject(Player& player, uint16_t handle) {
    Object* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr) return nullptr;
    // A player may always name itself, even without a map or mark, so this test has to come before
    // the map and range checks.
    if (o == &player) return o;
    FieldMapBase* map = player.so_GetFieldMap();
    if (map == nullptr || o->so_GetFieldMap() != map || !o->so_IsMarked() || !player.so_IsMarked()) return nullptr;
    // Squares are compared in 64 bits, which avoids a root and keeps the product from overflowing
    // 32 bits. With a range of 1000, a squared distance of 1000000 still passes and 1000001 does
    // not.
    const uint64_t range = player.so_ViewRange();
    if (uint64_t(player.so_DistanceSquare(o)) > range * range) return nullptr;
    if (!SubLayer::so_SubLayer_CanSee(&player, o)) return nullptr;
    return o;
}

// --- the player's target ---

Object* to_Object(Player& player) {
    const CombatObjectState* combat = CombatObjectState::Find(player);
    if (combat == nullptr) return nullptr;
    const TargetObject& t = combat->targets.target;
    // Handle and pointer alone can match again after a pool slot is reused for a new object, so
    // the registration number must agree as well.
    Object* o = StillThere(t.object, t.handle);
    return o != nullptr && o->so_GetRegistNumber() == t.identity ? o : nullptr;
}

Object* to_Current(Player& player) {
    Object* o = to_Object(player);
    return o != nullptr ? o : &player;
}

// The record is filled completely before the inform call, because to_SendInform resolves the
// target again from the stored handle, pointer and identity. A handle that does not name the
// object would therefore send nothing.
void to_SetTarget(Player& player, Object& object, uint16_t handle) {
    TargetObject& t = StateOf(player).target;
    t.handle = handle;
    t.object = &object;
    t.identity = object.so_GetRegistNumber();
    t.kind = so_GetTargetKind(object);
    t.reserved = -1;
    to_SendInform(player);
}

// Emptying the pointer is enough for to_Object to answer null. Nothing is sent from here, so
// telling the client or the watchers is left to the caller.
void to_Clear(Player& player) {
    TargetObject& t = StateOf(player).target;
    t.kind = 0;
    t.object = nullptr;
}

void to_SendInform(Player& player) {
    FUNCTION_TRACE("TargetObject::to_SendInform");
    Object* object = to_Object(player);
    if (object == nullptr) return;
    // The player first learns about the chosen object itself. Then those targeting this player see
    // the choice as their second line, and last the player gets the second line about the object's
    // own target.
    SendTargetInfo(player, 0, object);
    so_mobile_Broadcast2ndTarget(player, object, 1);
    Object* second = so_GetTarget(*object);
    // A monster can still hold a target pointer after its has-target flag has dropped, for example
    // when the victim's HP reached 0, so both are tested.
    if (second != nullptr && so_HasTarget(*object)) SendTargetInfo(player, 1, second);
}

void so_ply_TargetChange(Player& player, Object* target) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_TargetChange";
    // An unchanged target ends the call before any packet or interruption. This covers null with
    // no target set, so clearing twice sends 9/77 once.
    if (target == to_Object(player)) return;
    if (target != nullptr && Untargetable(*target)) return;
    // The client hears of the change before the record moves, so for a new target 9/77 precedes
    // the 9/2 lines that to_SetTarget sends. 0xFFFF stands for no target.
    SendHandle(player, kTargetChanged, target != nullptr ? target->so_OwnHandle() : uint16_t(0xFFFF), name);
    combat::ObjectOps& combat = combat::ObjectOps::Of(player);
    // A running bash or cast belongs to the old target, so both are stopped while the record still
    // names it.
    combat.smo_BashStop(player, false);
    combat.sp_castabort(player);
    // A pending logout or kick-out is not the player's action to drop: a
    // party member's volley must not keep a kicked player in the zone.
    PlayerState* s = PlayerState::Of(player);
    if (s != nullptr && !s->scheduler.ts_LogoutPending()) s->scheduler.ts_Cancel();
    if (target == nullptr) {
        to_Clear(player);
        return;
    }
    to_SetTarget(player, *target, target->so_OwnHandle());
}

void SendTargetInfo(Player& to, uint8_t line, Object* described) {
    const char* name = "TargetObject::to_SendInform";
    PacketBuilder<64> out;
    TargetInfo* o = out.pp_Layout<TargetInfo>(kTargetInfo);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof(TargetInfo)), name);
        return;
    }
    o->line = line;
    // The handle starts as 0xFFFF, and a null described object leaves it so: this is the none
    // form. With an object, the block below replaces it.
    o->handle = 0xFFFF;
    if (described != nullptr) {
        o->handle = described->so_OwnHandle();
        o->hp = uint32_t(described->so_GetHP());
        o->maxHP = described->so_GetMaxHP();
        o->sp = uint32_t(described->so_GetSP());
        o->maxSP = described->so_GetMaxSP();
        // LP and its maximum are read only from players and go out as 0 for other objects,
        // monsters included.
        o->lp = LP(*described);
        o->maxLP = MaxLP(*described);
        o->level = uint8_t(hit::Level(described));
        o->sequence = NextPointSequence(*described);
    }
    to.so_SendProtocol(out);
}

// --- every object ---

Object* so_GetTarget(Object& o) {
    if (o.so_ObjectType() == ObjectKind::Player) return to_Object(static_cast<Player&>(o));
    if (CastToOrvelMob(&o) == nullptr) return nullptr;
    const CombatObjectState* combat = CombatObjectState::Find(o);
    if (combat == nullptr) return nullptr;
    return StillThere(combat->targets.mob.current, combat->targets.mob.currentHandle);
}

bool so_HasTarget(Object& o) {
    if (o.so_ObjectType() == ObjectKind::Player) return to_Object(static_cast<Player&>(o)) != nullptr;
    // Objects that are neither player nor monster answer true, so a broadcast from one of them
    // would pass its second object on unchanged.
    if (CastToOrvelMob(&o) == nullptr) return true;
    const CombatObjectState* combat = CombatObjectState::Find(o);
    return combat != nullptr && combat->targets.mob.hasTarget != 0;
}

void so_SetHasTarget(Object& o, bool flag) {
    auto* mob = CastToOrvelMob(&o);
    if (mob == nullptr) return;
    MobTargetRecord& m = StateOf(o).mob;
    // The comparison needs the old flag, so it comes before the write below. Setting the same flag
    // again with an already reported target neither marks a change nor wakes the routine.
    if (m.current != m.lastReported || m.hasTarget != uint8_t(flag)) {
        m.changed = 1;
        mob->smo_WakeRoutine();
    }
    m.hasTarget = flag ? 1 : 0;
}

uint16_t so_GetTargetHandle(Object& o) {
    // A player without a target answers with its own handle through to_Current, unlike a monster,
    // which answers 0xFFFF.
    if (o.so_ObjectType() == ObjectKind::Player) return to_Current(static_cast<Player&>(o))->so_OwnHandle();
    if (CastToOrvelMob(&o) == nullptr) return 0xFFFF;
    Object* target = so_GetTarget(o);
    return target != nullptr ? target->so_OwnHandle() : 0xFFFF;
}

void so_mobile_Broadcast2ndTarget(Object& self, Object* second, int line) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_Broadcast2ndTarget");
    if (line < 0 || line >= 2 || self.so_GetFieldMap() == nullptr) return;
    TargetInform inform(second, uint8_t(line));
    // Only players are told: the scan reads no other kind.
    AreaScan::RangeOfKinds(self, *self.so_GetLocation(), 0, AreaScan::KindBit(ObjectKind::Player), &inform, true);
}

// For an object that must stop being targeted. It has to run while the object is still on its map
// and its handle still resolves, or the watchers' records no longer lead to it.
void so_EscapeFromTarget(Object& self) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_EscapeFromTarget");
    if (self.so_GetFieldMap() == nullptr) return;
    TargetChange change(self.so_OwnHandle());
    AreaScan::RangeOfKinds(self, *self.so_GetLocation(), 0, AreaScan::KindBit(ObjectKind::Player), &change, false);
}

// --- the monster's target ---

void sm_SetTarget(Object& mob, Object* target) {
    auto* m0 = CastToOrvelMob(&mob);
    if (m0 == nullptr) return;
    MobTargetRecord& m = StateOf(mob).mob;
    // Only the choice is stored and the routine woken. The has-target flag stays as it was, and
    // watchers hear nothing until sm_TargetRoutine finds that the target differs from the last
    // reported one.
    m.current = target;
    m.currentHandle = target != nullptr ? target->so_OwnHandle() : 0xFFFF;
    m0->smo_WakeRoutine();
}

bool sm_TargetSettled(const Object& mob) {
    const CombatObjectState* found = CombatObjectState::Find(mob);
    // A monster without a combat state has no record, hence nothing to report.
    if (found == nullptr) return true;
    const MobTargetRecord& m = found->targets.mob;
    return m.current == nullptr && m.lastReported == nullptr && m.hasTarget == 0 && m.changed == 0;
}

void sm_TargetRoutine(Object& mob) {
    if (CastToOrvelMob(&mob) == nullptr) return;
    const CombatObjectState* found = CombatObjectState::Find(mob);
    // The lookup comes before StateOf because StateOf would create a state for a monster that
    // never had a target.
    if (found == nullptr) return;
    MobTargetRecord& m = StateOf(mob).mob;
    Object* target = so_GetTarget(mob);
    // This must precede the test below. When the flag falls from 1 to 0 it raises the changed
    // mark, so the same round broadcasts, and TargetInform then sends the none form because
    // so_HasTarget is already false.
    if (target != nullptr && target->so_GetHP() == 0) so_SetHasTarget(mob, false);
    // A target that vanished resolves to null and so differs from the last reported one, which
    // makes its loss a change without anyone calling sm_SetTarget.
    if (target != m.lastReported || m.changed != 0) {
        m.lastReported = target;
        so_mobile_Broadcast2ndTarget(mob, target, 1);
        m.changed = 0;
    }
}

void SetSoulHolder(Player& player, uint16_t handle, uint8_t count) {
    TargetState& s = StateOf(player);
    s.soulHolder = handle;
    s.soulCount = count;
    player.sp_RaiseRoutineWork(Player::kWorkSouls);
}

// --- client requests ---

void sp_NC_BAT_TARGETTING_REQ(Player& player, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_TARGETTING_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_TARGETTING_REQ";
    // The four bytes are the 16-bit command and, at offset 2, the 16-bit handle; the length is
    // checked before that read.
    if (!PacketHasLength(name, n, 4) || !InPlay(player)) return;
    if (enemy::IsCaptivated(&player) ||
        abstate::ObjectOps::Of(player).so_IsAbstateActive(player, kNoTargeting))
        return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    Object* object = SeenObject(player, handle);
    if (object == nullptr || Untargetable(*object)) return;
    // Here the old target is lost too: an object that cannot be targeted now, or lies in another
    // dimension, clears the player's choice. The refusals above leave the old target in place.
    if (!abstate::ObjectOps::Of(*object).smo_AbstateCanBeTarget(*object) || !player.so_IsSameDimension(object)) {
        so_ply_TargetChange(player, nullptr);
        return;
    }
    // Bash, cast and scs_Clear come before the new target is stored, so nothing begun against the
    // old one carries over.
    combat::ObjectOps& combat = combat::ObjectOps::Of(player);
    combat.smo_BashStop(player, false);
    combat.sp_castabort(player);
    combat.scs_Clear(player);
    to_SetTarget(player, *object, handle);
    const TargetState& s = StateOf(player);
    // 0xFFFF means the player holds the souls on itself. With own handle 812 and no other holder,
    // targeting 812 sends the soul count, and targeting 900 sends none.
    const uint16_t holder = s.soulHolder == 0xFFFF ? player.so_OwnHandle() : s.soulHolder;
    if (holder == handle) {
        PacketBuilder<16> out;
        SoulCount* o = out.pp_Layout<SoulCount>(kSoulCount);
        if (o == nullptr) {
            LinkHandlers::SetLength(out, int(sizeof(SoulCount)), "OrvelObjectClass::OrvelPlayer::smo_SoulManage");
            return;
        }
        o->handle = handle;
        o->count = s.soulCount;
        player.so_SendProtocol(out);
    }
}

void sp_NC_BAT_UNTARGET_REQ(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_UNTARGET_REQ");
    if (!InPlay(player)) return;
    // Clearing comes first so that the scan finds this player without a target and its watchers'
    // second line becomes empty.
    to_Clear(player);
    so_mobile_Broadcast2ndTarget(player, nullptr, 1);
}

void sp_NC_BAT_ASSIST_REQ(Player& player, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_ASSIST_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_ASSIST_REQ";
    if (!PacketHasLength(name, n, 4) || !InPlay(player)) return;
    Object* object = SeenObject(player, PacketField<uint16_t>(packet, 2));
    if (object == nullptr) return;
    // The asker's own target does not change; it only receives the handle. Assisting a player
    // without a target returns that player's own handle, and an idle monster gives 0xFFFF.
    SendHandle(player, kAssistAnswer, so_GetTargetHandle(*object), name);
}

} // namespace targets
