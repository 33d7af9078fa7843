/*
 * Carries out skill effects that move an object, revive a player or switch a skill on and off. The
 * two searches, smo_JumpTo and smo_RandomPointNear, take the block tests at the top as callbacks
 * and write or move nothing until every search has succeeded. A jump then goes through PlaceAt,
 * while a teleport takes a monster off the map's marking and marks it again, or hands a player to
 * the player service. The revive restores HP first, then sends the new values, and then repeats
 * the steps of entering a zone. Toggles live in the character's skill store, and each switch is
 * echoed to the client with the skill's id.
 */
#include "combat/skill/SkillMove.h"

#include <algorithm>
#include <cmath>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/EnemyTests.h"
#include "combat/NormalAttack.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillDamage.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/OrvelRadian.h"
#include "foundation/RandomTable.h"
#include "mob/MobService.h"
#include "player/EnterZone.h"
#include "player/EnterZoneSteps.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "player/Revive.h"
#include "script/ScriptService.h"
#include "social/SocialService.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/TargetInform.h"

namespace skillblast {

namespace {

using I = SkillDataIndex;
constexpr uint16_t kProtection = 291;
constexpr uint16_t kMarried = 293;
// About eleven and a half days in milliseconds, given as both durations of the married state.
constexpr uint32_t kMarriedMs = 1000000000;
constexpr uint8_t kKingdomQuestMap = 1;

// The member pointer picks which block flag is read, so walking and attacking share one set of
// bounds checks. The signs are tested before the casts, because a negative coordinate would turn
// into a huge unsigned one. A map that is not a FieldMap is blocked everywhere.
bool Blocked(const FieldMapBase* map, int32_t x, int32_t y,
             bool (MapBlock::MapBlockInformation::*test)(uint32_t, uint32_t) const) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    // Off the map counts as blocked: no jump leaves its map.
    return m == nullptr || x < 0 || y < 0 || !m->fm_IsInside(x, y) || m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), test);
}
bool MoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    return Blocked(map, x, y, &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}
bool AttackBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    return Blocked(map, x, y, &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}

// Puts the object at the point, telling the objects around both points.
void PlaceAt(OrvelObjectClass::OrvelMobileObject& m, const LocationRecord& point, int reason) {
    // A copy, not a pointer: so_SetLocation changes the object's location, and the last step still
    // needs the old point.
    const LocationRecord old = *m.so_GetLocation();
    m.smo_MoveManager().mm_SetMode(0);
    m.so_mobile_StopHere();
    // The order matters: the exchange around the new point runs while the object still has its old
    // location, and the removal around the old point runs once the new one is set.
    OrvelObjectClass::smo_NewObjBriefInfoChange(&m, point);
    m.so_SetLocation(point, reason);
    OrvelObjectClass::smo_OldObjectDelete(&m, old);
}

// Shared by both switches; only the command differs. The caller has already changed the toggle, so
// a packet that cannot be finished is asserted and dropped without undoing the switch.
void SendToggle(Object& player, uint16_t command, uint16_t skill, const char* tooLong) {
    PacketBuilder<8> out;
    PacketBuild b(out, 9, command);
    b.u16(skill);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(tooLong, 4);
        return;
    }
    player.so_SendProtocol(out);
}

} // namespace

// Works in three stages: compute the goal on the line from the jumper through P, walk from P
// towards it, then check the straight line from the jumper to where the walk ended. The other
// object is only required to exist. Each failure returns before PlaceAt, so a false result leaves
// the jumper where it was.
bool smo_JumpTo(Object& jumper, const LocationRecord& P, const SkillDataIndex* skill, const Object* other) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_JumpTo");
    auto* J = CastToMobileObject(&jumper);
    if (skill == nullptr || skill->SkillInfo == nullptr || J == nullptr || J->so_GetFieldMap() == nullptr ||
        other == nullptr)
        return false;
    const LocationRecord from = *J->so_GetLocation();
    const double fx = double(P.x) - from.x, fy = double(P.y) - from.y;
    const int64_t d = int64_t(std::sqrt(fx * fx + fy * fy));
    // L is the distance from the jumper to the goal, w the limit of the walk that starts at P. A
    // charge of 30 at a target 100 away gives L = 130 and w = 30; a pull of 30 gives L = 70. When
    // a skill has both arguments, 70 wins.
    int64_t L = 0, w = 0;
    if (skill->sdi_HasSpecial(70)) {
        L = d - skill->sdi_SpecialValue(70);
        w = L;
    } else {
        L = d + skill->sdi_SpecialValue(58);
        w = skill->sdi_SpecialValue(58);
    }
    // A pull longer than the distance ends here: 50 away with a pull of 80 gives -30, which would
    // lie behind the jumper.
    if (w < 0) return false;
    LocationRecord goal = P;
    // With the jumper already on P there is no direction to extend and the division would be by
    // zero, so the goal stays P.
    if (d > 0) {
        // Scales the offset to P by L / d. From (0, 0) to P (30, 40), d is 50; a charge of 25
        // makes L 75 and the goal (45, 60). The sum is made in 64 bits and clamped so that a far
        // goal cannot wrap.
        goal.x = int32_t(std::clamp<int64_t>(from.x + int64_t(std::llround(fx * double(L) / double(d))), INT32_MIN, INT32_MAX));
        goal.y = int32_t(std::clamp<int64_t>(from.y + int64_t(std::llround(fy * double(L) / double(d))), INT32_MIN, INT32_MAX));
    }
    LocationRecord end;
    if (!J->so_FindBlockLocateFrom(P, goal, uint32_t(std::min<int64_t>(w, UINT32_MAX)), &end, &MoveBlocked)) return false;
    if (MoveBlocked(J->so_GetFieldMap(), end.x, end.y)) return false;  // the start itself is a wall
    LocationRecord reached;
    // The second search runs from the jumper and must arrive exactly at the end point. Stopping
    // short means an attack block lies between, and the jump is refused instead of being cut
    // short.
    if (!J->so_FindBlockLocate(end, uint32_t(std::clamp<int64_t>(L, 0, UINT32_MAX)), &reached, &AttackBlocked))
        return false;
    if (reached.x != end.x || reached.y != end.y) return false;
    PlaceAt(*J, end, 11);
    PacketBuilder<32> out;
    // The start comes from the copy taken at the top, since the jumper's own location is the end
    // point by now.
    PacketBuild b(out, 18, 45);
    b.u16(J->so_OwnHandle()).i32(from.x).i32(from.y).i32(end.x).i32(end.y).u8(J->so_GetFacing()).u16(skill->sdi_ID());
    if (b.pb_Finish()) ObjectBroadcast_InView(*J, out, b.pb_Length(), true);
    J->smo_MoveManager().mm_Stop();
    return true;
}

// Monsters are handled here, players by the player service, and other kinds of object only raise
// the assert. A monster's target point is checked against its map before anything is touched, so a
// point outside leaves it standing where it was.
void so_mobile_Teleport(Object& self, const LocationRecord& point) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_Teleport");
    if (auto* mob = CastToOrvelMob(&self)) {
        FieldMap* map = dynamic_cast<FieldMap*>(self.so_GetFieldMap());
        if (map == nullptr || !map->fm_IsInside(point.x, point.y)) return;
        mob->so_mobile_StopHere();
        // Taken out of the marking while its coordinates are still the old ones; the location is
        // overwritten only after that.
        self.so_Unmark(0, true, 3);
        *self.so_GetLocation() = point;
        // The home moves along with the monster, so its home is the new point and not the place it
        // was taken from.
        mob->sm_HomeLocation() = point;
        mob::ObjectOps::Of(self).sm_SetBrain(self);
        // A result other than 0 means the monster could not be marked at the new point. It is
        // already off its old one, so it is put in mode 3, the mode so_ply_Revival takes for dead,
        // with no HP, and the exchange with its surroundings is skipped.
        if (map->fm_Marking(&self, 25, 0, 1) != 0) {
            g_Assert.ac_AssertFail("OrvelMob::smo_Teleport : Fail", 0);
            self.so_SetMode(3);
            self.so_SetHP(0);
            return;
        }
        OrvelObjectClass::sm_TeleportBriefExchange(&self);
        return;
    }
    if (CastToPlayer(&self) == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_mobile_Teleport", 0);
        return;
    }
    player::ObjectOps::Of(self).so_mobile_Teleport(self, point);
}

// The kind is tested before a point is drawn, so a wrong object asserts even on a map that has no
// point to offer. When no random point is found, nothing happens and nobody is told.
void smo_Teleport(Object& self) {
    if (CastToOrvelMob(&self) == nullptr && CastToPlayer(&self) == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_mobile_Teleport", 0);
        return;
    }
    const FieldMap* map = dynamic_cast<const FieldMap*>(self.so_GetFieldMap());
    LocationRecord point;
    if (map != nullptr && map->fm_RandomPoint(&point)) so_mobile_Teleport(self, point);
}

// Draws a distance and a direction, then narrows the point with two searches. The output is
// written only on success, so the caller's point is untouched when this returns false.
bool smo_RandomPointNear(Object& self, const SkillDataIndex* skill, LocationRecord* out) {
    auto* m = CastToMobileObject(&self);
    if (m == nullptr || skill == nullptr || skill->SkillInfo == nullptr || out == nullptr) return false;
    const int32_t r = int32_t(g_RandomTable.rt_Random(std::max(skill->sdi_Range(), 0)));
    // Multiplies before dividing to keep the resolution: a draw of 63 gives 177, while 180 / 64
    // taken first would be 2 and give only 126.
    const int direction = int(g_RandomTable.rt_TableRandom(64)) * 180 / 64;
    const LocationRecord& at = *self.so_GetLocation();
    // The sine and cosine come scaled by 1024 and the product is made in 64 bits. A distance of
    // 200 with a sine value of 512 moves x by 100.
    const LocationRecord p{int32_t(at.x + int64_t(r) * OrvelRadian::sr_Sin(direction) / 1024),
                           int32_t(at.y + int64_t(r) * OrvelRadian::sr_Cos(direction) / 1024)};
    LocationRecord first, second;
    const uint32_t limit = uint32_t(std::max(r, 0)) * 2;
    // The first search stops at attack blocks; the second aims at what the first reached and stops
    // at move blocks. The result therefore respects both, and may be nearer than the distance
    // drawn.
    if (!m->so_FindBlockLocate(p, limit, &first, &AttackBlocked)) return false;
    if (!m->so_FindBlockLocate(first, limit, &second, &MoveBlocked)) return false;
    *out = second;
    return true;
}

// The order carries the meaning: mode and HP come first so that both packets show the healed
// values, then protection, then the steps of entering a zone, and last the check whether the
// player may stay on this map.
void sp_ReviveNow(Object& self, uint16_t share) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ReviveNow");
    auto* player = CastToPlayer(&self);
    if (player == nullptr) return;
    self.so_SetMode(1);
    // Multiplied in 64 bits, because a large maximum HP times the share could overflow 32. A
    // maximum of 5000 with a share of 200 heals 1000.
    HealObject(self, uint32_t(uint64_t(MaxHPOf(self)) * share / 1000));
    self.so_ClearDeadFlag();
    script::ObjectOps::Of(self).kqpil_KnockDownMinus(self);
    mob::ObjectOps::Of(self).sp_PetSystem_AddFactor(self, 9);  // the pet sees its master back at once

    const uint32_t hp = points::HP(*player), sp = points::SP(*player), lp = points::LP(*player);
    PacketBuilder<32> own;
    PacketBuild a(own, 18, 30);
    a.u32(hp).u32(sp).u32(lp);
    if (a.pb_Finish())
        self.so_SendProtocol(own);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ReviveNow : Packet Too Long", 14);
    PacketBuilder<32> around;
    PacketBuild b(around, 18, 31);
    b.u16(self.so_OwnHandle()).u32(hp).u32(sp).u32(lp);
    if (b.pb_Finish() && self.so_GetFieldMap() != nullptr) ObjectBroadcast_InView(self, around, b.pb_Length(), true);
    player->sp_SetHideExceptMe(false);

    // Arrival protection for the map's time, then every state shown again.
    abstate::ObjectOps& states = abstate::ObjectOps::Of(self);
    const FieldMap* map = dynamic_cast<const FieldMap*>(self.so_GetFieldMap());
    // A map that is not a FieldMap gives a protection time of 0; the state is still set with it.
    const uint32_t ms = map != nullptr ? EnterZoneSteps::MapProtectionMs(*map) : 0;
    states.so_AbnormalState_SetByIndex(self, &self, kProtection, 1, true, ms, ms, 10);
    states.asl_SendAfterLogin(self);

    // As at entering the zone.
    self.so_ClearDeadFlag();
    player->smo_MoveManager().mm_SetMode(0);
    player->smo_MoveManager().mm_Stop();
    combat::ObjectOps::Of(self).smo_DropCast(self);
    normal_attack::smo_SetFixedDamage(self, -1);
    EnterZoneSteps::SoulStoneTimers(*player);
    player->so_SendMoveSpeed(false);
    EnterZone::sp_LoginInit(*player);
    // 0xFFFFFFFF stands for having no wedding partner.
    if (SocialService::Get().sp_GetWeddingPartnerCharNo(self) != 0xFFFFFFFFu)
        states.so_AbnormalState_SetByIndex(self, &self, kMarried, 1, true, kMarriedMs, kMarriedMs, 0);
    // A missing title record does not end the revive: the steps after it run.
    EnterZoneSteps::ApplyTitleStates(*player);
    targets::so_ply_Send2WhoTargetMe(self);
    enemy::SetCaptivated(self, false);
    // A kingdom-quest map whose quest is not running keeps nobody.
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    if (row != nullptr && row[FieldListRow::kMapKind] == kKingdomQuestMap && map->fm_GetKQHandle() == -1)
        Revive::sp_2Veskar(*player);
}

void so_ply_Revival(Object& target) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_Revival");
    auto* player = CastToPlayer(&target);
    // Only a dead player is offered revival: an offer left on a living one
    // could be answered after its next death.
    if (player == nullptr || target.so_GetMode() != 3) return;
    PlayerState* s = PlayerState::Of(*player);
    if (s == nullptr) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 18, 41);
    if (b.pb_Finish()) target.so_SendProtocol(out);
    // Set even when the packet could not be finished, and before the buffer is looked at: a full
    // result buffer costs the blast its record, not the player the offer.
    s->skillReviveOffer = 1;
    SkillResultBuffer& buffer = g_SkillResultBuffer;
    if (buffer.Full()) return;
    SkillResult& r = buffer.Current();
    r.ClearFlags();
    r.target = &target;
    // The record is marked as a heal but gives no HP; both values hold the target's present HP,
    // with a negative one shown as 0.
    r.heal = 1;
    r.hpAfter = uint32_t(std::max(target.so_GetHP(), 0));
    r.value = int32_t(r.hpAfter);
}

// Finding an entry is not enough: switching off keeps the entry with its flag at 0, so the flag
// decides.
bool sp_IsToggleOn(Object& player, uint16_t skill) {
    if (player.so_ObjectType() != ObjectKind::Player) return false;
    const CharaterSkillList::ToggleEntry* e = CharacterSkillStore::OfPlayer(player).skills.csl_FindToggle(skill);
    return e != nullptr && e->on != 0;
}

void so_ply_ToggleSkill_On(Object& player, const SkillDataIndex* skill, Object* target) {
    (void)target;
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::so_ply_ToggleSkill_On : INVALID Skill", 0);
        return;
    }
    if (player.so_ObjectType() != ObjectKind::Player) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    // While either state is active, the switch is refused silently: no entry is made and no packet
    // goes out.
    if (states.so_IsAbstateActive(player, skillcast::kShield) || states.so_IsAbstateActive(player, skillcast::kBarred))
        return;
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(player).skills;
    // The entry is created on first use and looked up again afterwards, so the flag is set only on
    // an entry that is really in the list. The work flag is then noted for the player's routine.
    if (list.csl_FindToggle(skill->sdi_ID()) == nullptr) list.csl_Toggle_Store(skill->sdi_ID());
    if (CharaterSkillList::ToggleEntry* e = list.csl_FindToggle(skill->sdi_ID())) {
        e->on = 1;
        if (auto* p = CastToPlayer(&player)) p->sp_NoteRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkToggles);
    }
    SendToggle(player, 92, skill->sdi_ID(), "OrvelPlayer::so_ply_ToggleSkill_On : Packet Too Long");
}

void so_ply_ToggleSkill_OFF(Object& player, const SkillDataIndex* skill) {
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::so_ply_ToggleSkill_OFF : invalid spell", 0);
        return;
    }
    if (player.so_ObjectType() != ObjectKind::Player) return;
    // The entry stays in the list, so switching on again finds it. The client is told even when
    // there was no entry to clear.
    if (CharaterSkillList::ToggleEntry* e = CharacterSkillStore::OfPlayer(player).skills.csl_FindToggle(skill->sdi_ID()))
        e->on = 0;
    SendToggle(player, 93, skill->sdi_ID(), "OrvelPlayer::so_ply_ToggleSkill_Off : Packet Too Long");
}

} // namespace skillblast
