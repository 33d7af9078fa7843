/*
 * Gives the login-complete step one function for each thing it wants from another subsystem, so
 * that step needs no knowledge of who owns the work. A forwarding body finds the owner, either a
 * process-wide service or the operations object reached through the player, and hands the player
 * on. A few bodies do slightly more: they test a map handle, convert an argument or turn a lookup
 * into a yes or no. Nothing is stored here between calls, so any lasting effect lies in the player
 * or in the subsystem called.
 */
#include "player/EnterZoneSteps.h"
#include "house/CardService.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/LPRefill.h"
#include "player/LinkCallBack.h"
#include "player/Revive.h"
#include "player/CharacterTitle.h"
#include "player/CharacterTitleData.h"
#include "player/StatPoints.h"
#include "player/CharacterSaver.h"
#include "player/WorldEventList.h"

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "item/BoothService.h"
#include "item/ItemService.h"
#include "house/HouseObjectOps.h"
#include "mob/MobService.h"
#include "script/ScriptService.h"
#include "social/SocialService.h"
#include "world/OrvelPlayer.h"

#include "player/RegistNumberCheck.h"

// Least forms: what each does today is said where it does more than nothing.

namespace EnterZoneSteps {

void ClearDeathBookkeeping(Player& player) {
    (void)player;
}
void ClearSwingDamage(Player& player) {
    (void)player;
}
void sp_CardCollectionSend(Player& player) {
    CardService::Get().sp_CardCollectionSend(player);
}
void sp_RegistNumberVarification(Player& player) {
    regist::sp_RegistNumberVarification(player);
}
void cbi_SetTitle(Player& player, const FieldMap& map) {
    (void)player, (void)map;
}
void EndUnsavedStates(Player& player) {
    (void)player;
}
void ApplyPolymorph(Player& player) {
    abstate::ObjectOps::Of(player).so_LoginPolymorph(player);
}
uint32_t MapProtectionMs(const FieldMap& map) {
    (void)map;
    return 0;
}
// The answer and the work are independent: the current title's states are applied whether or not a
// record was found, and the result only reports on the record. A record with a count of 0 answers
// false, just like no record at all.
bool ApplyTitleStates(Player& player) {
    bool any = false;
    // The lambda writes the local flag by reference, so it has to run before WithTitles returns.
    // Should it not run, the flag keeps its starting value and the answer is false.
    WithTitles(player, [&](CCharacterTitleZone& t) {
        const PlayerState::TitleState& titles = PlayerState::Of(player)->titles;
        const auto* record = g_CharacterTitleStateServer.GetStateData(titles.currentType, titles.currentElement);
        any = record != nullptr && record->count > 0;
        t.ApplyCurrentStates();
    });
    return any;
}
void sp_GetJoinKQTeamType(Player& player) { script::ObjectOps::Of(player).sp_GetJoinKQTeamType(player); }
void sp_SendKQTeamType(Player& player) { player::ObjectOps::Of(player).sp_SendKQTeamType(player); }
void sp_EscapeFromEmptyKQ(Player& player) { script::service().sp_EscapeFromEmptyKQ(player); }
void KQSendMobKill(Player& player, const FieldMap& map) {
    // A handle of -1 marks a map with no kingdom quest, and the script service is not called for
    // it.
    if (map.fm_GetKQHandle() != -1) script::service().kqcl_LoginMobKill(player, map.fm_GetKQHandle());
}
void ReleaseInventoryLocks(Player& player) {
    (void)player;
}
void sp_RemoveKQItem(Player& player, int box) { script::ObjectOps::Of(player).sp_RemoveKQItem(player, box); }
void sp_ItemInvenDelete(Player& player, int code) {
    // The code changes from signed to unsigned here, so a negative one would arrive as a large
    // value: -1 becomes 4294967295.
    item::ObjectOps::Of(player).sp_ItemInvenDelete(player, uint32_t(code));
}
void EmptyRewardStorage(Player& player) {
    (void)player;
}
void ItemLotInspectorClear(Player& player) {
    (void)player;
}
void AutoPickAndMinimon(Player& player) {
    item::ObjectOps::Of(player).sp_AutoPickAtLogin(player);
    item::ObjectOps::Of(player).sp_SendUseItemMinimonInfo_Client(player);
}
void ServerMenuReset(Player& player) {
    (void)player;
}
// Goes through the LP login refill; no recovery timer is touched in this body.
void ResetLPRecovery(Player& player) { LPRefill::sp_LPLoginRefill(player); }
// The periodic save falls due 600 s from now.
void StartPlayerTimers(Player& player) { g_WholeSaver.ws_StartPeriodic(player); }
void so_ply_Send2GuildTournamentLogIn(Player& player) { SocialService::Get().gt_LoginCheck(player); }
bool GuildTournamentCheck(Player& player, const FieldMap& map) {
    // The service takes a map it may change, so the const is cast away here. The caller must
    // therefore pass a map object that was not itself defined const, and must expect registration
    // to be able to alter it.
    return SocialService::Get().gt_LoginRegister(player, const_cast<FieldMap&>(map));
}
bool FillPartyMember(Player& player, uint16_t party) { return social::ObjectOps::Of(player).sp_PartyLogin(player, party); }
// The map table keeps no raid-display column: the raid data goes out on every map.
void RaidLogin(Player& player, const FieldMap& map) {
    (void)map;
    social::ObjectOps::Of(player).sp_RaidLogin(player, true);
}
void so_ply_WeaponSpeedSet(Player& player) {
    combat::ObjectOps::Of(player).so_ply_WeaponSpeedSet(player);
}
void so_ply_WeaponRangeSet(Player& player) {
    combat::ObjectOps::Of(player).so_ply_WeaponRangeSet(player);
}
void ClearCombatWatches(Player& player) {
    (void)player;
}
void BattleStatClear(Player& player) {
    (void)player;
}
void sp_StatRemainSend(Player& player) {
    StatPoints::sp_StatRemainSend(player);
}
void MarkParametersForRecalculation(Player& player) {
    // Only sets the changed mark through the player; no parameter is calculated in this body, so
    // code that follows must not count on new values yet.
    player.smo_SetParameterChanged();
}
void sp_NextSaveExperience(Player& player) {
    (void)player;
}
void SoulStoneTimers(Player& player) {
    (void)player;
}
void ReapplyChargedEffects(Player& player) {
    // Separate from the after-login-complete operation below: each calls its own operation of the
    // item features, and neither runs the other.
    itemfeature::ObjectOps::Of(player).sp_ChargedLoginRefresh(player);
}
void sp_ChargedEffectAfterLoginComplete(Player& player) {
    itemfeature::ObjectOps::Of(player).sp_ChargedEffectAfterLoginComplete(player);
}
void so_GetItemActionObserves(Player& player) { itemfeature::ObjectOps::Of(player).so_GetItemActionObserves(player); }
void sp_MakeMiniHouse(Player& player) { house::ObjectOps::Of(player).sp_MakeMiniHouse(player); }
void sp_2Veskar(Player& player) { Revive::sp_2Veskar(player); }
void MapNotices(Player& player, const FieldMap& map) {
    (void)player, (void)map;
}
void so_ply_SendCanUseReviveItem(Player& player) {
    (void)player;
}
void sp_ConnectFromWhere(Player& player) { LinkCallBack::sp_ConnectFromWhere(player); }
void sp_GhostBan(Player& player) { LinkCallBack::sp_GhostBan(player); }
void sp_KeepFromDoubleLogin(Player& player) { LinkCallBack::sp_KeepFromDoubleLogin(player); }
void WeddingDataClear(Player& player) { SocialService::Get().wd_Clear(player); }
void sp_PassiveOnEvent(Player& player, int event) {
    // The player is passed twice, as the one whose passives are asked and as the object that goes
    // with the event, so no second character is involved.
    combat::ObjectOps::Of(player).sp_PassiveOnEvent(player, event, &player, 0);
}
void sp_MoverSystem_MapLogin(Player& player) { mob::ObjectOps::Of(player).sp_MoverSystem_MapLogin(player); }
void PetLogin(Player& player) {
    (void)player;
}
void CheckWorldEvents(Player& player) {
    // The same operation runs again after each level gained through experience, so it must bear
    // being applied to one player repeatedly.
    g_WorldEventList.wel_ApplyToPlayer(player);
}
void so_ply_SendBoothSize(Player& player) { booth::service().so_ply_SendBoothSize(player); }
void sp_RideInitialize(Player& player) {
    (void)player;
}
void PlayerPartyInfoClear(Player& player) { social::ObjectOps::Of(player).ppi_Clear(player); }
void HuntLogClear(Player& player) {
    (void)player;
}
void ExtraParametersReset(Player& player) {
    (void)player;
}
bool InstanceDungeonKeeps(Player& player, const FieldMap& map) {
    (void)player, (void)map;
    // No instance belongs to a party or raid yet.
    return false;
}
uint8_t DisplayOption(Player& player) {
    (void)player;
    return 0;
}

} // namespace EnterZoneSteps
