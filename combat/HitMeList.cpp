/*
 * Tallies who hurt a monster and turns the tally into a loot owner and experience payments.
 * el_AddDamage keeps one record per character and a running total; el_StoreAll then folds those
 * records into groups by raid, party or lone player. el_FindLooter and el_ExpDistribute read these
 * groups, so el_StoreAll has to run before them. The share-out takes far players' damage out of
 * their groups, then lid_Call pays a group in proportion to its damage over the total, using the
 * one g_summary when it is a party or raid. Payments leave through Give, which an installed sink
 * can intercept.
 */
#include "combat/HitMeList.h"
#include "combat/HitObjects.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "combat/CombatObjectState.h"
#include "combat/MobCombatColumns.h"
#include "combat/PartyExperienceBonus.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/ExperiencePlayer.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace HitMeList {

namespace {

// The raid or party number of a player who is in none.
constexpr uint16_t kNone = 0xFFFF;

// Null in normal running; when set, Give hands over to it and the player's own experience path is
// skipped. Not owned here.
ExperienceSink* g_sink = nullptr;

using hit::IsPlayer;

// A servant stands for its master; anything else for itself.
Object* Principal(Object* o) {
    // The result can be null for a servant without a master, so callers test it before use.
    if (o != nullptr && o->so_ObjectType() == ObjectKind::Servant)
        return static_cast<OrvelObjectClass::OrvelMobileObject*>(o)->smo_GetMaster();
    return o;
}

int32_t CharNo(const Object& player) { return int32_t(player::ObjectOps::Of(player).sp_GetCharNo(player)); }
uint8_t LevelOf(const Object& player) { return player::ObjectOps::Of(player).so_GetLevel(player); }

void Give(Object& receiver, uint32_t amount, uint16_t mobId, uint16_t handle) {
    // The sink sees the receiver and the unsigned amount as computed, before the master is looked
    // up and before the cut to a signed number.
    if (g_sink != nullptr) return g_sink->es_Give(receiver, amount, mobId, handle);
    // A servant hands what it is given to its master.
    Object* player = Principal(&receiver);
    if (!IsPlayer(player)) return;
    // The experience call takes a signed number, so 3,000,000,000 is passed as 2,147,483,647
    // instead of turning negative.
    const int32_t base = amount > uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                                 : int32_t(amount);
    PlayerExperience::so_GetExperienceFromMob(static_cast<OrvelObjectClass::OrvelPlayer&>(*player), base, mobId,
                                              handle);
}

// Truncated to an integer and held in 32 unsigned bits.
uint32_t ToShare(double v) {
    // Written as a negated test so that NaN gives 0 too, along with zero and negative values. The
    // upper bound comes before the cast because converting an out-of-range double is undefined.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(v);
}

bool SameGroup(const Enemy& a, const Enemy& b) { return Enemy::e_ObjCompare(a, b) == 0; }

} // namespace

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    // Addition overflows only when both operands have the same sign, so the sign of b tells which
    // end to hold at.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max()
                                                       : std::numeric_limits<int64_t>::min();
    return r;
}

void SetExperienceSink(ExperienceSink* sink) { g_sink = sink; }

// Party 5 and raid 5 stay apart because the kind is compared first. Damage, tick and object play
// no part, so a result of 0 means "same group", not "same contents".
int Enemy::e_ObjCompare(const Enemy& a, const Enemy& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == Player) {
        if (a.charNo != b.charNo) return a.charNo < b.charNo ? -1 : 1;
        if (a.handle != b.handle) return a.handle < b.handle ? -1 : 1;
        return 0;
    }
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    return 0;
}

// Leaves *out untouched when it returns false. Membership is read at the moment of the call, so
// the same player can map to another group later.
bool GroupOf(Object* attacker, Enemy* out) {
    Object* p = Principal(attacker);
    if (!IsPlayer(p)) return false;
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    *out = Enemy{};
    // Raid comes before party: a raid member's damage counts for the whole raid even if the player
    // also has a party number.
    if (const uint16_t raid = ops.so_GetRaidNo(*p); raid != kNone) {
        out->kind = Enemy::Raid, out->number = raid;
    } else if (const uint16_t party = ops.so_GetPartyNo(*p); party != kNone) {
        out->kind = Enemy::Party, out->number = party;
    } else {
        out->kind = Enemy::Player;
        out->charNo = CharNo(*p);
        out->handle = p->so_OwnHandle();
    }
    return true;
}

// ---- the damage record ----

void EnemyList::el_AddDamage(Object* attacker, int32_t damage) {
    if (attacker == nullptr || damage <= 0) return;
    // Raised before the attacker is identified, so damage by non-players still lowers the players'
    // portions: 600 by a player and 400 by another monster leave that player 600/1000 of the
    // experience.
    total_ = SaturatingAdd(total_, damage);
    Object* p = attacker;
    if (attacker->so_ObjectType() == ObjectKind::Servant) {
        Object* master = Principal(attacker);
        // From here on a servant's hit is credited to its master or to nobody; a master who is
        // dead, in another mode or on another map leaves the damage in the total alone.
        if (master == nullptr || master->so_IsDead()) return;
        const uint8_t mode = master->so_GetMode();
        if (mode != 1 && mode != 2 && mode != 4) return;
        if (master->so_GetFieldMap() != attacker->so_GetFieldMap()) return;
        p = master;
    }
    if (!IsPlayer(p)) return;
    const int32_t charNo = CharNo(*p);
    const uint32_t now = ServerTick::Now();
    // Matched by character number rather than by pointer, so a player who comes back as a
    // different object continues the old record, and the pointer is refreshed.
    for (PlayerRecord& r : players_)
        if (r.charNo == charNo) {
            r.object = p;
            r.damage = SaturatingAdd(r.damage, damage);
            r.lastHitTick = now;
            return;
        }
    if (players_.size() < size_t(kPlayers)) {
        players_.push_back({charNo, p, now, damage});
        return;
    }
    // The oldest record gives way; on a tie the later one.
    size_t oldest = 0;
    for (size_t i = 1; i < players_.size(); ++i)
        if (players_[i].lastHitTick <= players_[oldest].lastHitTick) oldest = i;
    // The displaced player's damage is gone from the records but stays in total_, so it is not
    // spread over the others.
    players_[oldest] = {charNo, p, now, damage};
}

Object* EnemyList::Resolve(PlayerRecord& r) {
    if (r.charNo == -1 || r.object == nullptr) return nullptr;
    // The held object may by now stand for someone else, so its kind and character number are
    // checked before it is trusted; otherwise the manager is searched.
    if (IsPlayer(r.object) && CharNo(*r.object) == r.charNo) return r.object;
    if (Object* found = g_OrvelObjectManager.som_FindPlayer(uint32_t(r.charNo))) {
        r.object = found;
        return found;
    }
    // Final for this record: a later hit by the same character no longer matches it and opens a
    // new one.
    r.charNo = -1;
    return nullptr;
}

void EnemyList::el_StoreAll(Object* killer, int32_t lastDamage, Object* monster) {
    FUNCTION_TRACE("HitMeList::EnemyList::el_StoreAll");
    if (killer == nullptr || monster == nullptr || lastDamage <= 0) return;
    // The last blow is recorded first so that the killer's group includes it. Groups are added to,
    // not rebuilt, so a second call without el_Clear would count the records twice.
    el_AddDamage(killer, lastDamage);
    for (PlayerRecord& r : players_)
        if (Object* p = Resolve(r)) el_Store(p, r.damage, r.lastHitTick);
}

void EnemyList::el_Store(Object* attacker, int64_t damage, uint32_t tick) {
    if (attacker == nullptr || damage <= 0) return;
    // A tick of 0 stands for "now".
    if (tick == 0) tick = ServerTick::Now();
    Enemy key;
    if (!GroupOf(attacker, &key)) return;
    for (Enemy& e : groups_)
        if (SameGroup(e, key)) {
            e.damage = SaturatingAdd(e.damage, damage);
            // The player stored last becomes the group's contact, whom lid_Call pays when the
            // share is not split among members.
            e.object = attacker;
            e.lastHitTick = tick;
            return;
        }
    key.damage = damage;
    key.object = attacker;
    key.lastHitTick = tick;
    if (groups_.size() < size_t(kGroups)) {
        groups_.push_back(key);
        return;
    }
    // The group whose last hit is oldest is forgotten.
    const uint32_t now = ServerTick::Now();
    size_t oldest = 0;
    // Ages are compared as unsigned differences, which stay right when the tick counter wraps: now
    // 5 and last hit 0xFFFFFFFB give an age of 10. On a tie the earlier entry is replaced.
    for (size_t i = 1; i < groups_.size(); ++i)
        if (now - groups_[i].lastHitTick > now - groups_[oldest].lastHitTick) oldest = i;
    groups_[oldest] = key;
}

OrvelMultiTypeHandle EnemyList::el_FindLooter() {
    OrvelMultiTypeHandle owner;
    const Enemy* best = nullptr;
    // The strict comparison lets the group stored first win a tie. With no positive damage the
    // owner is returned as constructed.
    for (const Enemy& e : groups_)
        if (e.damage > 0 && (best == nullptr || e.damage > best->damage)) best = &e;
    if (best == nullptr) return owner;
    switch (best->kind) {
    // A party's or raid's designated looter is taken from its loot setting now.
    case Enemy::Raid: {
        const party::CLooting* looting = SocialService::Get().rd_GetLooting(best->number);
        owner.SetRaid(best->number, looting != nullptr ? looting->looter : -1);
        break;
    }
    case Enemy::Party:
        owner.SetParty(best->number, SocialService::Get().pm_GetParty(best->number).looting.looter);
        break;
    default:
        // A lone player becomes owner only if the character can still be found, by the manager or
        // through the stored object; otherwise the owner stays unset.
        if (g_OrvelObjectManager.som_FindPlayer(uint32_t(best->charNo)) != nullptr ||
            (best->object != nullptr && IsPlayer(best->object) && CharNo(*best->object) == best->charNo))
            owner.SetCharacter(best->charNo);
        break;
    }
    return owner;
}

void EnemyList::el_DropFarPlayers(Object& monster, uint16_t range) {
    // Widened before multiplying, since two 16-bit numbers multiply as int: 50,000 squared is
    // 2,500,000,000 and would overflow.
    const uint64_t limit = uint64_t(range) * range;
    for (PlayerRecord& r : players_) {
        Object* p = Resolve(r);
        if (p == nullptr || uint64_t(p->so_DistanceSquare(&monster)) <= limit) continue;
        Enemy key;
        // The group is worked out again from present membership, so the damage comes off the right
        // one only if the player's raid or party is the same as at el_StoreAll. Another call would
        // subtract the same records again.
        if (!GroupOf(p, &key)) continue;
        for (size_t i = 0; i < groups_.size(); ++i)
            if (SameGroup(groups_[i], key)) {
                // total_ is not lowered, so the far player's portion is lost rather than passed
                // on. Of a party's 500 damage, 200 from a far member leaves 300/500 of the
                // experience.
                groups_[i].damage -= r.damage;
                if (groups_[i].damage <= 0) groups_.erase(groups_.begin() + long(i));
                break;
            }
    }
}

void EnemyList::el_Clear() {
    groups_.clear();
    players_.clear();
    // Must be reset with the records, or old damage would shrink the shares of the next fight.
    total_ = 0;
}

// ---- the share-out ----

uint32_t ed_SoloAmount(int64_t playerLevel, int64_t mobLevel, uint32_t share) {
    return ToShare(g_LevelHandicap4Experience.lh4ed_Handicap(playerLevel, mobLevel) * double(share));
}

MobExperience ReadMobExperience(Object& monster) {
    MobExperience m;
    m.mobId = monster.so_GetMobID();
    m.handle = monster.so_OwnHandle();
    const OrvelObjectClass::OrvelMob* mob = hit::Mob(&monster);
    const MobDataBox::MobEntry* data = mob != nullptr ? mob->sm_GetMobData() : nullptr;
    // Without a data row, level, experience and range keep their zero defaults.
    if (data != nullptr) {
        m.level = MobCombatColumns::Level(*data);
        m.experience = MobCombatColumns::Experience(*data);
        m.range = MobCombatColumns::ExperienceRange(*data);
    }
    // An override of 0 means none is set, so the table's value stays.
    if (const uint32_t own = mob::ObjectOps::Of(monster).so_mob_GetMonEXP(monster); own != 0) m.experience = own;
    return m;
}

void EnemyList::el_ExpDistribute(Object& monster) { el_ExpDistribute(monster, ReadMobExperience(monster)); }

void EnemyList::el_ExpDistribute(Object& monster, const MobExperience& mob) {
    FUNCTION_TRACE("HitMeList::EnemyList::el_ExpDistribute");
    // Has to come before the groups are copied below, so that the shares reflect the reduced
    // damage.
    el_DropFarPlayers(monster, mob.range);
    // Nothing hurt it, or nothing that counts: nothing to share.
    if (total_ <= 0) return;
    // A copy is walked so the loop stays valid even if giving experience leads to a change of
    // groups_.
    const std::vector<Enemy> groups = groups_;
    for (const Enemy& e : groups) lid_Call(e, mob, mob.experience, monster);
}

namespace {

// Scratch space reused from one group to the next; lid_Call clears it before filling it.
NearFriendInformationSummary g_summary;

// Collects the members standing within range, whether or not they did damage, and returns how many
// were added. A bad number or a member count outside 2 to kMaxMembers yields 0, so nothing is
// paid.
int ed_FindPartyInfo(uint16_t partyNo, NearFriendInformationSummary& s, Object& monster) {
    if (partyNo >= party::kPartyCount) {
        g_Assert.ac_AssertFail("ExperienceDistribute::ed_FindPartyInfo : Too large party handle", int(partyNo));
        return 0;
    }
    SocialService& social = SocialService::Get();
    const int count = social.pm_GetParty(partyNo).memberCount;
    if (count < 2 || count > party::kMaxMembers) {
        g_Assert.ac_AssertFail("ExperienceDistribute::ed_FindPartyInfo : Invalid party member number", count);
        return 0;
    }
    const uint64_t limit = uint64_t(s.range) * s.range;
    int added = 0;
    for (int n = 0; n < count; ++n) {
        Object* m = social.pm_FindMember(partyNo, n);
        if (m == nullptr || uint64_t(m->so_DistanceSquare(&monster)) > limit) continue;
        s.nfis_Add(m, LevelOf(*m));
        ++added;
    }
    return added;
}

int ed_FindReidInfo(uint16_t raidNo, NearFriendInformationSummary& s, Object& monster) {
    Object* found[40] = {};
    // The social service does the range test here; the array size of 40 bounds both the loop and
    // the returned count.
    const int n = SocialService::Get().rt_NearMembers(raidNo, monster, s.range, found, 40);
    if (n == -1) {
        g_Assert.ac_AssertFail("ExperienceDistribute::ed_FindReidInfo : FindRaid fail", int(raidNo));
        return 0;
    }
    if (n < 0) {
        g_Assert.ac_AssertFail("ExperienceDistribute::ed_FindReidInfo : Null raid member", 0);
        return 0;
    }
    for (int i = 0; i < n && i < 40; ++i)
        if (found[i] != nullptr) s.nfis_Add(found[i], LevelOf(*found[i]));
    return n < 40 ? n : 40;
}

} // namespace

void EnemyList::lid_Call(const Enemy& e, const MobExperience& mob, uint32_t base, Object& monster) {
    FUNCTION_TRACE("ExperienceDistribute::lid_Call");
    // The group's part of the base experience: 300 damage of a total of 1,000 with a base of 5,000
    // gives 1,500. The caller has made sure total_ is above 0.
    const uint32_t share = ToShare(double(e.damage) / double(total_) * double(base));
    if (e.object == nullptr) {
        g_Assert.ac_AssertFail("ExperienceDistribute::lid_Call : Free fail", 0);
        return;
    }
    if (e.kind == Enemy::Player) {
        Give(*e.object, ed_SoloAmount(LevelOf(*e.object), mob.level, share), mob.mobId, mob.handle);
        return;
    }
    NearFriendInformationSummary& s = g_summary;
    s.nfis_Clear();
    // Set after nfis_Clear, which zeroes it; the member searches read the range from here.
    s.range = mob.range;
    int found = 0;
    if (e.number == kNone) {
        g_Assert.ac_AssertFail(e.kind == Enemy::Party ? "ExperienceDistribute::lid_Call : Invalid Party Regnum"
                                                      : "ExperienceDistribute::lid_Call : Invalid Raid Regnum",
                               int(e.number));
    } else {
        found = e.kind == Enemy::Party ? ed_FindPartyInfo(e.number, s, monster) : ed_FindReidInfo(e.number, s, monster);
    }
    if (found < 1) {
        g_Assert.ac_AssertFail("ExperienceDistribute::lid_Call : friendnumber zero", found);
        return;
    }
    // With one member near there is no party bonus: the solo formula with its level handicap
    // applies, and the group's contact is paid.
    if (found == 1) {
        Give(*e.object, ed_SoloAmount(LevelOf(*e.object), mob.level, share), mob.mobId, mob.handle);
        return;
    }
    s.nfis_ShareOut(share);
    s.nfis_ExpDistribute(mob.mobId, mob.handle);
}

void NearFriendInformationSummary::nfis_Clear() {
    members.clear();
    range = 0;
    maxLevel = 0;
    weightAll = weightEligible = 0;
    eligibleCount = 0;
}

void NearFriendInformationSummary::nfis_Add(Object* player, uint8_t level) { members.push_back({player, level}); }

void NearFriendInformationSummary::nfis_MaxLevel() {
    maxLevel = 0;
    for (const Member& m : members) maxLevel = std::max<int>(maxLevel, m.level);
}

// Needs maxLevel from nfis_MaxLevel. Levels 50, 40 and 25 give weightAll 55² + 45² + 30² = 5,950;
// level 25 is 25 below the best and not eligible, so weightEligible is 50² + 40² = 4,100.
void NearFriendInformationSummary::nfis_Weigh() {
    weightAll = weightEligible = 0;
    eligibleCount = 0;
    for (Member& m : members) {
        weightAll += double(m.level + 5) * double(m.level + 5);
        m.eligible = maxLevel - m.level <= kMaxLevelGap;
        if (m.eligible) {
            weightEligible += double(m.level) * double(m.level);
            ++eligibleCount;
        }
    }
}

// Overwrites the shares, while nfis_ShareBonus adds to them. With levels 50, 40 and 25 an amount
// of 5,950 becomes 3,025, 2,025 and 900; fractions are dropped.
void NearFriendInformationSummary::nfis_Share(uint32_t amount) {
    if (weightAll <= 0) return;
    for (Member& m : members)
        m.share = ToShare(double(amount) * double(m.level + 5) * double(m.level + 5) / weightAll);
}

void NearFriendInformationSummary::nfis_ShareBonus(uint32_t amount) {
    if (weightEligible <= 0) return;
    for (Member& m : members)
        if (m.eligible) {
            // Summed in 64 bits so the cap can be applied. With eligible levels 50 and 40 a bonus
            // of 410 adds 250 and 160.
            const uint64_t sum = uint64_t(m.share) + ToShare(double(amount) * double(m.level) * double(m.level) /
                                                             weightEligible);
            m.share = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sum);
        }
}

uint32_t NearFriendInformationSummary::nfis_CutToLimit() {
    uint64_t cuts = 0;
    for (Member& m : members) {
        const uint32_t limit = g_PartyExperienceBonus.pebd_Limit(m.level);
        if (m.share > limit) {
            cuts += m.share - limit;
            m.share = limit;
        }
    }
    return cuts > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cuts);
}

// The order matters: weights need the best level, the bonus adds to the basic shares, and the
// limit applies to both together. What is cut goes back once to the eligible members.
void NearFriendInformationSummary::nfis_ShareOut(uint32_t share) {
    nfis_MaxLevel();
    nfis_Weigh();
    nfis_Share(share);
    const double factor = g_PartyExperienceBonus.pebd_MemberBonus(eligibleCount);
    // A factor of 1.5 on a share of 1,000 adds 500; a factor of 1 or less adds nothing, because
    // ToShare turns negatives into 0.
    nfis_ShareBonus(ToShare((factor - 1.0) * double(share)));
    nfis_ShareBonus(nfis_CutToLimit());
}

void NearFriendInformationSummary::nfis_ExpDistribute(uint16_t mobId, uint16_t mobHandle) {
    for (const Member& m : members) {
        if (m.object == nullptr) {
            g_Assert.ac_AssertFail("NearFriendInformationSummary::nfis_ExpDistribute : k->nfi_PlayerObject NULL", 0);
            continue;
        }
        Give(*m.object, m.share, mobId, mobHandle);
    }
}

void ClearForRegen(Object& monster) {
    // Find is used rather than Of, so a monster without combat state simply returns. The list
    // itself is emptied, not freed, and serves the next life.
    CombatObjectState* s = const_cast<CombatObjectState*>(CombatObjectState::Find(monster));
    if (s == nullptr) return;
    if (s->enemies) s->enemies->el_Clear();
    s->firstAttacker = 0xFFFF;
    s->killer = 0xFFFF;
    s->deathTick = 0;
}

// The monster's combat state owns the list; the reference is good no longer than that state.
EnemyList& EnemyListOf(Object& monster) {
    CombatObjectState& s = CombatObjectState::Of(monster);
    if (!s.enemies) s.enemies = std::make_unique<EnemyList>();
    return *s.enemies;
}

} // namespace HitMeList
