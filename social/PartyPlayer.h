#pragma once
// A player's side of parties and raids: PlayerPartyInfo (the record he
// points at, what he last sent his party, his raid), the operations that
// bind him, and the social::ObjectOps the player kind gets: the routine's
// party steps, the login's party and raid steps, link close and logout.
#include <cstdint>

#include "social/SocialService.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
class Raid;

namespace party {

using Player = OrvelObjectClass::OrvelPlayer;

struct PlayerPartyInfo : ObjectFeatureState {
    PartyRecord* record = &EmptyPartyRecord();
    int32_t lastHP = -1, lastSP = -1, lastLP = 0;
    uint8_t lastClass = 0, lastLevel = 0;
    uint32_t lastMaxHP = 0, lastMaxSP = 0, lastMaxLP = 0;
    int32_t lastX = 0, lastY = 0;
    Raid* raid = nullptr;

    // Last HP and SP -1, class, level, maxima (LP's kept) and position 0.
    void ppi_Clear();
    static PlayerPartyInfo* Of(const OrvelObjectClass::OrvelObject& player);
};

// A slot's player counts only while his pool slot is in use and carries
// the slot's character number: a pooled object reused by another
// character is nobody's member.
Player* LiveMember(const PartyMemberRecord& slot);

uint16_t sp_GetPartyNo(const Player& player);
void sp_SetPartyNo(Player& player, uint16_t partyNo);
void sp_SetPartyRecord(Player& player, PartyRecord* record);
PartyRecord& sp_PartyRecord(const Player& player);
int32_t sp_CharNo(const Player& player);
// Raid membership: binding sets the raid number and, from his slot, the
// party number and record; unbinding clears both numbers.
Raid* sp_GetRaid(const Player& player);
void sp_SetRaid(Player& player, Raid* raid);
// kind 3 and the raid number in a raid, else kind 0 and the party number;
// false in neither.
bool sp_GetGroup(const Player& player, int* kind, uint16_t* number);
bool sp_IsLoggingOut(const Player& player);
// Forgets what was sent (ppi_Clear): the next round sends everything again.
void sp_ForgetPartySent(Player& player);
// Every member of his party here forgets what it sent.
void so_ply_partymemberlogin(Player& player);
// "&partyinfo": the party's records as notices to the viewer.
void so_ply_SendPartyInformTo(Player& player, Player& viewer);
// 14/96 and 14/97 to the world manager.
void so_ply_PartyZoneJoinCmd(Player& player, int32_t charNo);
void so_ply_PartyZoneLeaveCmd(Player& player);
// The player the world manager's record names here, by character number; null when absent.
Player* PlayerByCharNo(int32_t charNo);
Player* PlayerByHandle(uint16_t handle);

// The player kind's state maker and operations.
void InstallPartyPlayerOps();

} // namespace party
