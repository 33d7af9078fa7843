#pragma once
// The world manager's and players' side of a guild tournament: the start
// (29/129), member grades (29/199), offers (29/155), the recall (29/156),
// observers (29/215-29/219), the fee (29/227, 29/230), the minute check and
// the requests inside a match (29/202 capture, 29/207 skill, 29/211 dice).
// Bodies are the packet after its command word, n bytes.
#include <cstdint>

#include "world/GuildTournamentSeed.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace gt {

using Player = OrvelObjectClass::OrvelPlayer;

uint8_t sp_GetTournamentSeed(const Player& p);
void sp_SetTournamentSeed(const Player& p, uint8_t seed);

void wms_NC_GUILD_TOURNAMENT_START_CMD(const uint8_t* body, int n);
void wms_GuildTournamantStart(const GuildTournamentStartRecord& record);
void wms_GuildTournamentCheck();
void wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK(const uint8_t* body, int n);
void wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK(const uint8_t* body, int n);
void wms_NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ(const uint8_t* body, int n);
void gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK(const uint8_t* body, int n);

void so_ply_Send2GuildTournamentLogIn(Player& p, const GuildTournamentSeed& slot, uint8_t seed);
void sp_GuildTournamentLoginCheck(Player& p);
bool sp_IsGuildTournamentPlaying(const Player& p);
void so_ply_Summon2GuildTournament(Player& p, const GuildTournamentSeed& slot, uint8_t seed);
void sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ(Player& p, const uint8_t* body, int n);
void sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ(Player& p, const uint8_t* body, int n);
void sp_ObserverLinkTo(Player& p, uint8_t seed);
void sp_ObserverOut(Player& p);

void sp_FlagCaptureCast(Player& p, uint16_t flagHandle);
void sp_UseGuildSkill(Player& p, uint16_t index);
void sp_DiceThrow(Player& p);


} // namespace gt
