/*
 * Answers whether one object may treat another as an enemy, damage it, heal it or attack it, and
 * whether an object is immortal. The enemy, damage and heal tests classify the acting object with
 * RuleOf and hand over to a rule for that class; a servant is usually judged as its master. The
 * enemy and damage rules also replace a target servant by its player master through Resolved, then
 * weigh map flags, party, raid, guild, war and captivation in a fixed order where the first match
 * decides. Separate helpers re-announce a move whose speed changed and handle the one-shot
 * cool-time takeover bit.
 */
#include "combat/EnemyTests.h"

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "social/SocialService.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/MobRowColumns.h"
#include "world/MovePackets.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"
#include "world/OrvelServant.h"
#include "world/SubLayerInteract.h"

namespace enemy {

namespace {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelMover;
using OrvelObjectClass::OrvelPlayer;
using OrvelObjectClass::OrvelServant;

// Lives in targets.operatorFlags, while the takeover bit below lives in targets.playerFlags, so
// the two never share a byte.
constexpr uint8_t kOperatorImmortalBit = 0x80;
constexpr uint8_t kTakeoverBit = 0x40;
// The group-versus-group map kind of the map table.
constexpr uint8_t kGroupMapKind = 4;
// A monster anyone may heal (MobInfo's 32-bit column at byte 99).
constexpr uint32_t kHealableMonster = 16;

// Null gives ObjectKind::None, so the kind tests built on this accept a null object and simply
// answer false.
uint8_t Kind(const Object* o) { return o != nullptr ? o->so_ObjectType() : uint8_t(ObjectKind::None); }
bool IsPlayer(const Object* o) { return Kind(o) == ObjectKind::Player; }
bool IsMover(const Object* o) { return Kind(o) == ObjectKind::Mover; }
bool IsMobile(Object* o) { return o != nullptr && CastToMobileObject(o) != nullptr; }

const TargetState* Flags(const Object* o) {
    const CombatObjectState* s = o != nullptr ? CombatObjectState::Find(*o) : nullptr;
    return s != nullptr ? &s->targets : nullptr;
}

PlayerState* PlayerOf(Object* o) { return IsPlayer(o) ? PlayerState::Of(static_cast<OrvelPlayer&>(*o)) : nullptr; }

// Null also when the object's field map is not a FieldMap. The map flag helpers below read a null
// map as "flag not set", so rules that must refuse an object without any map test so_GetFieldMap()
// themselves.
FieldMap* MapOf(const Object* o) { return o != nullptr ? dynamic_cast<FieldMap*>(o->so_GetFieldMap()) : nullptr; }

const uint8_t* FieldRow(const FieldMap* map) { return map != nullptr ? map->fm_GetFieldRow() : nullptr; }
bool BattleFlag(const FieldMap* map) { return map != nullptr && map->fm_GetBattleFlag() != 0; }
bool GuildWarFlag(const FieldMap* map) {
    const uint8_t* row = FieldRow(map);
    return row != nullptr && row[FieldListRow::kGuildWarFlag] != 0;
}
bool PartyBattleFlag(const FieldMap* map) {
    const uint8_t* row = FieldRow(map);
    return row != nullptr && row[FieldListRow::kPartyBattleFlag] != 0;
}
bool HasMapInfo(const FieldMap* map) { return map != nullptr && map->fm_GetMapInfo() != nullptr; }
bool GroupMap(const FieldMap* map) {
    return HasMapInfo(map) && DataBoxField::U8(map->fm_GetMapInfo(), MapInfoWorldField::kMapKind) == kGroupMapKind;
}
bool HasTournament(const FieldMap* map) { return map != nullptr && map->fm_GetGuildTournamentSystem() != nullptr; }

const MobDataBox::MobEntry* MobData(Object* o) {
    OrvelMob* mob = o != nullptr ? CastToOrvelMob(o) : nullptr;
    return mob != nullptr ? mob->sm_GetMobData() : nullptr;
}
const uint8_t* MobInfoRow(Object* o) {
    const MobDataBox::MobEntry* data = MobData(o);
    return data != nullptr && data->info != nullptr ? data->info->raw : nullptr;
}

// The owner a monster or mover answers for.
Object* OwnerOf(Object* o) {
    // The mover is tested first because its owner is kept by the mob service, while a monster's
    // owner comes from its regeneration record. Any other kind has no owner.
    if (IsMover(o)) return mob::ObjectOps::Of(*o).smv_GetOwner(*o);
    if (OrvelMob* mob = o != nullptr ? CastToOrvelMob(o) : nullptr) return mob->sm_RegenRecord().owner;
    return nullptr;
}

bool SameRaid(Object* a, Object* b) {
    // 0xFFFF means no raid. Two objects that both read 0xFFFF are therefore not in the same raid,
    // although the numbers are equal.
    const uint16_t ra = so_GetRaidNo(a), rb = so_GetRaidNo(b);
    return ra != 0xFFFF && rb != 0xFFFF && ra == rb;
}
bool SameParty(Object* a, Object* b) {
    // Testing one side against 0xFFFF is enough, since the equality then rules it out for the
    // other side too.
    const uint16_t pa = so_GetPartyNo(a);
    return pa != 0xFFFF && pa == so_GetPartyNo(b);
}
uint32_t GuildOrAcademy(Object* o) {
    // The academy number stands in only when the guild number is 0, so 0 comes back only for an
    // object with neither.
    const uint32_t g = so_GetGuildNo(o);
    return g != 0 ? g : so_GetAcademyNo(o);
}
bool IsWarGuild(uint32_t a, uint32_t b) { return SocialService::Get().IsWarGuild(a, b); }
bool TournamentEnemy(FieldMap* map, uint32_t a, uint32_t b) {
    return map != nullptr && SocialService::Get().fm_GuildTournamentEnemy(map, a, b);
}
bool IsKQEnemy(Object& self, Object* other) {
    OrvelMobileObject* m = CastToMobileObject(&self);
    return m != nullptr && m->so_IsKingdomQuestEnemy(other);
}
bool IsSameSide(Object& self, Object* other) {
    // A mover has no side of its own here: its owner answers, and without an owner it is on
    // nobody's side.
    if (IsMover(&self)) {
        Object* owner = OwnerOf(&self);
        return owner != nullptr && owner->so_IsSameSide(other);
    }
    return self.so_IsSameSide(other);
}
bool Fear(Object& o) {
    OrvelMobileObject* m = CastToMobileObject(&o);
    return m != nullptr && m->smo_IsFear();
}
uint32_t TypeWord(Object* o) {
    const uint8_t* info = MobInfoRow(o);
    return info != nullptr ? DataBoxField::U32(info, MobInfoColumn::kTypeWord) : 0;
}

// --- the rules by class ---

enum class Rule { None, Mobile, Monster, Servant, Pet, Player, Mover };

Rule RuleOf(Object& o) {
    // Objects that are not mobile get Rule::None, which the tests refuse. Bandits and NPCs share
    // the monster rule, and a mobile kind without a case of its own falls back to the general
    // mobile rule.
    if (!IsMobile(&o)) return Rule::None;
    switch (o.so_ObjectType()) {
    case ObjectKind::Player: return Rule::Player;
    case ObjectKind::Mob:
    case ObjectKind::Bandit:
    case ObjectKind::NPC: return Rule::Monster;
    case ObjectKind::Servant: return Rule::Servant;
    case ObjectKind::Pet: return Rule::Pet;
    case ObjectKind::Mover: return Rule::Mover;
    default: return Rule::Mobile;
    }
}

// The servant's master: itself for a servant whose master is itself.
Object* ServantMaster(Object& servant) {
    OrvelServant* s = CastToServant(&servant);
    return s != nullptr ? s->smo_GetMaster() : nullptr;
}

// The base enemy rule, also the first gate of MonsterIsEnemy. Because the target is resolved
// first, a servant with an active player master is judged as that player; one without such a
// master keeps its own kind and ends in the default case as no enemy.
bool MobileIsEnemy(Object& self, Object* other) {
    other = Resolved(other);
    if (other == nullptr) return false;
    if (IsAbstateActive(other, kNobodysEnemy) || IsAbstateActive(other, kNobodysEnemyFixed)) return false;
    if (IsSameSide(self, other)) return false;
    // Side 3 is outside all fighting under this rule, and MobileCanDamage refuses the same side.
    if (so_GetSide(other) == 3) return false;
    switch (Kind(other)) {
    case ObjectKind::Player:
    case ObjectKind::Bandit:
    case ObjectKind::Mob:
    case ObjectKind::Mover: return true;
    default: return false;
    }
}

bool MonsterIsEnemy(Object& self, Object* other) {
    if (!MobileIsEnemy(self, other)) return false;
    // MobileIsEnemy resolved only its own copy of the pointer, so it is done again here. The
    // result cannot be null, because that call has already refused null.
    other = Resolved(other);
    if (so_IsOnMover(other)) return false;
    if (IsPlayer(other) || IsMover(other)) {
        FieldMap* map = MapOf(&self);
        if (self.so_GetFieldMap() == nullptr) return false;
        // The numbers are compared even when both are 0, so on a tournament map a monster without
        // a player owner does not count a guildless player as an enemy.
        if (HasTournament(map) && so_GetGuildNo(other) == so_GetGuildNo(&self)) return false;
    }
    // Monsters leave a captivated object alone, whereas the player and mover rules treat a
    // captivated player as an enemy.
    if (IsMobile(other) && IsCaptivated(other)) return false;
    return true;
}

// Step 3 of the player's enemy test against a monster kind (also the
// mover's step 4); may end abstate 291 on the monster.
bool AgainstMonster(Object& self, Object* other) {
    if (IsSameSide(self, other)) return false;
    if (HasTournament(MapOf(&self)) && so_GetGuildNo(&self) == so_GetGuildNo(other)) return false;
    if (IsCaptivated(&self)) return false;
    if (IsAbstateActive(other, kNobodysEnemyFixed)) return false;
    if (IsAbstateActive(other, kNobodysEnemy)) {
        // The remaining time decides. With 0 full seconds left the monster already counts as an
        // enemy; with 3600 or more it stays protected; in between the state is ended and the
        // monster becomes an enemy. With 1800 seconds left, for example, asking the question
        // removes the state, so this test is not free of side effects.
        const uint32_t rest = so_GetAbstateRestSeconds(other, kNobodysEnemy);
        if (rest == 0) return true;
        if (rest >= 3600) return false;
        abstate::ObjectOps::Of(*other).so_AbnormalState_Reset(*other, kNobodysEnemy);
        return true;
    }
    return true;
}

bool PlayerIsEnemy(Object& self, Object* other) {
    FieldMap* map = MapOf(&self);
    if (self.so_GetFieldMap() == nullptr) return false;
    other = Resolved(other);
    if (other == nullptr) return false;
    // Servants of players have become their masters by now, so a servant that reaches this branch
    // has no active player master.
    if (so_IsMonsterKind(other)) return AgainstMonster(self, other);
    // Must follow Resolved: the player's own servant resolves to the player and is refused here.
    if (other == &self) return false;
    if (so_IsOnMover(other)) return false;
    // From here on the first condition that holds makes an enemy, and nothing later can take it
    // back. A captivated player is an enemy to everyone who gets this far, and everyone is an
    // enemy to a captivated self.
    if ((IsPlayer(other) && IsCaptivated(other)) || IsCaptivated(&self)) return true;
    if (BattleFlag(map)) return true;
    // On a group map the damage test supplies the answer, with its party, raid and guild rules. A
    // refusal there is not final, as the conditions below may still make an enemy.
    if (GroupMap(map) && so_mobile_ICanDamageTo(self, other, "so_mobile_IsEnemy")) return true;
    // A player without a party is the enemy of everybody, including others without one: 0xFFFF
    // against 0xFFFF passes the first half of the test.
    if (PartyBattleFlag(map) && (so_GetPartyNo(&self) == 0xFFFF || so_GetPartyNo(&self) != so_GetPartyNo(other)))
        return true;
    if (IsWarGuild(so_GetGuildNo(&self), so_GetGuildNo(other))) return true;
    if (TournamentEnemy(map, so_GetGuildNo(&self), so_GetGuildNo(other))) return true;
    if ((IsPlayer(other) || IsMover(other)) && IsKQEnemy(self, other)) return true;
    return false;
}

bool MoverIsEnemy(Object& self, Object* other) {
    if (other == nullptr) return false;
    other = Resolved(other);
    if (other == nullptr || other == &self) return false;
    FieldMap* map = MapOf(&self);
    if (self.so_GetFieldMap() == nullptr) return false;
    if (so_IsMonsterKind(other)) return AgainstMonster(self, other);
    // Apart from monster kinds, a mover has as enemies only objects for which so_IsOnMover holds,
    // the reverse of the player rule, which refuses exactly those.
    if (!so_IsOnMover(other)) return false;
    if ((IsPlayer(other) && IsCaptivated(other)) || IsCaptivated(&self)) return true;
    if (BattleFlag(map)) return true;
    if (GroupMap(map) && so_mobile_ICanDamageTo(self, other, "so_mobile_IsEnemy")) return true;
    if (PartyBattleFlag(map) && (so_GetPartyNo(&self) == 0xFFFF || so_GetPartyNo(&self) != so_GetPartyNo(other)))
        return true;
    if (IsWarGuild(so_GetGuildNo(&self), so_GetGuildNo(other))) return true;
    if (TournamentEnemy(map, so_GetGuildNo(&self), so_GetGuildNo(other))) return true;
    return false;
}

// The gate that every damage rule passes first. It looks at the target as given, so for a servant
// its own mode, dimension and mob id count; the class rules resolve the target to its master only
// afterwards. Both the servant and its master must therefore pass.
bool MobileCanDamage(Object& self, Object* target) {
    if (Fear(self)) return false;
    if (target == nullptr || target->so_OwnHandle() == self.so_OwnHandle()) return false;
    if (!SubLayer::smo_SubLayer_CanAttack(&self, target)) return false;
    if (self.so_GetFieldMap() == nullptr) return false;
    const uint8_t mode = target->so_GetMode();
    // Mode 3 blocks damage on either side, but mode 0 only on the target's.
    if (mode == 3 || mode == 0 || self.so_GetMode() == 3) return false;
    if (!self.so_IsSameDimension(target)) return false;
    // The second argument tells the kill table who is attacking: 1 for an attacker with a mob id,
    // 2 for one whose id is 0xFFFF, meaning none.
    if (!g_MobDataBox.mdb_CanIKill(target->so_GetMobID(), self.so_GetMobID() != 0xFFFF ? 1 : 2)) return false;
    if (so_GetSide(target) == 3) return false;
    return true;
}

bool MonsterCanDamage(Object& self, Object* target) {
    if (!MobileCanDamage(self, target)) return false;
    // Safe from null, since the gate above has refused a null target and Resolved hands back a
    // non-null object for one.
    target = Resolved(target);
    if (Kind(target) == ObjectKind::Pet) return false;
    if (IsPlayer(target) || IsMover(target)) {
        if (so_IsOnMover(target)) return false;
        if (HasTournament(MapOf(&self)) && so_GetGuildNo(&self) == so_GetGuildNo(target)) return false;
    }
    if (IsSameSide(self, target)) return false;
    return true;
}

// Step 4b: the group-versus-group map.
bool GroupMapDamage(Object& self, Object* target) {
    // Party or raid membership protects only where guilds do not decide. War allows damage even
    // inside a party, and the same guild or academy forbids it. Otherwise the grouping decides:
    // numbers 5 and 7 without a war may hurt each other unless they share a party or raid, and so
    // may 0 and 7.
    const bool grouped = SameParty(&self, target) || SameRaid(&self, target);
    const uint32_t g1 = GuildOrAcademy(&self), g2 = GuildOrAcademy(target);
    if (IsWarGuild(g1, g2)) return true;
    if (g1 == 0 || g2 == 0) return !grouped;
    if (g1 == g2) return false;
    return !grouped;
}

// Step 4c: any other map (captivation first for players only).
bool OtherMapDamage(Object& self, Object* target, bool captivation) {
    FieldMap* map = MapOf(&self);
    // The order carries the rules. A battle map allows damage even within a party; a party battle
    // map spares the party but not the raid, because the raid is looked at only after that flag.
    if (BattleFlag(map)) return true;
    if (captivation && ((IsPlayer(target) && IsCaptivated(target)) || IsCaptivated(&self))) return true;
    if (SameParty(&self, target)) return false;
    if (PartyBattleFlag(map)) return true;
    if (SameRaid(&self, target)) return false;
    const uint32_t g1 = so_GetGuildNo(&self), g2 = so_GetGuildNo(target);
    // Tournament and war need two different guilds, neither of them 0, and a guild war counts only
    // on a map with the guild war flag. Whatever is left is decided by the kingdom quest.
    if (g1 != 0 && g2 != 0 && g1 != g2) {
        if (TournamentEnemy(map, g1, g2)) return true;
        if (GuildWarFlag(map) && IsWarGuild(g1, g2)) return true;
    }
    return IsKQEnemy(self, target);
}

bool PlayerCanDamage(Object& self, Object* target) {
    if (!MobileCanDamage(self, target)) return false;
    target = Resolved(target);
    if (target == nullptr || target == &self) return false;
    if (IsPlayer(target) || IsMover(target)) {
        if (so_IsOnMover(target)) return false;
        // Either protection on either side blocks the hit, so a protected player can neither be
        // hurt nor hurt others. This stands before every map rule, so even a battle map does not
        // lift it.
        for (uint16_t index : {kNobodysEnemy, kNobodysEnemyFixed})
            if (IsAbstateActive(&self, index) || IsAbstateActive(target, index)) return false;
        if (GroupMap(MapOf(&self))) return GroupMapDamage(self, target);
        return OtherMapDamage(self, target, true);
    }
    switch (Kind(target)) {
    case ObjectKind::Mob:
    case ObjectKind::Bandit:
    case ObjectKind::NPC: {
        if (IsSameSide(self, target)) return false;
        // A monster's guild is that of its player owner, so a guild member cannot hurt a monster
        // owned within the guild. Without the test for 0, a guildless player could not hurt an
        // ownerless monster, since both read 0.
        const uint32_t guild = so_GetGuildNo(&self);
        if (guild != 0 && so_GetGuildNo(target) == guild) return false;
        return MobData(target) != nullptr;
    }
    default: return false;
    }
}

bool MoverCanDamage(Object& self, Object* target) {
    if (target == nullptr) return false;
    if (!MobileCanDamage(self, target)) return false;
    target = Resolved(target);
    if (target == nullptr || target == &self) return false;
    if (IsPlayer(target) || IsMover(target)) {
        if (so_IsOnMover(target)) return false;
        for (uint16_t index : {kNobodysEnemy, kNobodysEnemyFixed})
            if (IsAbstateActive(&self, index) || IsAbstateActive(target, index)) return false;
        // Captivation is settled here, ahead of the map kind, so it also overrides the group map
        // rule. That is why OtherMapDamage is called with false below.
        if ((IsPlayer(target) && IsCaptivated(target)) || IsCaptivated(&self)) return true;
        FieldMap* map = MapOf(&self);
        if (self.so_GetFieldMap() == nullptr || !HasMapInfo(map)) return false;
        if (GroupMap(map)) return GroupMapDamage(self, target);
        return OtherMapDamage(self, target, false);
    }
    switch (Kind(target)) {
    case ObjectKind::Mob:
    case ObjectKind::Bandit:
    case ObjectKind::NPC: {
        if (IsSameSide(self, target)) return false;
        const uint32_t guild = so_GetGuildNo(&self);
        if (guild != 0 && so_GetGuildNo(target) == guild) return false;
        return MobInfoRow(target) != nullptr;
    }
    default: return false;
    }
}

// The exact opposite of the damage test. Whatever prevents damage, be it fear, dimension or side,
// counts as permission here, and the monster and player rules add their own conditions on top.
bool MobileCanHeal(Object& self, Object* target) { return !so_mobile_ICanDamageTo(self, target, "smo_ICanHealTo"); }

bool PlayerCanHeal(Object& self, Object* target) {
    if (target == nullptr) return false;
    // Comes before every other condition, so such a monster can be healed even while it carries
    // the unhealable state or may be damaged.
    if (MobInfoRow(target) != nullptr && TypeWord(target) == kHealableMonster) return true;
    if (!MobileCanHeal(self, target) || IsAbstateActive(target, kUnhealable)) return false;
    if (IsPlayer(target)) {
        if (target == &self) return true;
        FieldMap* map = MapOf(&self);
        // On a battle map nobody but oneself can be healed, as the self case has already returned.
        if (BattleFlag(map)) return false;
        if (GuildWarFlag(map)) {
            const uint32_t g1 = so_GetGuildNo(&self), g2 = so_GetGuildNo(target);
            if (IsWarGuild(g1, g2)) return false;
            // On a group map with the guild war flag, only the same guild or academy, or the same
            // party, may be healed; a shared raid is not enough.
            if (GroupMap(map)) {
                const uint32_t a = GuildOrAcademy(&self), b = GuildOrAcademy(target);
                if (a != 0 && b != 0 && a == b) return true;
                return SameParty(&self, target);
            }
            // Keeps outsiders from healing into a war. If the healer is in guild 3 and the target
            // in guild 8, which is at war with guild 5, the heal is refused although guild 3 has
            // no part in it.
            if (g2 != 0 && SocialService::Get().gz_IsAtWar(g2) && g1 != g2) return false;
        }
        return true;
    }
    // Among non-players only a mob on the healer's side is left. The target is not resolved to a
    // master in this rule, so a servant is refused here.
    return Kind(target) == ObjectKind::Mob && IsSameSide(self, target);
}

} // namespace

// --- facts ---

Object* ss_GetMasterForPackets(Object* o) {
    OrvelServant* s = o != nullptr ? CastToServant(o) : nullptr;
    if (s == nullptr) return nullptr;
    // Only a player counts as master for this purpose; a servant led by anything else gives null
    // and so stays itself in Resolved.
    Object* master = s->so_serv_GetActiveMaster();
    return IsPlayer(master) ? master : nullptr;
}

Object* Resolved(Object* o) {
    Object* master = ss_GetMasterForPackets(o);
    return master != nullptr ? master : o;
}

uint8_t so_GetSide(Object* o) {
    if (o == nullptr) return 0;
    // A mover's side depends only on whether it has an owner: 2 with one, 0 without.
    if (IsMover(o)) return OwnerOf(o) != nullptr ? 2 : 0;
    return o->so_GetSide();
}

bool so_IsOnMover(Object* o) {
    if (IsMover(o)) return mob::ObjectOps::Of(*o).smv_HasEmptyRow(*o);
    if (!IsPlayer(o)) return false;
    OrvelMover* mover = static_cast<OrvelPlayer*>(o)->sp_GetMover();
    // A player counts only when its mover does not, so of a player and its mover exactly one
    // passes this test. The inner call takes the mover branch and returns at once, so the
    // recursion is one step deep.
    return mover != nullptr && !so_IsOnMover(mover);
}

bool IsCaptivated(Object* o) {
    const TargetState* s = Flags(o);
    return s != nullptr && s->captivated != 0;
}

void SetCaptivated(Object& o, bool on) { CombatObjectState::Of(o).targets.captivated = on ? 1 : 0; }

void SetOperatorImmortal(Object& player, bool on) {
    uint8_t& flags = CombatObjectState::Of(player).targets.operatorFlags;
    // Raising the bit is not enough by itself: so_mobile_IsImmortal honours it only for a player
    // whose admin level is not 0.
    flags = uint8_t(on ? flags | kOperatorImmortalBit : flags & ~kOperatorImmortalBit);
}

bool IsAbstateActive(Object* o, uint16_t index) {
    return IsMobile(o) && abstate::ObjectOps::Of(*o).so_IsAbstateActive(*o, index);
}

uint32_t so_GetAbstateRestSeconds(Object* o, uint16_t index) {
    if (!IsMobile(o)) return 0;
    abstate::AbstateFound found;
    if (!abstate::ObjectOps::Of(*o).asl_Find(*o, index, &found)) return 0;
    // Ten ticks make a second and the fraction is dropped: an end tick of 1259 at tick 1000 leaves
    // 259 ticks, or 25 seconds. A result of 0 can thus mean less than a second left as well as no
    // such state.
    return uint32_t(found.endTick - ServerTick::Now()) / 10;
}

uint16_t so_GetPartyNo(Object* o) {
    // Only a mover answers through its owner. An owned monster reads as having no party, although
    // so_GetGuildNo does give it its owner's guild.
    if (IsMover(o)) return so_GetPartyNo(OwnerOf(o));
    const PlayerState* s = PlayerOf(o);
    return s != nullptr ? s->partyNo : 0xFFFF;
}

uint16_t so_GetRaidNo(Object* o) {
    if (IsMover(o)) return so_GetRaidNo(OwnerOf(o));
    const PlayerState* s = PlayerOf(o);
    return s != nullptr ? s->raidNo : 0xFFFF;
}

uint32_t so_GetGuildNo(Object* o) {
    if (o == nullptr) return 0;
    if (!IsPlayer(o)) {
        Object* owner = OwnerOf(o);
        // The owner must be a different object and a player, which limits the recursion to a
        // single step even if an object is recorded as its own owner.
        return owner != nullptr && owner != o && IsPlayer(owner) ? so_GetGuildNo(owner) : 0;
    }
    const PlayerState* s = PlayerOf(o);
    return s != nullptr ? s->guildNo : 0;
}

uint32_t so_GetAcademyNo(Object* o) {
    const PlayerState* s = PlayerOf(o);
    return s != nullptr ? s->academyNo : 0;
}

bool so_IsMonsterKind(Object* o) {
    // Narrower than Rule::Monster: bandits and NPCs follow the monster rule when they act, but are
    // not a monster kind as targets.
    switch (Kind(o)) {
    case ObjectKind::Mob:
    case ObjectKind::Servant: return true;
    default: return false;
    }
}

// --- the four tests ---

bool so_mobile_IsEnemy(Object& self, Object* other) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_IsEnemy");
    switch (RuleOf(self)) {
    case Rule::Mobile: return MobileIsEnemy(self, other);
    case Rule::Monster: return MonsterIsEnemy(self, other);
    case Rule::Servant: {
        // Without a master a servant has no enemies. One that is its own master is judged as a
        // monster, which also stops the recursion from calling itself forever.
        Object* master = ServantMaster(self);
        if (master == nullptr) return false;
        if (master == &self) return MonsterIsEnemy(self, other);
        return so_mobile_IsEnemy(*master, other);
    }
    case Rule::Player: return PlayerIsEnemy(self, other);
    case Rule::Mover: return MoverIsEnemy(self, other);
    default: return false;
    }
}

bool so_mobile_ICanDamageTo(Object& self, Object* target, const char* caller) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_ICanDamageTo");
    (void)caller;
    switch (RuleOf(self)) {
    case Rule::Mobile: return MobileCanDamage(self, target);
    case Rule::Monster: return MonsterCanDamage(self, target);
    case Rule::Servant: {
        OrvelServant* s = CastToServant(&self);
        // With bit 0 of its flag set, the servant fights under the monster rule whoever its master
        // is. Otherwise its master's permission decides, and a servant that is its own master may
        // damage nothing, although the enemy test above still gives it enemies.
        if ((s->so_serv_GetFlag() & 1) != 0) return MonsterCanDamage(self, target);
        Object* master = ServantMaster(self);
        if (master == nullptr || master == &self) return false;
        return so_mobile_ICanDamageTo(*master, target, caller);
    }
    case Rule::Player: return PlayerCanDamage(self, target);
    case Rule::Mover: return MoverCanDamage(self, target);
    default: return false;
    }
}

bool smo_ICanHealTo(Object& self, Object* target) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_ICanHealTo");
    switch (RuleOf(self)) {
    case Rule::Mobile:
    case Rule::Mover: return MobileCanHeal(self, target);
    // Not being able to damage the target is not enough for a monster; the target must also be on
    // its side.
    case Rule::Monster: return MobileCanHeal(self, target) && IsSameSide(self, target);
    case Rule::Servant: {
        Object* master = ServantMaster(self);
        if (master == nullptr || master == &self) return false;
        return smo_ICanHealTo(*master, target);
    }
    case Rule::Player: return PlayerCanHeal(self, target);
    default: return false;
    }
}

bool so_mob_CanBeAttackedByPlayer(Object& self, Object* player) {
    switch (RuleOf(self)) {
    case Rule::Pet: return false;
    case Rule::Servant: {
        // The servant is fair game exactly when its master is.
        Object* master = ServantMaster(self);
        if (master == nullptr || master == &self || player == nullptr) return true;
        return so_mobile_ICanDamageTo(*player, master, "so_mob_CanBeAttackedByPlayer");
    }
    // Other kinds must be a monster object that is not on the player's side; only the servant case
    // runs the full damage test.
    default: return CastToOrvelMob(&self) != nullptr && !IsSameSide(self, player);
    }
}

bool so_mobile_IsImmortal(Object& self) {
    switch (RuleOf(self)) {
    case Rule::Player: {
        if (IsAbstateActive(&self, kPlayerImmortal)) return true;
        const PlayerState* s = PlayerOf(&self);
        const TargetState* f = Flags(&self);
        return s != nullptr && s->AdminLevel() != 0 && f != nullptr && (f->operatorFlags & kOperatorImmortalBit) != 0;
    }
    case Rule::Monster:
    case Rule::Servant:
    case Rule::Pet: return IsAbstateActive(&self, kMonsterImmortal);
    default: return false;
    }
}

// --- per routine pass ---

void so_mobile_SpeedChange(Object& self) {
    // Restarts a move under way when the object's walk or run speed no longer matches it, and
    // tells the viewers. Mode 1 is compared with the walk speed and mode 2 with the run speed.
    OrvelMobileObject* m = CastToMobileObject(&self);
    // Only a move under way has a speed to change: a finished one keeps its
    // mode (and speed 0) until the next routine, and would be announced again.
    if (m == nullptr || !m->smo_MoveManager().mm_HasStep()) return;
    const bool isPlayer = IsPlayer(&self);
    // Players skip the rest while mode and speed are the pair noted at the end of an earlier pass.
    if (isPlayer && m->smo_SpeedSeen(m->smo_MoveManager().mm_GetMode(), m->smo_MoveManager().mm_GetSpeed())) return;
    const LocationRecord* destination = m->so_GetDestination();
    // A player with a mover heads for the mover's destination instead of its own.
    if (OrvelPlayer* player = CastToPlayer(&self); player != nullptr && player->sp_GetMover() != nullptr)
        destination = player->sp_GetMover()->so_GetDestination();
    if (destination == nullptr) return;
    // Held by value, so the restart below does not depend on the record behind the pointer.
    const LocationRecord to = *destination;
    MoveManager& move = m->smo_MoveManager();
    if (move.mm_GetMode() == 1 && move.mm_GetSpeed() != int32_t(m->so_GetWalkSpeed())) {
        const uint16_t speed = m->so_GetWalkSpeed();
        // Read before the move is restarted, so the packet shows where the old speed ended.
        const LocationRecord from = *m->so_GetLocation();
        m->so_MoveStartFacing(&to, speed, 1, false);
        PacketBuilder<64> packet;
        ActMoveShown* shown = packet.pp_Layout<ActMoveShown>({DEPT_ACT, 24});
        shown->handle = self.so_GetHandle();
        shown->from = ToPacketPoint(from);
        shown->to = ToPacketPoint(to);
        shown->speed = speed;
        shown->flags = 0;
        // The stored copy starts at the handle; the command number 24 is passed separately.
        m->smo_StoreLastMovePacket(24, reinterpret_cast<const uint8_t*>(&shown->handle), shown->flags);
        ObjectBroadcast_InView(self, packet, sizeof(ActMoveShown), false);
    }
    if (move.mm_GetMode() == 2 && move.mm_GetSpeed() != int32_t(m->so_GetRunSpeed())) {
        // A player's run is restarted by the server move instead of the plain broadcast. Returning
        // here skips the note at the end, so the next pass compares the speeds again.
        if (IsPlayer(&self)) {
            m->so_MoveByServer(to, 26, 73, 2, 0);
            return;
        }
        const uint16_t speed = m->so_GetRunSpeed();
        const LocationRecord from = *m->so_GetLocation();
        m->so_MoveStartFacing(&to, speed, 2, false);
        PacketBuilder<64> packet;
        ActMoveShown* shown = packet.pp_Layout<ActMoveShown>({DEPT_ACT, 26});
        shown->handle = self.so_GetHandle();
        shown->from = ToPacketPoint(from);
        shown->to = ToPacketPoint(to);
        shown->speed = speed;
        shown->flags = 0;
        m->smo_StoreLastMovePacket(26, reinterpret_cast<const uint8_t*>(&shown->handle), shown->flags);
        ObjectBroadcast_InView(self, packet, sizeof(ActMoveShown), false);
    }
    // Both checks found the move at the player's own speed (or not walking).
    if (isPlayer) m->smo_NoteSpeedSeen(move.mm_GetMode(), move.mm_GetSpeed());
}

void SetCoolTimeTakeover(Object& player) { CombatObjectState::Of(player).targets.playerFlags |= kTakeoverBit; }

void sp_ChineCastCut(Object& player) {
    if (!IsPlayer(&player)) return;
    uint8_t& flags = CombatObjectState::Of(player).targets.playerFlags;
    if ((flags & kTakeoverBit) == 0) return;
    // The bit is good for one use: it is cleared before the cool times are dropped, and a second
    // call finds nothing to do.
    flags = uint8_t(flags & ~kTakeoverBit);
    abstate::ObjectOps::Of(player).smo_AbstateIgnoreCoolTime(player, true);
}

void sp_ChineCastCutNow(Object& player) {
    // Tested before the bit is raised, because sp_ChineCastCut would return early for a non-player
    // and leave it set.
    if (!IsPlayer(&player)) return;
    SetCoolTimeTakeover(player);
    sp_ChineCastCut(player);
    // Guarantees that the bit is down on return, whatever the abstate call did to it.
    CombatObjectState::Of(player).targets.playerFlags &= uint8_t(~kTakeoverBit);
}

// The attack start's rule against a player target.
BashVerdict BashStartVersusPlayer(Object& self, Object* target) {
    FieldMap* map = MapOf(&self);
    // Checked from the most open map to the most restricted. On a group map the damage test has
    // the last word and a refusal is plain, while the party map and ordinary maps refuse with
    // RefusedAskWar.
    if (BattleFlag(map)) return BashVerdict::Allowed;
    if (GroupMap(map))
        return so_mobile_ICanDamageTo(self, target, "sp_NC_BAT_BASHSTART_CMD") ? BashVerdict::Allowed
                                                                               : BashVerdict::Refused;
    if (PartyBattleFlag(map))
        return so_GetPartyNo(&self) == 0xFFFF || so_GetPartyNo(&self) != so_GetPartyNo(target)
                   ? BashVerdict::Allowed
                   : BashVerdict::RefusedAskWar;
    // On an ordinary map any one of these reasons is enough. A guild war counts here without the
    // map's guild war flag, which OtherMapDamage does demand, so an allowed start does not promise
    // that the hit is allowed.
    if (IsCaptivated(&self) || IsCaptivated(target) || IsKQEnemy(self, target) ||
        IsWarGuild(so_GetGuildNo(&self), so_GetGuildNo(target)) ||
        TournamentEnemy(map, so_GetGuildNo(&self), so_GetGuildNo(target)))
        return BashVerdict::Allowed;
    return BashVerdict::RefusedAskWar;
}

} // namespace enemy
