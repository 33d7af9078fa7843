#pragma once
// The least forms of what the login-complete step calls in features still
// being built: each keeps the name of its operation and does what the step
// needs of it today (mostly nothing). The subsystems that own them replace
// the bodies in player/EnterZoneSteps.cpp.
#include <cstdint>

class FieldMap;
struct PlayerState;

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace EnterZoneSteps {

using Player = OrvelObjectClass::OrvelPlayer;

// --- death, revive, swings ---
void ClearDeathBookkeeping(Player& player);
void ClearSwingDamage(Player& player);
// --- the card collection (4/228, 4/231, 4/234) ---
void sp_CardCollectionSend(Player& player);
// --- registration check ---
void sp_RegistNumberVarification(Player& player);
// --- brief information ---
void cbi_SetTitle(Player& player, const FieldMap& map);
// --- abnormal states held at login ---
// Ends every held state whose save-type row keeps none of its three flags.
void EndUnsavedStates(Player& player);
// The polymorph of the state that holds one.
void ApplyPolymorph(Player& player);
// The arrival protection of the map (milliseconds; 0 none).
uint32_t MapProtectionMs(const FieldMap& map);
// The states of the current title: false when the title has no state record
// (the step goes on all the same).
bool ApplyTitleStates(Player& player);
// --- kingdom quests ---
void sp_GetJoinKQTeamType(Player& player);
void sp_SendKQTeamType(Player& player);
void sp_EscapeFromEmptyKQ(Player& player);
void KQSendMobKill(Player& player, const FieldMap& map);
// --- items ---
void ReleaseInventoryLocks(Player& player);
void sp_RemoveKQItem(Player& player, int box);
void sp_ItemInvenDelete(Player& player, int code);
void EmptyRewardStorage(Player& player);
void ItemLotInspectorClear(Player& player);
void AutoPickAndMinimon(Player& player);
// --- menus ---
void ServerMenuReset(Player& player);
// --- points and timers ---
void ResetLPRecovery(Player& player);
void StartPlayerTimers(Player& player);
// --- guild tournament ---
void so_ply_Send2GuildTournamentLogIn(Player& player);
// False: the player may not stay on the tournament map.
bool GuildTournamentCheck(Player& player, const FieldMap& map);
// --- party and raid ---
// The party record of the zone holding the party; false when the zone has
// none for it.
bool FillPartyMember(Player& player, uint16_t party);
void RaidLogin(Player& player, const FieldMap& map);
// --- movement and combat ---
void so_ply_WeaponSpeedSet(Player& player);
void so_ply_WeaponRangeSet(Player& player);
void ClearCombatWatches(Player& player);
void BattleStatClear(Player& player);
// --- stats, parameters and experience ---
void sp_StatRemainSend(Player& player);
void MarkParametersForRecalculation(Player& player);
void sp_NextSaveExperience(Player& player);
void SoulStoneTimers(Player& player);
// --- premium effects ---
void ReapplyChargedEffects(Player& player);
void sp_ChargedEffectAfterLoginComplete(Player& player);
void so_GetItemActionObserves(Player& player);
// --- mini house ---
void sp_MakeMiniHouse(Player& player);
// --- the way home and the map's notices ---
void sp_2Veskar(Player& player);
void MapNotices(Player& player, const FieldMap& map);
void so_ply_SendCanUseReviveItem(Player& player);
// --- links and double login ---
void sp_ConnectFromWhere(Player& player);
void sp_GhostBan(Player& player);
void sp_KeepFromDoubleLogin(Player& player);
// --- wedding ---
void WeddingDataClear(Player& player);
// --- passives, movers, pets ---
void sp_PassiveOnEvent(Player& player, int event);
void sp_MoverSystem_MapLogin(Player& player);
void PetLogin(Player& player);
// --- timed world events ---
void CheckWorldEvents(Player& player);
// The player's display option byte (4/212).
uint8_t DisplayOption(Player& player);
// --- what sp_LoginInit resets ---
void so_ply_SendBoothSize(Player& player);
void sp_RideInitialize(Player& player);
void PlayerPartyInfoClear(Player& player);
void HuntLogClear(Player& player);
void ExtraParametersReset(Player& player);
// --- an instance dungeon's owners ---
// True when the map is the instance of the player's party or raid and may
// keep it.
bool InstanceDungeonKeeps(Player& player, const FieldMap& map);

} // namespace EnterZoneSteps
