/*
 * Implements a monster on top of its data rows: life, speed, reach and side are worked out on
 * demand from the row, an optional override and a rate in thousandths. Position, facing, mode,
 * animation and stage live in the brief record, so a player who comes into sight later gets the
 * current state from one packet. sm_SetMobData chooses the rows the getters read, and they fall
 * back to neutral values while there are none. Changes to HP or SP also wake the routine, while
 * combat, skill values and mob behaviour are asked of their own services.
 */
#include "world/OrvelMob.h"

#include <cstring>

#include "combat/CombatService.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/MobRowColumns.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectMode.h"
#include "world/ObjectPackets.h"
#include "world/OrvelPlayer.h"
#include "world/ScanVisitors.h"

namespace OrvelObjectClass {

OrvelMob::OrvelMob() {
    SetLocationRecord(&regen_.brief.location);
    SetFacingByte(&regen_.brief.facing);
    SetModeByte(&regen_.brief.mode);
    BriefRecord::Put16(regen_.brief.bytes(), BriefRecord::Mob::kMobID, 0xFFFF);
}

void OrvelMob::so_CopyBriefRecord(uint8_t* buffer) {
    uint8_t* r = regen_.brief.bytes();
    BriefRecord::Put16(r, BriefRecord::Mob::kHandle, so_GetHandle());
    std::memcpy(buffer, r, BriefRecord::Mob::kSize);
}

// The handle is written just before sending because the stored bytes may still hold an earlier
// one. The player must not be null; so_SendMyBriefInfo checks that first.
void OrvelMob::sm_AppendBriefPacket(OrvelPlayer* player) {
    BriefRecord::Put16(regen_.brief.bytes(), BriefRecord::Mob::kHandle, so_GetHandle());
    player->so_GetPacketSink()->pcb_Append(player, regen_.brief.packet.bpb_Packet());
}

OrvelMob::~OrvelMob() = default;

const uint8_t* OrvelMob::InfoRow() const {
    return mobData_ && mobData_->info ? mobData_->info->raw : nullptr;
}

const uint8_t* OrvelMob::ServerRow() const {
    return mobData_ && mobData_->server ? mobData_->server->raw : nullptr;
}

// This type comes from the data box and decides collision. so_mob_GetType reads the info row, has
// its own override and decides sides, so changing one override leaves the other type alone.
int32_t OrvelMob::sm_GetMobType() const {
    if (typeOverride_ != -1)
        return typeOverride_;
    return mobData_ ? int32_t(g_MobDataBox.mdb_GetType(mobId_)) : -1;
}

int32_t OrvelMob::so_mob_GetType() const {
    if (sideTypeOverride_ >= 0)
        return sideTypeOverride_;
    const uint8_t* info = InfoRow();
    return info ? int32_t(DataBoxField::U8(info, MobInfoColumn::kType)) : -1;
}

// An id without data is stored as kNoMob, so mobId_ and mobData_ agree on whether there is a
// monster.
void OrvelMob::sm_SetMobData(uint16_t id) {
    mobData_ = id == MobDataBox::kNoMob ? nullptr : g_MobDataBox[id];
    mobId_ = mobData_ ? id : MobDataBox::kNoMob;
    // A monster placed anew belongs to no team until a script says so.
    guildRegNum_ = 0;
    smo_WakeRoutine();
}

// Types 1 and 2 keep class 3 even when dead; the others drop to 0 on death and no longer count as
// a live body.
uint8_t OrvelMob::so_CollisionClass() const {
    int32_t type = sm_GetMobType();
    if (type == 1 || type == 2)
        return 3;
    return so_GetMode() != kModeDead ? 1 : 0;
}

void OrvelMob::so_ResetToMapCenter(int code) {
    (void)code;
    MoveToMapCenter();
}

// A group is a ring of links, and a monster on its own points at itself. Leaving the old ring
// comes first, since this monster may already be the member's neighbour and the links read below
// would then be stale. If A is followed by B, C joining after A gives A, C, B.
void OrvelMob::sm_JoinGroupAfter(OrvelMob* member) {
    if (member == nullptr || member == this)
        return;
    sm_LeaveGroup();
    groupPrev_ = member;
    groupNext_ = member->groupNext_;
    member->groupNext_->groupPrev_ = this;
    member->groupNext_ = this;
}

void OrvelMob::sm_LeaveGroup() {
    if (groupNext_ == this && groupPrev_ == this)
        return;
    groupPrev_->groupNext_ = groupNext_;
    groupNext_->groupPrev_ = groupPrev_;
    groupPrev_ = groupNext_ = this;
}

// The mob service is told first, while the group links are still whole; the base class unlinks
// last.
void OrvelMob::so_UnlinkFromLists() {
    mob::ObjectOps::Of(*this).sm_Released(*this);
    sm_LeaveGroup();
    OrvelMobileObject::so_UnlinkFromLists();
}

// --- life values (amounts compare unsigned) ---

// Every change of HP or SP wakes a resting monster: its round reads them.
void OrvelMob::so_SetHP(int32_t hp) {
    smo_WakeRoutine();
    hp_ = hp;
    // The comparison is unsigned, so a negative value counts as a huge one and ends at the
    // maximum.
    uint32_t max = so_GetMaxHP();
    if (max < uint32_t(hp_))
        hp_ = int32_t(max);
}

void OrvelMob::so_LostHP(uint32_t amount) {
    smo_WakeRoutine();
    if (uint32_t(hp_) < amount)
        hp_ = 1;
    else
        hp_ -= int32_t(amount);
}

void OrvelMob::so_GainHP(uint32_t amount) {
    smo_WakeRoutine();
    // Added in 64 bits so that a very large gain stops at the maximum instead of wrapping round to
    // a small value.
    uint64_t hp = uint64_t(uint32_t(hp_)) + amount;
    uint32_t max = so_GetMaxHP();
    hp_ = int32_t(hp > max ? max : hp);
}

void OrvelMob::so_Heal(uint32_t amount) {
    // The rate is in thousandths: healing 200 at a rate of 1500 gives 300. so_GainHP then applies
    // the maximum and wakes the routine.
    int32_t rate = uint16_t(player::ObjectOps::Of(*this).pc_Rate(*this, player::ObjectOps::Rate::HealReceived));
    so_GainHP(uint32_t(uint64_t(amount) * uint32_t(rate) / 1000));
}

void OrvelMob::so_LoseSP(uint32_t amount) {
    smo_WakeRoutine();
    if (uint32_t(sp_) < amount)
        sp_ = 0;
    else
        sp_ -= int32_t(amount);
}

void OrvelMob::so_GainSP(uint32_t amount) {
    smo_WakeRoutine();
    uint64_t sp = uint64_t(uint32_t(sp_)) + amount;
    uint32_t max = so_GetMaxSP();
    sp_ = int32_t(sp > max ? max : sp);
}

// An override of 0 means none, and the row's value is used. A base of 2000 at a rate of 1250 gives
// 2500. The cache takes the result before so_GetMaxHP raises it to at least 1, so it can hold 0;
// the SP half is passed back unchanged.
uint32_t OrvelMob::RawMaxHP() {
    const uint8_t* info = InfoRow();
    int64_t base = maxHPOverride_ != 0 ? maxHPOverride_ : info ? int64_t(DataBoxField::U32(info, MobInfoColumn::kMaxHP)) : 0;
    int64_t rate = player::ObjectOps::Of(*this).pc_Rate(*this, player::ObjectOps::Rate::HP);
    uint32_t max = uint32_t(base * rate / 1000);
    smo_SetMaxCache(int32_t(max), smo_GetCachedMaxSP());
    return max;
}

uint32_t OrvelMob::so_GetMaxHP() {
    uint32_t max = RawMaxHP();
    return max < 1 ? 1 : max;
}

uint32_t OrvelMob::so_GetMaxSP() {
    const uint8_t* server = ServerRow();
    uint32_t max = server ? DataBoxField::U16(server, MobInfoServerColumn::kMaxSP) : 0;
    smo_SetMaxCache(smo_GetCachedMaxHP(), int32_t(max));
    return max;
}

// --- speeds and reaches ---

uint16_t OrvelMob::Speed(int32_t override, size_t column) const {
    const uint8_t* info = InfoRow();
    // Here 0 is a real override that holds the monster still, and a negative one means none. A
    // base of 120 at a rate of 800 gives 96.
    int64_t base = override >= 0 ? override : info ? DataBoxField::U16(info, column) : 0;
    int64_t rate = player::ObjectOps::Of(*this).pc_Rate(*this, player::ObjectOps::Rate::Speed);
    int16_t speed = int16_t(base * rate / 1000);
    return speed < 0 ? 0 : uint16_t(speed);
}

// A forced speed is returned as it is, without the override or the speed rate.
uint16_t OrvelMob::so_GetWalkSpeed() const {
    if (so_GetForcedWalkFlag() == 1)
        return so_GetForcedWalkSpeed();
    return Speed(walkSpeedOverride_, MobInfoColumn::kWalkSpeed);
}

uint16_t OrvelMob::so_GetRunSpeed() const {
    if (so_GetForcedRunFlag() == 1)
        return so_GetForcedRunSpeed();
    return Speed(runSpeedOverride_, MobInfoColumn::kRunSpeed);
}

// Fails when no skill is chosen, there is no data or the index is past the weapon list; callers
// must then not read the values.
bool OrvelMob::CurrentSkill(CombatService::SkillValues* out) const {
    if (skillIndex_ < 0 || mobData_ == nullptr || uint32_t(skillIndex_) >= mobData_->weaponCount)
        return false;
    return CombatService::Get().sdb_SkillValues(mobData_->weapons[skillIndex_].skillIndex, out);
}

uint32_t OrvelMob::sm_GetSkillCoolTime() const {
    CombatService::SkillValues skill;
    if (!CurrentSkill(&skill))
        return kNoSkillValue;
    int64_t rate = player::ObjectOps::Of(*this).pc_Rate(*this, player::ObjectOps::Rate::CoolTime);
    int64_t time = int64_t(skill.coolTimeMs) * rate / 1000;
    return time < 0 ? 0 : uint32_t(time);
}

uint32_t OrvelMob::so_mob_SetSkillCoolTime() {
    if (skillIndex_ < 0)
        return 0;
    // Milliseconds become ticks of 100 ms, rounded up so that a skill is not ready early: 1250 ms
    // gives 13 ticks.
    uint32_t tick = ServerTick::Now() + (sm_GetSkillCoolTime() + 99) / 100;
    // The list grows on first use and new slots hold 0, which sm_GetSkillReadyTick also returns
    // for a skill that was never used.
    if (skillReady_.size() <= size_t(skillIndex_))
        skillReady_.resize(size_t(skillIndex_) + 1, 0);
    skillReady_[size_t(skillIndex_)] = tick;
    return tick;
}

uint32_t OrvelMob::sm_GetSkillReadyTick(int32_t skill) const {
    return skill >= 0 && size_t(skill) < skillReady_.size() ? skillReady_[size_t(skill)] : 0;
}

uint32_t OrvelMob::sm_BodyRadius() const {
    const uint8_t* info = InfoRow();
    // Half the size scaled by a tenth: 600 gives 30. Sizes below 20 round down to 0.
    return info ? uint32_t(DataBoxField::U16(info, MobInfoColumn::kSize)) * 50 / 1000 : 0;
}

uint32_t OrvelMob::sm_AttackReach(const OrvelObject* target) const {
    CombatService::SkillValues skill;
    if (!CurrentSkill(&skill))
        return kNoSkillValue;
    // Only a monster target adds its body radius; for another object, or a null target, the reach
    // is the skill's alone.
    const OrvelMob* mob = dynamic_cast<const OrvelMob*>(target);
    return (mob ? mob->sm_BodyRadius() : 0) + skill.reach;
}

uint32_t OrvelMob::sm_SightSquare() const {
    const uint8_t* server = ServerRow();
    uint32_t sight = server ? DataBoxField::U16(server, MobInfoServerColumn::kSight) : 0;
    // Squared for comparing with squared distances; the largest 16-bit sight still fits in 32
    // bits.
    return sight * sight;
}

// The result is a squared distance, and anything within the home area counts as 0.
uint32_t OrvelMob::sm_DistanceFromSpawn() const {
    uint32_t d = so_DistanceSquareTo(spawnPoint_.x, spawnPoint_.y);
    return d <= kHomeSquare ? 0 : d;
}

uint32_t OrvelMob::sm_SkillValue() const {
    CombatService::SkillValues skill;
    return CurrentSkill(&skill) ? skill.value / 100u : 0;
}

// --- sides ---

uint8_t OrvelMob::MonsterSide() const {
    switch (so_mob_GetType()) {
    case 1:
    case 2:
        return 2;
    case 0:
    case 3:
        return 1;
    default:
        return 0;
    }
}

uint8_t OrvelMob::so_GetSide() const { return MonsterSide(); }

// A shared side is enough for an object that is not a monster. Two monsters must also have the
// same type, and those of type 3 the same group number, where a missing server row counts as group
// 0. The kind is tested before the cast, which relies on it.
bool OrvelMob::MonsterSameSide(OrvelObject* other) {
    if (other == nullptr || other->so_GetSide() != so_GetSide())
        return false;
    if (other->so_ObjectType() != ObjectKind::Mob)
        return true;
    OrvelMob* mob = static_cast<OrvelMob*>(other);
    if (mob->so_mob_GetType() != so_mob_GetType())
        return false;
    if (so_mob_GetType() == 3) {
        const uint8_t* a = ServerRow();
        const uint8_t* b = mob->ServerRow();
        uint32_t ga = a ? DataBoxField::U32(a, MobInfoServerColumn::kGroup) : 0;
        uint32_t gb = b ? DataBoxField::U32(b, MobInfoServerColumn::kGroup) : 0;
        if (ga != gb)
            return false;
    }
    return true;
}

bool OrvelMob::so_IsSameSide(OrvelObject* other) { return MonsterSameSide(other); }

bool OrvelMob::sm_IsCounted() const {
    const uint8_t* info = InfoRow();
    return !info || DataBoxField::U32(info, MobInfoColumn::kTypeWord) != 5;
}

bool OrvelMob::so_IsSkillTargetExcluded() const {
    const uint8_t* info = InfoRow();
    if (info == nullptr)
        return false;
    return DataBoxField::U8(info, MobInfoColumn::kVisible) == 1 || DataBoxField::U32(info, MobInfoColumn::kTypeWord) == 6;
}

// --- names and records ---

const abstate::AbstateBits& OrvelMob::sm_GetAbstateBits() const {
    static const abstate::AbstateBits none;
    // The name given by so_npc_SetName shares these bytes, so while the override is set they are
    // text and must not be read as state bits.
    return regen_.brief.nameOverride == 1 ? none : regen_.brief.abstateBits;
}

void OrvelMob::sm_ClearAbstateBits() { regen_.brief.abstateBits = abstate::AbstateBits{}; }

void OrvelMob::so_npc_SetName(const char* name) {
    regen_.brief.nameOverride = 1;
    std::memset(regen_.brief.abstateBits.bytes, 0, 12);
    // A name of 12 bytes or more fills the field with no terminating zero, so readers must stop at
    // 12.
    if (name)
        std::memcpy(regen_.brief.abstateBits.bytes, name, strnlen(name, 12));
}

// The text sits in one buffer per thread shared by all monsters, so the next call overwrites it;
// copy it to keep it. The copy relies on the row's name fitting the column width.
const char* OrvelMob::so_GetIndexName() const {
    static thread_local char text[MobInfoColumn::kIndexNameWidth + 1];
    const uint8_t* info = InfoRow();
    if (info == nullptr)
        return "";
    return std::strcpy(text, DataBoxField::Name(info, MobInfoColumn::kIndexName, MobInfoColumn::kIndexNameWidth));
}

const char* OrvelMob::so_GetDisplayName() const {
    static thread_local char text[MobInfoColumn::kDisplayNameWidth + 1];
    const uint8_t* info = InfoRow();
    if (info == nullptr)
        return "";
    return std::strcpy(text, DataBoxField::Name(info, MobInfoColumn::kDisplayName, MobInfoColumn::kDisplayNameWidth));
}

void OrvelMob::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    // A player hidden from others is sent only the monsters whose row has kVisible at 1; NPCs skip
    // this test.
    if (so_ObjectType() != ObjectKind::NPC && player->so_ply_IsHideExceptMe()) {
        const uint8_t* info = InfoRow();
        if (info == nullptr || DataBoxField::U8(info, MobInfoColumn::kVisible) != 1)
            return;
    }
    // The brief goes first, so that the move and guild packets refer to an object the client has
    // already been given.
    sm_AppendBriefPacket(player);
    so_SendMyMovePacket(player);
    mob::ObjectOps::Of(*this).mb_SendMyGuildInfo(*this, *player);
}

// --- animations and stages ---

namespace {
void BroadcastName(OrvelObject& from, uint32_t department, uint32_t command, const char* name) {
    PacketBuilder<64> packet;
    ObjectAnimationShown* shown = packet.pp_Layout<ObjectAnimationShown>({department, command});
    shown->handle = from.so_OwnHandle();
    PacketText(shown->name, name);
    ObjectBroadcast_InView(from, packet, sizeof *shown, false);
}
} // namespace

void OrvelMob::so_AnimateStart(const char* name) {
    BroadcastName(*this, DEPT_ACT, 116, name);
    so_SetAnimation(name);
}

void OrvelMob::so_AnimateStop() {
    // The stored name may fill its 32 bytes without a terminator, so the extra zero byte ends it.
    // It is copied and sent before the record is cleared, or the packet would carry an empty name.
    char name[33] = {};
    std::memcpy(name, regen_.brief.animation, 32);
    BroadcastName(*this, DEPT_ACT, 117, name);
    so_SetAnimation("");
}

// Nothing is stored, so a player who arrives later does not see this animation in the brief
// record.
void OrvelMob::so_AnimateForcedly(const char* name) {
    if (name != nullptr)
        BroadcastName(*this, DEPT_SCENARIO, 13, name);
}

void OrvelMob::so_SetAnimation(const char* name) {
    if (name == nullptr)
        return;
    // Cleared first so that a shorter name leaves no tail of the longer one before it.
    std::memset(regen_.brief.animation, 0, sizeof regen_.brief.animation);
    std::memcpy(regen_.brief.animation, name, strnlen(name, sizeof regen_.brief.animation));
}

void OrvelMob::so_mob_SetStage(uint8_t stage) {
    PacketBuilder<64> packet;
    ObjectByteShown* shown = packet.pp_Layout<ObjectByteShown>({DEPT_ACT, 118});
    shown->handle = so_OwnHandle();
    shown->value = stage;
    ObjectBroadcast_InView(*this, packet, sizeof *shown, false);
    regen_.brief.stage = stage;
}

// Moves one stage at most per call, even if the next stage's test would pass as well.
void OrvelMob::sm_CheckStageAdvance() {
    uint8_t stage = regen_.brief.stage;
    if (mob::ObjectOps::Of(*this).sm_StageTest(*this, stage) == 1)
        so_mob_SetStage(uint8_t(stage + 1));
}

void OrvelMob::so_mob_ScriptKillNotice() {
    PacketBuilder<64> packet;
    ObjectKillNoticeShown* shown = packet.pp_Layout<ObjectKillNoticeShown>({DEPT_BAT, 74});
    shown->handle = so_OwnHandle();
    shown->value = killNoticeValue_;
    ObjectBroadcast_InView(*this, packet, sizeof *shown, true);
    scriptKilled_ = 1;
}

// --- action time and targets ---

void OrvelMob::so_MarkActionTime() {
    OrvelMobileObject::so_MarkActionTime();
    // The flag is set after the first action whether or not a log row matched, so later actions
    // skip the search of the map.
    if (killLogFlag_ != 0)
        return;
    if (mobData_ && mobData_->killLog && DataBoxField::U32(mobData_->killLog->raw, MobKillLogField::kID) == mobId_) {
        AxialListMobKillLog log(1, 910, mobId_);
        so_AllInMap1(&log, false);
    }
    killLogFlag_ = 1;
}

// When the object asked about is already the target, the second-target broadcast supplies the
// answer; otherwise the current target is returned, which may be null.
OrvelObject* OrvelMob::so_GetTargetInfo(OrvelObject* object) {
    combat::ObjectOps& combat = combat::ObjectOps::Of(*this);
    OrvelObject* target = combat.so_GetTarget(*this);
    if (target != nullptr && target == object)
        return combat.so_mobile_Broadcast2ndTarget(*this, object, 1);
    return target;
}

void OrvelMob::smo_LoginAfterLogout(const LocationRecord& point) {
    OrvelMobileObject::smo_LoginAfterLogout(point);
    if (so_IsMarked())
        mob::ObjectOps::Of(*this).mrc_Restart(*this);
}

void OrvelMob::sm_CheckActivationDelay() {
    if (activationFlag_ == 1 || mobData_ == nullptr)
        return;
    if (mobData_->regenAni == nullptr) {
        activationFlag_ = 1;
        return;
    }
    uint16_t ms = DataBoxField::U16(mobData_->regenAni->raw, MobRegenAniColumn::kLength);
    // Turns the animation length into ticks, ten to a second: 1500 ms is 15 ticks, so a monster
    // placed at tick 200 becomes active at 216, as the test below is strict.
    double due = double(regenTick_) + double(ms) / 1000.0 * 10.0;
    if (ServerTick::Now() > uint32_t(due))
        activationFlag_ = 1;
}

void OrvelMob::so_npc_Place(int32_t homeX, int32_t homeY, int32_t homeValue, int32_t x, int32_t y, int32_t angle) {
    home_ = {homeX, homeY};
    homeValue_ = homeValue;
    *so_GetLocation() = {x, y};
    // Facing is kept in steps of two degrees so that a full turn fits in a byte: 270 gives 135,
    // and -90 gives -45, then 135 as well.
    int32_t facing = angle / 2;
    if (facing < 0)
        facing += 180;
    so_SetFacing(uint8_t(facing));
}

} // namespace OrvelObjectClass
