// What the lower subsystems ask of the guild tournament.
#include "abstate/AbstateService.h"
#include "social/GuildTournamentEntry.h"
#include "social/GuildTournamentSystem.h"
#include "social/SocialServiceImpl.h"
#include "world/FieldMap.h"
#include "world/GuildTournamentSeed.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

namespace {

// Lets other subsystems ask about a guild match without knowing its class. The calls mostly find
// the match through the map, turn the general object into a player, and pass the request on when
// both exist; otherwise they do nothing or return a neutral answer. Login has a rule of its own: a
// player bearing this observer state is shown the teams but not entered as a member.
constexpr uint16_t kObserverState = 289;

// Accepts a null map, so the callers below need only test the result: null covers both no map and
// a map without a match.
GuildTournamentSystem* Match(const FieldMap* map) { return map ? map->fm_GetGuildTournamentSystem() : nullptr; }

// The cast helper wants a mutable object, hence the const_cast. The result is null for anything
// that is not a player.
OrvelObjectClass::OrvelPlayer* AsPlayer(const OrvelObjectClass::OrvelObject& o) {
    return CastToPlayer(const_cast<OrvelObjectClass::OrvelObject*>(&o));
}

} // namespace

void SocialServiceImpl::wms_GuildTournamentCheck() { gt::wms_GuildTournamentCheck(); }

// True only if the two guilds are the two teams of this match, in either order.
bool SocialServiceImpl::fm_GuildTournamentEnemy(FieldMap* map, uint32_t a, uint32_t b) {
    const GuildTournamentSystem* match = Match(map);
    return match != nullptr && match->IsVersusGuild(a, b);
}

bool SocialServiceImpl::gt_IsTournamentMap(const FieldMap* map) {
    return map != nullptr && fm_IsGuildTournamentMap(const_cast<FieldMap&>(*map));
}

// Returns 0 or 1 for a registered member and -1 for all others. The registration check comes
// first, so the 100 that GetTeamIndex gives outsiders can't get out here.
int SocialServiceImpl::gt_ReviveTeam(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) {
    GuildTournamentSystem* match = Match(map);
    OrvelObjectClass::OrvelPlayer* p = AsPlayer(player);
    if (match == nullptr || p == nullptr || !match->IsRegisterPlayer(*p)) return -1;
    return match->GetTeamIndex(player);
}

void SocialServiceImpl::gt_MasterRevive(FieldMap* map, OrvelObjectClass::OrvelObject& player) {
    GuildTournamentSystem* match = Match(map);
    if (OrvelObjectClass::OrvelPlayer* p = AsPlayer(player); match != nullptr && p != nullptr) match->MasterRevive(*p);
}

bool SocialServiceImpl::gt_IsRegisterPlayer(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) {
    GuildTournamentSystem* match = Match(map);
    OrvelObjectClass::OrvelPlayer* p = AsPlayer(player);
    return match != nullptr && p != nullptr && match->IsRegisterPlayer(*p);
}

void SocialServiceImpl::gt_Routine(FieldMap* map) {
    if (GuildTournamentSystem* match = Match(map)) match->Routine();
}

void SocialServiceImpl::gt_LoginCheck(OrvelObjectClass::OrvelObject& player) {
    if (OrvelObjectClass::OrvelPlayer* p = AsPlayer(player)) gt::sp_GuildTournamentLoginCheck(*p);
}

// Returns whether the player may stay on the map. A map that is no tournament map lets everybody
// through, while a tournament map without a match refuses.
bool SocialServiceImpl::gt_LoginRegister(OrvelObjectClass::OrvelObject& player, FieldMap& map) {
    OrvelObjectClass::OrvelPlayer* p = AsPlayer(player);
    if (p == nullptr || !fm_IsGuildTournamentMap(map)) return true;
    GuildTournamentSystem* match = map.fm_GetGuildTournamentSystem();
    if (abstate::ObjectOps::Of(*p).so_IsAbstateActive(*p, kObserverState)) {
        // An observer watches: he sees both teams but joins neither.
        if (match != nullptr) match->SendTeamInfo2Player(*p);
        return match != nullptr;
    }
    if (match == nullptr) return false;
    // PlayerRegister returns 0 both for a refusal and for somebody already entered, so the second
    // test tells them apart: a member already listed is let in, a player of a third guild is not.
    return match->PlayerRegister(*p) == 1 || match->IsRegisterPlayer(*p);
}

// Both sides must be players, so a death caused by a mob brings no score.
void SocialServiceImpl::gt_DeadPlayer(FieldMap* map, OrvelObjectClass::OrvelObject& dead,
                                      OrvelObjectClass::OrvelObject& killer) {
    GuildTournamentSystem* match = Match(map);
    OrvelObjectClass::OrvelPlayer* d = AsPlayer(dead);
    OrvelObjectClass::OrvelPlayer* k = AsPlayer(killer);
    if (match != nullptr && d != nullptr && k != nullptr) match->DeadPlayer(*d, *k);
}

void SocialServiceImpl::gt_ScanEnemyUser(FieldMap* map, OrvelObjectClass::OrvelObject& player) {
    GuildTournamentSystem* match = Match(map);
    if (OrvelObjectClass::OrvelPlayer* p = AsPlayer(player); match != nullptr && p != nullptr) match->ScanEnemyUser(*p);
}

// No map is passed in, so the match is found through the map the player stands on.
void SocialServiceImpl::gt_FlagCaptureCancel(OrvelObjectClass::OrvelObject& player) {
    GuildTournamentSystem* match = gt::SystemOf(player);
    if (OrvelObjectClass::OrvelPlayer* p = AsPlayer(player); match != nullptr && p != nullptr)
        match->gts_CancelCapture(*p);
}

// 100 stands for no team, with or without a match.
int SocialServiceImpl::gt_GetTeamIndex(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) {
    const GuildTournamentSystem* match = Match(map);
    return match ? match->GetTeamIndex(player) : 100;
}

// The giver is passed on because some item rows act on it instead of on a player.
void SocialServiceImpl::gt_CreateItemEffect(FieldMap* map, OrvelObjectClass::OrvelObject& giver,
                                            OrvelObjectClass::OrvelObject& player, uint16_t effect) {
    GuildTournamentSystem* match = Match(map);
    if (OrvelObjectClass::OrvelPlayer* p = AsPlayer(player); match != nullptr && p != nullptr)
        match->CreateItemEffect(&giver, *p, effect);
}
