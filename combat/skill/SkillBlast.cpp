/*
 * Delays a skill's hits from the end of the cast to the tick they land. The smo_ functions at the
 * end move or prepare the caster, announce the blast and store entries in g_SkillBlastContainer,
 * sorted by fire tick. sbec_Routine takes the due ones out, and Apply looks caster and target up
 * again, picks the targets and hits each through smo_SkillBlast. The damage sender and result
 * buffer are shared by all blasts, so Apply resets them before each entry and sends the damage
 * after it.
 */
#include "combat/skill/SkillBlast.h"
#include "combat/skill/ServantSummon.h"

#include <algorithm>
#include <cmath>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/DamageArgument.h"
#include "combat/Death.h"
#include "combat/EnemyTests.h"
#include "combat/MultiHitData.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillMove.h"
#include "combat/skill/SkillSideEffect.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "player/PlayerService.h"
#include "world/AxialListIterator.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MobRowColumns.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/PacketBuild.h"

namespace skillblast {

SkillBlastEffectContainer g_SkillBlastContainer;

namespace {

using I = SkillDataIndex;
// Collecting stops here, before the sort by distance. In a bigger crowd the list holds the first
// 200 met, not surely the nearest 200.
constexpr size_t kMaxCandidates = 200;
constexpr uint32_t kLineReach = 10000;

bool IsPlayer(const Object& o) { return o.so_ObjectType() == ObjectKind::Player; }

Object* Resolve(uint16_t handle, uint32_t identity) {
    if (handle == 0xFFFF) return nullptr;
    Object* o = g_OrvelObjectManager.som_GetObject(handle);
    // Time passes between storing and landing, and a handle may by then belong to another object.
    // The registration number tells them apart.
    return o != nullptr && o->so_GetRegistNumber() == identity ? o : nullptr;
}

uint32_t BodyRadius(Object& o) {
    if (auto* mob = CastToOrvelMob(&o)) return mob->sm_BodyRadius();
    return CastToMobileObject(&o) != nullptr ? 50 : 0;
}

bool InPlay(const Object& o) { return o.so_IsMarked() && o.so_GetFieldMap() != nullptr; }

int32_t Row32(const SkillDataIndex* s, size_t at) { return I::sdi_Read<int32_t>(s->SkillInfo, at); }

// smo_SkillBlastTick: the blast delay in ticks (byte 75 of the server row, ms / 100).
uint32_t BlastTicks(const Object& caster, const SkillDataIndex* skill) {
    if (!IsPlayer(caster) && CastToOrvelMob(const_cast<Object*>(&caster)) == nullptr) return 0;
    if (skill->ServerInfo == nullptr) return IsPlayer(caster) ? 100000 : 99999;
    // One tick is 100 ms and the rest is cut off: 750 ms gives 7 ticks. A caster that is neither a
    // player nor a monster has no delay at all.
    return I::sdi_Read<uint16_t>(skill->ServerInfo, 75) / 100u;
}

void Broadcast(Object& from, ProtocolPacket& packet, PacketBuild& b) {
    if (from.so_GetFieldMap() == nullptr || !b.pb_Finish()) return;
    ObjectBroadcast_InView(from, packet, b.pb_Length(), true);
}

void Send87(Object& caster, uint16_t serial, uint16_t skill) {
    PacketBuilder<16> out;
    PacketBuild b(out, 9, 87);
    b.u16(serial).u16(caster.so_OwnHandle()).u16(skill);
    Broadcast(caster, out, b);
}

bool LineBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    return m == nullptr || x < 0 || y < 0 ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}
bool LineFrom(Object& caster, const LocationRecord& from, Object& to) {
    const auto* m = CastToMobileObject(&caster);
    // Without the mobile object's path search there is nothing to test, so the line counts as
    // free.
    if (m == nullptr) return true;
    LocationRecord reach;
    const LocationRecord& p = *to.so_GetLocation();
    if (!m->so_FindBlockLocateFrom(from, p, kLineReach, &reach, &LineBlocked)) return false;
    // The search gives the last point reached before a block, so only an exact match with the
    // target's position means a free line.
    return reach.x == p.x && reach.y == p.y;
}

// AxialListScanSkillTarget: takes skill effects and may be hit at all.
bool BaseValid(Object& caster, Object& o) {
    // This holds for every target kind, so an area skill never picks its own caster, not even for
    // friends or party.
    if (&o == &caster) return false;
    const uint8_t mode = o.so_GetMode();
    if (mode == 0 || mode == 3 || o.so_IsDead()) return false;
    switch (o.so_ObjectType()) {
    case ObjectKind::Player:
    case ObjectKind::Mover:
    case ObjectKind::Door:
        return true;
    case ObjectKind::Mob:
    case ObjectKind::NPC:
    case ObjectKind::Servant:
    case ObjectKind::Bandit: {
        const auto* mob = CastToOrvelMob(&o);
        const MobDataBox::MobEntry* data = mob != nullptr ? mob->sm_GetMobData() : nullptr;
        // A monster without data passes; the type word can exclude only those whose row is known.
        if (data == nullptr || data->info == nullptr) return true;
        return DataBoxField::U32(data->info->raw, MobInfoColumn::kTypeWord) != 6;
    }
    default:
        return false;
    }
}

bool KindValid(Object& caster, Object& o, TargetKind kind) {
    if (!BaseValid(caster, o)) return false;
    combat::ObjectOps& combat = combat::ObjectOps::Of(caster);
    switch (kind) {
    case TargetKind::Enemy:
        // Objects with a monster ID must also pass the monster table, asked with 1 for a caster
        // that has such an ID itself and 2 for one that has none. Passing it is not enough: the
        // enemy and damage tests below still apply.
        if (o.so_GetMobID() != 0xFFFF &&
            !g_MobDataBox.mdb_CanIKill(o.so_GetMobID(), caster.so_GetMobID() == 0xFFFF ? 2 : 1))
            return false;
        return combat.so_mobile_IsEnemy(caster, &o) && combat.so_mobile_ICanDamageTo(caster, &o, "alns_ValidObject");
    case TargetKind::Friend:
        // Whoever is not an enemy counts as a friend, party or not.
        return !combat.so_mobile_IsEnemy(caster, &o);
    case TargetKind::Party: {
        const uint16_t party = enemy::so_GetPartyNo(&caster);
        // Without the first test all objects that have no party would share 0xFFFF and count as
        // one party.
        return party != 0xFFFF && enemy::so_GetPartyNo(&o) == party;
    }
    case TargetKind::Every:
        return true;
    case TargetKind::EnemyUser:
        return IsPlayer(o) && combat.so_mobile_ICanDamageTo(caster, &o, "alns_ValidObject");
    case TargetKind::None:
        return false;
    }
    return false;
}

class Collector : public AxialListIterator {
public:
    Collector(Object& caster, TargetKind kind, const LocationRecord& point, int32_t coneHalf,
              const LocationRecord* facingTo, std::vector<Candidate>& out)
        : caster_(caster), kind_(kind), point_(point), out_(out) {
        // The axis of the cone is the unit vector from the caster to facingTo. If both stand on
        // the same point there is no axis and the full circle remains.
        if (coneHalf > 0 && coneHalf < 180 && facingTo != nullptr) {
            const double fx = double(facingTo->x) - caster.so_GetLocationX();
            const double fy = double(facingTo->y) - caster.so_GetLocationY();
            const double len = std::sqrt(fx * fx + fy * fy);
            if (len > 0) {
                cone_ = true;
                fx_ = fx / len, fy_ = fy / len;
                cosHalf_ = std::cos(coneHalf * 3.14159265358979 / 180.0);
            }
        }
    }
    bool ali_Work(Object*, Object* met, uint32_t) override {
        if (out_.size() >= kMaxCandidates) return false;
        if (met == nullptr || !KindValid(caster_, *met, kind_)) return true;
        abstate::ObjectOps& states = abstate::ObjectOps::Of(*met);
        if (states.so_IsAbstateActive(*met, skillcast::kShield) || states.so_IsAbstateActive(*met, skillcast::kBarred))
            return true;
        const double dx = double(met->so_GetLocationX()) - point_.x, dy = double(met->so_GetLocationY()) - point_.y;
        if (cone_) {
            const double len = std::sqrt(dx * dx + dy * dy);
            // Compares cosines instead of angles: a half angle of 45 degrees needs at least 0.707.
            // The angle is taken at the scan point, not at the caster, and an object standing
            // exactly on that point passes because it has no direction.
            if (len > 0 && (dx * fx_ + dy * fy_) / len < cosHalf_) return true;
        }
        const double d2 = dx * dx + dy * dy;
        // The distance is kept squared, which is enough for sorting. Values above 4e9 (about 63245
        // away) would come close to the 32-bit limit, so they all become the maximum.
        out_.push_back({met, d2 > 4e9 ? 0xFFFFFFFFu : uint32_t(d2)});
        return true;
    }

private:
    Object& caster_;
    TargetKind kind_;
    LocationRecord point_;
    std::vector<Candidate>& out_;
    bool cone_ = false;
    double fx_ = 0, fy_ = 0, cosHalf_ = 1;
};

} // namespace

TargetKind KindOfAreaTarget(int32_t areaTarget, bool location) {
    switch (areaTarget) {
    case 0: return TargetKind::Enemy;
    // Area target 1 has a meaning only around an object; around a point it gives None, which
    // BlastLocate logs and refuses.
    case 1: return location ? TargetKind::None : TargetKind::Friend;
    case 3: return TargetKind::Friend;
    case 2:
    case 6: return TargetKind::Party;
    case 5: return TargetKind::Every;
    case 7: return TargetKind::EnemyUser;
    default: return TargetKind::None;
    }
}

std::vector<Candidate> ScanTargets(Object& caster, TargetKind kind, const LocationRecord& point, uint32_t radius,
                                   int32_t coneHalfAngle, const LocationRecord* facingTo) {
    std::vector<Candidate> out;
    if (kind == TargetKind::None || caster.so_GetFieldMap() == nullptr) return out;
    out.reserve(32);
    Collector collect(caster, kind, point, coneHalfAngle, facingTo, out);
    // A radius of 0 means the whole view: the blast is never wider than one pixel.
    caster.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &point, std::max<uint32_t>(radius, 1), nullptr, &collect,
                                true, kNoObject);
    // A stable sort keeps objects at equal distance in the order the scan met them.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    return out;
}

Object* TakeRandom(std::vector<Candidate>& candidates) {
    if (candidates.empty()) return nullptr;
    const size_t n = candidates.size();
    // Above 100 candidates the first slot is taken without a draw. Otherwise the drawn number is
    // capped at the last index.
    const size_t i = n > 100 ? 0 : std::min<size_t>(g_RandomTable.rt_TableRandom(int(n)), n - 1);
    Object* taken = candidates[i].object;
    // The last candidate fills the gap, which is cheap but breaks the order by distance. After a
    // first take from slot 0, that slot holds the former last one.
    candidates[i] = candidates.back();
    candidates.pop_back();
    return taken;
}

// --- the list ---

uint32_t SkillBlastEffectContainer::sbec_CountOf(uint16_t casterHandle) const {
    auto it = perCaster_.find(casterHandle);
    return it != perCaster_.end() ? it->second : 0;
}

bool SkillBlastEffectContainer::Insert(const BlastEntry& e) {
    // A refused entry is lost and not tried again, so a multi-hit skill may be stored in part;
    // sbec_Store answers how many went in.
    if (list_.size() >= kCapacity || sbec_CountOf(e.casterHandle) >= kPerCaster) {
        g_Assert.ac_AssertFail("SkillEffectApply::SkillBlastEffectContainer::sbec_Store : Too many skill reserved",
                               e.casterHandle);
        return false;
    }
    list_.emplace(e.fireTick, e);  // after the equal ones
    // This count has to follow the list exactly. It goes up here, down in sbec_Routine and away in
    // sbec_SkillCancel; a missed step would use up the caster's allowance for good.
    ++perCaster_[e.casterHandle];
    return true;
}

int SkillBlastEffectContainer::sbec_Store(uint16_t serial, const SkillDataIndex* skill, Object& caster, Object* target,
                                          const LocationRecord* location, int32_t counter, uint16_t itemSlot,
                                          const LocationRecord* linkSource, uint8_t chainLink) {
    FUNCTION_TRACE("SkillEffectApply::SkillBlastEffectContainer::sbec_Store");
    if (skill == nullptr || skill->SkillInfo == nullptr || skill->ServerInfo == nullptr) return 0;
    const uint32_t now = ServerTick::Now();
    BlastEntry base;
    base.serial = serial;
    base.skillId = skill->sdi_ID();
    base.casterId = caster.so_GetRegistNumber();
    base.casterHandle = caster.so_OwnHandle();
    // Copied now because the caster may start another cast, with other empowerment, before this
    // entry lands.
    base.empower = CombatObjectState::Of(caster).cast.record.empower;
    base.counter = counter;
    base.chainLink = chainLink;
    base.itemSlot = itemSlot;
    if (target != nullptr) {
        base.targetId = target->so_GetRegistNumber();
        base.targetHandle = target->so_OwnHandle();
    }
    // A blast without a point is centred where the caster stands at storing time, not where it
    // stands when the entry fires.
    base.location = location != nullptr ? *location : *caster.so_GetLocation();
    const int32_t soulRate = skillcast::SoulRate(caster, skill, target);

    const uint16_t multi = I::sdi_Read<uint16_t>(skill->SkillInfo, I::kMultiHitType);
    // Links after the first take the single-hit path even if the skill has a multi-hit type, so a
    // chain does not repeat the whole hit row at each jump.
    if (multi == 0 || chainLink > 1) {
        base.damageRate = soulRate;
        for (int k = 0; k < 4; ++k) {
            base.states[k].index = skill->AbStates[k].index;
            base.states[k].value = skill->AbStates[k].arg1;
            base.states[k].strength = skill->AbStates[k].arg2;
        }
        int64_t delay = BlastTicks(caster, skill);
        const int32_t speed = skill->sdi_HasSpecial(56) ? skill->sdi_SpecialValue(56) : 0;
        // A speed of 0 gives no travel time (it would divide by it).
        if (speed > 0 && linkSource != nullptr) {
            const double dx = double(base.location.x) - linkSource->x, dy = double(base.location.y) - linkSource->y;
            const int64_t distance = int64_t(std::sqrt(dx * dx + dy * dy));
            // Distance over speed gives milliseconds, then ticks: 500 units at speed 1000 take 500
            // ms, which is 5 ticks. A shorter way is raised to 1 tick, so a link with travel time
            // never lands in the tick it was stored.
            int64_t travel = distance * 1000 / speed * 10 / 1000;
            if (travel < 1) travel = 1;
            // The first link waits for the blast delay and the flight, later links for the flight
            // only. With a delay of 7 and a flight of 5 that is 12 ticks, then 5.
            delay = travel + (chainLink == 1 ? delay : 0);
        }
        int64_t fire = int64_t(now) + delay;
        // Skills without special 52 land two ticks early: stored at tick 1000 with a delay of 7
        // they fire at 1005, while a chain fires at 1007.
        if (!skill->sdi_HasSpecial(52)) fire -= 2;
        base.fireTick = uint32_t(std::max<int64_t>(fire, 0));
        return Insert(base) ? 1 : 0;
    }
    const MultiHitData::Entry* row = MultiHitData::g_MultiHitTable[multi];
    if (row == nullptr) return 0;
    int stored = 0;
    for (int k = 0; k < row->count && k < MultiHitData::Entry::kHits; ++k) {
        const MultiHitData::Hit& hit = row->hit[k];
        // A hit with delay 0 marks the end of the row, even if count says there are more.
        if (hit.delay == 0) break;
        BlastEntry e = base;
        // Each hit counts from the moment of storing, not from the hit before it: 300 ms at tick
        // 1000 gives 1000 + 3 - 2 = 1001.
        e.fireTick = uint32_t(std::max<int64_t>(int64_t(now) + int64_t(hit.delay) * 10 / 1000 - 2, 0));
        e.hitIndex = k;
        // Both rates are in thousandths: a hit of 400 with a soul rate of 1500 does 400 * 1500 /
        // 1000 = 600.
        e.damageRate = int32_t(hit.damageRate) * soulRate / 1000;
        e.hitFlag = hit.hitFlag;
        // A multi-hit entry carries the one state of its own hit in the first slot; the skill's
        // four states are used by the single-hit path only.
        e.states[0].value = hit.stateValue;
        e.states[0].index = hit.abstate;
        e.states[0].strength = hit.strength;
        if (Insert(e)) ++stored;
    }
    return stored;
}

void SkillBlastEffectContainer::sbec_SkillCancel(const Object& caster) {
    const uint16_t handle = caster.so_OwnHandle();
    for (auto it = list_.begin(); it != list_.end();)
        it = it->second.casterHandle == handle ? list_.erase(it) : std::next(it);
    perCaster_.erase(handle);
}

std::vector<BlastEntry> SkillBlastEffectContainer::sbec_Entries() const {
    std::vector<BlastEntry> out;
    out.reserve(list_.size());
    for (const auto& [tick, e] : list_) out.push_back(e);
    return out;
}

void SkillBlastEffectContainer::sbec_Clear() {
    list_.clear();
    perCaster_.clear();
}

void SkillBlastEffectContainer::sbec_Routine() {
    FUNCTION_TRACE("SkillEffectApply::SkillBlastEffectContainer::sbec_Routine");
    const uint32_t now = ServerTick::Now();
    // The cap bounds the work of one call. Due entries beyond it stay at the front of the list and
    // are taken first next time.
    for (int i = 0; i < kPerRound && !list_.empty(); ++i) {
        auto first = list_.begin();
        if (first->first > now) break;
        // Copied and erased before it is applied, because the blast itself may store the next
        // chain link or cancel the caster's entries. An iterator held across that could dangle.
        const BlastEntry e = first->second;
        list_.erase(first);
        auto count = perCaster_.find(e.casterHandle);
        // The place is given back before the blast runs, so a chain link stored by it does not
        // fail on a caster who was at the limit.
        if (count != perCaster_.end() && --count->second == 0) perCaster_.erase(count);
        Apply(e);
    }
}

namespace {

// alsst_SkillBlast: the first n collected, each through the line test.
void WalkTargets(Object& caster, const SkillDataIndex* skill, BlastEntry& e, std::vector<Candidate>& found,
                 const LocationRecord& origin) {
    const int32_t maximum = Row32(skill, I::kTargetCount);
    // The places are given out before the line test. A target behind a wall uses one up and is not
    // replaced by the next in the list.
    const size_t n = std::min<size_t>(size_t(std::max(maximum, 0)), found.size());
    // The split counts blocked targets as well: a rate of 1000 over 4 places is 250 each, even if
    // one is then skipped. It changes Apply's copy of the entry only, not the other hits waiting.
    if (skill->sdi_HasSpecial(71) && n > 0) e.damageRate = e.damageRate / int32_t(n);
    combat::ObjectOps& combat = combat::ObjectOps::Of(caster);
    for (size_t i = 0; i < n; ++i) {
        Object& t = *found[i].object;
        if (!LineFrom(caster, origin, t)) continue;
        if (skill->sdi_SkillKind() == 5 && !combat.smo_ICanHealTo(caster, &t)) continue;
        smo_SkillBlast(caster, skill, t, e.empower, -1, &e, -1, 1000);
        // Later hits of a multi-hit skill skip this, so each target calls for its summon only once
        // per cast.
        if (e.hitIndex <= 0) skill_extras::AfterAreaTarget(caster, e.skillId, t);
    }
}

void WalkRandom(Object& caster, const SkillDataIndex* skill, BlastEntry& e, std::vector<Candidate>& found,
                const LocationRecord& origin) {
    const int32_t maximum = std::max(Row32(skill, I::kTargetCount), 0);
    std::vector<Object*> chosen;
    while (int32_t(chosen.size()) < maximum && !found.empty()) {
        // Unlike WalkTargets, a candidate without a free line is thrown away and another drawn.
        // The places are filled as long as candidates remain, and the split below counts only
        // those chosen.
        Object* o = TakeRandom(found);
        if (o != nullptr && LineFrom(caster, origin, *o)) chosen.push_back(o);
    }
    if (skill->sdi_HasSpecial(71) && !chosen.empty()) e.damageRate = e.damageRate / int32_t(chosen.size());
    combat::ObjectOps& combat = combat::ObjectOps::Of(caster);
    for (Object* t : chosen) {
        if (skill->sdi_SkillKind() == 5 && !combat.smo_ICanHealTo(caster, t)) continue;
        smo_SkillBlast(caster, skill, *t, e.empower, -1, &e, -1, 1000);
        if (e.hitIndex <= 0) skill_extras::AfterAreaTarget(caster, e.skillId, *t);
    }
}

void BlastArea(Object& caster, const SkillDataIndex* skill, BlastEntry& e, TargetKind kind,
               const LocationRecord& center, const LocationRecord* facingTo, const LocationRecord& origin) {
    // The row gives the full width, so 300 makes a radius of 150. A shape's radius, below, is used
    // as it stands.
    const uint32_t radius = uint32_t(std::max(Row32(skill, I::kAreaWidth), 0)) / 2;
    const int32_t angle = I::sdi_Read<uint16_t>(skill->SkillInfo, I::kAreaAngle);
    std::vector<Candidate> found;
    const SkillDataIndex::AreaEntry* shape = nullptr;
    // Takes the first shape whose flag equals the hit's, so the hits of one skill can reach
    // differently far. A hit without a flag takes the first shape there is.
    for (const auto& a : skill->AreaEntries)
        if (a.flag == uint8_t(e.hitFlag) || e.hitFlag == 0) {
            shape = &a;
            break;
        }
    if (shape != nullptr && shape->radius > 0) {
        // The shape's reach around the caster toward the point.
        found = ScanTargets(caster, kind, center, uint32_t(shape->radius), 0, nullptr);
    } else if (angle >= 360 || angle <= 0) {
        found = ScanTargets(caster, kind, center, radius, 0, nullptr);
    } else {
        found = ScanTargets(caster, kind, center, radius, angle / 2, facingTo);
    }
    if (skill->sdi_HasSpecial(63)) {
        const int32_t v = skill->sdi_SpecialValue(63);
        // Any other value of special 63 ends the blast with no target hit.
        if (v == 1 || v == 2) WalkRandom(caster, skill, e, found, origin);
        return;
    }
    WalkTargets(caster, skill, e, found, origin);
}

void PayAtBlast(Object& caster, const SkillDataIndex* skill, const BlastEntry& e) {
    // SP, HP and LP are taken when the first hit lands, not when it is stored. Later hits and
    // later chain links cost nothing, and an entry that Apply refuses costs nothing either.
    if (e.hitIndex <= 0 && e.chainLink == 1) skillcast::CheckCost(caster, skill, true);
}

void BlastObject(Object& caster, const SkillDataIndex* skill, BlastEntry& e, Object& target) {
    PayAtBlast(caster, skill, e);
    if (Row32(skill, I::kTargetCount) == 1 || e.chainLink > 1) {
        smo_SkillBlast(caster, skill, target, e.empower, e.counter, &e, e.chainLink, 1000);
        if (e.hitIndex <= 0) smo_SoulManage(caster, &target, skill);
        // Each link stores the next one only after its own hit, under a new serial. Passing no
        // target makes smo_SkillChainBlast draw one near this target, and it stops there once the
        // link number passes the skill's limit.
        if (skill->sdi_HasSpecial(52))
            smo_SkillChainBlast(caster, skill, g_SkillBlastContainer.sbec_NextSerial(), target, nullptr, e.itemSlot,
                                uint8_t(e.chainLink + 1));
        if (e.hitIndex <= 0) skill_extras::AfterObjectBlast(caster, e.skillId, &target, target.so_GetLocation());
        return;
    }
    const int32_t areaTarget = Row32(skill, I::kAreaTarget);
    const TargetKind kind = KindOfAreaTarget(areaTarget, false);
    if (kind == TargetKind::None) {
        g_Assert.ac_AssertFail("SkillEffectApply::SkillBlastEffect::sbe_BlastObject : Invalid TargetType", e.skillId,
                               skill->sdi_TargetType());
        return;
    }
    // Copied because the hits below may move or end the target. Line tests also start here, not at
    // the caster, and the target itself is hit only if the scan picks it up like the others.
    const LocationRecord to = *target.so_GetLocation();
    BlastArea(caster, skill, e, kind, to, &to, to);
    if (e.hitIndex <= 0) skill_extras::AfterObjectBlast(caster, e.skillId, &target, &to);
}

void BlastLocate(Object& caster, const SkillDataIndex* skill, BlastEntry& e) {
    PayAtBlast(caster, skill, e);
    const int32_t areaTarget = Row32(skill, I::kAreaTarget);
    // Area target 18 pays the cost and ends here: no scan, no hit and no summon.
    if (areaTarget == 18) return;
    const TargetKind kind = KindOfAreaTarget(areaTarget, true);
    if (kind == TargetKind::None) {
        g_Assert.ac_AssertFail("SkillEffectApply::SkillBlastEffect::sbe_BlastLocate : Invalid TargetType", e.skillId,
                               skill->sdi_TargetType());
        return;
    }
    // A point gives no facing, so the scan covers the full circle even if the skill has an area
    // angle.
    BlastArea(caster, skill, e, kind, e.location, nullptr, e.location);
    if (e.hitIndex <= 0) skill_extras::AfterObjectBlast(caster, e.skillId, nullptr, &e.location);
}

} // namespace

void SkillBlastEffectContainer::Apply(const BlastEntry& entry) {
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(entry.skillId);
    if (skill == nullptr || skill->SkillInfo == nullptr) return;
    Object* caster = Resolve(entry.casterHandle, entry.casterId);
    if (caster == nullptr || !InPlay(*caster)) return;
    const uint8_t mode = caster->so_GetMode();
    // The caster is tested again at landing time. One that has left play or is in another mode
    // loses the hit without notice.
    if (mode != 1 && mode != 2) return;
    // The walks divide the damage rate in place, so they work on a copy.
    BlastEntry e = entry;
    if (e.targetHandle == 0xFFFF) {
        g_SkillDamageSender.sds_Initialize();
        g_SkillResultBuffer.Reset();
        BlastLocate(*caster, skill, e);
    } else {
        Object* target = Resolve(e.targetHandle, e.targetId);
        bool valid = target != nullptr && InPlay(*target) && target->so_GetMode() != 0;
        // Skills with special 12 may land on a dead target; for the others a target that died
        // while the entry waited makes it void.
        if (valid && !skill->sdi_HasSpecial(12) && target->so_IsDead()) valid = false;
        if (valid) {
            abstate::ObjectOps& states = abstate::ObjectOps::Of(*target);
            valid = !states.so_IsAbstateActive(*target, skillcast::kShield) &&
                    !states.so_IsAbstateActive(*target, skillcast::kBarred);
        }
        if (!valid) {
            // The cast error is raised for hit 0 only, so the further hits of the same cast do not
            // repeat it to the player.
            if (e.hitIndex == 0 && IsPlayer(*caster)) {
                CombatObjectState::Of(*caster).cast.errorWord = skillcast::kNoLocation;
                if (auto* p = CastToPlayer(caster)) p->sp_RaiseRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkCastError);
            }
            return;
        }
        // Reset only now, once the entry is sure to run. Results left by an earlier blast would
        // otherwise go out with this one.
        g_SkillDamageSender.sds_Initialize();
        g_SkillResultBuffer.Reset();
        BlastObject(*caster, skill, e, *target);
    }
    g_SkillDamageSender.sds_Finish(e, caster);
    CombatObjectState::Of(*caster).cast.setItemSlot = 0xFFFF;
    if (e.hitIndex <= 0) sp_CostumeBlastDecrease(*caster, skill);
    death::so_RaiseMobAttack(*caster);
}

// A single blast or a multi-hit skill's first hit wears the caster's
// costumes, told each time, when the skill's rules would compute damage for
// a hit built for it.
void sp_CostumeBlastDecrease(Object& caster, const SkillDataIndex* skill) {
    if (!IsPlayer(caster) || skill == nullptr || skill->Engagement == nullptr) return;
    DamageArgument argument(&caster, &caster, skill, nullptr, nullptr);
    // The caster stands in as its own target, so the question depends on the skill's rules and not
    // on who was hit.
    if (!skill->Engagement->roe_CanDamage(argument)) return;
    item::ObjectOps& items = item::ObjectOps::Of(caster);
    items.smo_ply_CostumChargeDecrease(caster, false, true);
    items.smo_ply_CostumChargeDecrease(caster, true, true);
}

// --- the cast end's blasts ---

namespace {
// The two-pass hold: false when this was the first pass (3 ticks added).
bool SecondPass(Object& caster, const SkillDataIndex* skill) {
    if (I::sdi_Read<uint8_t>(skill->SkillInfo, I::kInstant) != 0) {
        skillcast::SetBlastHold(caster, false);
        return true;
    }
    if (!skillcast::BlastHold(caster)) {
        // The first pass pushes the cast end three ticks back and raises the flag; the caller then
        // answers false to be run again. The next pass finds the flag, clears it and goes on.
        // Instant skills skip the wait.
        CombatObjectState::Of(caster).cast.record.castEnd += 3;
        if (auto* m = CastToMobileObject(&caster)) m->smo_RaiseCastMark();
        skillcast::SetBlastHold(caster, true);
        return false;
    }
    skillcast::SetBlastHold(caster, false);
    return true;
}
} // namespace

bool smo_SkillBash_BlastLoc(Object& caster, const SkillDataIndex* skill, const LocationRecord& point,
                            uint16_t empower) {
    (void)empower;
    if (!SecondPass(caster, skill)) return false;
    const skillcast::CastState& s = CombatObjectState::Of(caster).cast;
    if (skill->sdi_HasSpecial(45)) {
        auto* m = CastToMobileObject(&caster);
        // A caster that cannot be moved now loses the cast. The answer is still true, since the
        // cast is finished and must not be tried again; nothing is stored.
        if (m == nullptr || m->smo_StateBit1() || m->so_GetMoveState() == 3) {
            skillcast::sp_castabort(caster);
            return true;
        }
        m->smo_ShootMeTo(point);
    }
    if (skill->sdi_HasSpecial(25) || skill->sdi_HasSpecial(36)) {
        smo_WarpTo(caster, point, skill);
        smo_SkillResultPacket(caster);
    }
    // The announcement carries the same serial as the entry stored next. It goes out even if the
    // container then refuses the entry.
    Send87(caster, s.serial, skill->sdi_ID());
    g_SkillBlastContainer.sbec_Store(s.serial, skill, caster, nullptr, &point, -1, s.setItemSlot, nullptr, 1);
    return true;
}

bool smo_SkillBash_BlastObj(Object& caster, const SkillDataIndex* skill, Object* target, uint16_t empower) {
    (void)empower;
    if (target == nullptr) return true;
    const skillcast::CastState& s = CombatObjectState::Of(caster).cast;
    int32_t counter = -1;
    if (skill->sdi_HasSpecial(34)) {
        const int32_t v = combat::ObjectOps::Of(caster).so_mobile_ICanDamageTo(caster, target, "smo_SkillBash_Blast")
                              ? so_smo_CrossCounterDamage(*target, caster)
                              : -1;
        // A negative value means there is nothing to counter. The caster gets a miss, the hold is
        // cleared for its next cast and no entry is stored.
        if (v < 0) {
            combat::ObjectOps::Of(caster).sp_FlushAttackStopNotice(caster);
            PacketBuilder<16> out;
            PacketBuild b(out, 9, 87);
            b.u16(s.serial).u16(caster.so_OwnHandle()).u16(skill->sdi_ID());
            if (b.pb_Finish()) caster.so_SendProtocol(out);
            smo_ClearSkillResultBuffer_Miss(*target);
            smo_SkillResultPacket(caster);
            skillcast::SetBlastHold(caster, false);
            return true;
        }
        // Doubled in 64 bits and capped, so 1500000000 becomes the 32-bit maximum instead of a
        // negative number, which would read as no counter.
        counter = int32_t(std::min<int64_t>(int64_t(v) * 2, INT32_MAX));
        skillcast::SetBlastHold(caster, true);  // the blast comes in this pass
    }
    if (!SecondPass(caster, skill)) return false;
    // A single-target chain leaves here with the caster as its starting point. The states, warps
    // and toggles below do not apply to it, and smo_SkillChainBlast sends the announcement itself.
    if (skill->sdi_HasSpecial(52) && Row32(skill, I::kTargetCount) == 1) {
        smo_SkillChainBlast(caster, skill, s.serial, caster, target, s.setItemSlot, 1);
        return true;
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(caster);
    for (int kind : {59, 60}) {
        if (!skill->sdi_HasSpecial(kind)) continue;
        const int32_t index = abstate::service().asd_IndexOfID(uint16_t(skill->sdi_SpecialValue(kind)));
        // Without special 61 the keep time passed on is 0, and a negative value is raised to 0
        // before it becomes unsigned.
        const uint32_t keep = skill->sdi_HasSpecial(61) ? uint32_t(std::max(skill->sdi_SpecialValue(61), 0)) : 0;
        if (index >= 0) states.so_AbnormalState_SetByIndex(caster, &caster, index, 1, true, keep, keep, 5);
        if (kind == 60) combat::ObjectOps::Of(caster).so_EscapeFromTarget(caster);
    }
    if (skill->sdi_HasSpecial(25) || skill->sdi_HasSpecial(36)) {
        smo_WarpForward(caster, skill);
        smo_SkillResultPacket(caster);
        combat::ObjectOps::Of(caster).sp_ChineCastCutNow(caster);
    }
    if (auto* m = CastToMobileObject(&caster); m != nullptr && skill->sdi_HasSpecial(43)) m->smo_ShadowStep(target);
    if (auto* m = CastToMobileObject(&caster); m != nullptr && skill->sdi_HasSpecial(38)) {
        // Next to the target on the line toward the caster.
        const LocationRecord& t = *target->so_GetLocation();
        const LocationRecord& c = *caster.so_GetLocation();
        const double dx = double(c.x) - t.x, dy = double(c.y) - t.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double gap = double(BodyRadius(*target) + BodyRadius(caster));
        // The gap is both body radii together: a target at x 100, a caster at x 400 and radii of
        // 50 put the caster at 100 + 300 * 100 / 300 = 200. If both share one point there is no
        // direction, and the target's own position is used.
        const LocationRecord next = d > 0 ? LocationRecord{int32_t(t.x + dx * gap / d), int32_t(t.y + dy * gap / d)} : t;
        smo_WarpTo(caster, next, skill);
        smo_SkillResultPacket(caster);
    }
    if (skill->sdi_IsToggle() && caster.so_ObjectType() == ObjectKind::Player) {
        // Casting a toggle skill again switches it off. In both cases the blast is still stored
        // below.
        if (sp_IsToggleOn(caster, skill->sdi_ID()))
            so_ply_ToggleSkill_OFF(caster, skill);
        else
            so_ply_ToggleSkill_On(caster, skill, target);
        smo_SkillResultPacket(caster);
    }
    // Read after the warps above, so a skill centred on its caster uses the place it has moved to.
    const LocationRecord point = skill->sdi_TargetType() == 1 ? *caster.so_GetLocation() : *target->so_GetLocation();
    Send87(caster, s.serial, skill->sdi_ID());
    g_SkillBlastContainer.sbec_Store(s.serial, skill, caster, target, &point, counter, s.setItemSlot, nullptr, 1);
    return true;
}

void (*g_RequestPartnerSummon)(OrvelObjectClass::OrvelPlayer& summoner) = nullptr;

void smo_PartnerSummonBlast(Object& caster, const SkillDataIndex* skill) {
    const skillcast::CastState& s = CombatObjectState::Of(caster).cast;
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&caster);
    // Inside a mini house, or with no hook installed, the request is left out, but the result
    // packet and the blast on the caster itself follow all the same.
    if (p != nullptr && !player::ObjectOps::Of(caster).sp_InMiniHouse(caster) && g_RequestPartnerSummon != nullptr)
        g_RequestPartnerSummon(*p);
    smo_SkillResultPacket(caster);
    skillcast::SetBlastHold(caster, false);
    Send87(caster, s.serial, skill->sdi_ID());
    const LocationRecord point = *caster.so_GetLocation();
    g_SkillBlastContainer.sbec_Store(s.serial, skill, caster, &caster, &point, -1, s.setItemSlot, nullptr, 1);
}

void smo_SkillChainBlast(Object& caster, const SkillDataIndex* skill, uint16_t serial, Object& previous, Object* next,
                         uint16_t itemSlot, uint8_t link) {
    // Special 52 holds the number of links: with 3, links 1 to 3 are stored and the call for link
    // 4 ends the chain.
    if (skill == nullptr || !skill->sdi_HasSpecial(52) || link > skill->sdi_SpecialValue(52)) return;
    if (next == nullptr) {
        const TargetKind kind = KindOfAreaTarget(Row32(skill, I::kAreaTarget), false);
        if (kind == TargetKind::None) return;
        const int32_t range = std::max(skill->sdi_SpecialValue(53), 0);
        std::vector<Candidate> found =
            ScanTargets(caster, kind, *previous.so_GetLocation(), uint32_t(range), 0, nullptr);
        // Only the object just hit is ruled out, so a chain may come back to an earlier one, from
        // A to B and to A again. With nobody else in range it ends early.
        found.erase(std::remove_if(found.begin(), found.end(), [&](const Candidate& c) { return c.object == &previous; }),
                    found.end());
        next = TakeRandom(found);
        if (next == nullptr) return;
    }
    // The starting position is copied because the flight time of the link is worked out from it.
    const LocationRecord source = *previous.so_GetLocation();
    g_SkillBlastContainer.sbec_Store(serial, skill, caster, next, next->so_GetLocation(), -1, itemSlot, &source, link);
    PacketBuilder<16> out;
    PacketBuild b(out, 9, 94);
    b.u16(serial).u16(skill->sdi_ID()).u16(previous.so_OwnHandle()).u16(next->so_OwnHandle());
    Broadcast(caster, out, b);
    // The blast is announced once, at the first link; the others are told by 9/94 alone, which
    // names both ends of the jump.
    if (link == 1) Send87(caster, serial, skill->sdi_ID());
}

} // namespace skillblast
