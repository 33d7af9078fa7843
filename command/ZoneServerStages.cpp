// The loading stages from "black" to "sun" and the sequence of all sixteen.
// They live at the top of the program because they call loaders of every
// subsystem; the process installs the sequence (ZoneStart_Install).
#include <cstdio>

#include "abstate/AbnormalStateDictionary.h"
#include "combat/DamageByAngle.h"
#include "combat/DamageBySoul.h"
#include "combat/MiscDataTable.h"
#include "combat/PartyExperienceBonus.h"
#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "command/ZoneStart.h"
#include "command/StageSupport.h"
#include "command/ZoneFieldEnvironment.h"
#include "foundation/CallTrace.h"
#include "foundation/EraseOldLogList.h"
#include "item/ItemBelongAttribute.h"
#include "foundation/ItemDataBox.h"
#include "foundation/KQScriptManager.h"
#include "foundation/MapDataBox.h"
#include "player/WorldEventList.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "item/DropIndexCluster.h"
#include "item/ItemGroupClassifier.h"
#include "item/UseClassTypeInfo.h"
#include "itemfeature/GatherProduce.h"
#include "itemfeature/ItemOptionsData.h"
#include "itemfeature/ItemRandomOption.h"
#include "itemfeature/OrvelReward.h"
#include "itemfeature/RidePetDataBox.h"
#include "itemfeature/UpgradeDataBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "mob/MerchantCityData.h"
#include "mob/MobChat.h"
#include "mob/MobHatchery.h"
#include "mob/MobRoaming.h"
#include "script/KingdomQuestReward.h"
#include "script/ScenarioBookShelf.h"
#include "server/ClientScramble.h"
#include "server/MessageScripts.h"
#include "server/PacketRegistry.h"
#include "server/ZoneServer.h"
#include "social/FriendPointReward.h"
#include "world/BmpDataBox.h"
#include "world/DropLocationManager.h"
#include "world/FieldContainer.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/MapClusterManager.h"
#include "world/ObjectHandle.h"
#include "world/RecallPointTable.h"
#include "world/SubLayerInteract.h"
#include "world/TownPortalData.h"
#include "world/WorldService.h"

namespace {

// The order carries dependencies: "earth" sets the data root, "yellow" loads the script that
// "wide" gives to the fields, "home" prepares the cluster manager before "wide" loads the field
// list, and "wide" loads the item effects that "sun" searches. The stages' return values are
// ignored here, so a stage that cannot go on has to stop the start itself, as "yellow" does.
void RunLoadingStages(ZoneServer& zs) {
    zs.ZoneServer_zs_start_black();
    zs.ZoneServer_zs_start_earth();
    zs.ZoneServer_zs_start_yellow();
    zs.ZoneServer_zs_start_sky();
    zs.ZoneServer_zs_start_home();
    // The direction table keeps filling beside the maps: a stage that asks
    // for a direction first waits for it, and the start waits for it whole
    // before the clients' port opens (its checks stop the start).
    zs.ZoneServer_zs_start_wide();
    zs.ZoneServer_zs_start_sun();
    zs.ZoneServer_zs_start_star();
    zs.ZoneServer_zs_start_moon();
    zs.ZoneServer_zs_start_full();
    zs.ZoneServer_zs_start_sink();
    zs.ZoneServer_zs_start_house();
    zs.ZoneServer_zs_start_sleep();
    zs.ZoneServer_zs_start_tough();
    zs.ZoneServer_zs_start_long();
    zs.ZoneServer_zs_start_open();
}

} // namespace

// Only stores the function, so nothing is loaded by this call; it has to come before the server
// runs its sequence.
void ZoneStart_InstallStages() { ZoneServer::zs_SetStageSequence(&RunLoadingStages); }

int ZoneServer::ZoneServer_zs_start_black() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_black");
    // The erase call below is given no list, so this entry has to be constructed before it. Being
    // static, it also lives on after the stage.
    static EraseOldLogList assertLogs("Assert");
    EraseOldLogList::EraseOldLogs();
    // The six dispatch tables, then the key the clients scramble with.
    PacketRegistry::pr_FillTables();
    ClientScramble_LoadAtStart();
    return 0;
}

int ZoneServer::ZoneServer_zs_start_earth() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_earth");
    // Set ahead of the loaders because table names are resolved against this root. The path is
    // relative, so it depends on the directory the process runs in.
    SetDataRoot("../9Data/Orvel/");
    g_ScenarioBookShelf.sbs_LoadScripts();
    // Code that goes through the pointer reaches the one global hatchery from here on. Nothing is
    // allocated, so the pointer owns nothing.
    g_pMobHatchery = &g_MobHatchery;
    return 0;
}

int ZoneServer::ZoneServer_zs_start_yellow() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_yellow");
    LoadPartyExperienceBonus();
    // Has to be loaded before the check below, and before "wide" hands this same script object to
    // the field container.
    g_ETCScript.ss_Load(zs_GetWorldName(), "ETC");
    g_MenuStringScript.ss_Load(zs_GetWorldName(), "MenuString");
    // An empty text counts as missing. Fail does not return, so getting past this point means the
    // text is there; no other string of the two scripts is checked here.
    if (g_ETCScript.ss_GetScrString("DeamonDead").empty())
        stage::Fail("ZoneServer_zs_start_yellow : DeamonDead needed", 0, "ZoneServer::ZoneServer_zs_start_yellow");
    return 0;
}

int ZoneServer::ZoneServer_zs_start_sky() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_sky");
    // Large enough for any value: the fixed text takes 21 characters and a 32-bit int at most 11,
    // so 33 bytes with the closing zero.
    char line[64];
    snprintf(line, sizeof line, "Player Buffer size : %d", int(ObjectPoolCapacity(ObjectKind::Player)));
    stage::Line(line);
    return 0;
}

// Loads the tables for mobs, items, states and damage. A progress line is printed before its load
// and not after it, so the last one shows how far the start came. Some loads have no line of their
// own: if OrvelReward_Load stopped the start, the last line printed by this stage would be
// "MobDataBox".
int ZoneServer::ZoneServer_zs_start_home() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_home");
    const char* world = zs_GetWorldName();
    g_KQScriptManager.kqsm_Load(world);
    stage::Line("DamageBySoul");
    DamageBySoul::g_SoulDamageContainer.sdc_Load(world);
    stage::Line("MobRegist");
    g_MobResistTable.Load();
    stage::Line("MobDataBox");
    g_MobDataBox.mdb_Load();
    MobChat::g_MobChatManager.mcm_Load(world);
    // Must be done before "wide", where loading the field list can register maps and add clusters
    // through the field environment.
    MapClusterManager::g_ClusterManager.cm_Init();
    g_TownPortalData.tpd_Load();
    ItemOptionsData::g_OptionCardStack.ocs_Init();
    OrvelReward_Load();
    FriendPointReward_Load();
    g_DropLocationManager.dlm_Load();
    stage::Line("MapData");
    g_MapDataBox.mdb_Load();
    // Built out of the map table, so it has to follow the load just above.
    g_WorldEventList.wel_BuildMapTables(g_MapDataBox);
    stage::Line("ItemData");
    g_ItemDataBox.idb_Load();
    g_ItemBelongAttribute.LoadBelongTypeInfo();
    ItemDropFromMob::g_DropIndexCluster.dic_Load(world);
    g_RecallPointTable.rpt_Load(world);
    stage::Line("ItemGroupClassifier");
    g_ItemGroupClassifier.igc_Load();
    stage::Line("SubAbstateDic");
    AbnormalStateDictionary::SubAbState::sas_Load();
    stage::Line("AbstateDic");
    AbnormalStateDictionary::AbState::as_Load();
    stage::Line("RandomOptionTable");
    ItemRandomOption::g_RandomOptionTable.rot_Load();
    SubLayer::g_SubLayerInteract.slil_Load(world);
    stage::Line("DamageByAngle_Mob");
    DamageByAngle::g_MobDamageTable.dt_Load(world, "DamageByAngle_Mob");
    stage::Line("DamageByAngle_Chr");
    DamageByAngle::g_ChrDamageTable.dt_Load(world, "DamageByAngle_Chr");
    // This path is only printed. The load below takes no name from it, so changing the text does
    // not change which table is read.
    stage::Line("../9Data/Orvel/UseClassTypeInfo.orv");
    g_UseClassTypeInfo.ucti_Load();
    g_FieldLvConditionDataBox.flcdb_Load();
    return 0;
}

// Loads the fields first, then the skill, upgrade, merchant, gathering and reward tables. The
// fields lean on earlier stages for the cluster manager and the message script.
int ZoneServer::ZoneServer_zs_start_wide() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_wide");
    const char* world = zs_GetWorldName();
    stage::Line("bmpdata");
    g_BmpDataBox.bdb_ReadData();
    stage::Line("fieldlist");
    // Static because the container is given only its address, which must stay valid after this
    // stage returns. It binds to the ZoneServer of the first call.
    static ZoneFieldEnvironment environment(*this);
    // Comes before fc_Load, since loading the field list puts its questions to this environment.
    g_FieldContainer.fc_SetEnvironment(&environment);
    g_FieldContainer.fc_Load(world);
    // The script is passed by address, so the fields refer to the object "yellow" filled. The
    // result goes straight to the failure check, which keeps a bad script from passing unnoticed.
    WorldStopOnFailure(g_FieldContainer.fc_SetMessageScript(&g_ETCScript));
    stage::Line("skilldatabox");
    g_SkillDataBox.sdb_Load();
    stage::Line("passivedatabox");
    g_PassiveDataBox.pdb_Load();
    stage::Line("upgradedatabox");
    g_UpgradeDataBox.udb_Load();
    stage::Line("merchantcity");
    g_MerchantCityData.mcd_Load();
    stage::Line("gathertable");
    GatherProduce::g_GatherTable.gt_Load();
    stage::Line("recipebook");
    GatherProduce::g_RecipeBook.rb_Load();
    stage::Line("useditemeffect");
    // Must be loaded by the end of this stage, because "sun" looks up two skills in it by name.
    UseEffect::g_UsedItemEffect.uie_Load();
    stage::Line("kqreward");
    g_KingdomQuestReward.kqr_Load();
    return 0;
}

int ZoneServer::ZoneServer_zs_start_sun() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_sun");
    stage::Line("ridedatabox");
    g_RidePetDataBox.rpdb_Load();
    stage::Line("ui_ride");
    // Both names are turned into IDs once, here, and the table keeps them. The two arguments are
    // told apart by position alone, the ride's ID first and the "UseSumPup" ID second, so they
    // must not be swapped.
    UseEffect::g_UsedItemEffect.uie_KeepRideSkills(UseEffect::g_UsedItemEffect.uie_UseSkillID("UseRide"),
                                                   UseEffect::g_UsedItemEffect.uie_UseSkillID("UseSumPup"));
    stage::Line("Roaming Data");
    // The roaming data is loaded under the world's name, while the ride table above and the misc
    // table below are loaded without one.
    MobRoaming::g_MobRoamingSet.mrs_Load(zs_GetWorldName());
    stage::Line("miscdatatable");
    g_MiscDataTable.mdt_Load();
    return 0;
}
