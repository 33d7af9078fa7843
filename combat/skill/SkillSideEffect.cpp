/*
 * Applies what a skill or hit causes beyond its damage: warps, a party-wide change of target,
 * aggro changes, the cross counter and soul charges. The warps resolve a point against the move
 * blocks, move the object and then send two packets. Soul charges live in the player's TargetState
 * as holder, count and expiry; smo_SoulManage spends and gains them, smo_HowMachSoul reads them,
 * and sp_SoulLinkCheck drops them once the holder is lost or time is up. The cross counter uses up
 * a pending cast or queued swing and returns its damage, so the same attack is not made twice.
 */
#include "combat/skill/SkillSideEffect.h"

#include <algorithm>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/CombatValues.h"
#include "combat/DamageArgument.h"
#include "combat/EnemyTests.h"
#include "combat/NormalAttack.h"
#include "combat/RulesOfEngagementHolder.h"
#include "combat/SkillDataBox.h"
#include "combat/Targets.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillDamage.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/OrvelRadian.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/Parameter.h"
#include "social/SocialService.h"
#include "world/AxialListIterator.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace skillblast {

namespace {

using I = SkillDataIndex;
// While this state is active, a skill that spends souls uses up the state instead of the souls.
constexpr uint16_t kKeepsSouls = 394;
constexpr uint32_t kSoulTicks = 3000;
constexpr uint8_t kMaxSouls = 7;
// The square of 1000, compared with a squared distance so that no root is needed.
constexpr int64_t kVolleySquare = 1000000;

// Callback for the warp's search. Negative coordinates are refused before they are cast to
// unsigned, and a map that is not a FieldMap blocks everywhere.
bool SideMoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    return m == nullptr || x < 0 || y < 0 || !m->fm_IsInside(x, y) ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

// Special 25 takes precedence over 36, and a skill with neither has distance 0. The skill is
// dereferenced at once, so callers must rule out null first.
int32_t WarpDistance(const SkillDataIndex* skill) {
    if (skill->sdi_HasSpecial(25)) return skill->sdi_SpecialValue(25);
    return skill->sdi_HasSpecial(36) ? skill->sdi_SpecialValue(36) : 0;
}

// Visitor for the range scan: it adjusts the player's aggro in the monsters it meets and passes
// over other objects. It returns true in either case, so it does not itself ask the scan to end.
// It holds a reference to the player and must not outlive the call that uses it.
class AggroScan : public AxialListIterator {
public:
    AggroScan(Object& player, int32_t rate) : player_(player), rate_(rate) {}
    bool ali_Work(Object*, Object* met, uint32_t) override {
        if (met != nullptr && CastToOrvelMob(met) != nullptr)
            mob::ObjectOps::Of(*met).so_mob_AggroAdjust(*met, &player_, rate_);
        return true;
    }

private:
    Object& player_;
    int32_t rate_;
};

// A target of 0xFFFF with a count of 0 tells the client that its souls are gone.
void SendSouls(Object& player, uint16_t target, uint8_t count) {
    PacketBuilder<8> out;
    PacketBuild b(out, 9, 83);
    b.u16(target).u8(count);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::smo_SoulManage : Packet Too Long", 5);
        return;
    }
    player.so_SendProtocol(out);
}

} // namespace

// The destination is searched first, and nothing is changed until it is known to differ from the
// present spot. The move then runs in a fixed order: exchange around the new point, set the
// location, remove the object around the old one.
bool smo_WarpTo(Object& self, const LocationRecord& asked, const SkillDataIndex* skill) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_WarpTo");
    auto* m = CastToMobileObject(&self);
    if (m == nullptr || skill == nullptr || self.so_GetFieldMap() == nullptr) return false;
    LocationRecord point = asked;
    // Added in 64 bits and capped, so an x near the upper limit does not wrap to a negative one.
    point.x = int32_t(std::min<int64_t>(int64_t(point.x) + 5, INT32_MAX));
    LocationRecord end;
    // A negative distance would become a huge reach once cast to unsigned, so it counts as 0.
    const uint32_t reach = uint32_t(std::max(WarpDistance(skill), 0));
    if (!m->so_FindBlockLocate(point, reach, &end, &SideMoveBlocked)) return false;
    const LocationRecord old = *self.so_GetLocation();
    if (end.x == old.x && end.y == old.y) return false;  // could not move at all
    m->smo_MoveManager().mm_SetMode(0);
    m->so_mobile_StopHere();
    OrvelObjectClass::smo_NewObjBriefInfoChange(&self, end);
    self.so_SetLocation(end, 11);
    OrvelObjectClass::smo_OldObjectDelete(&self, old);

    PacketBuilder<32> own;
    PacketBuild a(own, 9, 80);
    // The caster's client gets the point aimed at, those in sight the point reached. Asked for x =
    // 100 with a block stopping the walk at 103, 9/80 carries 105 and 18/40 carries 103.
    a.u16(skill->sdi_ID()).i32(point.x).i32(point.y).u16(g_SkillBlastContainer.sbec_NextSerial());
    if (a.pb_Finish()) self.so_SendProtocol(own);
    PacketBuilder<32> around;
    PacketBuild b(around, 18, 40);
    b.u16(self.so_OwnHandle()).i32(old.x).i32(old.y).i32(end.x).i32(end.y).u16(skill->sdi_ID());
    if (b.pb_Finish()) ObjectBroadcast_InView(self, around, b.pb_Length(), true);
    return true;
}

bool smo_WarpForward(Object& self, const SkillDataIndex* skill) {
    if (skill == nullptr) return false;
    const int64_t distance = WarpDistance(skill);
    const int direction = self.so_GetFacing();
    const LocationRecord& at = *self.so_GetLocation();
    // The table values are scaled by 1024: a distance of 200 with a sine value of 512 moves x by
    // 100. The sum is clamped before it is narrowed, and smo_WarpTo then does the block search.
    const LocationRecord point{
        int32_t(std::clamp<int64_t>(at.x + distance * OrvelRadian::sr_Sin(direction) / 1024, INT32_MIN, INT32_MAX)),
        int32_t(std::clamp<int64_t>(at.y + distance * OrvelRadian::sr_Cos(direction) / 1024, INT32_MIN, INT32_MAX))};
    return smo_WarpTo(self, point, skill);
}

void so_ply_Volley(Object& self, const SkillDataIndex* skill) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_Volley");
    if (self.so_ObjectType() != ObjectKind::Player || self.so_GetFieldMap() == nullptr || skill == nullptr) return;
    const uint16_t partyNo = enemy::so_GetPartyNo(&self);
    // Without a party the volley ends before any packet is sent. The bound also protects the party
    // lookup that follows.
    if (partyNo == 0xFFFF || partyNo >= party::kPartyCount) return;
    combat::ObjectOps& combat = combat::ObjectOps::Of(self);
    Object* target = combat.so_GetTarget(self);
    if (target == nullptr) return;
    const party::PartyRecord& record = SocialService::Get().pm_GetParty(partyNo);
    // The stored count is capped at the size of the member array, so a count that is too high
    // cannot run past its end.
    const int count = std::min<int>(record.memberCount, party::kMaxMembers);
    for (int i = 0; i < count; ++i) {
        Object* member = record.members[i].object;
        if (member == nullptr || member == &self || member->so_GetFieldMap() != self.so_GetFieldMap()) continue;
        // Exactly 1000 units away is already too far.
        if (int64_t(self.so_DistanceSquare(member)) >= kVolleySquare) continue;
        combat::ObjectOps::Of(*member).so_ply_TargetChange(*member, target);
    }
    smo_SkillResultPacket(self);
    combat.sp_FlushAttackStopNotice(self);
    PacketBuilder<16> out;
    PacketBuild b(out, 9, 78);
    b.u16(skill->sdi_ID()).u16(target->so_OwnHandle()).u16(g_SkillBlastContainer.sbec_NextSerial());
    if (b.pb_Finish()) self.so_SendProtocol(out);
}

void smo_ply_AggroAdjust(Object& self, int32_t rate, int32_t range) {
    // The range is tested before the cast below, where a negative one would become an enormous
    // radius.
    if (self.so_ObjectType() != ObjectKind::Player || self.so_GetFieldMap() == nullptr || range <= 0) return;
    AggroScan scan(self, rate);
    self.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), self.so_GetLocation(), uint32_t(range), nullptr, &scan, true,
                              kNoObject);
}

// Tries two sources in order: a skill cast in progress, then, for players, the first queued swing.
// A cast that cannot damage the caster falls through to the swing. A skill may answer with 0 while
// a swing answers with at least 1, so only -1 means there was no counter.
int32_t so_smo_CrossCounterDamage(Object& asked, Object& caster) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_smo_CrossCounterDamage");
    auto* m = CastToMobileObject(&asked);
    if (m == nullptr) return -1;
    // A cast of the asked object in its blast phase gives up its own blast.
    if ((m->smo_GetStateByte() & OrvelObjectClass::OrvelMobileObject::kSkillInProgress) != 0) {
        const uint16_t id = skillcast::smo_CastingSkill(asked);
        const SkillDataIndex* skill = id != 0xFFFF ? g_SkillDataBox.sdb_FindSkill(id) : nullptr;
        if (skill != nullptr && skill->Engagement != nullptr) {
            const uint16_t empower = CombatObjectState::Of(asked).cast.record.empower;
            LocationRecord origin = *asked.so_GetLocation();
            DamageArgument a(&asked, &caster, skill, &empower, &origin);
            if (skill->Engagement->roe_CanDamage(a)) {
                const int32_t damage = std::max(skill->Engagement->roe_CalcDamage(a), 0);
                // Releasing the hold and clearing the cast's end time spends the cast; otherwise
                // its blast could still follow the damage returned here.
                skillcast::SetBlastHold(asked, false);
                CombatObjectState::Of(asked).cast.record.castEnd = 0;
                return damage;
            }
        }
    }
    if (auto* p = CastToPlayer(&asked)) {
        normal_attack::PlayerSwing* ps = normal_attack::PlayerSwingOf(*p);
        // The swing counts only when its first target is this very caster, compared by
        // registration number.
        if (ps == nullptr || !ps->queue.nadt_FirstTargetIs(caster.so_GetRegistNumber())) return -1;
        // Both sides are marked as in battle before the roll, so a counter that misses marks them
        // too.
        normal_attack::so_MarkBattle(asked);
        normal_attack::so_MarkBattle(caster);
        DamageArgument a(&asked, &caster);
        const RulesOfEngagement& rules = combat::smo_GetRules(asked);
        const int32_t damage = rules.roe_CalcDamage(a);
        // A roll equal to the rate still hits: with a rate of 800, 800 hits and 801 misses. A miss
        // leaves the swing in the queue, and only a hit removes it.
        if (double(g_RandomTable.rt_PerMille()) > rules.roe_HitRate(a)) return -1;
        ps->queue.nadt_PopFront();
        return std::max(damage, 1);
    }
    return -1;
}

// Read only. It answers only for a skill that spends souls and only when they are held on this
// target; otherwise the default state with count 0 comes back. The expiry is passed on, not
// tested.
SoulState smo_HowMachSoul(Object& self, const SkillDataIndex* skill, const Object* target) {
    if (self.so_ObjectType() != ObjectKind::Player || skill == nullptr || target == nullptr) return {};
    if (I::sdi_Read<uint8_t>(skill->SkillInfo, I::kSoulCount) == 0) return {};
    const TargetState& s = targets::StateOf(self);
    if (s.soulHolder != target->so_OwnHandle()) return {};
    return {s.soulHolder, s.soulCount, s.soulExpiry};
}

bool sp_SoulLinkCheck(Object& self) {
    if (self.so_ObjectType() != ObjectKind::Player) return false;
    TargetState& s = targets::StateOf(self);
    if (s.soulHolder == 0xFFFF || s.soulHolder == self.so_OwnHandle()) return false;
    const Object* holder = g_OrvelObjectManager.som_GetObject(s.soulHolder);
    if (holder != nullptr && !holder->so_IsDead() && ServerTick::Now() < s.soulExpiry) return true;
    // Clearing the holder makes the next call return at the first test, so the client is told of
    // the loss once.
    s.soulHolder = 0xFFFF, s.soulCount = 0, s.soulExpiry = 0;
    SendSouls(self, 0xFFFF, 0);
    return false;
}

// Spending comes before gaining, so a skill that does both starts again from zero: 5 souls and a
// gain of 2 leave 2, not 7. One packet at the end covers both steps, and none is sent when nothing
// changed.
void smo_SoulManage(Object& self, Object* target, const SkillDataIndex* skill) {
    if (self.so_ObjectType() != ObjectKind::Player || skill == nullptr) return;
    TargetState& s = targets::StateOf(self);
    bool changed = false;
    if (I::sdi_Read<uint8_t>(skill->SkillInfo, I::kSoulCount) != 0) {
        abstate::ObjectOps& states = abstate::ObjectOps::Of(self);
        if (states.so_IsAbstateActive(self, kKeepsSouls)) {
            states.so_AbnormalState_Reset(self, kKeepsSouls);
        } else {
            s.soulHolder = 0xFFFF, s.soulCount = 0, s.soulExpiry = 0;
            changed = true;
        }
    }
    const uint8_t gain = I::sdi_Read<uint8_t>(skill->ServerInfo, I::kSoulGain);
    if (gain != 0 && target != nullptr) {
        // Souls belong to one holder at a time; gaining on another target discards those held on
        // the first.
        if (s.soulHolder != target->so_OwnHandle()) {
            s.soulHolder = target->so_OwnHandle();
            s.soulCount = 0, s.soulExpiry = 0;
            // The player's routine checks the holder while it holds them.
            if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&self))
                player->sp_RaiseRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkSouls);
        }
        // Added as int and capped before narrowing: 6 held and 3 gained gives 7. Each gain
        // restarts the time for the whole count, not just for the new souls.
        s.soulCount = uint8_t(std::min<int>(s.soulCount + gain, kMaxSouls));
        s.soulExpiry = ServerTick::Now() + kSoulTicks;
        changed = true;
    }
    if (changed) SendSouls(self, s.soulHolder, s.soulCount);
}

int32_t so_smo_RangeEvation(const Object& self) {
    // The cast only asks whether the object is a mobile one and changes nothing; it needs a
    // non-const pointer. Other objects have no such value and give 0.
    if (CastToMobileObject(const_cast<Object*>(&self)) == nullptr) return 0;
    return CombatValues::cv_Container(&self).AbsRangeEvasion;
}

} // namespace skillblast
