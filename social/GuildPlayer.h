#pragma once
// A player's guild and academy guild as the guild commands set them, the
// guild information shown to the players around him (4/110, 4/150), and
// the war request his bash sends.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace guild {

using Player = OrvelObjectClass::OrvelPlayer;

uint32_t sp_GetGuildRegNum(const Player& p);
void sp_SetGuildRegNum(Player& p, uint32_t guildNo);
uint32_t sp_GetAcademyRegNum(const Player& p);
void sp_SetAcademyRegNum(Player& p, uint32_t guildNo);
bool sp_IsAcademyMember(const Player& p);
// The guild whose storages the player uses: his academy's guild when he
// is an academy member, else his own.
uint32_t sp_StorageGuild(const Player& p);

// Brief record bytes 190 (guild) and 195 (academy flag), then 4/110 to
// the players in sight (himself included).
void so_ply_BroadcastGuildInfo(Player& p);
// The same with the academy guild and 4/150.
void so_ply_BroadcastGuildAcademyInfo(Player& p);
// 29/120 to the world manager when both guilds are set.
void sp_GuildWarRequest(Player& p, uint32_t own, uint32_t other);
// 29/149, once per world-time minute.
void wms_GuildWarStatusRequest();

} // namespace guild
