#include "social/GuildTournamentSystem.h"

#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

bool GuildTournamentSystem::IsCaptureFlag(OrvelObjectClass::OrvelObject* flag, OrvelObjectClass::OrvelObject* player,
                                          uint16_t gateHandle) const {
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(player);
    if (flag == nullptr || p == nullptr) return false;
    const uint32_t guild = p->sp_GetGuildNo();
    if (guild == 0) return false;
    bool held = false;
    for (const Flag& f : flags_)
        if (f.handle == flag->so_OwnHandle() && f.holder == guild) held = true;
    if (!held) return false;
    for (const Gate& g : gates_)
        if (g.handle == gateHandle && g.flag == flag->so_OwnHandle() && g.guild == guild) return true;
    return false;
}

uint32_t GuildTournamentSystem::GetWinGuild() const {
    if (teams_[0].score == teams_[1].score) return 0;
    return teams_[0].score > teams_[1].score ? teams_[0].guild : teams_[1].guild;
}

uint32_t GuildTournamentSystem::GetLoseGuild() const {
    if (teams_[0].score == teams_[1].score) return 0;
    return teams_[0].score < teams_[1].score ? teams_[0].guild : teams_[1].guild;
}

void GuildTournamentSystem::RegisterFlag(OrvelObjectClass::OrvelObject* flag, const char* lookA, const char* lookB) {
    if (flag == nullptr) return;
    for (Flag& f : flags_)
        if (f.handle == flag->so_OwnHandle()) {
            f.lookA = lookA ? lookA : "", f.lookB = lookB ? lookB : "";
            return;
        }
    flags_.push_back({flag->so_OwnHandle(), 0, lookA ? lookA : "", lookB ? lookB : ""});
}

bool GuildTournamentSystem::RegisterGate(OrvelObjectClass::OrvelObject* gate, uint32_t guild, uint16_t flagHandle,
                                         const char* openLook) {
    if (gate == nullptr) return false;
    bool flagKnown = false;
    for (const Flag& f : flags_) flagKnown |= f.handle == flagHandle;
    if (!flagKnown) return false;
    for (const Gate& g : gates_)
        if (g.handle == gate->so_OwnHandle()) return false;
    gates_.push_back({gate->so_OwnHandle(), guild, flagHandle, openLook ? openLook : ""});
    return true;
}

void GuildTournamentSystem::RegisterGTPortal(OrvelObjectClass::OrvelObject* portal, uint16_t flagHandle,
                                             const char* lookA, const char* lookB) {
    if (portal == nullptr) return;
    portals_.push_back({portal->so_OwnHandle(), flagHandle, lookA ? lookA : "", lookB ? lookB : ""});
}

GuildTournamentSystem::Result GuildTournamentSystem::GetResult() {
    flags_.clear();
    return {teams_[0].guild, teams_[0].score, teams_[1].guild, teams_[1].score};
}

void GuildTournamentSystem::DiceGameStart(uint32_t ticks) { diceTicks_ = ticks; }

void GuildTournamentSystem::AddTeamNPC(uint16_t handle, uint32_t guild) {
    for (Team& t : teams_)
        if (guild != 0 && t.guild == guild) {
            t.npcs.push_back(handle);
            return;
        }
}

void GuildTournamentSystem::AddAdvanItemMonster(const AdvanItemMonster& record, uint32_t guild) {
    advan_.push_back(record);
    advan_.back().guild = guild;
}

void GuildTournamentSystem::gts_SetFlagHolder(uint16_t flag, uint32_t guild) {
    for (Flag& f : flags_)
        if (f.handle == flag) f.holder = guild;
}
