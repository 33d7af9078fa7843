/*
 * Takes a player's or mount's cast request through its refusals, starts the cast and carries it
 * out when its end tick comes. The request functions check states, target, line and reach, then
 * smo_SkillBash_Casting fills the caster's cast record; smo_CastRoutine later checks target and
 * cost again and hands over to the blast, teleport, volley or field code. A nonzero castEnd in
 * that record means a cast is running, and ending one sets it to 0. A player's refusal waits in
 * errorWord until sp_ReportCastError sends it, while a mount's goes to the rider at once.
 */
#include "combat/skill/SkillCast.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/EnemyTests.h"
#include "combat/MagicField.h"
#include "combat/NormalAttack.h"
#include "combat/NormalAttackState.h"
#include "combat/DamageBySoul.h"
#include "combat/Death.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillMove.h"
#include "combat/skill/SkillSideEffect.h"
#include "combat/skill/SkillToggle.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MobService.h"
#include "player/Parameter.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/SubLayerInteract.h"

namespace skillcast {

namespace {

using Mobile = OrvelObjectClass::OrvelMobileObject;
using I = SkillDataIndex;

constexpr uint32_t kLineReach = 10000;
// The blast-hold bit of the mobile state byte.
constexpr uint8_t kHoldBit = Mobile::kSkillInProgress;

// Whoever takes a player's cast state may leave a refusal for his routine
// to tell: its mark goes up.
CastState& State(Object& o) {
    if (auto* p = CastToPlayer(&o)) p->sp_RaiseRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkCastError);
    return CombatObjectState::Of(o).cast;
}
// The way to look without side effects: it raises no mark and may answer null, which the readers
// below take as "no cast".
const CastState* Find(const Object& o) {
    const CombatObjectState* c = CombatObjectState::Find(o);
    return c != nullptr ? &c->cast : nullptr;
}

bool IsPlayer(const Object& o) { return o.so_ObjectType() == ObjectKind::Player; }

void ToSelf(Object& self, ProtocolPacket& packet, PacketBuild& b, const char* name) {
    // The packet has to be finished before it can be sent. If that fails nothing goes out, and the
    // name becomes the assert text.
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(name, b.pb_Length());
        return;
    }
    self.so_SendProtocol(packet);
}
void ToSight(Object& self, ProtocolPacket& packet, PacketBuild& b, bool includeSelf) {
    if (self.so_GetFieldMap() == nullptr) return;
    ObjectBroadcast_InView(self, packet, b.pb_Length(), includeSelf);
}

// Two answers share this layout: 69 replies to an abort request and 52 carries a cast refusal. The
// command also picks the assert text.
void SendCode(Object& self, uint16_t command, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, 9, command);
    b.u16(code);
    ToSelf(self, out, b, command == 69 ? "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_CASTABORT_CMD : Packet Too Long"
                                       : "OrvelObjectClass::OrvelPlayer::sp_SendCastError : Packet Too Long");
}

// 9/56 to the players in sight, or the caster alone.
void SendAborted(Object& self, bool around) {
    PacketBuilder<16> out;
    PacketBuild b(out, 9, 56);
    b.u16(self.so_OwnHandle());
    if (around)
        ToSight(self, out, b, true);
    else
        ToSelf(self, out, b, "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_CASTABORT_CMD : Packet Too Long");
}

void SetError(Object& self, uint16_t code) {
    // Does nothing for monsters and mounts, so the shared casting code can set errors without
    // asking who casts.
    if (IsPlayer(self)) State(self).errorWord = code;
}

Mobile* AsMobile(Object& o) { return CastToMobileObject(&o); }

bool Feared(Object& o) {
    const Mobile* m = AsMobile(o);
    return m != nullptr && m->smo_IsFear();
}
bool MoveMode3(Object& o) {
    const Mobile* m = AsMobile(o);
    return m != nullptr && m->so_GetMoveState() == 3;
}
bool CastBlocked(Object& o) {
    const Parameter::Container* c = player::ObjectOps::Of(o).so_GetParameterContainer(o);
    return c != nullptr && c->c_IsCastBlocked();
}
bool Silenced(Object& o) { return abstate::ObjectOps::Of(o).smo_SkillBlastOption(o) == 2; }
bool Holds(Object& o, uint16_t index) { return abstate::ObjectOps::Of(o).so_IsAbstateActive(o, index); }

// The map stands and its row is loaded; no row forbids skills in the maps we load.
bool MapAllowsSkills(Object& o) {
    const FieldMap* map = dynamic_cast<const FieldMap*>(o.so_GetFieldMap());
    return map != nullptr && map->fm_GetFieldRow() != nullptr;
}
bool ReviveRefused(Object& o, const SkillDataIndex* skill) {
    // Only kind 7 depends on the map's revive flags: bit value 2 must be set, and a caster without
    // a map is refused.
    if (skill->sdi_SkillKind() != 7) return false;
    const FieldMap* map = dynamic_cast<const FieldMap*>(o.so_GetFieldMap());
    return map == nullptr || (map->fm_GetReviveFlags() & 2) == 0;
}

bool LineBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    // No map or a negative coordinate counts as blocked. The sign test must come before the casts,
    // which would turn -1 into a huge block position.
    return m == nullptr || x < 0 || y < 0 ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}
bool MoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    return m == nullptr || x < 0 || y < 0 ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}
// The move line from the caster reaches the point (a skill that shoots the
// caster there).
bool MoveLineReaches(Object& self, const LocationRecord& point) {
    const Mobile* m = AsMobile(self);
    // An object that is not mobile has no line to follow and passes.
    if (m == nullptr) return true;
    LocationRecord reach;
    if (!m->so_FindBlockLocate(point, kLineReach, &reach, &MoveBlocked)) return false;
    return reach.x == point.x && reach.y == point.y;
}

// The attack line from the caster reaches the point.
bool LineReaches(Object& self, const LocationRecord& point) {
    const Mobile* m = AsMobile(self);
    if (m == nullptr) return true;
    LocationRecord reach;
    if (!m->so_FindBlockLocate(point, kLineReach, &reach, &LineBlocked)) return false;
    // The search gives back the point where the line ends. Only an exact match with the wanted
    // point means that nothing stood in between.
    return reach.x == point.x && reach.y == point.y;
}

bool IsMonster(Object& o) {
    if (o.so_ObjectType() == ObjectKind::Mob) return true;
    if (o.so_ObjectType() == ObjectKind::Bandit) {
        // A bandit counts as a monster just when its mob type is 5. The shield and heal rules of
        // the requests rest on this.
        const auto* mob = CastToOrvelMob(&o);
        return mob != nullptr && mob->sm_GetMobType() == 5;
    }
    return false;
}

int32_t BodyRadius(Object& o) {
    // InReach adds this to the skill's range, so a large body can be hit from further away. Kinds
    // without a radius of their own count as a point.
    if (o.so_ObjectType() == ObjectKind::Player || o.so_ObjectType() == ObjectKind::Pet) return 50;
    if (o.so_ObjectType() == ObjectKind::Mover) return 50;
    if (const auto* mob = CastToOrvelMob(&o)) return int32_t(mob->sm_BodyRadius());
    return 0;
}

// In reach and in sight: a long-reach skill must not hit what the client cannot see.
bool InReach(Object& self, const LocationRecord& point, const FieldMapBase* map, int32_t radius,
             const SkillDataIndex* skill) {
    // Stands in for the distance when the maps differ or are missing. It equals some 31,600 units,
    // so both the reach and the sight would have to exceed that to pass.
    uint64_t d2 = 999999999;
    if (map != nullptr && map == self.so_GetFieldMap())
        d2 = uint64_t(self.so_DistanceSquareTo(point.x, point.y));
    if (d2 > ReachLimitSquared(int64_t(radius) + skill->ReachRange)) return false;
    const uint64_t sight = self.so_ViewRange();
    // Both limits must hold: a skill range beyond the caster's view is cut down to the view.
    return d2 <= sight * sight;
}

void StopSwing(Object& self) { combat::ObjectOps::Of(self).smo_BashStop(self, false); }

// While moving in mode 3 only instant skills start, and not the two
// specials that need a stand (those also stop the swing).
bool MovingRefuses(Object& player, const SkillDataIndex* skill) {
    // Standing casters pass at once. In mode 3 a cast time above 0 refuses, and so do specials 45
    // and 42 even when instant; those two also end the swing.
    if (!MoveMode3(player)) return false;
    if (skill->sdi_CastTime() > 0) return true;
    if (!skill->sdi_HasSpecial(45) && !skill->sdi_HasSpecial(42)) return false;
    StopSwing(player);
    return true;
}

// The swing-resume flag of a request (the normal attack's resume bit).
void SwingResume(Player& player, const SkillDataIndex* skill) {
    PlayerState* ps = PlayerState::Of(player);
    normal_attack::PlayerSwing* swing = normal_attack::PlayerSwingOf(player);
    if (swing == nullptr) return;
    const uint8_t resume = I::sdi_Read<uint8_t>(skill->ServerInfo, I::kResumeSwing);
    const uint8_t keep = I::sdi_Read<uint8_t>(skill->ServerInfo, I::kKeepSwing);
    uint8_t& flags = swing->attackFlags;
    // A running swing is stopped for the cast and marked to resume unless the row's keep value is
    // set. Without a swing the mark is taken from the row's resume bit, and the other flag bits
    // stay.
    if (ps != nullptr && ps->scheduler.ts_IsSwing()) {
        StopSwing(player);
        if (keep == 0) flags |= normal_attack::PlayerSwing::kResumeAfterCast;
    } else {
        flags = uint8_t((flags & ~normal_attack::PlayerSwing::kResumeAfterCast) | (resume & 1));
    }
    // Comes last because it overrules both branches: without the paired equipment the swing must
    // not resume.
    if (!normal_attack::sp_CheckPairedEquip(player)) flags &= uint8_t(~normal_attack::PlayerSwing::kResumeAfterCast);
}

void CostRefusal(Object& self, const SkillDataIndex* skill) {
    Player* p = CastToPlayer(&self);
    if (p == nullptr) return;
    // The HP cost is a flat part plus thousandths of the maximum: 50 and a rate of 100 at 2000 HP
    // give 250. It must be strictly below the current HP, so a player with exactly 250 gets the HP
    // refusal.
    const int64_t hp = int64_t(skill->sdi_HP()) + int64_t(points::MaxHP(*p)) * skill->sdi_HPRate() / 1000;
    if (hp >= int64_t(points::HP(*p)))
        SetError(self, kHPOrToggle);
    else if (points::LP(*p) < skill->sdi_LP())
        SetError(self, kNoLP);
    else
        SetError(self, kNoSP);
}

// Unknown ids, rows without info and skills of target mode 2 are all treated as "not a skill". The
// caller must set its own refusal on null.
const SkillDataIndex* RequestSkill(uint16_t id, const char* name) {
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr || skill->SkillInfo == nullptr ||
        I::sdi_Read<int32_t>(skill->SkillInfo, I::kTargetMode) == 2) {
        g_Assert.ac_AssertFail(name, id);
        return nullptr;
    }
    return skill;
}

bool CoolTimeOver(Player& player, uint16_t id) {
    return CharacterSkillStore::OfPlayer(player).skills.csl_CoolTimeCheck(id);
}

// Whether any of the skill's states can take hold on the target (only a
// single-target skill of the state engagement is asked).
bool StatesCanHold(const SkillDataIndex* skill, Object& target) {
    abstate::SkillAbstateCheck check;
    check.targetCount = uint32_t(I::sdi_Read<int32_t>(skill->SkillInfo, I::kTargetCount));
    check.engagement = uint32_t(I::sdi_Read<int32_t>(skill->ServerInfo, I::kEngagement));
    for (int i = 0; i < 4; ++i) {
        const uint32_t index = skill->AbStates[i].index;
        // Out-of-range indexes become kAbstateCount before narrowing. A plain cast could wrap one
        // to the index of a real state.
        check.index[i] = uint16_t(index < abstate::kAbstateCount ? index : abstate::kAbstateCount);
        check.stateArg1[i] = uint32_t(skill->AbStates[i].arg1);
    }
    return abstate::service().sp_AbstateCheck(check, target);
}

bool IsPartnerSummon(const SkillDataIndex* skill) {
    // The last entry of the special skill table is the partner summon.
    return skill->sdi_ID() == g_SkillDataBox.sdb_GetSpecialSkill()[SkillDataBox::kSpecialSkills - 1];
}

// CharaterSkillList::csl_Toggle_CanUseSkill: rows, HP share and weapon kind.
bool ToggleUsable(Player& player, const SkillDataIndex* skill) {
    return skilltoggle::csl_Toggle_CanUseSkill(skill, &player);
}

// After a successful start: the fear report and the error word cleared.
void Started(Object& self) {
    // Runs after the casting function has set up the cast, so a refusal word left from the checks
    // is not sent for a cast that began.
    CastState& s = State(self);
    s.fearReported = 0;
    s.errorWord = 0;
}

} // namespace

// --- the revive offer, the set-item ring, the soul rate ---

namespace {

// The owner handle shows whose rates the slot holds. The default 0xFFFF marks a slot not yet given
// out.
struct RingSlot {
    uint16_t owner = 0xFFFF;
    SetItemSkillEffect block{};
};
constexpr uint16_t kRingSize = 128;
// Shared by all players and handed out in turn. After 128 slots the next one overwrites the
// oldest, whose former owner then fails the owner test and takes a new slot.
RingSlot g_SetItemRing[kRingSize];
uint16_t g_RingNext = 0;

} // namespace

bool sp_ReviveOfferPending(const Object& target) {
    const CastState* s = IsPlayer(target) ? Find(target) : nullptr;
    return s != nullptr && s->reviveOffer;
}

void sp_SetReviveOffer(Object& player, bool pending) {
    if (IsPlayer(player)) State(player).reviveOffer = pending;
}

// Gives back the player's slot in the ring, or 0xFFFF for other objects. Called at the request and
// again when the cast ends, since the slot may have gone to someone else in between.
uint16_t smo_ply_SetItemEffect(Object& player, uint16_t skillId) {
    (void)skillId;
    if (!IsPlayer(player)) return 0xFFFF;
    // Set items give no rates yet: every rate stays 1000.
    SetItemSkillEffect block;
    std::fill(std::begin(block.rate), std::end(block.rate), uint16_t(1000));
    CastState& s = State(player);
    // A slot that is still the player's own is used again, so repeated casts do not use up the
    // ring.
    if (SetItemEffectOf(s.setItemSlot, player) == nullptr) {
        s.setItemSlot = g_RingNext;
        g_RingNext = uint16_t((g_RingNext + 1) % kRingSize);
    }
    RingSlot& slot = g_SetItemRing[s.setItemSlot];
    slot.owner = player.so_OwnHandle();
    slot.block = block;
    return s.setItemSlot;
}

const SetItemSkillEffect* SetItemEffectOf(uint16_t slot, const Object& caster) {
    // Slot 0xFFFF fails the range test, and a slot taken over by someone else fails the owner
    // test. The pointer leads into the ring, so it should not be kept past the next slot handed
    // out.
    if (slot >= kRingSize || g_SetItemRing[slot].owner != caster.so_OwnHandle()) return nullptr;
    return &g_SetItemRing[slot].block;
}

int32_t SoulRate(Object& caster, const SkillDataIndex* skill, const Object* target) {
    // The neutral answer of 1000 covers a missing skill or target as well as skills that need no
    // souls.
    if (skill == nullptr || skill->SkillInfo == nullptr || target == nullptr) return 1000;
    const uint8_t needed = I::sdi_Read<uint8_t>(skill->SkillInfo, I::kSoulCount);
    if (needed == 0) return 1000;
    const TargetState& t = CombatObjectState::Of(caster).targets;
    // Souls count only against the target they were gathered on; for another target the caster
    // holds 0.
    const int64_t held = t.soulHolder == target->so_OwnHandle() ? t.soulCount : 0;
    return DamageBySoul::g_SoulDamageContainer.sdc_Rate(needed, held);
}

// --- the record ---

uint16_t smo_CastingSkill(const Object& self) {
    const CastState* s = Find(self);
    // The skill id outlives the cast in the record, so castEnd must be asked too.
    return s != nullptr && s->record.castEnd != 0 ? s->record.skillId : 0xFFFF;
}
uint32_t CastEnd(const Object& self) {
    const CastState* s = Find(self);
    return s != nullptr ? s->record.castEnd : 0;
}
uint16_t CastSerial(const Object& self) {
    const CastState* s = Find(self);
    return s != nullptr ? s->serial : 0;
}
uint16_t CastError(const Object& self) {
    const CastState* s = Find(self);
    return s != nullptr ? s->errorWord : 0;
}
bool BlastHold(const Object& self) {
    // The const_cast serves the cast helper alone; the object is just read.
    const Mobile* m = CastToMobileObject(const_cast<Object*>(&self));
    return m != nullptr && (m->smo_GetStateByte() & kHoldBit) != 0;
}
void SetBlastHold(Object& self, bool on) {
    if (Mobile* m = AsMobile(self))
        m->smo_SetStateByte(uint8_t(on ? m->smo_GetStateByte() | kHoldBit : m->smo_GetStateByte() & ~kHoldBit));
}

void scs_Clear(Object& self) {
    // skillId and empower keep their old values. The rest goes back to "no target, no item, no
    // production", so the next cast does not inherit them.
    CastRecord& r = State(self).record;
    r.castEnd = 0;
    r.targetHandle = 0xFFFF;
    r.targetIdentity = 0;
    r.location = {};
    r.hasSkill = false;
    r.production = 0;
    r.itemUse = nullptr;
    r.itemArgs[1] = 0;
}

// --- casting ---

void smo_SkillBash_Casting(Object& self, const SkillDataIndex* skill, Object* target, const LocationRecord* point,
                           int32_t delayMs) {
    // Starts a cast without testing whether it is allowed; the callers do that. With a target it
    // is an object cast, without one a cast at the point. A negative delay takes the skill's own
    // cast time.
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_SkillBash_Casting");
    if (skill == nullptr || skill->SkillInfo == nullptr) return;
    // The refusal stands while the cast is being set up and is cleared at the end, so leaving
    // halfway still tells the player something.
    SetError(self, kRefused);
    scs_Clear(self);
    CastState& s = State(self);
    s.record.skillId = skill->sdi_ID();
    s.record.hasSkill = true;
    if (IsPlayer(self)) {
        Player& p = static_cast<Player&>(self);
        // The empower word is stored with the cast and is the one the routine passes to the blast.
        s.record.empower = CharacterSkillStore::OfPlayer(p).skills.csl_EmpowerStruct(
            CharaterSkillList::csl_MaximumSkill(s.record.skillId));
    }
    const char* tooLong = "OrvelObjectClass::OrvelMobileObject::smo_SkillBash_BlastA : Packet Too Long";
    if (target == nullptr) {
        if (point == nullptr) {
            // Neither target nor point: scs_Clear has already set castEnd to 0, so no cast is left
            // running.
            SetError(self, kNoLocation);
            s.record.hasSkill = false;
            return;
        }
        s.record.location = *point;
        s.serial = skillblast::g_SkillBlastContainer.sbec_NextSerial();
        PacketBuilder<32> mine;
        // The caster's packet leaves out his own handle. The one for those in sight begins with it
        // and skips the caster, who would otherwise see the cast twice.
        PacketBuild a(mine, 9, 80);
        a.u16(s.record.skillId).i32(point->x).i32(point->y).u16(s.serial);
        ToSelf(self, mine, a, tooLong);
        PacketBuilder<32> around;
        PacketBuild b(around, 9, 81);
        b.u16(self.so_OwnHandle()).u16(s.record.skillId).i32(point->x).i32(point->y).u16(s.serial);
        ToSight(self, around, b, false);
    } else {
        s.record.targetHandle = target->so_OwnHandle();
        // The handle alone does not identify a target, as it may pass to another object during the
        // cast. CastTarget compares this number as well.
        s.record.targetIdentity = target->so_GetRegistNumber();
        s.record.location = *target->so_GetLocation();
        s.serial = skillblast::g_SkillBlastContainer.sbec_NextSerial();
        // Goes out before the cast packets, so that a pending stop of the attack is not told after
        // the new cast.
        combat::ObjectOps::Of(self).sp_FlushAttackStopNotice(self);
        PacketBuilder<32> mine;
        PacketBuild a(mine, 9, 78);
        a.u16(s.record.skillId).u16(s.record.targetHandle).u16(s.serial);
        ToSelf(self, mine, a, tooLong);
        PacketBuilder<32> around;
        PacketBuild b(around, 9, 79);
        b.u16(self.so_OwnHandle()).u16(s.record.skillId).u16(s.record.targetHandle).u16(s.serial);
        ToSight(self, around, b, false);
    }
    // Delay 0 makes the cast end at the current tick, and the routine carries it out on its next
    // run. States may change the cast time, but only one above 0.
    uint32_t ms = delayMs < 0 ? skill->sdi_CastTime() : uint32_t(delayMs);
    if (ms > 0) ms = abstate::ObjectOps::Of(self).smo_AbstateCastTime(self, ms);
    s.record.castEnd = ServerTick::Now() + MsToTicks(ms);
    // A cast whose end falls on tick 0 must still count as running.
    if (s.record.castEnd == 0) s.record.castEnd = 1;
    if (Mobile* m = CastToMobileObject(&self)) m->smo_RaiseCastMark();
    if (IsPlayer(self)) {
        s.errorWord = 0;
        s.fearReported = 0;
        PacketBuilder<8> ack;
        PacketBuild c(ack, 9, 53);
        ToSelf(self, ack, c, tooLong);
    }
}

// Monsters use the skill's own cast time. Their attack event comes after the cast is set up,
// whereas the player requests raise it during their checks.
void sm_SkillBash_Casting(Object& mob, const SkillDataIndex* skill, Object* target, const LocationRecord* point) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMob::sm_SkillBash_Casting");
    if (skill == nullptr) return;
    smo_SkillBash_Casting(mob, skill, target, point, -1);
    abstate::ObjectOps::Of(mob).aeo_Attack(mob);
}

void sp_castabort(Object& self) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::sp_castabort");
    const CastState* s = Find(self);
    // A production cast is left alone here, as is a caster with nothing running.
    if (s == nullptr || s->record.production != 0 || s->record.castEnd == 0) return;
    SendAborted(self, true);
    scs_Clear(self);
}

// Ends the cast silently: no packet goes out, and the rest of the record stays as it is.
void smo_DropCast(Object& self) {
    if (Find(self) != nullptr) State(self).record.castEnd = 0;
}

void sp_SkillShiftCancel(Object& self) {
    if (!BlastHold(self)) return;
    sp_castabort(self);
    SetBlastHold(self, false);
    // sp_castabort leaves production casts running, so the end is set to 0 here as well.
    State(self).record.castEnd = 0;
}

void sp_FearAbort(Player& player) {
    const CastState* s = Find(player);
    // The exempt skill goes on in spite of the fear.
    if (s == nullptr || s->record.castEnd == 0 || s->record.skillId == kFearExempt) return;
    sp_castabort(player);
    CastState& state = State(player);
    // The abort takes place each time, but the player is told once. The next successful start
    // clears the mark.
    if (state.fearReported != 0) return;
    state.fearReported = 1;
    state.errorWord = kFeared;
}

// With pay false it is a pure test. Players go through their skill list, while other casters are
// asked for SP alone.
bool CheckCost(Object& self, const SkillDataIndex* skill, bool pay) {
    if (skill == nullptr) return false;
    if (Player* p = CastToPlayer(&self)) {
        uint16_t empower = 0;
        return CharacterSkillStore::OfPlayer(*p).skills.csl_CheckSkillCost(*p, skill->sdi_ID(), skill, &empower, pay);
    }
    const uint32_t sp = skill->sdi_SP();
    // The sign is tested first, because a negative SP cast to unsigned would look like plenty.
    if (self.so_GetSP() < 0 || uint32_t(self.so_GetSP()) < sp) return false;
    if (pay && sp > 0) self.so_LoseSP(sp);
    return true;
}

namespace {

// smo_SkillCooltimeSet: false in the hold; a state taking the cool time over
// is cut and answers false.
bool CoolTimeDecision(Object& self) {
    if (BlastHold(self)) return false;
    if (abstate::ObjectOps::Of(self).smo_AbstateIgnoreCoolTime(self, false)) {
        combat::ObjectOps::Of(self).sp_ChineCastCutNow(self);
        return false;
    }
    return true;
}

void SetCoolTime(Object& self, const SkillDataIndex* skill, uint16_t empower) {
    const int coolLevel = CharaterSkillList::csl_Level(empower, CharaterSkillList::kCool);
    // The cool-time level from the empower word shortens the cool time. A negative table value
    // counts as no cut.
    const uint32_t cut = coolLevel > 0 ? uint32_t(std::max(0, skill->sdi_Empow(I::kEmpowCool, coolLevel))) : 0;
    bool set;
    if (skill->sdi_IsToggle()) {
        bool on = false;
        if (IsPlayer(self))
            for (const auto& e : CharacterSkillStore::OfPlayer(self).skills.csl_Toggles())
                if (e.id == skill->sdi_ID()) on = e.on != 0;
        // A toggle gets its cool time when it is off, so switching it on starts none. Casters
        // other than players have no toggle list and get it in any case.
        set = !on;
    } else {
        set = CoolTimeDecision(self);
    }
    // CoolTimeDecision has tested the hold already; asking again covers the toggle branch, which
    // did not.
    if (!set || BlastHold(self)) return;
    combat::ObjectOps::Of(self).sp_SetSkillCoolTime(self, skill->sdi_ID(), skill->sdi_CoolTime(),
                                                    skill->sdi_DlyGroupNum(), skill->sdi_DlyTime(), cut);
}

// Null means either a cast at a point or a target that is gone. The routine tells them apart by
// the handle.
Object* CastTarget(const CastRecord& r) {
    if (r.targetHandle == 0xFFFF) return nullptr;
    Object* o = g_OrvelObjectManager.som_GetObject(r.targetHandle);
    return o != nullptr && o->so_GetRegistNumber() == r.targetIdentity ? o : nullptr;
}

void Abort(Object& self) {
    sp_castabort(self);
    // The swing rhythm resumes with the normal attack's own start.
}

} // namespace

void smo_CastRoutine(Object& self) {
    // Looks with Find, so an idle object is left without raising the work mark that State would.
    const CastState* found = Find(self);
    if (found == nullptr || found->record.castEnd == 0) {
        // Until a cast starts (each start raises it) the routine skips this.
        if (Mobile* m = CastToMobileObject(&self)) m->smo_LowerCastMark();
        return;
    }
    CastState& s = State(self);
    CastRecord& r = s.record;
    const SkillDataIndex* skill = r.hasSkill ? g_SkillDataBox.sdb_FindSkill(r.skillId) : nullptr;
    // The row is looked up again by id. If it cannot be found the cast ends silently.
    if (skill == nullptr || skill->SkillInfo == nullptr) {
        r.castEnd = 0;
        return;
    }
    const uint32_t now = ServerTick::Now();
    // While the cast runs, only a cast block or silence breaks it. Target and cost are looked at
    // when the end tick is reached.
    if (now < r.castEnd) {
        if (CastBlocked(self) || Silenced(self)) sp_castabort(self);
        return;
    }
    if (IsPlayer(self)) smo_ply_SetItemEffect(self, r.skillId);
    // A production cast ends here: items made, cool time set, observers told. The target and cost
    // checks below do not apply to it.
    if (r.production != 0) {
        itemfeature::ObjectOps::Of(self).smo_ply_ItemProduce(self, r.skillId);
        combat::ObjectOps::Of(self).sp_SetSkillCoolTime(self, r.skillId, skill->sdi_CoolTime(), 0, 0, 0);
        r.castEnd = 0;
        if (Player* p = CastToPlayer(&self)) normal_attack::sp_NotifyObservers(*p, 2, r.skillId, 0);
        return;
    }
    if (r.itemUse != nullptr) {
        // The cool time comes from the item, not from the skill row, and is set before the item is
        // used.
        combat::ObjectOps::Of(self).sp_SetSkillCoolTime(self, r.skillId, r.itemCoolTime, 0, 0, 0);
        itemfeature::ObjectOps::Of(self).smo_ply_ItemUse(self, r.itemUse, r.itemArgs[0], r.itemArgs[1]);
        r.castEnd = 0;
        s.setItemSlot = 0xFFFF;
        return;
    }
    Object* target = CastTarget(r);
    const bool objectCast = r.targetHandle != 0xFFFF;
    if (objectCast) {
        const Mobile* m = target != nullptr ? CastToMobileObject(target) : nullptr;
        const int32_t mode = I::sdi_Read<int32_t>(skill->SkillInfo, I::kTargetMode);
        // Mobile targets judge the skill's target mode themselves. Other objects pass only for
        // mode 0 and while alive, and a target that has vanished or changed identity fails.
        const bool pass = target != nullptr && (m != nullptr ? m->so_mobile_TargetModeCheck(mode)
                                                             : mode == 0 && !target->so_IsDead());
        if (!pass) {
            Abort(self);
            return;
        }
    }
    const bool player = IsPlayer(self);
    // A player in the blast hold is not asked for the cost again.
    if (!(player && BlastHold(self))) {
        // Monsters pay their SP here; players pay when the blast lands.
        if (!CheckCost(self, skill, !player)) {
            Abort(self);
            return;
        }
    }
    // Asked again because the test above covers just the waiting time: a state that arrived by the
    // end tick must still stop the blast.
    if (CastBlocked(self) || Silenced(self)) {
        sp_castabort(self);
        return;
    }
    if (skill->sdi_HasSpecial(24)) {
        // Paid for monsters too at this point. The aggro change does not replace the blast, which
        // goes on below.
        CheckCost(self, skill, true);
        skillblast::smo_ply_AggroAdjust(self, skill->sdi_SpecialValue(24), skill->sdi_SpecialValue(28));
    }

    bool blasted = true;
    // The first matching branch wins, so a skill of kind 6 teleports even if it also carries a
    // field or chain special.
    const int32_t kind = skill->sdi_SkillKind();
    if (kind == 6 || kind == 12) {
        // Teleport and volley: paid here, done at once.
        CheckCost(self, skill, true);
        if (kind == 6)
            skillblast::smo_Teleport(self);
        else
            skillblast::so_ply_Volley(self, skill);
    } else if (skill->sdi_HasSpecial(magicfield::kDamageLife) || skill->sdi_HasSpecial(magicfield::kHealLife)) {
        LocationRecord point = r.location;
        // An object cast spreads the field where the target stands now, not where it stood when
        // the cast began.
        if (target != nullptr) point = *target->so_GetLocation();
        magicfield::smo_MagicFieldSpread(self, skill, point, r.empower);
    } else if (IsPartnerSummon(skill)) {
        CheckCost(self, skill, true);
        skillblast::smo_PartnerSummonBlast(self, skill);
    } else if (skill->sdi_HasSpecial(52) && objectCast && target != nullptr &&
               skill->sdi_Read<int32_t>(skill->SkillInfo, I::kTargetCount) == 1) {
        blasted = skillblast::smo_SkillBash_BlastObj(self, skill, target, r.empower);
        // Returning here leaves castEnd set, with no cool time and no count, so the routine comes
        // back for the chain on its next run.
        if (!blasted) return;  // the chain's first pass ends the step
    } else if (objectCast && !skill->sdi_HasSpecial(52)) {
        skillblast::smo_SkillBash_BlastObj(self, skill, target, r.empower);
    } else {
        // Takes the casts at a point and the special 52 skills that aim at more than one target.
        // With a target its present position is used.
        LocationRecord point = r.location;
        if (target != nullptr) point = *target->so_GetLocation();
        skillblast::smo_SkillBash_BlastLoc(self, skill, point, r.empower);
    }
    Player* p = CastToPlayer(&self);
    if (p != nullptr) {
        BattleStatRecord& stat = death::so_GetBattleStat(self);
        // Stops at the top value instead of overflowing.
        if (stat.skills < INT64_MAX) ++stat.skills;
    }
    SetCoolTime(self, skill, r.empower);
    // In the hold the end tick stays in the past, so the next run blasts again. Observers hear of
    // the skill when it ends, not for each blast of the hold.
    if (!BlastHold(self)) {
        r.castEnd = 0;
        if (p != nullptr) normal_attack::sp_NotifyObservers(*p, 2, r.skillId, 0);
    }
    if (p != nullptr) {
        const auto* m = CastToMobileObject(&self);
        // The swing takes up again only if the player has not begun to move or act meanwhile.
        if (m != nullptr && !m->so_HasMoveOrAction())
            combat::ObjectOps::Of(self).sp_ResumeBash(self, I::sdi_Read<uint16_t>(skill->ServerInfo, I::kSwingDelay));
    }
    // The ride skill ends here even when the hold would keep the cast running.
    if (std::strncmp(skill->sdi_InxName(), "UseRide", 32) == 0) r.castEnd = 0;
}

// --- requests ---

namespace {

// A rider's casts are its mount's: the mount answers them (its own skills and
// cool times) and tells its refusals at once, so the rider's error word stays
// clear.
Object* RiddenMount(Player& player) {
    // Mode 6 is riding. Null sends the request down the player's own path, as does a mover of
    // another kind.
    if (player.so_GetMode() != 6) return nullptr;
    OrvelObjectClass::OrvelMover* mover = player.sp_GetMover();
    return mover != nullptr && mover->so_ObjectType() == ObjectKind::Mover ? mover : nullptr;
}

} // namespace

void sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(Player& player, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ";
    // Six bytes hold two 16-bit fields, the skill id at 2 and the target handle at 4. Nothing may
    // be read before this test.
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t id = PacketField<uint16_t>(packet, 2);
    const uint16_t handle = PacketField<uint16_t>(packet, 4);
    if (Object* mount = RiddenMount(player)) return so_smv_SkillBash_Object(*mount, id, handle, &player);
    CastState& s = State(player);
    // The starting refusal. Checks below that return without fail leave this word, so the player
    // still gets an answer.
    s.errorWord = kRefused;
    auto fail = [&](uint16_t code) { s.errorWord = code; };

    if (player.so_GetMode() != 2) return fail(kNotMode2);
    if (!MapAllowsSkills(player)) return fail(kNoSkillMap);
    // Raised before most checks, so a request refused further down has still had this effect on
    // the player's states.
    abstate::ObjectOps::Of(player).aeo_Attack(player);
    if (Feared(player)) return fail(kFeared);
    if (enemy::IsCaptivated(&player)) return fail(kCaptivated);
    if (Holds(player, kNoCast)) return fail(kNotMode2);
    // Comes before the busy test, so only a cast that is still running after this call refuses the
    // new one.
    player::ObjectOps::Of(player).sp_CancelCasts(player);
    Object* target = g_OrvelObjectManager.som_GetObject(handle);
    if (s.record.castEnd != 0 || target == nullptr) return fail(kBusy);
    if (!player.so_IsSameDimension(target)) {
        StopSwing(player);
        return;
    }
    if (target->so_GetMobID() != 0xFFFF && !g_MobDataBox.mdb_CanIKill(target->so_GetMobID(), 2)) {
        StopSwing(player);
        return;
    }
    if (!SubLayer::smo_SubLayer_CanAttack(&player, target)) return fail(kNotMode2);
    if (Holds(player, kShield) || Holds(player, kBarred)) return fail(kCasterBarred);
    if (Holds(*target, kBarred)) return;
    // A shielded monster loses its shield to the attempt, unless more than an hour of it is left:
    // 7,200,000 ms gives 7200 seconds and refuses. Players and other kinds keep their shield and
    // the cast is refused.
    if (Holds(*target, kShield)) {
        if (!IsMonster(*target)) return fail(kTargetShielded);
        uint32_t ms = 0;
        abstate::ObjectOps& states = abstate::ObjectOps::Of(*target);
        if (states.so_AbstateRemain(*target, kShield, &ms) && ms / 1000 > 3600) return;
        states.so_AbnormalState_Reset(*target, kShield);
    }
    if (CastBlocked(player) || Silenced(player)) return;
    // A blocked line ends the swing too, since the normal attack could not reach the target
    // either.
    if (!LineReaches(player, *target->so_GetLocation())) {
        StopSwing(player);
        return fail(kLineBlocked);
    }
    const SkillDataIndex* skill = RequestSkill(id, "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ : Not skill");
    if (skill == nullptr) return fail(kNotSkill);
    if (ReviveRefused(player, skill)) return fail(kNotMode2);
    // A target that still has a revive offer open gets no second one.
    if (skill->sdi_HasSpecial(12) && sp_ReviveOfferPending(*target)) return fail(kReviveOffer);
    if (MovingRefuses(player, skill)) return fail(kCoolTime);
    if (!StatesCanHold(skill, *target)) return fail(kNoState);
    const uint8_t souls = I::sdi_Read<uint8_t>(skill->SkillInfo, I::kSoulCount);
    if (souls > 0 && !Holds(player, kNoSoulNeed)) {
        const TargetState& t = CombatObjectState::Of(player).targets;
        // The souls must have been gathered on this very target: five held against another do not
        // help.
        if (t.soulHolder != handle || t.soulCount < souls) return fail(kSouls);
    }
    combat::ObjectOps& combat = combat::ObjectOps::Of(player);
    const int32_t targetType = skill->sdi_TargetType();
    // Types 0 and 7 need a target that may be damaged, and type 5 is not asked. Of the rest only
    // kind 5 without an area width needs leave to heal, and type 8 on a monster is exempt from
    // that.
    if (targetType == 0 || targetType == 7) {
        if (!combat.so_mobile_ICanDamageTo(player, target, "sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ")) return fail(kNotSkill);
    } else if (targetType != 5) {
        const bool exempt = targetType == 8 && IsMonster(*target);
        if (skill->sdi_SkillKind() == 5 && I::sdi_Read<int32_t>(skill->SkillInfo, I::kAreaWidth) == 0 && !exempt &&
            !combat.smo_ICanHealTo(player, target))
            return fail(kNoHeal);
    }
    if (IsPartnerSummon(skill) && !player::ObjectOps::Of(player).sp_MapSearchCheck(player)) return fail(kNoSummon);
    if (!CoolTimeOver(player, id)) return fail(kCoolTime);
    smo_ply_SetItemEffect(player, id);
    // Tested without paying. The cost is asked again when the cast ends, as the points may have
    // changed by then.
    if (!CheckCost(player, skill, false)) return CostRefusal(player, skill);
    if (!InReach(player, *target->so_GetLocation(), target->so_GetFieldMap(), BodyRadius(*target), skill))
        return fail(kRange);
    // Left until the range is settled, because it can stop the swing and change its resume mark.
    SwingResume(player, skill);
    if (skill->sdi_IsToggle() && !ToggleUsable(player, skill)) return fail(kHPOrToggle);
    smo_SkillBash_Casting(player, skill, target, nullptr, -1);
    Started(player);
}

void sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(Player& player, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ";
    // Twelve bytes: the skill id at 2 and two 32-bit coordinates at 4 and 8.
    if (!PacketHasLength(name, n, 12)) return;
    const uint16_t id = PacketField<uint16_t>(packet, 2);
    const LocationRecord point{PacketField<int32_t>(packet, 4), PacketField<int32_t>(packet, 8)};
    if (Object* mount = RiddenMount(player)) return so_smv_SkillBash_Field(*mount, id, point.x, point.y, &player);
    CastState& s = State(player);
    s.errorWord = kRefused;
    auto fail = [&](uint16_t code) { s.errorWord = code; };

    if (player.so_GetMode() != 2) return fail(kNotMode2);
    if (Holds(player, kShield) || Holds(player, kBarred)) return fail(kCasterBarred);
    if (!MapAllowsSkills(player)) return fail(kNoSkillMap);
    abstate::ObjectOps::Of(player).aeo_Attack(player);
    // Here a running cast refuses before sp_CancelCasts is reached, the reverse of the object
    // request.
    if (s.record.castEnd != 0) return fail(kBusy);
    if (Feared(player)) return fail(kFeared);
    if (enemy::IsCaptivated(&player)) return fail(kCaptivated);
    if (Holds(player, kNoCast)) return fail(kNotMode2);
    player::ObjectOps::Of(player).sp_CancelCasts(player);
    if (!LineReaches(player, point)) {
        StopSwing(player);
        return fail(kLineBlocked);
    }
    const SkillDataIndex* skill = RequestSkill(id, "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ : Not skill");
    if (skill == nullptr) return fail(kNotSkill);
    if (ReviveRefused(player, skill)) return fail(kNotMode2);
    // Special 45 sends the caster himself to the point, so the way must be free for walking as
    // well as for the attack.
    if (skill->sdi_HasSpecial(45) && !MoveLineReaches(player, point)) {
        StopSwing(player);
        return fail(kLineBlocked);
    }
    if (MovingRefuses(player, skill)) return fail(kCoolTime);
    if (Silenced(player)) return fail(kSilenced);
    if (!CoolTimeOver(player, id)) return fail(kCoolTime);
    smo_ply_SetItemEffect(player, id);
    if (!CheckCost(player, skill, false)) return CostRefusal(player, skill);
    // There is no target body, so the caster's own radius widens the range.
    if (!InReach(player, point, player.so_GetFieldMap(), BodyRadius(player), skill)) return fail(kRange);
    SwingResume(player, skill);
    smo_SkillBash_Casting(player, skill, nullptr, &point, -1);
    Started(player);
}

void sp_NC_BAT_SKILLBASH_CASTABORT_REQ(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_CASTABORT_REQ");
    if (player.so_GetMode() == 6) return SendCode(player, 69, kAbortRiding);
    if (player.so_GetMode() != 2) return SendCode(player, 69, kAbortNotMode2);
    CastState& s = State(player);
    // With no cast running the player alone gets the abort, to put his client right. A running one
    // is told to all in sight and ends, whatever its type: unlike sp_castabort this does not ask
    // for production.
    if (s.record.castEnd == 0) {
        SendAborted(player, false);
    } else {
        SendAborted(player, true);
        s.record.castEnd = 0;
        StopSwing(player);
    }
    // Sent in both cases, so the client gets its answer even if the cast ended just before the
    // request came.
    SendCode(player, 69, kAbortDone);
}

// --- a mount's casts for its rider: every refusal goes to the rider at once ---

namespace {

// Wider than the player's rule, which takes mode 2 alone.
bool MountMode(Object& mount) { return mount.so_GetMode() == 1 || mount.so_GetMode() == 2; }

bool MountCoolTimeOver(Object& mount, uint16_t id) { return mob::ObjectOps::Of(mount).msl_CoolTimeCheck(mount, id); }

} // namespace

// Follows the player's object request with the mount as caster. It asks for neither souls, revive
// offers nor cost: the routine tests and takes the mount's SP when the cast ends.
void so_smv_SkillBash_Object(Object& mount, uint16_t id, uint16_t handle, Player* rider) {
    FUNCTION_TRACE("OrvelMover::so_smv_SkillBash_Object");
    if (rider == nullptr) return;
    auto fail = [&](uint16_t code) { SendCode(*rider, 52, code); };
    if (!MountMode(mount)) return fail(kNotMode2);
    // Nothing is cancelled first, so a mount that is casting refuses a new skill until it is done.
    if (CastEnd(mount) != 0) return fail(kBusy);
    Object* target = g_OrvelObjectManager.som_GetObject(handle);
    if (target == nullptr) return fail(kBusy);
    if (!MapAllowsSkills(mount)) return fail(kNoSkillMap);
    abstate::ObjectOps::Of(mount).aeo_Attack(mount);
    if (Feared(mount)) return fail(kFeared);
    if (enemy::IsCaptivated(&mount)) return fail(kCaptivated);
    if (Holds(mount, kNoCast)) return fail(kNotMode2);
    if (Silenced(mount)) return fail(kSilenced);
    if (target->so_GetMobID() != 0xFFFF && !g_MobDataBox.mdb_CanIKill(target->so_GetMobID(), 2))
        return fail(kMountEnemy);
    if (!SubLayer::smo_SubLayer_CanAttack(&mount, target)) return fail(kNotMode2);
    if (Holds(mount, kShield)) return fail(kCasterBarred);
    if (Holds(*target, kShield)) {
        if (!IsMonster(*target)) return fail(kTargetShielded);
        uint32_t ms = 0;
        abstate::ObjectOps& states = abstate::ObjectOps::Of(*target);
        if (states.so_AbstateRemain(*target, kShield, &ms) && ms / 1000 > 3600) return;
        states.so_AbnormalState_Reset(*target, kShield);
    }
    if (Holds(mount, kBarred)) return fail(kCasterBarred);
    if (Holds(*target, kBarred)) return fail(kMountEnemy);
    if (CastBlocked(mount)) return sp_castabort(mount);
    // The swing that stops is the mount's, not the rider's.
    if (!LineReaches(mount, *target->so_GetLocation())) {
        StopSwing(mount);
        return fail(kLineBlocked);
    }
    const SkillDataIndex* skill = RequestSkill(id, "OrvelMover::so_smv_SkillBash_Object : Not Skill");
    if (skill == nullptr) return fail(kNotSkill);
    if (MovingRefuses(mount, skill)) return fail(kCoolTime);
    combat::ObjectOps& combat = combat::ObjectOps::Of(mount);
    const int32_t targetType = skill->sdi_TargetType();
    // For types 0 and 7 the mount itself must be able to damage the target, whatever the rider may
    // do.
    if ((targetType == 0 || targetType == 7) && !combat.so_mobile_ICanDamageTo(mount, target, "so_smv_SkillBash_Object"))
        return fail(kMountEnemy);
    // The opposite of the player's rule: here a width asks for the heal test.
    if ((targetType == 0 || targetType == 5 || targetType == 7) &&
        I::sdi_Read<int32_t>(skill->SkillInfo, I::kAreaWidth) != 0 && !combat.smo_ICanHealTo(mount, target))
        return fail(kNoHeal);
    if (!MountCoolTimeOver(mount, id)) return fail(kCoolTime);
    if (!InReach(mount, *target->so_GetLocation(), target->so_GetFieldMap(), BodyRadius(*target), skill))
        return fail(kRange);
    // The cast belongs to the mount: its record, its cool time and its place in the packets. The
    // rider is needed only for the refusals above.
    smo_SkillBash_Casting(mount, skill, target, nullptr, -1);
}

void so_smv_SkillBash_Field(Object& mount, uint16_t id, int32_t x, int32_t y, Player* rider) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMover::so_smv_SkillBash_Field");
    if (rider == nullptr) return;
    auto fail = [&](uint16_t code) { SendCode(*rider, 52, code); };
    const LocationRecord point{x, y};
    if (!MountMode(mount)) return fail(kNotMode2);
    if (!MapAllowsSkills(mount)) return fail(kNoSkillMap);
    abstate::ObjectOps::Of(mount).aeo_Attack(mount);
    if (CastEnd(mount) != 0) return fail(kBusy);
    if (Feared(mount)) return fail(kFeared);
    if (enemy::IsCaptivated(&mount)) return fail(kCaptivated);
    if (Holds(mount, kNoCast)) return fail(kNotMode2);
    if (Silenced(mount)) return fail(kSilenced);
    if (Holds(mount, kShield) || Holds(mount, kBarred)) return fail(kCasterBarred);
    if (!LineReaches(mount, point)) return fail(kLineBlocked);
    const SkillDataIndex* skill = RequestSkill(id, "OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ : Not skill");
    if (skill == nullptr) return fail(kNotSkill);
    if (skill->sdi_HasSpecial(45) && !MoveLineReaches(mount, point)) return fail(kLineBlocked);
    // Stricter than MovingRefuses: in mode 3 instant skills are refused as well.
    if (MoveMode3(mount)) return fail(kCoolTime);
    if (!MountCoolTimeOver(mount, id)) return fail(kCoolTime);
    if (!InReach(mount, point, mount.so_GetFieldMap(), BodyRadius(mount), skill)) return fail(kRange);
    smo_SkillBash_Casting(mount, skill, nullptr, &point, -1);
}

void sp_ReportCastError(Player& player) {
    const CastState* found = Find(player);
    // Lowered even if there is nothing to tell. State raises the mark for each access, so an empty
    // error word is common here.
    player.sp_LowerRoutineWork(Player::kWorkCastError);
    if (found == nullptr || found->errorWord == 0) return;
    const uint16_t code = found->errorWord;
    // Goes past State on purpose: that would raise the mark lowered above and bring the routine
    // back for nothing. The word is cleared before sending, so a refusal is told once.
    CombatObjectState::Of(player).cast.errorWord = 0;
    SendCode(player, 52, code);
}

// These forwards open the file's private helpers to other code, so both sides apply the same
// rules.
bool sp_MovingRefuses(Object& player, const SkillDataIndex* skill) { return MovingRefuses(player, skill); }
bool sp_StatesCanHold(const SkillDataIndex* skill, Object& target) { return StatesCanHold(skill, target); }
bool sp_IsPartnerSummon(const SkillDataIndex* skill) { return IsPartnerSummon(skill); }
bool sp_IsDash(const SkillDataIndex* skill) { return skill->sdi_HasSpecial(45); }
void sp_SwingResume(Player& player, const SkillDataIndex* skill) { SwingResume(player, skill); }
void sp_CastStarted(Object& self) { Started(self); }

} // namespace skillcast
