// The loading stages from "star" to "open".
#include "item/NPCShop.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "combat/MultiHitData.h"
#include "combat/SkillNames.h"
#include "command/AdminLvSet.h"
#include "command/StageSupport.h"
#include "foundation/BadNameFilter.h"
#include "foundation/CTermExtendItemBox.h"
#include "foundation/CallTrace.h"
#include "foundation/ClientDataFileList.h"
#include "foundation/KQItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/SingleData.h"
#include "house/CollectCardTables.h"
#include "house/GambleHouse.h"
#include "house/MiniHouseTables.h"
#include "house/SlotMachine.h"
#include "house/DiceTaiSai.h"
#include "house/SlotScreen.h"
#include "house/TaiSai.h"
#include "item/ItemEquipTable.h"
#include "item/MarketSearch.h"
#include "item/ItemTableRows.h"
#include "itemfeature/AccUpGradeDataBox.h"
#include "itemfeature/CLCReward.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/ItemMall.h"
#include "itemfeature/ItemUseFunction.h"
#include "itemfeature/MagicContainer.h"
#include "itemfeature/StateItemDataBox.h"
#include "itemfeature/UseItemMiniHouse.h"
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/WeaponTitleData.h"
#include "lua/AIScriptContainer.h"
#include "mob/BossFieldContent.h"
#include "mob/KQRegenTable.h"
#include "mob/MinimonDataBox.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobConditionChecker.h"
#include "mob/MobService.h"
#include "mob/MobTables.h"
#include "mob/MoverUpgradeDataBox.h"
#include "mob/MoverDataBox.h"
#include "mob/NPCAction.h"
#include "mob/NPCManager.h"
#include "mob/PupDataBox.h"
#include "player/CharClassManager.h"
#include "player/CharacterTitleData.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerTables.h"
#include "player/SpamerPenalty.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/ScenarioFilms.h"
#include "script/QuestParserData.h"
#include "server/AnnounceSystem.h"
#include "server/ClassNameTable.h"
#include "server/EventReserve.h"
#include "server/LoadingStageTables.h"
#include "server/ServerClock.h"
#include "server/StaticSetUp.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneServer.h"
#include "social/SocialTableRows.h"
#include "combat/CombatTableRows.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapBuffDataBox.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"

namespace {

// zs_Init hands the addresses of these two events to the reserve container, so they live at file
// scope and outlast that call.
EventHeartPing g_EventHeartPing;
EventMobRegen g_EventMobRegen;

constexpr const char* kStar = "ZoneServer::ZoneServer_zs_start_star";
// Exit text shared by the full and sleep stages, so it does not tell which of them stopped; the
// progress line written before the failing load does.
constexpr const char* kOld = "ZoneServer::zs_start_old";

// A dice game's rules from the first row of its dividend table: the
// outcome table from byte 30, the fifteen rates from the first 30 bytes.
template <class Row>
void SetDiceRules(const BinaryDataBox<Row>& dividends, TaiSaiResultTable& outcomes, TaiSaiDividend& rates,
                  const char* failText) {
    // Row 0 alone is used. A table that was read but holds no such row stops the start with detail
    // 1, before the raw bytes are touched.
    const Row* row = dividends.bdb_GetRow(0);
    if (!row) stage::Fail(failText, 1, kStar);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
    // Byte 30 comes directly after the rates, which fill bytes 0 to 29 as fifteen pairs, so a
    // change to the layout of Row must keep both places.
    outcomes.tsrt_Make(bytes[30]);
    // Each rate is two bytes, low byte first: for i = 2 bytes 4 and 5 are taken, and 0x2C with
    // 0x01 gives 0x012C, or 300. Joining the bytes by hand keeps the result independent of the
    // machine's alignment and byte order.
    for (int i = 0; i < TaiSaiDividend::kRateCount; ++i)
        rates.tsd_SetRate(i, uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    // Detail 2 marks rates that were copied but do not form a complete set. It differs from detail
    // 1, the missing row, and from the 0 that the stages pass when the dividend file itself could
    // not be read.
    if (!rates.tsd_IsComplete()) stage::Fail(failText, 2, kStar);
}

// A table read by the stage itself: its progress line, then its failure
// line and the fatal exit when it does not load.
template <class Box>
void StageTable(Box& box, const char* line, const char* file, const char* failText, int detail, const char* exitText) {
    // The line goes out before the read, so when a table stops the start, the last progress line
    // names it.
    stage::Line(line);
    // Control comes back only when the table was read, so a stage may use the rows in its very
    // next statement.
    if (!stage::Read(box, file)) stage::Fail(failText, detail, exitText);
}

// Returns the text by value. Callers pass its c_str() straight into StageTable, which works
// because the temporary string lives until that whole call ends; a pointer stored for later use
// would dangle.
std::string Quoted(const char* file) { return std::string("Fail to read '") + file + "'"; }

// The client view tables, read for their digests only.
constexpr const char* kViewTables[] = {
    "AbStateView.orv",     "ActiveSkillView.orv", "CharacterTitleStateView.orv", "EffectViewInfo.orv",
    "ItemShopView.orv",    "ItemViewInfo.orv",    "MapViewInfo.orv",             "MobViewInfo.orv",
    "NPCViewInfo.orv",     "PassiveSkillView.orv", "ProduceView.orv",            "CollectCardView.orv",
    "GTIView.orv",         "ItemViewEquipTypeInfo.orv",
};

// Every map of the field list whose row names a scenario plays it.
void PlayFieldScenarios() {
    // Both vectors grow together, one entry per map visited, so index i stands for the same map in
    // each. A map with no field row or an empty scenario column still gets an entry, with an empty
    // name.
    std::vector<std::string> names;
    std::vector<MapScenarioEntry> maps;
    g_FieldContainer.l_ForEach([&](FieldMap* map, List<FieldMap>*, ListHandle) {
        const uint8_t* row = map->fm_GetFieldRow();
        const char* text = row ? reinterpret_cast<const char*>(row + FieldListRow::kScenario) : "";
        // The scenario column has a fixed width and may be filled to its last byte without a
        // closing zero, so strnlen stops at kScenarioWidth. The empty text used for a missing row
        // gives length 0.
        names.emplace_back(text, strnlen(text, FieldListRow::kScenarioWidth));
        maps.push_back({map, nullptr});
        return true;
    });
    // The pointers are taken only after the walk. While names still grows, a reallocation moves
    // its strings, and a short string stored inside its own object would change address, leaving
    // an earlier c_str() dangling.
    for (size_t i = 0; i < maps.size(); ++i) maps[i].scenario = names[i].c_str();
    // The names are local to this function, so the scenario pointers in maps are valid only until
    // it returns.
    PlayMapScenarios(maps.data(), int(maps.size()));
}

} // namespace

// Loads the mini-house tables and the item mix table. As in the other stages here, 0 is the only
// result: a failure that the stage tests for ends the process instead of being reported to the
// caller.
int ZoneServer::ZoneServer_zs_start_star() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_star");
    StageTable(gMiniHouseObjEffect, "gMiniHouseObjEffect", "MiniHouseFurnitureObjEffect.orv",
               "Fail to read 'MiniHouseFurnitureObjEffect.orv'", 0, kStar);
    stage::Line("minihouseenduredatabox");
    g_MiniHouseEndureDataBox.mhe_Load();
    StageTable(gMiniHouseDiceRate, "gMiniHouseDiceRate", "DiceRate.orv", "Fail to read 'DiceRate.orv'", 0, kStar);
    StageTable(gMiniHouseDiecGame, "gMiniHouseDiecGame", "DiceGame.orv", "Fail to read 'DiecGame.orv'", 0, kStar);
    StageTable(gMiniHouseDiceDividind, "gMiniHouseDiceDividind", "DiceDividind.orv", "Fail to read 'DiceDividind.orv'",
               0, kStar);
    // Needs the dividend rows read just above. It fills the mini-house outcome table and rates;
    // the sleep stage fills a separate pair for the gamble house from that house's own table.
    SetDiceRules(gMiniHouseDiceDividind, g_MiniHouseTaiSaiResult, g_MiniHouseTaiSaiDividend,
                 "Fail to read 'DiceDividind.orv'");
    // Runs after DiceRate.orv was read above and fails under that file's name with detail 1, where
    // detail 0 means that the file could not be read.
    if (!house::DiceWeights_Load()) stage::Fail("Fail to read 'DiceRate.orv'", 1, kStar);
    StageTable(gItemMixData, "ItemMixData", "ItemMix.orv", "Fail to read 'ItemMix.orv'", 3, kStar);
    // A second step after the read: detail 3 means that the file did not load, detail 4 that it
    // loaded but the mix data could not be built.
    if (!ItemMixData_Build()) stage::Fail("Fail to read 'ItemMix.orv'", 4, kStar);
    return 0;
}

// The stage itself tests the title, announce, class name and upgrade tables. im_Load and iet_Load
// are called without looking at a result, so the handling of a bad file belongs inside them.
int ZoneServer::ZoneServer_zs_start_moon() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_moon");
    constexpr const char* kMoon = "ZoneServer::ZoneServer_zs_start_moon";
    stage::Line("itemmall");
    g_ItemMall.im_Load();
    stage::Line("ItemEquipTable");
    g_ItemEquipTable.iet_Load();
    stage::Line("zipc_SetNextIP");
    // Uses this server's own zone, so the server info must be filled before this stage runs.
    g_ZoneIPContainer.zipc_SetNextZone(zs_MyServerInfo().zone);
    StageTable(gCharacterTitleData, "gCharacterTitleData", "CharacterTitleData.orv",
               "Fail to read CharacterTitleData.orv", 0, kMoon);
    stage::Line("CharacterTitleStateServer");
    // The size comes from sizeof, so adding or removing a member of CharacterTitleStateServer
    // changes the row size that Read is given.
    if (!g_CharacterTitleStateServer.Read(stage::DataFile("CharacterTitleStateServer.orv").c_str(),
                                          CharacterTitleStateServer::kTableCode, sizeof(CharacterTitleStateServer)))
        stage::Fail("Fail to read CharacterTitleStateServer.orv", 0, kMoon);
    stage::Line("gAnnounceSystem");
    if (!gAnnounceSystem.as_Load(DataRoot())) stage::Fail("Fail to read AnnounceData.orv", 0, kMoon);
    stage::Line("gClassName");
    if (!gClassName.cn_Load(DataRoot())) stage::Fail("Fail to read ClassName.orv", 0, kMoon);
    StageTable(gItemUpgrade, "gItemUpgrade", "ItemUpgrade.orv", "Fail to read ItemUpgrade.orv", 0, kMoon);
    return 0;
}

// Only the first load gives a result that is tested, and its failure exits under the shared kOld
// text. The loads after it run in turn with no check at this level.
int ZoneServer::ZoneServer_zs_start_full() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_full");
    stage::Line("ORV - AccUpGradeInfo.orv");
    if (!g_AccUpGradeDataBox.augdb_Load()) g_Assert.ac_AssertExit(kOld);
    LoadTable_AccUpGrade("AccUpGrade.orv");
    LoadTable_DamageLvGapPVE("DamageLvGapPVE.orv");
    LoadTable_DamageLvGapEVP("DamageLvGapEVP.orv");
    LoadTable_DamageLvGapPVP("DamageLvGapPVP.orv");
    LoadTable_BelongDice("BelongDice.orv");
    LoadTable_MysteryVaultServer("MysteryVaultServer.orv");
    stage::Line("_MultiHitTable");
    MultiHitData::g_MultiHitTable.mht_Load();
    return 0;
}

// The order matters: the quest count is known only once gQuestData has loaded, and that count
// sizes the quest list of every player slot.
int ZoneServer::ZoneServer_zs_start_sink() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_sink");
    constexpr const char* kSink = "ZoneServer::ZoneServer_zs_start_sink";
    StageTable(gItemDismantle, "gItemDismantle", "ItemDismantle.orv", "Fail to read ItemDismantle.orv", 0, kSink);
    stage::Line("gQuestData");
    // The loader's own error type is passed as the detail, so the failure line carries the cause
    // as a number.
    if (!gQuestData.Load(stage::DataFile("QuestData.orv").c_str(), 0))
        stage::Fail("Fail to read Quest.orv Error Type", gQuestData.GetErrorType(), "");
    stage::Line("gQuestParserData");
    if (!LoadQuestParserData(stage::DataFile("World/QuestParser.txt").c_str())) stage::Fail("QuestParser.txt", 0, "");
    stage::Line("gQuestData");
    const uint32_t quests = gQuestData.GetQuestCount();
    // A count equal to kMaxQuest passes and one more stops the start; the message says that
    // MAXQUEST needs changing. The test comes before the reservation, which asks for this many
    // quests per player slot.
    if (quests > CQuestData::kMaxQuest) stage::Fail("Too Many Quest - MAXQUEST 수정 필요", 0, "");
    // Every player slot gets its quest list, in pool order, from one block.
    if (!CQuest::ReserveForPlayers(ObjectPoolCapacity(ObjectKind::Player), int32_t(quests))) {
        // The two calls record different things. This one puts the count in the Assert log, ending
        // in [0/500] for 500 quests, while ac_AssertExit writes only the stage name to the ExitLog
        // file and ends the process.
        g_Assert.ac_AssertFail("Fail to player quest bf alloc", 0, int(quests));
        g_Assert.ac_AssertExit(kSink);
    }
    return 0;
}

// The first three loads take the world name, so it must be known by now. Later stages build on
// this one: the long stage sets speeds in the common parameters, and zs_Init has g_NPCManager set
// its NPCs.
int ZoneServer::ZoneServer_zs_start_house() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_house");
    const char* world = zs_GetWorldName();
    g_OrvelCommonParameter.scp_Load(world);
    g_CharClassManager.ccm_Load(world);
    g_NPCManager.nm_Load(world);
    NPCShop::LoadMerchantLists();
    LoadTable_GuildTournamentScore("GuildTournamentScore.orv");
    LoadTable_GuildTournamentLvGap("GuildTournamentLvGap.orv");
    LoadTable_GuildTournamentOccupy("GuildTournamentOccupy.orv");
    LoadTable_GuildTournamentSkill("GuildTournamentSkill.orv");
    LoadTable_GuildTournamentMasterBuff("GuildTournamentMasterBuff.orv");
    LoadTable_GTIGetRate("GTIGetRate.orv");
    LoadTable_GTIGetRateGap("GTIGetRateGap.orv");
    LoadTable_GTIServer("GTIServer.orv");
    LoadTable_GTIBreedSubject("GTIBreedSubject.orv");
    LoadTable_GTWinScore("GTWinScore.orv");
    return 0;
}

// Failures take two forms here. Tables that go through StageTable or stage::Fail get a failure
// line first; for loaders followed directly by ac_AssertExit this stage adds only the exit text to
// the progress line already written.
int ZoneServer::ZoneServer_zs_start_sleep() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_sleep");
    stage::Line("mobdatabox");
    // Hands the mob data the name tries of skills and abnormal states, so both must be filled by
    // an earlier stage.
    g_MobDataBox.mdb_SkillStore(SkillDataBoxNames::SkillNameTrie(), AbnormalStateDictionary::AbStateNameTrie());
    // Success is exactly 1; any other value stops the start.
    if (g_WeaponTitleData.wtd_Load(stage::DataFile("WeaponTitleData.orv").c_str(), WeaponTitleData::kTableCode,
                                   WeaponTitleData::kRowSize) != 1)
        stage::Fail("ZoneServer::zs_Init : WeaponTitleData loading failed.", 0, "ZoneServer::ZoneServer_zs_start_sleep");
    // The path is kept in a named string because two loaders take the same file, first for the
    // conditions and then for the actions. The triggers are loaded after both.
    const std::string npcAction = stage::DataFile("World/NPCAction.txt");
    stage::Line("NPCAction - Condition Manager");
    if (!NPCAction_LoadConditions(npcAction.c_str())) g_Assert.ac_AssertExit(kOld);
    stage::Line("NPCAction - Action Manager");
    if (!NPCAction_LoadActions(npcAction.c_str())) g_Assert.ac_AssertExit(kOld);
    stage::Line("NPCAction - Trigger Dictionary");
    NPCAction::Util::loadTriggers();
    LoadTable_ActionRangeFactor("ActionRangeFactor.orv");
    LoadTable_ItemActionCondition("ItemActionCondition.orv");
    LoadTable_ItemActionEffect("ItemActionEffect.orv");
    LoadTable_ItemAction("ItemAction.orv");

    StageTable(gActionViewInfo, "gActionViewInfo", "ActionViewInfo.orv", Quoted("ActionViewInfo.orv").c_str(), 0, kOld);
    StageTable(gMapLinkPoint, "gMapLinkPoint", "MapLinkPoint.orv", Quoted("MapLinkPoint.orv").c_str(), 0, kOld);
    StageTable(gMapWayPoint, "gMapWayPoint", "MapWayPoint.orv", Quoted("MapWayPoint.orv").c_str(), 0, kOld);
    StageTable(gGambleHouse, "gGambleHouse", "GBHouse.orv", Quoted("GBHouse.orv").c_str(), 0, kOld);
    StageTable(gGambleExchangeMaxCoin, "gGambleExchangeMaxCoin", "GBExchangeMaxCoin.orv",
               Quoted("GBExchangeMaxCoin.orv").c_str(), 0, kOld);
    StageTable(gGBJoinGameMember, "gGBJoinGameMember;", "GBJoinGameMember.orv", Quoted("GBJoinGameMember.orv").c_str(),
               0, kOld);
    StageTable(gGBDiceDividind, "gGBDiceDividind", "GBDiceDividind.orv", Quoted("GBDiceDividind.orv").c_str(), 0, kOld);
    StageTable(gGBDiceGame, "gGBDiceGame", "GBDiceGame.orv", Quoted("GBDiceGame.orv").c_str(), 0, kOld);
    StageTable(gGBDiceRate, "gGBDiceRate", "GBDiceRate.orv", Quoted("GBDiceRate.orv").c_str(), 0, kOld);
    // Reads the same byte layout as the mini-house dividends, but fills the gamble house's own
    // outcome table and rates. gGBDiceDividind must already have been read.
    SetDiceRules(gGBDiceDividind, g_GambleTaiSaiResult, g_GambleTaiSaiDividend, "Fail to read 'GBDiceDividind.orv'");
    StageTable(gNpcSchedule, "gNpcSchedule", "NpcSchedule.orv", Quoted("NpcSchedule.orv").c_str(), 0, kOld);
    StageTable(gReactionType, "gReactionType", "ReactionType.orv", Quoted("ReactionType.orv").c_str(), 0, kOld);
    StageTable(gAdminLvSet, "gAdminLvSet", "AdminLvSet.orv", Quoted("AdminLvSet.orv").c_str(), 0, kOld);
    // Works on the table just read, so it has to stay behind the gAdminLvSet load.
    ApplyAdminLvSet();
    LoadTable_SetEffect("SetEffect.orv");
    LoadTable_ActionEffectItem("ActionEffectItem.orv");
    LoadTable_ActionEffectAbState("ActionEffectAbState.orv");
    stage::Line("JobEquipInfo");
    // A failed read goes straight to the exit, without the failure line that StageTable would add.
    if (!stage::Read(gJobEquipInfo, "JobEquipInfo.orv")) g_Assert.ac_AssertExit(kOld);

    // The view files pass one after another through the single gViewData box. AbStateView.orv, for
    // example, is read from View/AbStateView.orv, and its progress line ends in the bare file
    // name. One failed read ends the process.
    for (const char* view : kViewTables) {
        stage::Line(std::string("ORV - ViewData Checksum - ") + view);
        if (!stage::ReadUnchecked(gViewData, (std::string("View/") + view).c_str())) g_Assert.ac_AssertExit(kOld);
    }
    // No view rows are used after the loop, so the box is emptied once, behind the last file.
    gViewData.dr_Free();

    stage::Line("ORV - MobConditionServer.orv");
    if (!g_MobConditionChecker.MCC_DataRead()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - SingleData.orv");
    if (!g_SingleData.sd_Load(stage::DataFile("SingleData.orv").c_str(), 7, 34)) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - MarketSearchInfo.orv");
    if (!g_MarketSearch.ms_Load()) stage::Fail("Fail to read 'MarketSearchInfo.orv'", 0, kOld);
    stage::Line("ORV - MoverUpgrade.orv");
    if (!g_MoverUpgradeDataBox.mudb_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - PupMain.orv");
    if (!g_PupDataBox.pupdb_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - BadNameFilter.orv");
    if (!g_BadNameFilter.bnf_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - StateItem.orv");
    if (!g_StateItemDataBox.sidb_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - ChatColor.orv");
    if (!LoadChatColor()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - TermExtendMatch.orv");
    if (!g_TermExtendItemBox.teib_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - MinimonInfo.orv");
    if (!g_MinimonDataBox.mmdb_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - MinimonAutoUseItem.orv");
    if (!g_MinimonAutoUseItemDataBox.mauidb_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - ChargedDeletableBuff.orv");
    if (!g_ChargedDeletableBuff.cdb_Load()) g_Assert.ac_AssertExit(kOld);
    stage::Line("ORV - KQItem.orv");
    if (!g_KQItemDataBox.kqidb_Load()) g_Assert.ac_AssertExit(kOld);
    // Two progress lines stand before a single loader, so a failure here can concern either file.
    stage::Line("ORV - BRAccUpgrade.orv");
    stage::Line("ORV - BRAccUpgradeInfo.orv");
    if (!g_BRAccUpgradeDataBox.LoadBRAccUpgradeData()) g_Assert.ac_AssertExit(kOld);
    return 0;
}

// The used item effects have to be ready before this stage, because the UseSkill id looked up in
// them goes to the charged buff, mini-house and furniture loads alike.
int ZoneServer::ZoneServer_zs_start_tough() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_tough");
    UseEffect::UsedItemEffect& effects = UseEffect::g_UsedItemEffect;
    stage::Line("itemusefunction");
    g_ItemUseFunction.iuf_Load();
    stage::Line("magiccontainer");
    g_MagicContainer.mc_Load();
    stage::Line("mobattseq");
    g_MobAttackSequence.mas_Load();
    stage::Line("chargedbuffdatabox");
    g_ChargedBuffDataBox.cideb_Load(stage::DataFile("ChargedEffect.orv").c_str(), &UseEffect::ChargedBuff(),
                                    effects.uie_UseSkillID("UseSkill"));
    // The deletable buffs were loaded in the sleep stage, but their rows are checked only here,
    // after the charged buff table has been loaded. The exit text names cdb_Load although the
    // check stands in this stage.
    if (!g_ChargedDeletableBuff.cdb_CheckRows()) g_Assert.ac_AssertExit("CChargedDeletableBuff::cdb_Load");
    stage::Line("minihousedatabox");
    g_MiniHouseDataBox.cideb_Load(stage::DataFile("MiniHouse.orv").c_str(), &UseEffect::MiniHouse(),
                                  effects.uie_UseSkillID("UseSkill"));
    stage::Line("minihousefurnituredatabox");
    g_MiniHouseFurnitureDataBox.cideb_Load(stage::DataFile("MiniHouseFurniture.orv").c_str(),
                                           &UseEffect::MiniHouseFurniture(), effects.uie_UseSkillID("UseSkill"));
    stage::Line("minihouseobjanidatabox");
    g_MiniHouseObjAniDataBox.mhoadb_Load();
    stage::Line("kqregentable");
    g_KQRegenTable.kqrt_Load();
    stage::Line("g_AIScriptMobContainer");
    stage::Line("g_AIScriptPetContainer");
    // The script loaders answer the other way round from the table loaders: null means success,
    // and anything else is the text to exit with. The pet scripts are loaded only if the mob
    // scripts were.
    if (const char* stop = g_AIScriptMobContainer.aismc_Load()) g_Assert.ac_AssertExit(stop);
    if (const char* stop = g_AIScriptPetContainer.aispc_Load()) g_Assert.ac_AssertExit(stop);
    // Every client-shared table must have been read: the mini-house and
    // charged-effect tables of this stage are the last of them.
    stage::Line("OrvDataFile");
    // A new client-shared table must therefore be read before this point, in this stage or an
    // earlier one. The exit text is empty, so the OrvDataFile progress line is what identifies
    // this stop.
    if (!g_ClientDataFileList.cdfl_CheckComplete()) g_Assert.ac_AssertExit("");
    return 0;
}

// Has to run after the house stage, whose scp_Load reads the common parameters; in the opposite
// order that load could replace the speeds set here.
int ZoneServer::ZoneServer_zs_start_long() {
    FUNCTION_TRACE("ZoneServer::ZoneServer_zs_start_long");
    // The speed factors of the common parameters, whatever the file said.
    g_OrvelCommonParameter.scp_SetSpeeds(5, 10);
    SpamerPenalty_Load();
    // The one load of this stage whose result is used: it goes to WorldStopOnFailure instead of
    // being tested in place.
    WorldStopOnFailure(g_FieldContainer.fc_AbstateInFieldLoad());
    g_MapBuffDataBox.mbdb_Load();
    BossFieldContent::g_ServentBuffBossTable.sbbt_Load();
    BossFieldContent::g_ListOfMobStateCheckAtDead.lomscad_Load();
    BossFieldContent::g_MobAutomaticActionList.maal_Load();
    g_CollectCardTables.cct_Load();
    g_GambleTables.gt_Load();
    SlotMachine::g_SlotMachineScreenManager.smsm_Load();
    SlotMachine::g_SlotMachineAnalyse.sma_Load();
    SlotMachine::g_SlotMachineJackPotRanking.smjpr_Load();
    g_CLCReward.clcr_Load();
    g_MoverDataBox.mvdb_Load();
    // Comes after mvdb_Load, so the mover data has been loaded when the mover items are
    // registered.
    UseEffect::RegisterMoverItems();
    return 0;
}

// The work is all in zs_Init, which returns nothing and ends the process itself if an event cannot
// be reserved. Whenever control gets back here the stage has succeeded.
int ZoneServer::ZoneServer_zs_start_open() {
    zs_Init();
    return 0;
}

// Works in a fixed order: the timed events, then the NPCs, then the games and slot machines that
// stand at them, and last the map scenarios.
void ZoneServer::zs_Init() {
    FUNCTION_TRACE("ZoneServer::zs_Init");
    LoadTable_EnchantSocketRate("EnchantSocketRate.orv");
    // The tick is read once so that both first times count from the same moment: at tick 1000 the
    // heart ping is reserved for 1300 and the mob regeneration for 1010. Each delay is passed
    // again as the last argument.
    uint32_t t = g_ServerClock.tick;
    // If the first reservation fails the second is not tried; either failure is fatal.
    if (!g_EventReserveContainer.erc_Reserve(t + 300, &g_EventHeartPing, 300) ||
        !g_EventReserveContainer.erc_Reserve(t + 10, &g_EventMobRegen, 10)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_Init : EventReserve error", 0);
        g_Assert.ac_AssertExit("ZoneServer::ZoneServer_zs_start_open");
    }
    stage::Line("npcmanager");
    // Must come before the two set-ups below, which rely on placed NPCs. A refusal there is only
    // logged: ac_AssertFail returns, and the start goes on.
    g_NPCManager.nm_SetNPC();
    // The games stand at their NPCs; one that refuses its set-up is logged.
    if (!g_GambleHouseManager.ghm_Init()) g_Assert.ac_AssertFail("GambleHouseManager::ghm_Init : a game refused", 0);
    // The slot machines stand at placed NPCs; one that refuses is left out of play.
    if (!slot_machine::sm_Init()) g_Assert.ac_AssertFail("slot_machine::sm_Init : a machine refused its set-up", 0);
    stage::Line("::fieldlist.l_4AllInList");
    // Walks the field list, so the maps must have been created by an earlier stage.
    PlayFieldScenarios();
    stage::Line("Load end");
}
